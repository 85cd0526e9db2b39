#include "ui/win32/main_dialog.h"

#include <map>
#include <memory>
#include <new>
#include <string>

#include "base/platform_win32.h"
#include "ui/main_dialog_controller.h"
#include "ui/resource_ids.h"
#include "ui/text_limit.h"
#include "ui/win32/about_dialog.h"
#include "ui/win32/save_button_image.h"
#include "ui/win32/shell_pickers.h"

namespace qv {

namespace {

const char ABOUT_ITEM[] = "バージョン情報(&A)...";

// The longest path the W calls take, in UTF-16 units.
constexpr int LONGEST_PATH = 32767;

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string cp932Of(const std::wstring& wide) {
  std::string text;
  appendNativeAsCp932(wide, text);
  return text;
}

std::u16string utf16Of(const std::wstring& wide) {
  return std::u16string(wide.begin(), wide.end());
}

// The controls of the dialog window, as the controller sees them. The
// window is a Unicode one: its fields hold what was typed, every character
// of it, and are read as UTF-16; the program's own texts are shown from
// their code page 932.
class Win32DialogView : public DialogView {
 public:
  Win32DialogView(HWND window, const MainDialogSeams* seams) : window_(window) {
    if (seams != nullptr) seams_ = *seams;
  }

  String itemText(int id) override {
    return String(cp932Of(windowText(GetDlgItem(window_, id))).c_str());
  }
  void setItemText(int id, const String& text) override {
    SetDlgItemTextW(window_, id, win32::widen(text.cStr()).c_str());
  }
  Path itemPath(int id) override { return Path::fromNative(windowText(GetDlgItem(window_, id))); }
  void setItemPath(int id, const Path& path) override {
    SetDlgItemTextW(window_, id, path.native().c_str());
  }
  void setTextLimit(int id, int bytes) override {
    byteLimits_[id] = bytes;
    accepted_[id] = utf16Of(windowText(GetDlgItem(window_, id)));
  }
  void setPathField(int id) override {
    SendDlgItemMessageW(window_, id, EM_LIMITTEXT, LONGEST_PATH, 0);
  }
  bool isChecked(int id) override {
    return SendDlgItemMessageW(window_, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void setChecked(int id, bool checked) override {
    SendDlgItemMessageW(window_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void setEnabled(int id, bool enabled) override { EnableWindow(GetDlgItem(window_, id), enabled); }
  void setFocus(int id) override {
    // Through the dialog manager, so that a push button given the focus is
    // the one Enter presses.
    HWND control = GetDlgItem(window_, id);
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // In a field, typing goes on at the end of the text.
    if ((SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
      const int end = GetWindowTextLengthW(control);
      SendMessageW(control, EM_SETSEL, end, end);
    }
  }
  void setShown(int id, bool shown) override {
    ShowWindow(GetDlgItem(window_, id), shown ? SW_SHOWNA : SW_HIDE);
  }

  int showMessageBox(const char* text, const char* caption, unsigned style) override {
    if (seams_.box) return seams_.box(window_, text, caption, style);
    return qv::showMessageBox(window_, text, caption, style);
  }

  void setWaitCursor(bool waiting) override {
    waiting_ = waiting;
    SetCursor(LoadCursorA(nullptr, waiting ? IDC_APPSTARTING : IDC_ARROW));
  }
  bool waiting() const { return waiting_; }

  void handlePendingEvents() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // For the loop that waits for it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      if (!IsDialogMessageW(window_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }

  bool pickFolder(const char* title, const Path* initialFolder, Path& folder) override {
    if (seams_.folderPicker) return seams_.folderPicker(window_, title, initialFolder, folder);
    return browseForFolder(window_, title, initialFolder, folder);
  }

  bool pickSaveFile(const SaveFileDialog& dialog, Path& file) override {
    if (seams_.saveFilePicker) return seams_.saveFilePicker(dialog, file);
    return showSaveFileDialog(dialog, file);
  }

  // The edit id's text has changed: when it has a byte limit and the text
  // no longer fits, what was inserted is cut to fit, as it is typed.
  void keepWithinLimit(int id) {
    auto limit = byteLimits_.find(id);
    if (limit == byteLimits_.end()) return;
    HWND edit = GetDlgItem(window_, id);
    std::u16string input = utf16Of(windowText(edit));
    size_t caret = 0;
    std::u16string kept = fitWithinLimit(
        accepted_[id], input, limit->second,
        [](const std::u16string& text) {
          return static_cast<int>(cp932Of(std::wstring(text.begin(), text.end())).size());
        },
        caret);
    accepted_[id] = kept;
    if (kept.size() == input.size()) return;
    SetWindowTextW(edit, std::wstring(kept.begin(), kept.end()).c_str());
    SendMessageW(edit, EM_SETSEL, caret, caret);
    MessageBeep(MB_OK);
  }

 private:
  HWND window_;
  MainDialogSeams seams_;
  // The edits whose length is counted in bytes of code page 932, and the
  // last text each held within its limit.
  std::map<int, int> byteLimits_;
  std::map<int, std::u16string> accepted_;
  bool waiting_ = false;
};

// What createMainDialog hands to WM_INITDIALOG.
struct MainDialogStart {
  DialogHost& host;
  const MainDialogSeams* seams;
};

// What the dialog window owns while it exists.
struct MainDialog {
  MainDialog(HWND window, DialogHost& host, const MainDialogSeams* seams)
      : host(host), view(window, seams), controller(host, view, window) {
    if (seams != nullptr) controller.setWalkObserver(seams->walkObserver);
  }

  DialogHost& host;
  Win32DialogView view;
  MainDialogController controller;
};

MainDialog* dialogOf(HWND window) {
  return reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HINSTANCE instanceOf(const DialogHost& host) {
  return static_cast<HINSTANCE>(host.instanceHandle());
}

void initialize(HWND window, const MainDialogStart& start) {
  DialogHost& host = start.host;
  SetWindowTextW(window, win32::widen(host.name().cStr()).c_str());
  auto dialog = std::make_unique<MainDialog>(window, host, start.seams);
  dialog->controller.initialize();
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog.release()));

  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu != nullptr) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, win32::widen(ABOUT_ITEM).c_str());
  }
  HICON icon = LoadIconW(instanceOf(host), MAKEINTRESOURCEW(IDI_MAIN));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  updateSaveButtonImage(window, instanceOf(host));
}

void reportFailure(HWND window, const Exception& exception) {
  MainDialog* dialog = dialogOf(window);
  if (dialog != nullptr)
    dialog->host.reportError(window, exception, DialogHost::Naming::TEXT_ALONE);
}

INT_PTR CALLBACK mainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        initialize(window, *reinterpret_cast<const MainDialogStart*>(lParam));
        return TRUE;
      case WM_COMMAND: {
        MainDialog* dialog = dialogOf(window);
        const int id = LOWORD(wParam);
        if (dialog != nullptr && HIWORD(wParam) == EN_UPDATE) {
          dialog->view.keepWithinLimit(id);
        } else if (id == IDCANCEL_CLOSE) {
          if (dialog == nullptr || dialog->controller.requestClose()) DestroyWindow(window);
        } else if (dialog != nullptr) {
          dialog->controller.command(id);
          // A close asked for during the report's run, now that it has ended;
          // posted, since the control that sent the command is still in its
          // own handling of it.
          if (dialog->controller.closeRequested() && !dialog->controller.running()) {
            PostMessageW(window, WM_COMMAND, IDCANCEL_CLOSE, 0);
          }
        }
        return TRUE;
      }
      case WM_SYSCOMMAND: {
        MainDialog* dialog = dialogOf(window);
        if (wParam != IDM_ABOUT || dialog == nullptr) return FALSE;
        // The About box would hold the report back while it is open.
        if (dialog->controller.running()) return TRUE;
        DialogBoxParamW(instanceOf(dialog->host), MAKEINTRESOURCEW(IDD_ABOUT), window,
                        aboutDialogProc, reinterpret_cast<LPARAM>(&dialog->host));
        return TRUE;
      }
      case WM_SETCURSOR: {
        // Over the dialog and its controls alike, while the program works.
        MainDialog* dialog = dialogOf(window);
        if (dialog == nullptr || !dialog->view.waiting() || LOWORD(lParam) != HTCLIENT) {
          return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      case WM_SYSCOLORCHANGE:
        if (MainDialog* dialog = dialogOf(window)) {
          updateSaveButtonImage(window, instanceOf(dialog->host));
        }
        return TRUE;
      case WM_DESTROY:
        removeSaveButtonImage(window);
        PostQuitMessage(0);
        return TRUE;
      case WM_NCDESTROY:
        std::unique_ptr<MainDialog>(dialogOf(window)).reset();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return FALSE;
      default:
        return FALSE;
    }
  } catch (const Exception& exception) {
    reportFailure(window, exception);
  } catch (const std::bad_alloc&) {
    reportFailure(window, Exception(CODE_NOT_ENOUGH_MEMORY));
  } catch (...) {
  }
  return TRUE;
}

}  // namespace

HWND createMainDialog(DialogHost& host, const MainDialogSeams* seams) {
  MainDialogStart start{host, seams};
  return CreateDialogParamW(instanceOf(host), MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainDialogProc,
                            reinterpret_cast<LPARAM>(&start));
}

int runMessageLoop(HWND dialog) {
  MSG message = {};
  for (;;) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 0;
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace qv
