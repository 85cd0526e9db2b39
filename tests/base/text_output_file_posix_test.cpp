// TextOutputFile on what POSIX has: a device that is always full, permission
// bits and symbolic links.
#include "base/text_output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/error.h"
#include "test_support.h"

namespace qv {
namespace {

TEST(File, WritesAtOffsetsPastFourGibibytes) {
  // A sparse file: no disk space is taken.
  test::TempDir dir;
  const std::string path = dir / "big";
  // (5 << 30) + 3 = 5,368,709,123, which is past 2^32, so the offset only survives if it is
  // carried in 64 bits. The file size must then be 5,368,709,124.
  const uint64_t offset = (uint64_t{5} << 30) + 3;
  File file;
  ASSERT_TRUE(file.openReplacement(path));
  ASSERT_TRUE(file.writeAt(offset, "x", 1));
  // The size is read only after commit, since commit is what puts the replacement at path.
  ASSERT_TRUE(file.commit());
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), offset + 1);
}

TEST(TextOutputFile, AFullDiskFailsTheWriteThatHitsIt) {
  TextOutputFile file;
  // Opening /dev/full succeeds; only writes to it fail.
  ASSERT_NO_THROW(file.open(String("/dev/full")));
  // writeLine sits outside the try, so it must not throw here. The full disk shows up when close
  // sends the collected line out.
  file.writeLine("line");
  try {
    file.close();
    FAIL() << "closing did not report the full disk";
  } catch (const Exception& e) {
    EXPECT_EQ(e.code(), CODE_DISK_FULL);
  }
  // The file is closed even after close has thrown.
  EXPECT_FALSE(file.isOpen());
}

void writeReport(const std::string& path) {
  TextOutputFile file;
  file.open(String(path.c_str()));
  file.writeLine("new");
  file.close();
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  // The mask keeps only the permission, set-id and sticky bits. lstat reads the path itself. A
  // failed lstat gives 0, which matches no tested mode.
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(TextOutputFile, AReplacedFileKeepsItsPermissionBits) {
  test::TempDir dir;
  const std::string path = dir / "out";
  // Each mode is set on the old file before the replacement. It must come through unchanged,
  // including the execute bits of 0755.
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE(mode);
    test::writeFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    writeReport(path);
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(test::readFile(path), "new\r\n");
  }
  // A new file gets what the umask leaves of read and write for all.
  mode_t mask = umask(027);
  // 0666 & ~027 = 0640, so the new file must get 0640.
  writeReport(dir / "fresh");
  // The umask is process-wide, so it is put back for the tests that follow.
  umask(mask);
  EXPECT_EQ(modeOf(dir / "fresh"), 0640u);
}

TEST(TextOutputFile, ASymbolicLinkIsFollowedAndItsTargetReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    std::string target;                                      // the file written
  };
  const std::vector<Case> cases = {
      {"absolute", {{"out", "$T/real/target"}}, "real/target"},
      {"relative", {{"out", "real/target"}}, "real/target"},
      {"chain", {{"out", "step"}, {"step", "real/target"}}, "real/target"},
      {"dangling", {{"out", "real/new"}}, "real/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::makeDirs(dir / "real");
    test::writeFile(dir / "real/target", "old");
    for (const auto& link : c.links) {
      std::string to = link.second;
      // "$T" becomes the temporary directory, which makes the link target absolute.
      if (to.rfind("$T", 0) == 0) to = dir.path() + to.substr(2);
      ASSERT_EQ(symlink(to.c_str(), (dir / link.first).c_str()), 0);
    }
    writeReport(dir / "out");
    // In the dangling case, real/new does not exist beforehand, so the write creates it through
    // the link.
    EXPECT_EQ(test::readFile(dir / c.target), "new\r\n");
    for (const auto& link : c.links) {
      struct stat st;
      // lstat rather than stat, so that the link itself is checked and not its target.
      ASSERT_EQ(lstat((dir / link.first).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " is no longer a link";
    }
    // No temporary file beside the link or the target.
    std::vector<std::string> expected = {"out", "real"};
    if (c.links.size() > 1) expected.push_back("step");
    // listDirectory must give exactly these names, so any temporary file left behind fails the
    // test. The chain case adds its link "step".
    EXPECT_EQ(test::listDirectory(dir.path()), expected);
  }
}

}  // namespace
}  // namespace qv
