// The Windows program's main dialog, created from the real resources and
// driven through real window messages on a display. Message boxes are
// answered through the dialog's box seam; the About box and the two
// platform pickers are real windows, dismissed by a key press.
#include <windows.h>
#include <winternl.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/report_app.h"
#include "base/error.h"
#include "report/walk_observer.h"
#include "test_support.h"
#include "test_support_win32.h"
#include "ui/resource_ids.h"
#include "ui/win32/about_dialog.h"
#include "ui/win32/main_dialog.h"
#include "ui/win32/save_button_image.h"
#include "ui/win32/shell_pickers.h"

namespace qv::test {
namespace {

// One message box that the dialog asked for through its box seam, kept as passed so a test can
// check the wording, caption and style flags of each box in the order they came.
struct Box {
  std::string text;
  std::string caption;
  unsigned style;
};

// Reads the text through the ANSI call, so wide text arrives in the process code page and anything
// past 1023 bytes is cut off; the zeroed buffer gives an empty string when the call fails.
std::string windowText(HWND window) {
  char buffer[1024] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// The 40000-character buffer holds more than the 32767 characters the path fields accept, so
// long-path tests compare the whole text rather than a truncated copy.
std::wstring wideText(HWND window) {
  wchar_t buffer[40000] = {};
  GetWindowTextW(window, buffer, 40000);
  return buffer;
}

// Widens each byte to one wide character, which gives the right text only for ASCII input; it is
// used on the test directory's path, which the tests treat as ASCII.
std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// Sixty-four characters are enough for every class name compared here, such as "#32770", "Edit",
// "Button" and "Static".
std::string className(HWND window) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

// The rectangle of a control in its dialog's client coordinates.
RECT clientRect(HWND dialog, HWND control) {
  // MapWindowPoints with a null source converts from screen coordinates, and treating the RECT as
  // two POINTs converts both corners in one call.
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A template rectangle in pixels: the dialog manager maps the position and
// the size each on its own.
RECT dialogUnits(HWND dialog, int x, int y, int width, int height) {
  // The RECT's four fields carry x, y, width and height here, because MapDialogRect scales each
  // field on its own; for example, with six pixels per four horizontal units, x 40 and width 80
  // become 60 and 120.
  RECT units = {x, y, width, height};
  MapDialogRect(dialog, &units);
  // Adding the mapped width to the mapped left, rather than mapping the right edge, rounds the
  // same way the dialog manager does when it places a control: 60 + 120 gives a right edge of 180.
  return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

// Formats a rectangle as "left,top-right,bottom" so that failure messages show both rectangles.
std::string describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Compares all four edges; a control that sits one pixel off fails the test.
bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Takes the quit message that a destroyed main dialog posts, so that it
// cannot end a later modal loop; returns its exit code, or -1 when none.
int takeQuitMessage() {
  MSG message;
  int code = -1;
  // Removes every queued message for this thread without dispatching it, so any other pending
  // message is dropped too; when there are several quit messages, the last one's exit code is
  // returned.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) code = static_cast<int>(message.wParam);
  }
  return code;
}

// The first visible dialog window of thread other than except, waiting for
// it to appear for up to ten seconds.
HWND waitForDialog(DWORD thread, HWND except) {
  // 1000 tries with a 10 ms sleep between them give the ten-second wait; each try enumerates the
  // thread's windows again, because the dialog may not exist yet.
  for (int i = 0; i < 1000; ++i) {
    HWND found = nullptr;
    // EnumThreadWindows takes a plain callback, so this capturing lambda is passed through the
    // LPARAM as a pointer, and the non-capturing lambda below calls it back through that pointer.
    auto pick = [&](HWND window) {
      // "#32770" is the system class of dialog boxes, which the main dialog shares, so except
      // keeps it from being picked; when several windows match, the last one enumerated wins.
      if (window != except && IsWindowVisible(window) && className(window) == "#32770") {
        found = window;
      }
    };
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) CALLBACK {
          (*reinterpret_cast<decltype(pick)*>(data))(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&pick));
    if (found != nullptr) return found;
    Sleep(10);
  }
  return nullptr;
}

// Presses and releases key in the window that has the focus.
void pressKey(WORD key) {
  // A down event and an up event go in one SendInput call; the input goes to whichever window has
  // the keyboard focus, which is why the caller first brings the dialog to the front.
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// On another thread: waits for a dialog of this thread other than except to
// appear, hands it to look, then brings it to the front and presses key.
class KeyPresser {
 public:
  // The constructing thread's id is captured before the helper starts, because the dialog to be
  // found belongs to that thread, which meanwhile blocks inside the modal call under test.
  KeyPresser(HWND except, WORD key, std::function<void(HWND)> look = nullptr)
      : thread_([this, thread = GetCurrentThreadId(), except, key, look] {
          // When no dialog appears within the wait, the thread ends without pressing anything, and
          // found() later reports null.
          found_ = waitForDialog(thread, except);
          if (found_ == nullptr) return;
          title_ = windowText(found_);
          if (look) look(found_);
          // SetForegroundWindow and the 200 ms pause give the dialog the activation and focus
          // before the key is sent, so the key reaches it and not another window.
          SetForegroundWindow(found_);
          Sleep(200);
          pressKey(key);
        }) {}
  // Joins in the destructor when found() was never called, so the helper thread never outlives the
  // fields it writes.
  ~KeyPresser() {
    if (thread_.joinable()) thread_.join();
  }
  // After the dialog has ended.
  HWND found() {
    // The join has to come before the read: found_ is written on the helper thread, and only the
    // join orders that write before this return.
    thread_.join();
    return found_;
  }
  const std::string& title() const { return title_; }

 private:
  HWND found_ = nullptr;
  std::string title_;
  std::thread thread_;
};

// Each test gets a fresh ReportApp, a fresh set of seams and a newly created main dialog, with
// message boxes captured instead of shown.
class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each box with its owner; for the styles that asksYesNo accepts it returns the answer
    // field, and for all others IDOK, so a test sets answer before it clicks.
    seams.box = [this](WindowHandle owner, const char* text, const char* caption, unsigned style) {
      boxes.push_back({text, caption, style});
      boxOwners.push_back(static_cast<HWND>(owner));
      return asksYesNo(style) ? answer : IDOK;
    };
    // The seams are handed over by pointer when the dialog is created; tests that change a seam
    // afterwards destroy this dialog and create another.
    dialog = createMainDialog(app, &seams);
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    // Some tests destroy the dialog themselves, hence the IsWindow check; the quit message that a
    // destroyed dialog posts is then drained so that it cannot end a later test's message loop.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    takeQuitMessage();
  }

  HWND item(int id) const { return GetDlgItem(dialog, id); }
  void setText(int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
  // Types or pastes text at the caret, as the field takes it from the user.
  void type(int id, const std::wstring& text) {
    // EM_REPLACESEL inserts at the caret the way typing or pasting does, so the edit control's own
    // text limit applies; SetDlgItemText would skip that limit.
    SendDlgItemMessageW(dialog, id, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void retype(int id, const std::wstring& text) {
    // The field is emptied first, so that the whole new text goes through the typing path and its
    // limit.
    SetDlgItemTextW(dialog, id, L"");
    type(id, text);
  }
  std::wstring wideText(int id) const { return test::wideText(item(id)); }
  std::string text(int id) const { return windowText(item(id)); }
  bool checked(int id) const {
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  // BM_CLICK makes the button send its click notification to the dialog, and the tests read boxes
  // and files right after it returns, so the dialog's command handling runs within this call.
  void click(int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
  // BM_SETCHECK only changes the check state and sends no notification, unlike click, so the
  // dialog's click handling does not run.
  void uncheck(int id) { SendDlgItemMessageA(dialog, id, BM_SETCHECK, BST_UNCHECKED, 0); }
  // The save button shows a bitmap; BM_GETIMAGE returns the handle it currently holds, which the
  // image tests read pixel by pixel.
  HBITMAP image() const {
    return reinterpret_cast<HBITMAP>(
        SendDlgItemMessageA(dialog, IDOK_SAVE, BM_GETIMAGE, IMAGE_BITMAP, 0));
  }

  ReportApp app;
  MainDialogSeams seams;
  std::vector<Box> boxes;
  std::vector<HWND> boxOwners;
  // IDYES by default, so a save goes ahead unless a test answers No.
  int answer = IDYES;
  HWND dialog = nullptr;
  // The temporary directory that tests build their input and output trees in.
  TempDir dir;
};

// One expected child control of the main dialog template, checked in template order.
struct ControlRow {
  int id;
  const char* kind;  // the window class
  // Compared with the style masked to its low four bits.
  DWORD type;        // the low style bits: button kind or static alignment
  DWORD otherStyles;
  const char* text;
  // The fields hold x, y, width and height in dialog units, filled from the AT_ macros, not the
  // edges of a rectangle.
  RECT units;  // x, y, width, height
  bool tabStop;
  bool group;
  bool enabled;
};

// The template, in its order (which is the tab and z-order).
const ControlRow CONTROLS[] = {
    {-1, "Static", SS_LEFT, 0, "ディレクトリ名", {AT_DIRECTORY_LABEL}, false, true, true},
    {IDC_DIRECTORY, "Edit", 0, ES_AUTOHSCROLL | WS_BORDER, "", {AT_DIRECTORY}, true, false, true},
    {IDC_BROWSE_DIRECTORY,
     "Button",
     BS_PUSHBUTTON,
     0,
     "選択...",
     {AT_BROWSE_DIRECTORY},
     false,
     false,
     true},
    {-1, "Static", SS_LEFT, 0, "出力ファイル名", {AT_OUTPUT_LABEL}, false, true, true},
    {IDC_OUTPUT_FILE,
     "Edit",
     0,
     ES_AUTOHSCROLL | WS_BORDER,
     "",
     {AT_OUTPUT_FILE},
     true,
     false,
     true},
    {IDC_BROWSE_OUTPUT,
     "Button",
     BS_PUSHBUTTON,
     0,
     "選択...",
     {AT_BROWSE_OUTPUT},
     false,
     false,
     true},
    // Checking a radio button makes it the group's tab stop.
    {IDC_MODE_TREE,
     "Button",
     BS_AUTORADIOBUTTON,
     0,
     "ツリー構造",
     {AT_MODE_TREE},
     true,
     false,
     true},
    {IDC_MODE_PATHS,
     "Button",
     BS_AUTORADIOBUTTON,
     0,
     "パス情報",
     {AT_MODE_PATHS},
     false,
     false,
     true},
    {-1, "Static", SS_LEFT, 0, "パターン", {AT_PATTERN_LABEL}, false, true, true},
    {IDC_PATTERN, "Edit", 0, ES_AUTOHSCROLL | WS_BORDER, "*.*", {AT_PATTERN}, true, false, true},
    {IDC_SHOW_SIZE,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "ファイルサイズの出力",
     {AT_SHOW_SIZE},
     true,
     false,
     true},
    {IDC_SHOW_TIME,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "更新日時の出力",
     {AT_SHOW_TIME},
     true,
     false,
     true},
    {IDC_SHOW_ATTRIBUTES,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "属性の出力",
     {AT_SHOW_ATTRIBUTES},
     true,
     false,
     true},
    {IDC_FILE_URL,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "file:// 形式でパスの出力",
     {AT_FILE_URL},
     true,
     false,
     true},
    {IDC_INCLUDE_HIDDEN,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "隠しファイルも対象",
     {AT_INCLUDE_HIDDEN},
     true,
     false,
     true},
    {IDC_INCLUDE_ALL,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "すべてのファイルが対象",
     {AT_INCLUDE_ALL},
     true,
     false,
     false},
    {IDC_OPEN_AFTER,
     "Button",
     BS_AUTOCHECKBOX,
     0,
     "作成後に開く",
     {AT_OPEN_AFTER},
     true,
     false,
     true},
    {IDOK_SAVE, "Button", BS_DEFPUSHBUTTON, BS_BITMAP, "", {AT_SAVE}, true, false, true},
    {IDCANCEL_CLOSE, "Button", BS_PUSHBUTTON, 0, "閉じる", {AT_CLOSE}, true, false, true},
    // Shown while a report is written.
    {IDC_PROGRESS_COUNTS,
     "Static",
     SS_LEFT,
     SS_NOPREFIX,
     "",
     {AT_PROGRESS_COUNTS},
     false,
     false,
     true},
    {IDC_PROGRESS_DIRECTORY,
     "Static",
     SS_LEFTNOWORDWRAP,
     SS_NOPREFIX | SS_PATHELLIPSIS,
     "",
     {AT_PROGRESS_DIRECTORY},
     false,
     false,
     true},
    {IDC_CANCEL_RUN, "Button", BS_PUSHBUTTON, 0, "中止", {AT_CANCEL_RUN}, true, false, true},
};

// Walks the children from the first in z-order, one row of the table per child, so both the set
// and the order of the controls are checked.
TEST_F(MainDialogTest, ControlsAreThoseOfTheTemplateInItsOrder) {
  HWND control = GetWindow(dialog, GW_CHILD);
  for (const ControlRow& row : CONTROLS) {
    SCOPED_TRACE(row.text);
    ASSERT_NE(control, nullptr);
    // Masked to sixteen bits because a label's id of -1 may come back either as -1 or as 0xFFFF,
    // and both forms compare equal after the mask.
    EXPECT_EQ(GetDlgCtrlID(control) & 0xFFFF, row.id & 0xFFFF);
    // Compared without regard to case, since a class name can be reported as "Edit" or as "EDIT".
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, className(control).c_str(), -1,
                             row.kind, -1),
              CSTR_EQUAL)
        << className(control);
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    // The low four bits hold the button kind or the static alignment, for example 9 for
    // BS_AUTORADIOBUTTON and 0xC for SS_LEFTNOWORDWRAP.
    EXPECT_EQ(style & 0xF, row.type);
    // The dialog manager gives a bordered edit the sunken edge instead.
    DWORD exStyle = static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE));
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) style |= WS_BORDER;
    // Checks only that the listed bits are present; further style bits are allowed.
    EXPECT_EQ(style & row.otherStyles, row.otherStyles);
    EXPECT_EQ((style & WS_TABSTOP) != 0, row.tabStop);
    EXPECT_EQ((style & WS_GROUP) != 0, row.group);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, row.enabled);
    EXPECT_EQ(windowText(control), row.text);
    // The expected position is the template's dialog units mapped through this dialog's own font.
    RECT expected =
        dialogUnits(dialog, row.units.left, row.units.top, row.units.right, row.units.bottom);
    RECT actual = clientRect(dialog, control);
    EXPECT_TRUE(sameRect(actual, expected))
        << describe(actual) << " instead of " << describe(expected);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  // Once the last row has been matched, no sibling may be left.
  EXPECT_EQ(control, nullptr) << "no control beyond the template's";

  // Tree mode and open-after start checked; many tests click open-after once so that no viewer is
  // launched after a save.
  EXPECT_TRUE(checked(IDC_MODE_TREE));
  EXPECT_TRUE(checked(IDC_OPEN_AFTER));
  for (int id : {IDC_MODE_PATHS, IDC_SHOW_SIZE, IDC_SHOW_TIME, IDC_SHOW_ATTRIBUTES, IDC_FILE_URL,
                 IDC_INCLUDE_HIDDEN, IDC_INCLUDE_ALL}) {
    EXPECT_FALSE(checked(id)) << id;
  }
  // The path fields take what the W calls take; the pattern's limit is in
  // bytes of code page 932, kept as it is typed.
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_DIRECTORY, EM_GETLIMITTEXT, 0, 0), 32767);
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_OUTPUT_FILE, EM_GETLIMITTEXT, 0, 0), 32767);
  // A Unicode window keeps the fields' wide text without a conversion through the code page.
  EXPECT_TRUE(IsWindowUnicode(dialog));
  EXPECT_FALSE(IsWindowVisible(item(IDC_CANCEL_RUN)));
  // At start the keyboard focus is in the directory field.
  EXPECT_EQ(GetFocus(), item(IDC_DIRECTORY));
}

