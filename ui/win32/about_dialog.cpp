#include "ui/win32/about_dialog.h"

#include "base/platform_win32.h"
#include "ui/dialog_host.h"
#include "ui/resource_ids.h"

namespace qv {

INT_PTR CALLBACK aboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Cleared first, so a failure below leaves empty texts rather than the template's.
      SetDlgItemTextW(window, IDC_VERSION, L"");
      SetDlgItemTextW(window, IDC_COPYRIGHT, L"");
      try {
        const auto& host = *reinterpret_cast<const DialogHost*>(lParam);
        String line = host.name() + " Version " + host.version();
        SetDlgItemTextW(window, IDC_VERSION, win32::widen(line.cStr()).c_str());
        SetDlgItemTextW(window, IDC_COPYRIGHT, win32::widen(host.copyrightLine()).c_str());
      } catch (...) {
        // The box opens with the texts set so far.
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace qv
