// ReadAhead reads, on a few threads of its own, the directories that a walk
// will list next, so that a tree on a cold disk has many reads in flight while
// the walk writes one directory. It never decides what the report shows: the
// walk takes each listing in its own depth-first order, and uses it only when
// the directory at that path is, at the walk's turn, still the one that was
// read, unchanged since (find_handle_posix.cpp); else the walk reads it again.
//
// Its threads, the order and the bounds are ReadAheadPool's
// (read_ahead_pool.h); it holds at most one descriptor per thread besides its
// own descriptor of the root. It is owned by the listings of the walk's path;
// the last of them to go stops and joins its threads.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/directory_reader_posix.h"
#include "report/read_ahead_pool.h"
#include "report/walk_observer.h"
#include "report/walk_plan.h"

namespace qv::posix {

// How often the calling thread has had to wait so far: for blocks read from
// storage, or for any answer it slept for (a file server's, over the
// network). It grows across a call that waited, and not across one served
// from the caches.
uint64_t waitsByThread();

// A directory as the read-ahead found it, and which directory that was.
// A racy listing is of a directory last changed no earlier than the tick of
// the clock in which its read began: a change just after the read could carry
// the same time stamp, so the times cannot tell that it is still the same.
struct ReadListing {
  bool ok = false;
  bool racy = false;
  size_t bytes = 0;  // what it holds, as the bounds count it
  std::vector<ListedItem> items;
  // When a column needs them, the details of items[i] at i; else empty. Held
  // apart from the items, which most listings need without, and in one block,
  // as an allocation for each entry costs more than its room.
  std::vector<ItemDetails> details;
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
  struct timespec changed = {};
};

// Whether a read that began at began, of a directory last changed at changed,
// is racy: the change fell no earlier than the tick the read began in.
bool readRacily(const struct timespec& changed, const struct timespec& began);

// Whether ahead may stand for the directory whose status is now: read whole,
// not racily, and the same directory unchanged since (the same device and
// inode, modified and changed at the same times).
bool stillCurrent(const ReadListing& ahead, const struct stat& now);

using qv::WalkKey;

// The POSIX reading of the read-ahead's threads: a directory is opened below
// the root with openat2 (RESOLVE_BENEATH, no links), listed and, when a column
// needs them, each shown entry looked at with fstatat. A read is slow when it
// had to wait (for the disk or a server); the threads' number grows only once
// most of their reads do.
class ReadAhead {
 public:
  // Reads ahead below the directory open as rootFd (duplicated; the caller
  // keeps its own), whose native path is rootPathLength bytes long with its
  // separator, as plan says, telling observer (when given) what it does.
  // Starts no thread yet.
  ReadAhead(int rootFd, size_t rootPathLength, const WalkPlan& plan,
            WalkObserver* observer = nullptr);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // The walk lists the directory at key now; what comes before it in the
  // walk's order is no longer wanted. True, with out filled, when the listing
  // was read ahead (waiting for it when it is being read); false when the
  // walk must read it itself and then call listed().
  bool take(const WalkKey& key, ReadListing& out) { return pool_.take(key, out); }

  // The walk read the directory at key (relative: its native path below the
  // root) itself, having had to wait for it when waited is set: its subdirectories
  // become due, in place of any read ahead for an earlier form of it.
  void listed(const WalkKey& key, const std::string& relative, const std::vector<ListedItem>& items,
              bool waited);

  // Whether the threads have started (they may not be running yet).
  bool started() const { return pool_.started(); }

  // The descriptor of the root, or -1 when it could not be duplicated.
  int rootFd() const { return rootFd_; }

  // Opens the directory at relative below the root, through no symbolic link
  // and never out of the tree; makeRoom as DirectoryOpener::open takes it.
  // -1, with errno set, when it cannot.
  int openBeneath(const std::string& relative, const std::function<bool()>& makeRoom = nullptr);

 private:
  friend class ReadAheadPool<ReadAhead>;
  using Listing = ReadListing;
  using Target = std::string;  // the directory's native path below the root
  using Due = DueDirectories<Target>;
  static constexpr bool GROWS_AT_ONCE = false;

  // The pool's reader, on its threads.
  bool canRead() const { return rootFd_ >= 0; }
  void read(const WalkKey& key, const std::string& relative, bool measure,
            ReadAheadRead<ReadListing, std::string>& out);
  void readDirectory(const std::string& relative, ReadListing& out);
  // The subdirectories of the listing at key that the walk will enter, with
  // their paths below the root.
  Due childrenOf(const WalkKey& key, const std::string& relative,
                 const std::vector<ListedItem>& items) const;
  static size_t bytesOf(const ReadListing& listing);

  // Set at construction, read by every thread.
  const int rootFd_;
  const size_t rootPathLength_;
  const WalkPlan plan_;
  WalkObserver* const observer_;
  // What the threads learn of the system; each thread may set it alone.
  DirectoryOpener opener_;
  // Last, so that its threads stop before the rest goes.
  ReadAheadPool<ReadAhead> pool_;
};

}  // namespace qv::posix
