// Reports written again from a saved JSON report (from), and the diff of a
// saved report with a tree or with another saved report (diff), on small
// trees built for each case: every kind of change, the totals, listings with
// other columns, and files that are no listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "report/report_test.h"
#include "report/report_writer.h"
#include "test_support.h"

namespace qv {
namespace {

using test::lines;

// A file of a fixture tree: its path ("/" between levels, code page 932),
// size and last-written time; a path ending in "/" is an empty directory.
struct TreeFile {
  // Joined below the tree's name and converted by test::native before use.
  const char* path;
  size_t size;
  // Seconds for test::setModifiedTime.
  int64_t time;
};

// The reports below show this time as 2002/10/14 09:05:03.
constexpr int64_t T = test::SAMPLE_TIME;

// Sizes total 76: docs 6, gone 12 (of which gone/deep 5), src 44, x 3 and 資料 11.
const std::vector<TreeFile> OLD_TREE = {
    {"docs/notes.txt", 6, T}, {"gone/deep/a.txt", 5, T}, {"gone/b.txt", 7, T},
    {"src/main.c", 25, T},    {"src/util.c", 19, T},     {"x", 3, T},
    {"資料/売上.csv", 11, T},
};

class ListingDiffTest : public test::ReportTest {
 protected:
  // Makes tree below the temporary directory as name/ and returns its path.
  std::string build(const std::string& name, const std::vector<TreeFile>& tree) {
    for (const TreeFile& file : tree) {
      std::string path = dir / test::native(name + "/" + file.path);
      // A trailing separator marks an empty directory: make it, then write no file.
      if (path.back() == test::SEPARATOR[0]) {
        test::makeDirs(path);
        continue;
      }
      // Parents are made first, because the fixture lists files only, never their directories.
      test::makeDirs(path.substr(0, path.rfind(test::SEPARATOR[0])));
      test::writeFile(path, std::string(file.size, 'x'));
      test::setModifiedTime(path, file.time);
    }
    // The root is returned with a trailing separator, the form the report headers show.
    return dir / (name + "/");
  }

  // Saves the JSON report of root with s t a and du, and returns its path.
  std::string save(const std::string& root, const std::string& name) {
    // The caller's options are kept and restored, so a test can save a listing between setting
    // options and generating with them.
    ReportOptions kept = writer.options;
    writer.options = ReportOptions();
    // JSON with size, time, attributes and directory totals, so the saved listing holds every
    // column that from and diff may ask for.
    writer.options.format = OutputFormat::JSON;
    writer.options.showSize = writer.options.showTime = writer.options.showAttributes = true;
    writer.options.directorySizes = true;
    std::string path = dir / name;
    generate(root, path);
    writer.options = kept;
    return path;
  }

  static Path pathOf(const std::string& path) { return Path(String(path.c_str())); }

