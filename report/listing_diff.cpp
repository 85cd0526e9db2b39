// The diff: a ReportFormat that takes the new listing's entries as a walk
// hands them over and reads the old listing in step, the way a merge of two
// ordered streams goes, directory by directory. Both are in the order of
// listedBefore (the walk is made to go by name), directories before files.
// What differs is kept as records, with the directories leading to it, and
// written through the output form once the walk is done: the text tree needs
// to know whether another entry of a directory follows, which only the end
// of the diff tells. Neither listing is held, only what differs.
#include <algorithm>
#include <cstring>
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

// The records of a diff, each packed into a few bytes (fixed fields, then
// the names) in blocks that never move: what a diff holds grows with what
// differs, and this keeps it small. A record is known by its offset.
class RecordStore {
 public:
  // Appends record; returns its offset.
  size_t push(const DiffRecord& record) {
    const size_t at = size_;
    const EntryChange& change = record.change;
    put<uint8_t>(static_cast<uint8_t>(record.kind));
    put<uint8_t>(static_cast<uint8_t>(change.mark));
    put<uint8_t>(flagsOf(record));
    if (record.kind == DiffRecord::Kind::FILE) {
      put<uint32_t>(record.entry.attributes);
      put<uint64_t>(record.entry.size);
      put<int64_t>(record.entry.lastWriteTime.ticks);
      if (change.mark == EntryChange::Mark::CHANGED) {
        put<uint64_t>(change.oldSize);
        put<int64_t>(change.oldTime.ticks);
        put<uint32_t>(change.oldAttributes);
      }
    } else {
      put<uint64_t>(record.total);
      if (record.kind == DiffRecord::Kind::END) return at;
      put<uint64_t>(change.oldTotal);
    }
    putNames(record);
    return at;
  }

  // Reads the record at at into record; returns the offset of the next.
  size_t read(size_t at, DiffRecord& record) const {
    record = DiffRecord();
    EntryChange& change = record.change;
    record.kind = static_cast<DiffRecord::Kind>(get<uint8_t>(at));
    change.mark = static_cast<EntryChange::Mark>(get<uint8_t>(at));
    setFlags(get<uint8_t>(at), record);
    if (record.kind == DiffRecord::Kind::FILE) {
      record.entry.attributes = get<uint32_t>(at);
      record.entry.size = get<uint64_t>(at);
      record.entry.lastWriteTime.ticks = get<int64_t>(at);
      if (change.mark == EntryChange::Mark::CHANGED) {
        change.oldSize = get<uint64_t>(at);
        change.oldTime.ticks = get<int64_t>(at);
        change.oldAttributes = get<uint32_t>(at);
      }
    } else {
      record.total = get<uint64_t>(at);
      if (record.kind == DiffRecord::Kind::END) return at;
      change.oldTotal = get<uint64_t>(at);
      record.entry.attributes = ATTRIBUTE_DIRECTORY;
    }
    getNames(at, record);
    return at;
  }

  // Writes the flags of record, and a directory's totals, over those of the
  // record at at: a directory's as it ends, or one that turned out not to be
  // the last of its directory.
  void update(size_t at, const DiffRecord& record) {
    const uint8_t flags = flagsOf(record);
    copyIn(at + 2, &flags, sizeof flags);
    if (record.kind != DiffRecord::Kind::DIRECTORY) return;
    const uint64_t totals[] = {record.total, record.change.oldTotal};
    copyIn(at + 3, totals, sizeof totals);
  }

  size_t size() const { return size_; }

 private:
  static constexpr size_t BLOCK = 64 * 1024;

  static uint8_t flagsOf(const DiffRecord& record) {
    const EntryChange& change = record.change;
    return static_cast<uint8_t>(record.last | record.entry.detailsUnknown << 1 |
                                change.sizeChanged << 2 | change.timeChanged << 3 |
                                change.attributesChanged << 4 | change.hasOldTotal << 5 |
                                change.oldTotalComplete << 6 | record.totalComplete << 7);
  }

  static void setFlags(uint8_t flags, DiffRecord& record) {
    EntryChange& change = record.change;
    record.last = (flags & 1) != 0;
    record.entry.detailsUnknown = (flags & 2) != 0;
    change.sizeChanged = (flags & 4) != 0;
    change.timeChanged = (flags & 8) != 0;
    change.attributesChanged = (flags & 16) != 0;
    change.hasOldTotal = (flags & 32) != 0;
    change.oldTotalComplete = (flags & 64) != 0;
    record.totalComplete = (flags & 128) != 0;
  }

