// The diff: a ReportFormat that takes the new listing's entries as a walk
// hands them over and reads the old listing in step, the way a merge of two
// ordered streams goes, directory by directory. Both are in the order of
// listedBefore (the walk is made to go by name), directories before files.
// What differs is kept as records, with the directories leading to it, and
// written through the output form once the walk is done: the text tree needs
// to know whether another entry of a directory follows, which only the end
// of the diff tells. Neither listing is held, only what differs.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "report/dir_scanner.h"
#include "report/report_format.h"
#include "report/saved_listing.h"
#include "report/walk_plan.h"
#include "report/wildcard.h"

namespace qv {

namespace {

constexpr size_t NONE = ~static_cast<size_t>(0);
constexpr uint32_t LETTER_ATTRIBUTES =
    ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_ARCHIVE | ATTRIBUTE_SYSTEM;

// One line of the diff's report.
struct DiffRecord {
  enum class Kind { DIRECTORY, FILE, END };
  Kind kind = Kind::FILE;
  DirEntry entry;
  NativeString nativeName;
  EntryChange change;
  uint64_t total = 0;  // DIRECTORY, END: the total beneath it that the report shows
  bool totalComplete = true;
  bool last = true;  // no other record of its directory follows
};

// Where the names of one directory have got to, in either listing: a
// directory after a file, or a name not after the one before, is out of the
// order the merge needs.
struct NameOrder {
  bool inFiles = false;
  bool started = false;
  NativeString last;

  bool follows(const NativeString& name, bool isDirectory) {
    if (isDirectory && inFiles) return false;
    bool ordered =
        !started || !isDirectory != inFiles || listedBefore(NativeView(last), NativeView(name));
    started = true;
    inFiles = !isDirectory;
    last = name;
    return ordered;
  }
};

class DiffFormat : public ReportFormat {
 public:
  DiffFormat(std::unique_ptr<ReportFormat> output, SavedListing& old, const ReportOptions& options,
             const NativeString& pattern)
      : output_(std::move(output)), old_(old), options_(options) {
    plan_.excluded = options.excludePatterns;
    appendNativeAsUtf8(pattern, pattern_);
    if (pattern_ == "*.*" || pattern_ == "*") pattern_.clear();
  }

  void begin(TextOutputFile& output, const String& directory, NativeView nativeDirectory) override {
    output_->begin(output, directory, nativeDirectory);
    root_ = directory;
    rootNative_.assign(nativeDirectory.data(), nativeDirectory.size());
    levels_.emplace_back();
    levels_.back().matched = true;
    levels_.back().recorded = true;
    old_.next(head_);
  }

  void entry(TextOutputFile&, DirScanner& scanner, bool isDirectory, NativeView,
             bool entered) override {
    Level& level = levels_.back();
    NativeString name(scanner.nativeName());
    if (!level.newOrder.follows(name, isDirectory)) {
      throw Exception(LISTING_OUT_OF_ORDER, String(scanner.directory() + scanner.name()).cStr());
    }
    DiffRecord record;
    record.kind = isDirectory ? DiffRecord::Kind::DIRECTORY : DiffRecord::Kind::FILE;
    record.entry.name = scanner.name();
    record.nativeName = name;
    record.entry.attributes = isDirectory ? ATTRIBUTE_DIRECTORY : scanner.attributes();
    bool matched = false;
    if (level.matched) {
      passOldBefore(name, isDirectory);
      matched = oldKindIs(isDirectory) && head_.nativeName == name;
      if (matched && !level.oldOrder.follows(head_.nativeName, isDirectory)) {
        throw Exception(LISTING_OUT_OF_ORDER, old_.place());
      }
    }
    if (isDirectory) {
      if (!matched) {
        record.change.mark = EntryChange::Mark::ADDED;
        ++counts_.added;
        recordLeading();
        record.entry.attributes = ATTRIBUTE_DIRECTORY;
        records_.push_back(record);
        if (entered) {
          openLevel(false, records_.size() - 1);
        } else {
          records_.push_back(endRecord(0, true));
        }
        return;
      }
      if (!entered) {
        // Below the depth: what either listing holds beneath it is not compared.
        skipOldDirectory();
        return;
      }
      openLevel(true, NONE);
      levels_.back().pending = record;
      old_.next(head_);
      return;
    }
    record.entry.size = scanner.size();
    record.entry.detailsUnknown = !scanner.hasSize();
    record.entry.lastWriteTime = scanner.lastWriteTime();
    if (!matched) {
      record.change.mark = EntryChange::Mark::ADDED;
      ++counts_.added;
      counts_.bytesAdded += record.entry.size;
      recordLeading();
      records_.push_back(record);
      return;
    }
    if (compare(record)) {
      recordLeading();
      records_.push_back(record);
    }
    addOldSize(level);
    old_.next(head_);
  }

