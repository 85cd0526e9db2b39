#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/platform_posix.h"
#include "report/file_hash.h"

namespace qv {

namespace {

// Large blocks keep the system calls few against the digest's work.
constexpr size_t BLOCK = 1 << 20;

const EVP_MD* digestOf(HashKind kind) {
  switch (kind) {
    case HashKind::MD5:
      return EVP_md5();
    case HashKind::SHA1:
      return EVP_sha1();
    case HashKind::SHA256:
      return EVP_sha256();
    case HashKind::NONE:
      break;
  }
  return nullptr;
}

// O_NOATIME is refused (EPERM) on files of other users.
int openLeavingAccessTime(const char* path, int flags) {
  int fd = ::open(path, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(path, flags);
  return fd;
}

}  // namespace

struct FileHasher::State {
  const EVP_MD* digest = nullptr;
  EVP_MD_CTX* context = nullptr;
  std::vector<unsigned char> buffer;

  ~State() {
    if (context != nullptr) EVP_MD_CTX_free(context);
  }
};

FileHasher::FileHasher(HashKind kind) : state_(std::make_unique<State>()) {
  state_->digest = digestOf(kind);
  state_->context = EVP_MD_CTX_new();
}

FileHasher::~FileHasher() = default;

FileHasher::Result FileHasher::hash(const NativeString& nativePath, bool followLink,
                                    std::string& hex) {
  hex.clear();
  State& state = *state_;
  if (state.digest == nullptr || state.context == nullptr) return Result::UNREADABLE;
  // O_NONBLOCK: a FIFO listed among the files must not hold the walk.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
  posix::UniqueDescriptor file(openLeavingAccessTime(nativePath.c_str(), flags));
  if (file.get() < 0) {
    if (errno == ELOOP) return Result::NOT_A_FILE;
    return Result::UNREADABLE;
  }
  struct stat st;
  if (fstat(file.get(), &st) != 0) return Result::UNREADABLE;
  if (!S_ISREG(st.st_mode)) return Result::NOT_A_FILE;
  posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  posix_fadvise(file.get(), 0, 0, POSIX_FADV_NOREUSE);
  if (EVP_DigestInit_ex(state.context, state.digest, nullptr) != 1) return Result::UNREADABLE;
  if (state.buffer.empty()) state.buffer.resize(BLOCK);
  for (;;) {
    ssize_t got = ::read(file.get(), state.buffer.data(), state.buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result::UNREADABLE;
    }
    EVP_DigestUpdate(state.context, state.buffer.data(), static_cast<size_t>(got));
  }
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state.context, value, &length) != 1) return Result::UNREADABLE;
  appendHex(value, length, hex);
  return Result::HASHED;
}

}  // namespace qv
