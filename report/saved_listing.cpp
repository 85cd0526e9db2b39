/*
 * Reads back a saved JSON listing as a stream of entries, holding only a 64 KiB buffer and one
 * flag per open directory. open() reads up to the listed directory's "contents" array. Each next()
 * then gives one element: a DIRECTORY or FILE from readEntryHead(), an END when a contents array
 * closes, or DONE after the root closes and readReport() checks the rest of the document. peek(),
 * take() and fill() form a byte reader that tracks line and column, so fail() can throw an
 * Exception naming place(). Names are decoded from the string's UTF-8 into native form by
 * appendCodePoint().
 */
#include "report/saved_listing.h"

#include <string>

#include "base/error.h"
#include "base/platform.h"
#include "base/utf8.h"
#include "report/report_format.h"

namespace qv {

namespace {

constexpr size_t BUFFER_SIZE = 64 * 1024;
// Lies outside the 0 to 255 that peek() gives for a byte, so it cannot be mistaken for one.
constexpr int END_OF_FILE = -1;

// Appends a code point as a name's native form holds it. In bytes (POSIX,
// and the UTF-8 of a string) a lone low surrogate from U+DC80 to U+DCFF
// stands for the byte that was no UTF-8; in UTF-16 (Windows) a lone
// surrogate stays one unit, which names no file of that system.
template <typename Text>
void appendCodePoint(uint32_t ch, Text& native) {
  using Unit = typename Text::value_type;
  // For UTF-16, U+1F600 gives ch 0xF600 after the subtraction, then units 0xD83D and 0xDE00; a
  // lone surrogate below 0x10000 is kept as one unit.
  if constexpr (sizeof(Unit) > 1) {
    if (ch < 0x10000) {
      native += static_cast<Unit>(ch);
      return;
    }
    ch -= 0x10000;
    native += static_cast<Unit>(0xD800 + (ch >> 10));
    native += static_cast<Unit>(0xDC00 + (ch & 0x3FF));
  } else if (ch >= 0xDC80 && ch <= 0xDCFF) {
    native += static_cast<Unit>(ch - 0xDC00);
  } else if (ch < 0x80) {
    native += static_cast<Unit>(ch);
  } else if (ch < 0x800) {
    // Two bytes, as for U+00E9: 0xC0|3 and 0x80|0x29 give C3 A9.
    native += static_cast<Unit>(0xC0 | (ch >> 6));
    native += static_cast<Unit>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    native += static_cast<Unit>(0xE0 | (ch >> 12));
    native += static_cast<Unit>(0x80 | ((ch >> 6) & 0x3F));
    native += static_cast<Unit>(0x80 | (ch & 0x3F));
  } else {
    native += static_cast<Unit>(0xF0 | (ch >> 18));
    native += static_cast<Unit>(0x80 | ((ch >> 12) & 0x3F));
    native += static_cast<Unit>(0x80 | ((ch >> 6) & 0x3F));
    native += static_cast<Unit>(0x80 | (ch & 0x3F));
  }
}

// Gives -1 for a non-hex byte and for END_OF_FILE, which readUnit turns into a failure.
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Letters other than R, H, A and S are ignored, and a repeated letter sets the same bit again.
uint32_t attributesOf(const std::string& letters) {
  uint32_t attributes = 0;
  for (char letter : letters) {
    if (letter == 'R') attributes |= ATTRIBUTE_READONLY;
    if (letter == 'H') attributes |= ATTRIBUTE_HIDDEN;
    if (letter == 'A') attributes |= ATTRIBUTE_ARCHIVE;
    if (letter == 'S') attributes |= ATTRIBUTE_SYSTEM;
  }
  return attributes;
}

// The moment of "2002-10-14T09:05:03+09:00" or "...Z"; unknown for any
// other text.
Time timeOf(const std::string& text) {
  // The bounds check comes before any index, so a short text gives false rather than reading past
  // its end.
  auto digits = [&text](size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  // Twenty characters is the length of the "Z" form; the "+09:00" form has 25. Only month and day
  // ranges are checked here.
  if (text.size() < 20 || !digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) ||
      text[7] != '-' || !digits(8, 2, day) || text[10] != 'T' || !digits(11, 2, hour) ||
      text[13] != ':' || !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second) ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return Time();
  }
  int64_t offset = 0;
  if (text.size() == 25 && (text[19] == '+' || text[19] == '-')) {
    int offsetHours, offsetMinutes;
    if (!digits(20, 2, offsetHours) || text[22] != ':' || !digits(23, 2, offsetMinutes)) {
      return Time();
    }
    // "+09:00" gives 32400, subtracted below so 09:05:03+09:00 becomes 00:05:03 UTC.
    offset = (offsetHours * 60 + offsetMinutes) * 60;
    if (text[19] == '-') offset = -offset;
  } else if (text.size() != 20 || text[19] != 'Z') {
    return Time();
  }
  int64_t seconds =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second - offset;
  return Time::fromSeconds(seconds, 0);
}

}  // namespace