  // The code of the Exception the run throws, its subject in *subject; 0 when
  // it throws none.
  uint32_t failure(const std::string& input, std::string* subject = nullptr) {
    // Only Exception is caught; anything else the run throws leaves the test.
    try {
      generate(input);
    } catch (const Exception& exception) {
      if (subject != nullptr) *subject = exception.subject();
      return exception.code();
    }
    return 0;
  }
};

TEST_F(ListingDiffTest, FromGivesTheReportTheWalkGivesInEveryForm) {
  std::string root = build("t", OLD_TREE);
  std::string saved = save(root, "saved.json");
  const struct {
    OutputFormat format;
    bool pathList, size, time, attributes, sizes, human, summary;
    int depth;
    const char* exclude;
  } cases[] = {
      {OutputFormat::TEXT, false, false, false, false, false, false, false, -1, nullptr},
      {OutputFormat::TEXT, false, true, true, true, false, false, true, -1, nullptr},
      {OutputFormat::TEXT, false, true, false, false, true, true, false, -1, "src"},
      {OutputFormat::TEXT, true, true, true, false, false, false, true, 1, nullptr},
      {OutputFormat::CSV, false, true, true, true, true, false, false, -1, nullptr},
      {OutputFormat::CSV, true, true, false, false, false, false, false, 0, "*.c"},
      {OutputFormat::JSON, false, true, true, true, true, false, true, -1, nullptr},
      {OutputFormat::HTML, false, true, true, true, true, false, true, 1, "x"},
  };
  // Each case walks the tree with its options, then gives the same options plus fromListing. With
  // input "", the root comes from the saved listing, and the two reports must match byte for byte.
  for (const auto& c : cases) {
    ReportOptions options;
    options.format = c.format;
    options.pathList = c.pathList;
    options.showSize = c.size;
    options.showTime = c.time;
    options.showAttributes = c.attributes;
    options.directorySizes = c.sizes;
    options.humanSizes = c.human;
    options.summary = c.summary;
    options.maxDepth = c.depth;
    if (c.exclude != nullptr) options.excludePatterns.emplace_back(c.exclude);
    writer.options = options;
    std::string walked = generate(root);
    // Set only after the walk, so that walked comes from the real tree.
    writer.options.fromListing = pathOf(saved);
    EXPECT_EQ(generate(""), walked) << static_cast<int>(c.format) << " p " << c.pathList;
  }
  // The pattern of "in" chooses the files.
  writer.options = ReportOptions();
  // A bare "*.c" in from mode keeps the listing's root, and the pattern filters it as the walk's
  // "root*.c" does.
  std::string walked = generate(root + "*.c");
  writer.options.fromListing = pathOf(saved);
  EXPECT_EQ(generate("*.c"), walked);
}

// Against OLD_TREE: added are docs/new.txt, the directory x and x/inside.txt (3). Removed are
// gone, gone/deep, a.txt, b.txt and the file x (5). main.c changed size and util.c changed time
// (2). Bytes added 2 + 1 + 5 (main.c grew from 25 to 30) = 8, bytes removed 5 + 7 + 3 = 15. 資料 is
// unchanged throughout, so it is left out.
TEST_F(ListingDiffTest, DiffMarksWhatWasAddedRemovedAndChanged) {
  std::string old = save(build("old", OLD_TREE), "old.json");
  std::string now = build("new", {
                                     {"docs/notes.txt", 6, T},
                                     {"docs/new.txt", 2, T},
                                     {"src/main.c", 30, T},
                                     {"src/util.c", 19, T + 60},
                                     {"x/inside.txt", 1, T},
                                     {"資料/売上.csv", 11, T},
                                 });
  writer.options.diffListing = pathOf(old);
  writer.options.showSize = true;
  writer.options.summary = true;
  // Directories lead, files follow; a file that became a directory is one
  // added directory and one removed file; a removed directory comes whole.
  EXPECT_EQ(generate(now),
            lines({"[" + now + "]", "├  [docs]", "｜└+              2  new.txt", "├- [gone]",
                   "｜├- [deep]", "｜｜└-              5  a.txt", "｜└-              7  b.txt",
                   "├  [src]", "｜├~             30  main.c  (旧 サイズ 25)",
                   "｜└~             19  util.c  (旧 更新日時 2002/10/14 09:05:03)", "├+ [x]",
                   "｜└+              1  inside.txt", "└-              3  x",
                   "追加 3、削除 5、変更 2 (+8 バイト、-15 バイト)"}));
  // In CSV, only the changed value fills an old column: 25 under old size for main.c, the old time
  // for util.c. With no columns asked for, the new-side columns stay empty.
  writer.options.showSize = false;
  writer.options.format = OutputFormat::CSV;
  writer.options.summary = false;
  EXPECT_EQ(
      generate(now),
      lines({"状態,パス,名前,種類,サイズ,更新日時,属性,旧サイズ,旧更新日時,旧属性",
             "," + now + "docs,docs,ディレクトリ,,,,,,",
             "追加," + now + test::sep("docs/new.txt") + ",new.txt,ファイル,,,,,,",
             "削除," + now + "gone,gone,ディレクトリ,,,,,,",
             "削除," + now + test::sep("gone/deep") + ",deep,ディレクトリ,,,,,,",
             "削除," + now + test::sep("gone/deep/a.txt") + ",a.txt,ファイル,,,,,,",
             "削除," + now + test::sep("gone/b.txt") + ",b.txt,ファイル,,,,,,",
             "," + now + "src,src,ディレクトリ,,,,,,",
             "変更," + now + test::sep("src/main.c") + ",main.c,ファイル,,,,25,,",
             "変更," + now + test::sep("src/util.c") + ",util.c,ファイル,,,,,2002/10/14 09:05:03,",
             "追加," + now + "x,x,ディレクトリ,,,,,,",
             "追加," + now + test::sep("x/inside.txt") + ",inside.txt,ファイル,,,,,,",
             "削除," + now + "x,x,ファイル,,,,,,"}));
}

// The new tree changes notes.txt from 6 to 9 bytes and drops gone, util.c and 資料. Unchanged x is
// not listed.
TEST_F(ListingDiffTest, DuShowsEachDirectorysNewAndOldTotal) {
  std::string old = save(build("old", OLD_TREE), "old.json");
  std::string now = build("new", {{"docs/notes.txt", 9, T}, {"src/main.c", 25, T}, {"x", 3, T}});
  // The totals the trees hold, summed here.
  auto total = [](const std::vector<TreeFile>& tree, const std::string& below) {
    uint64_t sum = 0;
    for (const TreeFile& file : tree) {
      // rfind(below, 0) == 0 tests for a prefix, so "" sums the whole tree.
      if (std::string(file.path).rfind(below, 0) == 0) sum += file.size;
    }
    return sum;
  };
  auto column = [](uint64_t size) {
    std::string text;
    appendSizeColumn(size, false, text);
    return text;
  };
  // Only what is left below docs, for the new docs total of 9.
  const std::vector<TreeFile> newTree = {{"docs/notes.txt", 9, T}};
  writer.options.diffListing = pathOf(old);
  writer.options.directorySizes = true;
  writer.options.showSize = true;
  // src shows its new total of 25 beside the old 44. Removed directories show their old totals:
  // gone 12, deep 5, 資料 11.
  EXPECT_EQ(generate(now), lines({"[" + now + "]",
                                  "├  " + column(total(newTree, "docs/")) + "[docs]  (旧 合計 " +
                                      std::to_string(total(OLD_TREE, "docs/")) + ")",
                                  "｜└~              9  notes.txt  (旧 サイズ 6)",
                                  "├- " + column(total(OLD_TREE, "gone/")) + "[gone]",
                                  "｜├- " + column(total(OLD_TREE, "gone/deep/")) + "[deep]",
                                  "｜｜└-              5  a.txt", "｜└-              7  b.txt",
                                  "├  " + column(25) + "[src]  (旧 合計 " +
                                      std::to_string(total(OLD_TREE, "src/")) + ")",
                                  "｜└-             19  util.c", "└- " + column(11) + "[資料]",
                                  "　└-             11  売上.csv"}));
  // The JSON form: the new total, the old one, and the counts that add up.
  writer.options.format = OutputFormat::JSON;
  std::string json = generate(now);
  // New size 37 = 9 + 25 + 3, old size 76.
  EXPECT_NE(json.find(R"(],"size":37,"oldSize":)" + std::to_string(total(OLD_TREE, "")) + "}"),
            std::string::npos)
      << json;
  // Removed 7: gone, deep, a.txt, b.txt, util.c, 資料 and 売上.csv. The one change adds 3 bytes
  // (notes.txt 6 to 9), and removed bytes are 5 + 7 + 19 + 11 = 42.
  EXPECT_NE(json.find(R"("added":0,"removed":7,"changed":1,"bytesAdded":3,"bytesRemoved":42)"),
            std::string::npos)
      << json;
}

TEST_F(ListingDiffTest, ComparesOnlyWhatTheOldListingHolds) {
  std::string root = build("old", OLD_TREE);
  // A listing of names alone: nothing but names can differ.
  writer.options.format = OutputFormat::JSON;
  // Default JSON options, so the listing holds names and no size, time or attribute.
  std::string namesOnly = dir / "names.json";
  generate(root, namesOnly);
  std::string now = build("new", {{"docs/notes.txt", 60, T + 60}});
  // notes.txt now differs in size, time and attributes.
  test::makeReadOnly(dir / "new/docs/notes.txt");
  writer.options = ReportOptions();
  writer.options.diffListing = pathOf(namesOnly);
  writer.options.showTime = true;
  std::string report = generate(now);
  // Even with showTime on, the names-only listing gives nothing to compare, so the file is not
  // reported as changed.
  EXPECT_EQ(report.find("notes.txt"), std::string::npos) << report;
  // A listing with every column: each change is named with its old value.
  writer.options.diffListing = pathOf(save(root, "all.json"));
  // With every column saved, each difference is named even though no column is shown.
  writer.options.showTime = false;
  report = generate(now);
  EXPECT_NE(report.find("~ notes.txt  (旧 サイズ 6、更新日時 2002/10/14 09:05:03、属性 A)"),
            std::string::npos)
      << report;
}

// For each format, a tree diffed against old.json must equal new.json diffed against it. The empty
// directory x checks that a saved listing keeps directories with no entries.
TEST_F(ListingDiffTest, TwoSavedListingsDiffAsTheTreeWould) {
  std::string old = save(build("old", OLD_TREE), "old.json");
  std::string now = build("new", {{"docs/new.txt", 2, T}, {"src/main.c", 30, T}, {"x/", 0, T}});
  std::string saved = save(now, "new.json");
  for (OutputFormat format : {OutputFormat::TEXT, OutputFormat::CSV, OutputFormat::JSON}) {
    writer.options = ReportOptions();
    writer.options.format = format;
    writer.options.diffListing = pathOf(old);
    writer.options.showSize = writer.options.showTime = writer.options.directorySizes = true;
    writer.options.summary = true;
    std::string walked = generate(now);
    writer.options.fromListing = pathOf(saved);
    EXPECT_EQ(generate(""), walked) << static_cast<int>(format);
  }
}

TEST_F(ListingDiffTest, NoDifferenceWritesTheHeaderAndZeroCounts) {
  std::string root = build("t", OLD_TREE);
  writer.options.diffListing = pathOf(save(root, "same.json"));
  writer.options.showSize = writer.options.showTime = writer.options.showAttributes = true;
  // With nothing changed, only the header is written, and the summary counts are all zero.
  EXPECT_EQ(generate(root), lines({"[" + root + "]"}));
  writer.options.summary = true;
  EXPECT_EQ(generate(root),
            lines({"[" + root + "]", "追加 0、削除 0、変更 0 (+0 バイト、-0 バイト)"}));
  // What the walk leaves out, by exclude or pattern, is no removal.
  std::string part = build("part", {{"src/main.c", 25, T}, {"src/util.c", 19, T}});
  writer.options.summary = false;
  // part holds src alone, and "*.c" leaves out every other file. Excluding docs, 資料 and gone
  // leaves no removal at all.
  writer.options.excludePatterns = {"docs", u8"資料", "gone"};
  EXPECT_EQ(generate(part + "*.c"), lines({"[" + part + "]"}));
  // Once gone is no longer excluded, it and deep are reported removed. Their files a.txt and b.txt
  // are not, because they fail "*.c".
  writer.options.excludePatterns = {"docs", u8"資料"};
  EXPECT_EQ(generate(part + "*.c"), lines({"[" + part + "]", "└- [gone]", "　└- [deep]"}));
}

TEST_F(ListingDiffTest, AFileThatIsNoListingIsNamedAtItsPlaceAndNothingIsWritten) {
  std::string root = build("t", OLD_TREE);
  std::string good = test::readFile(save(root, "good.json"));
  const struct {
    std::string content;
    const char* place;  // line:column where it stops being a listing
  } cases[] = {
      {good.substr(0, good.size() / 2), nullptr},  // cut short: wherever the cut is
      {good.substr(0, good.rfind(']')), nullptr},
      {"", "1:1"},
      {"{\"a\":1}", "1:1"},
      {"[\n{\"type\":\"report\",\"files\":0}\n]", "2:28"},
      {"[\n{\"type\":\"directory\",\"name\":\"/x/\",\"contents\":[\n  {\"name\":1}\n]}\n]", "3:11"},
      {"[\n{\"type\":\"directory\",\"name\":\"/x/\",\"contents\":[]}\n] trailing", "3:3"},
      {"ordinary text\n", "1:1"},
  };
  const std::string out = dir / "report.out";
  // Each case is refused in both from and diff modes with NOT_A_SAVED_LISTING. The subject begins
  // "from <path> " or "diff <path> " and, where the place is fixed, holds " line:column: ".
  // Places: the wrong top-level value at 1:1, the report entry just past its closing brace at
  // 2:28, the number where a name string belongs at 3:11, and the word after the closing bracket
  // at 3:3.
  for (const auto& c : cases) {
    std::string listing = dir / "bad.json";
    test::writeFile(listing, c.content);
    test::writeFile(out, "the old report");
    for (bool from : {true, false}) {
      writer.options = ReportOptions();
      (from ? writer.options.fromListing : writer.options.diffListing) = pathOf(listing);
      std::string subject;
      EXPECT_EQ(failure(from ? "" : root, &subject), NOT_A_SAVED_LISTING) << c.content;
      EXPECT_EQ(subject.rfind(std::string(from ? "from " : "diff ") + listing + " ", 0), 0u)
          << subject;
      if (c.place != nullptr) {
        EXPECT_NE(subject.find(std::string(" ") + c.place + ": "), std::string::npos) << subject;
      }
      // report.out is never named as an output, and it must still hold its text.
      EXPECT_EQ(test::readFile(out), "the old report");
    }
  }
}

TEST_F(ListingDiffTest, AColumnTheListingLacksAndAnUnorderedListingAreRefused) {
  std::string root = build("t", OLD_TREE);
  writer.options.format = OutputFormat::JSON;
  std::string namesOnly = dir / "names.json";
  generate(root, namesOnly);
  const std::string out = dir / "report.out";
  test::writeFile(out, "the old report");
  // Asking for s, t, a or du from a listing without that column is refused with
  // SAVED_LISTING_LACKS_COLUMN, and the subject ends with the column's word.
  for (const char* column : {"s", "t", "a", "du"}) {
    writer.options = ReportOptions();
    writer.options.fromListing = pathOf(namesOnly);
    std::string word = column;
    writer.options.showSize = word == "s";
    writer.options.showTime = word == "t";
    writer.options.showAttributes = word == "a";
    writer.options.directorySizes = word == "du";
    std::string subject;
    EXPECT_EQ(failure("", &subject), SAVED_LISTING_LACKS_COLUMN) << column;
    EXPECT_EQ(subject, "from " + namesOnly + " " + column);
    EXPECT_EQ(test::readFile(out), "the old report");
  }
  // Written in another order than by name, a listing cannot be merged.
  writer.options = ReportOptions();
  writer.options.format = OutputFormat::JSON;
  // reverse writes the entries in the opposite order, and diff refuses that listing with
  // LISTING_OUT_OF_ORDER.
  writer.options.reverse = true;
  std::string reversed = dir / "reversed.json";
  generate(root, reversed);
  writer.options = ReportOptions();
  writer.options.diffListing = pathOf(reversed);
  EXPECT_EQ(failure(root), LISTING_OUT_OF_ORDER);
  EXPECT_EQ(test::readFile(out), "the old report");
}

}  // namespace
}  // namespace qv
