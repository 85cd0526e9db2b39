// Whole reports with the options an audit of a share asks for: the filters
// by size and time, prune, exclusions by path, checksums and owners, checked
// on real directories in every form.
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
using test::sep;
using test::setModifiedTime;
using test::writeFile;

// Local midnights in Japan, seconds since 1970.
constexpr int64_t JST_2020_01_01 = 1577804400;
constexpr int64_t JST_2023_01_01 = 1672498800;
constexpr int64_t JST_2024_01_01 = 1704034800;
constexpr int64_t JST_2025_01_01 = 1735657200;
constexpr int64_t JST_2026_06_01_NOON = 1780282800;

Time at(int64_t seconds) {
  return Time::fromSeconds(seconds, 0);
}

// t/ holds, in listing order:
//   docs/ (empty), logs/ (new.log 10 bytes 2026-06-01, old.log 2,048 bytes
//   2020), src/app/build/out.o, src/app/x/build/keep.o, src/lib/build/out.o
//   (1 byte each, 2023), a.txt (1,024 bytes, 2025-01-01 00:00:00), abc.txt
//   (2023), big.bin (1 MiB, 2024-01-01 00:00:00), empty.txt (2023)
class AuditOptionsTest : public test::ReportTest {
 protected:
  void SetUp() override {
    test::ReportTest::SetUp();
    makeDirs(dir / "t/docs");
    makeDirs(dir / "t/logs");
    file("t/logs/new.log", std::string(10, 'n'), JST_2026_06_01_NOON);
    file("t/logs/old.log", std::string(2048, 'o'), JST_2020_01_01);
    for (const char* path :
         {"src/app/build/out.o", "src/app/x/build/keep.o", "src/lib/build/out.o"}) {
      makeDirs(dir / ("t/" + std::string(path)).substr(0, ("t/" + std::string(path)).rfind('/')));
      file("t/" + std::string(path), "o", JST_2023_01_01);
    }
    file("t/a.txt", std::string(1024, 'a'), JST_2025_01_01);
    file("t/abc.txt", "abc", JST_2023_01_01);
    file("t/big.bin", "", JST_2024_01_01);
    test::setFileSize(dir / "t/big.bin", 1 << 20);
    setModifiedTime(dir / "t/big.bin", JST_2024_01_01);
    file("t/empty.txt", "", JST_2023_01_01);
    t = dir / "t/";
    top = "[" + t + "]";
  }

  void file(const std::string& path, const std::string& content, int64_t time) {
    writeFile(dir / path, content);
    setModifiedTime(dir / path, time);
  }

  // The path list of t's files (relative, "/" between) with the options set.
  std::string pathList(const std::vector<std::string>& files) {
    std::vector<std::string> expected = {top};
    for (const std::string& f : files) expected.push_back(t + sep(f));
    return lines(expected);
  }

  std::string t, top;
};

