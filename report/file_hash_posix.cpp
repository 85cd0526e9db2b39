#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "base/platform_posix.h"
#include "report/file_hash.h"

namespace qv {

namespace {

// Large blocks keep the system calls few against the digest's work.
constexpr size_t BLOCK = 1 << 20;

// libcrypto is opened the first time a checksum is asked for, not linked:
// loading it costs every run of the program most of a millisecond, a third
// of a small tree's listing, and only hash needs it.
struct Crypto {
  decltype(&EVP_md5) md5 = nullptr;
  decltype(&EVP_sha1) sha1 = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_MD_CTX_new) newContext = nullptr;
  decltype(&EVP_MD_CTX_free) freeContext = nullptr;
  decltype(&EVP_DigestInit_ex) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;

  bool load() {
    void* library = dlopen(QUORVEL_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return find(library, "EVP_md5", md5) && find(library, "EVP_sha1", sha1) &&
           find(library, "EVP_sha256", sha256) && find(library, "EVP_MD_CTX_new", newContext) &&
           find(library, "EVP_MD_CTX_free", freeContext) &&
           find(library, "EVP_DigestInit_ex", init) && find(library, "EVP_DigestUpdate", update) &&
           find(library, "EVP_DigestFinal_ex", final);
  }

  template <typename Function>
  static bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }
};

// The library's functions, or null when it cannot be loaded (the library is
// kept open for the rest of the run).
const Crypto* crypto() {
  static std::once_flag once;
  static Crypto functions;
  static bool loaded = false;
  std::call_once(once, [] { loaded = functions.load(); });
  return loaded ? &functions : nullptr;
}

const EVP_MD* digestOf(const Crypto& crypto, HashKind kind) {
  switch (kind) {
    case HashKind::MD5:
      return crypto.md5();
    case HashKind::SHA1:
      return crypto.sha1();
    case HashKind::SHA256:
      return crypto.sha256();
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
  const Crypto* crypto = nullptr;
  const EVP_MD* digest = nullptr;
  EVP_MD_CTX* context = nullptr;
  std::vector<unsigned char> buffer;

  ~State() {
    if (context != nullptr) crypto->freeContext(context);
  }
};

FileHasher::FileHasher(HashKind kind) : state_(std::make_unique<State>()) {
  state_->crypto = crypto();
  if (state_->crypto == nullptr) return;
  state_->digest = digestOf(*state_->crypto, kind);
  state_->context = state_->crypto->newContext();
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
  const Crypto& crypto = *state.crypto;
  if (crypto.init(state.context, state.digest, nullptr) != 1) return Result::UNREADABLE;
  if (state.buffer.empty()) state.buffer.resize(BLOCK);
  for (;;) {
    ssize_t got = ::read(file.get(), state.buffer.data(), state.buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result::UNREADABLE;
    }
    crypto.update(state.context, state.buffer.data(), static_cast<size_t>(got));
  }
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (crypto.final(state.context, value, &length) != 1) return Result::UNREADABLE;
  appendHex(value, length, hex);
  return Result::HASHED;
}

}  // namespace qv