  void endDirectory(TextOutputFile&, uint64_t total, bool complete) override {
    Level& level = levels_.back();
    if (level.matched) {
      for (passOldLeftOut();
           head_.kind != SavedEntry::Kind::END && head_.kind != SavedEntry::Kind::DONE;
           passOldLeftOut()) {
        passOldEntry();
      }
      if (head_.kind == SavedEntry::Kind::END) old_.next(head_);
    }
    if (levels_.size() == 1) {
      rootTotal_ = total;
      rootComplete_ = complete;
      if (options_.directorySizes) {
        rootChange_.hasOldTotal = true;
        rootChange_.oldTotal = level.oldTotal;
        rootChange_.oldTotalComplete = level.oldComplete;
      }
    } else if (level.recorded) {
      DiffRecord& directory = records_[level.record];
      directory.total = total;
      directory.totalComplete = complete;
      if (level.matched && options_.directorySizes) {
        directory.change.hasOldTotal = true;
        directory.change.oldTotal = level.oldTotal;
        directory.change.oldTotalComplete = level.oldComplete;
      }
      records_.push_back(endRecord(total, complete));
    }
    closeLevel();
  }

  void end(TextOutputFile& output, const WalkCounts&) override {
    replay(output);
    output_->endDiff(output, counts_);
  }

 private:
  // One open directory of the new listing.
  struct Level {
    bool matched = false;   // the old listing's directory of that name is open in step
    bool recorded = false;  // its record is among records_
    size_t record = NONE;
    DiffRecord pending;  // its record until something beneath it differs
    uint64_t oldTotal = 0;
    bool oldComplete = true;
    NameOrder oldOrder, newOrder;
  };

  static DiffRecord endRecord(uint64_t total, bool complete) {
    DiffRecord record;
    record.kind = DiffRecord::Kind::END;
    record.total = total;
    record.totalComplete = complete;
    return record;
  }

  void openLevel(bool matched, size_t record) {
    levels_.emplace_back();
    levels_.back().matched = matched;
    levels_.back().recorded = record != NONE;
    levels_.back().record = record;
  }

  void closeLevel() {
    Level closed = std::move(levels_.back());
    levels_.pop_back();
    if (levels_.empty() || !closed.matched) return;
    levels_.back().oldTotal += closed.oldTotal;
    levels_.back().oldComplete = levels_.back().oldComplete && closed.oldComplete;
  }

  // Records the directories leading to the innermost one that are not yet.
  void recordLeading() {
    for (Level& level : levels_) {
      if (level.recorded) continue;
      records_.push_back(level.pending);
      level.record = records_.size() - 1;
      level.recorded = true;
    }
  }

  // Whether the old entry head_ stands on is one the walk leaves out.
  bool oldLeftOut() {
    if (head_.kind != SavedEntry::Kind::DIRECTORY && head_.kind != SavedEntry::Kind::FILE) {
      return false;
    }
    if (plan_.excludes(head_.nativeName)) return true;
    if (head_.kind == SavedEntry::Kind::DIRECTORY || pattern_.empty()) return false;
    std::string name;
    appendNativeAsUtf8(head_.nativeName, name);
    return !matchesPattern(name, pattern_);
  }

