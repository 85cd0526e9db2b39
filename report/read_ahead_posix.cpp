#include "report/read_ahead_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "report/wildcard.h"

namespace qv::posix {

// A read that waits for the disk or for a FUSE, NFS or SMB server sleeps, and
// sleeping is a voluntary context switch; one served from the caches makes
// none. Block reads are counted as well for the rare read that finds its
// blocks already on their way.
uint64_t waitsByThread() {
  struct rusage usage;
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return static_cast<uint64_t>(usage.ru_inblock) + static_cast<uint64_t>(usage.ru_nvcsw);
}

ReadAhead::ReadAhead(int rootFd, size_t rootPathLength, const WalkPlan& plan,
                     WalkObserver* observer)
    : rootFd_(fcntl(rootFd, F_DUPFD_CLOEXEC, 0)),
      rootPathLength_(rootPathLength),
      plan_(plan),
      observer_(observer),
      pool_(*this, observer) {}

ReadAhead::~ReadAhead() {
  pool_.stop();
  if (rootFd_ >= 0) ::close(rootFd_);
}

void ReadAhead::listed(const WalkKey& key, const std::string& relative,
                       const std::vector<ListedItem>& items, bool waited) {
  pool_.listed(key, childrenOf(key, relative, items), waited);
}

ReadAhead::Due ReadAhead::childrenOf(const WalkKey& key, const std::string& relative,
                                     const std::vector<ListedItem>& items) const {
  Due children;
  if (!plan_.entersBelow(key.size())) return children;
  // A listed item has no bit of DETAIL_ATTRIBUTES: a directory skipped for
  // one is read all the same, and left by the walk.
  for (size_t i = 0; i < items.size(); ++i) {
    const ListedItem& item = items[i];
    // A followed link is entered by the walk alone, which checks where it
    // leads.
    if (item.link || !plan_.enters(item.attributes, item.nativeName())) continue;
    std::string child = relative.empty() ? item.nativeName() : relative + '/' + item.nativeName();
    if (!WalkPlan::fitsPath(rootPathLength_ + child.size() + 1)) continue;
    WalkKey childKey = key;
    childKey.push_back(static_cast<uint32_t>(i));
    children.emplace_back(std::move(childKey), std::move(child));
  }
  return children;
}

// Only the read itself is measured, since waiting for the lock or for work
// sleeps too. What the bounds count and what is due next are worked out here,
// not under the pool's lock, which the walk and the other threads wait for.
void ReadAhead::read(const WalkKey& key, const std::string& relative, bool measure,
                     ReadAheadRead<ReadListing, std::string>& out) {
  uint64_t waitsBefore = measure ? waitsByThread() : 0;
  readDirectory(relative, out.listing);
  out.waited = measure && waitsByThread() != waitsBefore;
  out.ok = out.listing.ok;
  if (out.ok) {
    out.bytes = bytesOf(out.listing);
    out.children = childrenOf(key, relative, out.listing.items);
  }
  if (observer_ != nullptr) observer_->readFinished(relative);
}

int ReadAhead::openBeneath(const std::string& relative, const std::function<bool()>& makeRoom) {
  return opener_.open(rootFd_, relative.c_str(), DirectoryOpener::Resolve::BENEATH, makeRoom);
}

// The kernel stamps a change with its coarse clock (before Linux 6.6 always,
// since then unless the time was looked at), so a change within the same tick
// of that clock as the read can leave the directory's times as they were.
// git treats an index entry of its own file's tick the same way ("racily
// clean").
bool readRacily(const struct timespec& changed, const struct timespec& began) {
  return changed.tv_sec > began.tv_sec ||
         (changed.tv_sec == began.tv_sec && changed.tv_nsec >= began.tv_nsec);
}

bool stillCurrent(const ReadListing& ahead, const struct stat& now) {
  auto same = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return ahead.ok && !ahead.racy && S_ISDIR(now.st_mode) && now.st_dev == ahead.device &&
         now.st_ino == ahead.inode && same(ahead.modified, now.st_mtim) &&
         same(ahead.changed, now.st_ctim);
}

void ReadAhead::readDirectory(const std::string& relative, ReadListing& out) {
  struct timespec began = {};
  clock_gettime(CLOCK_REALTIME_COARSE, &began);
  int fd = openBeneath(relative);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && readItems(fd, out.items, plan_.links.follow)) {
    out.ok = true;
    out.racy = readRacily(st.st_ctim, began);
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.modified = st.st_mtim;
    out.changed = st.st_ctim;
    // The details of the entries the walk will show, read on this thread; an
    // entry whose details cannot be read here is left to the walk.
    if (plan_.details) {
      bool all = plan_.pattern == "*" || plan_.pattern == "*.*";
      out.details.resize(out.items.size());
      for (size_t i = 0; i < out.items.size(); ++i) {
        const std::string& name = out.items[i].nativeName();
        bool matched = all || matchesPattern(name, plan_.pattern);
        if (plan_.needsDetails(out.items[i].attributes, name, matched)) {
          readDetails(fd, name.c_str(), out.details[i], plan_.links.follow && out.items[i].link);
        }
      }
    }
  }
  ::close(fd);
}

size_t ReadAhead::bytesOf(const ReadListing& listing) {
  size_t bytes = listing.items.capacity() * sizeof(ListedItem) +
                 listing.details.capacity() * sizeof(ItemDetails);
  for (const ListedItem& item : listing.items) {
    bytes += item.name.size() + item.native.size();
  }
  return bytes;
}

}  // namespace qv::posix
