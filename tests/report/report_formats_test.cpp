// Whole reports in the forms other programs read (CSV, JSON, HTML), with
// directory sizes, sorting and sizes in 1,024 steps, checked byte for byte on
// a sample tree whose names hold a comma, an ampersand and a leading "=".
// Names that Windows cannot hold (quotes, line breaks, "<>", bytes that are
// no text) are in report_formats_posix_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_test.h"
#include "report/report_writer.h"
#include "test_support.h"

namespace qv {
namespace {

using test::lines;
using test::makeDirs;
using test::native;
using test::sep;
using test::utf8Of;
using test::writeFile;

// The sample tree: each file with its size, all last written at SAMPLE_TIME.
struct SampleFile {
  // Turned by native() and utf8Of() into the forms each report expects; sizeBelow() matches
  // prefixes of this text.
  const char* path;  // code page 932, "/" between the levels
  size_t size;
};
// Totals that follow: docs 6, src 57 (src/lib 32), 資料 21 (表計算 11), the four top files 19, 103 in
// all, over 5 directories and 10 files.
const SampleFile SAMPLE[] = {
    {"docs/notes.txt", 6},
    {"src/lib/util.c", 19},
    {"src/lib/util.h", 13},
    {"src/main.c", 25},
    {"資料/表計算/売上.csv", 11},
    {"資料/ソース一覧.txt", 10},
    {"=sum.txt", 1},
    {"a,b.txt", 3},
    {"R&D.txt", 0},
    {"README.md", 15},
};

// How many times part is found in text, not overlapping.
size_t occurrences(const std::string& text, const std::string& part) {
  // Each search resumes after the end of the last match, so "aa" is found twice in "aaaa", not
  // three times.
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++found;
  }
  return found;
}

// Each test starts from the sample tree under dir/t, with root naming it and a writer whose
// options the test then sets.
class ReportFormatsTest : public test::ReportTest {
 protected:
  void SetUp() override {
    test::ReportTest::SetUp();
    for (const SampleFile& file : SAMPLE) {
      // native() puts the platform separator between the levels, so the parent is cut off at the
      // last SEPARATOR and made before the file is written.
      std::string path = dir / native(std::string("t/") + file.path);
      makeDirs(path.substr(0, path.rfind(test::SEPARATOR)));
      // Each file holds size bytes of "x", so the size column shows exactly the table's figure.
      writeFile(path, std::string(file.size, 'x'));
      // Every entry gets the same time, so the time columns of CSV and JSON hold one known value.
      test::setModifiedTime(path, test::SAMPLE_TIME);
    }
    root = dir / "t/";
  }

  // The size of the files the sample holds below directory ("" for all).
  static uint64_t sizeBelow(const std::string& directory) {
    uint64_t total = 0;
    for (const SampleFile& file : SAMPLE) {
      // The directory's trailing "/" is part of the prefix, so "src/" counts src/lib as well: 19 +
      // 13 + 25 = 57.
      if (std::string(file.path).rfind(directory, 0) == 0) total += file.size;
    }
    return total;
  }

  // total as the size column shows it, grouped and right-aligned.
  static std::string column(uint64_t total) {
    std::string text;
    // false asks for the exact byte count rather than the 1,024-step form.
    appendSizeColumn(total, false, text);
    return text;
  }

  // The root as JSON writes it: UTF-8, a backslash doubled.
  std::string jsonRoot() const {
    std::string text;
    for (char c : utf8Of(root)) {
      // JSON escapes a backslash, so a root with backslashes gets each one doubled; a root with
      // "/" comes back as it is.
      if (c == '\\') text += '\\';
      text += c;
    }
    return text;
  }

