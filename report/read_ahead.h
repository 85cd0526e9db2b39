// The rules of the read-ahead (read_ahead_pool.h) that are plain policy, each
// with a table test of its own: the bounds on what it holds, when its threads
// start (ReadAheadStart) and how many may read (ThreadLimit). A directory is
// known by its WalkKey, the indices of the entries that lead to it from the
// root in listing order; keys in lexicographic order are the walk's order.
// Neither class holds a lock: the pool calls them under its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace qv {

using WalkKey = std::vector<uint32_t>;

// What a read-ahead may hold: MAX_BYTES of listings read and not yet taken
// (the bound that counts: a listing of a few entries is small, and a deep or
// narrow tree needs many of them ahead to have enough reads in flight), and no
// more than MAX_LISTINGS of them, besides the one each of MAX_THREADS threads
// is reading.
struct ReadAheadBounds {
  static constexpr size_t MAX_THREADS = 32;
  static constexpr size_t MAX_LISTINGS = 4096;
  static constexpr size_t MAX_BYTES = 8 << 20;
};

// When a read-ahead starts its threads and when their number may grow past
// one per processor. Threads start once the walk has read START_AFTER
// directories by itself, so that a small tree never pays for them, or sooner,
// once SLOW_STARTS of those reads were slow (they waited for the disk or a
// server on POSIX; they took SLOW_READ or longer on Windows), or at once when
// a test asks. On POSIX one thread read in SAMPLE_EVERY is measured; once most
// of the last SAMPLED of those waited (or the start came from slow reads) the
// limit may grow from WAITING_THREADS. The owner calls every operation under
// its mutex; started() may be read without it.
class ReadAheadStart {
 public:
  static constexpr size_t START_AFTER = 128;
  static constexpr size_t SLOW_STARTS = 8;
  static constexpr uint64_t SLOW_READ = 20000;  // 100 ns units (2 ms)
  static constexpr unsigned SAMPLE_EVERY = 4;
  static constexpr size_t SAMPLED = 32;
  static constexpr size_t WAITING_THREADS = 8;

  explicit ReadAheadStart(bool atOnce = false) : atOnce_(atOnce) {}

  // The walk read a directory by itself, slowly or not. True once the
  // threads may start.
  bool walkRead(bool slow) {
    if (started()) return true;
    if (atOnce_ || (slow && ++slowWalkReads_ >= SLOW_STARTS) || ++walkReads_ >= START_AFTER) {
      // Threads started for slow reads start as for reads that wait.
      if (!atOnce_ && slowWalkReads_ >= SLOW_STARTS) slowSamples_ = ~uint32_t{0};
      started_.store(true, std::memory_order_relaxed);
    }
    return started();
  }

  bool started() const { return started_.load(std::memory_order_relaxed); }

  // Whether the thread's read after reads earlier ones is measured.
  static bool measures(unsigned reads) { return (reads + 1) % SAMPLE_EVERY == 0; }

  // A thread's measured read waited or not.
  void threadRead(bool slow) { slowSamples_ = (slowSamples_ << 1) | (slow ? 1u : 0u); }

  // Whether most of the last SAMPLED measured reads waited.
  bool mostReadsSlow() const { return std::bitset<SAMPLED>(slowSamples_).count() > SAMPLED / 2; }

 private:
  const bool atOnce_;
  size_t walkReads_ = 0;
  size_t slowWalkReads_ = 0;
  uint32_t slowSamples_ = 0;  // one bit a measured read, the newest lowest
  std::atomic<bool> started_{false};
};

// How many threads a read-ahead lets read. It starts at one per processor
// (or the first given). Once growth is allowed, it doubles for as long as
// doubling raised the entries read per second by a quarter or more. After a
// doubling that changed them less it stays (a round's rate is only so
// exact); after one that lowered them by a fifth or more it goes back to the
// limit before. A file server answers many requests side by side and takes
// every thread it is given; a local disk's queue fills, and a processor-bound
// walk, or a server process that works one request at a time, loses to the
// cost of more. The owner calls every operation under its mutex.
class ThreadLimit {
 public:
  // The reads by which the effect of a limit is judged: ROUND_READS, or
  // ROUND_READS_EACH for each thread when that is more, as a round of one
  // read a thread would be judged by the one that read the least.
  static constexpr size_t ROUND_READS = 32;
  static constexpr size_t ROUND_READS_EACH = 4;
  static constexpr double GAIN = 1.25;

  explicit ThreadLimit(size_t first = std::thread::hardware_concurrency())
      : limit_(std::clamp<size_t>(first, 1, ReadAheadBounds::MAX_THREADS)) {}

  // How many threads may read now. A thread whose index (from 0, in the order
  // they were started) is at or past it ends.
  size_t value() const { return limit_; }

  // Lets the limit grow from now on, from no fewer than from threads;
  // ignored once it grows or has settled.
  void allowGrowth(size_t from = 1) {
    if (state_ != FIXED) return;
    state_ = GROWING;
    limit_ = std::max(limit_, std::min(from, ReadAheadBounds::MAX_THREADS));
    before_ = limit_;
  }

  bool settled() const { return state_ == SETTLED; }

  // A thread found nothing it could begin. The round's rate would then tell
  // how much work the tree gave the threads (a deep, narrow tree gives a few
  // at a time), not what more threads can do, so the round begins again.
  void threadIdle() { roundBegan_ = std::chrono::steady_clock::time_point(); }

  // A thread finished a read of entries entries at now, running threads
  // having been started. A round counts only once value() threads run. True
  // when the limit went down: the owner wakes its idle threads to end.
  bool finished(size_t entries, std::chrono::steady_clock::time_point now, size_t running) {
    if (state_ != GROWING) return false;
    // A round begins with the first read finished once the threads allowed
    // run.
    if (running < limit_ || roundBegan_ == std::chrono::steady_clock::time_point()) {
      roundReads_ = 0;
      roundEntries_ = 0;
      roundBegan_ = now;
      return false;
    }
    roundEntries_ += entries + 1;
    if (++roundReads_ < std::max(ROUND_READS, ROUND_READS_EACH * limit_)) return false;
    double rate =
        static_cast<double>(roundEntries_) / static_cast<double>((now - roundBegan_).count() + 1);
    size_t was = limit_;
    if (rate * GAIN < lastRate_) {
      limit_ = before_;
      state_ = SETTLED;
    } else if (rate < lastRate_ * GAIN || limit_ == ReadAheadBounds::MAX_THREADS) {
      state_ = SETTLED;
    } else {
      lastRate_ = rate;
      before_ = limit_;
      limit_ = std::min(limit_ * 2, ReadAheadBounds::MAX_THREADS);
    }
    roundReads_ = 0;
    roundEntries_ = 0;
    roundBegan_ = now;
    return limit_ < was;
  }

 private:
  enum State { FIXED, GROWING, SETTLED };
  size_t limit_;
  size_t before_ = limit_;  // the limit before the last doubling
  State state_ = FIXED;
  size_t roundReads_ = 0;    // since roundBegan_, with limit_ threads running
  size_t roundEntries_ = 0;  // what those reads read, one more for each
  std::chrono::steady_clock::time_point roundBegan_;
  double lastRate_ = 0;  // entries per clock tick in the round before the last doubling
};

}  // namespace qv
