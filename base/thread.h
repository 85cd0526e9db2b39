// Thread is a thread that works beside the program's main thread, owned by
// whoever started it, and joined by it or when it goes. Such a thread takes
// no signal sent to the process: on POSIX it begins with every signal that
// can be held back blocked (but the faults a thread causes itself), so each
// signal is handled on the main thread, which alone writes the report and
// knows what to clean up. A thread that cannot be had is a failed start(),
// never an exception: std::thread's would word its error through the
// locale's message catalogue, which in want of memory can itself fail.
//
// GUARDED_BY(mutex) marks a field shared between threads with the mutex that
// guards it. It is documentation only: the standard library's mutexes carry
// no annotations for a compiler's analysis to check.
#pragma once

#include <functional>
#include <memory>

#define GUARDED_BY(mutex)

namespace qv {

class Thread {
 public:
  Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&&) = delete;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Joins the thread when it was started and not joined.
  ~Thread();

  // Starts a thread running work. False when no thread can be had (out of
  // memory or of threads); throws std::bad_alloc only when work cannot be
  // copied.
  bool start(std::function<void()> work);

  // Waits for the thread to end, when it was started and not joined.
  void join();

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace qv