void SavedListing::open(const Path& file, const std::string& subject) {
  subject_ = subject;
  // The buffer must be sized before the first peek(), since fill() reads into its whole size.
  buffer_.resize(BUFFER_SIZE);
  if (!file_.openRead(file.native())) throw Exception(lastError(), subject_);
  skipSpace();
  expect('[');
  skipSpace();
  expect('{');
  SavedEntry root;
  // Stops just inside the root's contents array, which next() then reads.
  readEntryHead(root);
  if (root.kind != SavedEntry::Kind::DIRECTORY)
    fail("最初の要素が一覧にしたディレクトリではありません");
  rootNative_ = root.nativeName;
  root_ = String(root.name.c_str());
  // The root's level starts with no element read, so its first element needs no comma.
  levels_.push_back(false);
}

void SavedListing::next(SavedEntry& entry) {
  // Resetting first keeps fields of the previous step from leaking into this one.
  entry = SavedEntry();
  // After DONE the reset entry, whose kind defaults to DONE, is given again.
  if (done_) return;
  skipSpace();
  // A ']' closes the contents of the directory opened last; the rest of that directory's object,
  // up to its '}', is read by readEntryTail().
  if (peek() == ']') {
    take();
    entry.kind = SavedEntry::Kind::END;
    readEntryTail(entry);
    levels_.pop_back();
    // Popping the root's level means the listed directory's object is closed, so only the end of
    // the report remains.
    if (levels_.empty()) {
      readReport();
      done_ = true;
      entry.kind = SavedEntry::Kind::DONE;
    }
    return;
  }
  // Every element after the first of its array needs a comma.
  if (levels_.back()) {
    expect(',');
    skipSpace();
  }
  levels_.back() = true;
  expect('{');
  readEntryHead(entry);
  // A directory's contents follow at once, so its level is pushed with no element read.
  if (entry.kind == SavedEntry::Kind::DIRECTORY) levels_.push_back(false);
}

