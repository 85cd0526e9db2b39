#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "report/dir_scanner.h"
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
                       sortsByDetails(options);
  return WalkPlan{skip,
                  pattern,
                  details,
                  options.excludePatterns,
                  options.maxDepth,
                  LinkPolicy{options.followLinks, options.oneFileSystem}};
}

}  // namespace

void ReportWriter::walk(TextOutputFile& output, ReportFormat& format,
                        const DirectoryListing& directory, const NativeString& pattern,
                        NativeView nativeDirectory) {
  const WalkPlan plan = planOf(options, pattern);
  // A directory scan entry is left out for the mask, a file scan entry for
  // the mask and for being a directory; then either for an excluded name.
  // The mask is asked of the scanner, which reads the details only when one
  // of its bits needs them.
  auto advanceDirectories = [&plan](DirScanner& scan) {
    while (scan.isValid() &&
           (scan.hasAnyAttribute(plan.skipAttributes) || plan.excludes(scan.nativeName()))) {
      scan.next();
    }
  };
  auto isTemporaryFile = [this](const DirScanner& scan) {
    return !temporaryName_.empty() && scan.nativeName() == temporaryName_ &&
           scan.directory() == temporaryDirectory_;
  };
  auto advanceFiles = [&plan, &isTemporaryFile](DirScanner& scan) {
    while (scan.isValid() && (scan.hasAnyAttribute(plan.skipAttributes | ATTRIBUTE_DIRECTORY) ||
                              plan.excludes(scan.nativeName()) || isTemporaryFile(scan))) {
      scan.next();
    }
  };
  const bool sorting = sortsEntries(options);
  const EntryBefore directoryOrder = entryOrder(options.order, options.reverse, true);
  const EntryBefore fileOrder = entryOrder(options.order, options.reverse, false);
  const bool sumsSizes = sumsFileSizes(options);
  // Where a size adds to a total a reader is shown; a size column shows 0
  // for a size that could not be read, as it always has.
  const bool totals = options.directorySizes || sumsSizes;
  const char separator[] = {PATH_SEPARATOR, '\0'};
  counts = WalkCounts();
  // The read-ahead goes in the listing's order: only a sort that puts the
  // directories in another order walks without it.
  if (!(sorting && (options.order == EntryOrder::TIME || options.reverse))) {
    directory.planWalk(plan, observer_);
  }
  const NativeString allNames = asciiNative("*.*");

  // The levels from the top down to the directory being listed; a level is
  // left once its files are handed on.
  std::vector<std::unique_ptr<Level>> levels;
  auto enter = [&](const DirectoryListing& listing, NativeString levelDirectory) {
    auto level = std::make_unique<Level>();
    level->nativeDirectory = std::move(levelDirectory);
    if (listing.isOpen()) {
      if (onProgress) onProgress(counts, listing.directory());
      if (level->directories.open(listing, allNames, ATTRIBUTE_DIRECTORY)) {
        if (sorting) level->directories.sort(directoryOrder, sortsByDetails(options));
        advanceDirectories(level->directories);
      } else if (lastError() != CODE_FILE_NOT_FOUND && lastError() != CODE_NO_MORE_FILES) {
        // Where a listing is read by its scans alone (Windows), a directory
        // that cannot be read shows here.
        unreadable.note(listing.directory());
      }
      if (level->files.open(listing, pattern, 0)) {
        if (sorting) level->files.sort(fileOrder, sortsByDetails(options));
        advanceFiles(level->files);
      }
    }
    levels.push_back(std::move(level));
  };

  NativeString rootNative(nativeDirectory);
  if (rootNative.empty()) rootNative = nativeOf(directory.directory().cStr());
  enter(directory, std::move(rootNative));
  while (!levels.empty()) {
    Level& level = *levels.back();
    DirScanner& directories = level.directories;
    if (directories.isValid()) {
      ++counts.directories;
      bool enters = plan.entersBelow(levels.size() - 1);
      format.entry(output, directories, true, level.nativeDirectory, enters);
      DirectoryListing child;
      NativeString childNative;
      if (enters) {
        if (observer_ != nullptr) {
          observer_->enteringDirectory(directories.directory() + directories.name() + separator);
        }
        childNative = level.nativeDirectory;
        childNative.append(directories.nativeName());
        childNative += PATH_SEPARATOR;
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
      advanceDirectories(directories);
      format.entryEnds(output, !directories.isValid() && !level.files.isValid());
      if (enters) enter(child, std::move(childNative));
      continue;
    }
    directories.close();

    DirScanner& files = level.files;
    bool unsizedNoted = false;
    while (files.isValid()) {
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
      advanceFiles(files);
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
