// The main dialog's logic driven through a scripted view: what the user
// types and checks, which boxes come up with which text and style, what they
// answer, where the focus goes and what is written.
#include "ui/main_dialog_controller.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "app/report_app.h"
#include "base/error.h"
#include "test_support.h"
#include "ui/resource_ids.h"
#include "ui/save_file_dialog.h"

namespace qv {
namespace {

using test::lines;
using test::makeDirs;
using test::readFile;
using test::TempDir;
using test::writeFile;

// One message box the controller asked for, kept in order so each test can check the text, caption
// and style of every box shown.
struct Box {
  std::string text;
  std::string caption;
  unsigned style;
};

// A dialog that remembers what was done to it and answers boxes and pickers
// from a script.
class FakeView : public DialogView {
 public:
  // Reading through std::map::operator[] inserts an empty entry for an unknown id, so a field the
  // test never set reads as an empty string.
  String itemText(int id) override { return String(texts[id].c_str()); }
  void setItemText(int id, const String& text) override { texts[id] = text.cStr(); }
  // With memoryRunsOut set, the throw comes before any text is read, which is how the
  // out-of-memory test reaches the controller's error handling from inside a field read.
  Path itemPath(int id) override {
    if (memoryRunsOut) throw std::bad_alloc();
    return itemText(id);
  }
  // The path goes back into texts in its shown form, so tests compare a field with strings such as
  // dir / "r.txt" after the controller has made it absolute.
  void setItemPath(int id, const Path& path) override { setItemText(id, path.shown()); }
  void setTextLimit(int id, int characters) override { limits[id] = characters; }
  void setPathField(int id) override { pathFields.push_back(id); }
  // An unset checkbox reads as false, because operator[] default-constructs the bool.
  bool isChecked(int id) override { return checks[id]; }
  void setChecked(int id, bool checked) override { checks[id] = checked; }
  void setEnabled(int id, bool enabled) override { enabled_[id] = enabled; }
  void setFocus(int id) override { focus = id; }
  void setShown(int id, bool shown) override { shown_[id] = shown; }
  // Each box takes the front of the scripted answers. Once the script runs out, a yes/no style
  // gets BUTTON_NO and any other style gets BUTTON_OK, so an unscripted question is declined.
  int showMessageBox(const char* text, const char* caption, unsigned style) override {
    boxes.push_back({text, caption, style});
    if (answers.empty()) return asksYesNo(style) ? BUTTON_NO : BUTTON_OK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Each switch of the wait cursor is appended, so a test sees on/off pairs. Two declined
  // confirmations, for example, leave true, false, true, false.
  void setWaitCursor(bool waiting) override { waitChanges.push_back(waiting); }
  // The controller calls this while it writes a report. The hook lets a test cancel, close or
  // press other buttons in the middle of a run.
  void handlePendingEvents() override {
    if (onEvents) onEvents();
  }
  // The title and the initial folder's shown text are recorded, with "(none)" when no folder is
  // passed. An empty folderAnswers queue stands for the user cancelling, and the out parameter is
  // left untouched.
  bool pickFolder(const char* title, const Path* initialFolder, Path& folder) override {
    folderRequests.push_back(
        {title, initialFolder != nullptr ? initialFolder->shown().cStr() : "(none)"});
    if (folderAnswers.empty()) return false;
    folder = folderAnswers.front().c_str();
    folderAnswers.pop_front();
    return true;
  }
  // Only the settings the tests check are copied out of the dialog. The pointer is kept for
  // counting requests and is never dereferenced after the call. An empty saveAnswer means the
  // picker was cancelled.
  bool pickSaveFile(const SaveFileDialog& dialog, Path& file) override {
    saveRequests.push_back(&dialog);
    lastFilters = dialog.filters().size();
    lastExtension = dialog.defaultExtension().cStr();
    lastFlags = dialog.flags();
    lastInitialDirectory = dialog.initialDirectory().shown().cStr();
    if (saveAnswer.empty()) return false;
    file = saveAnswer.c_str();
    return true;
  }

  // A control that was never set counts as enabled; only an explicit setEnabled(false) makes this
  // return false.
  bool isEnabled(int id) { return enabled_.count(id) == 0 || enabled_[id]; }

  // These maps are keyed by control id and are shared between the controller, which writes them
  // through the overrides, and the tests, which set inputs and read results directly.
  std::map<int, std::string> texts;
  std::map<int, int> limits;
  std::vector<int> pathFields;
  std::map<int, bool> shown_;
  // What the user does while a report is written.
  std::function<void()> onEvents;
  std::map<int, bool> checks;
  std::map<int, bool> enabled_;
  int focus = 0;
  std::vector<Box> boxes;
  // Answers are consumed front first, one for each box, whatever the box is.
  std::deque<int> answers;
  std::vector<bool> waitChanges;
  std::vector<std::pair<std::string, std::string>> folderRequests;
  std::deque<std::string> folderAnswers;
  std::vector<const SaveFileDialog*> saveRequests;
  size_t lastFilters = 0;
  std::string lastExtension;
  unsigned lastFlags = 0;
  std::string lastInitialDirectory;
  std::string saveAnswer;
  // Reading a field throws std::bad_alloc.
  bool memoryRunsOut = false;
};

// Each test runs with the current directory set to a fresh temporary directory holding in/a.txt,
// in/.hidden and the empty folder in/sub, so relative entries in the fields resolve inside it.
class MainDialogControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old current directory is kept so TearDown can restore it; without that, later tests
    // would start inside this test's temporary directory.
    saved_ = test::currentDirectory();
    ASSERT_TRUE(test::changeDirectory(dir.path()));
    makeDirs(dir / "in/sub");
    writeFile(dir / "in/a.txt");
    writeFile(dir / "in/.hidden");
    // initialize runs after the files exist and fills the view with the defaults that the tests
    // then read or overwrite.
    controller.initialize();
  }
  void TearDown() override { ASSERT_TRUE(test::changeDirectory(saved_)); }

