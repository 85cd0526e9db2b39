// The command line read into a run's settings, in process and on both
// platforms: each option word sets what it names and nothing else, and the
// arguments that are refused say why. The end-to-end runs of the program
// (command_line_*_test.cpp) check what the settings then do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"
#include "base/error.h"

namespace qv {
namespace {

// Every setting of a run, one per line, so that a case shows all that
// differs from what it expects.
std::string describe(const CommandLineSettings& settings) {
  const ReportOptions& o = settings.report;
  std::string text = "in=" + std::string(settings.input.shown().cStr()) +
                     " out=" + settings.output.shown().cStr() + "\n";
  // Only flags that are true add a line, so a case's text names just the switches it turned on,
  // and a flag set by mistake shows up as an extra line.
  auto flag = [&text](const char* name, bool value) {
    if (value) text += std::string(name) + "\n";
  };
  flag("showSize", o.showSize);
  flag("showTime", o.showTime);
  flag("showAttributes", o.showAttributes);
  flag("fileUrl", o.fileUrl);
  flag("pathList", o.pathList);
  flag("openAfterCreate", o.openAfterCreate);
  flag("silentErrors", o.silentErrors);
  flag("utf8", o.utf8);
  flag("lineFeed", o.lineFeed);
  flag("summary", o.summary);
  flag("standardOutput", o.standardOutput);
  flag("directorySizes", o.directorySizes);
  flag("humanSizes", o.humanSizes);
  flag("reverse", o.reverse);
  flag("followLinks", o.followLinks);
  flag("oneFileSystem", o.oneFileSystem);
  // The listing paths and the numbers are always written, even at their defaults, so a change to
  // any of them gives a differing line.
  text += "from=" + std::string(o.fromListing.shown().cStr()) +
          " diff=" + o.diffListing.shown().cStr() + "\n";
  text += "skip=" + std::to_string(o.skipAttributes) + " depth=" + std::to_string(o.maxDepth) +
          " format=" + std::to_string(static_cast<int>(o.format)) +
          " order=" + std::to_string(static_cast<int>(o.order)) + "\n";
  // One line per pattern in the order held, so a missing, duplicated or reordered pattern makes
  // the texts differ.
  for (const std::string& pattern : o.excludePatterns) text += "exclude " + pattern + "\n";
  return text;
}

// Wraps each argument word in a Path, the form readCommandLine takes.
std::vector<Path> pathsOf(const std::vector<const char*>& arguments) {
  std::vector<Path> paths;
  for (const char* argument : arguments) paths.emplace_back(argument);
  return paths;
}

// One command line that must be taken, with the change it should make to the default settings.
struct AcceptedCase {
  std::vector<const char*> arguments;
  std::function<void(CommandLineSettings&)> expect;  // applied to the defaults
};

TEST(CommandLineRead, EachOptionSetsWhatItNamesAndNothingElse) {
  const AcceptedCase cases[] = {
      {{}, [](CommandLineSettings&) {}},
      {{"s", "-t", "/a", "f", "p"},
       [](CommandLineSettings& s) {
         // The words are given bare and after - or /, and each spelling must be taken as the same
         // option.
         s.report.showSize = s.report.showTime = s.report.showAttributes = true;
         s.report.fileUrl = s.report.pathList = true;
       }},
      {{"hidden"}, [](CommandLineSettings& s) { s.report.skipAttributes = ATTRIBUTE_SYSTEM; }},
      {{"all"}, [](CommandLineSettings& s) { s.report.skipAttributes = 0; }},
      {{"exec", "ne"},
       [](CommandLineSettings& s) { s.report.openAfterCreate = s.report.silentErrors = true; }},
      {{"exclude", "node_modules", "exclude", ".git"},
       [](CommandLineSettings& s) {
         // Each exclude adds one pattern, kept in the order given.
         s.report.excludePatterns = {"node_modules", ".git"};
       }},
      {{"depth", "2"}, [](CommandLineSettings& s) { s.report.maxDepth = 2; }},
      {{"follow", "xdev"},
       [](CommandLineSettings& s) { s.report.followLinks = s.report.oneFileSystem = true; }},
      {{"utf8", "lf", "summary", "h"},
       [](CommandLineSettings& s) {
         s.report.utf8 = s.report.lineFeed = s.report.summary = s.report.humanSizes = true;
       }},
      {{"csv"}, [](CommandLineSettings& s) { s.report.format = OutputFormat::CSV; }},
      {{"html", "du"},
       [](CommandLineSettings& s) {
         s.report.format = OutputFormat::HTML;
         s.report.directorySizes = true;
       }},
      {{"json", "du", "out", "-"},
       [](CommandLineSettings& s) {
         s.report.format = OutputFormat::JSON;
         s.report.directorySizes = s.report.standardOutput = true;
         // out - sets both standardOutput and the output path, which stays the dash itself.
         s.output = Path("-");
       }},
      {{"sort", "size", "reverse"},
       [](CommandLineSettings& s) {
         s.report.order = EntryOrder::SIZE;
         s.report.reverse = true;
       }},
      {{"from", "new.json", "diff", "old.json", "csv"},
       [](CommandLineSettings& s) {
         // from and diff take a format such as csv; the refused cases show they take no sort or
         // reverse.
         s.report.fromListing = Path("new.json");
         s.report.diffListing = Path("old.json");
         s.report.format = OutputFormat::CSV;
       }},
      {{"in", "x/", "out", "y.txt", "out", "z.txt"},
       [](CommandLineSettings& s) {
         s.input = Path("x/");
         // When out is given twice the later value wins: z.txt, not y.txt.
         s.output = Path("z.txt");
       }},
  };
  for (const AcceptedCase& c : cases) {
    std::string shown;
    // The trace shows the whole line, e.g. "depth 2 ", so a failing case can be told apart.
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    SCOPED_TRACE(shown);
    // Both sides start from fresh defaults in each pass; the expected side differs only by what
    // expect changes.
    ReportOptions read, wanted;
    CommandLineSettings settings(read), expected(wanted);
    String unknown, problem;
    EXPECT_TRUE(readCommandLine(pathsOf(c.arguments), settings, &unknown, &problem))
        << unknown.cStr() << problem.cStr();
    c.expect(expected);
    EXPECT_EQ(describe(settings), describe(expected));
  }
}

struct RefusedCase {
  std::vector<const char*> arguments;
  const char* unknown;  // the argument that is no option, or empty
  const char* problem;  // the start of the message, or empty
};

TEST(CommandLineRead, RefusedArgumentsSayWhy) {
  // "--in" is refused as an unknown word, not read as in, and "S" is not taken for s; the others
  // name the option and its value before the reason.
  const RefusedCase cases[] = {
      {{"--in", "x"}, "--in", ""},
      {{"s", "S"}, "S", ""},
      {{"depth", "x"}, "", "depth x: "},
      {{"depth", "-1"}, "", "depth -1: "},
      {{"depth"}, "", "depth: "},
      {{"sort", "age"}, "", "sort age"},
      {{"exclude", ""}, "", "exclude \"\": "},
      {{"out", "-", "exec"}, "", "out - exec: "},
      {{"out", "-", "du"}, "", "out - du: "},
      {{"diff", "old.json", "sort", "name"}, "", "from/diff sort: "},
      {{"from", "new.json", "reverse"}, "", "from/diff sort: "},
      {{"diff", "old.json", "owner"}, "", "from/diff: "},
      {{"from", "new.json", "larger", "1K"}, "", "from/diff: "},
      {{"hash", "md5", "from", "new.json"}, "", "from/diff: "},
  };
  for (const RefusedCase& c : cases) {
    // The trace names only the first word, e.g. "from", so cases sharing it are told apart by the
    // message printed below.
    SCOPED_TRACE(c.arguments.front());
    ReportOptions options;
    CommandLineSettings settings(options);
    String unknown, problem;
    EXPECT_FALSE(readCommandLine(pathsOf(c.arguments), settings, &unknown, &problem));
    // The unknown word must match exactly, so an empty expectation checks that no word was named.
    EXPECT_STREQ(unknown.cStr(), c.unknown);
    // rfind from position 0 checks that the message starts with the expected text: "depth x: "
    // matches "depth x: " followed by any reason, and an empty expectation matches every message.
    EXPECT_EQ(std::string(problem.cStr()).rfind(c.problem, 0), 0u) << problem.cStr();
  }
}

// A path option as the last word throws instead of returning false, and the exception names that
// option as its subject.
TEST(CommandLineRead, APathOptionWithoutItsValueThrowsNamingIt) {
  for (const char* word : {"in", "out", "from", "diff"}) {
    ReportOptions options;
    CommandLineSettings settings(options);
    try {
      // Called without the unknown and problem arguments; "s" first shows that the missing value
      // is found after other options.
      readCommandLine(pathsOf({"s", word}), settings);
      // Reached only if no exception was thrown, which fails the test for that word.
      ADD_FAILURE() << word << " without a value was taken";
    } catch (const Exception& exception) {
      EXPECT_EQ(exception.code(), CODE_INVALID_PARAMETER);
      EXPECT_EQ(exception.subject(), word);
    }
  }
}

}  // namespace
}  // namespace qv
