#include <signal.h>

#include <utility>

#include "base/thread.h"

namespace qv {

std::thread startThread(std::function<void()> work) {
  // A new thread takes the mask of the thread that makes it, so it never
  // runs a moment with the signals open.
  sigset_t all, old;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  struct Restore {
    sigset_t mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{old};
  return std::thread(std::move(work));
}

}  // namespace qv
