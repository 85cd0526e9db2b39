#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/platform_win32.h"

namespace qv {

namespace {

HANDLE toHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

FileObserver* observer = nullptr;

// Names tried for a temporary file before giving up.
constexpr unsigned NAME_ATTEMPTS = 100;

// Has the system delete the file handle was opened by when its last handle
// closes, or no longer. False on failure.
bool markForDeletion(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

// Makes the hidden file a replacement is written to before it is moved, in
// directory (ending in the separator), under a name no other run has; its
// path goes to temporary. INVALID_HANDLE_VALUE, with the last error set,
// when none could be made.
HANDLE openScratch(const std::wstring& directory, std::wstring& temporary) {
  // The name is made here: GetTempFileName takes no path longer than
  // MAX_PATH. Hidden while it is written, so that a report of its own
  // directory does not list it; it takes the old file's attributes before
  // it is moved.
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    wchar_t name[16];
    wsprintfW(name, L"qv%04X.tmp", (seed + attempt * 7919u) & 0xFFFFu);
    temporary = directory + name;
    handle =
        CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return handle;
}

}  // namespace

void removeReplacementFilesNow() {}

void setFileObserver(FileObserver* watcher) {
  observer = watcher;
}

bool File::openReplacement(const NativeString& path) {
  close();
  std::wstring target = win32::extendedFullPath(path);
  if (target.empty()) return false;
  // Opening what is there first refuses a directory, a read-only file or one
  // that another program writes, and tells a pipe or device (NUL, CON, a
  // named pipe), which is written in place.
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  bool existed = false;
  HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      handle_ = reinterpret_cast<intptr_t>(existing);
      return true;
    }
    CloseHandle(existing);
    existed = true;
    DWORD old = GetFileAttributesW(target.c_str());
    // Wine run by root opens a read-only file for writing all the same.
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (old != INVALID_FILE_ATTRIBUTES) attributes = old;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  if (observer != nullptr) observer->lookedAtTarget();

  size_t cut = target.rfind(L'\\');
  if (cut == std::wstring::npos || cut + 1 == target.size()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Where no file was, an empty one is made now, so that a report of its own
  // directory lists itself. Like the temporary file it is marked for
  // deletion while it is open: however the process ends before commit(),
  // even killed, the system removes both.
  if (!existed) {
    HANDLE made =
        CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    placeholderHandle_ = reinterpret_cast<intptr_t>(made);
    if (!markForDeletion(made, true)) {
      DWORD error = GetLastError();
      close();
      SetLastError(error);
      return false;
    }
  }
  std::wstring temporary;
  HANDLE handle = openScratch(target.substr(0, cut + 1), temporary);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    close();
    SetLastError(error);
    return false;
  }
  // Wine takes the attribute from CreateFileW only for a file it creates.
  SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_HIDDEN);
  handle_ = reinterpret_cast<intptr_t>(handle);
  temporary_ = temporary;
  target_ = target;
  attributes_ = attributes;
  if (!markForDeletion(handle, true)) {
    DWORD error = GetLastError();
    close();
    SetLastError(error);
    return false;
  }
  return true;
}

bool File::commit() {
  if (!isOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  HANDLE handle = toHandle(handle_);
  if (temporary_.empty()) {
    handle_ = INVALID;
    return CloseHandle(handle) != FALSE;
  }
  // The complete report is kept and takes the target's name by its handle:
  // the deletion is cancelled, the old file's attributes given, the empty
  // file made at the name kept for the rename to replace, and the file
  // renamed over it. Until the deletion is cancelled a killed run leaves
  // nothing; after it, the report is whole.
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = attributes_;
  std::wstring name = L"\\??\\" + target_.substr(4);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.c_str(), rename->FileNameLength);
  bool kept = markForDeletion(handle, false) &&
              SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  if (kept && placeholderHandle_ != INVALID) {
    HANDLE made = toHandle(placeholderHandle_);
    placeholderHandle_ = INVALID;
    kept = markForDeletion(made, false);
    CloseHandle(made);
  }
  if (!kept || !SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                           static_cast<DWORD>(buffer.size()))) {
    DWORD error = GetLastError();
    close();
    SetLastError(error);
    return false;
  }
  temporary_.clear();
  handle_ = INVALID;
  if (!CloseHandle(handle)) return false;
  return true;
}

NativeString File::temporaryName() const {
  return temporary_.substr(temporary_.rfind(L'\\') + 1);
}

bool File::openStandardOutput() {
  close();
  HANDLE process = GetCurrentProcess();
  HANDLE standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE handle = nullptr;
  if (standardOutput == nullptr || standardOutput == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!DuplicateHandle(process, standardOutput, process, &handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool File::write(const void* data, uint32_t length, uint32_t* written) {
  *written = 0;
  DWORD count = 0;
  BOOL ok = WriteFile(toHandle(handle_), data, length, &count, nullptr);
  *written = count;
  if (ok && observer != nullptr && !temporary_.empty()) observer->wroteReplacement();
  return ok != FALSE;
}

bool File::openRead(const NativeString& path) {
  close();
  std::wstring full = win32::extendedFullPath(path);
  if (full.empty()) return false;
  HANDLE handle = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool File::read(void* data, uint32_t length, uint32_t* got) {
  DWORD count = 0;
  BOOL ok = ReadFile(toHandle(handle_), data, length, &count, nullptr);
  *got = count;
  return ok != FALSE;
}

bool File::writeAt(uint64_t offset, const void* data, uint32_t length) {
  LARGE_INTEGER at, end, none;
  at.QuadPart = static_cast<LONGLONG>(offset);
  none.QuadPart = 0;
  HANDLE handle = toHandle(handle_);
  if (!SetFilePointerEx(handle, none, &end, FILE_CURRENT) ||
      !SetFilePointerEx(handle, at, nullptr, FILE_BEGIN)) {
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  bool ok = true;
  while (ok && length > 0) {
    DWORD count = 0;
    ok = WriteFile(handle, bytes, length, &count, nullptr) != FALSE && count > 0;
    bytes += count;
    length -= count;
  }
  DWORD error = GetLastError();
  if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) return false;
  SetLastError(error);
  return ok;
}

void File::close() {
  // The temporary file and the empty file made at the target go as their
  // handles close, marked for deletion; a commit that failed after it kept
  // them removes them by name.
  if (handle_ != INVALID) {
    CloseHandle(toHandle(handle_));
    handle_ = INVALID;
  }
  if (placeholderHandle_ != INVALID) {
    CloseHandle(toHandle(placeholderHandle_));
    placeholderHandle_ = INVALID;
  }
  if (!temporary_.empty()) {
    DeleteFileW(temporary_.c_str());
    temporary_.clear();
  }
}

win32::UniqueHandle::~UniqueHandle() {
  if (valid()) CloseHandle(handle_);
}

bool win32::UniqueHandle::valid() const {
  return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
}

bool readWholeFile(const NativeString& path, size_t limit, std::string& content) {
  content.clear();
  win32::UniqueHandle file(CreateFileW(win32::extendedFullPath(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return false;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return false;
    if (n == 0) return true;
    if (content.size() + n > limit) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    content.append(buffer, n);
  }
}

}  // namespace qv