// Reads the members of an entry's object up to its contents (a directory)
// or to its end (any other entry).
void SavedListing::readEntryHead(SavedEntry& entry) {
  std::string type;
  bool named = false;
  bool first = true;
  for (;;) {
    skipSpace();
    if (peek() == '}') {
      take();
      break;
    }
    // Members after the first of an object need a comma.
    if (!first) {
      expect(',');
      skipSpace();
    }
    first = false;
    std::string key = readString();
    skipSpace();
    expect(':');
    skipSpace();
    if (key == "type") {
      type = readString();
    } else if (key == "name") {
      std::string utf8 = readString();
      entry.nativeName.clear();
      for (size_t i = 0; i < utf8.size();) {
        uint32_t ch;
        // readString() gives lone surrogates as three bytes each.
        size_t length = decodeUtf8(utf8, i, ch);
        if (length == 0) {
          if (static_cast<unsigned char>(utf8[i]) != 0xED || i + 2 >= utf8.size()) {
            fail("名前が UTF-8 ではありません");
          }
          ch = (static_cast<unsigned char>(utf8[i]) & 0x0F) << 12 |
               (static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6 |
               (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
          length = 3;
        }
        appendCodePoint(ch, entry.nativeName);
        i += length;
      }
      entry.name.clear();
      // The code page text is made from the native name, so the two always agree.
      appendNativeAsCp932(entry.nativeName, entry.name);
      named = true;
    } else if (key == "size") {
      entry.size = readNumber();
      entry.hasSize = true;
    } else if (key == "time") {
      entry.time = timeOf(readString());
    } else if (key == "attributes") {
      entry.attributes = attributesOf(readString());
      entry.hasAttributes = true;
    } else if (key == "contents") {
      if (type != "directory" || !named) fail("contents の前に type と name がありません");
      expect('[');
      entry.kind = SavedEntry::Kind::DIRECTORY;
      return;
    } else {
      skipValue();
    }
  }
  // An object without contents is a FILE for any type but "directory".
  if (type.empty() || !named) fail("type か name のない要素です");
  if (type == "directory") fail("contents のないディレクトリです");
  entry.kind = SavedEntry::Kind::FILE;
}

// Reads what follows a directory's contents: its total, with "du".
void SavedListing::readEntryTail(SavedEntry& entry) {
  // Every member here follows the contents array, so each needs a leading comma. When both size
  // and sizeAtLeast appear, the last one read wins.
  for (;;) {
    skipSpace();
    if (peek() == '}') {
      take();
      return;
    }
    expect(',');
    skipSpace();
    std::string key = readString();
    skipSpace();
    expect(':');
    skipSpace();
    if (key == "size" || key == "sizeAtLeast") {
      entry.size = readNumber();
      entry.hasSize = true;
      entry.sizeAtLeast = key == "sizeAtLeast";
    } else {
      skipValue();
    }
  }
}

// The counts after the listed directory are the program's own to make
// again; what matters is that the document ends where it should.
void SavedListing::readReport() {
  skipSpace();
  // Elements after the root object in the top-level array are passed over unread.
  while (peek() == ',') {
    take();
    skipSpace();
    skipValue();
    skipSpace();
  }
  expect(']');
  skipSpace();
  if (peek() != END_OF_FILE) fail("一覧の後に余分なものがあります");
}

void SavedListing::fill() {
  // Once a read gives 0 bytes, no further read is made.
  if (atEnd_) return;
  uint32_t got = 0;
  if (!file_.read(buffer_.data(), static_cast<uint32_t>(buffer_.size()), &got)) {
    throw Exception(lastError(), subject_);
  }
  at_ = 0;
  filled_ = got;
  if (got == 0) atEnd_ = true;
}

int SavedListing::peek() {
  if (at_ == filled_) fill();
  if (at_ == filled_) return END_OF_FILE;
  return static_cast<unsigned char>(buffer_[at_]);
}

// Only bytes that are not UTF-8 continuation bytes (10xxxxxx) advance the column, so a multi-byte
// character counts as one column. Reaching the end of the file here always fails.
int SavedListing::take() {
  int c = peek();
  if (c == END_OF_FILE) fail("途中で終わっています");
  ++at_;
  if (c == '\n') {
    ++line_;
    column_ = 1;
  } else if ((c & 0xC0) != 0x80) {
    ++column_;
  }
  return c;
}

void SavedListing::skipSpace() {
  for (;;) {
    int c = peek();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    take();
  }
}

void SavedListing::expect(char c) {
  if (peek() != static_cast<unsigned char>(c)) {
    if (peek() == END_OF_FILE) fail("途中で終わっています");
    std::string what = "\"";
    what += c;
    what += "\" がありません";
    fail(what.c_str());
  }
  take();
}

std::string SavedListing::place() const {
  return subject_ + " " + std::to_string(line_) + ":" + std::to_string(column_);
}

void SavedListing::fail(const char* what) {
  throw Exception(NOT_A_SAVED_LISTING, place() + ": " + what);
}

// The string's text as UTF-8; an escaped lone surrogate becomes the three
// bytes that would encode it, which no UTF-8 text holds.
std::string SavedListing::readString() {
  // Bytes other than escapes are copied unchanged; any byte below 0x20 fails.
  expect('"');
  std::string text;
  for (;;) {
    int c = take();
    if (c == '"') return text;
    if (c < 0x20) fail("文字列に制御文字があります");
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    c = take();
    switch (c) {
      case '"':
      case '\\':
      case '/':
        text += static_cast<char>(c);
        continue;
      case 'b':
        text += '\b';
        continue;
      case 'f':
        text += '\f';
        continue;
      case 'n':
        text += '\n';
        continue;
      case 'r':
        text += '\r';
        continue;
      case 't':
        text += '\t';
        continue;
      case 'u':
        break;
      default:
        fail("文字列の \\ の後が正しくありません");
    }
    auto readUnit = [this]() {
      uint32_t unit = 0;
      for (int i = 0; i < 4; ++i) {
        int digit = hexValue(take());
        if (digit < 0) fail("\\u の後が 16 進 4 桁ではありません");
        unit = unit << 4 | static_cast<uint32_t>(digit);
      }
      return unit;
    };
    uint32_t unit = readUnit();
    if (unit >= 0xD800 && unit <= 0xDBFF && peek() == '\\') {
      take();
      if (take() != 'u') fail("\\u の後が 16 進 4 桁ではありません");
      uint32_t low = readUnit();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), text);
        continue;
      }
      // An unpaired high surrogate goes out as three bytes through the ordinary branch; the unit
      // read after it is then handled as a unit of its own.
      appendCodePoint(unit, text);
      unit = low;
    }
    // A lone surrogate: the bytes of its value, as a name's escape needs.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
      continue;
    }
    appendCodePoint(unit, text);
  }
}

