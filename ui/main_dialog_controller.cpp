/*
 * Runs the main dialog's logic against any DialogView. The constructor points the host's message
 * boxes and folder picker at the view, and the destructor points them back. command() dispatches
 * button ids to save, the two pickers and the hidden/all checkbox coupling. save() reads and
 * normalizes the fields, validates them, builds ReportOptions from the checkboxes, asks for
 * confirmation and runs a ReportWriter. The writer's progress hook shows counts, pumps window
 * events and throws RunCancelled once cancel or close is requested. running_, cancelRequested_,
 * closeRequested_ and the two timestamps are shared between command, requestClose, showRunning and
 * progress.
 */
#include "ui/main_dialog_controller.h"

#include <new>
#include <string>

#include "base/error.h"
#include "base/path.h"
#include "report/report_writer.h"
#include "ui/resource_ids.h"
#include "ui/save_file_dialog.h"

namespace qv {

namespace {

// Bytes of code page 932, so as few as fifteen double-byte characters fit.
constexpr int PATTERN_LIMIT = 30;

const char* const NO_DIRECTORY = "ディレクトリ名を指定してください。";
const char* const NO_SUCH_DIRECTORY = "指定されたディレクトリは存在しません。";
const char* const NO_FILE_NAME = "ファイル名を指定してください。";
const char* const ASK_OVERWRITE = "は既に存在します。\r\n上書きしますか？";
const char* const ASK_CREATE = "を作成します。\r\nよろしいですか？";
const char* const WRITTEN = "を出力しました。";
const char* const CANCELLED = "中止しました。\r\n";
const char* const KEPT_AS_IT_WAS = "は元のままです。";
const char* const NOT_CREATED = "は作成されていません。";
const char* const DIRECTORIES_LISTED = " ディレクトリ\r\n";
const char* const FILES_LISTED = " ファイル";

// How often a run shows its counts, and handles the window's events.
constexpr std::chrono::milliseconds SHOW_PROGRESS_EVERY{100};
// Both intervals are checked on every progress call, so events are handled up to five times per
// counts update.
constexpr std::chrono::milliseconds HANDLE_EVENTS_EVERY{20};

// The controls that take input, disabled while a report is written.
const int INPUT_CONTROLS[] = {
    IDC_DIRECTORY,  IDC_BROWSE_DIRECTORY, IDC_OUTPUT_FILE, IDC_BROWSE_OUTPUT, IDC_MODE_TREE,
    IDC_MODE_PATHS, IDC_PATTERN,          IDC_SHOW_SIZE,   IDC_SHOW_TIME,     IDC_SHOW_ATTRIBUTES,
    IDC_FILE_URL,   IDC_INCLUDE_HIDDEN,   IDC_INCLUDE_ALL, IDC_OPEN_AFTER,    IDOK_SAVE};

// Thrown by the progress hook to end a cancelled walk; no Exception, so that
// nothing on the way names it as a failure.
struct RunCancelled {};

// The null-separated filter list of the save-file picker.
const char FILE_FILTER[] = "テキストファイル (*.txt)\0*.txt\0全てのファイル (*.*)\0*.*\0";

// path followed by more, shown and native.
Path joined(const Path& path, const Path& more) {
  // Plain concatenation of both forms with no separator inserted, e.g. "C:\dir\" and "*.*" give
  // "C:\dir\*.*".
  return Path(path.shown() + more.shown(), path.native() + more.native());
}

// The absolute form of path and its directory part (empty when the path ends
// in a separator); both empty when no absolute form can be made.
void absoluteForm(const Path& path, Path& absolute, Path& directory) {
  // Cleared first so that a failed split leaves both outputs empty.
  absolute = Path();
  directory = Path();
  Path name;
  if (!splitFullPath(path, directory, name)) return;
  absolute = joined(directory, name);
  // E.g. "C:\dir\" splits into directory "C:\dir\" and an empty name, so directory is emptied;
  // save then reports NO_FILE_NAME for the output field.
  if (name.shown().length() == 0) directory = Path();
}

// True when the directory part of path's absolute form exists.
bool directoryExists(const Path& path) {
  Path directory, name;
  if (!splitFullPath(path, directory, name)) return false;
  // Less its trailing separator, unless that is all it is.
  const String& shown = directory.shown();
  const NativeString& native = directory.native();
  // Longer directories lose their final separator, e.g. "C:\data\" is tested as "C:\data".
  if (shown.length() <= 1 || native.size() <= 1) return pathExists(directory, true);
  return pathExists(Path(shown.left(shown.length() - 1), native.substr(0, native.size() - 1)),
                    true);
}

// The last character, found by characters so that the second byte of a
// double-byte character is never taken for a separator.
bool endsWithSeparator(const String& text) {
  const char* p = text.cStr();
  const char* last = nullptr;
  // Stepping by nextChar leaves last at the start of the final character, not at its final byte.
  for (; *p != '\0'; p = nextChar(p)) last = p;
  // A distance of 1 means a single-byte final character; a double-byte one whose second byte
  // equals the separator has distance 2 and is rejected.
  return last != nullptr && p - last == 1 && *last == PATH_SEPARATOR;
}

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  explicit WaitCursor(DialogView& view) : view_(view) { view_.setWaitCursor(true); }
  ~WaitCursor() { view_.setWaitCursor(false); }

