// Exception: the text of each code the program uses, its own codes included,
// and the subject that travels with it.
#include "base/error.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each code is built with the subject "out r.txt" and then copied, and both objects are checked. A
// program code such as LAUNCH_FAILED must give exactly its own text. A system code only has to
// give some text, since its wording comes from the system.
TEST(Exception, DescribesEveryCodeTheProgramShows) {
  struct Case {
    uint32_t code;
    const char* ownText;  // null: the system's message
  } cases[] = {{LAUNCH_FAILED, LAUNCH_FAILED_TEXT},
               {SIZES_NEED_A_FILE, SIZES_NEED_A_FILE_TEXT},
               {CODE_NOT_ENOUGH_MEMORY, nullptr},
               {CODE_ACCESS_DENIED, nullptr},
               {CODE_PATH_NOT_FOUND, nullptr},
               {CODE_INVALID_PARAMETER, nullptr},
               {CODE_DISK_FULL, nullptr}};
  for (const Case& c : cases) {
    const Exception named(c.code, "out r.txt");
    // Copying is checked because the copy must carry both the text and the subject.
    const Exception copy(named);
    for (const Exception* exception : {&named, &copy}) {
      ASSERT_NE(exception->text(), nullptr) << c.code;
      if (c.ownText != nullptr) {
        EXPECT_STREQ(exception->text(), c.ownText);
      }
      EXPECT_EQ(exception->subject(), "out r.txt");
    }
  }
}

// rethrowNaming only fills in a subject that is still empty.
TEST(Exception, RethrowNamingKeepsTheFirstName) {
  struct Case {
    const char* given;
    const char* shown;
  } cases[] = {{"", "out r.txt"}, {"in d/", "in d/"}};
  for (const Case& c : cases) {
    try {
      // With "" the subject becomes "out r.txt". With "in d/" the first name stays as "in d/".
      rethrowNaming(Exception(CODE_ACCESS_DENIED, c.given), "out r.txt");
    } catch (const Exception& exception) {
      EXPECT_EQ(exception.code(), CODE_ACCESS_DENIED);
      EXPECT_EQ(exception.subject(), c.shown);
    }
  }
}

}  // namespace
}  // namespace qv