  // Fills the two paths, presses the save button and answers Yes.
  void saveWithYes(const std::string& directory, const std::string& output) {
    view.texts[IDC_DIRECTORY] = directory;
    view.texts[IDC_OUTPUT_FILE] = output;
    // Yes answers the confirmation and OK answers whichever box follows, either the completion
    // message or an error.
    view.answers = {BUTTON_YES, BUTTON_OK};
    controller.command(IDOK_SAVE);
  }

  // Declaration order matters: dir exists before SetUp changes into it, and app and view come
  // before the controller that holds references to them, so they are built before it and destroyed
  // after it.
  TempDir dir;
  std::string saved_;
  ReportApp app;
  FakeView view;
  MainDialogController controller{app, view, &view};
};

// initialize is expected to check tree mode and open-after, set the pattern to "*.*" with a
// 30-character limit, disable the include-all box, and register the directory and output fields as
// path fields in that order.
TEST_F(MainDialogControllerTest, StartsWithTreeOpenAfterAndTheDefaultPattern) {
  EXPECT_TRUE(view.checks[IDC_MODE_TREE]);
  EXPECT_TRUE(view.checks[IDC_OPEN_AFTER]);
  EXPECT_FALSE(view.checks[IDC_MODE_PATHS]);
  EXPECT_EQ(view.texts[IDC_PATTERN], "*.*");
  EXPECT_FALSE(view.isEnabled(IDC_INCLUDE_ALL));
  EXPECT_EQ(view.limits[IDC_PATTERN], 30);
  EXPECT_EQ(view.pathFields, (std::vector<int>{IDC_DIRECTORY, IDC_OUTPUT_FILE}));
}

// Every case must end with exactly one warning box, captioned "Quorvel", and the focus on the
// field at fault. No report and no wait cursor show that validation finishes before any work
// starts. An existing file named afile fails as a directory, "in/sub/" has no file name, and
// "nowhere/r.txt" fails on the output side.
TEST_F(MainDialogControllerTest, EachMissingInputIsNamedAndFocused) {
  writeFile(dir / "afile");
  struct Case {
    std::string directory;
    std::string output;
    const char* message;
    int focus;
  } cases[] = {
      {"", "", "ディレクトリ名を指定してください。", IDC_DIRECTORY},
      {"missing", "r.txt", "指定されたディレクトリは存在しません。", IDC_DIRECTORY},
      {"afile", "r.txt", "指定されたディレクトリは存在しません。", IDC_DIRECTORY},
      {"in", "", "ファイル名を指定してください。", IDC_OUTPUT_FILE},
      {"in", "in/sub/", "ファイル名を指定してください。", IDC_OUTPUT_FILE},
      {"in", "nowhere/r.txt", "指定されたディレクトリは存在しません。", IDC_OUTPUT_FILE},
  };
  for (const Case& c : cases) {
    // The boxes and focus are reset on each pass, so the single message of each case is checked on
    // its own.
    view.boxes.clear();
    view.focus = 0;
    view.texts[IDC_DIRECTORY] = c.directory;
    view.texts[IDC_OUTPUT_FILE] = c.output;
    controller.command(IDOK_SAVE);
    ASSERT_EQ(view.boxes.size(), 1u) << c.directory << " / " << c.output;
    EXPECT_EQ(view.boxes[0].text, c.message);
    EXPECT_EQ(view.boxes[0].caption, "Quorvel");
    EXPECT_EQ(view.boxes[0].style, BOX_WARNING);
    EXPECT_EQ(view.focus, c.focus);
  }
  EXPECT_FALSE(test::exists(dir / "r.txt"));
  EXPECT_TRUE(view.waitChanges.empty());
}

// "." comes back as the temporary directory's absolute path and "r.txt" as dir / "r.txt", while an
// empty pattern becomes "*.*". The No answer stops the save at the question.
TEST_F(MainDialogControllerTest, FieldsAreWrittenBackAbsoluteAndThePatternFilledIn) {
  view.texts[IDC_PATTERN] = "";
  view.answers = {BUTTON_NO};
  view.texts[IDC_DIRECTORY] = ".";
  view.texts[IDC_OUTPUT_FILE] = "r.txt";
  controller.command(IDOK_SAVE);
  EXPECT_EQ(view.texts[IDC_DIRECTORY], dir.path());
  EXPECT_EQ(view.texts[IDC_OUTPUT_FILE], dir / "r.txt");
  EXPECT_EQ(view.texts[IDC_PATTERN], "*.*");
  // With all fields empty the pattern is filled in before the first check.
  view.texts = {{IDC_PATTERN, ""}};
  controller.command(IDOK_SAVE);
  EXPECT_EQ(view.texts[IDC_PATTERN], "*.*");
  EXPECT_EQ(view.focus, IDC_DIRECTORY);
}

// The question is the absolute path followed by a fixed suffix. A new file gets the question style
// and an existing one the warning style.
TEST_F(MainDialogControllerTest, ConfirmationDependsOnWhetherTheFileExists) {
  writeFile(dir / "old.txt", "old");
  struct Case {
    const char* file;
    std::string question;
    unsigned style;
  } cases[] = {
      {"new.txt", "を作成します。\r\nよろしいですか？", BOX_QUESTION_YES_NO},
      {"old.txt", "は既に存在します。\r\n上書きしますか？", BOX_WARNING_YES_NO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    view.boxes.clear();
    view.texts[IDC_DIRECTORY] = "in";
    view.texts[IDC_OUTPUT_FILE] = c.file;
    view.answers = {BUTTON_NO};
    controller.command(IDOK_SAVE);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, dir / c.file + c.question);
    EXPECT_EQ(view.boxes[0].style, c.style);
  }
  // No writes nothing.
  EXPECT_FALSE(test::exists(dir / "new.txt"));
  EXPECT_EQ(readFile(dir / "old.txt"), "old");
  // Each declined question still turns the wait cursor on and off once, so the two cases give four
  // entries.
  EXPECT_EQ(view.waitChanges, (std::vector<bool>{true, false, true, false}));
}

// With open-after cleared, a second box reports the written file. The report is a tree with the
// folder sub before a.txt, and .hidden is left out by default.
TEST_F(MainDialogControllerTest, YesWritesTheReportAndSaysSoOnlyWhenNotOpening) {
  view.checks[IDC_OPEN_AFTER] = false;
  saveWithYes("in", "r.txt");
  EXPECT_EQ(readFile(dir / "r.txt"), lines({"[" + dir / "in/]", "├[sub]", "└a.txt"}));
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, dir / "r.txt" + "を出力しました。");
  EXPECT_EQ(view.boxes[1].style, BOX_INFORMATION);
}