 private:
  DialogView& view_;
};

}  // namespace

MainDialogController::MainDialogController(DialogHost& host, DialogView& view, WindowHandle window)
    : host_(host), view_(view), window_(window) {
  // The lambdas capture this, so the destructor must replace them before the view or controller
  // goes away.
  host_.setBoxFunction([this](WindowHandle, const char* text, const char* caption, unsigned style) {
    return view_.showMessageBox(text, caption, style);
  });
  host_.folderBrowser().setPicker(
      [this](WindowHandle, const char* title, const Path* initialFolder, Path& path) {
        return view_.pickFolder(title, initialFolder, path);
      });
}

MainDialogController::~MainDialogController() {
  host_.setBoxFunction(showMessageBox);
  host_.folderBrowser().setPicker(nullptr);
}

void MainDialogController::initialize() {
  view_.setPathField(IDC_DIRECTORY);
  view_.setPathField(IDC_OUTPUT_FILE);
  view_.setTextLimit(IDC_PATTERN, PATTERN_LIMIT);
  view_.setChecked(IDC_MODE_TREE, true);
  view_.setChecked(IDC_OPEN_AFTER, true);
  view_.setItemText(IDC_PATTERN, "*.*");
  view_.setEnabled(IDC_INCLUDE_ALL, false);
  if (!host_.startDirectory().empty()) view_.setItemPath(IDC_DIRECTORY, host_.startDirectory());
}

void MainDialogController::command(int id) {
  // handlePendingEvents during a run can re-enter here; only the cancel id is honoured, so no
  // second save starts inside the first.
  if (running_) {
    if (id == IDC_CANCEL_RUN) cancelRequested_ = true;
    return;
  }
  try {
    switch (id) {
      case IDOK_SAVE:
        save();
        break;
      case IDC_BROWSE_DIRECTORY:
        chooseDirectory();
        break;
      case IDC_BROWSE_OUTPUT:
        chooseOutputFile();
        break;
      case IDC_INCLUDE_HIDDEN:
        coupleHiddenAndAll();
        break;
      default:
        break;
    }
  } catch (const Exception& exception) {
    // Fields already show the paths, hence TEXT_ALONE; anything that is neither Exception nor
    // bad_alloc is dropped silently.
    host_.reportError(window_, exception, DialogHost::Naming::TEXT_ALONE);
  } catch (const std::bad_alloc&) {
    host_.reportError(window_, Exception(CODE_NOT_ENOUGH_MEMORY), DialogHost::Naming::TEXT_ALONE);
  } catch (...) {
  }
}

