// The audit options through the real program on Linux: checksums against
// the system's own tools, an unreadable file, owners against stat, the
// exclusion file and the time bounds read in the local time zone.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv::test {
namespace {

// JST-9 is a fixed zone nine hours ahead of UTC. It holds no daylight-saving shifts that could
// move a bound.
const std::vector<std::string> ENVIRONMENT = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TZ=JST-9"};

class AuditOptionsPosixTest : public ::testing::Test {
 protected:
  // Runs the program with the temporary directory as its working directory, so relative arguments
  // such as "list.txt" resolve inside it.
  RunResult run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = ENVIRONMENT,
                bool unprivileged = false) {
    RunOptions options;
    options.workingDirectory = dir_.path();
    options.environment = environment;
    options.unprivileged = unprivileged;
    return runQuorvel(arguments, options);
  }

  TempDir dir_;
};

// The value of the JSON field after "name":"<name>" on its line, or empty.
std::string fieldOf(const std::string& json, const std::string& name, const std::string& field) {
  size_t line = json.find("\"name\":\"" + name + "\"");
  if (line == std::string::npos) return std::string();
  size_t end = json.find('\n', line);
  size_t at = json.find("\"" + field + "\":\"", line);
  if (at == std::string::npos || at > end) return std::string();
  // This skips the field name plus its two quotes, the colon and the opening quote: for "md5",
  // seven characters.
  at += field.size() + 4;
  return json.substr(at, json.find('"', at) - at);
}

// The first word the command prints for path: what sha256sum or md5sum says.
std::string toolDigest(const std::string& tool, const std::string& path) {
  std::string command = tool + " '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::string();
  // 128 characters plus the terminator. A hex SHA-256 digest is 64 characters and an MD5 digest is
  // 32.
  char digest[129] = {};
  int read = std::fscanf(pipe, "%128s", digest);
  pclose(pipe);
  return read == 1 ? digest : std::string();
}

std::string randomBytes(size_t count) {
  // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
  std::mt19937 random(33);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

TEST_F(AuditOptionsPosixTest, ChecksumsAgreeWithTheSystemTools) {
  makeDirs(dir_ / "h");
  writeFile(dir_ / "h/empty");
  // The reads are 1 MiB blocks: exactly one, and several with a tail.
  writeFile(dir_ / "h/one-block", randomBytes(1 << 20));
  // Three full 1 MiB blocks followed by a 17-byte tail.
  writeFile(dir_ / "h/several", randomBytes((3 << 20) + 17));
  for (const char* kind : {"sha256", "md5"}) {
    SCOPED_TRACE(kind);
    RunResult result = run({"in", dir_ / "h/", "out", "-", "json", "hash", kind});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : {"empty", "one-block", "several"}) {
      std::string expected =
          toolDigest(std::string(kind) + "sum", dir_ / ("h/" + std::string(name)));
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(fieldOf(result.out, name, kind), expected) << name;
    }
  }
}

TEST_F(AuditOptionsPosixTest, ASparseFileOfFiveGibibytesIsHashedWhole) {
  makeDirs(dir_ / "h");
  writeFile(dir_ / "h/sparse", "head");
  // The file becomes 5 GiB, 5368709120 bytes, past any 32-bit size, while only four bytes are
  // written.
  setFileSize(dir_ / "h/sparse", int64_t{5} << 30);
  RunResult result = run({"in", dir_ / "h/", "out", "-", "json", "hash", "md5", "s"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\"size\":5368709120"), std::string::npos) << result.out;
  EXPECT_EQ(fieldOf(result.out, "sparse", "md5"), toolDigest("md5sum", dir_ / "h/sparse"));
}

