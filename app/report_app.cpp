/*
 * Runs the concrete application. With no arguments, or with one existing path that is no option,
 * it opens the dialog mode. Otherwise it hands the arguments to runCommandLine with a progress
 * line attached and returns the outcome as the exit status. After a written report without "ne",
 * it writes to standard error up to four warnings, one per kind of skipped item. Each lists its
 * first paths and the count of the rest.
 */
#include "app/report_app.h"

#include <new>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/options.h"
#include "app/progress_line.h"
#include "app/version.h"
#include "report/report_writer.h"
#include "ui/dialog_mode.h"

namespace qv {

namespace {

const char* const CHOOSE_FOLDER_TITLE = "ディレクトリを選択してください。";
const char* const UNKNOWN_OPTION = "不明なオプションです: ";
const char* const UNREADABLE_WARNING =
    "警告: 読み取れないディレクトリが %u 個あり、一覧にはその中身がありません:\n";
const char* const UNSIZED_WARNING =
    "警告: サイズを読み取れないファイルのあるディレクトリが %u 個あり、合計はその分を含みません:\n";
const char* const LOOP_WARNING =
    "警告: たどってきたディレクトリに戻るディレクトリが %u 個あり、その中には入っていません:\n";
const char* const UNHASHED_WARNING =
    "警告: 読み取れないファイルが %u 個あり、チェックサムがありません:\n";
const char* const UNREADABLE_MORE = "  ほか ";
const char* const UNREADABLE_MORE_END = " 個\n";

// text as a message shows it: a control character of a name or argument
// (a line break, ESC) becomes "?", so that no name can forge a line of the
// message or reach the terminal as a command.
std::string shown(std::string_view text) {
  std::string result;
  appendShown(text, result);
  return result;
}

}  // namespace

ReportApp::ReportApp() {
  setName("Quorvel");
  setVersion(QUORVEL_VERSION);
}

const char* ReportApp::copyrightLine() const {
  return QUORVEL_COPYRIGHT_LINE;
}

int ReportApp::run(const std::vector<Path>& arguments) {
  ReportWriter writer;
  if (arguments.empty()) return runDialogMode(*this);
  // A folder dropped on the program's icon, sent to it, or opened with it
  // from a file manager: the dialog, to list that folder.
  if (arguments.size() == 1 && findOption(arguments[0].shown().cStr()) == nullptr &&
      pathExists(arguments[0], true)) {
    startDirectory_ = arguments[0];
    return runDialogMode(*this);
  }
  try {
    ProgressLine progress(progressPace_);
    // Progress is shown only when errors are shown and the report is not on standard output. The
    // callback holds writer and progress by reference, both alive until runCommandLine returns.
    writer.onProgress = [&writer, &progress](const WalkCounts& counts, const String& directory) {
      if (!writer.options.silentErrors && !writer.options.standardOutput) {
        progress.update(counts, directory);
      }
    };
    String unknown, problem;
    RunResult result = runCommandLine(writer, arguments, &unknown, &problem);
    progress.erase();
    if (result == RunResult::NOT_AN_OPTION) {
      // A problem message wins over an unknown argument; both pass through shown.
      showWarning(nullptr, problem.length() > 0 ? shown(problem.cStr()).c_str()
                                                : (UNKNOWN_OPTION + shown(unknown.cStr())).c_str());
    } else if (result == RunResult::WRITTEN && !writer.options.silentErrors) {
      warnAbout(UNREADABLE_WARNING, writer.unreadable);
      warnAbout(UNSIZED_WARNING, writer.unsized);
      warnAbout(LOOP_WARNING, writer.loops);
      warnAbout(UNHASHED_WARNING, writer.unhashed);
    }
    // RunResult's values are the exit statuses 0, 1 and 2.
    return static_cast<int>(result);
  } catch (const Exception& exception) {
    // Catches a missing "in" or "out" value, an unreadable exclusion file and, without "ne", a
    // failed generation. Each is shown with its subject and gives status 2.
    reportError(nullptr, exception, Naming::WITH_SUBJECT);
    return static_cast<int>(RunResult::FAILED);
  } catch (const std::bad_alloc&) {
    reportError(nullptr, Exception(CODE_NOT_ENOUGH_MEMORY), Naming::WITH_SUBJECT);
    return static_cast<int>(RunResult::FAILED);
  }
}

void ReportApp::warnAbout(const char* head, const UnreadableDirectories& directories) {
  if (directories.count == 0) return;
  std::string text = name().cStr();
  text += ": ";
  std::string_view format = head;
  // Each head holds one "%u", replaced by the count in decimal. With a count of 3 and two paths in
  // first, two indented paths follow, then the "  ほか 1 個" line for the rest.
  size_t count = format.find("%u");
  text.append(format.substr(0, count));
  text += std::to_string(directories.count);
  text.append(format.substr(count + 2));
  for (const std::string& path : directories.first) text += "  " + shown(path) + "\n";
  if (directories.count > directories.first.size()) {
    text += UNREADABLE_MORE + std::to_string(directories.count - directories.first.size()) +
            UNREADABLE_MORE_END;
  }
  writeStandardError(text.c_str());
}

bool ReportApp::chooseFolder(WindowHandle owner, Path& chosen) {
  // chosen is cleared first, so a cancelled browse leaves it empty.
  chosen = Path();
  // With no folder chosen yet, the browser gets no initial folder.
  const Path* initialFolder = lastFolder_.shown().length() > 0 ? &lastFolder_ : nullptr;
  if (!folderBrowser_.browse(owner, CHOOSE_FOLDER_TITLE, initialFolder)) return false;
  lastFolder_ = folderBrowser_.path();
  chosen = lastFolder_;
  return true;
}

}  // namespace qv