// The inner block limits the text association to this save. Opening the report takes the place of
// the information box, so the confirmation is the only box.
TEST_F(MainDialogControllerTest, OpeningTheReportReplacesTheCompletionMessage) {
  {
    test::TextAssociation harmless(dir, test::HARMLESS_PROGRAM);
    saveWithYes("in", "r.txt");
  }
  ASSERT_EQ(view.boxes.size(), 1u) << view.boxes.back().text;
  EXPECT_EQ(view.boxes[0].style, BOX_QUESTION_YES_NO);
  EXPECT_TRUE(test::exists(dir / "r.txt"));
}

// Paths mode prints each entry's full path after its attribute column. Including hidden files
// brings in .hidden, and the pattern "*" matches both files. The trailing separator in "in/" gives
// the same root line as in other tests.
TEST_F(MainDialogControllerTest, OptionControlsReachTheReport) {
  view.checks[IDC_OPEN_AFTER] = false;
  view.checks[IDC_MODE_PATHS] = true;
  view.checks[IDC_MODE_TREE] = false;
  view.checks[IDC_INCLUDE_HIDDEN] = true;
  view.checks[IDC_SHOW_ATTRIBUTES] = true;
  view.texts[IDC_PATTERN] = "*";
  saveWithYes("in/", "r.txt");
  std::string in = dir / "in/";
  EXPECT_EQ(readFile(dir / "r.txt"),
            lines({"[" + in + "]", " HA  " + in + ".hidden", " A  " + in + "a.txt"}));
}

