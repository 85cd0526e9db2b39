// The HTML report: self-contained UTF-8 pages (their style inline, nothing
// fetched), the tree folded by directory with <details> and <summary>, so
// that it folds with scripts off. The columns are the text report's, placed
// at the page's left edge at every depth, the tree beside them; with "f" each
// file's name links to it in file:// form. With "search" an inline script
// adds a search box. A large tree is written as numbered pages beside an
// index page (report/html_pages.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/text_output_file.h"
#include "base/utf8.h"
#include "report/dir_scanner.h"
#include "report/html_pages.h"
#include "report/report_format.h"

namespace qv {

namespace {

// Browsers build elements to a depth of their own (Chromium 512, each level
// of the tree takes three: li, details, ul) and lay them out to another
// (Firefox about 200). Directories deeper than this many levels are not
// nested: each is an item of the deepest list, indented as deep as it is,
// its contents following it, not folded.
constexpr size_t MAX_NESTED_LEVELS = 50;

// The widths of the columns, in characters, each with its two spaces.
constexpr size_t SIZE_COLUMN = 16;
constexpr size_t TIME_COLUMN = 21;
constexpr size_t ATTRIBUTES_COLUMN = 6;

// Names a page's name list holds in one call at most.
constexpr size_t NAMES_PER_CALL = 500;

// With du each directory's line draws its share of its parent's total as a
// bar, after the size column: an element whose width is written once the
// parent is done ("width:" and five characters, " 42.1"). The bars waiting
// for that are held at most this many; a line past it has none.
constexpr size_t MAX_WAITING_BARS = 65536;
constexpr size_t BAR_COLUMN = 10;
// The owner columns (mode, owner and group padded to 8, each and two spaces)
// and, per checksum digit, the checksum's; longer names push the line on.
constexpr size_t OWNER_COLUMN = 32;
const char* const BAR_START = "<b><i style=\"width:";
const char* const BAR_BLANK = "  0.0";
const char* const BAR_END = "%\"></i></b>  ";

const char* const PAGE_HEAD[] = {
    "<!DOCTYPE html>",
    "<html lang=\"ja\">",
    "<head>",
    "<meta charset=\"utf-8\">",
    "<meta name=\"generator\" content=\"Quorvel\">",
};

// The style of every page. The columns (.c) sit at the left edge whatever
// the depth; the tree starts after them (the width written after this).
const char* const PAGE_STYLE[] = {
    "<style>",
    "body { font-family: monospace; margin: 1em; }",
    "ul { list-style: none; margin: 0; padding-left: 1.6em; }",
    "summary { cursor: pointer; }",
    ".c { white-space: pre; color: #555; position: absolute; left: 1em; }",
    ".n { margin-top: 1em; color: #555; }",
    ".k > summary, .k > details > summary { color: #777; }",
    ".c b { display: inline-block; width: 8ch; }",
    ".c i { display: inline-block; border-top: 0.6em solid #8ac; vertical-align: 0.1em; }",
    "a { color: inherit; }",
};

// The style of the search box, on the pages that have one.
const char* const SEARCH_STYLE[] = {
    "#q { margin-bottom: 1em; } #q input { width: 24em; } #q ol { margin: 0.5em 0; }",
    ".hit { background: #fe8; }",
    "@media print { #q { display: none; } }",
};

// The search box: made by the script, so that a page read with scripts off
// shows none. The names are folded alike (full- and half-width forms by NFKC,
// ASCII letters to lower case) and matched anywhere in the name. A page that
// lists the entries itself searches its own items; the index page of a split
// listing searches the name lists of its pages, loaded before this script
// (each calls Q). A page opened with #e<n> shows its n-th entry.
const char* const SEARCH_SCRIPT[] = {
    "<script>",
    "(function () {",
    "  \"use strict\";",
    "  var LIMIT = 200;",
    "  function fold(s) {",
    "    if (/[^\\x00-\\x7f]/.test(s)) s = s.normalize(\"NFKC\");",
    "    return s.replace(/[A-Z]+/g, function (c) { return c.toLowerCase(); });",
    "  }",
    "  function isFolder(li) {",
    "    var d = li.firstElementChild;",
    "    return d !== null && d.tagName === \"DETAILS\";",
    "  }",
    "  function nameOf(li) {",
    "    var t = (isFolder(li) ? li.firstElementChild.firstElementChild : li).lastChild;",
    "    var s = t ? t.textContent : \"\";",
    "    return isFolder(li) ? s.slice(1, -1) : s;",
    "  }",
    "  function pathOf(li) {",
    "    var path = nameOf(li) + (isFolder(li) ? \"/\" : \"\");",
    "    for (var p = li.parentElement; p; p = p.parentElement) {",
    "      if (p.tagName === \"LI\") path = nameOf(p) + \"/\" + path;",
    "    }",
    "    return path;",
    "  }",
    "  var items = null, names = null, hit = null;",
    "  function load() {",
    "    if (items) return;",
    "    items = document.querySelectorAll(\"li:not(.k):not(.x)\");",
    "    names = [];",
    "    for (var i = 0; i < items.length; i++) names.push(fold(nameOf(items[i])));",
    "  }",
    "  function show(li) {",
    "    for (var p = li; p; p = p.parentElement) if (p.tagName === \"DETAILS\") p.open = true;",
    "    if (hit) hit.classList.remove(\"hit\");",
    "    hit = li;",
    "    li.classList.add(\"hit\");",
    "    li.scrollIntoView({block: \"center\"});",
    "  }",
    "  var box = document.createElement(\"div\");",
    "  box.id = \"q\";",
    "  box.innerHTML = '<input type=\"search\" autocomplete=\"off\" placeholder=' +",
    u8"      '\"名前で検索\"> <span></span><ol></ol>';",
    "  document.body.insertBefore(box, document.body.firstChild);",
    "  var input = box.querySelector(\"input\"), count = box.querySelector(\"span\"),",
    "      list = box.querySelector(\"ol\");",
    "  function result(text, href, li) {",
    "    var a = document.createElement(\"a\");",
    "    a.textContent = text;",
    "    a.href = href;",
    "    if (li) a.onclick = function (e) { e.preventDefault(); show(li); };",
    "    var item = document.createElement(\"li\");",
    "    item.appendChild(a);",
    "    list.appendChild(item);",
    "  }",
    "  function search() {",
    "    var q = fold(input.value.trim()), found = 0;",
    "    list.textContent = \"\";",
    "    count.textContent = \"\";",
    "    if (q === \"\") return;",
    "    var pages = window.qvPages;",
    "    if (pages) {",
    "      for (var c = 0; c < pages.length; c++) {",
    "        var call = pages[c];",
    "        if (!call.folded) call.folded = call.names.map(fold);",
    "        for (var j = 0; j < call.names.length; j++) {",
    "          if (call.folded[j].indexOf(q) < 0) continue;",
    "          if (++found <= LIMIT) {",
    "            result(call.path + call.names[j], call.href + \"#e\" + (call.first + j), null);",
    "          }",
    "        }",
    "      }",
    "    } else {",
    "      load();",
    "      for (var i = 0; i < names.length; i++) {",
    "        if (names[i].indexOf(q) >= 0 && ++found <= LIMIT) {",
    "          result(pathOf(items[i]), \"#e\" + i, items[i]);",
    "        }",
    "      }",
    "    }",
    u8"    var more = found > LIMIT ? \" (最初の \" + LIMIT + \" 件)\" : \"\";",
    u8"    count.textContent = found + \" 件\" + more;",
    "  }",
    "  input.addEventListener(\"input\", search);",
    "  var m = /^#e(\\d+)$/.exec(location.hash);",
    "  if (m && !window.qvPages) {",
    "    load();",
    "    if (items[+m[1]]) show(items[+m[1]]);",
    "  }",
    "})();",
    "</script>",
};

// The name of an entry as a page shows it: a control character as "?" as in
// the text report, a byte that is no UTF-8 character as U+FFFD.
std::string shownName(NativeView native) {
  std::string utf8, shown;
  appendNativeAsUtf8(native, utf8);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t ch;
    size_t length = decodeUtf8(utf8, i, ch);
    if (length == 0) {
      shown += u8"\uFFFD";
      ++i;
    } else if (ch < 0x20 || ch == 0x7F) {
      shown += '?';
      i += length;
    } else {
      shown.append(utf8, i, length);
      i += length;
    }
  }
  return shown;
}

// Appends shown text with the characters that mean something in HTML escaped.
void appendEscaped(std::string_view text, std::string& line) {
  for (char c : text) {
    switch (c) {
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
        line += c;
    }
  }
}

// Appends shown text (no control characters) as a JavaScript string.
void appendJsString(std::string_view text, std::string& line) {
  line += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += '"';
}

// One page being written, and the size columns on it still waiting for
// their totals. The numbered pages own their files; the single page and
// the index are the walk's output.
struct Page {
  Page(TextOutputFile* output, bool human)
      : file(output), sizes(DeferredSizes::Style::COLUMN, human) {}
  std::unique_ptr<TextOutputFile> owned;
  std::unique_ptr<TextOutputFile> names;  // the page's name list, with search
  TextOutputFile* file;
  DeferredSizes sizes;
  uint64_t number = 0;   // 1 and up for the numbered pages
  uint64_t entries = 0;  // the entries written on it
};

// A directory's bar waiting for its parent's total: the page and place of
// its width, and the directory's own total once it is done. A page closed
// meanwhile (a split listing) keeps its bar blank.
struct WaitingBar {
  std::weak_ptr<Page> page;
  uint64_t at = 0;
  uint64_t total = 0;
};

// An open directory: the page its line is on, whether the index shows its
// total too, its name as shown, its own bars (in its parent's bars, from
// firstBar) and its subdirectories' bars.
struct OpenDirectory {
  std::shared_ptr<Page> page;
  bool onIndex = false;
  std::string name;
  size_t firstBar = 0;
  std::vector<WaitingBar> bars;
};

class HtmlFormat : public ReportFormat {
 public:
  HtmlFormat(const ReportOptions& options, HtmlPages* pages) : options_(options), pages_(pages) {}

