// A ReportFormat writes a report in one form: the text tree or path list
// (text_writer.cpp), CSV for a spreadsheet (csv_writer.cpp), one JSON document
// (json_writer.cpp) or a page to browse (html_writer.cpp). The walk hands it
// the entries in its order and tells it where each directory's contents end;
// it writes them through the walk's TextOutputFile, which it borrows for each
// call. It keeps only what the open directories of the current path need, so
// that its memory does not grow with the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.h"
#include "report/owner_names.h"
#include "report/report_writer.h"

namespace qv {

class DirScanner;
class SavedListing;
class TextOutputFile;

// What the walk reads of an entry beyond its listing when the options ask:
// a file's checksum and an entry's owner. Filled before each entry().
struct EntryColumns {
  std::string hash;     // lower-case hex; empty for none (a directory, an unreadable file)
  Ownership ownership;  // empty where not known
};

// What a diff says of one entry of its report, told to the form before the
// entry (and before the end of a directory's contents).
struct EntryChange {
  enum class Mark { NONE, ADDED, REMOVED, CHANGED };
  Mark mark = Mark::NONE;  // NONE: a directory leading to what changed
  // A file's details that differ, and their old values.
  bool sizeChanged = false;
  bool timeChanged = false;
  bool attributesChanged = false;
  uint64_t oldSize = 0;
  Time oldTime;
  uint32_t oldAttributes = 0;
  // A directory in both listings, with "du": its old total.
  bool hasOldTotal = false;
  uint64_t oldTotal = 0;
  bool oldTotalComplete = true;
};

// What a diff found: entries added, removed and changed, and the bytes that
// came and went (added files and the growth of changed ones; removed files
// and the shrinking of changed ones).
struct DiffCounts {
  uint64_t added = 0;
  uint64_t removed = 0;
  uint64_t changed = 0;
  uint64_t bytesAdded = 0;
  uint64_t bytesRemoved = 0;
};

// An entry given by a saved listing that holds no attribute letters, so that
// a diff does not take its attributes for none.
constexpr uint32_t ATTRIBUTES_NOT_HELD = 0x80000000;

class ReportFormat {
 public:
  virtual ~ReportFormat() = default;

  // Has the form read the checksum and owner of each entry from columns,
  // which the walk fills before each entry(); null when neither is asked for.
  void setEntryColumns(const EntryColumns* columns) { entryColumns_ = columns; }

  // A diff's word on the entry given next, or on the directory ended next;
  // null (the default) for a report that is no diff. Kept by the caller.
  void setChange(const EntryChange* change) { change_ = change; }

  // Writes what comes after the entries of a diff, in place of end(). A form
  // that writes no diff has nothing to add.
  virtual void endDiff(TextOutputFile& /*output*/, const DiffCounts& /*counts*/) {}

  // Writes what comes before the entries. directory is the listed directory,
  // code page 932, and nativeDirectory the same path in the platform's own
  // bytes; both end in the separator.
  virtual void begin(TextOutputFile& output, const String& directory,
                     NativeView nativeDirectory) = 0;

  // Writes the entry the scanner stands on, or (the text tree) makes its
  // line ready for entryEnds(). nativeDirectory is the directory holding it
  // in the platform's own bytes, ending in the separator. A directory that
  // is entered has its contents next and then endDirectory(); one that is
  // not (below the depth limit) is complete.
  virtual void entry(TextOutputFile& output, DirScanner& scanner, bool isDirectory,
                     NativeView nativeDirectory, bool entered) = 0;

  // Told once the walk has moved past the entry last given to entry(), before
  // anything beneath it: last is true when no other entry of its directory
  // follows. The text tree, whose glyphs say so, writes its line here.
  virtual void entryEnds(TextOutputFile& /*output*/, bool /*last*/) {}

  // Ends the contents of the directory entered last (the listed directory
  // comes last). total: the size of the files listed beneath it, at every
  // level, when directorySizes asks for it; complete is false when the size
  // of one of them could not be read, and total is then a lower bound.
  virtual void endDirectory(TextOutputFile& output, uint64_t total, bool complete) = 0;

  // Writes what comes after the entries: counts is what the walk listed.
  virtual void end(TextOutputFile& output, const WalkCounts& counts) = 0;

  // Whether the form writes into lines it has already written (a
  // directory's total, once its subtree is done), which a pipe cannot take.
  virtual bool patchesLines() const { return false; }

 protected:
  const EntryChange* change_ = nullptr;
  const EntryColumns* entryColumns_ = nullptr;  // set by the walk before it starts
};

// The writer of options.format, reading options while it lives.
std::unique_ptr<ReportFormat> makeReportFormat(const ReportOptions& options);

// The writers of each form, for makeReportFormat().
std::unique_ptr<ReportFormat> makeTextFormat(const ReportOptions& options);
std::unique_ptr<ReportFormat> makeCsvFormat(const ReportOptions& options);
std::unique_ptr<ReportFormat> makeJsonFormat(const ReportOptions& options);
std::unique_ptr<ReportFormat> makeHtmlFormat(const ReportOptions& options);

// The form of a diff: takes the new listing's entries (a walk's, or a saved
// listing's), compares them with those of old in step, and has output write
// what differs, with the directories leading to it. The old listing's
// entries that options' excludes or pattern (native) leave out are passed
// over, as the walk passes over them. Keeps old and output.
std::unique_ptr<ReportFormat> makeDiffFormat(std::unique_ptr<ReportFormat> output,
                                             SavedListing& old, const ReportOptions& options,
                                             const NativeString& pattern);

// Helpers the forms share.

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);

