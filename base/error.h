// Exception is the one kind of failure the program throws. It carries a
// 32-bit code and describes it: a Win32 error code (the platform's last error
// after a failed call, or one the program sets itself, such as 3, 8 and 87)
// by the system's message, and one of the program's own codes below by the
// program's text. It fetches the text once, when it is made, and owns it.
// It may also name what failed, the way the command line names it ("out
// r.txt"). Exceptions are thrown by value and caught by reference; a caught
// std::bad_alloc is shown as an Exception with CODE_NOT_ENOUGH_MEMORY.
#pragma once

#include <cstdint>
#include <string>

#include "base/platform.h"

namespace qv {

// The program's own codes, above every Win32 code.
// The viewer registered for ".txt" could not be started.
constexpr uint32_t LAUNCH_FAILED = 0x10000001;
constexpr const char* LAUNCH_FAILED_TEXT = "起動に失敗しました。";
// The current directory has been removed, so a relative path leads nowhere
// (only POSIX lets that happen). Its text is among the system's messages of
// platform_posix.cpp, in the language of the others.
constexpr uint32_t CODE_CURRENT_DIRECTORY_GONE = 0x10000002;
// The directory totals of "du" go back into lines already written, which a
// pipe or device given as the output cannot take.
constexpr uint32_t SIZES_NEED_A_FILE = 0x10000003;
constexpr const char* SIZES_NEED_A_FILE_TEXT =
    "du の合計は書いた行に後から入れるため、通常のファイルが必要です (json なら使えます)";

// A file given as a saved listing is not a JSON report of this program (or
// is cut short); the subject names the file and the place.
constexpr uint32_t NOT_A_SAVED_LISTING = 0x10000004;
constexpr const char* NOT_A_SAVED_LISTING_TEXT = "Quorvel の JSON 一覧として読めません";

// An option asks for a column (s, t, a, du) that a saved listing does not
// hold; the subject names the file and the option.
constexpr uint32_t SAVED_LISTING_LACKS_COLUMN = 0x10000005;
constexpr const char* SAVED_LISTING_LACKS_COLUMN_TEXT = "保存した一覧にはこの列がありません";

// A listing to compare is not in the order of names that a diff goes by
// (one written with "sort" or "reverse"); the subject names the place.
constexpr uint32_t LISTING_OUT_OF_ORDER = 0x10000006;
constexpr const char* LISTING_OUT_OF_ORDER_TEXT =
    "一覧が名前の順ではないため比べられません (sort や reverse で書いた一覧です)";

class Exception {
 public:
  explicit Exception(uint32_t code);
  // subject: the argument and path that failed, code page 932.
  Exception(uint32_t code, std::string subject);
  Exception(const Exception& other);
  Exception& operator=(const Exception&) = delete;
  ~Exception() = default;

  uint32_t code() const { return code_; }

  // The text that describes the code: the program's own for its codes, else
  // the system's message (with its line end); null when there is none.
  const char* text() const;

  // What failed, as the command line names it; empty when not known.
  const std::string& subject() const { return subject_; }

 private:
  uint32_t code_;
  SystemMessage message_;
  std::string subject_;
};

// Throws an Exception carrying code.
[[noreturn]] void throwError(uint32_t code);

// Throws an Exception carrying the platform's last error code.
[[noreturn]] void throwLastError();

// Throws exception again naming subject, unless it names something already.
[[noreturn]] void rethrowNaming(const Exception& exception, const std::string& subject);

}  // namespace qv
