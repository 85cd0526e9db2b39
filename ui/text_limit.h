// The limit of an edit field counted in bytes of code page 932, the way the
// report holds the text (a double-byte character takes two): each toolkit's
// field calls fitWithinLimit whenever its text changes, so that typing that
// does not fit is refused and of a pasted or dropped text only as much is
// inserted as fits, never a cut made after the fact. Texts are UTF-16, as
// both toolkits' fields hold them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qv {

// The bytes that text takes in code page 932 (a character without a CP932
// form counts as the one "?" that stands for it).
using TextMeasure = std::function<int(const std::u16string& text)>;

// The text a field keeps when its text changed from accepted (within limit)
// to input: input itself when it fits; otherwise input with the part that
// differs from accepted cut to its longest start that fits, on a character
// boundary. caret receives the position just after what was kept of that
// part (input's length when it fits).
std::u16string fitWithinLimit(const std::u16string& accepted, const std::u16string& input,
                              int limit, const TextMeasure& measure, size_t& caret);

}  // namespace qv
