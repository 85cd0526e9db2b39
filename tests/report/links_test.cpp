// Whole reports of trees with symbolic links, on both builds: on Windows the
// links are Unix ones made through Wine, which shows a link to a directory as
// a reparse point with the directory attribute, as Windows shows its own
// links and junctions. By default a link is a file and never entered; with
// followLinks a link to a directory is entered unless it leads back to a
// directory on the path, which is listed, not entered and counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "report/report_test.h"
#include "report/report_writer.h"
#include "report/walk_observer.h"
#include "test_support.h"

namespace qv {
namespace {

using test::lines;
using test::makeDirs;
using test::writeFile;

const bool WINDOWS = std::string(test::SEPARATOR) == "\\";

using LinksTest = test::ReportTest;
using test::makeLink;

struct LinkCase {
  const char* situation;
  std::vector<const char*> directories;  // below the temporary directory
  std::vector<const char*> files;
  std::vector<std::pair<const char*, const char*>> links;  // target, link
  std::vector<std::string> listed;                         // below the header, by default
  std::vector<std::string> followed;                       // below the header, with follow
  std::vector<std::string> loops;                          // with follow, below t/
  bool wineListsIt = true;
};

const LinkCase LINK_CASES[] = {
    {"two links back to the top",
     {"t/a"},
     {"t/a/f.txt"},
     {{"..", "t/a/up"}, {".", "t/back"}},
     {"├[a]", "｜├f.txt", "｜└up", "└back"},
     {"├[a]", "｜├[up]", "｜└f.txt", "└[back]"},
     {"a/up/", "back/"}},
    {"one link back up",
     {"t/s"},
     {"t/s/g.txt"},
     {{"..", "t/s/up"}},
     {"└[s]", "　├g.txt", "　└up"},
     {"└[s]", "　├[up]", "　└g.txt"},
     {"s/up/"}},
    {"a link out of the tree beside a secret directory",
     {"t", "secret"},
     {"t/own.txt", "secret/secret.txt"},
     {{"../secret", "t/elsewhere"}},
     {"├elsewhere", "└own.txt"},
     {"├[elsewhere]", "｜└secret.txt", "└own.txt"},
     {}},
    // Wine leaves a link that leads nowhere out of its listings.
    {"a link that leads nowhere",
     {"t"},
     {"t/x.txt"},
     {{"nowhere", "t/gone"}},
     {"├gone", "└x.txt"},
     {"├gone", "└x.txt"},
     {},
     false},
};

TEST_F(LinksTest, LinksAreFilesUnlessFollowedAndLoopsAreNeverEntered) {
  for (const LinkCase& c : LINK_CASES) {
    SCOPED_TRACE(c.situation);
    if (WINDOWS && !c.wineListsIt) continue;
    test::TempDir root;
    for (const char* d : c.directories) makeDirs(root / d);
    for (const char* f : c.files) writeFile(root / f);
    for (const auto& [target, path] : c.links) {
      if (!makeLink(target, root / path)) GTEST_SKIP() << "no symbolic links here";
    }
    const std::string t = root / "t/";
    for (bool follow : {false, true}) {
      SCOPED_TRACE(follow ? "follow" : "by default");
      writer.options.followLinks = follow;
      std::vector<std::string> expected = {"[" + t + "]"};
      for (const std::string& line : follow ? c.followed : c.listed) expected.push_back(line);
      EXPECT_EQ(generate(t), lines(expected));
      std::vector<std::string> loops;
      for (const std::string& loop : follow ? c.loops : std::vector<std::string>()) {
        loops.push_back(t + test::sep(loop));
      }
      EXPECT_EQ(writer.loops.first, loops);
      EXPECT_EQ(writer.loops.count, loops.size());
      EXPECT_EQ(writer.unreadable.count, 0u);
    }
  }
}

TEST_F(LinksTest, ADirectorySwappedForALinkIsNotEntered) {
  // Listed as a directory, it is a link to one outside the tree by the time
  // the walk gets to it.
  makeDirs(dir / "outside");
  writeFile(dir / "outside/secret.txt");
  makeDirs(dir / "t/sub");
  writeFile(dir / "t/sub/own.txt");
  writeFile(dir / "t/z.txt");
  if (!makeLink("outside", dir / "probe")) GTEST_SKIP() << "no symbolic links here";
  std::string t = dir / "t/";
  struct SwapForLink : WalkObserver {
    void enteringDirectory(const String& directory) override {
      ++calls;
      EXPECT_EQ(std::string(directory.cStr()), t + "sub" + test::SEPARATOR);
      ASSERT_EQ(std::rename((t + "sub").c_str(), moved.c_str()), 0);
      ASSERT_TRUE(makeLink("../outside", t + "sub"));
    }
    std::string t, moved;
    int calls = 0;
  } swap;
  swap.t = t;
  swap.moved = dir / "moved";
  writer.setObserver(&swap);
  EXPECT_EQ(generate(t), lines({"[" + t + "]", "├[sub]", "└z.txt"}));
  writer.setObserver(nullptr);
  EXPECT_EQ(swap.calls, 1);
  EXPECT_EQ(writer.unreadable.count, 1u);
}

TEST_F(LinksTest, FollowedLinksToFilesShowTheirTargetsDetails) {
  makeDirs(dir / "t");
  writeFile(dir / "t/data.txt", "12345");
  test::setModifiedTime(dir / "t/data.txt", test::SAMPLE_TIME);
  if (!makeLink("data.txt", dir / "t/view")) GTEST_SKIP() << "no symbolic links here";
  writer.options.showSize = true;
  writer.options.showTime = true;
  writer.options.followLinks = true;
  std::string report = generate(dir / "t/");
  EXPECT_NE(report.find("             5  2002/10/14 09:05:03  view"), std::string::npos) << report;
}

}  // namespace
}  // namespace qv