void MainDialogController::save() {
  ReportWriter writer;

  Path directory, unused;
  // The field is rewritten with the absolute form, or emptied when none can be made; the directory
  // part is discarded.
  absoluteForm(view_.itemPath(IDC_DIRECTORY), directory, unused);
  view_.setItemPath(IDC_DIRECTORY, directory);

  Path outputFile, outputDirectory;
  absoluteForm(view_.itemPath(IDC_OUTPUT_FILE), outputFile, outputDirectory);
  view_.setItemPath(IDC_OUTPUT_FILE, outputFile);

  // The field holds its limit as it is typed; the pattern is never cut here.
  Path pattern = view_.itemPath(IDC_PATTERN);
  // An empty pattern becomes "*.*" and is written back to the field.
  if (pattern.shown().length() == 0) pattern = "*.*";
  view_.setItemPath(IDC_PATTERN, pattern);

  const char separator[] = {PATH_SEPARATOR, '\0'};
  // The separator lets joined(directory, pattern) form "C:\dir\*.*" rather than "C:\dir*.*".
  if (directory.shown().length() > 0 && !endsWithSeparator(directory.shown())) {
    directory = joined(directory, Path(String(separator), NativeString(1, PATH_SEPARATOR)));
  }

  // Source folder first, output folder second; the first failure warns, focuses its field and ends
  // the save.
  if (!checkDirectory(directory, NO_DIRECTORY, IDC_DIRECTORY)) return;
  if (!checkDirectory(outputDirectory, NO_FILE_NAME, IDC_OUTPUT_FILE)) return;
  // Taken before the question; it picks the overwrite or create prompt and, after a cancel, the
  // "kept" or "not created" ending.
  bool exists = pathExists(outputFile, false);

  ReportOptions& options = writer.options;
  if (view_.isChecked(IDC_MODE_PATHS)) options.pathList = true;
  if (view_.isChecked(IDC_SHOW_SIZE)) options.showSize = true;
  if (view_.isChecked(IDC_SHOW_TIME)) options.showTime = true;
  if (view_.isChecked(IDC_SHOW_ATTRIBUTES)) options.showAttributes = true;
  if (view_.isChecked(IDC_FILE_URL)) options.fileUrl = true;
  // Clearing bits of skipAttributes lets those entries through; INCLUDE_ALL clears both hidden and
  // system.
  if (view_.isChecked(IDC_INCLUDE_HIDDEN)) options.skipAttributes &= ~ATTRIBUTE_HIDDEN;
  if (view_.isChecked(IDC_INCLUDE_ALL)) {
    options.skipAttributes &= ~(ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM);
  }
  if (view_.isChecked(IDC_OPEN_AFTER)) options.openAfterCreate = true;

  bool generated = false;
  bool cancelled = false;
  {
    // The cursor comes back also when the report fails.
    WaitCursor wait(view_);
    const String& shown = outputFile.shown();
    int answer = exists ? host_.messageBox(window_, shown + ASK_OVERWRITE, BOX_WARNING_YES_NO)
                        : host_.messageBox(window_, shown + ASK_CREATE, BOX_QUESTION_YES_NO);
    // Any answer but Yes leaves generated and cancelled false, so no further box is shown.
    if (answer == BUTTON_YES) {
      writer.setObserver(observer_);
      writer.onProgress = [this](const WalkCounts& counts, const String& directory) {
        progress(counts, directory);
      };
      showRunning(true);
      try {
        writer.generate(outputFile, joined(directory, pattern));
        generated = true;
      } catch (const RunCancelled&) {
        cancelled = true;
      } catch (...) {
        // The controls are restored before rethrowing, so command's error box appears over a
        // usable dialog.
        showRunning(false);
        throw;
      }
      showRunning(false);
    }
  }
  if (cancelled) {
    // Closing the dialog was the user's answer already.
    if (!closeRequested_) {
      host_.messageBox(window_,
                       CANCELLED + outputFile.shown() + (exists ? KEPT_AS_IT_WAS : NOT_CREATED),
                       BOX_INFORMATION);
    }
    return;
  }
  // With openAfterCreate set, the opened report stands in for the written message.
  if (generated && !options.openAfterCreate) {
    host_.messageBox(window_, outputFile.shown() + WRITTEN, BOX_INFORMATION);
  }
}

bool MainDialogController::requestClose() {
  // While running, close is refused; the flags make the next progress call throw, and save then
  // skips its cancelled box.
  if (!running_) return true;
  cancelRequested_ = true;
  closeRequested_ = true;
  return false;
}

