// The HTML report: one self-contained UTF-8 page (its style inline, no script,
// nothing fetched), the tree folded by directory with <details> and
// <summary>, so that it folds with scripts off. The columns are the text
// report's; with "f" each file's name links to it in file:// form.
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "base/utf8.h"
#include "report/dir_scanner.h"
#include "report/report_format.h"

namespace qv {

namespace {

// Browsers build elements to a depth of their own (Chromium 512, each level
// of the tree takes three: li, details, ul) and lay them out to another
// (Firefox about 200). Directories deeper than this many levels are not
// nested: each is an item of the deepest list, indented as deep as it is,
// its contents following it, not folded.
constexpr size_t MAX_NESTED_LEVELS = 50;

const char* const PAGE_HEAD[] = {
    "<!DOCTYPE html>",
    "<html lang=\"ja\">",
    "<head>",
    "<meta charset=\"utf-8\">",
    "<meta name=\"generator\" content=\"Quorvel\">",
};
const char* const PAGE_STYLE[] = {
    "<style>",
    "body { font-family: monospace; margin: 1em; }",
    "ul { list-style: none; margin: 0; padding-left: 1.6em; }",
    "summary { cursor: pointer; }",
    ".c { white-space: pre; color: #555; }",
    ".n { margin-top: 1em; color: #555; }",
    "a { color: inherit; }",
    "</style>",
    "</head>",
    "<body>",
};

class HtmlFormat : public ReportFormat {
 public:
  explicit HtmlFormat(const ReportOptions& options)
      : options_(options), columns_(DeferredSizes::Style::COLUMN, options.humanSizes) {}

  void begin(TextOutputFile& output, const String&, NativeView nativeDirectory) override {
    for (const char* line : PAGE_HEAD) output.writeLine({line});
    std::string header = "[";
    appendText(nativeDirectory, header);
    header += ']';
    output.writeLine({"<title>", header, "</title>"});
    for (const char* line : PAGE_STYLE) output.writeLine({line});
    output.writeLine({"<details open><summary>", header, "</summary>"});
    output.writeLine({"<ul>"});
    columns_.enterWithout();
  }

  void entry(TextOutputFile& output, DirScanner& scanner, bool isDirectory,
             NativeView nativeDirectory, bool entered) override {
    line_.clear();
    startItem();
    appendHtmlMark(change_, line_);
    if (isDirectory) {
      // Columns holds the listed directory's level and each nested one's.
      const bool flat = flatLevels_ > 0 || (entered && columns_.depth() > MAX_NESTED_LEVELS);
      const bool open = entered && opensInHtml(change_);
      if (!flat) line_ += open ? "<details open><summary>" : "<details><summary>";
      if (options_.directorySizes) {
        line_ += "<span class=\"c\">";
        columns_.append(output, entered, line_);
        line_ += "</span>";
      } else if (entered) {
        columns_.enterWithout();
      }
      if (entryColumns_ != nullptr && options_.showOwner) appendEntryColumns(true);
      line_ += '[';
      appendText(scanner.nativeName(), line_);
      if (flat) {
        output.writeLine({line_, "]</li>"});
        if (entered) ++flatLevels_;
        return;
      }
      line_ += ']';
      if (change_ != nullptr) appendOldValuesText(*change_, options_, true, line_);
      line_ += "</summary>";
      if (entered) {
        output.writeLine({line_, "<ul>"});
      } else {
        output.writeLine({line_, "</details></li>"});
      }
      return;
    }
    if (options_.showSize || options_.showTime || options_.showAttributes) {
      line_ += "<span class=\"c\">";
      appendFileColumns(scanner, options_, line_);
      line_ += "</span>";
    }
    if (entryColumns_ != nullptr) appendEntryColumns(false);
    if (options_.fileUrl) {
      line_ += "<a href=\"file://";
      // A drive's path, C:\w\, is file:///C:/w/.
      if (!nativeDirectory.empty() && nativeDirectory[0] != '/') line_ += '/';
      appendUrlPath(nativeDirectory, line_);
      appendUrlPath(scanner.nativeName(), line_);
      line_ += "\">";
    }
    appendText(scanner.nativeName(), line_);
    if (options_.fileUrl) line_ += "</a>";
    if (change_ != nullptr) appendOldValuesText(*change_, options_, true, line_);
    line_ += "</li>";
    output.writeLine({line_});
  }