TEST_F(MainDialogTest, WindowIsACentredCaptionedPopupWithAboutItemAndIcons) {
  EXPECT_EQ(windowText(dialog), "Quorvel");
  DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  // WS_EX_APPWINDOW gives the popup its own taskbar button.
  EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  // The client area has to match MAIN_DIALOG_SIZE mapped from dialog units.
  RECT client, expected = dialogUnits(dialog, 0, 0, MAIN_DIALOG_SIZE);
  GetClientRect(dialog, &client);
  EXPECT_TRUE(sameRect(client, expected));
  RECT window, work;
  GetWindowRect(dialog, &window);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Compares doubled centres so that nothing needs halving; the tolerance of 2 absorbs odd-pixel
  // rounding, as with a work area of 0 to 1920 and a window of 559 to 1360, whose sums differ by
  // 1.
  EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 2);
  EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 2);

  // The About item has to be the system menu's last entry, with a separator right before it.
  HMENU menu = GetSystemMenu(dialog, FALSE);
  int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUT));
  char label[64] = {};
  GetMenuStringA(menu, count - 1, label, sizeof label, MF_BYPOSITION);
  EXPECT_STREQ(label, "バージョン情報(&A)...");
  EXPECT_NE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);

  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN));
  ASSERT_NE(icon, nullptr);
  // The big and the small icon slots both hold the handle of the IDI_MAIN icon.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0)), icon);
}

