// MainDialogController is the logic of the main dialog, apart from any
// toolkit: its initial state, the save command with its checks and
// questions, the report's run with its progress and cancel, the coupling of
// the hidden-files and all-files boxes and the glue to the two pickers. It
// reads and changes the dialog only through a DialogView, and while it lives
// it routes the host's message boxes and folder picker to that view. It
// borrows both the host and the view.
//
// A report is written on the dialog's own thread, by the same walk as on the
// command line: the walk's progress hook shows the counts at most ten times
// a second and lets the view handle its pending events every few hundredths
// of a second, so the window paints and answers while the walk goes on. A
// cancel or a close that arrives there ends the walk at the hook, as an
// interrupted run ends: the old report as it was, nothing else left. One
// thread keeps the widgets and the writer each on the thread that made them,
// with nothing shared and nothing to lock.
#pragma once

#include <chrono>

#include "ui/dialog_host.h"
#include "ui/dialog_view.h"

namespace qv {

class WalkObserver;
struct WalkCounts;

class MainDialogController {
 public:
  // window is the dialog's own handle, the owner of its boxes and pickers.
  MainDialogController(DialogHost& host, DialogView& view, WindowHandle window);
  ~MainDialogController();
  MainDialogController(const MainDialogController&) = delete;
  MainDialogController& operator=(const MainDialogController&) = delete;

  // Sets the controls to their initial state.
  void initialize();

  // Carries out command id (the save button, a picker button, the hidden
  // box, the cancel button). Never throws: a failure is reported in a box
  // and the dialog stays as the command left it. While a report is written
  // only the cancel button's command is taken.
  void command(int id);

  // True while a report is being written.
  bool running() const { return running_; }

  // Whether the dialog may close now. During a run it may not: the run is
  // cancelled, and closeRequested() tells the view to close once it ends.
  bool requestClose();
  bool closeRequested() const { return closeRequested_; }

  // Has the walks of the reports tell observer (kept by the caller) what
  // they do; for tests, none by default.
  void setWalkObserver(WalkObserver* observer) { observer_ = observer; }

 private:
  void save();
  // False, after a warning with the focus on field, when directory is empty
  // (emptyText) or does not exist.
  bool checkDirectory(const Path& directory, const char* emptyText, int field);
  void coupleHiddenAndAll();
  void chooseDirectory();
  void chooseOutputFile();
  // Shows or hides the run's controls, and enables the others again.
  void showRunning(bool running);
  // The walk's progress hook.
  void progress(const WalkCounts& counts, const String& directory);

  DialogHost& host_;
  DialogView& view_;
  WindowHandle window_;
  WalkObserver* observer_ = nullptr;
  bool running_ = false;
  bool cancelRequested_ = false;
  bool closeRequested_ = false;
  // When the progress was last shown and the view's events last handled.
  std::chrono::steady_clock::time_point shownAt_;
  std::chrono::steady_clock::time_point handledAt_;
};

}  // namespace qv