// With an empty association, opening fails only after the report is on disk; the wait cursor still
// ends switched off.
TEST_F(MainDialogControllerTest, LaunchFailureAndOtherErrorsAreShownAndTheDialogGoesOn) {
  test::TextAssociation none(dir, "");
  saveWithYes("in", "r.txt");
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, LAUNCH_FAILED_TEXT);
  EXPECT_EQ(view.boxes[1].style, BOX_WARNING);
  EXPECT_FALSE(readFile(dir / "r.txt").empty()) << "the report is written first";
  EXPECT_EQ(view.waitChanges.back(), false);

  // A directory in the way of the output: the system's text, and on again.
  makeDirs(dir / "in/taken");
  view.boxes.clear();
  // The folder named "taken" blocks the output, and the box shows the system text for access
  // denied. The next save succeeding shows that the dialog stays usable after the error.
  saveWithYes("in", "in/taken");
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, Exception(CODE_ACCESS_DENIED).text());
  view.boxes.clear();
  view.checks[IDC_OPEN_AFTER] = false;
  saveWithYes("in", "r2.txt");
  EXPECT_TRUE(test::exists(dir / "r2.txt"));
}

// The bad_alloc thrown by the field read becomes a warning with the text for
// CODE_NOT_ENOUGH_MEMORY instead of leaving the command, and a later save still works.
TEST_F(MainDialogControllerTest, RunningOutOfMemoryShowsCodeEightAndTheDialogGoesOn) {
  view.memoryRunsOut = true;
  controller.command(IDOK_SAVE);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, Exception(CODE_NOT_ENOUGH_MEMORY).text());
  EXPECT_EQ(view.boxes[0].style, BOX_WARNING);
  view.memoryRunsOut = false;
  view.checks[IDC_OPEN_AFTER] = false;
  saveWithYes("in", "r.txt");
  EXPECT_TRUE(test::exists(dir / "r.txt"));
}

// The hook samples the dialog in the middle of the write, then tries another save and the output
// picker. Neither may add a box or a picker request while the run lasts.
TEST_F(MainDialogControllerTest, WhileTheReportIsWrittenOnlyCancelIsTakenAndProgressShows) {
  view.checks[IDC_OPEN_AFTER] = false;
  std::vector<std::string> countsShown;
  bool saveEnabled = true, cancelShown = false, saveShown = true;
  size_t boxesDuring = 0;
  int focusDuring = 0;
  view.onEvents = [&] {
    focusDuring = view.focus;
    countsShown.push_back(view.texts[IDC_PROGRESS_COUNTS]);
    saveEnabled = view.isEnabled(IDOK_SAVE);
    cancelShown = view.shown_[IDC_CANCEL_RUN];
    saveShown = view.shown_[IDOK_SAVE];
    // Another save, a picker: nothing happens until the run has ended.
    controller.command(IDOK_SAVE);
    controller.command(IDC_BROWSE_OUTPUT);
    boxesDuring = view.boxes.size();
  };
  saveWithYes("in", "r.txt");
  ASSERT_FALSE(countsShown.empty());
  // The first progress text shows zero counts, so it is set before any entry is counted.
  EXPECT_EQ(countsShown[0], "0 ディレクトリ\r\n0 ファイル");
  EXPECT_FALSE(saveEnabled);
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(saveShown);
  EXPECT_EQ(boxesDuring, 1u) << "only the question so far";
  EXPECT_TRUE(view.saveRequests.empty());
  EXPECT_EQ(focusDuring, IDC_CANCEL_RUN);

  // Afterwards the dialog is as before, and the report as without progress.
  EXPECT_TRUE(view.isEnabled(IDOK_SAVE));
  EXPECT_TRUE(view.shown_[IDOK_SAVE]);
  EXPECT_FALSE(view.shown_[IDC_CANCEL_RUN]);
  EXPECT_EQ(view.focus, IDOK_SAVE);
  EXPECT_FALSE(view.isEnabled(IDC_INCLUDE_ALL)) << "as the hidden box has it";
  EXPECT_EQ(view.texts[IDC_PROGRESS_COUNTS], "");
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, dir / "r.txt" + "を出力しました。");
  EXPECT_EQ(readFile(dir / "r.txt"), lines({"[" + dir / "in/]", "├[sub]", "└a.txt"}));
}