TEST_F(AuditOptionsPosixTest, AnUnreadableFileHasNoChecksumAndIsCounted) {
  makeDirs(dir_ / "h");
  writeFile(dir_ / "h/closed", "secret");
  writeFile(dir_ / "h/open", "abc");
  // Mode 0 plus the unprivileged run keeps the file unreadable to the program.
  ASSERT_EQ(chmod((dir_ / "h/closed").c_str(), 0), 0);
  makeSystemEntry(dir_ / "h/fifo");
  RunResult json =
      run({"in", dir_ / "h/", "out", "-", "json", "all", "hash", "sha256"}, ENVIRONMENT, true);
  EXPECT_EQ(json.status, 0);
  // The SHA-256 of "abc".
  EXPECT_EQ(fieldOf(json.out, "open", "sha256"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Never a checksum of nothing; a FIFO is not read (nor waited on) and not counted.
  EXPECT_NE(json.out.find(R"({"type":"file","name":"closed"})"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"({"type":"file","name":"fifo"})"), std::string::npos) << json.out;
  // The warning counts one unreadable file and names its full path. The FIFO is not listed in it.
  EXPECT_EQ(json.err,
            u8"Quorvel: 警告: 読み取れないファイルが 1 個あり、チェックサムがありません:\n  " +
                dir_ / "h/closed" + "\n");

  RunResult text =
      run({"in", dir_ / "h/closed", "out", "-", "utf8", "hash", "md5"}, ENVIRONMENT, true);
  // The text report keeps the checksum column as 32 spaces, the width of a hex MD5 digest, when no
  // digest exists.
  EXPECT_EQ(text.out, "[" + dir_ / "h/" + "]\r\n" + u8"└ " + std::string(32, ' ') + "  closed\r\n");
}

TEST_F(AuditOptionsPosixTest, OwnersAgreeWithStat) {
  makeDirs(dir_ / "o/shared");
  writeFile(dir_ / "o/mine");
  ASSERT_EQ(chmod((dir_ / "o/mine").c_str(), 0640), 0);
  // Setgid plus sticky on a group-writable directory shows as "s" and "t" in the mode string.
  ASSERT_EQ(chmod((dir_ / "o/shared").c_str(), 02775 | S_ISVTX), 0);
  // The nameless file needs root to chown it, and ids 4242 and 4243 must have no entries. Owners
  // are then shown as numbers.
  const bool nameless = runningAsRoot() && getpwuid(4242) == nullptr && getgrgid(4243) == nullptr;
  if (nameless) {
    writeFile(dir_ / "o/theirs");
    ASSERT_EQ(chown((dir_ / "o/theirs").c_str(), 4242, 4243), 0);
  }
  RunResult result = run({"in", dir_ / "o/", "out", "-", "json", "owner"});
  ASSERT_EQ(result.status, 0) << result.err;
  struct stat st;
  ASSERT_EQ(stat((dir_ / "o/mine").c_str(), &st), 0);
  const passwd* user = getpwuid(st.st_uid);
  const group* group = getgrgid(st.st_gid);
  ASSERT_TRUE(user != nullptr && group != nullptr);
  EXPECT_EQ(fieldOf(result.out, "mine", "owner"), user->pw_name);
  EXPECT_EQ(fieldOf(result.out, "mine", "group"), group->gr_name);
  EXPECT_EQ(fieldOf(result.out, "mine", "mode"), "-rw-r-----");
  EXPECT_EQ(fieldOf(result.out, "shared", "mode"), "drwxrwsr-t");
  // The checks of mine and shared have already run when the test skips.
  if (!nameless) GTEST_SKIP() << "a file of a user with no name needs root and a free uid 4242";
  EXPECT_EQ(fieldOf(result.out, "theirs", "owner"), "4242");
  EXPECT_EQ(fieldOf(result.out, "theirs", "group"), "4243");

  // The text report: mode, then names padded to 8, beside the other columns.
  RunResult text = run({"in", dir_ / "o/theirs", "out", "-", "utf8", "owner", "a"});
  // Pads a name to eight columns and then adds two spaces of separation. A longer name is left
  // whole.
  auto padded = [](std::string name) {
    return name.append(name.size() < 8 ? 8 - name.size() : 0, ' ') + "  ";
  };
  // theirs was made by writeFile and never chmodded, so it keeps -rw-r--r--.
  EXPECT_EQ(text.out, "[" + dir_ / "o/" + "]\r\n" + u8"├ drwxrwsr-t  " + padded(user->pw_name) +
                          padded(group->gr_name) + "[shared]\r\n" +
                          u8"└ A  -rw-r--r--  4242      4243      theirs\r\n");
}

TEST_F(AuditOptionsPosixTest, ExcludeFromReadsOnePatternALine) {
  for (const char* path : {"s/#recycle/x", "s/@eaDir/x", "s/keep/build", "s/keep/a/build"}) {
    makeDirs(dir_ / path);
  }
  writeFile(dir_ / "s/Thumbs.db");
  writeFile(dir_ / "s/report.xlsx");
  // A byte-order mark, CR LF, comments and empty lines; "#recycle" is a name.
  writeFile(
      dir_ / "list.txt",
      "\xEF\xBB\xBF# file server\r\n#\r\n\r\n#recycle\r\n@eaDir\r\nkeep/build\r\nthumbs.db\n");
  // "thumbs.db" removes Thumbs.db regardless of case. "keep/build" removes only that path:
  // keep/a/build has one more component and stays.
  RunResult result = run({"in", dir_ / "s/", "out", "-", "utf8", "exclude-from", "list.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "[" + dir_ / "s/" + "]\r\n" +
                            u8"├[keep]\r\n｜└[a]\r\n｜　└[build]\r\n└report.xlsx\r\n");

  // Each list holds a path pattern with an empty component: "/abs" at its start, "a//b" in its
  // middle, "dir/" at its end once CR LF is dropped. Each fails with status 1, names the line, and
  // prints nothing.
  struct Case {
    std::string content;
    int status;
    std::string err;
  } cases[] = {
      {"ok\n# note\n/abs\n", 1,
       u8"Quorvel: exclude-from list.txt: 3 行目: パスのパターンに空の部分があります\n"},
      {"a//b", 1, u8"Quorvel: exclude-from list.txt: 1 行目: パスのパターンに空の部分があります\n"},
      {"dir/\r\n", 1,
       u8"Quorvel: exclude-from list.txt: 1 行目: パスのパターンに空の部分があります\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile(dir_ / "list.txt", c.content);
    RunResult bad = run({"in", dir_ / "s/", "out", "-", "exclude-from", "list.txt"});
    EXPECT_EQ(bad.status, c.status);
    EXPECT_EQ(bad.err, c.err);
    EXPECT_EQ(bad.out, "");
  }
  // A list that cannot be opened exits with status 2. Only the message's prefix is checked.
  RunResult missing = run({"in", dir_ / "s/", "out", "-", "exclude-from", "none.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("Quorvel: exclude-from none.txt: ", 0), 0u) << missing.err;
}

TEST_F(AuditOptionsPosixTest, TimeBoundsAreLocalTime) {
  makeDirs(dir_ / "d");
  writeFile(dir_ / "d/f");
  setModifiedTime(dir_ / "d/f", 1735689600);  // 2025-01-01 00:00:00 UTC
  // Since includes its instant and before excludes it. Each bound is read in the case's zone.
  struct Case {
    const char* zone;
    std::vector<std::string> bound;
    bool listed;
  } cases[] = {
      {"TZ=UTC0", {"since", "2025-01-01"}, true},
      {"TZ=UTC0", {"since", "2025/01/01 00:00:01"}, false},
      {"TZ=UTC0", {"before", "2025-01-01T00:00:01"}, true},
      {"TZ=UTC0", {"before", "2025-01-01"}, false},
      // 09:00 in Japan is midnight in UTC.
      {"TZ=JST-9", {"since", "2025/01/01 09:00"}, true},
      {"TZ=JST-9", {"since", "2025/01/01 09:01"}, false},
      {"TZ=JST-9", {"before", "2025-01-01 09:00"}, false},
      // New York is five hours behind: the file is from 2024/12/31 19:00 there.
      {"TZ=EST5", {"before", "2024-12-31 19:00:01"}, true},
      {"TZ=EST5", {"since", "2025-01-01"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.bound[0] + " " + c.bound[1]);
    std::vector<std::string> arguments = {"in", dir_ / "d/", "out", "-", "p"};
    arguments.insert(arguments.end(), c.bound.begin(), c.bound.end());
    // The case's zone replaces the default environment's.
    RunResult result = run(arguments, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", c.zone});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find(dir_ / "d/f") != std::string::npos, c.listed) << result.out;
  }
}

}  // namespace
}  // namespace qv::test
