// The forms other programs read, on names only a POSIX file system holds: a
// quote, a line break, "<>&", a character with no code page 932 form and
// bytes that are no UTF-8. Each form is checked byte for byte.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "report/report_format.h"
#include "report/report_test.h"
#include "report/report_writer.h"
#include "test_support.h"

namespace qv {
namespace {

using test::writeFile;

// Writes one directory of five awkward names and reads it back in four byte-exact forms, then
// looks for each name's line in an HTML page, whose head and style are not checked here.
TEST(ReportFormatsPosix, NamesNoTextReportCanHoldAreKeptOrEscaped) {
  test::TempDir dir;
  ASSERT_TRUE(test::useJapanTime());
  test::makeDirs(dir / "d");
  // In listing order.
  for (const char* name :
       {"<b>&.txt", u8"caf\u00e9.txt", "say \"hi\".txt", "two\nlines.txt", "\xff\xfe.bin"}) {
    // The files are written empty; with the writer's default options the CSV rows leave the size,
    // time and attribute columns blank.
    writeFile(dir / "d/" + name);
  }
  // d ends in "/", so the heading reads "[d]" and each CSV path is d with the name appended.
  const std::string d = dir / "d/";
  const struct {
    OutputFormat format;
    bool utf8;
    std::string report;
  } cases[] = {
      {OutputFormat::TEXT, false,
       test::lines({"[" + d + "]", "├<b>&.txt", "├caf?.txt", "├say \"hi\".txt", "├two?lines.txt",
                    "└??.bin"})},
      {OutputFormat::CSV, false,
       test::lines({"パス,名前,種類,サイズ,更新日時,属性", d + "<b>&.txt,<b>&.txt,ファイル,,,",
                    d + "caf?.txt,caf?.txt,ファイル,,,",
                    "\"" + d + "say \"\"hi\"\".txt\",\"say \"\"hi\"\".txt\",ファイル,,,",
                    "\"" + d + "two\nlines.txt\",\"two\nlines.txt\",ファイル,,,",
                    d + "??.bin,??.bin,ファイル,,,"})},
      {OutputFormat::CSV, true,
       "\xEF\xBB\xBF" +
           test::lines({u8"パス,名前,種類,サイズ,更新日時,属性",
                        d + u8"<b>&.txt,<b>&.txt,ファイル,,,",
                        d + u8"caf\u00e9.txt,caf\u00e9.txt,ファイル,,,",
                        "\"" + d + u8"say \"\"hi\"\".txt\",\"say \"\"hi\"\".txt\",ファイル,,,",
                        "\"" + d + u8"two\nlines.txt\",\"two\nlines.txt\",ファイル,,,",
                        d + u8"\xff\xfe.bin,\xff\xfe.bin,ファイル,,,"})},
      {OutputFormat::JSON, false,
       test::lines({"[", R"({"type":"directory","name":")" + d + R"(","contents":[)",
                    R"(  {"type":"file","name":"<b>&.txt"},)",
                    std::string(R"(  {"type":"file","name":"caf)") + u8"\u00e9" + R"(.txt"},)",
                    R"(  {"type":"file","name":"say \"hi\".txt"},)",
                    R"(  {"type":"file","name":"two\nlines.txt"},)",
                    R"(  {"type":"file","name":"\udcff\udcfe.bin"})", "]},",
                    R"({"type":"report","directories":0,"files":5})", "]"})},
  };
  for (const auto& c : cases) {
    ReportWriter writer;
    writer.options.format = c.format;
    writer.options.utf8 = c.utf8;
    std::string out = dir / "report.out";
    writer.generate(String(out.c_str()), String(d.c_str()));
    // The format number and the utf8 flag go into the message so that a failing case can be told
    // apart.
    EXPECT_EQ(test::readFile(out), c.report) << static_cast<int>(c.format) << c.utf8;
  }

