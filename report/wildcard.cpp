#include "report/wildcard.h"

#include <algorithm>
#include <cstdint>

#include "base/platform.h"
#include "base/utf8.h"

namespace qv {

namespace {

bool sameChar(std::string_view name, size_t i, std::string_view pattern, size_t j, size_t length) {
  if (length == 1) return foldCase(name[i]) == foldCase(pattern[j]);
  return name.compare(i, length, pattern.substr(j, length)) == 0;
}

// Only the last "*" is ever backtracked to.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
  size_t i = 0, j = 0;
  size_t starPattern = std::string_view::npos, starName = 0;
  while (i < name.size()) {
    if (j < pattern.size() && pattern[j] == '*') {
      starPattern = ++j;
      starName = i;
      continue;
    }
    size_t nameLength = nativeCharacterLength(name, i);
    if (j < pattern.size()) {
      size_t patternLength = nativeCharacterLength(pattern, j);
      if ((pattern[j] == '?' && patternLength == 1) ||
          (patternLength == nameLength && sameChar(name, i, pattern, j, nameLength))) {
        i += nameLength;
        j += patternLength;
        continue;
      }
    }
    if (starPattern == std::string_view::npos) return false;
    starName += nativeCharacterLength(name, starName);
    i = starName;
    j = starPattern;
  }
  while (j < pattern.size() && pattern[j] == '*') ++j;
  return j == pattern.size();
}

}  // namespace

char foldCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return wildcardMatch(name, pattern) ||
           wildcardMatch(name, pattern.substr(0, pattern.size() - 2));
  }
  if (pattern.size() >= 2 && pattern.back() == '.' && pattern[pattern.size() - 2] != '.') {
    return name.find('.') == std::string_view::npos &&
           wildcardMatch(name, pattern.substr(0, pattern.size() - 1));
  }
  return wildcardMatch(name, pattern);
}

namespace {

uint32_t foldedUnit(char c) {
  return static_cast<unsigned char>(foldCase(c));
}

uint32_t foldedUnit(wchar_t c) {
  return c < 0x80 ? foldedUnit(static_cast<char>(c)) : static_cast<uint32_t>(c);
}

// Where a code point sorts among UTF-16 code units: a character past U+FFFF
// by its surrogates (0xD800 on), before U+E000 to U+FFFF; past U+10FFFF, after
// every character.
uint64_t utf16Rank(uint32_t codePoint) {
  if (codePoint < 0xD800) return codePoint;
  if (codePoint > 0x10FFFF) return 0x200000;
  if (codePoint >= 0x10000) return 0xD800 + (codePoint - 0x10000);
  return codePoint + 0x100000;
}

// The first code point of the characters that start with lead byte; past
// every character for a byte that starts none.
uint32_t firstWithLead(unsigned char lead) {
  if (lead < 0xC2) return 0x80;
  if (lead < 0xE0) return static_cast<uint32_t>(lead - 0xC0) << 6;
  if (lead < 0xF0) return lead == 0xE0 ? 0x800 : static_cast<uint32_t>(lead - 0xE0) << 12;
  if (lead < 0xF5) return lead == 0xF0 ? 0x10000 : static_cast<uint32_t>(lead - 0xF0) << 18;
  return 0x110000;
}

// The key by which the character at utf8[i] sorts, and its length in
// bytes: its place in UTF-16 order, ASCII letters folded. A byte that is no
// UTF-8 keys just before the characters its value would lead, so that it
// sorts among them as its byte did.
uint64_t orderKey(std::string_view utf8, size_t i, size_t& length) {
  auto byte = static_cast<unsigned char>(utf8[i]);
  length = 1;
  if (byte < 0x80) return static_cast<uint64_t>(foldedUnit(utf8[i])) << 8 | 0xFF;
  uint32_t codePoint;
  length = decodeUtf8(utf8, i, codePoint);
  if (length > 0) return utf16Rank(codePoint) << 8 | 0xFF;
  length = 1;
  return utf16Rank(firstWithLead(byte)) << 8 | (byte - 0x80);
}

}  // namespace

bool listedBefore(std::string_view a, std::string_view b) {
  // Equal bytes are equal characters: the keys are compared from the start
  // of the character where the names first differ. A byte that is no
  // continuation byte starts a character; one found within three bytes back
  // is that start, else the names are read from their first byte.
  size_t start = 0;
  size_t shorter = std::min(a.size(), b.size());
  while (start < shorter && a[start] == b[start]) ++start;
  auto continues = [](std::string_view name, size_t i) {
    return i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
  };
  for (int back = 0; back < 4 && (continues(a, start) || continues(b, start)); ++back) {
    start = back == 3 || start == 0 ? 0 : start - 1;
  }
  size_t i = start, j = start;
  while (i < a.size() && j < b.size()) {
    size_t lengthA, lengthB;
    uint64_t x = orderKey(a, i, lengthA);
    uint64_t y = orderKey(b, j, lengthB);
    if (x != y) return x < y;
    i += lengthA;
    j += lengthB;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

bool listedBefore(std::wstring_view a, std::wstring_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = foldedUnit(a[i]);
    uint32_t y = foldedUnit(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool matchesAnyPattern(std::string_view name, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    if (matchesPattern(name, pattern)) return true;
  }
  return false;
}

}  // namespace qv
