/*
 * Computes a file's MD5, SHA-1 or SHA-256 digest with the Windows CNG (BCrypt) API and returns it
 * as hex. The constructor opens the algorithm provider and reads its digest length once. hash()
 * opens the file, rejects anything that is not a plain disk file, and feeds it through a fresh
 * hash object in 1 MiB reads, using a buffer that State keeps across calls. If the provider cannot
 * be opened or its length cannot be read, every later hash() returns UNREADABLE.
 */
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <vector>

#include "base/platform_win32.h"
#include "report/file_hash.h"

namespace qv {

namespace {

// Size of each read, 1,048,576 bytes; the buffer is allocated to this size on the first hash() and
// reused.
constexpr DWORD BLOCK = 1 << 20;

const wchar_t* algorithmOf(HashKind kind) {
  switch (kind) {
    case HashKind::MD5:
      return BCRYPT_MD5_ALGORITHM;
    case HashKind::SHA1:
      return BCRYPT_SHA1_ALGORITHM;
    case HashKind::SHA256:
      return BCRYPT_SHA256_ALGORITHM;
    case HashKind::NONE:
      break;
  }
  // NONE, or any value outside the cases, yields null, which the constructor treats as having no
  // algorithm.
  return nullptr;
}

// Owns one hash object so that each early return in hash() destroys it; copying is deleted so it
// is never destroyed twice.
class HashHandle {
 public:
  HashHandle() = default;
  ~HashHandle() {
    if (handle_ != nullptr) BCryptDestroyHash(handle_);
  }
  HashHandle(const HashHandle&) = delete;
  HashHandle& operator=(const HashHandle&) = delete;
  BCRYPT_HASH_HANDLE* out() { return &handle_; }
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

struct FileHasher::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  DWORD length = 0;
  std::vector<unsigned char> buffer;

  ~State() {
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

FileHasher::FileHasher(HashKind kind) : state_(std::make_unique<State>()) {
  const wchar_t* name = algorithmOf(kind);
  if (name == nullptr || BCryptOpenAlgorithmProvider(&state_->algorithm, name, nullptr, 0) != 0) {
    // Keeps the State destructor from closing a provider that did not open.
    state_->algorithm = nullptr;
    return;
  }
  DWORD got = 0;
  if (BCryptGetProperty(state_->algorithm, BCRYPT_HASH_LENGTH,
                        reinterpret_cast<PUCHAR>(&state_->length), sizeof state_->length, &got,
                        0) != 0) {
    state_->length = 0;
  }
}

FileHasher::~FileHasher() = default;

FileHasher::Result FileHasher::hash(const NativeString& nativePath, bool followLink,
                                    std::string& hex) {
  // Cleared first so that every failure leaves hex empty.
  hex.clear();
  State& state = *state_;
  if (state.algorithm == nullptr || state.length == 0) return Result::UNREADABLE;
  // Without following, the link itself is opened, and its reparse attribute then makes it
  // NOT_A_FILE.
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  win32::UniqueHandle file(CreateFileW(win32::extendedFullPath(nativePath).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.valid()) return Result::UNREADABLE;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return Result::UNREADABLE;
  const DWORD notData = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        (followLink ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
  // GetFileType turns away pipes and character devices that the attributes would let through.
  if ((info.dwFileAttributes & notData) != 0 || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Result::NOT_A_FILE;
  }
  HashHandle digest;
  if (BCryptCreateHash(state.algorithm, digest.out(), nullptr, 0, nullptr, 0, 0) != 0) {
    return Result::UNREADABLE;
  }
  if (state.buffer.empty()) state.buffer.resize(BLOCK);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), state.buffer.data(), BLOCK, &got, nullptr)) return Result::UNREADABLE;
    // Zero bytes read means end of file, so an empty file hashes no data at all.
    if (got == 0) break;
    if (BCryptHashData(digest.get(), state.buffer.data(), got, 0) != 0) return Result::UNREADABLE;
  }
  // Sized by BCRYPT_HASH_LENGTH; for SHA-256 that is 32 bytes, which become 64 hex characters.
  std::vector<unsigned char> value(state.length);
  if (BCryptFinishHash(digest.get(), value.data(), state.length, 0) != 0) {
    return Result::UNREADABLE;
  }
  appendHex(value.data(), value.size(), hex);
  return Result::HASHED;
}

}  // namespace qv
