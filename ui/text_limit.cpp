#include "ui/text_limit.h"

#include <algorithm>

namespace qv {

namespace {

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::u16string fitWithinLimit(const std::u16string& accepted, const std::u16string& input,
                              int limit, const TextMeasure& measure, size_t& caret) {
  if (measure(input) <= limit) {
    caret = input.size();
    return input;
  }
  // The inserted text lies between what the old and the new text share at
  // their start and at their end.
  const size_t shortest = std::min(input.size(), accepted.size());
  size_t head = 0;
  while (head < shortest && input[head] == accepted[head]) ++head;
  size_t tail = 0;
  while (tail < shortest - head &&
         input[input.size() - 1 - tail] == accepted[accepted.size() - 1 - tail]) {
    ++tail;
  }
  // Never between the two halves of a character outside the BMP.
  if (head > 0 && isHighSurrogate(input[head - 1])) --head;
  if (tail > 0 && isLowSurrogate(input[input.size() - tail])) --tail;
  const std::u16string before = input.substr(0, head);
  const std::u16string after = input.substr(input.size() - tail);
  const std::u16string inserted = input.substr(head, input.size() - head - tail);

  // The longest start of the inserted text that fits; byte counts only grow
  // with the length, so halving finds it.
  const int room = limit - measure(before) - measure(after);
  size_t fits = 0;
  size_t high = inserted.size();
  while (fits < high) {
    const size_t middle = (fits + high + 1) / 2;
    if (measure(inserted.substr(0, middle)) <= room) {
      fits = middle;
    } else {
      high = middle - 1;
    }
  }
  if (fits > 0 && isHighSurrogate(inserted[fits - 1])) --fits;
  caret = head + fits;
  return before + inserted.substr(0, fits) + after;
}

}  // namespace qv