// One invalid combination of the two path fields, with the warning expected and the field that
// should get the focus.
struct SaveCase {
  const char* name;
  const char* directory;  // relative to the test directory; "" for an empty field
  const char* output;
  const char* warning;
  int focus;
};

// Every case must give exactly one warning box, owned by the dialog, move the focus to the field
// at fault with the caret at its end, and leave no report behind.
TEST_F(MainDialogTest, EachInvalidInputIsNamedAndFocused) {
  makeDirs(dir / "in");
  writeFile(dir / "file.txt");
  const SaveCase cases[] = {
      {"all empty", "", "", "ディレクトリ名を指定してください。", IDC_DIRECTORY},
      {"a file as directory", "file.txt", "r.txt", "指定されたディレクトリは存在しません。",
       IDC_DIRECTORY},
      {"a missing directory", "none", "r.txt", "指定されたディレクトリは存在しません。",
       IDC_DIRECTORY},
      {"no output", "in", "", "ファイル名を指定してください。", IDC_OUTPUT_FILE},
      {"output ends in a separator", "in", "in\\", "ファイル名を指定してください。",
       IDC_OUTPUT_FILE},
      {"output in a missing directory", "in", "none\\r.txt",
       "指定されたディレクトリは存在しません。", IDC_OUTPUT_FILE},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // An empty directory string in the case stands for an empty field; anything else is joined
    // below the test directory.
    setText(IDC_DIRECTORY, *c.directory ? dir / c.directory : "");
    setText(IDC_OUTPUT_FILE, *c.output ? dir / c.output : "");
    // The pattern is emptied and the focus parked elsewhere, so the test sees both that validation
    // moves the focus and that the empty pattern comes back as "*.*".
    setText(IDC_PATTERN, "");
    SetFocus(item(IDC_PATTERN));
    click(IDOK_SAVE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.warning);
    EXPECT_EQ(boxes[0].caption, "Quorvel");
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(BOX_WARNING));
    EXPECT_EQ(boxOwners[0], dialog);
    EXPECT_EQ(GetFocus(), item(c.focus));
    // Typing goes on at the end of what the field holds.
    DWORD start = 0, end = 0;
    SendDlgItemMessageW(dialog, c.focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthW(item(c.focus))));
    EXPECT_EQ(end, start);
    EXPECT_EQ(text(IDC_PATTERN), "*.*");
  }
  // None of the refused saves may have written the report.
  EXPECT_FALSE(exists(dir / "r.txt"));
}

// With "." and "r.txt" resolved against the working directory, the fields are rewritten as
// absolute paths; answering No ends the save after the confirmation box.
TEST_F(MainDialogTest, RelativeFieldsAreWrittenBackAbsolute) {
  makeDirs(dir / "in");
  std::string saved = currentDirectory();
  ASSERT_TRUE(changeDirectory(dir.path()));
  answer = IDNO;
  setText(IDC_DIRECTORY, ".");
  setText(IDC_OUTPUT_FILE, "r.txt");
  click(IDOK_SAVE);
  // The working directory is restored before any assertion, so that a failing assertion cannot
  // leave it changed for later tests.
  changeDirectory(saved);
  EXPECT_EQ(text(IDC_DIRECTORY), dir.path());
  EXPECT_EQ(text(IDC_OUTPUT_FILE), dir / "r.txt");
  ASSERT_EQ(boxes.size(), 1u) << "No writes nothing and says nothing more";
  EXPECT_EQ(boxes[0].text, dir / "r.txt" + "を作成します。\r\nよろしいですか？");
  EXPECT_EQ(boxes[0].style, static_cast<unsigned>(BOX_QUESTION_YES_NO));
  EXPECT_FALSE(exists(dir / "r.txt"));
}

// A dialog save and a command-line run with the same options must give byte-identical reports.
TEST_F(MainDialogTest, EnterInAFieldSavesLikeTheCommandLineAndSaysSo) {
  makeDirs(dir / "in/sub");
  writeFile(dir / "in/a.txt", "12345");
  writeFile(dir / "in/sub/b.txt", "1");
  setText(IDC_DIRECTORY, dir / "in");
  setText(IDC_OUTPUT_FILE, dir / "dialog.txt");
  for (int id : {IDC_SHOW_SIZE, IDC_SHOW_TIME, IDC_SHOW_ATTRIBUTES}) click(id);
  // Unchecks open-after, which starts checked, so no viewer is launched.
  click(IDC_OPEN_AFTER);
  // Enter in an edit field is the default button's command.
  SetFocus(item(IDC_DIRECTORY));
  // Builds the key-down message by hand and hands it to IsDialogMessageA, the way the message loop
  // would, so no real input is needed.
  MSG enter = {};
  enter.hwnd = item(IDC_DIRECTORY);
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  ASSERT_TRUE(IsDialogMessageA(dialog, &enter));

  // First the confirmation question, then the notice that the report was written.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].style, static_cast<unsigned>(BOX_QUESTION_YES_NO));
  EXPECT_EQ(boxes[1].text, dir / "dialog.txt" + "を出力しました。");
  EXPECT_EQ(boxes[1].style, static_cast<unsigned>(BOX_INFORMATION));
  // The command line names the directory with "*.*" appended, the dialog's default pattern, and
  // passes "s", "t" and "a" for the three checkboxes clicked above.
  RunResult run =
      runQuorvel({"in", dir / "in\\*.*", "out", dir / "command-line.txt", "s", "t", "a", "ne"});
  ASSERT_EQ(run.status, 0);
  std::string report = readFile(dir / "dialog.txt");
  EXPECT_NE(report.find("b.txt"), std::string::npos);
  EXPECT_EQ(report, readFile(dir / "command-line.txt"));

  // Now the file exists: the overwrite question, and No keeps it.
  boxes.clear();
  answer = IDNO;
  // Replacing the report makes the output exist, so the next save asks about overwriting; No must
  // leave "kept" in place.
  writeFile(dir / "dialog.txt", "kept");
  click(IDOK_SAVE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, dir / "dialog.txt" + "は既に存在します。\r\n上書きしますか？");
  EXPECT_EQ(boxes[0].style, static_cast<unsigned>(BOX_WARNING_YES_NO));
  EXPECT_EQ(readFile(dir / "dialog.txt"), "kept");
}

// Open-after stays checked, as the dialog starts, so the save tries to launch the report and
// TextAssociation makes that launch fail.
TEST_F(MainDialogTest, LaunchFailureIsShownAndTheDialogStaysUsable) {
  makeDirs(dir / "in");
  TextAssociation none(dir, "");
  setText(IDC_DIRECTORY, dir / "in");
  setText(IDC_OUTPUT_FILE, dir / "r.txt");
  click(IDOK_SAVE);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "起動に失敗しました。");
  EXPECT_EQ(boxes[1].style, static_cast<unsigned>(BOX_WARNING));
  // The report is still written, and the dialog keeps its fields after the failure box.
  EXPECT_TRUE(exists(dir / "r.txt"));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(text(IDC_OUTPUT_FILE), dir / "r.txt");
}

// The all-files box can be used only while the hidden-files box is checked; unchecking hidden also
// clears it, and checking hidden again does not restore it.
TEST_F(MainDialogTest, HiddenBoxEnablesAndClearsTheAllBox) {
  click(IDC_INCLUDE_HIDDEN);
  EXPECT_TRUE(IsWindowEnabled(item(IDC_INCLUDE_ALL)));
  click(IDC_INCLUDE_ALL);
  EXPECT_TRUE(checked(IDC_INCLUDE_ALL));
  click(IDC_INCLUDE_HIDDEN);
  EXPECT_FALSE(checked(IDC_INCLUDE_ALL));
  EXPECT_FALSE(IsWindowEnabled(item(IDC_INCLUDE_ALL)));
  click(IDC_INCLUDE_HIDDEN);
  EXPECT_TRUE(IsWindowEnabled(item(IDC_INCLUDE_ALL)));
  EXPECT_FALSE(checked(IDC_INCLUDE_ALL));
}

