// ReadAheadPool is the read-ahead that both platforms share: a few threads of
// its own that read the directories a walk will list next, in the walk's
// order, so that a tree on a file server or a cold disk has many reads in
// flight while the walk writes one directory. The pool owns the lock, the
// threads, the window of directories due, being read and read, and the rules
// of read_ahead.h; a platform's Reader says how one directory is read and
// which of its subdirectories become due (read_ahead_posix.h,
// read_ahead_win32.h). The walk takes each listing at its turn and reads by
// itself whatever was not read ahead, so nothing the threads do (or fail to
// do, out of memory) changes a report.
//
// A Reader provides:
//   using Listing, Target;  // one directory's listing, what reads one
//   static constexpr bool GROWS_AT_ONCE;  // the limit grows from the first read
//   bool canRead() const;   // false: the threads never start
//   void read(const WalkKey& key, const Target& target, bool measure,
//             ReadAheadRead<Listing, Target>& out);
// read() fills out: the listing and its bytes as the bounds count them, ok when
// it was read, the subdirectories due below it, and, when measure, whether the
// read had to wait (for the disk or a server). It may throw (out of memory):
// the directory is then left to the walk.
#pragma once

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread.h"
#include "report/read_ahead.h"
#include "report/walk_observer.h"

namespace qv {

// Directories due to be read, each with what reads it, in the walk's order.
template <typename Target>
using DueDirectories = std::vector<std::pair<WalkKey, Target>>;

// What one read of a thread gives back.
template <typename Listing, typename Target>
struct ReadAheadRead {
  Listing listing;
  size_t bytes = 0;  // what the listing holds, as the bounds count it
  bool ok = false;
  bool waited = false;  // when measured: the read waited for the disk or a server
  DueDirectories<Target> children;
};

// The directories due, being read and read, and the bounds on what is held.
// It holds no lock: the pool calls every operation under its mutex. Listing is
// the platform's listing of one directory, Path what reads it.
template <typename Listing, typename Path>
class ReadAheadWindow {
 public:
  using Due = DueDirectories<Path>;
  // Being read, by key (a directory listed again may be read twice at once):
  // true once the walk listed the directory above it again, so that what
  // that read brings is of an earlier form and is dropped, not kept.
  using Reading = std::multimap<WalkKey, bool>;

  // Whether a thread may begin a read: something is due and there is room.
  bool canStart() const {
    return !pending_.empty() && ready_.size() + reading_.size() < ReadAheadBounds::MAX_LISTINGS &&
           bytes_ < ReadAheadBounds::MAX_BYTES;
  }

  // Whether at most half the room is taken.
  bool halfFree() const {
    return ready_.size() + reading_.size() <= ReadAheadBounds::MAX_LISTINGS / 2 &&
           bytes_ <= ReadAheadBounds::MAX_BYTES / 2;
  }

  // The walk is at key: what lies before it in the walk's order was left out
  // by the walk, and a read of it that finishes from now on is not kept.
  void passTo(const WalkKey& key) {
    walkAt_ = key;
    while (!pending_.empty() && pending_.begin()->first < key) pending_.erase(pending_.begin());
    while (!ready_.empty() && ready_.begin()->first < key) {
      bytes_ -= ready_.begin()->second.second;
      ready_.erase(ready_.begin());
    }
  }

  bool isBeingRead(const WalkKey& key) const { return reading_.count(key) != 0; }

  // Moves the listing read at key into out; false, with key no longer due,
  // when there is none.
  bool takeReady(const WalkKey& key, Listing& out) {
    auto it = ready_.find(key);
    if (it == ready_.end()) {
      pending_.erase(key);
      return false;
    }
    bytes_ -= it->second.second;
    out = std::move(it->second.first);
    ready_.erase(it);
    return true;
  }

  // The walk listed the directory at key again: what was due, read or is
  // being read below it is of an earlier form.
  void dropBelow(const WalkKey& key) {
    // Below key, keys sort between key and key with its last index raised.
    WalkKey end = key;
    if (!end.empty()) ++end.back();
    auto below = [&](const WalkKey& k) { return key < k && (key.empty() || k < end); };
    for (auto it = pending_.upper_bound(key); it != pending_.end() && below(it->first);) {
      it = pending_.erase(it);
    }
    for (auto it = ready_.upper_bound(key); it != ready_.end() && below(it->first);) {
      bytes_ -= it->second.second;
      it = ready_.erase(it);
    }
    for (auto it = reading_.upper_bound(key); it != reading_.end() && below(it->first); ++it) {
      it->second = true;
    }
  }

