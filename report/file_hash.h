// FileHasher computes the checksum of a file's contents with the platform's
// own cryptographic library (libcrypto on POSIX, CNG on Windows). It reads
// each file once, from start to end, in large blocks, and tells the system
// so. A hasher owns its digest context and its buffer and is used by one
// thread; each file is opened and closed within hash().
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/platform.h"

namespace qv {

// The checksums a report can carry.
enum class HashKind { NONE, MD5, SHA1, SHA256 };

// The checksum's name as the option takes it and JSON names its field: "md5",
// "sha1", "sha256"; empty for NONE.
const char* hashName(HashKind kind);

// Appends bytes as lower-case hex, two digits each.
void appendHex(const unsigned char* bytes, size_t count, std::string& text);

class FileHasher {
 public:
  enum class Result {
    HASHED,      // hex holds the checksum
    NOT_A_FILE,  // a directory, device, FIFO or (not followed) link: nothing to read
    UNREADABLE,  // it could not be opened or read to its end: no checksum
  };

  explicit FileHasher(HashKind kind);
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // Reads the file at nativePath to its end and puts its checksum, lower-case
  // hex, into hex (cleared otherwise). A link is followed only with
  // followLink. Never blocks on a FIFO.
  Result hash(const NativeString& nativePath, bool followLink, std::string& hex);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qv
