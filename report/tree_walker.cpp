#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "report/dir_scanner.h"
#include "report/owner_names.h"
#include "report/report_format.h"
#include "report/report_writer.h"
#include "report/walk_observer.h"
#include "report/wildcard.h"

namespace qv {

namespace {

// One directory of the path being walked: its two scans and its native path
// (ending in the separator); with totals, the size of the files listed
// beneath it so far.
struct Level {
  DirScanner directories;
  DirScanner files;
  NativeString nativeDirectory;
  std::string relative;  // with path exclusions: UTF-8 below the top, "/" after each name
  uint64_t total = 0;
  bool totalComplete = true;  // every size in total was read
};

// Lines between two calls of the progress hook within one directory.
constexpr uint64_t PROGRESS_LINES = 512;

// The order of the entries of one directory. Directories have no size of
// their own: by size they go by name.
EntryBefore entryOrder(EntryOrder order, bool reverse, bool directories) {
  auto byName = [](const SortedEntry& a, const SortedEntry& b) {
    return listedBefore(NativeView(a.nativeName), NativeView(b.nativeName));
  };
  EntryBefore before = byName;
  if (order == EntryOrder::SIZE && !directories) {
    before = [byName](const SortedEntry& a, const SortedEntry& b) {
      uint64_t x = a.entry.size, y = b.entry.size;
      return x != y ? x < y : byName(a, b);
    };
  } else if (order == EntryOrder::TIME) {
    before = [byName](const SortedEntry& a, const SortedEntry& b) {
      Time x = a.entry.lastWriteTime, y = b.entry.lastWriteTime;
      return x != y ? x < y : byName(a, b);
    };
  }
  if (!reverse) return before;
  return [before](const SortedEntry& a, const SortedEntry& b) { return before(b, a); };
}

// A diff goes by name (the order of listedBefore), which the saved listing
// it compares with has: the system's own listing order may be another.
bool sortsEntries(const ReportOptions& options) {
  return options.order != EntryOrder::LISTED || options.reverse || !options.diffListing.empty();
}

// True when the order needs the entries' details (size or time).
bool sortsByDetails(const ReportOptions& options) {
  return options.order == EntryOrder::SIZE || options.order == EntryOrder::TIME;
}

// What the walk enters and which entries' details it reads.
WalkPlan planOf(const ReportOptions& options, const NativeString& pattern) {
  const uint32_t skip = options.skipAttributes;
  const bool details = options.showSize || options.showTime || options.showAttributes ||
                       (skip & DETAIL_ATTRIBUTES) != 0 || options.directorySizes ||
                       sortsByDetails(options) || options.filter.any() || options.showOwner;
  WalkPlan plan;
  plan.skipAttributes = skip;
  plan.pattern = pattern;
  plan.details = details;
  plan.maxDepth = options.maxDepth;
  plan.links = LinkPolicy{options.followLinks, options.oneFileSystem};
  for (const std::string& excluded : options.excludePatterns) plan.exclude(excluded);
  plan.filter = options.filter;
  plan.directoryDetails = options.showOwner;
  return plan;
}

// The UTF-8 path below the top of the entry name of the directory at
// relative (as Level::relative).
std::string relativeOf(const std::string& relative, NativeView name) {
  std::string path = relative;
  appendNativeAsUtf8(name, path);
  return path;
}

}  // namespace

void ReportWriter::walk(TextOutputFile& output, ReportFormat& format,
                        const DirectoryListing& directory, const NativeString& pattern,
                        NativeView nativeDirectory) {
  const WalkPlan plan = planOf(options, pattern);
  const bool byPath = !plan.excludedPaths.empty();
  const char separator[] = {PATH_SEPARATOR, '\0'};
  const NativeString allNames = asciiNative("*.*");
  auto isTemporaryFile = [this](const DirScanner& scan) {
    return !temporaryName_.empty() && scan.nativeName() == temporaryName_ &&
           scan.directory() == temporaryDirectory_;
  };
  // A directory scan entry is left out for the mask, a file scan entry for
  // the mask and for being a directory; then either for an excluded name or
  // path, and a file for the filters. The mask is asked of the scanner, which
  // reads the details only when one of its bits needs them.
  auto leftOut = [&](DirScanner& scan, uint32_t mask, const std::string& relative) {
    return scan.hasAnyAttribute(mask) || plan.excludes(scan.nativeName()) ||
           (byPath && plan.excludesPath(relativeOf(relative, scan.nativeName())));
  };
  auto skipsFile = [&](DirScanner& scan, const std::string& relative) {
    if (leftOut(scan, plan.skipAttributes | ATTRIBUTE_DIRECTORY, relative) ||
        isTemporaryFile(scan)) {
      return true;
    }
    if (!plan.filter.any()) return false;
    const DirEntry& entry = scan.details();
    return !plan.filter.passes(entry.size, entry.lastWriteTime, !entry.detailsUnknown);
  };
  auto advanceFiles = [&](DirScanner& scan, const std::string& relative) {
    while (scan.isValid() && skipsFile(scan, relative)) scan.next();
  };
  auto advanceUnpruned = [&](DirScanner& scan, const std::string& relative) {
    while (scan.isValid() && leftOut(scan, plan.skipAttributes, relative)) scan.next();
  };
  // The relative path of the directory scan stands on, as its Level has it.
  auto childRelative = [byPath](const std::string& relative, const DirScanner& scan) {
    return byPath ? relativeOf(relative, scan.nativeName()) + '/' : std::string();
  };

  // Whether prune keeps the directory scan stands on, in a directory depth
  // levels below the top at relative: whether a file is listed beneath it. One
  // that cannot be read is kept, to show with the warning. Goes depth first
  // through its subtree until the first such file, holding one scan per level.
  enum class Probed { EMPTY, KEPT, OPENED };
  struct Probe {
    DirScanner directories;
    size_t depth = 0;
    std::string relative;
  };
  std::vector<std::unique_ptr<Probe>> probes;
  auto probe = [&](DirScanner& scan, size_t depth, const std::string& relative) {
    if (!plan.entersBelow(depth)) return Probed::EMPTY;
    DirectoryListing child;
    if (!scan.openChild(child)) {
      uint32_t code = lastError();
      if (isShortOfResources(code)) {
        throwShortOfResources(code, scan.directory() + scan.name() + separator);
      }
      return code == CODE_OTHER_FILE_SYSTEM ? Probed::EMPTY : Probed::KEPT;
    }
    auto next = std::make_unique<Probe>();
    next->depth = depth + 1;
    next->relative = childRelative(relative, scan);
    DirScanner files;
    if (files.open(child, pattern, 0)) {
      advanceFiles(files, next->relative);
      if (files.isValid()) return Probed::KEPT;
    }
    if (!plan.entersBelow(next->depth)) return Probed::EMPTY;
    if (!next->directories.open(child, allNames, ATTRIBUTE_DIRECTORY)) {
      uint32_t code = lastError();
      return code == CODE_FILE_NOT_FOUND || code == CODE_NO_MORE_FILES ? Probed::EMPTY
                                                                       : Probed::KEPT;
    }
    advanceUnpruned(next->directories, next->relative);
    probes.push_back(std::move(next));
    return Probed::OPENED;
  };
  auto listsBeneath = [&](DirScanner& scan, size_t depth, const std::string& relative) {
    Probed found = probe(scan, depth, relative);
    while (found != Probed::KEPT && !probes.empty()) {
      Probe* at = probes.back().get();
      if (!at->directories.isValid()) {
        probes.pop_back();
        continue;
      }
      found = probe(at->directories, at->depth, at->relative);
      at->directories.next();
      advanceUnpruned(at->directories, at->relative);
    }
    probes.clear();
    return found == Probed::KEPT;
  };
  auto advanceDirectories = [&](DirScanner& scan, size_t depth, const std::string& relative) {
    advanceUnpruned(scan, relative);
    while (options.prune && scan.isValid() && !listsBeneath(scan, depth, relative)) {
      scan.next();
      advanceUnpruned(scan, relative);
    }
  };

  const bool sorting = sortsEntries(options);
  const EntryBefore directoryOrder = entryOrder(options.order, options.reverse, true);
  const EntryBefore fileOrder = entryOrder(options.order, options.reverse, false);
  const bool sumsSizes = sumsFileSizes(options);
  // Where a size adds to a total a reader is shown; a size column shows 0
  // for a size that could not be read, as it always has.
  const bool totals = options.directorySizes || sumsSizes;
  counts = WalkCounts();
  // The read-ahead goes in the listing's order: only a sort that puts the
  // directories in another order walks without it. prune reads each subtree
  // before the walk, out of that order.
  if (!(sorting && (options.order == EntryOrder::TIME || options.reverse)) && !options.prune) {
    directory.planWalk(plan, observer_);
  }

  EntryColumns columns;
  const bool hashing = options.hash != HashKind::NONE;
  std::unique_ptr<FileHasher> hasher;
  std::unique_ptr<OwnerNames> owners;
  if (hashing) hasher = std::make_unique<FileHasher>(options.hash);
  if (options.showOwner) owners = std::make_unique<OwnerNames>();
  format.setEntryColumns(hashing || options.showOwner ? &columns : nullptr);
  // Reads what the columns beyond the listing show of the entry scan stands on.
  auto readColumns = [&](DirScanner& scan, const NativeString& levelDirectory, bool isDirectory) {
    if (owners) owners->read(scan.details(), levelDirectory, scan.nativeName(), columns.ownership);
    columns.hash.clear();
    if (!hashing || isDirectory) return;
    NativeString path = levelDirectory;
    path.append(scan.nativeName());
    if (hasher->hash(path, options.followLinks, columns.hash) == FileHasher::Result::UNREADABLE) {
      unhashed.note(scan.directory() + scan.name());
    }
  };

  // The levels from the top down to the directory being listed; a level is
  // left once its files are handed on.
  std::vector<std::unique_ptr<Level>> levels;
  auto enter = [&](const DirectoryListing& listing, NativeString levelDirectory,
                   std::string relative) {
    auto level = std::make_unique<Level>();
    level->nativeDirectory = std::move(levelDirectory);
    level->relative = std::move(relative);
    if (listing.isOpen()) {
      if (onProgress) onProgress(counts, listing.directory());
      if (level->directories.open(listing, allNames, ATTRIBUTE_DIRECTORY)) {
        if (sorting) level->directories.sort(directoryOrder, sortsByDetails(options));
        advanceDirectories(level->directories, levels.size(), level->relative);
      } else if (lastError() != CODE_FILE_NOT_FOUND && lastError() != CODE_NO_MORE_FILES) {
        // Where a listing is read by its scans alone (Windows), a directory
        // that cannot be read shows here.
        unreadable.note(listing.directory());
      }
      if (level->files.open(listing, pattern, 0)) {
        if (sorting) level->files.sort(fileOrder, sortsByDetails(options));
        advanceFiles(level->files, level->relative);
      }
    }
    levels.push_back(std::move(level));
  };

  NativeString rootNative(nativeDirectory);
  if (rootNative.empty()) rootNative = nativeOf(directory.directory().cStr());
  enter(directory, std::move(rootNative), std::string());
  while (!levels.empty()) {
    Level& level = *levels.back();
    DirScanner& directories = level.directories;
    const size_t depth = levels.size() - 1;
    if (directories.isValid()) {
      ++counts.directories;
      bool enters = plan.entersBelow(depth);
      readColumns(directories, level.nativeDirectory, true);
      format.entry(output, directories, true, level.nativeDirectory, enters);
      DirectoryListing child;
      NativeString childNative;
      std::string relative;
      if (enters) {
        if (observer_ != nullptr) {
          observer_->enteringDirectory(directories.directory() + directories.name() + separator);
        }
        childNative = level.nativeDirectory;
        childNative.append(directories.nativeName());
        childNative += PATH_SEPARATOR;
        relative = childRelative(level.relative, directories);
        // One that cannot be read shows its own line and nothing beneath it,
        // as does one already on the path (a loop) or, kept to one file
        // system, one on another.
        if (!directories.openChild(child)) {
          String path = directories.directory() + directories.name() + separator;
          uint32_t code = lastError();
          if (isShortOfResources(code)) throwShortOfResources(code, path);
          if (code == CODE_DIRECTORY_LOOP) {
            loops.note(path);
          } else if (code != CODE_OTHER_FILE_SYSTEM) {
            unreadable.note(path);
          }
        }
      }
      directories.next();
      advanceDirectories(directories, depth, level.relative);
      format.entryEnds(output, !directories.isValid() && !level.files.isValid());
      if (enters) enter(child, std::move(childNative), std::move(relative));
      continue;
    }
    directories.close();

    DirScanner& files = level.files;
    bool unsizedNoted = false;
    while (files.isValid()) {
      readColumns(files, level.nativeDirectory, false);
      format.entry(output, files, false, level.nativeDirectory, false);
      if (totals && !files.hasSize()) {
        ++counts.unsizedFiles;
        level.totalComplete = false;
        if (!unsizedNoted) unsized.note(files.directory());
        unsizedNoted = true;
      }
      if (options.directorySizes) level.total += files.size();
      if (sumsSizes) counts.bytes += files.size();
      if (++counts.files % PROGRESS_LINES == 0 && onProgress) {
        onProgress(counts, files.directory());
      }
      files.next();
      advanceFiles(files, level.relative);
      format.entryEnds(output, !files.isValid());
    }
    const uint64_t total = level.total;
    const bool complete = level.totalComplete;
    format.endDirectory(output, total, complete);
    levels.pop_back();
    if (!levels.empty()) {
      levels.back()->total += total;
      levels.back()->totalComplete = levels.back()->totalComplete && complete;
    }
  }
}

}  // namespace qv