  // The walk read the directory at key itself: due, its subdirectories in
  // place of anything below it.
  void relisted(const WalkKey& key, Due& due) {
    dropBelow(key);
    enqueue(due);
  }

  void enqueue(Due& due) {
    for (auto& [key, path] : due) pending_.emplace(std::move(key), std::move(path));
  }

  // Takes the first directory due, when canStart(), for a thread to read:
  // its key and path, and its entry among those being read. When it throws
  // (out of memory), that directory is still first due.
  typename Reading::iterator beginRead(WalkKey& key, Path& path) {
    auto next = pending_.begin();
    path = std::move(next->second);
    key = next->first;
    auto reading = reading_.emplace(key, false);
    pending_.erase(next);
    return reading;
  }

  // Drops the first directory due, left to the walk when beginRead() threw.
  void dropFirstDue() { pending_.erase(pending_.begin()); }

  // The read of key at reading finished: its listing, of size bytes, is kept
  // with the directories due below it when ok and still wanted. True when
  // kept; the read is no longer in flight either way, even when keeping it
  // throws (out of memory: what is not kept the walk reads at its turn).
  bool finishRead(const WalkKey& key, typename Reading::iterator reading, bool ok, Listing& listing,
                  size_t bytes, Due& due) {
    ok = ok && !reading->second && !(key < walkAt_);
    reading_.erase(reading);
    if (!ok) return false;
    ready_.insert_or_assign(key, std::make_pair(std::move(listing), bytes));
    bytes_ += bytes;
    enqueue(due);
    return true;
  }

  // Tells observer (when given) how many listings are held, and whether the
  // threads are idle: nothing is being read, and none may begin (as when
  // noThreads, none can).
  void report(WalkObserver* observer, bool noThreads) const {
    if (observer == nullptr) return;
    observer->readAheadChanged(ready_.size(), reading_.empty() && (noThreads || !canStart()));
  }

  size_t pendingCount() const { return pending_.size(); }

 private:
  std::map<WalkKey, Path> pending_;  // due, by key
  Reading reading_;
  std::map<WalkKey, std::pair<Listing, size_t>> ready_;  // with the bytes each holds
  size_t bytes_ = 0;                                     // the sum of ready_'s bytes
  WalkKey walkAt_;                                       // where the walk last took
};

template <typename Reader>
class ReadAheadPool {
 public:
  using Listing = typename Reader::Listing;
  using Target = typename Reader::Target;
  using Due = DueDirectories<Target>;

  // Reads ahead through reader, which outlives the pool, telling observer
  // (when given) what it does. Starts no thread yet.
  ReadAheadPool(Reader& reader, WalkObserver* observer)
      : reader_(reader),
        observer_(observer),
        start_(observer != nullptr && observer->startsReadAheadAtOnce()) {
    if (Reader::GROWS_AT_ONCE) limit_.allowGrowth();
  }
  ReadAheadPool(const ReadAheadPool&) = delete;
  ReadAheadPool& operator=(const ReadAheadPool&) = delete;

  ~ReadAheadPool() { stop(); }

  // Stops the threads and waits for them; none starts after. The reader's
  // owner calls it before what the threads read through goes.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    workCv_.notify_all();
    for (Thread& thread : threads_) thread.join();
  }

  // The walk lists the directory at key now; what comes before it in the
  // walk's order is no longer wanted. True, with out filled, when the listing
  // was read ahead (waiting for it while it is being read); false when the
  // walk must read it itself and then call listed().
  bool take(const WalkKey& key, Listing& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    window_.passTo(key);
    if (window_.isBeingRead(key)) {
      awaited_ = key;
      doneCv_.wait(lock, [&] { return !window_.isBeingRead(key); });
      awaited_.reset();
    }
    bool taken = window_.takeReady(key, out);
    if (taken) {
      startThreads();
      // Idle threads are woken when half the room is free, not for every
      // listing taken, so that a walk on a warm cache does not pay a wake-up
      // for each.
      if (idle_ > 0 && window_.canStart() && window_.halfFree()) workCv_.notify_all();
    }
    report();
    return taken;
  }

  // The walk read the directory at key itself, having had to wait for it when
  // waited is set: children, its subdirectories, become due in place of
  // anything read ahead for an earlier form of it.
  void listed(const WalkKey& key, Due children, bool waited) {
    std::lock_guard<std::mutex> lock(mutex_);
    start_.walkRead(waited);
    window_.relisted(key, children);
    wakeFor(window_.pendingCount());
    startThreads();
    report();
  }