// Only unsigned digits are accepted, leading zeros included; a sign or fraction stops the number.
uint64_t SavedListing::readNumber() {
  int c = peek();
  if (c < '0' || c > '9') fail("0 以上の整数がありません");
  uint64_t value = 0;
  while (c >= '0' && c <= '9') {
    uint64_t digit = static_cast<uint64_t>(take() - '0');
    // This checks whether value * 10 + digit would pass UINT64_MAX before computing it:
    // 1844674407370955161 with digit 5 gives 18446744073709551615, but digit 6 fails.
    if (value > (UINT64_MAX - digit) / 10) fail("数が大きすぎます");
    value = value * 10 + digit;
    c = peek();
  }
  return value;
}

// Passes over a value of a member this reader does not know. Nested arrays
// and objects are counted, not held.
void SavedListing::skipValue() {
  // Strings are read whole, so brackets inside them are not counted. The loop ends once a scalar
  // or a closing bracket brings depth back to zero.
  uint64_t depth = 0;
  do {
    skipSpace();
    int c = peek();
    if (c == '"') {
      readString();
    } else if (c == '{' || c == '[') {
      take();
      ++depth;
      continue;
    } else if (c == '}' || c == ']') {
      if (depth == 0) fail("値がありません");
      take();
      --depth;
    } else if (c == ',' || c == ':') {
      if (depth == 0) fail("値がありません");
      take();
      continue;
    } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
      // A number or literal is taken as any run of these characters, without checking its form.
      while ((c = peek()) != END_OF_FILE &&
             std::string_view("-+.eE0123456789truefalsn").find(static_cast<char>(c)) !=
                 std::string_view::npos) {
        take();
      }
    } else {
      fail(c == END_OF_FILE ? "途中で終わっています" : "JSON の値ではありません");
    }
  } while (depth > 0);
}

}  // namespace qv
