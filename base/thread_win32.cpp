#include <utility>

#include "base/thread.h"

namespace qv {

std::thread startThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

}  // namespace qv
