/*
 * Holds the table of command-line options, the functions that apply each option's value to
 * CommandLineSettings, and the two usage texts built from that table. findOption maps an argument
 * to its entry. When the entry takes a value, the caller passes the next argument to the entry's
 * apply function. That function either sets the report options or returns false with a one-line
 * message in problem. The value readers parse depths, byte sizes, local date-times and exclusion
 * patterns; exclude-from reads a whole file of patterns and throws Exception when the file cannot
 * be read.
 */
#include "app/options.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/file.h"
#include "base/utf8.h"
#include "report/wildcard.h"

namespace qv {

namespace {

// The one-line messages for a bad value: the arguments as the user gave
// them, then what is wrong with them.
const char* const DEPTH_NOT_WHOLE = ": 0 以上の整数ではありません";
const char* const EMPTY_COMPONENT = ": パスのパターンに空の部分があります";
const char* const NOT_A_SIZE = ": バイト数ではありません (K、M、G、T を付けられます)";
const char* const NOT_A_TIME =
    ": 日時ではありません (YYYY/MM/DD か YYYY-MM-DD、hh:mm[:ss] も付けられます)";
const char* const HASH_KIND_UNKNOWN = ": md5、sha1、sha256 のどれでもありません";
// addExcludesFrom puts this between a file's line number and the pattern's message. That message
// loses its own leading ": " there.
const char* const LINE_NUMBER = " 行目: ";

// The longest exclusion file read.
constexpr size_t EXCLUSION_FILE_LIMIT = 16 << 20;
const char* const SORT_KEY_UNKNOWN = ": name、size、time のどれでもありません";

// Where the terminal usage starts each option's help.
constexpr size_t HELP_COLUMN = 16;

// A whole number of decimal digits, no sign; values past INT_MAX, deeper
// than any path can go, count as INT_MAX.
bool readDepth(const String& text, int& depth) {
  const char* digits = text.cStr();
  // An empty value is refused, so "depth" always needs at least one digit.
  if (*digits == '\0') return false;
  long long value = 0;
  for (const char* at = digits; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
    // Once value reaches INT_MAX it stops growing, but every later character is still checked for
    // being a digit. One step from below INT_MAX stays well within long long. For example,
    // "3000000000" ends above INT_MAX and yields INT_MAX.
    if (value < INT_MAX) value = value * 10 + (*at - '0');
  }
  depth = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  return true;
}

// Puts the exclusion pattern utf8 into settings, the platform's separator
// turned into "/". Empty, or a path with an empty part (leading, trailing or
// doubled separator): false, with what is wrong in problem.
bool addPattern(CommandLineSettings& settings, std::string utf8, const char*& problem) {
  // Only a plain "exclude" can reach this, because exclude-from skips empty lines.
  if (utf8.empty()) {
    problem = ": パターンが空です";
    return false;
  }
  // In UTF-8 a "\" byte is always the character.
  if (PATH_SEPARATOR != '/') {
    for (char& c : utf8) {
      if (c == PATH_SEPARATOR) c = '/';
    }
  }
  // The check applies only to patterns holding "/", so a plain name such as "node_modules" always
  // passes. "/src", "src/" and "a//b" are refused.
  if (utf8.find('/') != std::string::npos &&
      (utf8.front() == '/' || utf8.back() == '/' || utf8.find("//") != std::string::npos)) {
    problem = EMPTY_COMPONENT;
    return false;
  }
  // Patterns are kept in the order given, duplicates included.
  settings.report.excludePatterns.push_back(std::move(utf8));
  return true;
}

// A number of bytes: digits, then K, M, G or T (either case) for steps of
// 1,024. False past 2^64 - 1.
bool readSize(const String& text, uint64_t& size) {
  std::string_view digits = text.cStr();
  uint64_t unit = 1;
  if (!digits.empty()) {
    const char* units = "KMGT";
    // The last character is matched with its case folded, per the comment above. A unit found at
    // position p gives 2^(10·(p+1)): K is 1,024, M 2^20, G 2^30 and T 2^40. So "2K" is 2,048.
    const char* found = std::strchr(units, foldCase(digits.back()));
    if (found != nullptr && *found != '\0') {
      unit = uint64_t{1} << (10 * (found - units + 1));
      digits.remove_suffix(1);
    }
  }
  // Refuses empty text and a bare unit such as "K".
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // Checked before multiplying, so value·10 + digit never passes 2^64 − 1.
    if (value > (UINT64_MAX - (c - '0')) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Refuses a product that would pass 2^64 − 1. For example, "16777216T" is 2^24·2^40 = 2^64.
  if (value > UINT64_MAX / unit) return false;
  size = value * unit;
  return true;
}

// Reads width digits at text[at] into value.
bool readDigits(std::string_view text, size_t at, size_t width, uint16_t& value) {
  // Callers ask for at most four digits, so read stays at or below 9,999 and fits uint16_t.
  if (at + width > text.size()) return false;
  unsigned read = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    read = read * 10 + static_cast<unsigned>(text[i] - '0');
  }
  value = static_cast<uint16_t>(read);
  return true;
}

// A local time: YYYY/MM/DD or YYYY-MM-DD, optionally a space or "T" and
// hh:mm or hh:mm:ss; a date alone is its midnight.
bool readWhen(const String& shown, Time& when) {
  std::string_view text = shown.cStr();
  SystemTime local = {};
  // The length check comes first, so text[4] and text[7] are in range. text[7] must equal text[4],
  // so "YYYY/MM-DD" is refused.
  if (text.size() < 10 || !readDigits(text, 0, 4, local.year) ||
      (text[4] != '/' && text[4] != '-') || text[7] != text[4] ||
      !readDigits(text, 5, 2, local.month) || !readDigits(text, 8, 2, local.day)) {
    return false;
  }
  if (text.size() > 10) {
    // Only "YYYY-MM-DD hh:mm" (16 characters) or that plus ":ss" (19) are accepted. local starts
    // zeroed, so missing seconds or a missing time read as zero.
    if ((text[10] != ' ' && text[10] != 'T') || (text.size() != 16 && text.size() != 19) ||
        !readDigits(text, 11, 2, local.hour) || text[13] != ':' ||
        !readDigits(text, 14, 2, local.minute)) {
      return false;
    }
    if (text.size() == 19 && (text[16] != ':' || !readDigits(text, 17, 2, local.second))) {
      return false;
    }
  }
  // Only these ranges are checked here; the year and the day's upper bound are left to what
  // fromLocalTime returns.
  if (local.month < 1 || local.month > 12 || local.day < 1 || local.hour > 23 ||
      local.minute > 59 || local.second > 59) {
    return false;
  }
  return fromLocalTime(local, when);
}

// Each "in" replaces the last, so only the last one counts; setOutput does the same for "out".
bool setInput(CommandLineSettings& settings, const Path& value, String&) {
  settings.input = value;
  return true;
}

bool setOutput(CommandLineSettings& settings, const Path& value, String&) {
  settings.output = value;
  return true;
}

// One function per ReportOptions member, instantiated for "from" and "diff".
template <Path ReportOptions::*LISTING>
bool setListing(CommandLineSettings& settings, const Path& value, String&) {
  settings.report.*LISTING = value;
  return true;
}

// Options only ever turn flags on, so repeating one changes nothing.
template <bool ReportOptions::*FLAG>
bool turnOn(CommandLineSettings& settings, const Path&, String&) {
  settings.report.*FLAG = true;
  return true;
}

template <uint32_t ATTRIBUTES>
bool listToo(CommandLineSettings& settings, const Path&, String&) {
  // Clears bits in skipAttributes so those entries are listed too. "all" clears both hidden and
  // system.
  settings.report.skipAttributes &= ~ATTRIBUTES;
  return true;
}

template <OutputFormat FORMAT>
bool setFormat(CommandLineSettings& settings, const Path&, String&) {
  // The last of csv, json and html wins.
  settings.report.format = FORMAT;
  return true;
}

// Names are matched as the UTF-8 of their native form, and so is the pattern.
bool addExclude(CommandLineSettings& settings, const Path& pattern, String& problem) {
  std::string matched;
  appendNativeAsUtf8(pattern.native(), matched);
  const char* wrong = nullptr;
  if (addPattern(settings, std::move(matched), wrong)) return true;
  const String& shown = pattern.shown();
  // An empty pattern is named as "" so the message shows something. wrong already begins with ":
  // ".
  problem = "exclude " + (shown.length() == 0 ? String("\"\"") : shown) + wrong;
  return false;
}

// The patterns of an exclusion file as UTF-8. On POSIX names are bytes and
// so are the patterns; on Windows the file is UTF-8, or else code page 932.
std::string exclusionText(const std::string& content) {
  // With one-byte native characters the bytes pass unchanged.
  if (sizeof(NativeString::value_type) == 1) return content;
  uint32_t ch;
  for (size_t i = 0; i < content.size();) {
    size_t length = decodeUtf8(content, i, ch);
    // At the first sequence decodeUtf8 rejects (length 0), the whole content is taken as a String
    // instead. It is then turned into UTF-8 through its native form.
    if (length == 0) {
      std::string utf8;
      appendNativeAsUtf8(Path(String(content.c_str())).native(), utf8);
      return utf8;
    }
    i += length;
  }
  return content;
}

// One pattern a line; "#" alone or followed by a space starts a comment
// line ("#recycle" is a name), empty lines are skipped, a UTF-8 byte-order
// mark and CR line ends are allowed.
bool addExcludesFrom(CommandLineSettings& settings, const Path& file, String& problem) {
  std::string content;
  // An unreadable or over-long file is thrown as an error with the system's code, naming the
  // option and file. It is not a refusal, so the run ends as a failure.
  if (!readWholeFile(file.native(), EXCLUSION_FILE_LIMIT, content)) {
    uint32_t code = lastError();
    throw Exception(code, std::string("exclude-from ") + file.shown().cStr());
  }
  std::string text = exclusionText(content);
  // The byte-order mark is removed after conversion, so it is looked for in UTF-8.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  size_t number = 0;
  // A last line without "\n" is still read, and a final "\n" adds no empty line.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Every line is counted, skipped ones too, so the number matches the file's own lines.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "#" alone or "# " starts a comment, but "#recycle" is a pattern.
    if (line.empty() || line == "#" || line.compare(0, 2, "# ") == 0) continue;
    const char* wrong = nullptr;
    if (!addPattern(settings, line, wrong)) {
      // wrong + 2 drops the ": " that LINE_NUMBER replaces. Patterns from earlier lines stay in
      // settings.
      problem = "exclude-from " + file.shown() + ": " + std::to_string(number).c_str() +
                LINE_NUMBER + String(wrong + 2);
      return false;
    }
  }
  return true;
}

template <std::optional<uint64_t> FileFilter::*BOUND>
bool setSizeBound(CommandLineSettings& settings, const Path& value, String& problem) {
  uint64_t size = 0;
  // The filter is written only when the size reads, so a bad value leaves it unchanged.
  if (readSize(value.shown(), size)) {
    settings.report.filter.*BOUND = size;
    return true;
  }
  // The member pointer tells which option to name in the message.
  const char* word = BOUND == &FileFilter::larger ? "larger " : "smaller ";
  problem = word + value.shown() + NOT_A_SIZE;
  return false;
}

template <Time FileFilter::*BOUND>
bool setTimeBound(CommandLineSettings& settings, const Path& value, String& problem) {
  // readWhen writes straight into the filter's since or before.
  if (readWhen(value.shown(), settings.report.filter.*BOUND)) return true;
  const char* word = BOUND == &FileFilter::since ? "since " : "before ";
  problem = word + value.shown() + NOT_A_TIME;
  return false;
}

bool setHash(CommandLineSettings& settings, const Path& value, String& problem) {
  // Only these three kinds can be chosen; HashKind::NONE is never set here.
  for (HashKind kind : {HashKind::MD5, HashKind::SHA1, HashKind::SHA256}) {
    if (value.shown() == hashName(kind)) {
      settings.report.hash = kind;
      return true;
    }
  }
  problem = "hash " + value.shown() + HASH_KIND_UNKNOWN;
  return false;
}

bool setDepth(CommandLineSettings& settings, const Path& value, String& problem) {
  // readDepth writes maxDepth only when the value reads.
  if (readDepth(value.shown(), settings.report.maxDepth)) return true;
  problem = "depth " + value.shown() + DEPTH_NOT_WHOLE;
  return false;
}

// Only name, size and time are accepted, so EntryOrder::LISTED cannot be chosen with "sort".
bool setOrder(CommandLineSettings& settings, const Path& value, String& problem) {
  const String& key = value.shown();
  if (key == "name") {
    settings.report.order = EntryOrder::NAME;
  } else if (key == "size") {
    settings.report.order = EntryOrder::SIZE;
  } else if (key == "time") {
    settings.report.order = EntryOrder::TIME;
  } else {
    problem = "sort " + key + SORT_KEY_UNKNOWN;
    return false;
  }
  return true;
}

// Each entry holds the word, its value kind, the value's name, the terminal help, the box help
// (nullptr means the terminal help is used) and the apply function. The order here is the order of
// both usages. findOption returns the first exact match.
const Option OPTIONS[] = {
    {"in", ValueKind::PATH, "パス",
     "一覧にするディレクトリとファイルのパターン (既定: カレント ディレクトリの *.*)\n"
     "例: in ~/work/  in ~/work/*.txt (ディレクトリは \"/\" で終えてください)",
     "一覧にするディレクトリとファイルのパターン (既定: カレント ディレクトリの *.*)\n"
     "例: in C:\\work\\  in C:\\work\\*.txt (ディレクトリは \"\\\" で終えてください)",
     setInput},
    {"out", ValueKind::PATH, "ファイル",
     "出力ファイル (既定: ./tree.txt)。既にあれば置き換えます\n"
     "out - なら標準出力に書きます (exec とは一緒に使えません)",
     "出力ファイル (既定: .\\tree.txt)。既にあれば置き換えます\n"
     "out - なら標準出力に書きます (exec とは一緒に使えません)",
     setOutput},
    {"s", ValueKind::NONE, nullptr, "ファイルサイズの出力", nullptr,
     turnOn<&ReportOptions::showSize>},
    {"t", ValueKind::NONE, nullptr, "更新日時の出力", nullptr, turnOn<&ReportOptions::showTime>},
    {"a", ValueKind::NONE, nullptr, "属性の出力 (R 読み取り専用、H 隠し、A アーカイブ、S システム)",
     nullptr, turnOn<&ReportOptions::showAttributes>},
    {"f", ValueKind::NONE, nullptr, "file:// 形式でパスの出力", nullptr,
     turnOn<&ReportOptions::fileUrl>},
    {"p", ValueKind::NONE, nullptr, "ツリー構造の代わりにパス情報を出力", nullptr,
     turnOn<&ReportOptions::pathList>},
    {"hidden", ValueKind::NONE, nullptr, "隠しファイルも対象", nullptr, listToo<ATTRIBUTE_HIDDEN>},
    {"all", ValueKind::NONE, nullptr, "すべてのファイルが対象 (隠しファイルとシステム ファイル)",
     nullptr, listToo<ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM>},
    {"exec", ValueKind::NONE, nullptr, "作成後にテキスト ファイルの既定のアプリケーションで開く",
     "作成後に .txt に関連付けられたプログラムで開く", turnOn<&ReportOptions::openAfterCreate>},
    {"ne", ValueKind::NONE, nullptr, "エラーを表示しない (終了ステータスだけで知らせる)", nullptr,
     turnOn<&ReportOptions::silentErrors>},
    {"exclude", ValueKind::OTHER, "パターン",
     "名前がパターンに合うファイルとディレクトリを一覧にも入れず、中にも\n"
     "入らない (繰り返し可、例: exclude node_modules exclude .git)。\"/\" を含む\n"
     "パターンは一番上からのパス (例: exclude 'src/*/build')",
     "名前がパターンに合うファイルとディレクトリを一覧に入れず、"
     "その中にも入らない (何度でも指定できます)。\"\\\" を含むパターンは"
     "一番上からのパス (例: exclude src\\*\\build)",
     addExclude},
    {"exclude-from", ValueKind::PATH, "ファイル",
     "ファイルの 1 行に 1 つずつ書いた exclude のパターン (UTF-8、\"# \" で\n"
     "始まる行と空の行は飛ばす)",
     "ファイルの 1 行に 1 つずつ書いた exclude のパターン (UTF-8 かシフト JIS、"
     "\"# \" で始まる行と空の行は飛ばす)",
     addExcludesFrom},
    {"larger", ValueKind::OTHER, "サイズ",
     "サイズがこれより大きいファイルだけ (バイト数、K M G T は 1,024 倍ずつ)", nullptr,
     setSizeBound<&FileFilter::larger>},
    {"smaller", ValueKind::OTHER, "サイズ", "サイズがこれより小さいファイルだけ", nullptr,
     setSizeBound<&FileFilter::smaller>},
    {"since", ValueKind::OTHER, "日時",
     "この日時以降に更新したファイルだけ (YYYY/MM/DD か YYYY-MM-DD、\n"
     "hh:mm[:ss] も可、ローカル時刻)",
     nullptr, setTimeBound<&FileFilter::since>},
    {"before", ValueKind::OTHER, "日時", "この日時より前に更新したファイルだけ", nullptr,
     setTimeBound<&FileFilter::before>},
    {"prune", ValueKind::NONE, nullptr, "その下に一覧にするものがないディレクトリを省く", nullptr,
     turnOn<&ReportOptions::prune>},
    {"hash", ValueKind::OTHER, "種類", "ファイルのチェックサムを出力 (md5、sha1、sha256)", nullptr,
     setHash},
    {"owner", ValueKind::NONE, nullptr, "所有者を出力 (POSIX ではグループとモード -rwxr-x--- も)",
     "所有者を出力", turnOn<&ReportOptions::showOwner>},
    {"depth", ValueKind::OTHER, "N",
     "一番上のディレクトリから N 段下までのサブディレクトリに入る (N は 0 以上の\n"
     "整数、0 なら一番上の中身だけ)",
     "一番上のディレクトリから N 段下までのサブディレクトリに入る", setDepth},
    {"follow", ValueKind::NONE, nullptr,
     "リンク (シンボリック リンク、ジャンクション) の先のディレクトリにも入る\n"
     "(たどってきたディレクトリに戻るリンクには入らず、警告します)",
     "リンクの先のディレクトリにも入る (たどってきたディレクトリに戻るリンクには入らない)",
     turnOn<&ReportOptions::followLinks>},
    {"xdev", ValueKind::NONE, nullptr,
     "一覧にするディレクトリと別のファイル システムにあるディレクトリには入らない",
     "一覧にするディレクトリと別のボリュームにあるディレクトリには入らない",
     turnOn<&ReportOptions::oneFileSystem>},
    {"utf8", ValueKind::NONE, nullptr, "UTF-8 で出力し、名前はファイル システムのとおり (BOM なし)",
     "UTF-8 (BOM なし) で出力する。名前はファイル システムのとおり", turnOn<&ReportOptions::utf8>},
    {"lf", ValueKind::NONE, nullptr, "改行を CR LF ではなく LF にする", nullptr,
     turnOn<&ReportOptions::lineFeed>},
    {"summary", ValueKind::NONE, nullptr,
     "最後の行にディレクトリ数、ファイル数、合計バイト数を出力", nullptr,
     turnOn<&ReportOptions::summary>},
    {"csv", ValueKind::NONE, nullptr,
     "表計算用の CSV で出力 (見出し パス,名前,種類,サイズ,更新日時,属性。\n"
     "CP932 と CR LF、utf8 なら BOM 付き UTF-8。p ならファイルの行だけ)",
     nullptr, setFormat<OutputFormat::CSV>},
    {"json", ValueKind::NONE, nullptr, "JSON で出力 (常に UTF-8、ディレクトリの入れ子と最後に件数)",
     nullptr, setFormat<OutputFormat::JSON>},
    {"html", ValueKind::NONE, nullptr,
     "ディレクトリを折りたためる HTML ページで出力 (UTF-8、f ならリンク。\n"
     "10,000 項目を超えると索引ページと out の名前のフォルダーのページに分ける)",
     nullptr, setFormat<OutputFormat::HTML>},
    {"search", ValueKind::NONE, nullptr,
     "html のページに名前の検索欄を付ける\n(埋め込みのスクリプト。ネットワークもサーバーも不要)",
     nullptr, turnOn<&ReportOptions::search>},
    {"du", ValueKind::NONE, nullptr,
     "ディレクトリの行にその下のファイルの合計サイズを出力\n"
     "(out - では json のときだけ使えます)",
     "ディレクトリの行にその下のファイルの合計サイズを出力 (out - では json のときだけ)",
     turnOn<&ReportOptions::directorySizes>},
    {"sort", ValueKind::OTHER, "キー",
     "各ディレクトリの中を name (名前)、size (サイズ)、time (更新日時) の順に\n"
     "並べる (ディレクトリは先のまま)",
     nullptr, setOrder},
    {"reverse", ValueKind::NONE, nullptr, "並びを逆にする", nullptr,
     turnOn<&ReportOptions::reverse>},
    {"h", ValueKind::NONE, nullptr, "サイズを 1,024 単位で小数 1 桁にする (1.2K、3.4M、5.6G)",
     nullptr, turnOn<&ReportOptions::humanSizes>},
    {"from", ValueKind::PATH, "ファイル",
     "ディレクトリをたどる代わりに、保存した json の一覧 (このプログラムが書いたもの)\n"
     "を読んで、求める形で書き直す (s t a du はその一覧にある列だけ)",
     "たどる代わりに、保存した json の一覧を読んで、求める形で書き直す",
     setListing<&ReportOptions::fromListing>},
    {"diff", ValueKind::PATH, "ファイル",
     "保存した json の一覧 (前回) と今のツリー (または from の一覧) を比べて、\n"
     "違うものだけを書く (+ 追加、- 削除、~ 変更。sort、reverse とは使えません)",
     "保存した json の一覧と今のツリー (または from の一覧) を比べて、違うものだけを書く "
     "(+ 追加、- 削除、~ 変更)",
     setListing<&ReportOptions::diffListing>},
};

// The word and the name of its value, as both usages begin the option.
std::string nameOf(const Option& option) {
  // For example, "depth" with value name "N" gives "depth N"; an option without a value gives just
  // its word.
  std::string name = option.word;
  if (option.valueName != nullptr) name.append(" ").append(option.valueName);
  return name;
}

// text with each "\n" replaced by lineBreak; no trail byte of CP932 is a
// line feed, so the bytes can be looked at one by one.
std::string breakLines(const char* text, const char* lineBreak) {
  std::string lines;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\n') {
      lines += lineBreak;
    } else {
      lines += *at;
    }
  }
  return lines;
}

}  // namespace

