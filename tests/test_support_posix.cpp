/*
 * Implements the helpers of test_support.h on POSIX with plain system calls. Temporary directories
 * are made by mkdtemp and removed through the shell, files and directories are handled on UTF-8
 * paths, and CP932 text is converted with iconv. runQuorvel forks a child that wires its standard
 * output and error to two pipes. The child then applies, in order, the working directory, resource
 * limits, extra environment entries and an optional drop to nobody, and execs the program. The
 * parent drains both pipes with readBoth before waiting for the status. TextAssociation points the
 * XDG variables at desktop files inside a TempDir and restores them when destroyed.
 */
#include "test_support.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qv::test {

const char* const SEPARATOR = "/";
const bool CASE_SENSITIVE_NAMES = true;

namespace {

// The user and group id the child switches to for unprivileged runs. setresgid and setresuid take
// it as a number, with no lookup of a user by name.
constexpr uid_t NOBODY = 65534;

void removeTree(const std::string& path) {
  // Modes set by a test must not stop the clean-up.
  std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) {
    // Nothing more can be done in a destructor.
  }
}

// Reads both pipes until both are closed, whichever the child fills first, so
// that a child blocked on a full pipe never waits for us.
void readBoth(int outFd, int errFd, std::string& out, std::string& err) {
  // poll skips a pollfd whose fd is -1, which is how a finished pipe drops out. The loop ends once
  // both are -1.
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  char buffer[4096];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // A timeout of -1 blocks until either pipe has data or is closed. A signal that interrupts
    // poll restarts it.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
  // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer. An empty
  // parent means /tmp.
  std::string pattern = (parent.empty() ? "/tmp" : parent) + "/quorvel-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // mkdtemp makes the directory 0700. Widening it to 0777 lets a child that runQuorvel switched to
  // nobody work inside it.
  chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  removeTree(path_);
}