// A cancel pressed inside the run must leave the directory listing exactly as before, which means
// no leftover partial file and any old report unchanged. The second box joins the cancel notice,
// the path and a suffix that depends on whether a report existed.
TEST_F(MainDialogControllerTest, CancelLeavesTheOldReportAndNothingElse) {
  struct Case {
    const char* name;
    bool oldReport;
    const char* said;
  } cases[] = {
      {"where none was", false, "は作成されていません。"},
      {"over an old report", true, "は元のままです。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oldReport) writeFile(dir / "r.txt", "old");
    // The listing is taken after the old report is written, so only files added or removed by the
    // run would change it.
    const std::vector<std::string> before = test::listDirectory(dir.path());
    view.boxes.clear();
    view.onEvents = [&] { controller.command(IDC_CANCEL_RUN); };
    saveWithYes("in", "r.txt");
    EXPECT_EQ(test::listDirectory(dir.path()), before);
    if (c.oldReport) {
      EXPECT_EQ(readFile(dir / "r.txt"), "old");
    }
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[1].text, "中止しました。\r\n" + dir / "r.txt" + c.said);
    EXPECT_EQ(view.boxes[1].caption, "Quorvel");
    EXPECT_TRUE(view.isEnabled(IDOK_SAVE));
    EXPECT_FALSE(controller.running());
  }
}

// Without a run, requestClose returns true. During a run it returns false, records the request and
// stops the run, so no report is written and no box follows the question.
TEST_F(MainDialogControllerTest, ClosingDuringTheRunCancelsItFirstAndAsksNothing) {
  EXPECT_TRUE(controller.requestClose()) << "no run: the dialog closes at once";
  bool closedAtOnce = true;
  view.onEvents = [&] { closedAtOnce = controller.requestClose(); };
  saveWithYes("in", "r.txt");
  EXPECT_FALSE(closedAtOnce);
  EXPECT_TRUE(controller.closeRequested());
  EXPECT_FALSE(test::exists(dir / "r.txt"));
  EXPECT_EQ(view.boxes.size(), 1u) << "the question alone";
}

// The hidden box enables or disables include-all. Clearing the hidden box also unchecks
// include-all, and checking it again does not restore that check.
TEST_F(MainDialogControllerTest, HiddenBoxEnablesAndClearsTheAllBox) {
  view.checks[IDC_INCLUDE_HIDDEN] = true;
  controller.command(IDC_INCLUDE_HIDDEN);
  EXPECT_TRUE(view.isEnabled(IDC_INCLUDE_ALL));
  view.checks[IDC_INCLUDE_ALL] = true;
  view.checks[IDC_INCLUDE_HIDDEN] = false;
  controller.command(IDC_INCLUDE_HIDDEN);
  EXPECT_FALSE(view.isEnabled(IDC_INCLUDE_ALL));
  EXPECT_FALSE(view.checks[IDC_INCLUDE_ALL]);
  view.checks[IDC_INCLUDE_HIDDEN] = true;
  controller.command(IDC_INCLUDE_HIDDEN);
  EXPECT_TRUE(view.isEnabled(IDC_INCLUDE_ALL));
  EXPECT_FALSE(view.checks[IDC_INCLUDE_ALL]);
}

// The first picker opens with no folder even though the field holds "typed". A cancelled pick
// keeps the last choice as the starting folder, and the app stores the most recent folder picked.
TEST_F(MainDialogControllerTest, FolderPickerRemembersTheLastChoiceNotTheField) {
  view.texts[IDC_DIRECTORY] = "typed";
  view.folderAnswers = {dir / "in"};
  controller.command(IDC_BROWSE_DIRECTORY);
  EXPECT_EQ(view.texts[IDC_DIRECTORY], dir / "in");
  controller.command(IDC_BROWSE_DIRECTORY);  // cancelled
  view.folderAnswers = {dir / "in/sub"};
  controller.command(IDC_BROWSE_DIRECTORY);
  ASSERT_EQ(view.folderRequests.size(), 3u);
  EXPECT_EQ(view.folderRequests[0].first, "ディレクトリを選択してください。");
  EXPECT_EQ(view.folderRequests[0].second, "(none)");
  EXPECT_EQ(view.folderRequests[1].second, dir / "in");
  EXPECT_EQ(view.folderRequests[2].second, dir / "in");
  EXPECT_EQ(app.lastFolder().shown(), (dir / "in/sub").c_str());
}

