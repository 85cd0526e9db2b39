// WalkPlan is how a walk goes through the tree below a listing: depth first in
// listing order, into each subdirectory that has no bit of skipAttributes and
// whose name matches none of excluded, down to maxDepth levels below the
// listing (no limit when negative), following links as links says, reading the details of the files
// that match pattern when details is set. The pattern is native, the excluded ones UTF-8. The walk
// (tree_walker.cpp) and the read-ahead that lists directories before it (read_ahead_posix.h,
// read_ahead_win32.h) ask the plan the same questions, so that the threads read what the walk will
// enter. A plan is a value; it owns its patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "base/time.h"

namespace qv {

// Attribute bits that a scan may leave to loadDetails(); every other bit is
// filled in by the scan itself.
constexpr uint32_t DETAIL_ATTRIBUTES = ATTRIBUTE_READONLY;

// How a walk treats links (symbolic links, junctions, mount points) and other
// file systems. By default a link is listed as a file and never entered.
struct LinkPolicy {
  bool follow = false;         // enter links to directories
  bool oneFileSystem = false;  // enter no directory on another file system than the top's
};

// Which files a walk lists by their details: larger than larger, smaller
// than smaller, last modified at or after since and before before. A bound
// that is not set lets every file through; a file whose details could not be
// read passes no bound.
struct FileFilter {
  std::optional<uint64_t> larger;
  std::optional<uint64_t> smaller;
  Time since;   // unknown: not set
  Time before;  // unknown: not set

  bool any() const { return larger || smaller || since.known() || before.known(); }
  // Whether a file of size and modified time passes; known is false when
  // its details could not be read.
  bool passes(uint64_t size, Time modified, bool known) const;
};

struct WalkPlan {
  uint32_t skipAttributes = 0;
  NativeString pattern;
  bool details = false;
  std::vector<std::string> excluded;
  int maxDepth = -1;
  LinkPolicy links;
  // Patterns of paths relative to the listing ("src/*/build"), UTF-8, each
  // split into its components: an entry whose path has as many components,
  // each matching its own, is neither listed nor entered.
  std::vector<std::vector<std::string>> excludedPaths;
  FileFilter filter;
  bool directoryDetails = false;  // the details of directories shown too (their owners)

  // Leaves out what pattern (UTF-8) matches: a path below the listing when it
  // holds a "/" (added to excludedPaths, split), else a name (to excluded).
  void exclude(const std::string& pattern);

  // Whether name (native) matches one of excluded, compared as UTF-8: such an
  // entry is neither listed nor entered.
  bool excludes(NativeView name) const;

  // Whether the entry whose path relative to the listing is relative
  // (UTF-8, "/" between components) matches one of excludedPaths.
  bool excludesPath(std::string_view relative) const;

  // Whether an entry of attributes and name is left out of the listing: for
  // a bit of skipAttributes or an excluded name. Bits of DETAIL_ATTRIBUTES
  // count only when attributes hold them, i.e. once the details are read.
  bool leavesOut(uint32_t attributes, NativeView name) const;

  // Whether the walk enters the subdirectories of a directory depth levels
  // below the listing (0: the listing itself).
  bool entersBelow(size_t depth) const;

  // Whether the walk enters the entry of attributes and name, listed in a
  // directory whose subdirectories it enters: a directory not left out.
  bool enters(uint32_t attributes, NativeView name) const;

  // Whether a directory whose native path, separator included, is length
  // units long can be entered: one the system could not name by its path is
  // not, so that a walk's depth stays within the platform's path limit.
  static bool fitsPath(size_t length) { return length <= static_cast<size_t>(MAX_PATH_BYTES); }

  // Whether the walk reads the details of the entry of attributes and name
  // (as listed, before its details), matched being whether the pattern
  // matches its name: those of the files it shows, and, when a skipped bit
  // is a detail, those of every entry it considers, to know whether to skip
  // it.
  bool needsDetails(uint32_t attributes, NativeView name, bool matched) const;
};

}  // namespace qv