void makeDirs(const std::string& path) {
  // Starting the search at 1 skips the leading slash. For example, /a/b/c makes /a, then /a/b,
  // then the whole path on the npos pass.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    // Errors are ignored, so prefixes that already exist pass, and a real failure shows only when
    // the path is used.
    mkdir(part.c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  // Checked after the write, so a failure to open and a failure to write raise the same exception.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // A file that could not be opened yields no characters. The insertion then only sets failbit on
  // content, so the result is empty rather than an exception.
  content << file.rdbuf();
  return content.str();
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat counts a symbolic link as existing even when its target does not.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir returns names in no set order, so they are sorted bytewise for comparisons.
  std::sort(names.begin(), names.end());
  return names;
}

void setModifiedTime(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  // Access and modification time get the same value. AT_SYMLINK_NOFOLLOW sets a link's own time,
  // not its target's.
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

void setFileSize(const std::string& path, int64_t size) {
  // truncate extends a file with a hole, so a large size takes no data blocks where the file
  // system supports sparse files.
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("cannot set the size of " + path);
  }
}

void markHidden(const std::string&) {
  // The leading "." is what hides an entry here.
}

void makeSystemEntry(const std::string& path) {
  if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make FIFO " + path);
}

void makeReadOnly(const std::string& path) {
  // Sets the whole mode to read-only for everyone, so any execute bits are cleared as well.
  if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot chmod " + path);
}

bool makeLink(const std::string& target, const std::string& path) {
  // The target is stored as written, so a relative one resolves against the link's directory. Any
  // failure, such as an existing path, gives false.
  return symlink(target.c_str(), path.c_str()) == 0;
}

std::string native(const std::string& cp932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // One CP932 character of one or two bytes becomes at most three UTF-8 bytes. Three times the
  // input plus one therefore lets iconv finish in one call.
  std::string out(cp932.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(cp932.data());
  size_t inLeft = cp932.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  // iconv advances in and to and lowers both counts as it converts. An invalid or incomplete
  // sequence returns -1.
  size_t result = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) throw std::runtime_error("not CP932: " + cp932);
  // The unused outLeft bytes are trimmed, leaving exactly the converted text.
  out.resize(out.size() - outLeft);
  return out;
}

std::string utf8Of(const std::string& cp932) {
  return native(cp932);
}

std::string currentDirectory() {
  char buffer[4096];
  // A path longer than the buffer makes getcwd fail, which gives an empty string.
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool changeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

void setEnvironment(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

bool useJapanTime() {
  // In POSIX TZ syntax, JST-9 is a zone nine hours east of UTC with no summer rule. tzset makes
  // local-time functions use it at once, so the answer is always true.
  setenv("TZ", "JST-9", 1);
  tzset();
  return true;
}

std::string quorvelPath() {
  return QUORVEL_EXECUTABLE;
}

std::string builtProgramPath(const std::string& path) {
  // The build's paths already are native POSIX paths.
  return path;
}

bool runningAsRoot() {
  return geteuid() == 0;
}

RunResult runQuorvel(const std::vector<std::string>& arguments, const RunOptions& options) {
  const std::string program = options.program.empty() ? quorvelPath() : options.program;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // In the child, the write ends become descriptors 1 and 2 and all four pipe descriptors are
    // closed. The parent then sees end of file once every holder of 1 and 2 has closed them.
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    // Standard input comes from /dev/null so the program never waits on the test's input. If open
    // returned 0, it already is standard input and stays open.
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    if (devNull > 0) close(devNull);
    // A setup step that fails exits with 126. Failing to drop privileges exits with 125, and
    // failing exec exits with 127.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    // Removing the directory after chdir leaves the child in a deleted working directory. rmdir
    // succeeds only on an empty directory.
    if (options.removeWorkingDirectory && rmdir(options.workingDirectory.c_str()) != 0) _exit(126);
    const std::pair<decltype(RLIMIT_STACK), long> byteLimits[] = {
        {RLIMIT_STACK, options.stackLimitBytes},
        {RLIMIT_AS, options.memoryLimitBytes},
        {RLIMIT_FSIZE, options.fileSizeLimitBytes}};
    for (const auto& [resource, bytes] : byteLimits) {
      // Soft and hard limits get the same value, so the program cannot raise them. A value of 0
      // keeps the inherited limit.
      rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
      if (bytes > 0 && setrlimit(resource, &limit) != 0) _exit(126);
    }
    if (options.descriptorLimit > 0) {
      // Nothing the test process inherited counts against the limit.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      rlimit limit{static_cast<rlim_t>(options.descriptorLimit),
                   static_cast<rlim_t>(options.descriptorLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    // putenv keeps the pointer it is given, so each entry is copied with strdup. An entry with an
    // existing name replaces that variable.
    for (const std::string& entry : options.environment) putenv(strdup(entry.c_str()));
    if (options.unprivileged && geteuid() == 0) {
      // Dropping to nobody takes away the capabilities that let root read
      // mode-000 directories and write read-only files.
      if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
          setresuid(NOBODY, NOBODY, NOBODY) != 0) {
        // Groups and group ids go before the user id, because once the user id is nobody they can
        // no longer be changed.
        _exit(125);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does no PATH search, so program must be a path. On success it never returns.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write ends; otherwise its own copies would keep readBoth from ever
  // seeing end of file.
  close(out[1]);
  close(err[1]);
  RunResult result;
  // Both pipes are drained fully before waitpid, so a child that writes more than a pipe holds is
  // never left blocked.
  readBoth(out[0], err[0], result.out, result.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// The variables the constructor changes; each is saved first and restored by the destructor.
const char* const XDG_VARIABLES[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                     "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};

}  // namespace

const char* const HARMLESS_PROGRAM = "true";

TextAssociation::TextAssociation(const TempDir& dir, const std::string& program) {
  for (const char* name : XDG_VARIABLES) {
    const char* value = getenv(name);
    saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  std::string root = dir / "association";
  makeDirs(root + "/config");
  makeDirs(root + "/data/applications");
  // With a program, mimeapps.list maps text/plain to a desktop file whose Exec line runs it with
  // %U. Without one, both directories stay empty and no association is found.
  if (!program.empty()) {
    writeFile(root + "/config/mimeapps.list",
              "[Default Applications]\ntext/plain=quorvel-test.desktop\n");
    writeFile(root + "/data/applications/quorvel-test.desktop",
              "[Desktop Entry]\nType=Application\nName=Test\nExec=" + program + " %U\n");
  }
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  // The system-wide lists point at a directory that is never created, so associations installed on
  // the machine stay hidden. Removing XDG_CURRENT_DESKTOP means no desktop-specific list is
  // preferred.
  setenv("XDG_CONFIG_DIRS", (root + "/none").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root + "/none").c_str(), 1);
  unsetenv("XDG_CURRENT_DESKTOP");
}

TextAssociation::~TextAssociation() {
  // Variables that had no value before are unset again. The files go away with the TempDir.
  for (const auto& [name, value] : saved_)
    setEnvironment(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace qv::test
