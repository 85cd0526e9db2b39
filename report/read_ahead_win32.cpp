#include "report/read_ahead_win32.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/platform_win32.h"

namespace qv::win32 {

namespace {

Time timeOf(const FILETIME& t) {
  return win32::timeOf(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

uint64_t wallTime() {
  using Units = std::chrono::duration<uint64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool isDots(const wchar_t* name, size_t length) {
  return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

// The path CreateFileW opens a directory by: without its last separator,
// but for a drive's root ("\\?\C:\") or a share's ("\\?\UNC\server\share\"),
// which need it.
std::wstring openablePath(const std::wstring& directory) {
  const std::wstring unc = L"\\\\?\\UNC\\";
  size_t separators = 0;
  if (directory.compare(0, unc.size(), unc) == 0) {
    separators = static_cast<size_t>(
        std::count(directory.begin() + static_cast<ptrdiff_t>(unc.size()), directory.end(), L'\\'));
  }
  bool root = (directory.size() >= 2 && directory[directory.size() - 2] == L':') ||
              (separators != 0 && separators <= 2);
  if (root || directory.empty() || directory.back() != L'\\') return directory;
  return directory.substr(0, directory.size() - 1);
}

// The volume and file ID of the file behind handle; false, with the last
// error set, when the system cannot tell.
bool idOf(HANDLE handle, DirectoryId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.file = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

// A followed link takes its target's details; one that leads nowhere stays a
// file with its own.
void followLink(const std::wstring& directory, FoundItem& item) {
  ScopedFile target(CreateFileW((directory + item.name).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (target.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(target.get(), &info)) {
    item.attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    return;
  }
  item.attributes = info.dwFileAttributes;
  item.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  item.lastAccessTime = timeOf(info.ftLastAccessTime);
  item.lastWriteTime = timeOf(info.ftLastWriteTime);
}

// Lists the directory behind handle into out; ownId receives the file ID of
// its "." entry (0 when it has none, as a drive's root). False, with the last
// error set, when nothing can be read.
bool listThrough(HANDLE handle, FoundListing& out, uint64_t& ownId) {
  ownId = 0;
  // Of the size the system's own find fetches in; aligned for the records.
  std::vector<uint64_t> block(65536 / sizeof(uint64_t));
  FILE_INFO_BY_HANDLE_CLASS request = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(handle, request, block.data(),
                                      static_cast<DWORD>(block.size() * sizeof(uint64_t)))) {
      DWORD error = GetLastError();
      // A drive's root has no "." or "..": an empty one has nothing at all.
      if (error == ERROR_NO_MORE_FILES || (error == ERROR_FILE_NOT_FOUND && out.items.empty())) {
        return true;
      }
      if (out.items.empty()) return false;
      // As with a find, an entry that cannot be read ends the listing.
      return true;
    }
    request = FileIdBothDirectoryInfo;
    const char* at = reinterpret_cast<const char*>(block.data());
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      size_t length = record->FileNameLength / sizeof(wchar_t);
      uint64_t fileId = static_cast<uint64_t>(record->FileId.QuadPart);
      if (isDots(record->FileName, length)) {
        if (length == 1) ownId = fileId;
      } else {
        FoundItem& item = out.items.emplace_back();
        item.attributes = record->FileAttributes;
        item.size = static_cast<uint64_t>(record->EndOfFile.QuadPart);
        item.lastAccessTime = win32::timeOf(static_cast<uint64_t>(record->LastAccessTime.QuadPart));
        item.lastWriteTime = win32::timeOf(static_cast<uint64_t>(record->LastWriteTime.QuadPart));
        item.name.assign(record->FileName, length);
        item.fileId = fileId;
        // For a reparse point the system puts its tag where the size of the
        // extended attributes would be.
        item.link = isLinkEntry(record->FileAttributes, record->EaSize);
      }
      if (record->NextEntryOffset == 0) break;
      at += record->NextEntryOffset;
    }
  }
}

}  // namespace

FoundItem itemOf(const WIN32_FIND_DATAW& data) {
  FoundItem item;
  item.attributes = data.dwFileAttributes;
  item.size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  item.lastAccessTime = timeOf(data.ftLastAccessTime);
  item.lastWriteTime = timeOf(data.ftLastWriteTime);
  item.name = data.cFileName;
  return item;
}

HANDLE findFirst(const std::wstring& directory, const std::wstring& pattern,
                 WIN32_FIND_DATAW& data) {
  std::wstring path = directory + pattern;
  // The basic record (no short names) in large blocks.
  HANDLE handle = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // Systems before Windows 7 know neither the basic record nor large blocks.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
    handle = FindFirstFileExW(path.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch,
                              nullptr, 0);
  }
  // A directory other than a drive's root lists itself and its parent
  // first. A find that yields only those matched nothing: as everywhere
  // else, a next entry that cannot be read ends the scan.
  if (handle != INVALID_HANDLE_VALUE && isDots(data.cFileName) && !findNext(handle, data)) {
    FindClose(handle);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool findNext(HANDLE handle, WIN32_FIND_DATAW& data) {
  do {
    if (!FindNextFileW(handle, &data)) return false;
  } while (isDots(data.cFileName));
  return true;
}

uint64_t readListing(const std::wstring& directory, const ListingRequest& request,
                     FoundListing& out) {
  uint64_t began = wallTime();
  out = FoundListing();
  // The directory itself, not what a link at its path leads to; others may
  // rename or remove it meanwhile, as with a find.
  DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (request.throughLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  ScopedFile handle(CreateFileW(openablePath(directory).c_str(),
                                FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr));
  uint64_t ownId = 0;
  if (handle.get() == INVALID_HANDLE_VALUE || !listThrough(handle.get(), out, ownId)) {
    out.items.clear();
    out.error = GetLastError();
    // As a find says it: a directory that is not there is a path not found,
    // a file is no directory.
    BY_HANDLE_FILE_INFORMATION info;
    if (handle.get() == INVALID_HANDLE_VALUE) {
      if (out.error == ERROR_FILE_NOT_FOUND) out.error = ERROR_PATH_NOT_FOUND;
    } else if (GetFileInformationByHandle(handle.get(), &info) &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      out.error = ERROR_DIRECTORY;
    }
    return wallTime() - began;
  }
  bool same = true;
  if (request.throughLink) {
    if (!idOf(handle.get(), out.id)) out.id = DirectoryId{0, ownId};
  } else {
    // Entered by its parent's entry: it must be that entry still. Its file ID
    // says so (a link put in its place has one of its own, as has the
    // directory a link leads to, where the system follows one anyway); where
    // the file system gives none, the handle must be no link.
    out.id = DirectoryId{request.volume, ownId};
    if (request.fileId != 0 && ownId != 0) {
      same = ownId == request.fileId;
    } else {
      FILE_ATTRIBUTE_TAG_INFO tag;
      same = GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
             (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
             !isLinkEntry(tag.FileAttributes, tag.ReparseTag);
    }
  }
  if (!same) {
    out.items.clear();
    out.error = ERROR_PATH_NOT_FOUND;
    return wallTime() - began;
  }
  for (FoundItem& item : out.items) {
    if (!item.link) continue;
    if (request.followLinks) {
      followLink(directory, item);
    } else {
      item.attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    }
  }
  return wallTime() - began;
}

ReadAhead::ReadAhead(const WalkPlan& plan, WalkObserver* observer)
    : plan_(plan), observer_(observer), pool_(*this, observer) {}

ReadAhead::Due ReadAhead::childrenOf(const WalkKey& key, const std::wstring& path,
                                     const FoundListing& listing) const {
  Due due;
  if (!plan_.entersBelow(key.size())) return due;
  for (size_t i = 0; i < listing.items.size(); ++i) {
    const FoundItem& item = listing.items[i];
    if (item.link || !plan_.enters(item.attributes, item.name)) continue;
    WalkKey childKey = key;
    childKey.push_back(static_cast<uint32_t>(i));
    ListingRequest request{false, plan_.links.follow, listing.id.volume, item.fileId};
    due.emplace_back(std::move(childKey), DueDirectory{path + item.name + L"\\", request});
  }
  return due;
}

void ReadAhead::listed(const WalkKey& key, const std::wstring& path, const FoundListing& listing,
                       uint64_t took) {
  pool_.listed(key, childrenOf(key, path, listing), took >= ReadAheadStart::SLOW_READ);
}

// A listing that could not be read is kept with its error: the walk shows
// that as it would have met it.
void ReadAhead::read(const WalkKey& key, const DueDirectory& directory, bool measure,
                     ReadAheadRead<FoundListing, DueDirectory>& out) {
  uint64_t took = readListing(directory.path, directory.request, out.listing);
  out.waited = measure && took >= ReadAheadStart::SLOW_READ;
  out.ok = true;
  out.children = childrenOf(key, directory.path, out.listing);
  out.bytes = bytesOf(out.listing);
  if (observer_ != nullptr) observer_->readFinished(directory.path);
}

size_t ReadAhead::bytesOf(const FoundListing& listing) {
  size_t bytes = listing.items.capacity() * sizeof(FoundItem);
  for (const FoundItem& item : listing.items) bytes += item.name.capacity() * sizeof(wchar_t);
  return bytes;
}

}  // namespace qv::win32
