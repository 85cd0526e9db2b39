/*
 * writeAll calls write until every byte is out and stops at the first failed write.
 */
#include "base/file.h"

namespace qv {

bool TextFile::writeAll(const char* data, uint32_t length) {
  while (length > 0) {
    uint32_t written = 0;
    if (!write(data, length, &written)) return false;
    data += written;
    length -= written;
  }
  return true;
}

}  // namespace qv