OptionTable allOptions() {
  return {std::begin(OPTIONS), std::end(OPTIONS)};
}

const Option* findOption(const char* argument) {
  // Only one prefix character is dropped, so "--in" is looked up as "-in" and finds nothing.
  if (*argument == '-' || *argument == '/') ++argument;
  for (const Option& option : OPTIONS) {
    if (std::strcmp(argument, option.word) == 0) return &option;
  }
  return nullptr;
}

std::string terminalOptionsHelp() {
  const std::string indent(HELP_COLUMN, ' ');
  std::string text;
  for (const Option& option : OPTIONS) {
    std::string line = "  " + nameOf(option);
    // The name is padded to HELP_COLUMN when at least two spaces still fit, otherwise followed by
    // two spaces. "  s" is 3 bytes, so 13 spaces bring its help to column 16. Continuation lines
    // get the same 16-space indent.
    line.append(line.size() + 2 <= HELP_COLUMN ? HELP_COLUMN - line.size() : 2, ' ');
    text += line + breakLines(option.help, ("\n" + indent).c_str()) + "\n";
  }
  return text;
}

std::string boxOptionsHelp() {
  std::string text;
  for (const Option& option : OPTIONS) {
    // Box help lines continue after "\r\n\t", under the tab. When only the terminal help exists,
    // its lines are joined with nothing.
    std::string help = option.boxHelp != nullptr ? breakLines(option.boxHelp, "\r\n\t")
                                                 : breakLines(option.help, "");
    // A tab separates the name from its help, and each entry ends with CR LF.
    text += nameOf(option) + "\t" + help + "\r\n";
  }
  return text;
}

}  // namespace qv
