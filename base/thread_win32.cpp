/*
 * Implements Thread on Windows over std::thread; start() turns a system_error into false, and
 * joins any earlier thread before keeping the new one.
 */
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread.h"

namespace qv {

struct Thread::Handle {
  std::thread thread;
};

Thread::Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
  join();
}

bool Thread::start(std::function<void()> work) {
  auto handle = std::make_unique<Handle>();
  try {
    handle->thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  // The earlier thread is joined only after the new one has started.
  join();
  handle_ = std::move(handle);
  return true;
}

void Thread::join() {
  if (!handle_) return;
  handle_->thread.join();
  handle_.reset();
}

}  // namespace qv
