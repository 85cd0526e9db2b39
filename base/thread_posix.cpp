#include <pthread.h>
#include <signal.h>

#include <memory>
#include <utility>

#include "base/thread.h"

namespace qv {

struct Thread::Handle {
  pthread_t thread;
};

namespace {

void* runWork(void* argument) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return nullptr;
}

}  // namespace

Thread::Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
  join();
}

bool Thread::start(std::function<void()> work) {
  auto handle = std::make_unique<Handle>();
  auto argument = std::make_unique<std::function<void()>>(std::move(work));
  // The thread owns its work once it runs.
  // A new thread takes the mask of the thread that makes it, so it never
  // runs a moment with the signals open.
  sigset_t all, old;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  int failed = pthread_create(&handle->thread, nullptr, runWork, argument.get());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (failed != 0) return false;
  static_cast<void>(argument.release());
  join();
  handle_ = std::move(handle);
  return true;
}

void Thread::join() {
  if (!handle_) return;
  pthread_join(handle_->thread, nullptr);
  handle_.reset();
}

}  // namespace qv