  void copyIn(size_t at, const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
      size_t part = std::min(length, BLOCK - at % BLOCK);
      std::memcpy(blocks_[at / BLOCK].get() + at % BLOCK, bytes, part);
      at += part;
      bytes += part;
      length -= part;
    }
  }

  void copyOut(size_t at, void* data, size_t length) const {
    char* bytes = static_cast<char*>(data);
    while (length > 0) {
      size_t part = std::min(length, BLOCK - at % BLOCK);
      std::memcpy(bytes, blocks_[at / BLOCK].get() + at % BLOCK, part);
      at += part;
      bytes += part;
      length -= part;
    }
  }

  void append(const void* data, size_t length) {
    while (blocks_.size() * BLOCK < size_ + length) {
      blocks_.push_back(std::make_unique<char[]>(BLOCK));
    }
    copyIn(size_, data, length);
    size_ += length;
  }

  template <typename Value>
  void put(Value value) {
    append(&value, sizeof value);
  }

  template <typename Value>
  Value get(size_t& at) const {
    Value value;
    copyOut(at, &value, sizeof value);
    at += sizeof value;
    return value;
  }

  // The native name, then the shown one unless it is the same bytes (a
  // name of ASCII and of UTF-8 that is its own code page 932 text, on POSIX).
  void putNames(const DiffRecord& record) {
    const NativeString& native = record.nativeName;
    const std::string& shown = record.entry.name;
    put<uint16_t>(static_cast<uint16_t>(native.size()));
    append(native.data(), native.size() * sizeof(NativeString::value_type));
    const bool same = sizeof(NativeString::value_type) == 1 && shown.size() == native.size() &&
                      std::memcmp(shown.data(), native.data(), shown.size()) == 0;
    put<uint16_t>(same ? SAME_NAME : static_cast<uint16_t>(shown.size()));
    if (!same) append(shown.data(), shown.size());
  }

  void getNames(size_t& at, DiffRecord& record) const {
    NativeString& native = record.nativeName;
    native.resize(get<uint16_t>(at));
    const size_t length = native.size() * sizeof(NativeString::value_type);
    copyOut(at, &native[0], length);
    at += length;
    const uint16_t shown = get<uint16_t>(at);
    if (shown == SAME_NAME) {
      record.entry.name.resize(length);
      std::memcpy(&record.entry.name[0], native.data(), length);
      return;
    }
    record.entry.name.resize(shown);
    copyOut(at, &record.entry.name[0], shown);
    at += shown;
  }

  static constexpr uint16_t SAME_NAME = 0xFFFF;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0;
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

  bool patchesLines() const override { return output_->patchesLines(); }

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
        const size_t at = records_.push(record);
        if (entered) {
          openLevel(false, at);
        } else {
          records_.push(endRecord(0, true));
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
      records_.push(record);
      return;
    }
    if (compare(record)) {
      recordLeading();
      records_.push(record);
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
      DiffRecord directory;
      records_.read(level.record, directory);
      directory.total = total;
      directory.totalComplete = complete;
      if (level.matched && options_.directorySizes) {
        directory.change.hasOldTotal = true;
        directory.change.oldTotal = level.oldTotal;
        directory.change.oldTotalComplete = level.oldComplete;
      }
      records_.update(level.record, directory);
      records_.push(endRecord(total, complete));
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
      level.record = records_.push(level.pending);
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
        DiffRecord directory;
        records_.read(open.back(), directory);
        directory.total = total;
        directory.totalComplete = complete;
        records_.update(open.back(), directory);
        records_.push(endRecord(total, complete));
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
          open.push_back(records_.push(record));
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
          records_.push(record);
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
    DiffRecord record;
    for (size_t at = 0; at < records_.size();) {
      const size_t next = records_.read(at, record);
      if (record.kind == DiffRecord::Kind::END) {
        lastAt.pop_back();
      } else {
        if (lastAt.back() != NONE) {
          DiffRecord before;
          records_.read(lastAt.back(), before);
          before.last = false;
          records_.update(lastAt.back(), before);
        }
        lastAt.back() = at;
        if (record.kind == DiffRecord::Kind::DIRECTORY) lastAt.push_back(NONE);
      }
      at = next;
    }
    struct Open {
      String directory;
      NativeString nativeDirectory;
      EntryChange change;
    };
    const char separator[] = {static_cast<char>(separatorOf(std::string(root_.cStr()))), '\0'};
    const auto nativeSeparator = separatorOf(rootNative_);
    std::vector<Open> open{{root_, rootNative_, EntryChange()}};
    DirScanner scanner;
    for (size_t at = 0; at < records_.size();) {
      at = records_.read(at, record);
      if (record.kind == DiffRecord::Kind::END) {
        output_->setChange(&open.back().change);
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
                        record.change});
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
  RecordStore records_;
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
