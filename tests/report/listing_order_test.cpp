// The listing order both builds follow: NTFS's, UTF-16 code units with ASCII
// letters folded. The POSIX build compares UTF-8 names as their UTF-16
// would be, so a character past U+FFFF sorts where Windows puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/wildcard.h"

namespace qv {
namespace {

struct Name {
  std::string utf8;
  std::u16string utf16;
};

// In the order NTFS lists them.
const Name NAMES[] = {
    {"a.txt", u"a.txt"},
    {"B", u"B"},
    {"b", u"b"},
    {"z", u"z"},
    {u8"\u03b1", u"\u03b1"},                                          // α
    {u8"\u3042", u"\u3042"},                                          // あ
    {u8"\U0001F600.txt", u"\U0001F600.txt"},                          // an emoji, D83D DE00
    {u8"\U00020BB7\u91ce\u5bb6.txt", u"\U00020BB7\u91ce\u5bb6.txt"},  // 𠮷野家, D842 DFB7
    {u8"\ue000x", u"\ue000x"},                                        // private use
    {u8"\uff21\uff22\uff23", u"\uff21\uff22\uff23"},                  // ＡＢＣ
    {u8"\uff71\uff72\uff73.txt", u"\uff71\uff72\uff73.txt"},          // ｱｲｳ.txt
};

TEST(ListingOrder, Utf8NamesSortAsTheirUtf16AsNtfsListsThem) {
  const size_t count = sizeof NAMES / sizeof NAMES[0];
  std::vector<size_t> byUtf8(count), byUtf16(count), listed(count);
  for (size_t i = 0; i < count; ++i) byUtf8[i] = byUtf16[i] = listed[i] = i;
  std::reverse(byUtf8.begin(), byUtf8.end());
  std::reverse(byUtf16.begin(), byUtf16.end());
  std::sort(byUtf8.begin(), byUtf8.end(),
            [](size_t a, size_t b) { return listedBefore(NAMES[a].utf8, NAMES[b].utf8); });
  auto wide = [](const std::u16string& units) { return std::wstring(units.begin(), units.end()); };
  std::sort(byUtf16.begin(), byUtf16.end(), [&](size_t a, size_t b) {
    return listedBefore(wide(NAMES[a].utf16), wide(NAMES[b].utf16));
  });
  EXPECT_EQ(byUtf8, listed);
  EXPECT_EQ(byUtf16, listed);
}

TEST(ListingOrder, BytesThatAreNoUtf8SortWhereTheirValueLeads) {
  // Each name before the next, and never equal to it.
  const std::vector<std::string> ordered = {"a",
                                            "\x80",
                                            "\xc3"
                                            "A",
                                            u8"\u00e9",
                                            "\xe3",
                                            u8"\u3042",
                                            "\xf0",
                                            u8"\U00020BB7",
                                            u8"\uff21",
                                            "\xff"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(listedBefore(ordered[i], ordered[i + 1]));
    EXPECT_FALSE(listedBefore(ordered[i + 1], ordered[i]));
  }
}

}  // namespace
}  // namespace qv
