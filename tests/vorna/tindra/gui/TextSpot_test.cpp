#include "vorna/tindra/gui/TextSpot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorna/tindra/gui/spot_fixture.h"

namespace vorna::tindra {
namespace {

using testing_support::FixedWidthFont;
using Strings = std::vector<std::string>;

std::string narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

// The lines of a layout as "text@x,y" of their offsets.
Strings lines_of(TextSpot& spot) {
  Strings out;
  for (int i = 0; i < spot.line_count(); ++i) {
    const math::Point2<int> offset = spot.line_offset(i);
    out.push_back(narrow(spot.line(i)) + "@" + std::to_string(offset.x) + "," +
                  std::to_string(offset.y));
  }
  return out;
}

// Characters are 6 pixels wide ('W' 30), lines 10 high with 2 between them.
TEST(TextSpotLayout, WrapsBreaksAndReplacesEscapes) {
  struct Case {
    const wchar_t* text;
    int width;
    bool break_words;
    math::Point2<int> indent;
    Strings lines;
    math::Dimensions2<int> size;
  } cases[] = {
      // Wrapping at a space drops the space.
      {L"ab cd", 18, true, {}, {"ab@0,0", "cd@0,0"}, {12, 22}},
      // A text that fits stays one line; a word ending exactly at the width fits.
      {L"ab cd", 30, true, {}, {"ab cd@0,0"}, {30, 10}},
      // A long word breaks at the last character that fits, or overflows when breaking is off.
      {L"abcdef", 24, true, {}, {"abcd@0,0", "ef@0,0"}, {24, 22}},
      {L"abcdef", 24, false, {}, {"abcdef@0,0"}, {36, 10}},
      {L"ab cdefgh", 24, false, {}, {"ab@0,0", "cdefgh@0,0"}, {36, 22}},
      // Escapes: backslash-n, the quote entity, backslash-t.
      {L"a\\nb", 100, true, {}, {"a@0,0", "b@0,0"}, {6, 22}},
      {L"a&quot;b", 100, true, {}, {"a\"b@0,0"}, {18, 10}},
      {L"a\\tb", 100, true, {}, {"a    b@0,0"}, {36, 10}},
      // A trailing newline adds no line; two newlines give an empty line between.
      {L"ab\n", 100, true, {}, {"ab@0,0"}, {12, 10}},
      {L"a\n\nb", 100, true, {}, {"a@0,0", "@0,0", "b@0,0"}, {6, 34}},
      // A character wider than the line: an empty line, then the character on its own.
      {L"W", 24, true, {}, {"@0,0", "W@0,0"}, {30, 22}},
      {L"aW", 24, true, {}, {"a@0,0", "W@0,0"}, {30, 22}},
      // The indent moves the first line, and the first line after a newline also downwards;
      // wrapped lines start at the left edge.
      {L"ab\ncd", 100, true, {3, 4}, {"ab@3,0", "cd@3,4"}, {15, 26}},
      {L"ab cd", 18, true, {3, 4}, {"ab@3,0", "cd@0,0"}, {15, 22}},
      {L"", 100, true, {}, {}, {0, 0}},
  };
  FixedWidthFont font;
  font.set_width(L'W', 30);
  for (const Case& c : cases) {
    TextSpot spot;
    spot.set_font(&font);
    spot.set_dimensions({c.width, 0});
    spot.set_break_words(c.break_words);
    spot.set_indent(c.indent);
    spot.set_text(c.text);
    EXPECT_EQ(lines_of(spot), c.lines) << narrow(c.text);
    EXPECT_EQ(spot.text_size(), c.size) << narrow(c.text);
  }
}

TEST(TextSpotLayout, WithoutFontThereAreNoLinesAndNoSize) {
  TextSpot spot;
  spot.set_dimensions({100, 0});
  spot.set_text(L"abc");
  EXPECT_EQ(spot.line_count(), 0);
  EXPECT_EQ(spot.text_size(), math::Dimensions2<int>(0, 0));
  EXPECT_EQ(spot.line(5), L"");
  EXPECT_EQ(spot.line_offset(-1), math::Point2<int>(0, 0));
  testing::Canvas canvas(4, 4);
  spot.draw(&canvas.g);  // draws nothing and does not fail
}

TEST(TextSpotLayout, ANewWidthOrFontLaysOutAgainAndFitTakesTheTextSize) {
  FixedWidthFont font;
  TextSpot spot;
  spot.set_font(&font);
  spot.set_dimensions({200, 0});
  spot.set_text(L"one two three");
  EXPECT_EQ(spot.line_count(), 1);
  spot.set_dimensions({48, 0});
  EXPECT_EQ(lines_of(spot), (Strings{"one two@0,0", "three@0,0"}));
  spot.fit_to_text();
  EXPECT_EQ(spot.dimensions(), math::Dimensions2<int>(42, 22));
  EXPECT_EQ(lines_of(spot), (Strings{"one two@0,0", "three@0,0"}));
  FixedWidthFont wide;
  wide.set_width(L'e', 12);
  spot.set_font(&wide);
  EXPECT_EQ(lines_of(spot), (Strings{"one@0,0", "two@0,0", "three@0,0"}));
}

class TextSpotDraw : public ::testing::Test {
 protected:
  TextSpotDraw() {
    spot.set_font(&font);
    spot.set_position({10, 20});
    spot.set_dimensions({24, 30});
    spot.set_text(L"abc def");  // "abc" and "def"
  }
  Strings draw() {
    font.drawn.clear();
    spot.draw(&canvas.g);
    return font.drawn;
  }

