#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/file.h"
#include "base/platform.h"
#include "base/platform_posix.h"

namespace qv {

namespace {

const char* const TEMPORARY_PREFIX = ".quorvel-";
// Names tried for a named temporary file before giving up.
constexpr unsigned NAME_ATTEMPTS = 100;
// Links followed on the way to the target: as many as the system follows.
constexpr int MAX_LINK_HOPS = 40;

// The temporary file that a deadly signal must not leave behind, and the
// empty file a run made where no file was. A signal handler can
// reach nothing but static storage, so this one record is kept at file
// scope; the program writes one report at a time.
struct PendingRemoval {
  int directory;  // the descriptor both names are in
  char temporary[NAME_MAX + 1];
  volatile sig_atomic_t temporaryArmed;
  char placeholder[NAME_MAX + 1];
  dev_t placeholderDevice;
  ino_t placeholderInode;
  volatile sig_atomic_t placeholderArmed;
  bool handlersInstalled;
};
PendingRemoval pendingRemoval;

// Every signal whose default action ends the process and that a handler can
// catch, the real-time ones included (below). SIGSEGV is the stack guard's,
// which removes the files itself (removeReplacementFilesNow); SIGXFSZ is
// ignored by the program, so that a write past the size limit fails.
const int CLEANUP_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                               SIGFPE,  SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                               SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

template <typename Action>
void forEachCleanupSignal(Action action) {
  for (int signal : CLEANUP_SIGNALS) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

// Removes the empty file at name in directory only while it is still the
// one this run made. Safe in a signal handler.
void removePlaceholder(int directory, const char* name, dev_t device, ino_t inode) {
  struct stat st;
  if (fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
      st.st_ino == inode) {
    unlinkat(directory, name, 0);
  }
}

void removeAndDie(int signal) {
  removeReplacementFilesNow();
  // Ends the process by the same signal once the handler returns.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void installCleanupHandlers() {
  if (pendingRemoval.handlersInstalled) return;
  pendingRemoval.handlersInstalled = true;
  forEachCleanupSignal([](int signal) {
    struct sigaction old;
    // A signal ignored when the program started (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  });
}

// Holds the clean-up signals back while the files and the record of them
// change together.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    forEachCleanupSignal([&set](int signal) { sigaddset(&set, signal); });
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

// Records a name for removal by a signal; false when it does not fit.
bool arm(char (&slot)[NAME_MAX + 1], volatile sig_atomic_t& armed, int directory,
         const std::string& name) {
  if (name.size() >= sizeof slot) return false;
  installCleanupHandlers();
  pendingRemoval.directory = directory;
  std::memcpy(slot, name.c_str(), name.size() + 1);
  armed = 1;
  return true;
}

FileObserver* observer = nullptr;

int openAtRetrying(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = openat(directory, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The directory part of a path and its last component, split at the last
// "/"; a path without one is relative to directory.
int openParent(int directory, const std::string& path, std::string& name) {
  size_t cut = posix::lastComponentStart(path);
  name = path.substr(cut);
  if (cut == 0) return fcntl(directory, F_DUPFD_CLOEXEC, 0);
  std::string parent = path.substr(0, cut);
  return openAtRetrying(directory, parent.c_str(), O_RDONLY | O_DIRECTORY);
}

// What a directory that cannot be opened is called.
uint32_t directoryFailure(int err) {
  return err == ENOENT || err == ENOTDIR ? CODE_PATH_NOT_FOUND : posix::errorFromErrno(err);
}

// The file a replacement takes the place of, reached from one descriptor of
// its directory; whoever resolved it owns both descriptors.
struct Target {
  int directory = -1;     // the directory it is in
  std::string name;       // its name there
  int file = -1;          // the file, open for writing
  struct stat status {};  // the file's, from that descriptor
  bool created = false;   // made now, where no file was
  uint32_t failure = 0;   // the error code when it was not reached, else 0
};

// Closes what target holds and gives it the failure code.
Target failedTarget(Target& target, uint32_t code) {
  if (target.file >= 0) ::close(target.file);
  if (target.directory >= 0) ::close(target.directory);
  target.file = -1;
  target.directory = -1;
  target.failure = code;
  return target;
}

// Finds the file a write through native lands on: each link on the way read
// once and followed from its own directory, the file opened without
// following a link, and made empty where none was. failure says why not.
Target resolveTarget(const std::string& native) {
  Target target;
  target.directory = openParent(AT_FDCWD, native, target.name);
  if (target.directory < 0) return failedTarget(target, directoryFailure(errno));
  for (int hops = 0;;) {
    if (target.name.empty()) return failedTarget(target, posix::errorFromErrno(EISDIR));
    const char* name = target.name.c_str();
    target.file = openAtRetrying(target.directory, name, O_WRONLY | O_NOCTTY | O_NOFOLLOW);
    if (target.file >= 0) break;
    int err = errno;
    if (err == ENOENT) {
      // Made now, so that a report of its own directory lists it; the
      // finished report takes its place.
      target.file =
          openAtRetrying(target.directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (target.file >= 0) {
        target.created = true;
        break;
      }
      if (errno == EEXIST) continue;  // made meanwhile: looked at again
      err = errno;
      return failedTarget(target,
                          err == ENOENT ? directoryFailure(err) : posix::errorFromErrno(err));
    }
    if (err != ELOOP) return failedTarget(target, posix::errorFromErrno(err));
    // A link: followed from its own directory, at most as many times as the
    // system follows links.
    std::string link(PATH_MAX, '\0');
    ssize_t length = readlinkat(target.directory, name, &link[0], link.size());
    if (length < 0 && errno == EINVAL) continue;  // no longer a link
    if (length <= 0 || ++hops > MAX_LINK_HOPS) {
      return failedTarget(target, posix::errorFromErrno(length <= 0 ? errno : ELOOP));
    }
    link.resize(static_cast<size_t>(length));
    std::string next;
    int nextDirectory = openParent(link[0] == '/' ? AT_FDCWD : target.directory, link, next);
    if (nextDirectory < 0) return failedTarget(target, directoryFailure(errno));
    ::close(target.directory);
    target.directory = nextDirectory;
    target.name = next;
  }
  if (fstat(target.file, &target.status) != 0) {
    return failedTarget(target, posix::errorFromErrno(errno));
  }
  return target;
}

// The file a replacement is written to before it is renamed: its descriptor
// and its name, empty for an unnamed one; file -1 with error (errno) when
// none could be made.
struct Scratch {
  int file = -1;
  std::string name;
  int error = 0;
};

// Makes the scratch file in directory. A named one is recorded for removal
// by a signal.
Scratch openScratch(int directory) {
  Scratch scratch;
  // An unnamed file is invisible to a walk of its own directory (a report
  // with hidden entries would list a file that is gone afterwards) and leaves
  // nothing behind when the process is killed; it is named only in commit(),
  // through /proc. Where either is missing, a named temporary file serves.
  if (access("/proc/self/fd", X_OK) == 0) {
    scratch.file = openAtRetrying(directory, ".", O_TMPFILE | O_WRONLY, 0600);
    if (scratch.file >= 0) return scratch;
  }
  SignalBlock block;
  scratch.error = EEXIST;
  for (unsigned attempt = 0; scratch.error == EEXIST && attempt < NAME_ATTEMPTS; ++attempt) {
    std::string candidate =
        TEMPORARY_PREFIX + std::to_string(getpid()) + "-" + std::to_string(attempt);
    scratch.file = openAtRetrying(directory, candidate.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    scratch.error = scratch.file >= 0 ? 0 : errno;
    if (scratch.file >= 0) {
      scratch.name = candidate;
      arm(pendingRemoval.temporary, pendingRemoval.temporaryArmed, directory, candidate);
    }
  }
  return scratch;
}

// Gives the replacement file the owner and permission bits of the file it
// replaces (status), or a new file's bits where that was created. False,
// with errno set, when the bits cannot be set.
bool takeOwnerAndMode(int file, const struct stat& status, bool created) {
  // The owner the file had when it was opened; only root can give the file
  // away, and the bits are what matters.
  if (!created && (status.st_uid != geteuid() || status.st_gid != getegid())) {
    if (fchown(file, status.st_uid, status.st_gid) != 0) {
      // The new file stays ours.
    }
  }
  mode_t mode = created ? 0666 & ~currentUmask() : status.st_mode & 07777;
  return fchmod(file, mode) == 0;
}

}  // namespace

void removeReplacementFilesNow() {
  if (pendingRemoval.temporaryArmed)
    unlinkat(pendingRemoval.directory, pendingRemoval.temporary, 0);
  if (pendingRemoval.placeholderArmed) {
    removePlaceholder(pendingRemoval.directory, pendingRemoval.placeholder,
                      pendingRemoval.placeholderDevice, pendingRemoval.placeholderInode);
  }
}

void setFileObserver(FileObserver* watcher) {
  observer = watcher;
}

// The file a write through path lands on is found from one descriptor of
// its directory: each link on the way read once and followed from where it
// is, the file opened without following a link, and what it is (its owner,
// its mode, a pipe or a file) taken from that open descriptor, never from
// the name again. Only the rename in commit() goes by the name, and it
// replaces whatever is there then, a link included, never the file it
// points to.
bool File::openReplacement(const NativeString& path) {
  close();
  std::string native = posix::absoluteNative(path);
  if (native.empty()) return false;
  // Opening what is there first refuses a directory or a file that may not
  // be written, and tells a pipe or device (also through a link of /proc,
  // which names no path), which is written in place.
  int fd = openAtRetrying(AT_FDCWD, native.c_str(), O_WRONLY | O_NOCTTY);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return posix::failWithErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
      handle_ = fd;
      return true;
    }
    ::close(fd);
  } else if (errno != ENOENT) {
    return posix::failWithErrno(errno);
  }
  Target target = resolveTarget(native);
  if (target.failure != 0) {
    setLastError(target.failure);
    return false;
  }
  if (observer != nullptr) observer->lookedAtTarget();
  // A pipe, terminal or device put there meanwhile is written in place.
  if (!S_ISREG(target.status.st_mode)) {
    ::close(target.directory);
    handle_ = target.file;
    return true;
  }
  ::close(target.file);
  directory_ = target.directory;
  target_ = target.name;
  if (target.created) {
    SignalBlock block;
    placeholder_ = true;
    placeholderDevice_ = target.status.st_dev;
    placeholderInode_ = target.status.st_ino;
    if (arm(pendingRemoval.placeholder, pendingRemoval.placeholderArmed, directory_, target_)) {
      pendingRemoval.placeholderDevice = target.status.st_dev;
      pendingRemoval.placeholderInode = target.status.st_ino;
    }
  } else if (geteuid() == 0 && (target.status.st_mode & 0222) == 0) {
    // Root could write it; a report nobody may write is not replaced.
    close();
    setLastError(CODE_ACCESS_DENIED);
    return false;
  }
  Scratch scratch = openScratch(directory_);
  if (scratch.file < 0) {
    close();
    return posix::failWithErrno(scratch.error);
  }
  handle_ = scratch.file;
  temporary_ = scratch.name;
  unnamed_ = scratch.name.empty();
  if (!takeOwnerAndMode(scratch.file, target.status, target.created)) {
    int err = errno;
    close();
    return posix::failWithErrno(err);
  }
  return true;
}

bool File::commit() {
  if (!isOpen()) {
    setLastError(CODE_INVALID_HANDLE);
    return false;
  }
  // No fsync before the rename: it guards against a crash of the system,
  // not of this run, and costs 8 % of the time of a 5 MB report.
  int fd = static_cast<int>(handle_);
  if (unnamed_ && !nameUnnamed()) {
    int err = errno;
    close();
    return posix::failWithErrno(err);
  }
  handle_ = INVALID;
  // A file system that writes late (NFS, a quota) reports it here.
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    close();
    return posix::failWithErrno(err);
  }
  if (temporary_.empty()) return true;
  SignalBlock block;
  if (renameat(directory_, temporary_.c_str(), directory_, target_.c_str()) != 0) {
    int err = errno;
    close();
    return posix::failWithErrno(err);
  }
  pendingRemoval.temporaryArmed = 0;
  pendingRemoval.placeholderArmed = 0;
  temporary_.clear();
  placeholder_ = false;
  close();
  return true;
}

NativeString File::temporaryName() const {
  return temporary_;
}

bool File::nameUnnamed() {
  std::string link = "/proc/self/fd/" + std::to_string(handle_);
  SignalBlock block;
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = TEMPORARY_PREFIX + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (linkat(AT_FDCWD, link.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      arm(pendingRemoval.temporary, pendingRemoval.temporaryArmed, directory_, name);
      temporary_ = name;
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST || attempt == NAME_ATTEMPTS) return false;
  }
}

bool File::openStandardOutput() {
  close();
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return posix::failWithErrno(errno);
  handle_ = fd;
  return true;
}

bool File::write(const void* data, uint32_t length, uint32_t* written) {
  *written = 0;
  if (!isOpen()) {
    setLastError(CODE_INVALID_HANDLE);
    return false;
  }
  ssize_t n;
  do {
    n = ::write(static_cast<int>(handle_), data, length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return posix::failWithErrno(errno);
  if (n == 0 && length > 0) {
    setLastError(CODE_DISK_FULL);
    return false;
  }
  *written = static_cast<uint32_t>(n);
  if (observer != nullptr && isReplacement()) observer->wroteReplacement();
  return true;
}

bool File::openRead(const NativeString& path) {
  close();
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return posix::failWithErrno(errno);
  handle_ = descriptor;
  return true;
}

bool File::read(void* data, uint32_t length, uint32_t* got) {
  *got = 0;
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), data, length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return posix::failWithErrno(errno);
  *got = static_cast<uint32_t>(n);
  return true;
}

bool File::writeAt(uint64_t offset, const void* data, uint32_t length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = pwrite(static_cast<int>(handle_), at, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? posix::failWithErrno(errno) : (setLastError(CODE_DISK_FULL), false);
    at += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

void File::close() {
  if (handle_ != INVALID) {
    ::close(static_cast<int>(handle_));
    handle_ = INVALID;
  }
  unnamed_ = false;
  if (directory_ < 0) return;
  SignalBlock block;
  if (!temporary_.empty()) {
    unlinkat(directory_, temporary_.c_str(), 0);
    pendingRemoval.temporaryArmed = 0;
    temporary_.clear();
  }
  if (placeholder_) {
    removePlaceholder(directory_, target_.c_str(), placeholderDevice_, placeholderInode_);
    pendingRemoval.placeholderArmed = 0;
    placeholder_ = false;
  }
  ::close(directory_);
  directory_ = -1;
  target_.clear();
}

posix::UniqueDescriptor::~UniqueDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool readWholeFile(const NativeString& path, size_t limit, std::string& content) {
  content.clear();
  posix::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return posix::failWithErrno(errno);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posix::failWithErrno(errno);
    if (n == 0) return true;
    if (content.size() + static_cast<size_t>(n) > limit) {
      setLastError(CODE_NOT_ENOUGH_MEMORY);
      return false;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace qv