  void begin(TextOutputFile& output, const String&, NativeView nativeDirectory) override {
    root_ = shownName(nativeDirectory);
    std::string header = "[";
    appendEscaped(root_, header);
    header += ']';
    index_ = std::make_shared<Page>(&output, options_.humanSizes);
    writeHead(output, header);
    output.writeLine({"<details open><summary>", header, "</summary>"});
    output.writeLine({"<ul>"});
    index_->sizes.enterWithout();
    open_.push_back({index_, false, root_, 0, {}});
    if (pages_ == nullptr) current_ = index_;
  }

  void entry(TextOutputFile& output, DirScanner& scanner, bool isDirectory,
             NativeView nativeDirectory, bool entered) override {
    const bool top = open_.size() == 1;
    const size_t firstBar = open_.back().bars.size();
    if (pages_ != nullptr) {
      if (!current_ || current_->entries >= pages_->pageEntries ||
          (top && current_->entries >= pages_->pageEntries / 2)) {
        startPage();
      }
      if (top) linkFromIndex(output, scanner, isDirectory, entered);
      if (options_.search) listName(scanner, isDirectory);
    }
    Page& page = *current_;
    ++page.entries;
    line_.clear();
    startItem();
    appendHtmlMark(change_, line_);
    if (isDirectory) {
      const bool flat = flatLevels_ > 0 || (entered && open_.size() > MAX_NESTED_LEVELS);
      const bool open = entered && opensInHtml(change_);
      if (!flat) line_ += open ? "<details open><summary>" : "<details><summary>";
      const bool owned = entryColumns_ != nullptr && options_.showOwner;
      if (options_.directorySizes || owned) line_ += "<span class=\"c\">";
      if (options_.directorySizes) {
        page.sizes.append(*page.file, entered, line_);
        appendBar(current_, line_);
      } else if (entered) {
        page.sizes.enterWithout();
      }
      if (owned) appendEntryColumns(true);
      if (options_.directorySizes || owned) line_ += "</span>";
      line_ += '[';
      std::string name = shownName(scanner.nativeName());
      appendEscaped(name, line_);
      if (entered) {
        open_.push_back({current_, top && pages_ != nullptr, std::move(name), firstBar, {}});
      }
      if (flat) {
        page.file->writeLine({line_, "]</li>"});
        if (entered) ++flatLevels_;
        return;
      }
      line_ += ']';
      if (change_ != nullptr) appendOldValuesText(*change_, options_, true, line_);
      line_ += "</summary>";
      if (entered) {
        page.file->writeLine({line_, "<ul>"});
      } else {
        page.file->writeLine({line_, "</details></li>"});
      }
      return;
    }
    if (options_.showSize || options_.showTime || options_.showAttributes ||
        entryColumns_ != nullptr) {
      line_ += "<span class=\"c\">";
      appendFileColumns(scanner, options_, line_);
      if (entryColumns_ != nullptr) appendEntryColumns(false);
      line_ += "</span>";
    }
    if (options_.fileUrl) {
      line_ += "<a href=\"file://";
      // A drive's path, C:\w\, is file:///C:/w/.
      if (!nativeDirectory.empty() && nativeDirectory[0] != '/') line_ += '/';
      appendUrlPath(nativeDirectory, line_);
      appendUrlPath(scanner.nativeName(), line_);
      line_ += "\">";
    }
    appendEscaped(shownName(scanner.nativeName()), line_);
    if (options_.fileUrl) line_ += "</a>";
    if (change_ != nullptr) appendOldValuesText(*change_, options_, true, line_);
    line_ += "</li>";
    page.file->writeLine({line_});
  }

