#include <windows.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/path.h"
#include "base/platform_win32.h"
#include "report/find_handle.h"
#include "report/read_ahead_win32.h"

namespace qv {

using win32::DirectoryId;
using win32::FoundItem;
using win32::FoundListing;
using win32::ListingRequest;
using win32::ReadAhead;

namespace {

void fill(const FoundItem& item, DirEntry& entry) {
  entry.attributes = item.attributes;
  entry.size = item.size;
  entry.lastAccessTime = item.lastAccessTime;
  entry.lastWriteTime = item.lastWriteTime;
  entry.name.clear();
  appendNativeAsCp932(item.name, entry.name);
  // The listing holds every detail already.
  entry.detailsPending = false;
}

// Patterns that every name matches.
bool matchesAll(const NativeString& pattern) {
  return pattern == L"*" || pattern == L"*.*";
}

}  // namespace

// A directory's listing: its extended-length path, ending in the separator,
// its entries, read once through a handle to the directory itself, which
// both of its scans go through, and the listings it was entered from, to
// know a loop. In a walk that reads ahead it also holds the walk's
// read-ahead with the directory's key in it.
struct ListingState {
  std::wstring path;
  LinkPolicy links;
  uint32_t topVolume = 0;
  std::shared_ptr<const ListingState> parent;  // null for the top
  std::shared_ptr<ReadAhead> readAhead;
  win32::WalkKey key;
  std::shared_ptr<const FoundListing> found;
  uint64_t readTime = 0;  // of the top's listing, 100 ns units

  // False, with the last error set, when the walk must not enter this
  // directory: it is one it came through, or on another volume than the top
  // when the walk keeps to one.
  bool mayEnter() const {
    if (links.oneFileSystem && found->id.volume != topVolume) {
      SetLastError(CODE_OTHER_FILE_SYSTEM);
      return false;
    }
    if (found->id.file == 0) return true;
    for (const ListingState* at = parent.get(); at != nullptr; at = at->parent.get()) {
      if (at->found->id == found->id) {
        SetLastError(CODE_DIRECTORY_LOOP);
        return false;
      }
    }
    return true;
  }
};

// A scan goes through the listing's entries at the positions of order: all
// of them, or those the pattern matches, in the listing's order or sorted.
struct FindHandle::State {
  explicit State(std::shared_ptr<const ListingState> l) : listing(std::move(l)) {}

  const FoundItem& item() const { return listing->found->items[order[position]]; }

  bool fill(DirEntry& entry) const {
    if (position >= order.size()) {
      SetLastError(ERROR_NO_MORE_FILES);
      return false;
    }
    qv::fill(item(), entry);
    return true;
  }

