// The audit options through the real Windows program: an exclusion file in
// code page 932 or UTF-8 with "\" in its paths, and the owners the security
// descriptors give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv::test {
namespace {

class AuditOptionsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDirs(dir_ / "in/表");
    writeFile(dir_ / "in/表/ソース.txt", "x");
    makeDirs(dir_ / "in/sub");
    writeFile(dir_ / "in/sub/b.txt", "b");
    writeFile(dir_ / "in/a.txt", "abc");
    in_ = dir_ / "in/";
  }

  RunResult run(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.workingDirectory = dir_.path();
    return runQuorvel(arguments, options);
  }

  TempDir dir_;
  std::string in_;
};

TEST_F(AuditOptionsWin32Test, ExcludeFromReadsCodePage932OrUtf8) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      // Narrow literals here are code page 932; u8 ones UTF-8.
      {"code page 932", "# 除外する名前\r\n表\r\nsub\\b.txt\r\n"},
      {"UTF-8", std::string(u8"# 除外する名前\n表\nsub/b.txt\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ / "list.txt", c.content);
    RunResult result = run({"in", in_, "out", "-", "exclude-from", "list.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "[" + in_ + "]\r\n├[sub]\r\n└a.txt\r\n");
  }
}

TEST_F(AuditOptionsWin32Test, OwnerAndChecksumComeFromTheSystem) {
  RunResult result = run({"in", in_, "out", "-", "json", "owner", "hash", "sha1"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Whatever account Wine or Windows names, every entry has one, and no
  // group or mode, which are POSIX's.
  for (const char* name : {"\"sub\"", "\"b.txt\"", "\"a.txt\""}) {
    EXPECT_NE(result.out.find(std::string("\"name\":") + name + ",\"owner\":\""), std::string::npos)
        << name << "\n"
        << result.out;
  }
  EXPECT_EQ(result.out.find("\"group\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"name\":\"a.txt\",\"owner\":"), std::string::npos);
  EXPECT_NE(result.out.find("\"sha1\":\"a9993e364706816aba3e25717850c26c9cd0d89d\""),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace qv::test