  void endDirectory(TextOutputFile& output, uint64_t total, bool complete) override {
    OpenDirectory left = std::move(open_.back());
    open_.pop_back();
    left.page->sizes.leave(*left.page->file, total, complete);
    if (left.onIndex) index_->sizes.leave(output, total, complete);
    drawBars(left, total);
    if (!open_.empty()) {
      std::vector<WaitingBar>& own = open_.back().bars;
      for (size_t i = left.firstBar; i < own.size(); ++i) own[i].total = total;
    }
    release(std::move(left.page));
    if (flatLevels_ > 0) {
      --flatLevels_;
      return;
    }
    if (current_) {
      current_->file->writeLine({"</ul></details>", open_.empty() ? "" : "</li>"});
    }
    if (pages_ != nullptr && open_.empty()) output.writeLine({"</ul></details>"});
  }

  bool patchesLines() const override { return options_.directorySizes; }

  void end(TextOutputFile& output, const WalkCounts& counts) override {
    if (pages_ != nullptr && current_) finishPage(false);
    if (pages_ != nullptr) {
      // Every page, in order: the listing can be read through from here.
      std::string line = u8"<p class=\"n\">ページ";
      for (uint64_t number = 1; number <= pages_->written; ++number) {
        const std::string text = std::to_string(number);
        line += " <a href=\"" + pages_->folderHref + text + ".html\">" + text + "</a>";
      }
      output.writeLine({line, "</p>"});
    }
    // The page has always shown the counts ungrouped.
    std::string line = "<p class=\"n\">";
    appendCountsText(counts, false, sumsFileSizes(options_), true, line);
    line += "</p>";
    output.writeLine({line});
    if (options_.search) {
      if (pages_ != nullptr) {
        output.writeLine({"<script>var qvPages = []; function Q(p, f, d) {",
                          " qvPages.push({href: \"", pages_->folderHref,
                          "\" + p + \".html\", first: f, path: d,",
                          " names: Array.prototype.slice.call(arguments, 3)}); }</script>"});
        for (uint64_t number = 1; number <= pages_->written; ++number) {
          output.writeLine(
              {"<script src=\"", pages_->folderHref, std::to_string(number), ".js\"></script>"});
        }
      }
      for (const char* scriptLine : SEARCH_SCRIPT) output.writeLine({scriptLine});
    }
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
    if (options_.showOwner) {
      appendOwnerColumns(
          entryColumns_->ownership,
          [](const NativeString& name, std::string& text) { appendEscaped(shownName(name), text); },
          line_);
    }
    if (!isDirectory && options_.hash != HashKind::NONE) {
      appendHashColumn(entryColumns_->hash, options_.hash, line_);
    }
  }