// Both radio buttons are auto radio buttons in one group, so a click on one clears the other.
TEST_F(MainDialogTest, RadioButtonsExcludeEachOther) {
  click(IDC_MODE_PATHS);
  EXPECT_TRUE(checked(IDC_MODE_PATHS));
  EXPECT_FALSE(checked(IDC_MODE_TREE));
  click(IDC_MODE_TREE);
  EXPECT_FALSE(checked(IDC_MODE_PATHS));
}

TEST_F(MainDialogTest, CloseDestroysTheDialogAndPostsQuitZero) {
  // The bitmap handle is taken before the close, so its deletion can be checked afterwards.
  HBITMAP shown = image();
  ASSERT_NE(shown, nullptr);
  // The close box posts the cancel command.
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  MSG message;
  // Pumps the queue through IsDialogMessageA like the program's loop, stopping as soon as the
  // dialog is gone or nothing is left to handle.
  while (IsWindow(dialog) && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(dialog, &message)) DispatchMessageA(&message);
  }
  EXPECT_FALSE(IsWindow(dialog));
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(GetObjectType(shown), 0u) << "the image is deleted with the dialog";
  EXPECT_EQ(takeQuitMessage(), 0);
}

// A folder dropped on the program's icon or sent to it: the dialog starts
// with it in the directory field, as it was given.
class StartedOnAFolder : public ReportApp {
 public:
  // Returns the folder set by the test in place of the start directory that ReportApp itself would
  // report.
  const Path& startDirectory() const override { return folder; }
  Path folder;
};

// A second dialog is created from the host, beside the fixture's own; the folder has an accented
// name to show that the wide text reaches the field unchanged.
TEST_F(MainDialogTest, AFolderTheProgramWasStartedOnIsInTheDirectoryField) {
  const std::wstring folder = wide(dir.path()) + L"\\caf\u00E9";
  StartedOnAFolder host;
  host.folder = Path::fromNative(folder);
  HWND started = createMainDialog(host, &seams);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(test::wideText(GetDlgItem(started, IDC_DIRECTORY)), folder);
  EXPECT_EQ(test::wideText(GetDlgItem(started, IDC_OUTPUT_FILE)), L"");
  DestroyWindow(started);
  // The fixture's dialog was made from a plain ReportApp, whose start directory leaves the field
  // empty.
  EXPECT_EQ(wideText(IDC_DIRECTORY), L"") << "without a folder the field is empty";
}

TEST_F(MainDialogTest, PickersFillTheFieldsAndTheFolderPickerRemembers) {
  std::vector<std::string> initialFolders;
  std::vector<std::string> titles;
  std::string chosenFolder = dir.path();
  // Checks the owner, records the title and the initial folder, and returns false, as a cancel
  // would, when chosenFolder is empty.
  seams.folderPicker = [&](WindowHandle owner, const char* title, const Path* initial,
                           Path& folder) {
    EXPECT_EQ(owner, dialog);
    titles.push_back(title);
    // "(none)" stands for a null initial folder so that all calls can be compared as one list.
    initialFolders.push_back(initial != nullptr ? initial->shown().cStr() : "(none)");
    if (chosenFolder.empty()) return false;
    folder = chosenFolder.c_str();
    return true;
  };
  std::vector<std::string> filters;
  OPENFILENAMEW record = {};
  std::wstring filterBlock, extension, initialDirectory;
  // Builds the same record the real picker would use and copies its strings out while that record
  // still exists, since its pointers refer into it.
  seams.saveFilePicker = [&](const SaveFileDialog& picker, Path& file) {
    SaveFileRecord saved(picker);
    record = saved.record();
    // The filter is pairs of NUL-terminated strings closed by one more NUL; the loop stops on that
    // final empty string, so end + 1 includes it, as in "A\0*.txt\0\0".
    const wchar_t* end = record.lpstrFilter;
    while (*end != L'\0') end += std::wstring(end).size() + 1;
    filterBlock.assign(record.lpstrFilter, end + 1);
    extension = record.lpstrDefExt;
    initialDirectory = record.lpstrInitialDir != nullptr ? record.lpstrInitialDir : L"(none)";
    EXPECT_STREQ(record.lpstrFile, L"");
    // Answers as if the user had picked picked.txt in the test directory.
    file = (dir / "picked.txt").c_str();
    return true;
  };
  // The seams are read when the dialog starts.
  DestroyWindow(dialog);
  takeQuitMessage();
  dialog = createMainDialog(app, &seams);

  // The first pick has no initial folder and fills the field with the chosen folder.
  click(IDC_BROWSE_DIRECTORY);
  EXPECT_EQ(text(IDC_DIRECTORY), dir.path());
  setText(IDC_DIRECTORY, "C:\\");
  chosenFolder.clear();
  click(IDC_BROWSE_DIRECTORY);
  EXPECT_EQ(text(IDC_DIRECTORY), "C:\\") << "cancelling changes nothing";
  click(IDC_BROWSE_DIRECTORY);
  // The second and third calls both start from the folder picked first, not from the typed "C:\\",
  // so the picker remembers its last pick and a cancel leaves that memory as it was.
  EXPECT_EQ(initialFolders, (std::vector<std::string>{"(none)", dir.path(), dir.path()}));
  EXPECT_EQ(titles[0], "ディレクトリを選択してください。");

  setText(IDC_OUTPUT_FILE, dir / "typed.txt");
  click(IDC_BROWSE_OUTPUT);
  EXPECT_EQ(text(IDC_OUTPUT_FILE), dir / "picked.txt");
  // OPENFILENAME_SIZE_VERSION_400W, the record without its trailing newer fields, is 76 bytes on
  // 32-bit builds and 136 on 64-bit builds.
  EXPECT_EQ(record.lStructSize, static_cast<DWORD>(sizeof(void*) == 4 ? 76 : 136));
  EXPECT_EQ(record.lStructSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W));
  EXPECT_EQ(record.hwndOwner, dialog);
  EXPECT_EQ(record.Flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));
  // Both buffers are MAX_PATH, 260 characters.
  EXPECT_EQ(record.nMaxFile, 260u);
  EXPECT_EQ(record.nMaxFileTitle, 260u);
  EXPECT_NE(record.lpstrFileTitle, nullptr);
  EXPECT_EQ(record.nFilterIndex, 0u);
  // The initial directory is the folder part of the output field's text, with its trailing
  // backslash.
  EXPECT_EQ(initialDirectory, wide(dir.path()) + L"\\") << "the folder of the output field";
  EXPECT_EQ(record.lpstrTitle, nullptr);
  EXPECT_EQ(record.lpstrCustomFilter, nullptr);
  const wchar_t expectedFilter[] =
      L"\u30C6\u30AD\u30B9\u30C8\u30D5\u30A1\u30A4\u30EB (*.txt)\0*.txt\0"
      L"\u5168\u3066\u306E\u30D5\u30A1\u30A4\u30EB (*.*)\0*.*\0";
  // The expected block includes the literal's own terminator, so it ends with the two NULs after
  // "*.*" that close the list.
  EXPECT_EQ(filterBlock, std::wstring(expectedFilter, sizeof expectedFilter / sizeof(wchar_t)));
  EXPECT_EQ(extension, L"txt");
}