  // A fresh writer, so the options of the table's last case do not carry into the HTML run.
  ReportWriter writer;
  writer.options.format = OutputFormat::HTML;
  writer.options.fileUrl = true;
  std::string out = dir / "report.out";
  writer.generate(String(out.c_str()), String(d.c_str()));
  std::string page = test::readFile(out);
  std::string url = "file://" + d;
  // The link and the text escape differently. The link percent-encodes "<>&", space, quote, line
  // break and each byte outside ASCII. The text uses HTML entities, shows the line break as "?"
  // and shows each byte that is no UTF-8 as U+FFFD.
  for (const std::string& item :
       {"<li><a href=\"" + url + "%3Cb%3E%26.txt\">&lt;b&gt;&amp;.txt</a></li>",
        "<li><a href=\"" + url + u8"caf%C3%A9.txt\">caf\u00e9.txt</a></li>",
        "<li><a href=\"" + url + "say%20%22hi%22.txt\">say &quot;hi&quot;.txt</a></li>",
        "<li><a href=\"" + url + "two%0Alines.txt\">two?lines.txt</a></li>",
        "<li><a href=\"" + url + u8"%FF%FE.bin\">\uFFFD\uFFFD.bin</a></li>"}) {
    // Appending "\r\n" lets an item match only at the end of a line, and checks that the page ends
    // its lines with CR LF.
    EXPECT_NE(page.find(item + "\r\n"), std::string::npos) << item;
  }
}

// Traced by the cases: the local offset is written when it is whole minutes and the local year
// fits; otherwise UTC is written with "Z"; when even the UTC year does not fit, nothing is written
// and false is returned.
TEST(ReportFormatsPosix, JsonTimesNameTheInstantExactlyOrAreLeftOut) {
  // Worked: 1000000000 is 2001-09-09 01:46:40 UTC, nine hours later in JST-9. -2606169600 falls
  // under an offset with seconds, so UTC is written. 253402286400 is already 10000-01-01 in Japan,
  // so UTC's 9999-12-31T20:00:00Z is written instead.
  const struct {
    const char* zone;
    int64_t seconds;
    const char* written;  // nullptr: left out
  } cases[] = {
      {"JST-9", 1000000000, "2001-09-09T10:46:40+09:00"},
      {"UTC0", -1, "1969-12-31T23:59:59+00:00"},
      // Tokyo's local mean time, +09:18:59, until 1888.
      {"Asia/Tokyo", -2606169600, "1887-06-01T00:00:00Z"},
      {"Asia/Tokyo", -2587712400, "1888-01-01T00:00:00+09:00"},
      {"UTC0", 253402300799, "9999-12-31T23:59:59+00:00"},
      // The first hour of the year 10000 in Japan, still 9999 in UTC.
      {"JST-9", 253402286400, "9999-12-31T20:00:00Z"},
      {"UTC0", 316894896000, nullptr},  // 12012-01-01
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    // TZ is set and tzset() called before each conversion, so the local offset follows the case's
    // zone.
    setenv("TZ", c.zone, 1);
    tzset();
    std::string text;
    bool written = appendIsoTime(Time::fromSeconds(c.seconds, 0), text);
    EXPECT_EQ(written, c.written != nullptr);
    // On false the text must stay empty, not partly written.
    EXPECT_EQ(text, c.written != nullptr ? c.written : "");
  }
  // The zone left by the last case is replaced by Japan time for the tests that follow.
  ASSERT_TRUE(test::useJapanTime());
}

// All names are files in one directory, reported as UTF-8 CSV, so each name comes back unchanged
// apart from its guard.
TEST(ReportFormatsPosix, CsvGuardsFormulasSoThatOneQuoteOffGivesEachNameBack) {
  // Names a spreadsheet would run, and names that start with the guard
  // itself: no two rows may read alike, and one "'" off gives the name.
  test::TempDir dir;
  test::makeDirs(dir / "d");
  // A leading "=", "+", "-", "@", tab or carriage return, or a leading "'", gets one "'" in front.
  // The carriage return also makes the field quoted. An "=" after the first character gets
  // nothing.
  const struct {
    const char* name;
    const char* field;
  } cases[] = {
      {"=sum.txt", "'=sum.txt"},     {"'=sum.txt", "''=sum.txt"},     {"'plain.txt", "''plain.txt"},
      {"+1.txt", "'+1.txt"},         {"-1.txt", "'-1.txt"},           {"@a.txt", "'@a.txt"},
      {"\t=tab.txt", "'\t=tab.txt"}, {"\r=cr.txt", "\"'\r=cr.txt\""}, {"a'=b.txt", "a'=b.txt"},
  };
  for (const auto& c : cases) writeFile(dir / "d/" + c.name);
  ReportWriter writer;
  writer.options.format = OutputFormat::CSV;
  writer.options.utf8 = true;
  const std::string out = dir / "r.csv";
  writer.generate(String(out.c_str()), String((dir / "d/").c_str()));
  const std::string report = test::readFile(out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The leading comma ties the match to the start of the name column, which sits between the
    // path and the type.
    EXPECT_NE(report.find(std::string(",") + c.field + u8",ファイル,"), std::string::npos)
        << report;
  }
}

}  // namespace
}  // namespace qv