  // Writes a page's head up to its body: the title, the style with the
  // place of the tree after the columns.
  void writeHead(TextOutputFile& file, const std::string& title) {
    for (const char* line : PAGE_HEAD) file.writeLine({line});
    file.writeLine({"<title>", title, "</title>"});
    for (const char* line : PAGE_STYLE) file.writeLine({line});
    if (options_.search) {
      for (const char* line : SEARCH_STYLE) file.writeLine({line});
    }
    const size_t ownerColumns = options_.showOwner ? OWNER_COLUMN : 0;
    std::string hashColumn;
    if (options_.hash != HashKind::NONE) appendHashColumn(std::string(), options_.hash, hashColumn);
    size_t fileColumns =
        (options_.showSize ? SIZE_COLUMN : 0) + (options_.showTime ? TIME_COLUMN : 0) +
        (options_.showAttributes ? ATTRIBUTES_COLUMN : 0) + ownerColumns + hashColumn.size();
    size_t width =
        std::max(fileColumns,
                 (options_.directorySizes ? SIZE_COLUMN + BAR_COLUMN : size_t{0}) + ownerColumns);
    if (width > 0) {
      file.writeLine({"body > details { margin-left: ", std::to_string(width), "ch; }"});
    }
    file.writeLine({"</style>"});
    file.writeLine({"</head>"});
    file.writeLine({"<body>"});
  }

