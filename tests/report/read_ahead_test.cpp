// The read-ahead on both platforms: however far ahead its threads read, and
// on whichever shape of tree, the report is the one the walk writes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "report/report_test.h"
#include "test_support.h"

namespace qv {
namespace {

using test::makeDirs;
using test::writeFile;

class ReadAheadShapes : public test::ReportTest {
 protected:
  // Four levels of four directories, each with two files.
  std::string makeBroadTree() {
    std::string t = dir / "broad/";
    std::vector<std::string> level = {t};
    for (int depth = 0; depth < 4; ++depth) {
      std::vector<std::string> next;
      for (const std::string& parent : level) {
        for (char name = 'a'; name < 'e'; ++name) {
          std::string child = parent + name + test::SEPARATOR;
          makeDirs(child);
          writeFile(child + "f.txt", std::string(static_cast<size_t>(depth), 'x'));
          writeFile(child + "g.dat");
          next.push_back(child);
        }
      }
      level = next;
    }
    return t;
  }

  // 300 directories, each under one of the few made just before it now and
  // then under any, so that most lie 10 or more levels down, and a few files
  // in each: the shape of a project or archive share.
  std::string makeDeepTree() {
    std::string t = dir / "deep/";
    std::mt19937 random(20261213);
    std::vector<std::string> dirs = {t};
    for (int i = 0; i < 300; ++i) {
      size_t back = random() % 4 == 0 ? random() % dirs.size() : random() % 4;
      const std::string& parent = dirs[dirs.size() - 1 - std::min(back, dirs.size() - 1)];
      std::string child = parent + "d" + std::to_string(i) + test::SEPARATOR;
      makeDirs(child);
      for (uint32_t f = random() % 4; f > 0; --f) {
        writeFile(child + "file" + std::to_string(f) + ".txt", std::string(f, 'y'));
      }
      dirs.push_back(child);
    }
    return t;
  }
};

TEST_F(ReadAheadShapes, ReportsAreTheSameWithThreadsReadingAheadAndWithout) {
  struct Case {
    const char* name;
    bool details;
    bool sizes;
  };
  const Case cases[] = {
      {"names", false, false},
      {"size, time and attributes", true, false},
      {"directory totals", true, true},
  };
  for (bool deep : {false, true}) {
    std::string t = deep ? makeDeepTree() : makeBroadTree();
    std::string first = t + (deep ? "d0" : "a") + test::SEPARATOR;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(deep ? "deep tree, " : "broad tree, ") + c.name);
      writer.options = ReportOptions();
      writer.options.showSize = c.details;
      writer.options.showTime = c.details;
      writer.options.showAttributes = c.details;
      writer.options.directorySizes = c.sizes;
      std::string alone = walkReport(t, std::string(), nullptr, std::string(), "*");
      std::string ahead = walkReport(
          t, first, [] {}, std::string(), "*");
      EXPECT_EQ(ahead, alone);
    }
  }
}

}  // namespace
}  // namespace qv