TEST_F(MainDialogTest, PickedPathsAreUsedAndShownAsPicked) {
  // café, which code page 932 shows as "caf?", beside cafe: the picked one is
  // listed and written, and the look-alike's r.txt stays as it was.
  const std::wstring root = wide(dir.path());  // ASCII
  const std::wstring cafe = root + L"\\caf\u00E9";
  ASSERT_TRUE(CreateDirectoryW(cafe.c_str(), nullptr));
  writeWideFile(cafe + L"\\mine.txt", "");
  makeDirs(dir / "cafe");
  writeFile(dir / "cafe/r.txt", "keep");
  // The pickers answer with a wide path, which has no exact form in code page 932.
  seams.folderPicker = [&](WindowHandle, const char*, const Path*, Path& folder) {
    folder = Path::fromNative(cafe);
    return true;
  };
  seams.saveFilePicker = [&](const SaveFileDialog&, Path& file) {
    file = Path::fromNative(cafe + L"\\r.txt");
    return true;
  };
  DestroyWindow(dialog);
  takeQuitMessage();
  dialog = createMainDialog(app, &seams);
  click(IDC_BROWSE_DIRECTORY);
  click(IDC_BROWSE_OUTPUT);
  EXPECT_EQ(wideText(IDC_DIRECTORY), cafe);
  EXPECT_EQ(wideText(IDC_OUTPUT_FILE), cafe + L"\\r.txt");
  click(IDC_OPEN_AFTER);
  click(IDOK_SAVE);
  ASSERT_EQ(boxes.size(), 2u);
  // The question shows the name in code page 932, where é becomes "?", but the save itself uses
  // the wide path.
  EXPECT_EQ(boxes[0].text, dir / "caf?/r.txt" + "を作成します。\r\nよろしいですか？");
  // The look-alike cafe\\r.txt still holding "keep" shows that nothing was written through a
  // best-fit name.
  EXPECT_EQ(readFile(dir / "cafe/r.txt"), "keep");
  // A new report lists itself.
  EXPECT_EQ(readWideFile(cafe + L"\\r.txt"), lines({"[" + dir / "caf?/]", "├mine.txt", "└r.txt"}));
  // After the save the fields still show what was picked.
  EXPECT_EQ(wideText(IDC_DIRECTORY), cafe);
  EXPECT_EQ(wideText(IDC_OUTPUT_FILE), cafe + L"\\r.txt");

  // Typed over, the field's text is what is used.
  boxes.clear();
  // setText replaces the picked wide paths with typed ASCII ones, and the save then follows the
  // typed text.
  setText(IDC_DIRECTORY, dir / "cafe");
  setText(IDC_OUTPUT_FILE, dir / "typed.txt");
  click(IDOK_SAVE);
  EXPECT_EQ(readFile(dir / "typed.txt"), lines({"[" + dir / "cafe/]", "└r.txt"}));
  // The wide names are removed with the wide calls, since their names have no code page 932 form.
  DeleteFileW((cafe + L"\\r.txt").c_str());
  DeleteFileW((cafe + L"\\mine.txt").c_str());
  RemoveDirectoryW(cafe.c_str());
}

// Names with characters that code page 932 has not, typed beside their
// look-alikes: the typed one is listed and written, the look-alike left
// alone, and the fields show the names as typed after the save.
struct TypedNameCase {
  // Labels the case in failure traces.
  const char* name;
  const wchar_t* directory;    // below the test directory, typed
  const wchar_t* lookAlike;    // what a best-fit mapping would have made of it
  const char* shownDirectory;  // the report's header, code page 932
};

TEST_F(MainDialogTest, TypedNamesAreListedAndWrittenAsTyped) {
  const std::wstring root = wide(dir.path());
  // Each case places a name with a character that code page 932 lacks beside the name a best-fit
  // mapping would give.
  const TypedNameCase cases[] = {
      {"an accent", L"caf\u00E9", L"cafe", "caf?"},
      {"a yen sign", L"a\u00A5b", L"a\\b", "a?b"},
      {"an emoji", L"\u7D75\U0001F5C2", L"\u7D75??", "絵?"},
  };
  // Unchecked once for all cases, so no save launches a viewer.
  click(IDC_OPEN_AFTER);
  for (const TypedNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring typed = root + L"\\" + c.directory;
    const std::wstring lookAlike = root + L"\\" + c.lookAlike;
    // SHCreateDirectoryExW also creates any missing parent directories.
    SHCreateDirectoryExW(nullptr, typed.c_str(), nullptr);
    writeWideFile(typed + L"\\mine.txt", "");
    // A look-alike with '?' cannot be made: Windows refuses the name.
    bool hasLookAlike = SHCreateDirectoryExW(nullptr, lookAlike.c_str(), nullptr) == ERROR_SUCCESS;
    if (hasLookAlike) writeWideFile(lookAlike + L"\\out\u00E9.txt", "keep");
    const std::wstring output = typed + L"\\out\u00E9.txt";

    boxes.clear();
    // Both fields are typed through the edit control rather than set, as a user would enter them.
    retype(IDC_DIRECTORY, typed);
    retype(IDC_OUTPUT_FILE, output);
    EXPECT_EQ(wideText(IDC_DIRECTORY), typed);
    click(IDOK_SAVE);
    // Exactly two boxes, the question and the notice; on failure the first box's text is shown.
    ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0].text);
    const std::string shown = dir / c.shownDirectory;
    EXPECT_EQ(boxes[0].text, shown + "\\out?.txt" + "を作成します。\r\nよろしいですか？");
    // A new report in the listed directory lists itself.
    EXPECT_EQ(readWideFile(output), lines({"[" + shown + "\\]", "├mine.txt", "└out?.txt"}));
    // The look-alike keeps its own file with "keep" and gains no report.
    if (hasLookAlike) {
      EXPECT_EQ(readWideFile(lookAlike + L"\\out\u00E9.txt"), "keep");
      EXPECT_EQ(wideNames(lookAlike), (std::vector<std::wstring>{L"out\u00E9.txt"}));
    }
    EXPECT_EQ(wideText(IDC_DIRECTORY), typed);
    EXPECT_EQ(wideText(IDC_OUTPUT_FILE), output);
  }
}

// Paths longer than MAX_PATH: taken whole as they are typed, listed and
// written at their full length, never cut to a parent or a shorter name.
TEST_F(MainDialogTest, LongPathsAreTakenWholeAndNeverCut) {
  std::wstring deep = L"\\\\?\\" + wide(dir.path());
  while (deep.size() < 4 + 300) {
    deep += L"\\" + std::wstring(60, L'd');
    CreateDirectoryW(deep.c_str(), nullptr);
  }
  writeWideFile(deep + L"\\inner.txt", "");
  // The fields get the path without the prefix, as a user would type it.
  const std::wstring directory = deep.substr(4);
  // The output name adds about fifty more characters inside the deep directory.
  const std::wstring output = directory + L"\\report_" + std::wstring(40, L'r') + L".txt";
  ASSERT_GT(directory.size(), 300u);

  // Typed through the edit control, which accepts up to 32767 characters.
  retype(IDC_DIRECTORY, directory);
  retype(IDC_OUTPUT_FILE, output);
  EXPECT_EQ(wideText(IDC_DIRECTORY), directory);
  EXPECT_EQ(wideText(IDC_OUTPUT_FILE), output);
  click(IDC_OPEN_AFTER);
  click(IDOK_SAVE);
  ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0].text);
  std::string shown(directory.begin(), directory.end());  // ASCII
  // The report is read back through the prefixed path, since its full path is longer than
  // MAX_PATH.
  EXPECT_EQ(readWideFile(L"\\\\?\\" + output),
            lines({"[" + shown + "\\]", "├inner.txt", "└report_" + std::string(40, 'r') + ".txt"}));
  EXPECT_EQ(wideText(IDC_DIRECTORY), directory);
  EXPECT_EQ(wideText(IDC_OUTPUT_FILE), output);
}

// The pattern takes 30 bytes of code page 932 as it is typed: a double-byte
// character that would pass the limit is refused whole, and what stays is
// the pattern the report is made with.
TEST_F(MainDialogTest, PatternTakesThirtyBytesOfCodePage932AsTyped) {
  const std::wstring twenty(20, L'\u8CC7');                      // 資, two bytes each
  const std::wstring fits = L"a" + std::wstring(14, L'\u8CC7');  // 29 bytes
  // "a" plus twenty 資 would be 41 bytes; the field keeps "a" and fourteen 資, 29 bytes, because a
  // fifteenth would make 31 and pass the limit of 30.
  retype(IDC_PATTERN, L"a" + twenty);
  EXPECT_EQ(wideText(IDC_PATTERN), fits);
  // 29 + 2 = 31 bytes, so the double-byte character is refused whole.
  type(IDC_PATTERN, L"\u8CC7");
  EXPECT_EQ(wideText(IDC_PATTERN), fits) << "two bytes do not fit in one";
  // 29 + 1 = 30 bytes fits exactly; the "c" after it would make 31 and is refused.
  type(IDC_PATTERN, L"b");
  EXPECT_EQ(wideText(IDC_PATTERN), fits + L"b");
  type(IDC_PATTERN, L"c");
  EXPECT_EQ(wideText(IDC_PATTERN), fits + L"b");

  const std::wstring root = wide(dir.path());
  // One file matches the kept pattern and one matches only the pattern without its last "b", so
  // the report shows which pattern was used.
  writeWideFile(root + L"\\" + fits + L"b", "");
  writeWideFile(root + L"\\" + fits, "");
  makeDirs(dir / "out");
  setText(IDC_DIRECTORY, dir.path());
  setText(IDC_OUTPUT_FILE, dir / "out/r.txt");
  click(IDC_OPEN_AFTER);
  click(IDOK_SAVE);
  std::string name = "a";
  for (int i = 0; i < 14; ++i) name += "資";
  EXPECT_EQ(readFile(dir / "out/r.txt"),
            lines({"[" + dir.path() + "\\]", "├[out]", "└" + name + "b"}));
  EXPECT_EQ(wideText(IDC_PATTERN), fits + L"b");
}

