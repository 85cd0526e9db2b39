// The text report: the tree, each entry on a line after the glyphs that draw
// its place, or the path list, one full path per file; code page 932 or, with
// utf8, UTF-8. A header line names the listed directory; the summary line,
// when asked for, ends the report.
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "report/dir_scanner.h"
#include "report/report_format.h"

namespace qv {

namespace {

// The glyphs of the tree drawing in the report's encoding.
struct Glyphs {
  const char* branch;      // an entry with a successor
  const char* last;        // the last entry
  const char* continuing;  // below a directory with a successor
  const char* blank;       // below the last directory
};

constexpr Glyphs CP932_GLYPHS{GLYPH_BRANCH, GLYPH_LAST, GLYPH_CONTINUE, GLYPH_BLANK};
constexpr Glyphs UTF8_GLYPHS{UTF8_GLYPH_BRANCH, UTF8_GLYPH_LAST, UTF8_GLYPH_CONTINUE,
                             UTF8_GLYPH_BLANK};

class TextFormat : public ReportFormat {
 public:
  explicit TextFormat(const ReportOptions& options)
      : options_(options),
        glyphs_(options.utf8 ? UTF8_GLYPHS : CP932_GLYPHS),
        sizeColumns_(DeferredSizes::Style::COLUMN, options.humanSizes) {}

  void begin(TextOutputFile& output, const String& directory, NativeView nativeDirectory) override {
    std::string header = "[";
    if (options_.utf8) {
      std::string shown;
      appendNativeAsUtf8(nativeDirectory, shown);
      appendShownUtf8(shown, header);
    } else {
      appendShown(directory.cStr(), header);
    }
    header += ']';
    output.writeLine({header});
    enterLevel(String(), false);
  }

  void entry(TextOutputFile&, DirScanner& scanner, bool isDirectory, NativeView nativeDirectory,
             bool entered) override {
    isDirectory_ = isDirectory;
    entered_ = entered;
    text_.clear();
    // A diff's mark stands where the walk's line has a space before its columns.
    mark_.clear();
    if (change_ != nullptr) {
      mark_ += MARKS[static_cast<int>(change_->mark)];
      mark_ += ' ';
    }
    if (!isDirectory && (options_.showSize || options_.showTime || options_.showAttributes ||
                         entryColumns_ != nullptr)) {
      if (change_ == nullptr) text_ += ' ';
      appendFileColumns(scanner, options_, text_);
    }
    if (entryColumns_ != nullptr) {
      if (options_.showOwner) {
        appendOwnerColumns(
            entryColumns_->ownership,
            [this](const NativeString& name, std::string& text) { appendShownName(name, text); },
            text_);
      }
      if (!isDirectory && options_.hash != HashKind::NONE) {
        appendHashColumn(entryColumns_->hash, options_.hash, text_);
      }
    }
    if (options_.pathList) {
      appendDirectory(scanner, nativeDirectory, text_);
      appendName(scanner, text_);
    } else if (isDirectory) {
      text_ += '[';
      appendName(scanner, text_);
      text_ += ']';
      appendOldValues();
      return;
    } else {
      appendName(scanner, text_);
    }
    if (options_.fileUrl) {
      text_ += "  file://";
      appendDirectory(scanner, nativeDirectory, text_);
      appendName(scanner, text_);
    }
    appendOldValues();
  }

  // The line waits for this: its glyph, and the indentation of a directory's
  // contents, depend on whether another entry follows.
  void entryEnds(TextOutputFile& output, bool last) override {
    const String& prefix = prefixes_.back();
    if (options_.pathList) {
      // The list has lines of files only.
      if (!isDirectory_) output.writeLine({mark_, text_});
      if (entered_) enterLevel(String(), false);
      return;
    }
    line_.assign(prefix.cStr(), prefix.length());
    line_ += last ? glyphs_.last : glyphs_.branch;
    line_ += mark_;
    const bool sized = isDirectory_ && options_.directorySizes;
    const bool owned = isDirectory_ && options_.showOwner && entryColumns_ != nullptr;
    if ((sized || owned) && mark_.empty()) line_ += ' ';
    if (sized) sizeColumns_.append(output, entered_, line_);
    line_ += text_;
    output.writeLine({line_});
    if (entered_) enterLevel(prefix + (last ? glyphs_.blank : glyphs_.continuing), sized);
  }

  void endDirectory(TextOutputFile& output, uint64_t total, bool complete) override {
    sizeColumns_.leave(output, total, complete);
    prefixes_.pop_back();
  }

  // A path list has no directory lines to carry a total.
  bool patchesLines() const override { return options_.directorySizes && !options_.pathList; }

  void end(TextOutputFile& output, const WalkCounts& counts) override {
    if (!options_.summary) return;
    std::string line;
    appendCountsText(counts, true, true, options_.utf8, line);
    output.writeLine({line});
  }

  void endDiff(TextOutputFile& output, const DiffCounts& counts) override {
    if (!options_.summary) return;
    std::string line;
    appendDiffCountsText(counts, options_.utf8, line);
    output.writeLine({line});
  }

 private:
  static constexpr const char MARKS[] = " +-~";  // by EntryChange::Mark

  // After a diff's changed entry, the old values of what changed.
  void appendOldValues() {
    if (change_ != nullptr) appendOldValuesText(*change_, options_, options_.utf8, text_);
  }

  // Enters the directory written last, whose contents are indented by prefix;
  // sized: its line has a size column, which sizeColumns_ already holds.
  void enterLevel(String prefix, bool sized) {
    prefixes_.push_back(std::move(prefix));
    if (!sized) sizeColumns_.enterWithout();
  }

  void appendName(DirScanner& scanner, std::string& text) const {
    if (!options_.utf8) {
      appendShown(scanner.name(), text);
      return;
    }
    appendShownName(scanner.nativeName(), text);
  }

  // A native name in the report's encoding, control characters as "?".
  void appendShownName(NativeView native, std::string& text) const {
    std::string name;
    if (options_.utf8) {
      appendNativeAsUtf8(native, name);
      appendShownUtf8(name, text);
    } else {
      appendNativeAsCp932(native, name);
      appendShown(name, text);
    }
  }

  void appendDirectory(DirScanner& scanner, NativeView nativeDirectory, std::string& text) const {
    if (!options_.utf8) {
      appendShown(scanner.directory().cStr(), text);
      return;
    }
    std::string directory;
    appendNativeAsUtf8(nativeDirectory, directory);
    appendShownUtf8(directory, text);
  }

  const ReportOptions& options_;
  const Glyphs glyphs_;
  DeferredSizes sizeColumns_;     // the open directories' size columns
  std::vector<String> prefixes_;  // the indentation of each open directory's contents
  // The entry given to entry(), until its line is written.
  std::string text_;
  std::string mark_;  // a diff's mark and a space; empty for a report that is no diff
  bool isDirectory_ = false;
  bool entered_ = false;
  std::string line_;
};

}  // namespace

std::unique_ptr<ReportFormat> makeTextFormat(const ReportOptions& options) {
  return std::make_unique<TextFormat>(options);
}

}  // namespace qv