  void endDirectory(TextOutputFile& output, uint64_t total, bool complete) override {
    columns_.leave(output, total, complete);
    if (flatLevels_ > 0) {
      --flatLevels_;
      return;
    }
    output.writeLine({"</ul></details>", columns_.depth() == 0 ? "" : "</li>"});
  }

  bool patchesLines() const override { return options_.directorySizes; }

  void end(TextOutputFile& output, const WalkCounts& counts) override {
    // The page has always shown the counts ungrouped.
    std::string line = "<p class=\"n\">";
    appendCountsText(counts, false, sumsFileSizes(options_), true, line);
    line += "</p>";
    output.writeLine({line});
    output.writeLine({"</body>"});
    output.writeLine({"</html>"});
  }

  void endDiff(TextOutputFile& output, const DiffCounts& counts) override {
    std::string line = "<p class=\"n\">";
    appendDiffCountsText(counts, true, line);
    output.writeLine({line, "</p>"});
    output.writeLine({"</body>"});
    output.writeLine({"</html>"});
  }

 private:
  // The owner columns and a file's checksum, as the text report has them.
  void appendEntryColumns(bool isDirectory) {
    line_ += "<span class=\"c\">";
    if (options_.showOwner) {
      appendOwnerColumns(
          entryColumns_->ownership,
          [](const NativeString& name, std::string& text) { appendText(name, text); }, line_);
    }
    if (!isDirectory && options_.hash != HashKind::NONE) {
      appendHashColumn(entryColumns_->hash, options_.hash, line_);
    }
    line_ += "</span>";
  }

  // A name as the page shows it: its characters escaped, a control
  // character as "?" as in the text report, a byte that is no UTF-8
  // character as U+FFFD.
  static void appendText(NativeView native, std::string& line) {
    std::string utf8;
    appendNativeAsUtf8(native, utf8);
    for (size_t i = 0; i < utf8.size();) {
      uint32_t ch;
      size_t length = decodeUtf8(utf8, i, ch);
      if (length == 0) {
        line += u8"\uFFFD";
        ++i;
        continue;
      }
      switch (ch) {
        case '&':
          line += "&amp;";
          break;
        case '<':
          line += "&lt;";
          break;
        case '>':
          line += "&gt;";
          break;
        case '"':
          line += "&quot;";
          break;
        case '\'':
          line += "&#39;";
          break;
        default:
          if (ch < 0x20 || ch == 0x7F) {
            line += '?';
          } else {
            line.append(utf8, i, length);
          }
      }
      i += length;
    }
  }

  // Native bytes as a URL path: the separator as "/", every byte but the
  // unreserved ones percent-encoded, so that the link names the file exactly.
  static void appendUrlPath(NativeView native, std::string& line) {
    std::string utf8;
    appendNativeAsUtf8(native, utf8);
    static const char HEX[] = "0123456789ABCDEF";
    for (char c : utf8) {
      auto b = static_cast<unsigned char>(c);
      if (c == PATH_SEPARATOR) {
        line += '/';
      } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                 b == '-' || b == '.' || b == '_' || b == '~' || b == '/' || b == ':') {
        line += c;
      } else {
        line += '%';
        line += HEX[b >> 4];
        line += HEX[b & 0xF];
      }
    }
  }

  const ReportOptions& options_;
  // Opens an entry's item, indented by the levels written flat.
  void startItem() {
    if (flatLevels_ == 0) {
      line_ += "<li>";
      return;
    }
    size_t tenths = flatLevels_ * 16;
    line_ += "<li style=\"margin-left: " + std::to_string(tenths / 10) + '.' +
             std::to_string(tenths % 10) + "em\">";
  }

  std::string line_;
  size_t flatLevels_ = 0;  // the open directories written flat, the deepest
  DeferredSizes columns_;  // the open directories' size columns
};

}  // namespace

std::unique_ptr<ReportFormat> makeHtmlFormat(const ReportOptions& options) {
  return std::make_unique<HtmlFormat>(options);
}

}  // namespace qv