  // Passes over the old entries the walk leaves out, from head_ on.
  void passOldLeftOut() {
    while (oldLeftOut()) {
      if (head_.kind == SavedEntry::Kind::DIRECTORY) {
        skipOldDirectory();
      } else {
        old_.next(head_);
      }
    }
  }

  bool oldKindIs(bool isDirectory) const {
    return head_.kind == (isDirectory ? SavedEntry::Kind::DIRECTORY : SavedEntry::Kind::FILE);
  }

  // Takes the old entries that come before name (of a directory or a file)
  // in the innermost directory as removed.
  void passOldBefore(const NativeString& name, bool isDirectory) {
    for (;;) {
      passOldLeftOut();
      bool before = false;
      if (head_.kind == SavedEntry::Kind::DIRECTORY) {
        before = !isDirectory || listedBefore(NativeView(head_.nativeName), NativeView(name));
      } else if (head_.kind == SavedEntry::Kind::FILE) {
        before = !isDirectory && listedBefore(NativeView(head_.nativeName), NativeView(name));
      }
      if (!before) break;
      passOldEntry();
    }
  }

  void addOldSize(Level& level) {
    if (!head_.hasSize) level.oldComplete = false;
    level.oldTotal += head_.size;
  }

  // Takes the old entry head_ stands on, with its subtree, as removed.
  void passOldEntry() {
    recordLeading();
    std::vector<size_t> open;  // the removed directories' records
    std::vector<uint64_t> totals;
    std::vector<bool> completes;
    uint64_t total = 0;
    bool complete = true;
    do {
      DiffRecord record;
      record.change.mark = EntryChange::Mark::REMOVED;
      if (head_.kind == SavedEntry::Kind::END) {
        records_[open.back()].total = total;
        records_[open.back()].totalComplete = complete;
        records_.push_back(endRecord(total, complete));
        open.pop_back();
        total += totals.back();
        complete = complete && completes.back();
        totals.pop_back();
        completes.pop_back();
      } else {
        if (open.empty() && !levels_.back().oldOrder.follows(
                                head_.nativeName, head_.kind == SavedEntry::Kind::DIRECTORY)) {
          throw Exception(LISTING_OUT_OF_ORDER, old_.place());
        }
        ++counts_.removed;
        record.entry.name = head_.name;
        record.nativeName = head_.nativeName;
        if (head_.kind == SavedEntry::Kind::DIRECTORY) {
          record.kind = DiffRecord::Kind::DIRECTORY;
          record.entry.attributes = ATTRIBUTE_DIRECTORY;
          records_.push_back(record);
          open.push_back(records_.size() - 1);
          totals.push_back(total);
          completes.push_back(complete);
          total = 0;
          complete = true;
        } else {
          record.kind = DiffRecord::Kind::FILE;
          fillOld(record.entry);
          counts_.bytesRemoved += head_.size;
          total += head_.size;
          complete = complete && head_.hasSize;
          records_.push_back(record);
        }
      }
      old_.next(head_);
      if (!open.empty()) passOldLeftOut();
    } while (!open.empty());
    levels_.back().oldTotal += total;
    levels_.back().oldComplete = levels_.back().oldComplete && complete;
  }

  // Passes over the old directory head_ stands on and all beneath it.
  void skipOldDirectory() {
    size_t depth = 0;
    do {
      if (head_.kind == SavedEntry::Kind::DIRECTORY) ++depth;
      if (head_.kind == SavedEntry::Kind::END) --depth;
      old_.next(head_);
    } while (depth > 0 && head_.kind != SavedEntry::Kind::DONE);
  }

  void fillOld(DirEntry& entry) const {
    entry.attributes = head_.hasAttributes ? head_.attributes : ATTRIBUTES_NOT_HELD;
    entry.size = head_.size;
    entry.detailsUnknown = !head_.hasSize;
    entry.lastWriteTime = head_.time;
  }

