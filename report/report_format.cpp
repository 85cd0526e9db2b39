/*
 * Turns walk results into report text. daysFromCivil and civilFromDays convert between calendar
 * dates and days since 1970-01-01, and appendIsoTime uses them to find the local offset. The
 * append functions build count summaries, diff summaries and a changed entry's old values in
 * Japanese, choosing the u8 literal or the plain one by the utf8 flag. DeferredSizes leaves a
 * blank where a directory's total goes and writes the total into the output once the directory is
 * left, so its positions form a stack that follows the walk's nesting.
 */
#include "report/report_format.h"

#include "base/platform.h"
#include "base/text_output_file.h"

namespace qv {

// Counts years from March, so a leap day falls at the end of its year. Trace of 1970-01-01: year
// becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097 + 135080 -
// 719468 gives 0.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Subtracting 399 makes the division round down for negative years, so each era starts on a
  // multiple of 400.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

namespace {

// The date of the proleptic Gregorian calendar days after 1970-01-01.
void civilFromDays(int64_t days, SystemTime& date) {
  // Shifts the count so that day 0 is 0000-03-01. Day 0 traces to era 4, yearOfEra 369, dayOfYear
  // 306, monthFromMarch 10, which gives day 1, month 1 and year 1600+369+1 = 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
  date.day = static_cast<uint16_t>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<uint16_t>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = static_cast<uint16_t>(era * 400 + yearOfEra + (date.month <= 2));
}

// Writes only the last two digits: 123 gives "23".
void appendTwoDigits(unsigned value, std::string& text) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

// TEXT and any other value fall to the plain text format.
std::unique_ptr<ReportFormat> makeReportFormat(const ReportOptions& options) {
  switch (options.format) {
    case OutputFormat::CSV:
      return makeCsvFormat(options);
    case OutputFormat::JSON:
      return makeJsonFormat(options);
    case OutputFormat::HTML:
      return makeHtmlFormat(options);
    default:
      return makeTextFormat(options);
  }
}

// A summary always needs the sums. Other formats need them whenever sizes or directory totals are
// shown.
bool sumsFileSizes(const ReportOptions& options) {
  return options.summary ||
         (options.format != OutputFormat::TEXT && (options.showSize || options.directorySizes));
}

void appendCountsText(const WalkCounts& counts, bool groupCounts, bool withBytes, bool utf8,
                      std::string& text) {
  auto appendCount = [&](uint64_t count) {
    if (groupCounts) {
      appendGrouped(count, text);
    } else {
      text += std::to_string(count);
    }
  };
  appendCount(counts.directories);
  text += utf8 ? u8" ディレクトリ、" : " ディレクトリ、";
  appendCount(counts.files);
  text += utf8 ? u8" ファイル" : " ファイル";
  if (!withBytes) return;
  text += utf8 ? u8"、" : "、";
  appendGrouped(counts.bytes, text);
  text += utf8 ? u8" バイト" : " バイト";
  // Some sizes could not be read: the sum is at least this.
  if (counts.unsizedFiles > 0) text += utf8 ? u8"以上" : "以上";
}

void appendDiffCountsText(const DiffCounts& counts, bool utf8, std::string& text) {
  const struct {
    const char* cp932;
    const char* utf8;
    uint64_t value;
  } parts[] = {{"追加 ", u8"追加 ", counts.added},
               {"、削除 ", u8"、削除 ", counts.removed},
               {"、変更 ", u8"、変更 ", counts.changed},
               {" (+", " (+", counts.bytesAdded},
               {" バイト、-", u8" バイト、-", counts.bytesRemoved}};
  // Each label comes before its value, giving "追加 1、削除 2、変更 3 (+4 バイト、-5 バイト)".
  for (const auto& part : parts) {
    text += utf8 ? part.utf8 : part.cp932;
    appendGrouped(part.value, text);
  }
  text += utf8 ? u8" バイト)" : " バイト)";
}

void appendOldValuesText(const EntryChange& change, const ReportOptions& options, bool utf8,
                         std::string& text) {
  std::string values;
  auto add = [&](const char* cp932, const char* utf8Label) {
    if (!values.empty()) values += utf8 ? u8"、" : "、";
    values += utf8 ? utf8Label : cp932;
  };
  // A size as the column shows it, without its padding.
  auto appendSize = [&](uint64_t size, bool complete) {
    std::string column;
    appendSizeColumn(size, options.humanSizes, column);
    size_t digits = column.find_first_not_of(' ');
    values.append(column, digits, column.size() - digits - 2);
    if (!complete) values += '+';
  };
  if (change.sizeChanged) {
    add("サイズ ", u8"サイズ ");
    appendSize(change.oldSize, true);
  }
  if (change.timeChanged) {
    add("更新日時 ", u8"更新日時 ");
    SystemTime time;
    toLocalTime(change.oldTime, time);
    appendLocalTime(time, values);
  }
  if (change.attributesChanged) {
    add("属性 ", u8"属性 ");
    appendAttributeLetters(change.oldAttributes, values);
  }
  if (change.hasOldTotal) {
    add("合計 ", u8"合計 ");
    appendSize(change.oldTotal, change.oldTotalComplete);
  }
  // When none of the four values changed, nothing is appended, not even the parentheses.
  if (values.empty()) return;
  text += utf8 ? u8"  (旧 " : "  (旧 ";
  text += values;
  text += ')';
}

namespace {

// The blank a directory's column holds until its total is known: the size
// column's 14 places and two spaces, or a CSV field with room for any 64-bit
// size.
constexpr size_t COLUMN_WIDTH = 16;
constexpr size_t CSV_FIELD_WIDTH = 20;

}  // namespace

// Absolute output position is the file's position plus the part of the line not yet written. Each
// entered call pushes one position, and leave pops the latest, so leaves must come in the reverse
// order of the entered appends.
void DeferredSizes::append(const TextOutputFile& output, bool entered, std::string& line) {
  if (!entered) {
    appendValue(0, true, line);
    return;
  }
  columnsAt_.push_back(output.position() + line.size());
  line.append(style_ == Style::COLUMN ? COLUMN_WIDTH : CSV_FIELD_WIDTH, ' ');
}

void DeferredSizes::leave(TextOutputFile& output, uint64_t total, bool complete) {
  uint64_t at = columnsAt_.back();
  columnsAt_.pop_back();
  // A NO_COLUMN position has no blank to fill in.
  if (at == NO_COLUMN) return;
  // A CSV field that misses a size is no total: it stays blank.
  if (style_ == Style::CSV_FIELD && !complete) return;
  std::string value;
  appendValue(total, complete, value);
  output.patch(at, value);
}

// A CSV total is right-aligned in 20 places, which is as many digits as a 64-bit value can have,
// so the subtraction cannot underflow. For example, 1234 becomes 16 spaces followed by "1234".
void DeferredSizes::appendValue(uint64_t total, bool complete, std::string& text) const {
  if (style_ == Style::CSV_FIELD) {
    std::string digits = std::to_string(total);
    text.append(CSV_FIELD_WIDTH - digits.size(), ' ');
    text += digits;
    return;
  }
  std::string column;
  appendSizeColumn(total, human_, column);
  // A total wider than the column (100 GB and more) is shown in 1,024 steps.
  if (column.size() > COLUMN_WIDTH) {
    column.clear();
    appendSizeColumn(total, true, column);
  }
  // A lower bound, marked "+" after its digits: a size beneath could not be read.
  if (!complete) column[column.size() - 2] = '+';
  text += column;
}

// Writes the form "YYYY-MM-DDThh:mm:ss±hh:mm". In a zone nine hours ahead, time 0 reads as
// 1970-01-01 09:00:00 local. Read as UTC that is 32400 seconds, so the offset is 540 minutes and
// the text is "1970-01-01T09:00:00+09:00". Returns false when the local conversion fails or the
// UTC year passes 9999.
bool appendIsoTime(Time time, std::string& text) {
  SystemTime local;
  if (!toLocalTime(time, local)) return false;
  // The offset is what the conversion applied: local time read as if it
  // were UTC, less the time itself.
  int64_t utc = time.seconds();
  int64_t asUtc = daysFromCivil(local.year, local.month, local.day) * 86400 + local.hour * 3600 +
                  local.minute * 60 + local.second;
  int64_t offsetSeconds = asUtc - utc;
  // The offset has whole minutes and the year four digits in this form. A
  // zone's old offset with seconds (its local mean time, +09:18:59) or a
  // local year past 9999 is written as UTC, the same instant.
  bool inUtc = offsetSeconds % 60 != 0 || local.year > 9999;
  if (inUtc) {
    // Floor division keeps secondOfDay in 0 to 86399. For utc = -1, days is -1 and secondOfDay is
    // 86399, which gives 1969-12-31T23:59:59Z.
    int64_t days = (utc >= 0 ? utc : utc - 86399) / 86400;
    auto secondOfDay = static_cast<unsigned>(utc - days * 86400);
    civilFromDays(days, local);
    local.hour = static_cast<uint16_t>(secondOfDay / 3600);
    local.minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    local.second = static_cast<uint16_t>(secondOfDay % 60);
    if (local.year > 9999) return false;
  }
  // The year is written as two two-digit pairs: 2024 gives "20" and "24". This relies on the year
  // being at most 9999 here.
  const unsigned yearDigits[] = {local.year / 100u, local.year % 100u};
  for (unsigned part : yearDigits) appendTwoDigits(part, text);
  text += '-';
  appendTwoDigits(local.month, text);
  text += '-';
  appendTwoDigits(local.day, text);
  text += 'T';
  appendTwoDigits(local.hour, text);
  text += ':';
  appendTwoDigits(local.minute, text);
  text += ':';
  appendTwoDigits(local.second, text);
  if (inUtc) {
    text += 'Z';
    return true;
  }
  // The sign is written first, then the absolute value: -330 minutes gives "-05:30".
  int64_t offsetMinutes = offsetSeconds / 60;
  text += offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  appendTwoDigits(static_cast<unsigned>(offsetMinutes / 60), text);
  text += ':';
  appendTwoDigits(static_cast<unsigned>(offsetMinutes % 60), text);
  return true;
}

}  // namespace qv

namespace qv {

// Writes the mode and then the owner. The group is written only when there is a mode. Each name is
// padded to at least 8 places, a longer name is left uncut, and two spaces follow each.
void appendOwnerColumns(const Ownership& ownership, const NameAppender& appendName,
                        std::string& text) {
  constexpr size_t NAME_WIDTH = 8;
  if (!ownership.mode.empty()) text += ownership.mode + "  ";
  for (const NativeString* name : {&ownership.owner, &ownership.group}) {
    if (name == &ownership.group && ownership.mode.empty()) break;
    const size_t start = text.size();
    appendName(*name, text);
    const size_t length = text.size() - start;
    if (length < NAME_WIDTH) text.append(NAME_WIDTH - length, ' ');
    text += "  ";
  }
}

// A missing hash becomes a blank as wide as the width listed at the kind's index, so the columns
// still line up. Index 0 has no width.
void appendHashColumn(const std::string& hash, HashKind kind, std::string& text) {
  if (hash.empty()) {
    const size_t digits[] = {0, 32, 40, 64};
    text.append(digits[static_cast<size_t>(kind)], ' ');
  } else {
    text += hash;
  }
  text += "  ";
}

}  // namespace qv