// A walk that takes a tenth of a second for each directory, as a slow
// share would.
class SlowWalk : public WalkObserver {
 public:
  // With 40 directories a walk takes about four seconds, long enough for the watcher to see the
  // progress and to stop the run.
  void enteringDirectory(const String&) override { Sleep(100); }
};

// How the user stops a run: the cancel button, or closing the dialog.
struct StopCase {
  const char* name;
  UINT message;
  int command;       // WM_COMMAND's control, for the cancel button
  bool dialogStays;  // else it closes once the run has ended
  const char* said;  // the box after the run, or null for none
};

class SlowRunTest : public MainDialogTest {
 protected:
  SlowWalk slow;
};

TEST_F(SlowRunTest, WhileAReportIsWrittenTheDialogAnswersShowsProgressAndStops) {
  // Forty subdirectories, each slowed by SlowWalk.
  for (int i = 0; i < 40; ++i) makeDirs(dir / ("in/d" + std::to_string(i)));
  makeDirs(dir / "out");
  // Set before each dialog is created below, since the seams are read at creation.
  seams.walkObserver = &slow;
  const StopCase cases[] = {
      {"the cancel button", WM_COMMAND, IDC_CANCEL_RUN, true, "は元のままです。"},
      {"the close box", WM_CLOSE, 0, false, nullptr},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "out/r.txt", "old");
    // A fresh dialog for each case, since the close case destroys it.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    takeQuitMessage();
    dialog = createMainDialog(app, &seams);
    boxes.clear();
    setText(IDC_DIRECTORY, dir / "in");
    setText(IDC_OUTPUT_FILE, dir / "out/r.txt");
    click(IDC_OPEN_AFTER);
    // The handles are copied so the watcher thread can use them without touching the fixture.
    HWND window = dialog;
    HWND counts = item(IDC_PROGRESS_COUNTS);
    HWND cancel = item(IDC_CANCEL_RUN);

    // Another program's view of the window while the report is written.
    bool cancelShown = false;
    int lateAnswers = 0;
    std::vector<std::wstring> countsSeen;
    // From another thread, SendMessageTimeoutW gets an answer only while the dialog's thread
    // handles messages, so it checks that the save does not block the window.
    std::thread watcher([&] {
      // Waits up to 200 × 50 ms, ten seconds, for the cancel button to show.
      for (int i = 0; i < 200 && !IsWindowVisible(cancel); ++i) Sleep(50);
      cancelShown = IsWindowVisible(cancel) != FALSE;
      // Up to 50 rounds, 100 ms apart, stopping once three different count texts have been seen.
      for (int i = 0; i < 50 && countsSeen.size() < 3; ++i) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
          ++lateAnswers;
        }
        wchar_t text[128] = {};
        SendMessageTimeoutW(counts, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                            1000, &result);
        // Records only non-empty texts that differ from the last one, so the list grows only when
        // the counts change.
        if (*text != L'\0' && (countsSeen.empty() || countsSeen.back() != text)) {
          countsSeen.push_back(text);
        }
        Sleep(100);
      }
      // A button's click is WM_COMMAND with the id and BN_CLICKED in wParam and the button's
      // handle in lParam; for WM_CLOSE the same expression gives 0, since BN_CLICKED is 0.
      PostMessageW(window, c.message, MAKEWPARAM(c.command, BN_CLICKED),
                   c.message == WM_COMMAND ? reinterpret_cast<LPARAM>(cancel) : 0);
    });
    // The save runs inside this call until the watcher's message stops it.
    click(IDOK_SAVE);
    watcher.join();
    // A close waits for the run to end, and then for the message loop.
    MSG message;
    // The close is carried out through queued messages after the run has ended, so the queue is
    // pumped until the window is gone or nothing is left.
    while (IsWindow(window) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(window, &message)) DispatchMessageW(&message);
    }

    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(lateAnswers, 0) << "the window answers within a second";
    EXPECT_GE(countsSeen.size(), 3u) << "the counts change while the report is written";
    // The stopped run leaves the old report unchanged and no extra file in out.
    EXPECT_EQ(readFile(dir / "out/r.txt"), "old");
    EXPECT_EQ(listDirectory(dir / "out"), std::vector<std::string>{"r.txt"});
    if (c.said != nullptr) {
      ASSERT_EQ(boxes.size(), 2u);
      // The cancel notice names the untouched report after the stop message.
      EXPECT_EQ(boxes[1].text, "中止しました。\r\n" + dir / "out/r.txt" + c.said);
      EXPECT_EQ(boxes[1].caption, "Quorvel");
    } else {
      // After a close only the confirmation question was shown.
      EXPECT_EQ(boxes.size(), 1u) << "the question alone";
    }
    EXPECT_EQ(IsWindow(window) != FALSE, c.dialogStays);
    if (c.dialogStays) {
      EXPECT_FALSE(IsWindowVisible(cancel));
      EXPECT_TRUE(IsWindowVisible(item(IDOK_SAVE)));
      EXPECT_TRUE(IsWindowEnabled(item(IDC_DIRECTORY)));
    } else {
      // The dialog posted quit with exit code 0 when it was destroyed.
      EXPECT_EQ(takeQuitMessage(), 0);
    }
  }
}

TEST(SaveFileRecord, NoBuffersBelow260BytesAndNothingShown) {
  // A file buffer below 260 characters gets no buffer at all, and show returns false without
  // opening the common dialog, so CommDlgExtendedError stays 0.
  SaveFileDialog small(nullptr, 6, 259);
  SaveFileRecord record(small);
  EXPECT_EQ(record.fileName(), nullptr);
  EXPECT_FALSE(record.show());
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FolderDialogRecord, OnlyFileSystemFoldersAndTheCallbackOnlyWithAFolder) {
  // A made-up owner handle is enough, since the record only stores it.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  BROWSEINFOW plain = folderDialogRecord(owner, L"title", nullptr, nullptr);
  EXPECT_EQ(plain.hwndOwner, owner);
  EXPECT_STREQ(plain.lpszTitle, L"title");
  // Only file-system folders can be picked, and no display-name buffer or root is set.
  EXPECT_EQ(plain.ulFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS));
  EXPECT_EQ(plain.pszDisplayName, nullptr);
  EXPECT_EQ(plain.pidlRoot, nullptr);
  EXPECT_EQ(plain.lpfn, nullptr);
  EXPECT_EQ(plain.lParam, 0);
  const wchar_t* folder = L"C:\\windows";
  BROWSEINFOW preselect = folderDialogRecord(owner, L"title", folder, nullptr);
  // The callback and its lParam, the folder string's pointer, are set only when a folder is to be
  // preselected.
  EXPECT_EQ(preselect.lpfn, &browseCallback);
  EXPECT_EQ(preselect.lParam, reinterpret_cast<LPARAM>(folder));
  // BFFM_SETSELECTIONW is WM_USER + 103, the message the callback sends to preselect a folder.
  EXPECT_EQ(BFFM_SETSELECTIONW, 0x467);
}

// The real pickers, shown on the display and dismissed with Esc.
TEST_F(MainDialogTest, RealSaveFileDialogShowsAndEscCancelsIt) {
  // A real save-file dialog owned by the main dialog, with the buffer of 260 characters that show
  // needs.
  SaveFileDialog picker(dialog, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, 260);
  picker.setDefaultExtension("txt");
  picker.setFilter("テキストファイル (*.txt)\0*.txt\0全てのファイル (*.*)\0*.*\0");
  SaveFileRecord record(picker);
  bool ownerDisabled = true;
  // Reads the owner's state while the picker is up, to confirm the picker is modal to it.
  KeyPresser esc(dialog, VK_ESCAPE, [&](HWND) { ownerDisabled = !IsWindowEnabled(dialog); });
  EXPECT_FALSE(record.show());
  // Esc cancels, so show returns false with no extended error; a failure would set one.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not failed";
  EXPECT_NE(esc.found(), nullptr) << "no save-file dialog appeared";
  EXPECT_TRUE(ownerDisabled);
}