  // Compares the file of record (the new one) with the old one head_ stands
  // on, in what both hold; true when it changed.
  bool compare(DiffRecord& record) {
    const DirEntry& now = record.entry;
    EntryChange& change = record.change;
    change.sizeChanged = head_.hasSize && !now.detailsUnknown && head_.size != now.size;
    change.timeChanged = head_.time.known() && now.lastWriteTime.known() &&
                         head_.time.seconds() != now.lastWriteTime.seconds();
    change.attributesChanged =
        head_.hasAttributes && (now.attributes & ATTRIBUTES_NOT_HELD) == 0 &&
        (head_.attributes & LETTER_ATTRIBUTES) != (now.attributes & LETTER_ATTRIBUTES);
    if (!change.sizeChanged && !change.timeChanged && !change.attributesChanged) return false;
    change.mark = EntryChange::Mark::CHANGED;
    change.oldSize = head_.size;
    change.oldTime = head_.time;
    change.oldAttributes = head_.attributes;
    ++counts_.changed;
    if (change.sizeChanged && now.size > head_.size) counts_.bytesAdded += now.size - head_.size;
    if (change.sizeChanged && now.size < head_.size) counts_.bytesRemoved += head_.size - now.size;
    return true;
  }

  // Writes the records through the output form, each told whether another of
  // its directory follows.
  void replay(TextOutputFile& output) {
    std::vector<size_t> lastAt(1, NONE);
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].kind == DiffRecord::Kind::END) {
        lastAt.pop_back();
        continue;
      }
      if (lastAt.back() != NONE) records_[lastAt.back()].last = false;
      lastAt.back() = i;
      if (records_[i].kind == DiffRecord::Kind::DIRECTORY) lastAt.push_back(NONE);
    }
    struct Open {
      String directory;
      NativeString nativeDirectory;
      const EntryChange* change;
    };
    const char separator[] = {static_cast<char>(separatorOf(std::string(root_.cStr()))), '\0'};
    const auto nativeSeparator = separatorOf(rootNative_);
    const EntryChange none;
    std::vector<Open> open{{root_, rootNative_, &none}};
    DirScanner scanner;
    for (const DiffRecord& record : records_) {
      if (record.kind == DiffRecord::Kind::END) {
        output_->setChange(open.back().change);
        output_->endDirectory(output, record.total, record.totalComplete);
        open.pop_back();
        continue;
      }
      const Open& parent = open.back();
      const bool isDirectory = record.kind == DiffRecord::Kind::DIRECTORY;
      scanner.standOn(parent.directory, record.entry, record.nativeName);
      output_->setChange(&record.change);
      output_->entry(output, scanner, isDirectory, parent.nativeDirectory, isDirectory);
      output_->entryEnds(output, record.last);
      if (isDirectory) {
        open.push_back({parent.directory + record.entry.name.c_str() + separator,
                        parent.nativeDirectory + record.nativeName + nativeSeparator,
                        &record.change});
      }
    }
    output_->setChange(&rootChange_);
    output_->endDirectory(output, rootTotal_, rootComplete_);
  }

  std::unique_ptr<ReportFormat> output_;
  SavedListing& old_;
  WalkPlan plan_;        // the excludes the old listing is read with
  std::string pattern_;  // UTF-8; empty: every file
  const ReportOptions& options_;
  String root_;
  NativeString rootNative_;
  SavedEntry head_;  // the old listing's next step, in the innermost matched directory
  std::vector<Level> levels_;
  std::deque<DiffRecord> records_;  // grows without moving what it holds
  DiffCounts counts_;
  // The listed directory's totals, new and old, once the walk has left it.
  uint64_t rootTotal_ = 0;
  bool rootComplete_ = true;
  EntryChange rootChange_;
};

}  // namespace

std::unique_ptr<ReportFormat> makeDiffFormat(std::unique_ptr<ReportFormat> output,
                                             SavedListing& old, const ReportOptions& options,
                                             const NativeString& pattern) {
  return std::make_unique<DiffFormat>(std::move(output), old, options, pattern);
}

}  // namespace qv