  // Whether the threads have started (they may not be running yet).
  bool started() const { return start_.started(); }

 private:
  // Once started, threads are added while more is due than idle threads, up
  // to the limit. While reads do not wait, threads beyond one per processor
  // only take the processor from the walk; once most wait (for the disk, or a
  // file server's answer), the limit rises to WAITING_THREADS and grows from
  // there for as long as more threads read more (ThreadLimit).
  void startThreads() {
    if (stop_ || !start_.started() || !reader_.canRead()) return;
    if (start_.mostReadsSlow()) limit_.allowGrowth(ReadAheadStart::WAITING_THREADS);
    size_t pending = window_.pendingCount();
    for (size_t wanted = pending > idle_ ? pending - idle_ : 0;
         wanted > 0 && threads_.size() < limit_.value(); --wanted) {
      // Out of memory or of threads: the walk reads what the threads
      // already running do not.
      try {
        threads_.reserve(threads_.size() + 1);
        Thread thread;
        if (!thread.start([this, index = threads_.size()] { work(index); })) return;
        threads_.push_back(std::move(thread));
      } catch (const std::bad_alloc&) {
        return;
      }
    }
  }

  // Wakes an idle thread for each of count directories newly due.
  void wakeFor(size_t count) {
    for (size_t n = std::min(idle_, count); n > 0; --n) workCv_.notify_one();
  }

  // A thread that runs out of memory drops the directory it was reading, and
  // carries on: the walk reads that one at its turn, as it reads whatever the
  // threads did not, and if memory is short for the walk too, the run ends
  // there with status 2, as for any allocation. Ending the run for a thread's
  // failure would lose a report the walk alone could still write.
  void work(size_t index) {
    unsigned reads = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    auto ends = [&] { return stop_ || index >= limit_.value(); };
    for (;;) {
      if (!ends() && !window_.canStart()) {
        limit_.threadIdle();
        ++idle_;
        workCv_.wait(lock, [&] { return ends() || window_.canStart(); });
        --idle_;
      }
      if (ends()) return;
      WalkKey key;
      Target target;
      typename ReadAheadWindow<Listing, Target>::Reading::iterator reading;
      try {
        reading = window_.beginRead(key, target);
      } catch (const std::exception&) {
        window_.dropFirstDue();
        continue;
      }
      lock.unlock();
      // Not every read is measured: asking costs about a microsecond.
      bool measured = ReadAheadStart::measures(reads++);
      ReadAheadRead<Listing, Target> read;
      try {
        reader_.read(key, target, measured, read);
      } catch (const std::exception&) {
        read = ReadAheadRead<Listing, Target>();
      }
      auto now = std::chrono::steady_clock::now();
      lock.lock();
      if (measured) start_.threadRead(read.waited);
      // Threads past a lowered limit end, idle ones as well.
      if (limit_.finished(read.listing.items.size(), now, threads_.size())) workCv_.notify_all();
      size_t due = window_.pendingCount();
      try {
        if (window_.finishRead(key, reading, read.ok, read.listing, read.bytes, read.children)) {
          // This thread goes on with one of its children; the others wake.
          size_t more = window_.pendingCount() - std::min(due, window_.pendingCount());
          wakeFor(more > 0 ? more - 1 : 0);
          startThreads();
        }
      } catch (const std::exception&) {
      }
      // The walk is woken only for the listing it waits for.
      if (awaited_ == key) doneCv_.notify_all();
      report();
    }
  }

  // Tells observer_ how many listings are held, and whether the threads are
  // idle: nothing is being read, and none may begin.
  void report() const {
    if (start_.started()) window_.report(observer_, threads_.empty());
  }

  Reader& reader_;
  WalkObserver* const observer_;

  std::mutex mutex_;
  std::condition_variable workCv_;  // work to do, room made, or stop
  std::condition_variable doneCv_;  // a read the walk waits for finished
  ReadAheadWindow<Listing, Target> window_ GUARDED_BY(mutex_);
  ReadAheadStart start_ GUARDED_BY(mutex_);  // but its started(), an atomic
  ThreadLimit limit_ GUARDED_BY(mutex_);
  std::optional<WalkKey> awaited_ GUARDED_BY(mutex_);  // what take() waits for
  size_t idle_ GUARDED_BY(mutex_) = 0;                 // threads waiting for work
  bool stop_ GUARDED_BY(mutex_) = false;
  // Started by whichever thread holds mutex_ (never once stop_ is set);
  // joined by the destructor.
  std::vector<Thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace qv
