// The command line's later options through the real program: exclude, depth,
// utf8, lf, summary and "out -", their bad values and a reader of standard
// output that stops early.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv::test {
namespace {

// Runs the built program on a small temporary tree and checks its report, exit status and standard
// error. It covers the options exclude, depth, utf8, lf, summary, sort, csv, json and "out -",
// malformed option values, names that are not UTF-8 or hold Unicode line breaks, and a reader that
// closes standard output early. Most tests go through CommandLineOptionsTest::run, which uses the
// temporary directory as the working directory and passes ENVIRONMENT plus any extra entries to
// runQuorvel. The early-reader test instead forks a Child itself, so that it owns both ends of the
// pipes. ENVIRONMENT fixes a UTF-8 C locale and the JST time zone for every run.
const std::vector<std::string> ENVIRONMENT = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TZ=JST-9"};

// in/ holds build/ (out.o), src/ (main.c), .git/ (hidden), a.txt (5 bytes)
// and ~notes.
class CommandLineOptionsTest : public ::testing::Test {
 protected:
  // Without hidden, .git is left out, so a default depth-0 listing has four entries under the
  // header: [build], [src], a.txt and ~notes.
  void SetUp() override {
    makeDirs(dir_ / "in/build");
    writeFile(dir_ / "in/build/out.o", "object");
    makeDirs(dir_ / "in/src");
    writeFile(dir_ / "in/src/main.c", "int");
    makeDirs(dir_ / "in/.git");
    writeFile(dir_ / "in/a.txt", "hello");
    writeFile(dir_ / "in/~notes");
    in_ = dir_ / "in/";
  }

  // Extra environment entries are appended after the fixed ENVIRONMENT ones rather than replacing
  // them.
  RunResult run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    RunOptions options;
    options.workingDirectory = dir_.path();
    options.environment = ENVIRONMENT;
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return runQuorvel(arguments, options);
  }

  // in_ already ends in "/", so this gives "[<temp>/in/]", the first line of each plain report.
  std::string header() const { return "[" + in_ + "]"; }

  TempDir dir_;
  std::string in_;
};

// Each case runs three times, with the option names bare, after "-" and after "/". The summary
// total is 6 + 3 + 5 + 0 = 14 bytes: out.o, main.c, a.txt and ~notes. The depth-0 cases list only
// the top entries, while depth 1 also shows out.o and main.c.
TEST_F(CommandLineOptionsTest, EachNewOptionInEachSpellingShapesTheReport) {
  struct Case {
    std::vector<std::string> options;
    std::string report;
  } cases[] = {
      {{"exclude", "build", "exclude", "*.c"}, lines({header(), "├[src]", "├a.txt", "└~notes"})},
      {{"depth", "0"}, lines({header(), "├[build]", "├[src]", "├a.txt", "└~notes"})},
      {{"depth", "1", "p"},
       lines({header(), in_ + "build/out.o", in_ + "src/main.c", in_ + "a.txt", in_ + "~notes"})},
      {{"utf8", "lf", "depth", "0"}, header() + u8"\n├[build]\n├[src]\n├a.txt\n└~notes\n"},
      {{"summary", "hidden"},
       lines({header(), "├[.git]", "├[build]", "｜└out.o", "├[src]", "｜└main.c", "├a.txt",
              "└~notes", "3 ディレクトリ、4 ファイル、14 バイト"})},
      {{"sort", "size", "reverse", "depth", "0", "s"},
       lines({header(), "├[src]", "├[build]", "├              5  a.txt",
              "└              0  ~notes"})},
      {{"csv", "p", "depth", "1"},
       lines({"パス,名前,種類,サイズ,更新日時,属性", in_ + "build/out.o,out.o,ファイル,,,",
              in_ + "src/main.c,main.c,ファイル,,,", in_ + "a.txt,a.txt,ファイル,,,",
              in_ + "~notes,~notes,ファイル,,,"})},
      // JSON writes a directory's total after its contents: du goes to "out -".
      {{"json", "du", "depth", "0"},
       lines({"[", R"({"type":"directory","name":")" + in_ + R"(","contents":[)",
              R"(  {"type":"directory","name":"build","contents":[],"size":0},)",
              R"(  {"type":"directory","name":"src","contents":[],"size":0},)",
              R"(  {"type":"file","name":"a.txt"},)", R"(  {"type":"file","name":"~notes"})",
              R"(],"size":5},)", R"({"type":"report","directories":2,"files":2,"bytes":5})", "]"})},
  };
  for (const Case& c : cases) {
    for (const char* prefix : {"", "-", "/"}) {
      std::vector<std::string> arguments = {"in", in_, "out", "-"};
      for (size_t i = 0; i < c.options.size(); ++i) {
        // A word right after exclude, depth or sort is that option's value and keeps no prefix.
        // With prefix "-", {"depth","1","p"} becomes "-depth","1","-p", because "p" follows "1"
        // and not an option that takes a value.
        bool value = i > 0 && (c.options[i - 1] == "exclude" || c.options[i - 1] == "depth" ||
                               c.options[i - 1] == "sort");
        arguments.push_back(value ? c.options[i] : prefix + c.options[i]);
      }
      SCOPED_TRACE(::testing::PrintToString(arguments));
      RunResult result = run(arguments);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out, c.report);
    }
  }
  // Every run names "-" as out, so none of them may leave a tree.txt file in the working
  // directory.
  EXPECT_FALSE(exists(dir_ / "tree.txt"));
}

