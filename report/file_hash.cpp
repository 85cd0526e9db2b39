/*
 * Gives each checksum kind its name, and writes digest bytes as hex.
 */
#include "report/file_hash.h"

namespace qv {

const char* hashName(HashKind kind) {
  switch (kind) {
    case HashKind::MD5:
      return "md5";
    case HashKind::SHA1:
      return "sha1";
    case HashKind::SHA256:
      return "sha256";
    case HashKind::NONE:
      break;
  }
  return "";
}

void appendHex(const unsigned char* bytes, size_t count, std::string& text) {
  static const char HEX[] = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) {
    // High nibble first: byte 0x3A appends '3' then 'a'.
    text += HEX[bytes[i] >> 4];
    text += HEX[bytes[i] & 0xF];
  }
}

}  // namespace qv
