#include "app/report_app.h"

#include <new>
#include <string>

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
const char* const UNREADABLE_WARNING = "警告: 読み取れないディレクトリが ";
const char* const UNREADABLE_WARNING_END = " 個あり、一覧にはその中身がありません:\n";
const char* const LOOP_WARNING = "警告: たどってきたディレクトリに戻るディレクトリが ";
const char* const LOOP_WARNING_END = " 個あり、その中には入っていません:\n";
const char* const UNREADABLE_MORE = "  ほか ";
const char* const UNREADABLE_MORE_END = " 個\n";

std::string withoutLineEnd(const char* text) {
  std::string result = text;
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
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
    writer.onProgress = [&writer, &progress](const WalkCounts& counts, const String& directory) {
      if (!writer.options.silentErrors && !writer.options.standardOutput) {
        progress.update(counts, directory);
      }
    };
    String unknown, problem;
    RunResult result = runCommandLine(writer, arguments, &unknown, &problem);
    progress.erase();
    if (result == RunResult::NOT_AN_OPTION) {
      showWarning(nullptr,
                  problem.length() > 0 ? problem.cStr() : (UNKNOWN_OPTION + unknown).cStr());
    } else if (result == RunResult::WRITTEN && !writer.options.silentErrors) {
      warnSkipped(writer.unreadable, UNREADABLE_WARNING, UNREADABLE_WARNING_END);
      warnSkipped(writer.loops, LOOP_WARNING, LOOP_WARNING_END);
    }
    return static_cast<int>(result);
  } catch (const Exception& exception) {
    reportCommandLineError(exception);
    return static_cast<int>(RunResult::FAILED);
  } catch (const std::bad_alloc&) {
    reportCommandLineError(Exception(CODE_NOT_ENOUGH_MEMORY));
    return static_cast<int>(RunResult::FAILED);
  }
}

void ReportApp::reportCommandLineError(const Exception& exception) {
  if (exception.code() == LAUNCH_FAILED) {
    showWarning(nullptr, LAUNCH_FAILED_TEXT);
  } else if (exception.subject().empty()) {
    reportError(&exception);
  } else if (exception.text() != nullptr) {
    showWarning(nullptr, (exception.subject() + ": " + withoutLineEnd(exception.text())).c_str());
  }
}

void ReportApp::warnSkipped(const UnreadableDirectories& unreadable, const char* warning,
                            const char* warningEnd) {
  if (unreadable.count == 0) return;
  std::string text = name().cStr();
  text += ": ";
  text += warning + std::to_string(unreadable.count) + warningEnd;
  for (const std::string& path : unreadable.first) text += "  " + path + "\n";
  if (unreadable.count > unreadable.first.size()) {
    text += UNREADABLE_MORE + std::to_string(unreadable.count - unreadable.first.size()) +
            UNREADABLE_MORE_END;
  }
  writeStandardError(text.c_str());
}

bool ReportApp::chooseFolder(WindowHandle owner, Path& chosen) {
  chosen = Path();
  const Path* initialFolder = lastFolder_.shown().length() > 0 ? &lastFolder_ : nullptr;
  if (!folderBrowser_.browse(owner, CHOOSE_FOLDER_TITLE, initialFolder)) return false;
  lastFolder_ = folderBrowser_.path();
  chosen = lastFolder_;
  return true;
}

}  // namespace qv