void MainDialogController::showRunning(bool running) {
  running_ = running;
  // Reset at both start and end, so a request left over from one run never cancels the next.
  cancelRequested_ = false;
  for (int id : INPUT_CONTROLS) view_.setEnabled(id, !running);
  // The loop above enables INCLUDE_ALL unconditionally; coupling disables it again when hidden is
  // unchecked.
  if (!running) coupleHiddenAndAll();
  view_.setItemText(IDC_PROGRESS_COUNTS, "");
  view_.setItemText(IDC_PROGRESS_DIRECTORY, "");
  view_.setShown(IDC_CANCEL_RUN, running);
  view_.setEnabled(IDC_CANCEL_RUN, running);
  view_.setShown(IDOK_SAVE, !running);
  view_.setFocus(running ? IDC_CANCEL_RUN : IDOK_SAVE);
  // Epoch timestamps make the first progress call both show counts and handle events at once.
  shownAt_ = handledAt_ = std::chrono::steady_clock::time_point();
}

void MainDialogController::progress(const WalkCounts& counts, const String& directory) {
  const auto now = std::chrono::steady_clock::now();
  if (now - shownAt_ >= SHOW_PROGRESS_EVERY) {
    shownAt_ = now;
    std::string text;
    appendGrouped(counts.directories, text);
    text += DIRECTORIES_LISTED;
    appendGrouped(counts.files, text);
    text += FILES_LISTED;
    view_.setItemText(IDC_PROGRESS_COUNTS, text.c_str());
    view_.setItemText(IDC_PROGRESS_DIRECTORY, directory);
  }
  if (now - handledAt_ >= HANDLE_EVENTS_EVERY) {
    view_.handlePendingEvents();
    // Measured after handling, so the 20 ms interval counts from the end of event processing.
    handledAt_ = std::chrono::steady_clock::now();
  }
  // Unwinds out of generate() to save's RunCancelled handler.
  if (cancelRequested_) throw RunCancelled();
}

bool MainDialogController::checkDirectory(const Path& directory, const char* emptyText, int field) {
  const char* problem = nullptr;
  if (directory.shown().length() == 0) {
    problem = emptyText;
  } else if (!directoryExists(directory)) {
    problem = NO_SUCH_DIRECTORY;
  }
  if (problem == nullptr) return true;
  host_.showWarning(window_, problem);
  view_.setFocus(field);
  return false;
}

// INCLUDE_ALL is usable only while INCLUDE_HIDDEN is checked; unchecking hidden also unchecks all.
void MainDialogController::coupleHiddenAndAll() {
  if (view_.isChecked(IDC_INCLUDE_HIDDEN)) {
    view_.setEnabled(IDC_INCLUDE_ALL, true);
  } else {
    view_.setChecked(IDC_INCLUDE_ALL, false);
    view_.setEnabled(IDC_INCLUDE_ALL, false);
  }
}

void MainDialogController::chooseDirectory() {
  Path chosen;
  // A cancelled picker leaves the field unchanged.
  if (host_.chooseFolder(window_, chosen)) view_.setItemPath(IDC_DIRECTORY, chosen);
  // Chosen or not, Enter opens the picker again.
  view_.setFocus(IDC_BROWSE_DIRECTORY);
}

void MainDialogController::chooseOutputFile() {
  // The buffer size in bytes is MAX_PATH_BYTES.
  SaveFileDialog dialog(window_, SaveFileDialog::OVERWRITE_PROMPT | SaveFileDialog::HIDE_READONLY,
                        static_cast<unsigned>(MAX_PATH_BYTES));
  dialog.setDefaultExtension("txt");
  dialog.setFilter(FILE_FILTER);
  // The folder of the file named in the field, when there is one; else the
  // picker's own choice.
  Path outputFile, outputDirectory;
  absoluteForm(view_.itemPath(IDC_OUTPUT_FILE), outputFile, outputDirectory);
  // Only an existing folder is preselected, so a mistyped path falls back to the picker's default.
  if (!outputDirectory.empty() && directoryExists(outputDirectory)) {
    dialog.setInitialDirectory(outputDirectory);
  }
  if (dialog.show(
          [this](const SaveFileDialog& d, Path& file) { return view_.pickSaveFile(d, file); })) {
    // The view's picker already confirmed the overwrite, given OVERWRITE_PROMPT; save still asks
    // its own question.
    view_.setItemPath(IDC_OUTPUT_FILE, dialog.fileName());
  }
  view_.setFocus(IDC_BROWSE_OUTPUT);
}

}  // namespace qv
