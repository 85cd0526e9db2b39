// The CSV report: one row per listed entry, in the walk's order, after a
// header row; code page 932 with CR LF, or UTF-8 with a byte-order mark.
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "report/dir_scanner.h"
#include "report/report_format.h"

namespace qv {

namespace {

class CsvFormat : public ReportFormat {
 public:
  explicit CsvFormat(const ReportOptions& options)
      : options_(options), totals_(DeferredSizes::Style::CSV_FIELD, false) {}

  void begin(TextOutputFile& output, const String&, NativeView) override {
    const char* header = options_.utf8 ? u8"パス,名前,種類,サイズ,更新日時,属性"
                                       : "パス,名前,種類,サイズ,更新日時,属性";
    // A diff's state leads each row, the old values of what changed end it.
    const bool diff = !options_.diffListing.empty();
    const char* state = !diff ? "" : options_.utf8 ? u8"状態," : "状態,";
    const char* old = !diff           ? ""
                      : options_.utf8 ? u8",旧サイズ,旧更新日時,旧属性"
                                      : ",旧サイズ,旧更新日時,旧属性";
    // Without the mark a spreadsheet on Windows reads UTF-8 as its code page.
    std::string extra;
    if (options_.showOwner)
      extra += options_.utf8 ? u8",所有者,グループ,モード" : ",所有者,グループ,モード";
    if (options_.hash != HashKind::NONE) extra += options_.utf8 ? u8",ハッシュ" : ",ハッシュ";
    output.writeLine({options_.utf8 ? "\xEF\xBB\xBF" : "", state, header, extra, old});
    totals_.enterWithout();
  }

  void entry(TextOutputFile& output, DirScanner& scanner, bool isDirectory,
             NativeView nativeDirectory, bool entered) override {
    // A path list has rows of files only.
    if (isDirectory && options_.pathList) {
      if (entered) totals_.enterWithout();
      return;
    }
    std::string_view directory, name;
    if (options_.utf8) {
      utf8Directory_.clear();
      appendNativeAsUtf8(nativeDirectory, utf8Directory_);
      utf8Name_.clear();
      appendNativeAsUtf8(scanner.nativeName(), utf8Name_);
      directory = utf8Directory_;
      name = utf8Name_;
    } else {
      directory = scanner.directory().cStr();
      name = scanner.name();
    }
    row_.clear();
    if (change_ != nullptr) {
      row_ += STATES[static_cast<int>(change_->mark)][options_.utf8 ? 1 : 0];
      row_ += ',';
    }
    // The path is one field: directory and name, quoted together.
    appendField(directory, name);
    row_ += ',';
    appendField(std::string_view(), name);
    row_ += ',';
    if (isDirectory) {
      row_ += options_.utf8 ? u8"ディレクトリ" : "ディレクトリ";
      row_ += ',';
      if (options_.directorySizes) {
        totals_.append(output, entered, row_);
      } else if (entered) {
        totals_.enterWithout();
      }
      row_ += ",,";
    } else {
      row_ += options_.utf8 ? u8"ファイル" : "ファイル";
      row_ += ',';
      // A size that could not be read is no 0: the field stays empty.
      if (options_.showSize && scanner.hasSize()) row_ += std::to_string(scanner.size());
      row_ += ',';
      if (options_.showTime) {
        SystemTime time;
        scanner.time(time, FileTimeKind::LastWrite);
        appendLocalTime(time, row_);
      }
      row_ += ',';
      if (options_.showAttributes) appendAttributeLetters(scanner.attributes(), row_);
    }
    if (options_.showOwner) appendOwnerFields();
    if (options_.hash != HashKind::NONE) {
      row_ += ',';
      if (entryColumns_ != nullptr) row_ += entryColumns_->hash;
    }
    if (change_ != nullptr) appendOldFields(*change_);
    output.writeLine({row_});
  }

  void endDirectory(TextOutputFile& output, uint64_t total, bool complete) override {
    totals_.leave(output, total, complete);
  }

  bool patchesLines() const override { return options_.directorySizes; }

  void end(TextOutputFile&, const WalkCounts&) override {}

 private:
  // The owner, group and mode fields, each after a comma; names quoted and
  // marked as any field. A listing read back from a saved report has none.
  void appendOwnerFields() {
    if (entryColumns_ == nullptr) {
      row_ += ",,,";
      return;
    }
    const Ownership& ownership = entryColumns_->ownership;
    for (const NativeString* name : {&ownership.owner, &ownership.group}) {
      std::string text;
      if (options_.utf8) {
        appendNativeAsUtf8(*name, text);
      } else {
        appendNativeAsCp932(*name, text);
      }
      row_ += ',';
      appendField(std::string_view(), text);
    }
    row_ += ',';
    appendField(std::string_view(), ownership.mode);
  }

  // A diff's 状態 by EntryChange::Mark, code page 932 and UTF-8.
  static constexpr const char* STATES[][2] = {
      {"", ""}, {"追加", u8"追加"}, {"削除", u8"削除"}, {"変更", u8"変更"}};

  // 旧サイズ, 旧更新日時 and 旧属性: the old values of what changed, and a
  // directory's old total with "du".
  void appendOldFields(const EntryChange& change) {
    row_ += ',';
    if (change.sizeChanged) row_ += std::to_string(change.oldSize);
    if (change.hasOldTotal && change.oldTotalComplete) row_ += std::to_string(change.oldTotal);
    row_ += ',';
    if (change.timeChanged) {
      SystemTime time;
      toLocalTime(change.oldTime, time);
      appendLocalTime(time, row_);
    }
    row_ += ',';
    if (change.attributesChanged) appendAttributeLetters(change.oldAttributes, row_);
  }

  // Appends the field head + tail. A field with a comma, a quote or a line
  // break is quoted, its quotes doubled. One that a spreadsheet would run as
  // a formula (its first character "=", "+", "-", "@", or a tab or line break
  // it may skip before one) gets a "'" in front, which keeps it text; so does
  // one that starts with "'" itself, so that a reader takes exactly one "'"
  // off every field that starts with one. The bytes looked for are never the
  // second byte of a double-byte character.
  void appendField(std::string_view head, std::string_view tail) {
    std::string_view first = head.empty() ? tail : head;
    bool formula =
        !first.empty() && std::string_view("=+-@'\t\r\n").find(first[0]) != std::string_view::npos;
    const char* const special = ",\"\r\n";
    bool quoted = head.find_first_of(special) != std::string_view::npos ||
                  tail.find_first_of(special) != std::string_view::npos;
    if (quoted) row_ += '"';
    if (formula) row_ += '\'';
    for (std::string_view part : {head, tail}) {
      if (!quoted) {
        row_ += part;
        continue;
      }
      for (char c : part) {
        if (c == '"') row_ += '"';
        row_ += c;
      }
    }
    if (quoted) row_ += '"';
  }

  const ReportOptions& options_;
  std::string row_;
  std::string utf8Directory_, utf8Name_;  // with utf8: the entry's path
  DeferredSizes totals_;                  // the open directories' totals
};

}  // namespace

std::unique_ptr<ReportFormat> makeCsvFormat(const ReportOptions& options) {
  return std::make_unique<CsvFormat>(options);
}

}  // namespace qv