  // Ends the numbered page being written (its open levels closed, a link to
  // the next one when more follows) and starts the next, opening again the
  // directories whose contents go on there.
  void startPage() {
    if (current_) finishPage(true);
    auto page = std::make_shared<Page>(nullptr, options_.humanSizes);
    page->number = ++pages_->written;
    const std::string number = std::to_string(page->number);
    page->owned = std::make_unique<TextOutputFile>();
    page->owned->open(pagePath(number + ".html"));
    page->file = page->owned.get();
    if (options_.search) {
      page->names = std::make_unique<TextOutputFile>();
      page->names->open(pagePath(number + ".js"));
    }
    if (options_.lineFeed) {
      page->file->setLineEnd("\n");
      if (page->names) page->names->setLineEnd("\n");
    }
    current_ = std::move(page);
    TextOutputFile& file = *current_->file;
    std::string root;
    appendEscaped(root_, root);
    writeHead(file, "[" + root + "] " + number);
    file.writeLine(
        {"<p class=\"n\"><a href=\"", pages_->indexHref, "\">[", root, "]</a> ", number, "</p>"});
    const size_t nested = open_.size() - flatLevels_;
    for (size_t i = 0; i < nested; ++i) {
      std::string name;
      appendEscaped(open_[i].name, name);
      file.writeLine({i == 0 ? "<details open class=\"k\"><summary>["
                             : "<li class=\"k\"><details open><summary>[",
                      name, "]</summary><ul>"});
    }
  }

  // Closes what is open on the page being written and the page itself,
  // once no total is still to go into it.
  void finishPage(bool more) {
    TextOutputFile& file = *current_->file;
    const size_t nested = open_.size() - flatLevels_;
    for (size_t i = nested; i > 0; --i) {
      file.writeLine({"</ul></details>", i > 1 ? "</li>" : ""});
    }
    if (more) {
      file.writeLine({"<p class=\"n\"><a href=\"", std::to_string(current_->number + 1),
                      ".html\">&gt;&gt;</a></p>"});
    }
    if (options_.search) {
      flushNames();
      for (const char* scriptLine : SEARCH_SCRIPT) file.writeLine({scriptLine});
      current_->names->close();
    }
    file.writeLine({"</body>"});
    file.writeLine({"</html>"});
    release(std::move(current_));
  }

  // Appends a directory's bar, its width blank, to line, which page writes
  // next; the directory's parent holds it until its own total is known.
  void appendBar(const std::shared_ptr<Page>& page, std::string& line) {
    if (waitingBars_ >= MAX_WAITING_BARS) return;
    line += BAR_START;
    open_.back().bars.push_back({page, page->file->position() + line.size(), 0});
    ++waitingBars_;
    line += BAR_BLANK;
    line += BAR_END;
  }

