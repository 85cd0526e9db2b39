// The walk of a saved listing: what ReportWriter::walk does for a tree, done
// for the entries a JSON report holds, so that every form can be written
// from one again.
#include <string>
#include <vector>

#include "base/error.h"
#include "report/dir_scanner.h"
#include "report/report_format.h"
#include "report/report_writer.h"
#include "report/saved_listing.h"
#include "report/walk_plan.h"
#include "report/wildcard.h"

namespace qv {

namespace {

constexpr size_t NONE = ~static_cast<size_t>(0);

// One open directory of the saved listing.
struct SavedLevel {
  String directory;  // ending in the separator, as the report shows it
  NativeString nativeDirectory;
  bool listsContents = false;  // its entries are listed (shown, and not below the depth)
  uint64_t total = 0;
  bool totalComplete = true;
  size_t lastShown = NONE;  // the first pass: its entry listed last so far
};

}  // namespace

void ReportWriter::walkSaved(TextOutputFile& output, ReportFormat& format, const Path& listingPath,
                             const std::string& subject, const NativeString& pattern,
                             bool lastFlags) {
  WalkPlan plan;
  plan.excluded = options.excludePatterns;
  plan.maxDepth = options.maxDepth;
  std::string utf8Pattern;
  appendNativeAsUtf8(pattern, utf8Pattern);
  const bool everyFile = utf8Pattern == "*.*" || utf8Pattern == "*";
  const bool sumsSizes = sumsFileSizes(options);
  const bool totals = options.directorySizes || sumsSizes;
  // Per listed entry, in order: whether it is the last of its directory.
  std::vector<bool> lastOf;

  auto pass = [&](bool writing) {
    SavedListing listing;
    listing.open(listingPath, subject);
    const char separator[] = {static_cast<char>(separatorOf(std::string(listing.root().cStr()))),
                              '\0'};
    const auto nativeSeparator = separatorOf(listing.rootNative());
    std::vector<SavedLevel> levels(1);
    levels.back().directory = listing.root();
    levels.back().nativeDirectory = listing.rootNative();
    levels.back().listsContents = true;
    size_t shownIndex = 0;
    bool anySize = false, anyTime = false, anyAttributes = false;
    uint64_t files = 0;
    counts = WalkCounts();
    DirScanner scanner;
    DirEntry entry;
    SavedEntry saved;

    // Hands the entry to the form (the first pass only notes its place).
    auto list = [&](SavedLevel& level, bool isDirectory, bool entered) {
      if (!writing) {
        if (level.lastShown != NONE) lastOf[level.lastShown] = false;
        level.lastShown = lastOf.size();
        lastOf.push_back(true);
        return;
      }
      scanner.standOn(level.directory, entry, saved.nativeName);
      format.entry(output, scanner, isDirectory, level.nativeDirectory, entered);
      bool last = lastFlags ? static_cast<bool>(lastOf[shownIndex++]) : true;
      format.entryEnds(output, last);
    };

    for (;;) {
      listing.next(saved);
      if (saved.kind == SavedEntry::Kind::DONE) break;
      if (saved.kind == SavedEntry::Kind::END) {
        SavedLevel& level = levels.back();
        const uint64_t total = level.total;
        const bool complete = level.totalComplete;
        const bool listed = level.listsContents;
        levels.pop_back();
        if (listed) {
          if (writing) format.endDirectory(output, total, complete);
          levels.back().total += total;
          levels.back().totalComplete = levels.back().totalComplete && complete;
        }
        continue;
      }
      const size_t depth = levels.size() - 1;
      SavedLevel& level = levels.back();
      const bool shown = level.listsContents && !plan.excludes(saved.nativeName);
      entry.clear();
      entry.name = saved.name;
      if (saved.kind == SavedEntry::Kind::DIRECTORY) {
        SavedLevel child;
        child.listsContents = shown && plan.entersBelow(depth);
        child.directory = level.directory + saved.name.c_str() + separator;
        child.nativeDirectory = level.nativeDirectory + saved.nativeName + nativeSeparator;
        if (shown) {
          ++counts.directories;
          entry.attributes = ATTRIBUTE_DIRECTORY;
          list(level, true, child.listsContents);
        }
        levels.push_back(std::move(child));
        continue;
      }
      if (!shown) continue;
      if (!everyFile) {
        std::string name;
        appendNativeAsUtf8(saved.nativeName, name);
        if (!matchesPattern(name, utf8Pattern)) continue;
      }
      ++files;
      anySize = anySize || saved.hasSize;
      anyTime = anyTime || saved.time.known();
      anyAttributes = anyAttributes || saved.hasAttributes;
      entry.attributes = saved.hasAttributes ? saved.attributes : ATTRIBUTES_NOT_HELD;
      entry.size = saved.size;
      entry.lastWriteTime = saved.time;
      entry.detailsUnknown = !saved.hasSize;
      ++counts.files;
      if (totals && !saved.hasSize) {
        ++counts.unsizedFiles;
        level.totalComplete = false;
      }
      if (options.directorySizes) level.total += saved.size;
      if (sumsSizes) counts.bytes += saved.size;
      list(level, false, false);
    }
    if (writing) format.endDirectory(output, levels.back().total, levels.back().totalComplete);

    // A column the listing does not hold is not made up as zeros.
    const char* lacking = nullptr;
    if (files > 0 && !anySize && (options.showSize || options.directorySizes)) {
      lacking = options.showSize ? "s" : "du";
    } else if (files > 0 && !anyTime && options.showTime) {
      lacking = "t";
    } else if (files > 0 && !anyAttributes && options.showAttributes) {
      lacking = "a";
    }
    if (lacking != nullptr) throw Exception(SAVED_LISTING_LACKS_COLUMN, subject + " " + lacking);
  };

  if (lastFlags) pass(false);
  pass(true);
}

}  // namespace qv