TEST_F(AuditOptionsTest, FiltersKeepTheFilesWithinTheirBounds) {
  struct Case {
    const char* what;
    FileFilter filter;
    std::vector<std::string> files;
  } cases[] = {
      // larger and smaller are strict: a.txt, exactly 1,024 bytes, is neither.
      {"larger 1024", {1024, {}, {}, {}}, {"logs/old.log", "big.bin"}},
      {"smaller 1024",
       {{}, 1024, {}, {}},
       {"logs/new.log", "src/app/build/out.o", "src/app/x/build/keep.o", "src/lib/build/out.o",
        "abc.txt", "empty.txt"}},
      {"larger 1023 smaller 1025", {1023, 1025, {}, {}}, {"a.txt"}},
      {"smaller 1", {{}, 1, {}, {}}, {"empty.txt"}},
      // since is inclusive: a.txt was written at 2025-01-01 00:00:00.
      {"since 2025-01-01", {{}, {}, at(JST_2025_01_01), {}}, {"logs/new.log", "a.txt"}},
      {"since 2025-01-01 00:00:01", {{}, {}, at(JST_2025_01_01 + 1), {}}, {"logs/new.log"}},
      // before is strict, so that since A before B is the half-open interval.
      {"before 2025-01-01",
       {{}, {}, {}, at(JST_2025_01_01)},
       {"logs/old.log", "src/app/build/out.o", "src/app/x/build/keep.o", "src/lib/build/out.o",
        "abc.txt", "big.bin", "empty.txt"}},
      {"since 2024-01-01 before 2025-01-01",
       {{}, {}, at(JST_2024_01_01), at(JST_2025_01_01)},
       {"big.bin"}},
      {"larger 1000 before 2025-01-01",
       {1000, {}, {}, at(JST_2025_01_01)},
       {"logs/old.log", "big.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writer.options = ReportOptions();
    writer.options.pathList = true;
    writer.options.filter = c.filter;
    EXPECT_EQ(generate(t), pathList(c.files));
  }
}

TEST_F(AuditOptionsTest, FiltersLeaveDirectoriesListedAndCountWhatIsListed) {
  writer.options.filter.larger = 1024;
  writer.options.summary = true;
  writer.options.directorySizes = true;
  writer.options.humanSizes = true;
  std::string report = generate(t);
  // Every directory is still there, and each total holds only the files listed.
  EXPECT_NE(report.find("0  [docs]"), std::string::npos) << report;
  EXPECT_NE(report.find("2.0K  [logs]"), std::string::npos) << report;
  EXPECT_NE(report.find("0  [src]"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n9 ディレクトリ、2 ファイル、1,050,624 バイト\r\n"), std::string::npos)
      << report;
}

TEST_F(AuditOptionsTest, PruneLeavesOutDirectoriesWithNothingListedBeneath) {
  struct Case {
    const char* what;
    std::string pattern;
    FileFilter filter;
    std::vector<std::string> excluded;
    int depth;
    std::vector<std::string> body;
  } cases[] = {
      // The glyphs follow what survives: logs is not the last entry.
      {"larger 1000",
       "",
       {1000, {}, {}, {}},
       {},
       -1,
       {"├[logs]", "｜└old.log", "├a.txt", "└big.bin"}},
      // A path excluded at the second level leaves one file four levels down.
      {"*.o exclude src/*/build",
       "*.o",
       {},
       {"src/*/build"},
       -1,
       {"└[src]", "　└[app]", "　　└[x]", "　　　└[build]", "　　　　└keep.o"}},
      // Below the depth limit nothing is listed.
      {"*.o depth 2", "*.o", {}, {}, 2, {}},
      {"*.log depth 0", "*.log", {}, {}, 0, {}},
      {"*.log depth 1", "*.log", {}, {}, 1, {"└[logs]", "　├new.log", "　└old.log"}},
      // A file filtered out takes its directory with it; the last survivor
      // gets the last glyph.
      {"*.log since 2025",
       "*.log",
       {{}, {}, at(JST_2025_01_01), {}},
       {},
       -1,
       {"└[logs]", "　└new.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writer.options = ReportOptions();
    writer.options.prune = true;
    writer.options.filter = c.filter;
    writer.options.excludePatterns = c.excluded;
    writer.options.maxDepth = c.depth;
    std::vector<std::string> expected = {top};
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(generate(t + c.pattern), lines(expected));
  }
}

TEST_F(AuditOptionsTest, PruneHoldsInEveryForm) {
  struct Case {
    OutputFormat format;
    bool pathList;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {OutputFormat::TEXT,
       true,
       {t + sep("logs/old.log"), "1 ディレクトリ、3 ファイル"},
       {"docs", "src"}},
      {OutputFormat::CSV,
       false,
       {t + "logs,logs,ディレクトリ,,,\r\n", t + sep("logs/old.log") + ",old.log,ファイル,,,\r\n"},
       {"docs", "src", "new.log"}},
      {OutputFormat::JSON,
       false,
       {R"({"type":"directory","name":"logs","contents":[)",
        R"({"type":"report","directories":1,"files":3,)"},
       {"docs", "src", "new.log"}},
      {OutputFormat::HTML,
       false,
       {"[logs]", u8"1 ディレクトリ、3 ファイル"},
       {"docs", "[src]", "new.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    writer.options = ReportOptions();
    writer.options.prune = true;
    writer.options.summary = true;
    writer.options.filter.larger = 1000;
    writer.options.format = c.format;
    writer.options.pathList = c.pathList;
    std::string report = generate(t);
    for (const std::string& text : c.present)
      EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    for (const std::string& text : c.absent)
      EXPECT_EQ(report.find(text), std::string::npos) << text << "\n" << report;
  }
}

TEST_F(AuditOptionsTest, PathExclusionsMatchPartByPartBelowTheTop) {
  struct Case {
    std::vector<std::string> excluded;
    std::vector<std::string> files;
  } cases[] = {
      {{"src/*/build"}, {"src/app/x/build/keep.o"}},
      // "*" never crosses a separator, and a path is matched from the top.
      {{"*/*/build"}, {"src/app/x/build/keep.o"}},
      {{"app/build"}, {"src/app/build/out.o", "src/app/x/build/keep.o", "src/lib/build/out.o"}},
      {{"src/app"}, {"src/lib/build/out.o"}},
      // A file by its path, letters in any case.
      {{"SRC/APP/X/BUILD/KEEP.O"}, {"src/app/build/out.o", "src/lib/build/out.o"}},
      // Beside a name, which matches at every level.
      {{"build", "src/app"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.excluded));
    writer.options = ReportOptions();
    writer.options.pathList = true;
    writer.options.excludePatterns = c.excluded;
    EXPECT_EQ(generate(t + "*.o"), pathList(c.files));
  }
}

// The checksums of "abc" and of nothing, as every implementation of the
// three gives them.
struct KnownDigests {
  HashKind kind;
  const char* abc;
  const char* empty;
} const KNOWN_DIGESTS[] = {
    {HashKind::MD5, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
    {HashKind::SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d",
     "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {HashKind::SHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

TEST_F(AuditOptionsTest, EachFormCarriesTheChecksumOfEachFile) {
  for (const KnownDigests& known : KNOWN_DIGESTS) {
    const std::string name = hashName(known.kind);
    SCOPED_TRACE(name);
    const std::string abc = known.abc, empty = known.empty;
    writer.options = ReportOptions();
    writer.options.hash = known.kind;
    writer.options.showSize = true;
    writer.options.excludePatterns = {"a.txt"};
    EXPECT_EQ(generate(t + "*.txt"),
              lines({top, "├[docs]", "├[logs]", "├[src]", "｜├[app]", "｜｜├[build]", "｜｜└[x]",
                     "｜｜　└[build]", "｜└[lib]", "｜　└[build]",
                     "├              3  " + abc + "  abc.txt",
                     "└              0  " + empty + "  empty.txt"}));

    writer.options.format = OutputFormat::CSV;
    writer.options.pathList = true;
    EXPECT_EQ(generate(t + "abc.txt"), lines({"パス,名前,種類,サイズ,更新日時,属性,ハッシュ",
                                              t + "abc.txt,abc.txt,ファイル,3,,," + abc}));

    writer.options.format = OutputFormat::JSON;
    std::string json = generate(t + "empty.txt");
    EXPECT_NE(json.find(R"({"type":"file","name":"empty.txt","size":0,")" + name + "\":\"" + empty +
                        "\"}"),
              std::string::npos)
        << json;
    // Directories have none.
    EXPECT_EQ(json.find(R"("name":"docs",")" + name), std::string::npos) << json;

    writer.options.format = OutputFormat::HTML;
    std::string html = generate(t + "abc.txt");
    EXPECT_NE(html.find(" 3  " + abc + "  </span>abc.txt"), std::string::npos) << html;
  }
}

TEST_F(AuditOptionsTest, OwnerNamesEveryEntryInEveryForm) {
  writer.options.showOwner = true;
  writer.options.format = OutputFormat::JSON;
  std::string json = generate(t + "abc.txt");
  // Whatever the account, each entry names one.
  for (const char* name : {"\"docs\"", "\"src\"", "\"abc.txt\""}) {
    size_t at = json.find(std::string("\"name\":") + name + ",\"owner\":\"");
    EXPECT_NE(at, std::string::npos) << name << "\n" << json;
  }
  writer.options.format = OutputFormat::CSV;
  std::string csv = generate(t + "abc.txt");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "パス,名前,種類,サイズ,更新日時,属性,所有者,グループ,モード");
}

}  // namespace
}  // namespace qv