// The first press has no saveAnswer, so it counts as a cancel and leaves the field as typed. The
// picker is set up with two filters, the "txt" extension, an overwrite prompt and a hidden
// read-only box.
TEST_F(MainDialogControllerTest, SavePickerOffersTextFilesFirstAndFillsTheField) {
  view.texts[IDC_OUTPUT_FILE] = "typed.txt";
  controller.command(IDC_BROWSE_OUTPUT);
  EXPECT_EQ(view.texts[IDC_OUTPUT_FILE], "typed.txt") << "cancel changes nothing";
  view.saveAnswer = dir / "chosen.txt";
  controller.command(IDC_BROWSE_OUTPUT);
  EXPECT_EQ(view.texts[IDC_OUTPUT_FILE], dir / "chosen.txt");
  EXPECT_EQ(view.lastFilters, 2u);
  EXPECT_EQ(view.lastExtension, "txt");
  EXPECT_EQ(view.lastFlags, SaveFileDialog::OVERWRITE_PROMPT | SaveFileDialog::HIDE_READONLY);
}

// The folder picked by the directory picker must not leak into this one. An absolute path opens in
// its folder with a trailing separator, and a bare name opens in the current directory. A missing
// folder or an empty field gives "", leaving the choice to the picker.
TEST_F(MainDialogControllerTest, SavePickerOpensInTheOutputFieldsFolderWhenThereIsOne) {
  // The folder picker's last folder is no part of it.
  view.folderAnswers = {dir / "in/sub"};
  controller.command(IDC_BROWSE_DIRECTORY);
  const struct {
    std::string field;
    std::string opensIn;  // "" for the picker's own choice
  } cases[] = {
      {dir / "in/r.txt", dir / "in/"},
      {"r.txt", dir.path() + test::SEPARATOR},
      {dir / "missing/r.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    view.texts[IDC_OUTPUT_FILE] = c.field;
    controller.command(IDC_BROWSE_OUTPUT);
    EXPECT_EQ(view.lastInitialDirectory, c.opensIn);
  }
}

// A program started on a folder (dropped on it, opened with it).
class StartedOnAFolder : public ReportApp {
 public:
  // initialize copies this folder into the directory field and leaves the other fields at their
  // start values.
  const Path& startDirectory() const override { return folder; }
  Path folder;
};

// A second controller runs on its own view. The fixture's view, built with a plain ReportApp, is
// the check that the directory field stays empty when there is no start folder.
TEST_F(MainDialogControllerTest, AFolderTheProgramWasStartedOnIsInTheDirectoryField) {
  StartedOnAFolder host;
  host.folder = Path((dir / "in").c_str());
  FakeView started;
  MainDialogController controller(host, started, &started);
  controller.initialize();
  EXPECT_EQ(started.texts[IDC_DIRECTORY], dir / "in");
  EXPECT_EQ(started.texts[IDC_OUTPUT_FILE], "") << "the rest as at any start";
  EXPECT_EQ(started.texts[IDC_PATTERN], "*.*");
  EXPECT_EQ(view.texts[IDC_DIRECTORY], "") << "without a folder the field is empty";
}

// The filter string is NUL-separated name and pattern pairs and ends with the literal's own extra
// NUL, giving two pairs. With 259 instead of 260 as the last constructor argument, show returns
// false without calling the picker function.
TEST(SaveFileDialog, SplitsTheFilterListAndRefusesSmallBuffers) {
  SaveFileDialog dialog(nullptr, 6, 260);
  dialog.setFilter("Text (*.txt)\0*.txt\0All (*.*)\0*.*\0");
  ASSERT_EQ(dialog.filters().size(), 2u);
  EXPECT_EQ(dialog.filters()[1].first, "All (*.*)");
  EXPECT_EQ(dialog.filters()[1].second, "*.*");
  bool asked = false;
  SaveFileDialog small(nullptr, 6, 259);
  EXPECT_FALSE(small.show([&](const SaveFileDialog&, Path&) { return asked = true; }));
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace qv
