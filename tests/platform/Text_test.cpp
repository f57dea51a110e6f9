/*
 * Checks the platform text conversions between wide strings, UTF-8 and UTF-16 with two
 * parameterised suites and one plain test. Each round-trip case goes through all seven converters,
 * so it must hold in every direction at once. This includes embedded NULs, characters beyond
 * U+FFFF and lone surrogates, which survive as their three-byte UTF-8 form rather than being
 * replaced. The malformed suite gives UTF-8 that the lenient decoder repairs and the strict one
 * rejects.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
  const char* label;
  std::wstring wide;
  std::string utf8;
  std::u16string utf16;
};

// GoogleTest prints a failing parameter through this overload. Printing only the label keeps
// messages readable when the strings hold NULs or surrogates.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class TextRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(TextRoundTrip, ConvertsEveryWayAndBack) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(platform::wide_to_utf8(c.wide), c.utf8);
  EXPECT_EQ(platform::utf8_to_wide(c.utf8), c.wide);
  EXPECT_EQ(platform::utf8_to_wide_strict(c.utf8), c.wide);
  EXPECT_EQ(platform::wide_to_utf16(c.wide), c.utf16);
  EXPECT_EQ(platform::utf16_to_wide(c.utf16), c.wide);
  EXPECT_EQ(platform::utf8_to_utf16(c.utf8), c.utf16);
  EXPECT_EQ(platform::utf16_to_utf8(c.utf16), c.utf8);
}

// The last argument names each instantiated test after its label, so labels must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRoundTrip,
    testing::Values(RoundTrip{"empty", L"", "", u""},
                    RoundTrip{"ascii", L"Petalis 1.003", "Petalis 1.003", u"Petalis 1.003"},
                    RoundTrip{"nul_inside", std::wstring(L"a\0b", 3), std::string("a\0b", 3),
                              std::u16string(u"a\0b", 3)},
                    RoundTrip{"latin1", L"Bl\u00fcte",
                              "Bl\xc3\xbc"
                              "te",
                              u"Bl\u00fcte"},
                    RoundTrip{"bmp_edges", L"\u07ff\u0800\uffff",
                              "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", u"\u07ff\u0800\uffff"},
                    RoundTrip{"outside_bmp", L"\U0001F33C\U0010FFFF",
                              "\xf0\x9f\x8c\xbc\xf4\x8f\xbf\xbf", u"\U0001F33C\U0010FFFF"},
                    RoundTrip{"lone_high_surrogate", std::wstring{wchar_t(0xD83C), L'x'},
                              "\xed\xa0\xbcx", std::u16string{char16_t(0xD83C), u'x'}},
                    RoundTrip{"lone_low_surrogate_at_end", std::wstring{L'x', wchar_t(0xDF3C)},
                              "x\xed\xbc\xbc", std::u16string{u'x', char16_t(0xDF3C)}}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.label); });

struct Malformed {
  const char* label;
  std::string utf8;
  std::wstring lenient;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.label; }

class TextMalformed : public testing::TestWithParam<Malformed> {};

// The lenient result has one U+FFFD per rejected byte. The two-byte overlong form gives two, the
// truncated three-byte sequence gives two, and the four-byte value above U+10FFFF gives four.
TEST_P(TextMalformed, LenientReplacesEachBadByteStrictRefuses) {
  const Malformed& c = GetParam();
  EXPECT_EQ(platform::utf8_to_wide(c.utf8), c.lenient);
  EXPECT_FALSE(platform::utf8_to_wide_strict(c.utf8).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextMalformed,
    testing::Values(Malformed{"stray_continuation", "a\x80z", L"a\uFFFDz"},
                    Malformed{"truncated_at_end", "a\xe2\x82", L"a\uFFFD\uFFFD"},
                    Malformed{"overlong_slash", "\xc0\xaf", L"\uFFFD\uFFFD"},
                    Malformed{"above_max", "\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Malformed{"invalid_lead", "\xff!", L"\uFFFD!"}),
    [](const testing::TestParamInfo<Malformed>& i) { return std::string(i.param.label); });

// 0x110000 is one past the last code point. Both encoders must still pass the following 'a'
// through unchanged.
TEST(Text, ValuesAboveTheLastCodePointBecomeReplacementCharacters) {
  std::wstring bad{wchar_t(0x110000), L'a'};
  EXPECT_EQ(platform::wide_to_utf8(bad),
            "\xef\xbf\xbd"
            "a");
  EXPECT_EQ(platform::wide_to_utf16(bad), (std::u16string{char16_t(0xFFFD), u'a'}));
}

}  // namespace
