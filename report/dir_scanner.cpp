/*
 * Walks one listing through a FindHandle. open() starts it, and next() and sort() move along it.
 * Each move ends in skipToRequired(), which passes over entries that lack the required attributes.
 * Any end or failure closes the scanner and sets the failing call's error again after close(), so
 * the caller sees that error. An entry's details are read only when size, attributes, times or the
 * whole record are asked for; loadDetails() throws through throwShortOfResources when the handle
 * cannot load them.
 */
#include "report/dir_scanner.h"

#include "base/error.h"
#include "base/path.h"

namespace qv {

bool DirScanner::open(const char* path, uint32_t requiredAttributes) {
  close();
  String directory, name;
  // When path does not split into a directory and a non-empty name, directory_ stays empty as
  // close() left it.
  if (splitAbsolute(path, directory, name) && name.length() > 0) directory_ = directory;
  requiredAttributes_ = requiredAttributes;
  if (!handle_.first(path, current_)) {
    // The error is read before close() and set again after it, so the last error is the one
    // first() left.
    uint32_t error = lastError();
    close();
    setLastError(error);
    return false;
  }
  return skipToRequired();
}

bool DirScanner::open(const DirectoryListing& listing, const NativeString& pattern,
                      uint32_t requiredAttributes) {
  close();
  directory_ = listing.directory();
  requiredAttributes_ = requiredAttributes;
  if (!handle_.first(listing, pattern, current_)) {
    uint32_t error = lastError();
    close();
    setLastError(error);
    return false;
  }
  return skipToRequired();
}

bool DirScanner::openChild(DirectoryListing& child) const {
  const char separator[] = {PATH_SEPARATOR, '\0'};
  // directory_ already ends in the separator, so the child path is the directory, the entry's
  // name, then one more separator.
  return handle_.openChild(directory_ + current_.name.c_str() + separator, child);
}

void DirScanner::standOn(const String& directory, const DirEntry& entry, NativeView nativeName) {
  close();
  directory_ = directory;
  current_ = entry;
  standingName_.assign(nativeName.data(), nativeName.size());
  standing_ = true;
}

bool DirScanner::next() {
  // A standing scanner holds only the one entry, so the next move always ends it with
  // no-more-files.
  if (standing_) {
    close();
    setLastError(CODE_NO_MORE_FILES);
    return false;
  }
  if (!isValid()) {
    setLastError(CODE_INVALID_HANDLE);
    return false;
  }
  if (!handle_.next(current_)) {
    uint32_t error = lastError();
    close();
    setLastError(error);
    return false;
  }
  return skipToRequired();
}

bool DirScanner::sort(const EntryBefore& before, bool details) {
  // On a closed scanner this returns false and leaves the last error as it was.
  if (!isValid()) return false;
  handle_.sort(before, details, current_);
  return skipToRequired();
}

const DirEntry& DirScanner::details() {
  if (isValid()) loadDetails();
  return current_;
}

Time DirScanner::lastWriteTime() {
  if (!isValid()) return Time();
  loadDetails();
  return current_.lastWriteTime;
}

bool DirScanner::skipToRequired() {
  if (requiredAttributes_ != 0) {
    // Stops on the first entry with any required bit. A mask that needs details loads them for
    // each entry tried, and that load can throw.
    while (!hasAnyAttribute(requiredAttributes_)) {
      if (!handle_.next(current_)) {
        uint32_t error = lastError();
        close();
        setLastError(error);
        return false;
      }
    }
  }
  return true;
}

void DirScanner::close() {
  handle_.close();
  standing_ = false;
  standingName_.clear();
  directory_ = "";
  current_.clear();
  requiredAttributes_ = 0;
}

bool DirScanner::isValid() const {
  return standing_ || handle_.isOpen();
}

void throwShortOfResources(uint32_t code, const String& directory) {
  // Running out of memory is thrown plainly; any other code gets the directory in its message.
  if (code == CODE_NOT_ENOUGH_MEMORY) throwError(code);
  throw Exception(code, std::string("in ") + directory.cStr());
}

void DirScanner::loadDetails() {
  // Only an entry still marked detailsPending is read, and a failed read throws rather than
  // returning.
  if (current_.detailsPending && !handle_.loadDetails(current_)) {
    throwShortOfResources(lastError(), directory_);
  }
}

uint64_t DirScanner::size() {
  if (isValid()) loadDetails();
  return current_.size;
}

bool DirScanner::hasSize() {
  if (!isValid()) return false;
  loadDetails();
  return !current_.detailsUnknown;
}

uint32_t DirScanner::attributes() {
  if (isValid()) loadDetails();
  return current_.attributes;
}

bool DirScanner::hasAnyAttribute(uint32_t mask) {
  // Any bit that needs details goes through attributes(), which loads them; the other bits come
  // from the listing alone.
  if ((mask & DETAIL_ATTRIBUTES) != 0) return (attributes() & mask) != 0;
  return (current_.attributes & mask) != 0;
}

const char* DirScanner::name() const {
  return current_.name.c_str();
}

const String& DirScanner::directory() const {
  return directory_;
}

bool DirScanner::time(SystemTime& out, FileTimeKind kind) {
  // out is cleared first so that every false return leaves it zeroed.
  out = SystemTime();
  if (!isValid()) return false;
  loadDetails();
  Time time;
  switch (kind) {
    case FileTimeKind::LastAccess:
      time = current_.lastAccessTime;
      break;
    case FileTimeKind::LastWrite:
      time = current_.lastWriteTime;
      break;
    default:
      return false;
  }
  if (!toLocalTime(time, out)) {
    // Cleared again, so a time that fails to convert also leaves out zeroed.
    out = SystemTime();
    return false;
  }
  return true;
}

}  // namespace qv