  std::shared_ptr<const ListingState> listing;
  std::vector<uint32_t> order;
  size_t position = 0;
  bool isSorted = false;
};

void DirectoryListing::close() {
  state_.reset();
}

// The root's entries are read already; its subdirectories become due.
void DirectoryListing::planWalk(const WalkPlan& plan, WalkObserver* observer) const {
  if (!state_ || state_->readAhead || state_->parent != nullptr) return;
  state_->readAhead = std::make_shared<ReadAhead>(plan, observer);
  state_->readAhead->listed(state_->key, state_->path, *state_->found, state_->readTime);
}

bool DirectoryListing::open(const String& directory, const NativeString& nativePath,
                            LinkPolicy links) {
  close();
  std::wstring path = win32::extendedFullPath(nativePath);
  if (path.empty()) return false;
  if (path.back() != L'\\') path += L'\\';
  auto state = std::make_shared<ListingState>();
  auto found = std::make_shared<FoundListing>();
  state->readTime = win32::readListing(path, ListingRequest{true, links.follow, 0, 0}, *found);
  // A directory that holds nothing can be listed; one that cannot be read
  // cannot.
  if (found->error != 0) {
    SetLastError(found->error);
    return false;
  }
  state->path = std::move(path);
  state->links = links;
  state->topVolume = found->id.volume;
  state->found = std::move(found);
  directory_ = directory;
  state_ = std::move(state);
  return true;
}

FindHandle::FindHandle() = default;

FindHandle::~FindHandle() = default;

void FindHandle::close() {
  state_.reset();
}

// The pattern is matched by the system's own find on the directory's path
// (long and short names, with its case folding); what the scan yields are the
// entries of the listing, read through the directory's handle, whose names
// that find gave. A directory swapped for a link meanwhile can make a name
// match or not, never list what is not in the tree.
bool FindHandle::first(const DirectoryListing& listing, const NativeString& pattern,
                       DirEntry& entry) {
  close();
  if (!listing.isOpen()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const ListingState& state = *listing.state_;
  const std::vector<FoundItem>& items = state.found->items;
  auto scan = std::make_unique<State>(listing.state_);
  if (matchesAll(pattern)) {
    scan->order.resize(items.size());
    std::iota(scan->order.begin(), scan->order.end(), 0u);
  } else if (!items.empty()) {
    WIN32_FIND_DATAW data;
    win32::ScopedFind find(win32::findFirst(state.path, pattern, data));
    if (find.get() == INVALID_HANDLE_VALUE) return false;
    std::unordered_set<std::wstring> matched;
    do {
      matched.insert(data.cFileName);
    } while (win32::findNext(find.get(), data));
    for (size_t i = 0; i < items.size(); ++i) {
      if (matched.count(items[i].name) != 0) scan->order.push_back(static_cast<uint32_t>(i));
    }
  }
  if (scan->order.empty()) {
    SetLastError(state.found->error != 0 ? state.found->error : ERROR_FILE_NOT_FOUND);
    return false;
  }
  scan->fill(entry);
  state_ = std::move(scan);
  return true;
}

bool FindHandle::openChild(const String& directory, DirectoryListing& child) const {
  child.close();
  if (!state_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const std::shared_ptr<const ListingState>& parent = state_->listing;
  const FoundItem& item = state_->item();
  auto state = std::make_shared<ListingState>();
  state->path = parent->path + item.name + L"\\";
  state->links = parent->links;
  state->topVolume = parent->topVolume;
  state->parent = parent;
  // Only a link the walk follows is entered through; any other directory
  // must be the very entry listed.
  ListingRequest request{item.link, parent->links.follow, parent->found->id.volume, item.fileId};
  auto found = std::make_shared<FoundListing>();
  // A child is read ahead only when the scan goes in the listing's order,
  // which is the order of the keys, and is no link; a sorted scan's subtrees
  // are read each at its turn.
  if (parent->readAhead && !state_->isSorted && !item.link) {
    state->readAhead = parent->readAhead;
    state->key = parent->key;
    state->key.push_back(state_->order[state_->position]);
    if (!state->readAhead->take(state->key, *found)) {
      uint64_t took = win32::readListing(state->path, request, *found);
      state->readAhead->listed(state->key, state->path, *found, took);
    }
  } else {
    win32::readListing(state->path, request, *found);
  }
  if (found->error != 0) {
    SetLastError(found->error);
    return false;
  }
  state->found = std::move(found);
  if (!state->mayEnter()) return false;
  child.directory_ = directory;
  child.state_ = std::move(state);
  return true;
}

bool FindHandle::next(DirEntry& entry) {
  if (!state_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (state_->position < state_->order.size()) ++state_->position;
  return state_->fill(entry);
}

void FindHandle::sort(const EntryBefore& before, bool, DirEntry& entry) {
  if (!state_ || state_->isSorted) return;
  State& scan = *state_;
  const size_t start = scan.position;
  // The listing holds every detail, so the entries compare as they are.
  std::vector<SortedEntry> entries(scan.order.size() - start);
  for (size_t i = 0; i < entries.size(); ++i) {
    const FoundItem& item = scan.listing->found->items[scan.order[start + i]];
    qv::fill(item, entries[i].entry);
    entries[i].nativeName = item.name;
  }
  std::vector<size_t> byOrder(entries.size());
  std::iota(byOrder.begin(), byOrder.end(), size_t{0});
  std::stable_sort(byOrder.begin(), byOrder.end(),
                   [&](size_t a, size_t b) { return before(entries[a], entries[b]); });
  std::vector<uint32_t> sorted;
  sorted.reserve(byOrder.size());
  for (size_t i : byOrder) sorted.push_back(scan.order[start + i]);
  std::copy(sorted.begin(), sorted.end(), scan.order.begin() + static_cast<ptrdiff_t>(start));
  scan.isSorted = true;
  scan.fill(entry);
}

NativeView FindHandle::nativeName() const {
  if (!state_ || state_->position >= state_->order.size()) return NativeView();
  return state_->item().name;
}

bool FindHandle::loadDetails(DirEntry&) {
  return true;
}

}  // namespace qv