  std::string root;
};

// Each directory's figure is the total of all files at every level below it, not only its own
// files. The figure for src, 57, sits right-aligned in 14 places with two spaces after it.
TEST_F(ReportFormatsTest, DirectorySizesAreTheTotalsOfEveryLevelBeneath) {
  writer.options.directorySizes = true;
  writer.options.showSize = true;
  EXPECT_EQ(generate(root),
            lines({"[" + root + "]", "├ " + column(sizeBelow("docs/")) + "[docs]",
                   "｜└ " + column(6) + "notes.txt", "├ " + column(sizeBelow("src/")) + "[src]",
                   "｜├ " + column(sizeBelow("src/lib/")) + "[lib]",
                   "｜｜├ " + column(19) + "util.c", "｜｜└ " + column(13) + "util.h",
                   "｜└ " + column(25) + "main.c", "├ " + column(sizeBelow("資料/")) + "[資料]",
                   "｜├ " + column(sizeBelow("資料/表計算/")) + "[表計算]",
                   "｜｜└ " + column(11) + "売上.csv", "｜└ " + column(10) + "ソース一覧.txt",
                   "├ " + column(1) + "=sum.txt", "├ " + column(3) + "a,b.txt",
                   "├ " + column(0) + "R&D.txt", "└ " + column(15) + "README.md"}));
  // The figures themselves, and a directory below the depth limit, which
  // has nothing listed beneath it.
  EXPECT_EQ(column(sizeBelow("src/")), "            57  ");
  // With maxDepth 0 nothing below the top is listed, so each directory shows 0. The summary counts
  // only the top level: 3 directories, 4 files, and 1 + 3 + 0 + 15 = 19 bytes.
  writer.options.showSize = false;
  writer.options.maxDepth = 0;
  writer.options.summary = true;
  EXPECT_EQ(generate(root),
            lines({"[" + root + "]", "├ " + column(0) + "[docs]", "├ " + column(0) + "[src]",
                   "├ " + column(0) + "[資料]", "├=sum.txt", "├a,b.txt", "├R&D.txt", "└README.md",
                   "3 ディレクトリ、4 ファイル、19 バイト"}));
}

// Directories still come before files at each level. Files go from the largest size down.
// Directories go by name reversed, so 資料 comes before src and docs.
TEST_F(ReportFormatsTest, SortSizeReverseOrdersFilesBySizeAndDirectoriesByName) {
  writer.options.order = EntryOrder::SIZE;
  writer.options.reverse = true;
  writer.options.showSize = true;
  writer.options.humanSizes = true;
  // Every size is below 1,024, so humanSizes shows the plain count.
  EXPECT_EQ(generate(root),
            lines({"[" + root + "]", "├[資料]", "｜├[表計算]", "｜｜└             11  売上.csv",
                   "｜└             10  ソース一覧.txt", "├[src]", "｜├[lib]",
                   "｜｜├             19  util.c", "｜｜└             13  util.h",
                   "｜└             25  main.c", "├[docs]", "｜└              6  notes.txt",
                   "├             15  README.md", "├              3  a,b.txt",
                   "├              1  =sum.txt", "└              0  R&D.txt"}));
  // Reset to defaults, then NAME set: the report must match one from a fresh writer, so NAME is
  // the default order.
  writer.options = ReportOptions();
  writer.options.order = EntryOrder::NAME;
  EXPECT_EQ(generate(root), [&] {
    ReportWriter listed;
    std::string out = dir / "listed.out";
    listed.generate(String(out.c_str()), String(root.c_str()));
    return test::readFile(out);
  }());
}

TEST_F(ReportFormatsTest, HumanSizesStepBy1024WithOneDecimal) {
  // Rounding is to one decimal and carries into the next unit. 1048575 / 1024 = 1023.999 rounds to
  // 1024.0K and so shows as 1.0M. 1048524 / 1024 = 1023.949 stays 1023.9K. ~0 is just under 16
  // times 2^60 and shows as 16.0E.
  const struct {
    uint64_t size;
    const char* shown;
  } cases[] = {
      {0, "0"},          {1023, "1023"},          {1024, "1.0K"},
      {1260, "1.2K"},    {1048524, "1023.9K"},    {1048575, "1.0M"},
      {3565158, "3.4M"}, {6012954214ULL, "5.6G"}, {~0ULL, "16.0E"},
  };
  for (const auto& c : cases) {
    std::string text;
    appendSizeColumn(c.size, true, text);
    // The shown text is right-aligned in 14 places and followed by two spaces, 16 characters in
    // all.
    EXPECT_EQ(text, std::string(14 - std::string(c.shown).size(), ' ') + c.shown + "  ") << c.size;
  }
}

// Directory rows leave the size, time and attribute columns empty; each file row carries its size,
// the sample time and the attribute "A".
TEST_F(ReportFormatsTest, CsvHasOneRowPerEntryQuotedAndKeptAsText) {
  writer.options.format = OutputFormat::CSV;
  writer.options.showSize = writer.options.showTime = writer.options.showAttributes = true;
  const std::string time = "2002/10/14 09:05:03";
  std::string p = root;
  // path and name are passed already escaped, as the row must hold them.
  auto file = [&](const std::string& path, const std::string& name, const char* size) {
    return path + "," + name + ",ファイル," + size + "," + time + ",A";
  };
  // =sum.txt gets a "'" in the name column only, because its path column starts with the root.
  // a,b.txt is quoted in both columns for its comma, and R&D.txt needs nothing.
  EXPECT_EQ(generate(root),
            lines({"パス,名前,種類,サイズ,更新日時,属性", p + "docs,docs,ディレクトリ,,,",
                   file(p + sep("docs/notes.txt"), "notes.txt", "6"), p + "src,src,ディレクトリ,,,",
                   p + sep("src/lib") + ",lib,ディレクトリ,,,",
                   file(p + sep("src/lib/util.c"), "util.c", "19"),
                   file(p + sep("src/lib/util.h"), "util.h", "13"),
                   file(p + sep("src/main.c"), "main.c", "25"), p + "資料,資料,ディレクトリ,,,",
                   p + sep("資料/表計算") + ",表計算,ディレクトリ,,,",
                   file(p + sep("資料/表計算/売上.csv"), "売上.csv", "11"),
                   file(p + sep("資料/ソース一覧.txt"), "ソース一覧.txt", "10"),
                   file(p + "=sum.txt", "'=sum.txt", "1"),
                   file("\"" + p + "a,b.txt\"", "\"a,b.txt\"", "3"),
                   file(p + "R&D.txt", "R&D.txt", "0"), file(p + "README.md", "README.md", "15")}));

  // A path list has the rows of files only; with utf8 the text is UTF-8
  // after a byte-order mark, and du puts the totals in the directories' rows.
  writer.options = ReportOptions();
  writer.options.format = OutputFormat::CSV;
  // pathList keeps file rows only, and lineFeed ends lines with LF. maxDepth 1 lists the top and
  // one level below, so the files of src/lib are left out.
  writer.options.pathList = true;
  writer.options.utf8 = true;
  writer.options.lineFeed = true;
  writer.options.maxDepth = 1;
  std::string u = utf8Of(root);
  EXPECT_EQ(generate(root),
            std::string("\xEF\xBB\xBF") + u8"パス,名前,種類,サイズ,更新日時,属性\n" + u +
                sep("docs/notes.txt") + u8",notes.txt,ファイル,,,\n" + u + sep("src/main.c") +
                u8",main.c,ファイル,,,\n" + u + utf8Of(sep("資料/ソース一覧.txt")) + "," +
                utf8Of("ソース一覧.txt") + u8",ファイル,,,\n" + u +
                u8"=sum.txt,'=sum.txt,ファイル,,,\n\"" + u +
                u8"a,b.txt\",\"a,b.txt\",ファイル,,,\n" + u + u8"R&D.txt,R&D.txt,ファイル,,,\n" +
                u + u8"README.md,README.md,ファイル,,,\n");
  writer.options.pathList = false;
  writer.options.utf8 = false;
  writer.options.lineFeed = false;
  writer.options.maxDepth = 0;
  // Directory sizes fill the size column of the directory rows even with showSize off. At maxDepth
  // 0, docs, whose file is not listed, shows 0, right-aligned in 20 places.
  writer.options.directorySizes = true;
  std::string report = generate(root);
  EXPECT_NE(report.find(p + "docs,docs,ディレクトリ,                   0,,\r\n"),
            std::string::npos);
  // maxDepth -1 lifts the limit, so src shows 19 + 13 + 25 = 57 and src/lib shows 32.
  writer.options.maxDepth = -1;
  report = generate(root);
  EXPECT_NE(report.find(p + "src,src,ディレクトリ,                  57,,\r\n"), std::string::npos);
  EXPECT_NE(report.find(p + sep("src/lib") + ",lib,ディレクトリ,                  32,,\r\n"),
            std::string::npos);
}

// Each directory object closes its contents and then gives its total size, and siblings are
// separated by commas. Each level is indented two more spaces. A final report object holds the
// counts: 5 directories, 10 files and 103 bytes.
TEST_F(ReportFormatsTest, JsonIsTheNestedTreeWithCountsLast) {
  writer.options.format = OutputFormat::JSON;
  writer.options.showSize = writer.options.showTime = writer.options.showAttributes = true;
  writer.options.directorySizes = true;
  auto file = [](const char* name, int size) {
    return std::string(R"({"type":"file","name":")") + name + R"(","size":)" +
           std::to_string(size) + R"(,"time":"2002-10-14T09:05:03+09:00","attributes":"A"})";
  };
  // The root's own total, sizeBelow("") = 103, closes the outer object.
  EXPECT_EQ(generate(root),
            lines({"[",
                   R"({"type":"directory","name":")" + jsonRoot() + R"(","contents":[)",
                   R"(  {"type":"directory","name":"docs","contents":[)",
                   "    " + file("notes.txt", 6),
                   R"(  ],"size":6},)",
                   R"(  {"type":"directory","name":"src","contents":[)",
                   R"(    {"type":"directory","name":"lib","contents":[)",
                   "      " + file("util.c", 19) + ",",
                   "      " + file("util.h", 13),
                   R"(    ],"size":32},)",
                   "    " + file("main.c", 25),
                   R"(  ],"size":57},)",
                   u8R"(  {"type":"directory","name":"資料","contents":[)",
                   u8R"(    {"type":"directory","name":"表計算","contents":[)",
                   "      " + file(u8"売上.csv", 11),
                   R"(    ],"size":11},)",
                   "    " + file(u8"ソース一覧.txt", 10),
                   R"(  ],"size":21},)",
                   "  " + file("=sum.txt", 1) + ",",
                   "  " + file("a,b.txt", 3) + ",",
                   "  " + file("R&D.txt", 0) + ",",
                   "  " + file("README.md", 15),
                   R"(],"size":)" + std::to_string(sizeBelow("")) + "},",
                   R"({"type":"report","directories":5,"files":10,"bytes":103})",
                   "]"}));
  // Without columns only the names; a directory not entered has no contents.
  writer.options = ReportOptions();
  // Reset to defaults: with no columns each object holds type and name only. maxDepth 0 gives
  // every directory empty contents, and the counts cover only the top level with no byte total.
  // lineFeed ends each line with LF.
  writer.options.format = OutputFormat::JSON;
  writer.options.maxDepth = 0;
  writer.options.lineFeed = true;
  EXPECT_EQ(generate(root),
            "[\n" + (R"({"type":"directory","name":")" + jsonRoot() + R"(","contents":[)") + "\n" +
                u8R"(  {"type":"directory","name":"docs","contents":[]},
  {"type":"directory","name":"src","contents":[]},
  {"type":"directory","name":"資料","contents":[]},
  {"type":"file","name":"=sum.txt"},
  {"type":"file","name":"a,b.txt"},
  {"type":"file","name":"R&D.txt"},
  {"type":"file","name":"README.md"}
]},
{"type":"report","directories":3,"files":4}
]
)");
}