// Each case is put after "in <dir>". It must end with status 1, write nothing to standard output,
// and write exactly one "Quorvel: " line naming the option without its prefix, as "-depth" being
// reported as "depth".
TEST_F(CommandLineOptionsTest, ABadValueEndsWithStatus1AndOneLineNamingIt) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"depth", "-1"}, u8"depth -1: 0 以上の整数ではありません"},
      {{"depth", "1.5"}, u8"depth 1.5: 0 以上の整数ではありません"},
      {{"depth", "two"}, u8"depth two: 0 以上の整数ではありません"},
      {{"-depth", ""}, u8"depth : 0 以上の整数ではありません"},
      {{"s", "depth"}, u8"depth: 値がありません"},
      {{"exclude"}, u8"exclude: 値がありません"},
      {{"exclude", ""}, u8"exclude \"\": パターンが空です"},
      {{"exclude", "src/"}, u8"exclude src/: パスのパターンに空の部分があります"},
      {{"exclude", "/src"}, u8"exclude /src: パスのパターンに空の部分があります"},
      {{"exclude", "a//b"}, u8"exclude a//b: パスのパターンに空の部分があります"},
      {{"larger", "10X"}, u8"larger 10X: バイト数ではありません (K、M、G、T を付けられます)"},
      {{"larger", "K"}, u8"larger K: バイト数ではありません (K、M、G、T を付けられます)"},
      {{"smaller", "18446744073709551616"},
       u8"smaller 18446744073709551616: バイト数ではありません (K、M、G、T を付けられます)"},
      {{"smaller", "16777216T"},
       u8"smaller 16777216T: バイト数ではありません (K、M、G、T を付けられます)"},
      {{"since", "2026/02/30"},
       u8"since 2026/02/30: 日時ではありません (YYYY/MM/DD か YYYY-MM-DD、hh:mm[:ss] "
       u8"も付けられます)"},
      {{"since", "2026/01-01"},
       u8"since 2026/01-01: 日時ではありません (YYYY/MM/DD か YYYY-MM-DD、hh:mm[:ss] "
       u8"も付けられます)"},
      {{"before", "2026-01-01 24:00"},
       u8"before 2026-01-01 24:00: 日時ではありません (YYYY/MM/DD か YYYY-MM-DD、hh:mm[:ss] "
       u8"も付けられます)"},
      {{"before", "2026-01-01 9:00"},
       u8"before 2026-01-01 9:00: 日時ではありません (YYYY/MM/DD か YYYY-MM-DD、hh:mm[:ss] "
       u8"も付けられます)"},
      {{"hash", "SHA256"}, u8"hash SHA256: md5、sha1、sha256 のどれでもありません"},
      {{"hash"}, u8"hash: 値がありません"},
      {{"exec", "out", "-"}, u8"out - exec: 標準出力には exec を使えません"},
      {{"out", "-", "/exec"}, u8"out - exec: 標準出力には exec を使えません"},
      {{"sort"}, u8"sort: 値がありません"},
      {{"sort", "Size"}, u8"sort Size: name、size、time のどれでもありません"},
      {{"du", "out", "-"}, u8"out - du: 標準出力には du を使えません (json なら使えます)"},
      {{"html", "out", "-", "-du"}, u8"out - du: 標準出力には du を使えません (json なら使えます)"},
      {{"search", "json"}, u8"search: search は html と使います"},
      {{"search"}, u8"search: search は html と使います"},
      // Under "ne" too: it covers only the writing of the report.
      {{"ne", "depth", "x"}, u8"depth x: 0 以上の整数ではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = {"in", in_};
    // Appending after the input keeps it valid, so the only fault in each run is the bad value of
    // the case.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult result = run(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, u8"Quorvel: " + c.message + "\n");
    EXPECT_FALSE(exists(dir_ / "tree.txt"));
  }
}

