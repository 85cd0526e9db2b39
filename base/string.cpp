/*
 * Implements String over a heap block that resize() alone sizes: calloc when the String has no
 * block, otherwise realloc with any grown tail zeroed. Each change works out the bytes it needs
 * (text length plus one), resizes, then copies. When a resize fails or is too large, the block is
 * released before the throw, and cStr() then throws 8 for that String until assign() gives it a
 * new block. Searches step through CP932 text with nextChar and previousChar, so a match is
 * reported only where a character starts.
 */
#include "base/string.h"

#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/platform.h"

namespace qv {

namespace {

// CharPrevA: the start of the character before p, found by walking from start.
const char* previousChar(const char* start, const char* p) {
  // Example: in text of a, a lead byte, its trail byte and b, characters start at 0, 1 and 3; for
  // p at 3 the walk stops at 1, because nextChar(1) is 3.
  if (p <= start) return start;
  const char* q = start;
  for (;;) {
    const char* n = nextChar(q);
    // n == q at the terminator ends the walk even when p lies past the text.
    if (n >= p || n == q) return q;
    q = n;
  }
}

void requireText(const char* text) {
  if (text == nullptr) throwError(CODE_INVALID_PARAMETER);
}

}  // namespace

const char* nextChar(const char* p) {
  if (*p == '\0') return p;
  if (isLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') return p + 2;
  return p + 1;
}

// resize(1) on a String with no block callocs one zero byte, which is the empty text.
String::String() : text_(nullptr), capacity_(0) {
  resize(1);
}

String::String(const char* text) : text_(nullptr), capacity_(0) {
  requireText(text);
  uint32_t bytes = static_cast<uint32_t>(std::strlen(text)) + 1;
  resize(bytes);
  std::memcpy(text_, text, bytes);
}

String::String(const String& other) : text_(nullptr), capacity_(0) {
  const char* source = other.cStr();
  resize(static_cast<uint32_t>(std::strlen(source)) + 1);
  // capacity_ is now the source's length plus one, so the terminating zero is copied too.
  std::memcpy(text_, source, capacity_);
}

// The moved-from String has no block; cStr() throws 8 on it, but assigning to it allocates a new
// one.
String::String(String&& other) noexcept : text_(other.text_), capacity_(other.capacity_) {
  other.text_ = nullptr;
  other.capacity_ = 0;
}

String::~String() {
  release();
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    release();
    text_ = other.text_;
    capacity_ = other.capacity_;
    other.text_ = nullptr;
    other.capacity_ = 0;
  }
  return *this;
}

void String::release() {
  std::free(text_);
  text_ = nullptr;
  capacity_ = 0;
}

void String::resize(uint32_t bytes) {
  // Sizes from 0x7FFFFFFF up are refused, so every length and position fits in an int.
  if (bytes >= 0x7FFFFFFF) {
    release();
    throwError(CODE_NOT_ENOUGH_MEMORY);
  }
  if (text_ == nullptr) {
    text_ = static_cast<char*>(std::calloc(bytes, 1));
    if (text_ == nullptr) throwError(CODE_NOT_ENOUGH_MEMORY);
  } else {
    char* grown = static_cast<char*>(std::realloc(text_, bytes));
    if (grown == nullptr) {
      release();
      throwError(CODE_NOT_ENOUGH_MEMORY);
    }
    text_ = grown;
    // Bytes past the old size read as zero, never as leftover heap.
    if (bytes > capacity_) std::memset(text_ + capacity_, 0, bytes - capacity_);
  }
  capacity_ = bytes;
}

String& String::assign(const char* text) {
  requireText(text);
  if (text == text_) return *this;
  uint32_t bytes = static_cast<uint32_t>(std::strlen(text)) + 1;
  resize(bytes);
  std::memcpy(text_, text, bytes);
  return *this;
}

String& String::append(const char* text) {
  requireText(text);
  // text points into this block, which resize() may move with realloc; appending a copy keeps the
  // source in place while the block grows.
  if (text == text_) {
    String doubled(*this);
    return append(doubled.cStr());
  }
  return appendBytes(text, static_cast<int>(std::strlen(text)));
}

String& String::appendBytes(const char* data, int count) {
  // Nothing is appended, but cStr() still throws 8 for a String that has lost its block.
  if (count <= 0) {
    cStr();
    return *this;
  }
  int current = length();
  // Example: "ab" plus 3 bytes resizes to 6 bytes and puts the zero at index 5.
  resize(static_cast<uint32_t>(current) + static_cast<uint32_t>(count) + 1);
  std::memcpy(text_ + current, data, static_cast<size_t>(count));
  text_[current + count] = '\0';
  return *this;
}

void String::fill(char ch, int count) {
  if (count < 0) throwError(CODE_INVALID_PARAMETER);
  resize(static_cast<uint32_t>(count) + 1);
  std::memset(text_, ch, static_cast<size_t>(count));
  text_[count] = '\0';
}

int String::length() const {
  return static_cast<int>(std::strlen(cStr()));
}

const char* String::cStr() const {
  if (text_ == nullptr) throwError(CODE_NOT_ENOUGH_MEMORY);
  return text_;
}

char* String::cStr() {
  if (text_ == nullptr) throwError(CODE_NOT_ENOUGH_MEMORY);
  return text_;
}

int String::compare(const char* text) const {
  requireText(text);
  return std::strcmp(cStr(), text);
}

String String::mid(int start, int count) const {
  int len = length();
  if (start < 0) start = 0;
  String result;
  // Examples: "abcdef".mid(2, 10) clamps the count to 4 and gives "cdef"; mid(9, 1) or a count of
  // 0 gives "".
  if (start >= len) return result;
  if (count > len - start) count = len - start;
  if (count <= 0) return result;
  // fill() sizes the result to count + 1 bytes and sets its zero, so memcpy has only the count
  // bytes to copy.
  result.fill('\0', count);
  std::memcpy(result.text_, text_ + start, static_cast<size_t>(count));
  return result;
}

String String::mid(int start) const {
  if (start < 0) start = 0;
  // A start past the end gives a negative count, which mid(start, count) turns into "".
  return mid(start, length() - start);
}

String String::trimLeft() const {
  const char* p = cStr();
  int k = 0;
  while (p[k] != '\0' && static_cast<unsigned char>(p[k]) <= 0x20) ++k;
  // right(length() - k) is mid(k): the text from the first byte above 0x20.
  return right(length() - k);
}

String String::trimRight() const {
  const char* p = cStr();
  int len = length();
  int k = 0;
  while (k < len && static_cast<unsigned char>(p[len - 1 - k]) <= 0x20) ++k;
  return left(len - k);
}

bool String::matchesAt(int pos, const char* sub, int subLength) const {
  const char* p = text_ + pos;
  // Fewer bytes left than sub has never matches.
  for (int i = 0; i < subLength; ++i) {
    if (p[i] == '\0' || p[i] != sub[i]) return false;
  }
  return true;
}

int String::find(const char* sub, int start) const {
  requireText(sub);
  int len = length();
  if (start < 0) start = 0;
  int subLength = static_cast<int>(std::strlen(sub));
  // An empty sub gives -1, not 0.
  if (len == 0 || subLength == 0 || start >= len) return -1;
  // Stepping with nextChar skips trail bytes, so a match that would begin on the second byte of a
  // double-byte character is never reported.
  for (const char* p = text_ + start; *p != '\0'; p = nextChar(p)) {
    int pos = static_cast<int>(p - text_);
    if (matchesAt(pos, sub, subLength)) return pos;
  }
  return -1;
}

int String::reverseFind(const char* sub, int pos) const {
  requireText(sub);
  int len = length();
  // When pos is len it is tried first, but matchesAt fails at once on the terminator.
  if (pos >= len) pos = len;
  int subLength = static_cast<int>(std::strlen(sub));
  if (len == 0 || subLength == 0 || pos < 0) return -1;
  for (;;) {
    if (matchesAt(pos, sub, subLength)) return pos;
    if (pos == 0) return -1;
    // previousChar walks forward from the start, so each step back scans the text up to pos.
    pos = static_cast<int>(previousChar(text_, text_ + pos) - text_);
  }
}

String operator+(const String& left, const String& right) {
  String result(left);
  result.append(right);
  return result;
}

String operator+(const String& left, const char* right) {
  String result(left);
  result.append(right);
  return result;
}

String operator+(const char* left, const String& right) {
  // String(left) throws 87 when left is null.
  String result(left);
  result.append(right);
  return result;
}

void dropLineEnd(std::string& text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

}  // namespace qv
