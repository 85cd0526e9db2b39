// ReadAhead lists, on a few threads of its own, the directories that a walk
// will list next, so that a walk over a file server has many requests in
// flight while it writes one directory. Each directory is listed once, with
// one find of every name; both scans of it (subdirectories, then files) are
// served from that listing, so a directory shows as it was when it was read.
// The walk takes each listing at its turn and reads by itself whatever was
// not read ahead.
//
// Its threads, the order and the bounds are ReadAheadPool's
// (read_ahead_pool.h); it holds no handle between reads. It is owned by the
// listings of the walk's path; the last of them to go stops and joins its
// threads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/read_ahead_pool.h"
#include "report/walk_observer.h"
#include "report/walk_plan.h"

namespace qv::win32 {

// One entry of a directory as the system listed it. A link (a symbolic link,
// junction or mount point) is listed as a file unless the listing follows
// links; a followed one has its target's details, or is a file when it leads
// nowhere.
struct FoundItem {
  uint32_t attributes = 0;
  uint64_t size = 0;
  Time lastAccessTime;
  Time lastWriteTime;
  std::wstring name;
  uint64_t fileId = 0;  // 0 when the file system gives none
  bool link = false;
};

// Which directory a listing is of: its volume and its file ID (0 when the
// file system gives none).
struct DirectoryId {
  uint32_t volume = 0;
  uint64_t file = 0;

  bool operator==(const DirectoryId& other) const {
    return volume == other.volume && file == other.file;
  }
};

// A directory's entries in the system's order (without "." and ".."), or the
// error that kept them from being read, and the directory's identity.
struct FoundListing {
  std::vector<FoundItem> items;
  DWORD error = 0;
  DirectoryId id;
};

// How readListing reaches a directory: through whatever link its path names
// (the top of a walk, a link the walk follows), or as the very entry its
// parent listed, never through a link, with that entry's file ID (0: unknown)
// on the parent's volume. With followLinks the listing's links to
// directories are directories.
struct ListingRequest {
  bool throughLink = true;
  bool followLinks = false;
  uint32_t volume = 0;
  uint64_t fileId = 0;
};

// Whether an entry of attributes and reparse tag stands for another entry (a
// symbolic link, junction or mount point). Wine gives its Unix symbolic links
// the reparse attribute and no tag; no other reparse point has tag 0.
constexpr bool isLinkEntry(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == 0 || (reparseTag & 0x20000000) != 0);  // IsReparseTagNameSurrogate
}

// The record of one find result.
FoundItem itemOf(const WIN32_FIND_DATAW& data);

// Starts a find on directory (an extended-length path ending in the
// separator) and pattern, passing over "." and "..". INVALID_HANDLE_VALUE,
// with the last error set, when nothing matches (2) or the directory cannot
// be read.
HANDLE findFirst(const std::wstring& directory, const std::wstring& pattern,
                 WIN32_FIND_DATAW& data);

// The find's next entry other than "." and ".."; false, with the last error
// set (18 at the end), when there is none.
bool findNext(HANDLE handle, WIN32_FIND_DATAW& data);

// A handle that Close ends when it goes: a find's (FindClose) or a file's
// (CloseHandle).
template <BOOL(WINAPI* Close)(HANDLE)>
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) Close(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};
using ScopedFind = ScopedHandle<FindClose>;
using ScopedFile = ScopedHandle<CloseHandle>;

// Opens directory (extended-length, ending in the separator) as request
// says and lists every entry of it through that one handle into out, so that
// what is listed is the directory that was checked; returns the time that
// took (100 ns units). A directory that is not the one asked for (a link, or
// another directory, now at its path) leaves out.error 3.
uint64_t readListing(const std::wstring& directory, const ListingRequest& request,
                     FoundListing& out);

using qv::WalkKey;

// The Windows reading of the read-ahead's threads: readListing of a
// subdirectory by its parent's path and its own UTF-16 name, checked to be the
// entry its parent listed. A read is slow when it took ReadAheadStart::SLOW_READ
// or longer (a file server's, a cold disk's). Neither a read's time nor the
// thread's processor time tells a share from a local cache (under Wine, reads
// of a local tree wait for Wine's server process, and a thread that lost the
// processor is slow too), so the threads' limit grows from the first read for
// as long as more threads read more.
class ReadAhead {
 public:
  // Reads ahead as plan says, telling observer (when given) what it does.
  // Starts no thread yet.
  explicit ReadAhead(const WalkPlan& plan, WalkObserver* observer = nullptr);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The walk lists the directory at key now; what comes before it in the
  // walk's order is no longer wanted. True, with out filled, when it was read
  // ahead (waiting for it while it is being read); false when the walk must
  // read it itself and then call listed().
  bool take(const WalkKey& key, FoundListing& out) { return pool_.take(key, out); }

  // The walk read the directory at key (its extended-length path, ending in
  // the separator) itself, which took took (100 ns units): its
  // subdirectories become due, in place of anything read ahead below it.
  void listed(const WalkKey& key, const std::wstring& path, const FoundListing& listing,
              uint64_t took);

 private:
  friend class ReadAheadPool<ReadAhead>;
  // A directory due to be read: its path and how it is reached.
  struct DueDirectory {
    std::wstring path;
    ListingRequest request;
  };
  using Listing = FoundListing;
  using Target = DueDirectory;
  using Due = DueDirectories<Target>;
  static constexpr bool GROWS_AT_ONCE = true;

  // The pool's reader, on its threads.
  bool canRead() const { return true; }
  void read(const WalkKey& key, const DueDirectory& directory, bool measure,
            ReadAheadRead<FoundListing, DueDirectory>& out);
  // The subdirectories of the listing at key that the walk will enter, bar
  // the links it follows, which it reads itself once it has checked them.
  Due childrenOf(const WalkKey& key, const std::wstring& path, const FoundListing& listing) const;
  static size_t bytesOf(const FoundListing& listing);

  const WalkPlan plan_;
  WalkObserver* const observer_;
  // Last, so that its threads stop before the rest goes.
  ReadAheadPool<ReadAhead> pool_;
};

}  // namespace qv::win32