TEST_F(MainDialogTest, RealFolderDialogShowsItsTitleAndEscCancelsIt) {
  // The folder picker needs a single-threaded COM apartment; CoUninitialize runs only when this
  // call succeeded, S_FALSE included, to keep the counts balanced.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string title;
  KeyPresser esc(dialog, VK_ESCAPE, [&](HWND found) {
    // The title is a static text above the tree.
    EnumChildWindows(
        found,
        [](HWND child, LPARAM data) CALLBACK {
          std::string text = windowText(child);
          if (text == "ディレクトリを選択してください。")
            *reinterpret_cast<std::string*>(data) = text;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&title));
  });
  Path path("unchanged");
  Path initial(String(dir.path().c_str()));
  // A cancelled pick returns false and leaves path as it was.
  EXPECT_FALSE(browseForFolder(dialog, "ディレクトリを選択してください。", &initial, path));
  EXPECT_NE(esc.found(), nullptr) << "no folder dialog appeared";
  EXPECT_EQ(title, "ディレクトリを選択してください。");
  EXPECT_STREQ(path.shown().cStr(), "unchanged");
  if (SUCCEEDED(com)) CoUninitialize();
}

// Enter after the real folder picker was cancelled opens it again, as the
// focus is back on its button; nothing is saved.
TEST_F(MainDialogTest, EnterAfterACancelledFolderPickerOpensItAgain) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // A click of the mouse: the button takes the focus, then is pressed.
    KeyPresser esc(dialog, VK_ESCAPE);
    // Button down gives the button the focus, and button up sends its click, which runs the real
    // picker modally until Esc dismisses it.
    SendMessageW(item(IDC_BROWSE_DIRECTORY), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(item(IDC_BROWSE_DIRECTORY), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_NE(esc.found(), nullptr) << "no folder dialog appeared";
  }
  // After the picker closes, the focus is back on the browse button.
  EXPECT_EQ(GetFocus(), item(IDC_BROWSE_DIRECTORY));
  // A second presser for the picker that Enter should open.
  KeyPresser again(dialog, VK_ESCAPE);
  MSG enter = {};
  enter.hwnd = GetFocus();
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  // Enter with a push button focused presses that button, not the default save button.
  IsDialogMessageW(dialog, &enter);
  EXPECT_NE(again.found(), nullptr) << "Enter did not open the picker again";
  // Nothing is saved, so no box was asked for.
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  if (SUCCEEDED(com)) CoUninitialize();
}

// True when the control's text, in its font, fits on its one line.
bool fitsOneLine(HWND control) {
  std::string text = windowText(control);
  HDC context = GetDC(control);
  // Measures with the control's own font, since the DC starts with the system font; the old font
  // is selected back before the DC is released.
  HGDIOBJ old =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(context, old);
  ReleaseDC(control, context);
  RECT client;
  GetClientRect(control, &client);
  // The text fits when its extent is no larger than the client area in both directions.
  return size.cx <= client.right && size.cy <= client.bottom;
}

// The About box, opened from the system menu and ended each way.
struct AboutEnding {
  // Labels the way of ending in failure traces.
  const char* name;
  // Called on the watcher thread with the About box, to end it.
  std::function<void(HWND)> end;
};

TEST_F(MainDialogTest, AboutBoxShowsNameVersionAndCopyrightAndEndsEachWay) {
  // Each ending is queued to the box, so it is handled by the box's own modal loop.
  auto post = [](UINT message, WPARAM wParam) {
    return [=](HWND box) { PostMessageA(box, message, wParam, 0); };
  };
  // The key-down is posted to the OK button, and the box's modal loop turns Enter or Esc into its
  // command.
  auto key = [](WORD vk) {
    return [=](HWND box) {
      HWND focus = GetDlgItem(box, IDOK);
      PostMessageA(focus, WM_KEYDOWN, vk, 0);
    };
  };
  const AboutEnding endings[] = {
      {"OK", post(WM_COMMAND, IDOK)},   {"cancel", post(WM_COMMAND, IDCANCEL)},
      {"Enter", key(VK_RETURN)},        {"Esc", key(VK_ESCAPE)},
      {"close box", post(WM_CLOSE, 0)},
  };
  for (const AboutEnding& ending : endings) {
    SCOPED_TRACE(ending.name);
    std::string caption, version, copyright;
    bool ownerEnabled = true;
    RECT versionRect = {}, expectedRect = {};
    HICON icon = nullptr;
    bool textsFit = true;
    // The watcher reads the About box from another thread while the main thread is inside the
    // modal call below.
    std::thread watcher([&, thread = GetCurrentThreadId()] {
      HWND box = waitForDialog(thread, dialog);
      if (box == nullptr) return;
      caption = windowText(box);
      version = windowText(GetDlgItem(box, IDC_VERSION));
      copyright = windowText(GetDlgItem(box, IDC_COPYRIGHT));
      ownerEnabled = IsWindowEnabled(dialog) != FALSE;
      versionRect = clientRect(box, GetDlgItem(box, IDC_VERSION));
      // The version text's template rectangle, mapped through the About box's font.
      expectedRect = dialogUnits(box, 40, 10, 80, 8);
      for (int id : {IDC_VERSION, IDC_COPYRIGHT})
        textsFit = textsFit && fitsOneLine(GetDlgItem(box, id));
      // The About box's first child is the static holding the icon.
      icon = reinterpret_cast<HICON>(SendMessageA(GetWindow(box, GW_CHILD), STM_GETICON, 0, 0));
      ending.end(box);
    });
    // Opens the About box through the system menu command; the call returns once the watcher has
    // ended the box.
    SendMessageA(dialog, WM_SYSCOMMAND, IDM_ABOUT, 0);
    watcher.join();
    EXPECT_EQ(caption, "バージョン情報");
    EXPECT_EQ(version, "Quorvel Version 1.10");
    EXPECT_EQ(copyright, "(C) 2026 Quorvel");
    // The main dialog is disabled while the box is up and enabled again after it ends.
    EXPECT_FALSE(ownerEnabled) << "the box is modal to the main dialog";
    EXPECT_TRUE(sameRect(versionRect, expectedRect));
    EXPECT_NE(icon, nullptr);
    EXPECT_TRUE(textsFit) << "a text is cut off";
    EXPECT_TRUE(IsWindowEnabled(dialog));
  }
}

// The GDI objects of this process. Windows counts them for GetGuiResources;
// Wine does not, but keeps, like Windows, a handle table where the process
// environment block points, whose live entries have a non-zero type.
DWORD gdiObjectCount() {
  // GetGuiResources gives the count directly; only when it returns 0 with
  // ERROR_CALL_NOT_IMPLEMENTED is the handle table counted instead.
  DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return count;
  // The table pointer is read at a fixed offset of the process environment block that differs by
  // pointer width, and the table has 65536 entries of 24 bytes.
  constexpr size_t TABLE_OFFSET = sizeof(void*) == 8 ? 0xF8 : 0x94;
  constexpr size_t ENTRY_SIZE = 24, TYPE_OFFSET = 14, ENTRIES = 0x10000;
  using Query = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION process = {};
  // When ntdll has no NtQueryInformationProcess, or the query fails, 0 comes back, which the
  // caller treats as no count.
  if (query == nullptr ||
      query(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) != 0) {
    return 0;
  }
  auto* peb = reinterpret_cast<const unsigned char*>(process.PebBaseAddress);
  auto* table = *reinterpret_cast<const unsigned char* const*>(peb + TABLE_OFFSET);
  if (table == nullptr) return 0;
  // An entry counts as live when the byte at its type offset is non-zero.
  for (size_t i = 0; i < ENTRIES; ++i) count += table[i * ENTRY_SIZE + TYPE_OFFSET] != 0;
  return count;
}

