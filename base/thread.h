// startThread() starts the threads that work beside the program's main
// thread. Such a thread takes no signal sent to the process: on POSIX it
// begins with every signal that can be held back blocked (but the faults a
// thread causes itself), so each signal is handled on the main thread,
// which alone writes the report and knows what to clean up. The caller owns
// the thread and joins it.
//
// GUARDED_BY(mutex) marks a field shared between threads with the mutex that
// guards it. It is documentation only: the standard library's mutexes carry
// no annotations for a compiler's analysis to check.
#pragma once

#include <functional>
#include <thread>

#define GUARDED_BY(mutex)

namespace qv {

// Starts a thread running work. Throws what std::thread throws when no
// thread can be had.
std::thread startThread(std::function<void()> work);

}  // namespace qv
