/*
 * Gives each error code its text, the program's own codes from a fixed table and any other code
 * from the system message fetched when the Exception is made. The throw helpers build one from a
 * code, the platform's last error, or a caught one that is to name a subject.
 */
#include "base/error.h"

#include <utility>

namespace qv {

namespace {

struct OwnText {
  uint32_t code;
  const char* text;
};

constexpr OwnText OWN_TEXTS[] = {
    {LAUNCH_FAILED, LAUNCH_FAILED_TEXT},
    {SIZES_NEED_A_FILE, SIZES_NEED_A_FILE_TEXT},
    {NOT_A_SAVED_LISTING, NOT_A_SAVED_LISTING_TEXT},
    {SAVED_LISTING_LACKS_COLUMN, SAVED_LISTING_LACKS_COLUMN_TEXT},
    {LISTING_OUT_OF_ORDER, LISTING_OUT_OF_ORDER_TEXT},
};

}  // namespace

Exception::Exception(uint32_t code) : code_(code), message_(code) {}

Exception::Exception(uint32_t code, std::string subject)
    : code_(code), message_(code), subject_(std::move(subject)) {}

// The copy fetches the message again from the code instead of sharing the other's.
Exception::Exception(const Exception& other)
    : code_(other.code_), message_(other.code_), subject_(other.subject_) {}

const char* Exception::text() const {
  for (const OwnText& own : OWN_TEXTS) {
    if (own.code == code_) return own.text;
  }
  return message_.text();
}

void throwError(uint32_t code) {
  throw Exception(code);
}

void throwLastError() {
  throw Exception(lastError());
}

void rethrowNaming(const Exception& exception, const std::string& subject) {
  // A subject already named is kept, so the first place to name one wins.
  if (!exception.subject().empty()) throw exception;
  throw Exception(exception.code(), subject);
}

}  // namespace qv
