/*
 * Implements TextOutputFile as a string buffer in front of a TextFile. writeLine collects text,
 * and flush sends it once it reaches BUFFER_LIMIT. written_ counts the bytes sent to the file, so
 * patch() can tell which part of a range is in the file and which is still buffered.
 */
#include "base/text_output_file.h"

#include <algorithm>

#include "base/error.h"

namespace qv {

TextOutputFile::~TextOutputFile() {
  // Only a file written in place gets the leftover lines; a replacement is not flushed, and its
  // temporary file is left to TextFile::close().
  if (!buffer_.empty() && file_.isOpen() && !file_.isReplacement()) {
    file_.writeAll(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  }
  file_.close();
}

void TextOutputFile::open(const Path& path) {
  close();
  if (!file_.openReplacement(path.native())) throwLastError();
}

void TextOutputFile::openStandardOutput() {
  close();
  if (!file_.openStandardOutput()) throwLastError();
}

void TextOutputFile::writeLine(const String& line) {
  writeLine({std::string_view(line.cStr())});
}

void TextOutputFile::writeLine(std::initializer_list<std::string_view> pieces) {
  if (!file_.isOpen()) {
    // The last error is set so that throwLastError has a code to carry.
    setLastError(CODE_INVALID_HANDLE);
    throwLastError();
  }
  for (std::string_view piece : pieces) buffer_.append(piece);
  buffer_.append(lineEnd_);
  flushIfFull();
}

void TextOutputFile::flushIfFull() {
  if (buffer_.size() >= BUFFER_LIMIT) flush();
}

void TextOutputFile::flush() {
  if (buffer_.empty()) return;
  bool written = file_.writeAll(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  // The buffer is counted and cleared whether or not the write succeeded, so a later flush never
  // sends it again.
  written_ += buffer_.size();
  buffer_.clear();
  if (!written) throwLastError();
}

void TextOutputFile::patch(uint64_t offset, std::string_view text) {
  // The text may begin in the file and end in the buffer.
  if (offset < written_) {
    // Example: with written_ 100, offset 98 and 5 bytes of text, 2 bytes are written at 98 and 3
    // replace buffer bytes 0 to 2.
    size_t inFile = static_cast<size_t>(std::min<uint64_t>(written_ - offset, text.size()));
    if (!file_.writeAt(offset, text.data(), static_cast<uint32_t>(inFile))) throwLastError();
    text.remove_prefix(inFile);
    offset += inFile;
  }
  if (!text.empty()) buffer_.replace(static_cast<size_t>(offset - written_), text.size(), text);
}

void TextOutputFile::close() {
  if (file_.isOpen()) {
    try {
      flush();
    } catch (...) {
      // A failed flush still closes the file, which discards a replacement, before the error goes
      // on.
      file_.close();
      throw;
    }
    // commit() puts the replacement in place of the old file.
    if (!file_.commit()) throwLastError();
  }
  // The buffer and count are reset so the next open starts at position 0.
  buffer_.clear();
  written_ = 0;
  file_.close();
}

}  // namespace qv