// Leading zeros are accepted, and so is a 20-digit depth above 18446744073709551615. The smaller
// option, by contrast, rejects 18446744073709551616 as a byte count.
TEST_F(CommandLineOptionsTest, DepthTakesAnyWholeNumber) {
  for (const char* depth : {"007", "99999999999999999999"}) {
    RunResult result = run({"in", in_, "out", "-", "depth", depth});
    EXPECT_EQ(result.status, 0) << depth << result.err;
    EXPECT_NE(result.out.find("out.o"), std::string::npos) << depth;
  }
}

TEST_F(CommandLineOptionsTest, Utf8WritesNamesAsTheFileSystemHoldsThem) {
  makeDirs(dir_ / "n");
  // Kept out of the test macros, which quote their arguments in CP932 text.
  const std::string smile = u8"😀.txt";
  writeFile(dir_ / "n/" + smile);
  writeFile(dir_ / u8"n/表.txt");
  // Not UTF-8 at all: the bytes go into the report unchanged.
  writeFile(dir_ / "n/\xFF\xFE.bin");
  writeFile(dir_ / "n/line\nbreak");
  const std::string n = dir_ / "n/";
  // Listing order: "L" (0x4C), then the lead bytes 0xE8, 0xF0 and 0xFF.
  RunResult plain = run({"in", n, "out", "-"});
  // Without utf8, characters that have no code page 932 form become "?" each: the line break, the
  // emoji and both bytes 0xFF and 0xFE. 表 comes out as its code page 932 bytes.
  EXPECT_EQ(plain.out, lines({"[" + n + "]", "├line?break", "├\x95\x5C.txt", "├?.txt", "└??.bin"}));
  RunResult utf8 = run({"in", n, "out", "-", "utf8", "f"});
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  const std::string bad = "\xFF\xFE.bin";
  EXPECT_EQ(utf8.out, "[" + n + "]\r\n" +                                     //
                          u8"├line?break  file://" + n + "line?break\r\n" +   //
                          u8"├表.txt  file://" + n + u8"表.txt\r\n" +         //
                          u8"├" + smile + "  file://" + n + smile + "\r\n" +  //
                          u8"└" + bad + "  file://" + n + bad + "\r\n");
}