// The separator that the paths beneath root (a listed directory, ending in
// its separator) use: a saved listing made on the other system keeps its own.
template <typename Text>
typename Text::value_type separatorOf(const Text& root) {
  if (!root.empty() && (root.back() == '/' || root.back() == '\\')) return root.back();
  return static_cast<typename Text::value_type>(PATH_SEPARATOR);
}

// True when the walk adds up the files' sizes in WalkCounts::bytes and notes
// those it could not read: for the summary, and in the forms other programs
// read also for a size or total they show.
bool sumsFileSizes(const ReportOptions& options);

// Appends time as local time in RFC 3339 with the offset from UTC that the
// local time has then: 2002-10-14T09:05:03+09:00; as UTC (1887-06-01T00:00:00Z)
// when the offset has seconds or the local year is past 9999. False,
// appending nothing, when it does not convert or its year in UTC is past 9999.
bool appendIsoTime(Time time, std::string& text);

// Appends what a report's last line says of counts: "3 ディレクトリ、12
// ファイル、4,096 バイト", the byte sum only with withBytes and "以上" after
// it when a size could not be read. groupCounts groups the counts of
// directories and files by ","; utf8 chooses UTF-8 over code page 932.
void appendCountsText(const WalkCounts& counts, bool groupCounts, bool withBytes, bool utf8,
                      std::string& text);

// Appends a name as a form shows it (converted, escaped).
using NameAppender = std::function<void(const NativeString& name, std::string& text)>;

// Appends the owner columns of the text and HTML forms, each followed by two
// spaces: on POSIX the mode, then the owner and group names each padded to 8
// columns; on Windows the owner. Names go through appendName.
void appendOwnerColumns(const Ownership& ownership, const NameAppender& appendName,
                        std::string& text);

// Appends the checksum column of the text and HTML forms: hash, or as many
// spaces as a checksum of kind has digits when there is none, then two spaces.
void appendHashColumn(const std::string& hash, HashKind kind, std::string& text);
// Appends what a diff's last line says of counts: "追加 3、削除 2、変更 1
// (+1,234 バイト、-567 バイト)"; utf8 chooses UTF-8 over code page 932.
void appendDiffCountsText(const DiffCounts& counts, bool utf8, std::string& text);

// Appends what a diff says after an entry that changed: "  (旧 サイズ 6、
// 更新日時 2002/10/14 09:05:03、属性 A)", the old values of what changed
// (sizes as options show them), or after a directory with "du" its old
// total ("  (旧 合計 1,234)"); nothing when there is neither. utf8 chooses
// UTF-8 over code page 932.
void appendOldValuesText(const EntryChange& change, const ReportOptions& options, bool utf8,
                         std::string& text);

// The page's side of a diff (html_diff.cpp). appendHtmlMark appends the
// mark of change in front of an entry (nothing without a diff);
// opensInHtml says whether a directory's folder is open: those leading to a
// change are, an added or removed one is folded.
void appendHtmlMark(const EntryChange* change, std::string& line);
bool opensInHtml(const EntryChange* change);

// The size columns of the directories on the walk's path, in a report that
// writes a directory's line before its subtree: the line gets a blank column
// of fixed width, and once the subtree is written its total goes into the
// blank (TextOutputFile::patch). One entry per open directory.
class DeferredSizes {
 public:
  // COLUMN: the size column (appendSizeColumn), in 1,024 steps when wider,
  // "+" after a lower bound. CSV_FIELD: the digits right-aligned in 20
  // places, blank for a lower bound.
  enum class Style { COLUMN, CSV_FIELD };
  DeferredSizes(Style style, bool human) : style_(style), human_(human) {}

  // Enters a directory whose line has no column (the listed one, or a
  // report without the column).
  void enterWithout() { columnsAt_.push_back(NO_COLUMN); }

  // Appends the column of a directory's line to line, which output writes
  // next. One that is entered gets the blank and is entered; one that is
  // not has nothing listed beneath it and shows 0.
  void append(const TextOutputFile& output, bool entered, std::string& line);

  // Leaves the directory entered last, filling its blank, if it has one,
  // with total (complete is false when total is only a lower bound).
  void leave(TextOutputFile& output, uint64_t total, bool complete);

  // The directories entered and not yet left.
  size_t depth() const { return columnsAt_.size(); }

 private:
  static constexpr uint64_t NO_COLUMN = ~0ULL;

  void appendValue(uint64_t total, bool complete, std::string& text) const;

  const Style style_;
  const bool human_;
  std::vector<uint64_t> columnsAt_;  // where each open directory's blank is in the report
};

}  // namespace qv
