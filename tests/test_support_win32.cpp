/*
 * Implements the helpers of test_support.h on Windows through the ANSI Win32 calls, so narrow
 * paths stay in the system code page and native returns them unchanged. Several helpers are shaped
 * for running under Wine. builtProgramPath and makeLink look up Wine's own kernel32 exports to map
 * between Unix and drive paths. runQuorvel polls its pipes instead of waiting for them to close.
 * It quotes each argument into one command line, builds an environment block, and starts the
 * program with inherited pipe ends for standard output and error. TextAssociation rewrites the
 * .txt class under HKEY_CLASSES_ROOT and restores the saved default value on destruction.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "test_support.h"
#include "test_support_win32.h"

#include "base/platform_win32.h"

namespace qv::test {

const char* const SEPARATOR = "\\";
const bool CASE_SENSITIVE_NAMES = false;

namespace {

void check(bool ok, const std::string& what) {
  // GetLastError is read when the message is built, so check must follow the failing call before
  // anything else resets the error.
  if (!ok) throw std::runtime_error(what + " failed, error " + std::to_string(GetLastError()));
}

// Read-only and other attributes set by a test must not stop the clean-up.
void removeTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = path + "\\" + name;
      // Attributes go back to normal first, because a read-only entry cannot be deleted or removed
      // as it is.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A link is removed, never entered: it may lead back up the tree.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a directory is removed as a directory and one to a file as a file. Trying
        // RemoveDirectoryA first covers both kinds.
        if (!RemoveDirectoryA(full.c_str())) DeleteFileA(full.c_str());
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(full);
      } else {
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // The directory itself can only go once its content is gone. Failures are ignored, since a
  // destructor can do no more.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(path.c_str());
}

// Owns a handle from CreateFileA.
class FileHandle {
 public:
  // Read and write sharing let a file still open elsewhere be opened again. Extra flags such as
  // FILE_FLAG_BACKUP_SEMANTICS are added to the normal attribute.
  FileHandle(const std::string& path, DWORD access, DWORD creation, DWORD flags = 0)
      : handle_(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            creation, FILE_ATTRIBUTE_NORMAL | flags, nullptr)) {}
  ~FileHandle() {
    // A failed open holds INVALID_HANDLE_VALUE, which is never closed.
    if (ok()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

void addAttributes(const std::string& path, DWORD bits) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  check(attributes != INVALID_FILE_ATTRIBUTES, "GetFileAttributesA " + path);
  // The directory bit reported by GetFileAttributesA is masked out; the remaining bits are kept
  // and the new ones added.
  check(SetFileAttributesA(path.c_str(), (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | bits),
        "SetFileAttributesA " + path);
}

// One argument quoted so that the runtime's splitting gives it back
// unchanged: backslashes double only before a quote, and a double-byte
// character is passed whole, its trail byte never read as a backslash.
std::string quote(const std::string& argument) {
  // For example, a\"b becomes "a\\\"b": the backslash is copied, then two more are added before
  // the escaped quote. The runtime reads three backslashes and a quote as one backslash and a
  // literal quote.
  std::string result = "\"";
  size_t backslashes = 0;
  for (size_t i = 0; i < argument.size(); ++i) {
    char c = argument[i];
    // IsDBCSLeadByte tests against the ANSI code page. Under 932 a trail byte can be 0x5C, the
    // backslash, so the pair is copied whole and the backslash count is reset.
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < argument.size()) {
      result += c;
      result += argument[++i];
      backslashes = 0;
    } else if (c == '\\') {
      result += c;
      ++backslashes;
    } else if (c == '"') {
      // n backslashes before a quote become 2n+1: the n already copied plus n+1, the last of which
      // escapes the quote.
      result.append(backslashes + 1, '\\');
      result += c;
      backslashes = 0;
    } else {
      result += c;
      backslashes = 0;
    }
  }
  result.append(backslashes, '\\');
  return result + "\"";
}

}  // namespace

// Built on a POSIX host for Wine, the path is a Unix one, which Wine turns
// into one of its drive paths.
std::string quorvelPath() {
  return builtProgramPath(QUORVEL_EXECUTABLE);
}

std::string builtProgramPath(const std::string& path) {
  // A path not starting with / is already a Windows path.
  if (path.empty() || path[0] != '/') return path;
  using ToDos = WCHAR* (*)(const char*);
  // wine_get_dos_file_name exists only in Wine's kernel32. Elsewhere GetProcAddress gives null and
  // the path is returned as it is.
  auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_dos_file_name")));
  if (toDos == nullptr) return path;
  WCHAR* dos = toDos(path.c_str());
  if (dos == nullptr) return path;
  char buffer[MAX_PATH * 2];
  // The drive path is converted to the ANSI code page. A buffer of twice MAX_PATH bytes leaves
  // room for double-byte characters. The wide string is then freed from the process heap.
  int length = WideCharToMultiByte(CP_ACP, 0, dos, -1, buffer, sizeof buffer, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, dos);
  // A conversion that fails or does not fit returns 0, and the Unix path is returned instead.
  return length > 0 ? std::string(buffer) : path;
}

namespace {

// This process's environment with entries replaced or added, as a block.
std::string environmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  char* block = GetEnvironmentStringsA();
  // The block holds NUL-terminated entries and ends with an empty one. Each step skips an entry
  // and its NUL.
  for (const char* p = block; *p != '\0'; p += std::string(p).size() + 1) entries.push_back(p);
  FreeEnvironmentStringsA(block);
  for (const std::string& entry : extra) {
    // The name keeps its "=", so PATH=x matches PATH=... but not PATHEXT=...
    std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = entries.begin(); it != entries.end();) {
      // Names compare without regard to case, as Windows environment names do, so Path and PATH
      // are one variable. A match is erased and the new entry appended.
      bool same = it->size() >= name.size() &&
                  CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, it->c_str(),
                                 static_cast<int>(name.size()), name.c_str(),
                                 static_cast<int>(name.size())) == CSTR_EQUAL;
      it = same ? entries.erase(it) : it + 1;
    }
    entries.push_back(entry);
  }
  std::string result;
  for (const std::string& entry : entries) result += entry + '\0';
  // The extra NUL ends the block after the last entry's own NUL.
  return result + '\0';
}

std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD count = 0;
  // ReadFile on a file succeeds with a count of 0 at end of file, which ends the loop.
  while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    text.append(buffer, count);
  }
  return text;
}

// Appends what the pipe holds now to text, without waiting for more.
void drainAvailable(HANDLE pipe, std::string& text) {
  char buffer[4096];
  DWORD available = 0;
  // PeekNamedPipe reports how many bytes wait without blocking. Reading no more than that keeps
  // ReadFile from waiting on a writer that has not ended.
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD count = 0;
    DWORD wanted = available < sizeof buffer ? available : sizeof buffer;
    if (!ReadFile(pipe, buffer, wanted, &count, nullptr) || count == 0) return;
    text.append(buffer, count);
  }
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
  std::string base = parent;
  if (base.empty()) {
    char buffer[MAX_PATH];
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    // GetTempPathA returns the length without the NUL, or the size needed when the buffer is too
    // small. Both 0 and a length at or past the buffer size are failures.
    check(length > 0 && length < sizeof buffer, "GetTempPathA");
    base.assign(buffer, length);
  }
  // The temporary path ends with a backslash; dropping it leaves one separator before the name and
  // none at the end of path().
  if (base.back() == '\\') base.pop_back();
  // Names combine the process id with a counter shared by every TempDir in the process. A name
  // that already exists moves on to the next number, while any other error throws.
  static unsigned counter = 0;
  for (;;) {
    path_ = base + "\\quorvel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    check(GetLastError() == ERROR_ALREADY_EXISTS, "CreateDirectoryA " + path_);
  }
}

TempDir::~TempDir() {
  removeTree(path_);
}

void makeDirs(const std::string& path) {
  // From the first separator after a drive ("C:\") or the start.
  for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    if (at == std::string::npos) break;
  }
}

void writeFile(const std::string& path, const std::string& content) {
  // Opened, then emptied: creating over a hidden or system file is refused.
  FileHandle file(path, GENERIC_WRITE, OPEN_ALWAYS);
  check(file.ok(), "CreateFileA " + path);
  // OPEN_ALWAYS keeps old content, so the end of file is set at offset 0 to empty the file before
  // writing.
  check(SetEndOfFile(file.get()) != FALSE, "SetEndOfFile " + path);
  DWORD written = 0;
  // Empty content writes nothing. Otherwise every byte must be written.
  check(content.empty() || (WriteFile(file.get(), content.data(),
                                      static_cast<DWORD>(content.size()), &written, nullptr) &&
                            written == content.size()),
        "WriteFile " + path);
}

std::string readFile(const std::string& path) {
  FileHandle file(path, GENERIC_READ, OPEN_EXISTING);
  return file.ok() ? readAll(file.get()) : std::string();
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // FindNextFileA gives no set order, so the names are sorted bytewise.
  std::sort(names.begin(), names.end());
  return names;
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void setModifiedTime(const std::string& path, int64_t seconds) {
  // FILETIME counts 100-nanosecond ticks from its own epoch, 11644473600 seconds before the Unix
  // epoch. For example, 0 seconds gives 116444736000000000 ticks.
  int64_t ticks = (seconds + 11644473600LL) * 10000000LL;
  // Negative ticks are refused with an exception before any FILETIME is built.
  if (ticks < 0) throw std::runtime_error("no file time before 1601");
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too. Only the last-write time is set;
  // creation and access times stay.
  FileHandle file(path, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  check(file.ok() && SetFileTime(file.get(), nullptr, nullptr, &time), "SetFileTime " + path);
}

void setFileSize(const std::string& path, int64_t size) {
  FileHandle file(path, GENERIC_WRITE, OPEN_EXISTING);
  LARGE_INTEGER distance;
  distance.QuadPart = size;
  // The file pointer moves to size and the end of file is set there, which grows or shortens the
  // file.
  check(file.ok() && SetFilePointerEx(file.get(), distance, nullptr, FILE_BEGIN) &&
            SetEndOfFile(file.get()),
        "SetEndOfFile " + path);
}

void markHidden(const std::string& path) {
  addAttributes(path, FILE_ATTRIBUTE_HIDDEN);
}

void makeSystemEntry(const std::string& path) {
  // Created first, because addAttributes needs an existing entry.
  writeFile(path);
  addAttributes(path, FILE_ATTRIBUTE_SYSTEM);
}

void makeReadOnly(const std::string& path) {
  addAttributes(path, FILE_ATTRIBUTE_READONLY);
}

// Wine makes no link of its own (CreateSymbolicLinkW does nothing there), so
// the Unix program makes one, on the Unix path Wine gives for path.
bool makeLink(const std::string& target, const std::string& path) {
  using ToUnix = char* (*)(const WCHAR*);
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  // Outside Wine the export is missing and no link is made.
  if (toUnix == nullptr) return false;
  WCHAR widePath[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH) == 0) return false;
  char* unixPath = toUnix(widePath);
  if (unixPath == nullptr) return false;
  // start.exe /unix runs a Unix program from Wine. The target reaches ln unchanged, keeping its
  // "/" separators and staying relative to the link's directory.
  std::string command = "start.exe /wait /unix /bin/ln -s " + target + " " + unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // Counts as a failure unless GetExitCodeProcess fills in a real status of 0.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (status != 0) return false;
  // start's wait ends before the Unix program's does: the link is made once
  // Wine lists it (one that leads nowhere it never lists).
  for (int tries = 0; tries < 500; ++tries) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      return true;
    }
    // Up to 500 tries of 20 ms, about ten seconds, before giving up.
    Sleep(20);
  }
  return false;
}

std::string native(const std::string& cp932) {
  // The ANSI calls already take code page 932 names, so no conversion is needed.
  return cp932;
}

std::string utf8Of(const std::string& cp932) {
  // Converts through UTF-16, sizing each step with a call that has no buffer. Page 932 is named
  // explicitly so the result does not depend on the ANSI code page. Passing the input size rather
  // than -1 leaves out any terminator.
  int wide = MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), text.data(), wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string currentDirectory() {
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the path does not fit, GetCurrentDirectoryA returns the size needed, which is larger than
  // the buffer. That case gives an empty string, like a failure.
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

bool changeDirectory(const std::string& path) {
  return SetCurrentDirectoryA(path.c_str()) != FALSE;
}

void setEnvironment(const char* name, const char* value) {
  // A null value deletes the variable.
  SetEnvironmentVariableA(name, value);
}

bool useJapanTime() {
  // The zone is the system's; the test run sets it for the whole process.
  TIME_ZONE_INFORMATION zone;
  DWORD kind = GetTimeZoneInformation(&zone);
  // Bias is UTC minus local time in minutes, so UTC+9 is -540. A zone with summer time is rejected
  // unless Windows reports TIME_ZONE_ID_UNKNOWN or DaylightDate's month is 0.
  return kind != TIME_ZONE_ID_INVALID && zone.Bias == -540 &&
         (kind == TIME_ZONE_ID_UNKNOWN || zone.DaylightDate.wMonth == 0);
}

bool runningAsRoot() {
  // Reported as false, so tests that depend on root's access rights treat Windows as an ordinary
  // user.
  return false;
}

RunResult runQuorvel(const std::vector<std::string>& arguments, const RunOptions& options) {
  if (options.unprivileged) throw std::runtime_error("no unprivileged runs on Windows");
  if (options.stackLimitBytes != 0 || options.descriptorLimit != 0 ||
      options.removeWorkingDirectory) {
    throw std::runtime_error("no process limits on Windows");
  }
  std::string program = options.program.empty() ? quorvelPath() : options.program;
  // The program is quoted as the first word as well, since CreateProcessA gets both its name and
  // the full command line.
  std::string commandLine = quote(program);
  for (const std::string& argument : arguments) commandLine += " " + quote(argument);

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  check(
      CreatePipe(&outRead, &outWrite, &inherit, 0) && CreatePipe(&errRead, &errWrite, &inherit, 0),
      "CreatePipe");
  // The pipes were made inheritable; the read ends are turned back so that only the write ends
  // reach the child.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child shares the test's own standard input.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::string environment = environmentBlock(options.environment);
  PROCESS_INFORMATION process = {};
  // TRUE passes the write ends to the child. The block is ANSI because CREATE_UNICODE_ENVIRONMENT
  // is not set. An empty workingDirectory keeps the current one.
  BOOL started =
      CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, &environment[0],
                     options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                     &startup, &process);
  // Saved before CloseHandle can overwrite the error.
  DWORD startError = GetLastError();
  // The parent's write ends are closed at once so they do not count as writers.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  RunResult result;
  if (started) {
    // Both pipes are drained while the program runs and once more after it
    // has ended; their end is never waited for, because the desktop process
    // that Wine starts for the first window of a fresh server inherits them
    // and keeps them open.
    for (;;) {
      // Each pass waits 1 ms and drains both pipes. The pass that sees the process ended drains
      // once more before leaving, catching output written just before exit.
      bool ended = WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0;
      drainAvailable(outRead, result.out);
      drainAvailable(errRead, result.err);
      if (ended) break;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  // Thrown only after both read ends are closed, so a failed start leaves no pipe open.
  if (!started) {
    throw std::runtime_error("cannot start " + program + ", error " + std::to_string(startError));
  }
  return result;
}

namespace {

// The class under HKEY_CLASSES_ROOT that .txt points to while a TextAssociation lives.
const char* const TEST_TYPE = "QuorvelTest.Association";

void setDefaultValue(const std::string& subkey, const std::string& text) {
  HKEY key;
  // Creates the key and any missing parents; failure is ignored and the value is not set.
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  // An empty value name writes the key's default value. The size includes the terminating NUL, as
  // REG_SZ stores it.
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

void removeAssociation() {
  // Deepest keys go first, because RegDeleteKeyA does not delete a key that still has subkeys.
  for (std::string key :
       {std::string(TEST_TYPE) + "\\shell\\open\\command", std::string(TEST_TYPE) + "\\shell\\open",
        std::string(TEST_TYPE) + "\\shell", std::string(TEST_TYPE), std::string(".txt")}) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  }
}

}  // namespace

const char* const HARMLESS_PROGRAM = "C:\\windows\\system32\\hostname.exe";

TextAssociation::TextAssociation(const TempDir&, const std::string& program) {
  char buffer[1024];
  DWORD size = sizeof buffer;
  // Only the default value of .txt is saved, read before removeAssociation deletes the key. With
  // none, nothing is saved and the destructor leaves .txt removed.
  if (RegGetValueA(HKEY_CLASSES_ROOT, ".txt", "", RRF_RT_REG_SZ, nullptr, buffer, &size) ==
      ERROR_SUCCESS) {
    saved_.emplace_back(".txt", buffer);
  }
  removeAssociation();
  // With no program, .txt stays without an association, so text files open with nothing.
  if (program.empty()) return;
  setDefaultValue(".txt", TEST_TYPE);
  // The open command quotes both the program and %1, so paths with spaces stay single arguments.
  setDefaultValue(std::string(TEST_TYPE) + "\\shell\\open\\command", "\"" + program + "\" \"%1\"");
}

TextAssociation::~TextAssociation() {
  removeAssociation();
  // Every saved entry holds a value, since the constructor stores only a value it read.
  for (const auto& [subkey, value] : saved_) setDefaultValue(subkey, *value);
}

// Wide-character counterpart of writeFile, passing the path through win32::extendedPath. It
// returns false when the file cannot be created or WriteFile fails, and truncates any existing
// file.
bool writeWideFile(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(win32::extendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  return ok;
}

std::string readWideFile(const std::wstring& path) {
  HANDLE file = CreateFileW(win32::extendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened reads as (none), which a comparison can tell apart from an empty
  // file.
  if (file == INVALID_HANDLE_VALUE) return "(none)";
  std::string content;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    content.append(buffer, count);
  }
  CloseHandle(file);
  return content;
}

std::vector<std::wstring> wideNames(const std::wstring& directory) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  // A directory that cannot be listed gives no names. The names found are sorted like
  // listDirectory's.
  HANDLE find = FindFirstFileW(win32::extendedPath(directory + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv::test