  FixedWidthFont font;
  TextSpot spot;
  testing::Canvas canvas{64, 64};
};

TEST_F(TextSpotDraw, ShownAndAppearingCharacters) {
  struct Case {
    int shown;
    int appearing;
    Strings drawn;
  } cases[] = {
      {7, 0, {"abc@10,28", "def@10,40"}},
      {0, 0, {}},
      {-1, 5, {}},
      {2, 0, {"ab@10,28"}},
      {4, 0, {"abc@10,28", "d@10,40"}},
      // The appearing part follows the shown part in the faint colour, across lines.
      {2, 3, {"ab@10,28", "c@22,28/127", "de@10,40/127"}},
      {0, 2, {"ab@10,28/127"}},
      {3, 9, {"abc@10,28", "def@10,40/127"}},
  };
  for (const Case& c : cases) {
    spot.set_shown_chars(c.shown);
    spot.set_appearing_chars(c.appearing, 0.5f);
    EXPECT_EQ(draw(), c.drawn) << c.shown << "+" << c.appearing;
  }
}

TEST_F(TextSpotDraw, AppearingPartIsKernedAgainstTheLastShownCharacter) {
  font.set_kerning(L'b', L'c', -2);
  spot.set_shown_chars(2);
  spot.set_appearing_chars(1, 0.25f);
  EXPECT_EQ(draw(), (Strings{"ab@10,28", "c@20,28/63"}));
}

TEST_F(TextSpotDraw, SetTextShowsAllOfItAndCallsBackOnlyOnChange) {
  int calls = 0;
  spot.set_text_changed_callback([&calls] { ++calls; });
  spot.set_shown_chars(1);
  spot.set_text(L"abc def");
  EXPECT_EQ(spot.shown_chars(), 1);
  EXPECT_EQ(calls, 0);
  spot.set_text(L"x\\ny");
  EXPECT_EQ(spot.text(), L"x\ny");
  EXPECT_EQ(spot.shown_chars(), 3);
  EXPECT_EQ(calls, 1);
  // The same text with its escapes, given again, keeps the typing effect where it is.
  spot.set_shown_chars(1);
  spot.set_text(L"x\\ny");
  EXPECT_EQ(spot.shown_chars(), 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(TextSpotDraw, LineAndBlockAlignment) {
  struct Case {
    int align, horizontal, vertical;
    Strings drawn;
  } cases[] = {
      {0, 0, 0, {"ab@10,28", "abcd@10,40"}}, {1, 0, 0, {"ab@34,28", "abcd@28,40"}},
      {2, 0, 0, {"ab@58,28", "abcd@46,40"}}, {7, 0, 0, {"ab@58,28", "abcd@46,40"}},
      {0, 1, 0, {"ab@28,28", "abcd@28,40"}}, {0, 2, 0, {"ab@46,28", "abcd@46,40"}},
      {1, 2, 0, {"ab@34,28", "abcd@28,40"}}, {0, 0, 1, {"ab@10,42", "abcd@10,54"}},
      {0, 0, 2, {"ab@10,56", "abcd@10,68"}},
  };
  spot.set_dimensions({60, 50});
  spot.set_text(L"ab\\nabcd");
  for (const Case& c : cases) {
    spot.set_align(c.align);
    spot.set_horizontal_alignment(c.horizontal);
    spot.set_vertical_alignment(c.vertical);
    EXPECT_EQ(draw(), c.drawn) << c.align << c.horizontal << c.vertical;
  }
}

TEST_F(TextSpotDraw, ClipIsTheTranslatedRectangleOnePixelLarger) {
  canvas.g.Translate(5, 7);
  draw();
  ASSERT_FALSE(font.clips.empty());
  EXPECT_EQ(font.clips.back(), Lark::Rect(15, 27, 25, 31));
}

TEST_F(TextSpotDraw, Picture) {
  spot.set_color(Lark::Color(250, 220, 90, 255));
  spot.set_dimensions({50, 40});
  spot.set_text(L"ab cd ef gh");
  spot.set_shown_chars(5);
  spot.set_appearing_chars(3, 0.5f);
  spot.draw(&canvas.g);
  EXPECT_TRUE(canvas.matches("spots/text_spot.png"));
}

}  // namespace
}  // namespace vorna::tindra
