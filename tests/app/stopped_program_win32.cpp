// The program as the tests stop it halfway on Windows: the first argument,
// "after-writes=N", says after which write to the replacement of the report
// it writes "stopped" to its standard output and waits for ever, so that a
// test can end it from outside there; the rest are the program's own.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "app/entry.h"
#include "base/file.h"

namespace {

class Stopper : public qv::FileObserver {
 public:
  explicit Stopper(long writes) : writesLeft_(writes) {}

  void wroteReplacement() override {
    if (writesLeft_ > 0 && --writesLeft_ == 0) {
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "stopped\n", 8, &written, nullptr);
      Sleep(INFINITE);
    }
  }
  void lookedAtTarget() override {}

 private:
  long writesLeft_;
};

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const wchar_t* AFTER_WRITES = L"after-writes=";
  if (argv == nullptr || count < 2 || std::wcsncmp(argv[1], AFTER_WRITES, 13) != 0) return 126;
  Stopper stopper(std::wcstol(argv[1] + std::wcslen(AFTER_WRITES), nullptr, 10));
  qv::setFileObserver(&stopper);
  std::vector<std::wstring> arguments(argv + 2, argv + count);
  LocalFree(argv);
  return qv::runEntry(arguments);
}