// maxDepth 1 lists src/lib and 資料/表計算 without entering them, so their figures are 0. The listed
// total is 6 + 25 + 10 + 19 = 60. The summary counts those two among 5 directories, and the 7
// files listed.
TEST_F(ReportFormatsTest, HtmlFoldsEachDirectoryAndEscapesNames) {
  writer.options.format = OutputFormat::HTML;
  writer.options.directorySizes = true;
  writer.options.fileUrl = true;
  writer.options.maxDepth = 1;
  writer.options.showSize = true;
  writer.options.humanSizes = true;
  std::string u = utf8Of(root);
  std::string url = "file://";
  // Backslashes become "/" for the URL.
  for (char c : u) url += c == '\\' ? '/' : c;
  if (url.compare(7, 1, "/") != 0) url.insert(7, "/");
  // Each file links to the URL of its path below the root, percent-encoded, and its link text is
  // the name with HTML escapes.
  auto link = [&](const std::string& path, const std::string& name, int size) {
    return "<li><span class=\"c\">" + column(size) + "</span><a href=\"" + url + path + "\">" +
           name + "</a></li>";
  };
  // Each directory's bar: its share of its parent's total, in percent.
  auto bar = [](const std::string& width) {
    // Worked: docs is 6 of 60, so 10.0; src is 25 of 60, so 41.7; 資料 is 10 of 60, so 16.7; lib is
    // 0 of src's 25, so 0.0. Each figure is padded to five places.
    return "<b><i style=\"width:" + width + "%\"></i></b>  ";
  };
  // The columns sit at the left edge; the tree starts after the widest, the
  // size column's 16 characters and the bar's 10.
  EXPECT_EQ(generate(root),
            lines({"<!DOCTYPE html>",
                   "<html lang=\"ja\">",
                   "<head>",
                   "<meta charset=\"utf-8\">",
                   "<meta name=\"generator\" content=\"Quorvel\">",
                   "<title>[" + u + "]</title>",
                   "<style>",
                   "body { font-family: monospace; margin: 1em; }",
                   "ul { list-style: none; margin: 0; padding-left: 1.6em; }",
                   "summary { cursor: pointer; }",
                   ".c { white-space: pre; color: #555; position: absolute; left: 1em; }",
                   ".n { margin-top: 1em; color: #555; }",
                   ".k > summary, .k > details > summary { color: #777; }",
                   ".c b { display: inline-block; width: 8ch; }",
                   ".c i { display: inline-block; border-top: 0.6em solid #8ac; vertical-align: "
                   "0.1em; }",
                   "a { color: inherit; }",
                   "body > details { margin-left: 26ch; }",
                   "</style>",
                   "</head>",
                   "<body>",
                   "<details open><summary>[" + u + "]</summary>",
                   "<ul>",
                   "<li><details open><summary><span class=\"c\">" + column(6) + bar(" 10.0") +
                       "</span>[docs]</summary><ul>",
                   link("docs/notes.txt", "notes.txt", 6),
                   "</ul></details></li>",
                   "<li><details open><summary><span class=\"c\">" + column(25) + bar(" 41.7") +
                       "</span>[src]</summary><ul>",
                   "<li><details><summary><span class=\"c\">" + column(0) + bar("  0.0") +
                       "</span>[lib]</summary></details></li>",
                   link("src/main.c", "main.c", 25),
                   "</ul></details></li>",
                   u8"<li><details open><summary><span class=\"c\">" + column(10) + bar(" 16.7") +
                       u8"</span>[資料]</summary><ul>",
                   u8"<li><details><summary><span class=\"c\">" + column(0) + bar("  0.0") +
                       u8"</span>[表計算]</summary></details></li>",
                   link("%E8%B3%87%E6%96%99/%E3%82%BD%E3%83%BC%E3%82%B9%E4%B8%80%E8%A6%A7.txt",
                        u8"ソース一覧.txt", 10),
                   "</ul></details></li>",
                   link("%3Dsum.txt", "=sum.txt", 1),
                   link("a%2Cb.txt", "a,b.txt", 3),
                   link("R%26D.txt", "R&amp;D.txt", 0),
                   link("README.md", "README.md", 15),
                   "</ul></details>",
                   u8"<p class=\"n\">5 ディレクトリ、7 ファイル、60 バイト</p>",
                   "</body>",
                   "</html>"}));
}