// The colour of the image's pixel at x, y.
COLORREF pixel(HBITMAP bitmap, int x, int y) {
  // Copies the whole bitmap out as a 32-bit DIB on every call, so each pixel read costs the full
  // image; the negative height makes the rows top-down, so row y is y.
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = info.bmWidth;
  format.bmiHeader.biHeight = -info.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  std::vector<DWORD> bits(static_cast<size_t>(info.bmWidth * info.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(), &format,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DWORD value = bits[static_cast<size_t>(y * info.bmWidth + x)];
  // The DIB's DWORD holds blue in the low byte and red in bits 16 to 23, so the bytes are
  // rearranged into a COLORREF.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// How many pixels of a rectangle of the image have colour.
int countColour(HBITMAP bitmap, RECT area, COLORREF colour) {
  // Counts over a half-open rectangle: top and left included, bottom and right excluded.
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += pixel(bitmap, x, y) == colour;
  }
  return count;
}

class SaveImageTest : public MainDialogTest {
 protected:
  // Measures the save label with the same 9-point Shift-JIS gothic font the image is drawn with,
  // and records the face that was actually selected for failure messages.
  SIZE textExtent() {
    HDC screen = GetDC(dialog);
    Font font;
    EXPECT_TRUE(font.createPointFont(screen, 9, 0, 0, FW_NORMAL, "ＭＳ ゴシック", false, false,
                                     false, SHIFTJIS_CHARSET));
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, font.handle());
    SIZE size = {};
    GetTextExtentPoint32A(memory, "保存", 4, &size);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(memory, sizeof face, face);
    face_ = face;
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(dialog, screen);
    return size;
  }
  std::string face_;
};

TEST_F(SaveImageTest, PictureAndTextSitWhereTheLayoutPutsThem) {
  SIZE text = textExtent();
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Two full-width characters of a Japanese font, each as wide as the
  // character height of 9 points.
  EXPECT_EQ(text.cx, 2 * MulDiv(9, dpi, 72)) << "face " << face_;
  EXPECT_GE(text.cy, MulDiv(9, dpi, 72));

  HBITMAP shown = image();
  ASSERT_NE(shown, nullptr);
  BITMAP info;
  ASSERT_EQ(GetObjectA(shown, sizeof info, &info), static_cast<int>(sizeof info));
  // The image is the 16-pixel picture, a 3-pixel gap and the text across, and the text's height
  // plus 16 down; at 96 dpi, where the text is 24 by 12, that gives 43 by 28.
  EXPECT_EQ(info.bmWidth, text.cx + 16 + 3);
  EXPECT_EQ(info.bmHeight, text.cy + 16);
  SaveImageLayout layout = saveImageLayout({16, 16}, text);
  // The picture starts half the text's height down, centring its 16 rows in the image, for example
  // 6 of 28 rows with 12-pixel text.
  EXPECT_EQ(layout.picture.y, text.cy / 2);
  EXPECT_EQ(layout.text.x, 19);
  // The text starts 8 rows down, centred in the image's height, as (28 − 12) / 2 = 8.
  EXPECT_EQ(layout.text.y, 8);

  // The image is built from the current system colours, so the expected pixels are read from the
  // system.
  COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_BTNTEXT);
  int top = layout.picture.y;
  // The picture's grey border became the face colour, its black outline the
  // text colour; the olive stays.
  EXPECT_EQ(pixel(shown, 0, top), face);
  EXPECT_EQ(pixel(shown, 1, top + 1), ink);
  EXPECT_EQ(pixel(shown, 2, top + 2), RGB(128, 128, 0));
  EXPECT_EQ(pixel(shown, 1, top - 1), face) << "nothing above the picture";
  // The text is drawn in its own box only.
  RECT textBox = {19, 8, 19 + text.cx, 8 + text.cy};
  EXPECT_GT(countColour(shown, textBox, ink), 10);
  // Columns 16 to 18 are the gap between the picture and the text.
  EXPECT_EQ(countColour(shown, {16, 0, 19, info.bmHeight}, ink), 0) << "the gap";
  EXPECT_EQ(countColour(shown, {19, 0, info.bmWidth, 8}, ink), 0) << "above the text";
}

TEST_F(SaveImageTest, ColourChangesRecolourTheImageAndLeakNothing) {
  // The button face and text colours are changed for the whole session and restored afterwards.
  const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
  const COLORREF saved[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)};
  const COLORREF changed[] = {RGB(0, 0, 255), RGB(255, 255, 0)};
  HBITMAP before = image();
  // SetSysColors broadcasts WM_SYSCOLORCHANGE, and the dialog builds a new image in the new
  // colours.
  ASSERT_TRUE(SetSysColors(2, elements, changed));
  HBITMAP after = image();
  int top = saveImageLayout({16, 16}, textExtent()).picture.y;
  EXPECT_NE(after, before);
  EXPECT_EQ(GetObjectType(before), 0u) << "the old image is deleted";
  EXPECT_EQ(pixel(after, 0, top), changed[0]);
  EXPECT_EQ(pixel(after, 1, top + 1), changed[1]);
  SetSysColors(2, elements, saved);
  // Restoring the colours gives an image in the original face colour again.
  EXPECT_EQ(pixel(image(), 0, top), saved[0]);

  DWORD objects = gdiObjectCount();
  // A brush is made and deleted to check that the count sees GDI objects at all before relying on
  // it.
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  if (sizeof(void*) == 4 && gdiObjectCount() == 0) {
    DeleteObject(probe);
    GTEST_SKIP() << "Wine's 32-bit half counts no GDI objects";
  }
  ASSERT_EQ(gdiObjectCount(), objects + 1) << "the count sees a new object";
  DeleteObject(probe);
  ASSERT_EQ(gdiObjectCount(), objects);
  // Fifty rebuilds must leave the number of GDI objects where it was, each new image replacing the
  // old one.
  for (int i = 0; i < 50; ++i) SendMessageA(dialog, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(gdiObjectCount(), objects);
  EXPECT_NE(image(), nullptr);
}

TEST(Font, PointSizeBecomesANegativePixelHeight) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  Font font;
  ASSERT_TRUE(font.createPointFont(nullptr, 9, 0, 0, FW_NORMAL, "ＭＳ ゴシック", false, false,
                                   false, SHIFTJIS_CHARSET));
  LOGFONTA logical;
  ASSERT_EQ(GetObjectA(font.handle(), sizeof logical, &logical), static_cast<int>(sizeof logical));
  // A negative height asks for the character height in pixels: 9 points at 96 dpi is MulDiv(9, 96,
  // 72) = 12, so −12.
  EXPECT_EQ(logical.lfHeight, -MulDiv(9, dpi, 72));
  EXPECT_EQ(logical.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_STREQ(logical.lfFaceName, "ＭＳ ゴシック");
  HFONT handle = font.handle();
  // release deletes the font and clears the handle, so a second release finds nothing and returns
  // false.
  EXPECT_TRUE(font.release());
  EXPECT_EQ(font.handle(), nullptr);
  EXPECT_EQ(GetObjectType(handle), 0u);
  EXPECT_FALSE(font.release()) << "nothing left to free";
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(Resources, AllAreJapaneseAndThePictureIsOnTheFaceGrey) {
  HMODULE module = GetModuleHandleA(nullptr);
  // Each resource has to exist in its Japanese language form.
  const WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
  struct Resource {
    LPCSTR type;
    int id;
  };
  const Resource resources[] = {{RT_DIALOG, IDD_MAIN},
                                {RT_DIALOG, IDD_ABOUT},
                                {RT_GROUP_ICON, IDI_MAIN},
                                {RT_BITMAP, IDB_SAVE},
                                {RT_VERSION, 1}};
  for (const Resource& resource : resources) {
    EXPECT_NE(FindResourceExA(module, resource.type, MAKEINTRESOURCEA(resource.id), japanese),
              nullptr)
        << resource.id;
  }
  HRSRC found = FindResourceExA(module, RT_BITMAP, MAKEINTRESOURCEA(IDB_SAVE), japanese);
  ASSERT_NE(found, nullptr);
  // A bitmap resource starts with its BITMAPINFOHEADER, followed here by the 16-entry palette of a
  // 4-bit image and then the pixels.
  auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
  EXPECT_EQ(header->biWidth, 16);
  EXPECT_EQ(header->biHeight, 16);
  EXPECT_EQ(header->biBitCount, 4);
  auto* palette = reinterpret_cast<const RGBQUAD*>(header + 1);
  auto* pixels = reinterpret_cast<const BYTE*>(palette + 16);
  // The bottom-left pixel is background.
  const RGBQUAD& background = palette[pixels[0] >> 4];
  // Grey 192 is the colour the save image turns into the button face colour.
  EXPECT_EQ(background.rgbRed, 192);
  EXPECT_EQ(background.rgbGreen, 192);
  EXPECT_EQ(background.rgbBlue, 192);

  // The version record's translation: Japanese, code page 932.
  char path[MAX_PATH];
  GetModuleFileNameA(module, path, sizeof path);
  // GetFileVersionInfoSizeA returns 0 on failure, which leaves the vector empty and stops the
  // test.
  std::vector<char> version(GetFileVersionInfoSizeA(path, nullptr));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, static_cast<DWORD>(version.size()), version.data()));
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  // 0x0411 is the Japanese language id, and 932 the Shift-JIS code page.
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 932);
}

}  // namespace
}  // namespace qv::test