  // Writes the width of each bar of parent's subdirectories: its share of
  // total, in tenths of a percent.
  void drawBars(const OpenDirectory& parent, uint64_t total) {
    for (const WaitingBar& bar : parent.bars) {
      std::shared_ptr<Page> page = bar.page.lock();
      if (!page) continue;
      uint64_t tenths = 0;
      if (total > 0) {
        tenths = static_cast<uint64_t>(static_cast<long double>(bar.total) * 1000 / total + 0.5L);
      }
      std::string width =
          std::to_string(std::min<uint64_t>(tenths, 1000) / 10) + '.' + std::to_string(tenths % 10);
      width.insert(0, std::strlen(BAR_BLANK) - width.size(), ' ');
      page->file->patch(bar.at, width);
    }
    waitingBars_ -= parent.bars.size();
  }

  // Closes a numbered page that is neither written nor waiting for a total.
  static void release(std::shared_ptr<Page> page) {
    if (page.use_count() == 1 && page->owned) page->owned->close();
  }

  Path pagePath(const std::string& name) const {
    NativeString native = pages_->folder + asciiNative(name);
    return Path::fromNative(native);
  }

  // Writes the index's line of a top-level entry: each directory with its
  // total and a link to the page it starts on, the first file as a link to
  // the page where the top directory's files start.
  void linkFromIndex(TextOutputFile& output, DirScanner& scanner, bool isDirectory, bool entered) {
    if (!isDirectory && filesLinked_) return;
    std::string line = "<li class=\"x\">";
    if (isDirectory && options_.directorySizes) {
      line += "<span class=\"c\">";
      index_->sizes.append(output, entered, line);
      appendBar(index_, line);
      line += "</span>";
    } else if (isDirectory && entered) {
      index_->sizes.enterWithout();
    }
    line += "<a href=\"" + pages_->folderHref + std::to_string(current_->number) + ".html\">";
    if (isDirectory) {
      line += '[';
      appendEscaped(shownName(scanner.nativeName()), line);
      line += ']';
    } else {
      line += u8"ファイル";
      filesLinked_ = true;
    }
    output.writeLine({line, "</a></li>"});
  }

  // Adds the entry about to be written to the page's name list, a
  // directory's with "/" after it: one call of Q for each run of entries of
  // one directory.
  void listName(DirScanner& scanner, bool isDirectory) {
    const uint64_t ordinal = current_->entries;
    if (namesCall_.empty() || namesDepth_ != open_.size() || namesNext_ != ordinal ||
        namesInCall_ >= NAMES_PER_CALL) {
      flushNames();
      namesCall_ = "Q(" + std::to_string(current_->number) + "," + std::to_string(ordinal) + ",";
      std::string path;
      for (size_t i = 1; i < open_.size(); ++i) path += open_[i].name + "/";
      appendJsString(path, namesCall_);
      namesDepth_ = open_.size();
    }
    namesCall_ += ',';
    appendJsString(shownName(scanner.nativeName()) + (isDirectory ? "/" : ""), namesCall_);
    ++namesInCall_;
    namesNext_ = ordinal + 1;
  }

  void flushNames() {
    if (namesCall_.empty()) return;
    current_->names->writeLine({namesCall_, ");"});
    namesCall_.clear();
    namesInCall_ = 0;
  }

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

  const ReportOptions& options_;
  HtmlPages* const pages_;           // the numbered pages; null for one page
  std::string root_;                 // the listed directory as shown
  std::shared_ptr<Page> index_;      // the walk's output: the one page, or the index
  std::shared_ptr<Page> current_;    // the page entries go on
  std::vector<OpenDirectory> open_;  // the listed directory, then each one entered
  size_t flatLevels_ = 0;            // the open directories written flat, the deepest
  bool filesLinked_ = false;
  size_t waitingBars_ = 0;  // the bars all open directories hold
  std::string line_;
  // The name list's call being made: the directory depth it is for, the
  // ordinal its next name must have, and how many it holds.
  std::string namesCall_;
  size_t namesDepth_ = 0;
  uint64_t namesNext_ = 0;
  size_t namesInCall_ = 0;
};

}  // namespace

void appendUrlPath(NativeView native, std::string& line) {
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

std::unique_ptr<ReportFormat> makeHtmlFormat(const ReportOptions& options) {
  return std::make_unique<HtmlFormat>(options, nullptr);
}

std::unique_ptr<ReportFormat> makeHtmlPagesFormat(const ReportOptions& options, HtmlPages& pages) {
  return std::make_unique<HtmlFormat>(options, &pages);
}

}  // namespace qv