// The expected listings show that "?" matches any one character and that "*" also matches nothing.
// Because é and è are compared as themselves, excluding é still leaves è.
TEST_F(CommandLineOptionsTest, ExcludeMatchesTheNamesOwnCharacters) {
  // é and è have no code page 932 form: both are "?" there, as "?" itself is.
  makeDirs(dir_ / "x");
  for (const char* name : {u8"é", u8"è", "e", "ab"}) writeFile(dir_ / "x/" + name);
  const std::string x = dir_ / "x/";
  struct Case {
    std::vector<std::string> excludes;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {{u8"é"}, {"ab", "e", u8"è"}}, {{u8"é", u8"è"}, {"ab", "e"}},  {{"?"}, {"ab"}},
      {{"?", u8"é"}, {"ab"}},        {{u8"*é"}, {"ab", "e", u8"è"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"in", x, "out", "-", "utf8", "lf", "p"};
    // Each pattern needs its own "exclude" in front of it.
    for (const std::string& exclude : c.excludes)
      arguments.insert(arguments.end(), {"exclude", exclude});
    std::string expected = "[" + x + "]\n";
    for (const std::string& name : c.listed) expected += x + name + "\n";
    RunResult result = run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected) << ::testing::PrintToString(c.excludes);
  }
}

// Under utf8, U+0085, U+009B, U+2028 and U+2029 are each written as "?". U+00A0 and U+2027 pass
// through unchanged.
TEST_F(CommandLineOptionsTest, Utf8ShowsTheLineBreaksOfUnicodeAsQuestionMarks) {
  makeDirs(dir_ / "u");
  // NEL and CSI (C1 controls), the line and paragraph separators; U+00A0 and
  // U+2027 beside them are no line breaks.
  for (const char* name :
       {u8"a\u0085b", u8"c\u009Bd", u8"e\u2028f", u8"g\u2029h", u8"i\u00A0j", u8"k\u2027l"}) {
    writeFile(dir_ / "u/" + name);
  }
  const std::string u = dir_ / "u/";
  RunResult result = run({"in", u, "out", "-", "utf8", "lf", "p"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "[" + u + "]\n" + u + "a?b\n" + u + "c?d\n" + u + "e?f\n" + u + "g?h\n" +
                            u + u8"i\u00A0j\n" + u + u8"k\u2027l\n");
}

// The report sent to standard output with "out -" must match, byte for byte, the one written to
// r.txt with the same options.
TEST_F(CommandLineOptionsTest, OutDashIsStandardOutputAndOnlyTheLastOutCounts) {
  RunResult file = run({"in", in_, "out", "r.txt", "s"});
  ASSERT_EQ(file.status, 0) << file.err;
  RunResult standard = run({"in", in_, "out", "-", "s"});
  EXPECT_EQ(standard.status, 0) << standard.err;
  EXPECT_EQ(standard.out, readFile(dir_ / "r.txt"));
  // "out r2.txt" comes after "out -", so it wins: standard output stays empty and the report goes
  // to r2.txt.
  RunResult later = run({"in", in_, "out", "-", "out", "r2.txt"});
  EXPECT_EQ(later.out, "");
  EXPECT_TRUE(exists(dir_ / "r2.txt"));
  // A pipe cannot take the sizes that du writes back into the report.
  RunResult pipe = run({"in", in_, "out", "/dev/stdout", "du"});
  EXPECT_EQ(pipe.status, 2);
  EXPECT_EQ(pipe.out, "");
  EXPECT_EQ(pipe.err,
            u8"Quorvel: out /dev/stdout: du の合計は書いた行に後から入れるため、"
            u8"通常のファイルが必要です (json なら使えます)\n");
  // A file named "-" is reached by a path.
  RunResult dashFile = run({"in", in_, "out", "./-"});
  EXPECT_EQ(dashFile.out, "");
  // rfind with position 0 only checks that the file begins with the header.
  EXPECT_EQ(readFile(dir_ / "-").rfind("[" + in_ + "]\r\n", 0), 0u);
}

TEST_F(CommandLineOptionsTest, ATildeIsTheHomeDirectoryOnlyInTheValuesOfInAndOut) {
  RunResult result =
      run({"in", "~/in/", "out", "-", "exclude", "~*", "depth", "0"}, {"HOME=" + dir_.path()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, lines({header(), "├[build]", "├[src]", "└a.txt"}));
}

// A child process of the real program, with its standard output and error
// on descriptors the test chose.
struct Child {
  // Stays -1 until start has forked.
  pid_t pid = -1;

  // Runs quorvel with arguments in directory; out and err become its
  // standard output and error. With ignorePipe, SIGPIPE is ignored in it as
  // some shells and services leave it.
  static Child start(const std::vector<std::string>& arguments, const std::string& directory,
                     int out, int err, bool ignorePipe = false) {
    Child child;
    const std::string program = quorvelPath();
    child.pid = fork();
    if (child.pid == 0) {
      dup2(out, 1);
      dup2(err, 2);
      // No other end of the test's pipes and terminals stays open in it.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      // Status 126 means the chdir failed and 127 means execv failed. The test sees either one
      // through wait as an ordinary exit.
      if (chdir(directory.c_str()) != 0) _exit(126);
      // putenv keeps the pointer it is given, so each entry is copied with strdup rather than
      // pointing into a std::string. The entries are added on top of the environment the test
      // inherits.
      for (const std::string& entry : ENVIRONMENT) putenv(strdup(entry.c_str()));
      signal(SIGPIPE, ignorePipe ? SIG_IGN : SIG_DFL);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return child;
  }

  // Retries waitpid when a signal interrupts it. It returns the raw status for the WIF macros to
  // read.
  int wait() {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
};

// Everything readable from fd until its end (or, for a terminal, until the
// other side is closed).
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

class BigTreeTest : public CommandLineOptionsTest {
 protected:
  // 30 directories of 150 files with long names: some 250 KB of report,
  // many times what a pipe holds.
  void SetUp() override {
    // Keeps the base tree and adds 30 × 150 = 4500 files, each named 40 'f' characters followed by
    // its number.
    CommandLineOptionsTest::SetUp();
    for (int d = 0; d < 30; ++d) {
      std::string directory = dir_ / ("big/d" + std::to_string(d));
      makeDirs(directory);
      for (int f = 0; f < 150; ++f) {
        writeFile(directory + "/" + std::string(40, 'f') + std::to_string(f));
      }
    }
    big_ = dir_ / "big/";
  }

  std::string big_;
};

TEST_F(BigTreeTest, AReaderThatStopsEarlyEndsTheRunQuietly) {
  // The child runs once with SIGPIPE at its default action and once with it ignored, so writing to
  // the closed pipe either kills it or fails with an error it must keep quiet about.
  for (bool ignorePipe : {false, true}) {
    SCOPED_TRACE(ignorePipe ? "SIGPIPE ignored" : "SIGPIPE as by default");
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    Child child =
        Child::start({"in", big_, "out", "-", "summary"}, dir_.path(), out[1], err[1], ignorePipe);
    // The parent closes its copies of the write ends. Otherwise readAll on err[0] would never see
    // end of file, and the out pipe would keep a writer besides the child.
    close(out[1]);
    close(err[1]);
    // As head does: read the first lines, then go.
    char first[100];
    ASSERT_GT(read(out[0], first, sizeof first), 0);
    // Closing the only read end makes the child's further writes to standard output fail.
    close(out[0]);
    // Standard error is drained before waiting, so the child is not blocked on a full error pipe
    // while the test waits for it.
    std::string errors = readAll(err[0]);
    close(err[0]);
    int status = child.wait();
    EXPECT_EQ(errors, "");
    if (ignorePipe) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      // With the default action, the child may be killed by SIGPIPE or may have finished writing
      // before the pipe closed. Either way it must write nothing to standard error.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << status;
    }
  }
}

}  // namespace
}  // namespace qv::test