// A split index lists no entries itself. Each page holds at most pageEntries entries, and across
// the pages every directory and file appears once.
TEST_F(ReportFormatsTest, HtmlSplitPutsEachEntryOnOneNumberedPage) {
  writer.options.format = OutputFormat::HTML;
  writer.options.directorySizes = true;
  const std::string index = dir / "list.html";
  const std::string folder = dir / "list_files";
  // The pages of a first, larger split go where the second writes fewer.
  writer.pageEntries = 2;
  // The first run, with 2 entries per page, makes more pages. The second, with 4, must leave fewer
  // pages in the folder, so the pages left over from the first run are gone.
  generate(root, index);
  const size_t firstPages = test::listDirectory(folder).size();
  writer.pageEntries = 4;
  std::string indexPage = generate(root, index);

  std::vector<std::string> pages = test::listDirectory(folder);
  ASSERT_GE(pages.size(), 4u);
  EXPECT_LT(pages.size(), firstPages);
  std::string all;
  // Pages are read as 1.html up to the count found in the folder, and a page that reads empty
  // stops the test.
  for (size_t number = 1; number <= pages.size(); ++number) {
    std::string page = test::readFile(folder + test::SEPARATOR + std::to_string(number) + ".html");
    ASSERT_FALSE(page.empty()) << number;
    EXPECT_LE(occurrences(page, "<li>"), 4u) << number;
    all += page;
  }
  // The index links the top directories with their totals, and lists none.
  EXPECT_EQ(occurrences(indexPage, "<li>"), 0u);
  // The bar for src: 57 of 103 is 55.3 percent.
  EXPECT_NE(indexPage.find("<li class=\"x\"><span class=\"c\">" + column(sizeBelow("src/")) +
                           "<b><i style=\"width: 55.3%\"></i></b>  </span><a href=\"./list_files/"),
            std::string::npos);
  // 5 directories plus 10 files: each entry is one "<li>" on exactly one page.
  EXPECT_EQ(occurrences(all, "<li>"), 5 + std::size(SAMPLE));
  for (const SampleFile& file : SAMPLE) {
    std::string path = file.path;
    std::string name = utf8Of(path.substr(path.rfind('/') + 1));
    // R&D.txt is written with its ampersand escaped.
    if (name == "R&D.txt") name = "R&amp;D.txt";
    EXPECT_EQ(occurrences(all, name + "</li>"), 1u) << file.path;
  }
  // The heading of src appears on one page only, over all the pages.
  EXPECT_EQ(occurrences(all, "</span>[src]</summary>"), 1u);
}

}  // namespace
}  // namespace qv
