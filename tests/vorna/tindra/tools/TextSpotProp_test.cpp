// Text-spot properties: editing in place through the layout editor's listener (the caret, the
// keys, typed and pasted text, undo and redo), the caret kept out of the language texts, and
// the typing effect.
#include "vorna/tindra/tools/TextSpotProp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/lark/widgets/WidgetTestSupport.h"
#include "support/vorna/tindra/SkinSupport.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {
namespace {

// This is the skin text that make() fills. Assertions read it back as the stored text.
constexpr const char* kKey = "texts/hello";

// Members are built in declaration order: the recording app (which supplies the clipboard), then
// the installed skin that skin() reaches, then the owner control.
class TextSpotPropTest : public ::testing::Test {
 protected:
  // The text is put into the skin before construction, so the prop starts from it. Both manager
  // ids are the common one.
  std::unique_ptr<TextSpotProp> make(const std::wstring& text) {
    skin()->set_text(kKey, text);
    return std::make_unique<TextSpotProp>(&owner_, "root/hello", kKey, kCommonPropertyManagerId,
                                          kCommonPropertyManagerId);
  }
  // find_property is not checked, so the name must already exist on the text holder's node, as
  // chars_per_time and time_appear do.
  static void set_property(TextSpotProp& p, const char* name, const std::string& value) {
    p.text_holder().properties()->find_property(name)->set_value(value);
  }

  Lark::testing::RecordingApp app_;
  testing_support::SkinFixture skins_;
  Control owner_;
};

// The key numbers are the usual virtual-key codes. Take "a\\nb", which is four characters: the
// caret starts at the end (4). Left goes to 3 and then to 1, stepping over the backslash-n pair as
// one character. Backspace then removes a, leaving "\\nb" with the caret at 0.
TEST_F(TextSpotPropTest, KeySequencesEditTheStoredTextAndMoveTheCaret) {
  struct Case {
    const char* what;
    const wchar_t* start;
    std::vector<std::string> steps;
    const wchar_t* stored;
    int caret;
  };
  // Steps: "key k", "char c", "ctrl" / "unctrl", "shift" / "unshift", "paste <utf-8 text>".
  const Case cases[] = {
      {"typing inserts at the caret", L"ab", {"char 120", "char 121"}, L"abxy", 4},
      {"Backspace takes the escaped line break as one", L"ab\\n", {"key 8"}, L"ab", 2},
      {"Left steps over the escaped pair, Backspace then takes one character",
       L"a\\nb",
       {"key 37", "key 37", "key 8"},
       L"\\nb",
       0},
      {"Home and Delete", L"abc", {"key 36", "key 46"}, L"bc", 0},
      {"Delete takes the pair after the caret", L"a\\nb", {"key 36", "key 39", "key 46"}, L"ab", 1},
      {"End after Home", L"abc", {"key 36", "key 35", "char 100"}, L"abcd", 4},
      {"Enter inserts a line break, its character 13 is no text",
       L"ab",
       {"key 13", "char 13"},
       L"ab\n",
       3},
      {"control characters are ignored, a line break is not",
       L"ab",
       {"char 9", "char 1", "char 27", "char 127", "char 10"},
       L"ab\n",
       3},
      {"typing with Control held inserts nothing", L"ab", {"ctrl", "char 97"}, L"ab", 2},
      {"paste keeps the text's line breaks", L"a\nb", {"ctrl", "key 86"}, L"a\nbx\ny\nz", 8},
      {"paste into escaped text takes the escaped form",
       L"a\\nb",
       {"ctrl", "key 86"},
       L"a\\nbx\\ny\\nz",
       11},
      {"undo restores the text before the last edit",
       L"",
       {"char 97", "char 98", "ctrl", "key 90"},
       L"a",
       1},
      {"redo sets that text again",
       L"",
       {"char 97", "char 98", "ctrl", "key 90", "shift", "key 90"},
       L"a",
       1},
      {"Right at the end and Left at the start do nothing",
       L"ab",
       {"key 39", "key 36", "key 37"},
       L"ab",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clipboard is set again for every case. In the paste results, CR LF and a lone CR each
    // become one line break: "x\ny\nz" in plain text, or "x\\ny\\nz" in escaped text. That gives
    // carets of 3+5 = 8 and 4+7 = 11.
    app_.mClipboard = "x\r\ny\rz";
    auto prop = make(c.start);
    TextSpotPropEventListener listener(prop.get());
    // Selecting places the caret at the end of the text, as "ab" plus two typed characters ending
    // at caret 4 shows.
    listener.on_select(&prop->spot_holder());
    for (const std::string& step : c.steps) {
      std::istringstream in(step);
      std::string what;
      int n = 0;
      in >> what >> n;
      if (what == "key") listener.on_key_down(&prop->spot_holder(), n);
      if (what == "char") listener.on_char(&prop->spot_holder(), static_cast<wchar_t>(n));
      if (what == "ctrl") listener.set_ctrl_down(true);
      if (what == "shift") listener.set_shift_down(true);
    }
    EXPECT_EQ(skin()->get_text(kKey), c.stored) << "the caret is never stored";
    EXPECT_EQ(prop->caret_position(), c.caret);
    std::wstring shown = c.stored;
    shown.insert(static_cast<size_t>(c.caret), 1, L'_');
    // The expected text goes through the same TextSpot::set_text, so whatever that conversion does
    // applies equally to both sides of the comparison.
    TextSpot expected_spot;
    expected_spot.set_text(shown);
    EXPECT_EQ(prop->text_spot().text(), expected_spot.text()) << "the spot shows the caret";
  }
}

// The caret mark lives only in the spot: the skin's text never has it. After deselecting, the
// caret is -1 and typed characters are dropped.
TEST_F(TextSpotPropTest, SelectingShowsTheCaretOnlyInTheSpotAndDeselectingRemovesIt) {
  auto prop = make(L"hi");
  TextSpotPropEventListener listener(prop.get());
  listener.on_select(&prop->spot_holder());
  EXPECT_EQ(prop->text_spot().text(), L"hi_");
  EXPECT_EQ(skin()->get_text(kKey), L"hi") << "what a save would write";
  listener.on_deselect(&prop->spot_holder());
  EXPECT_EQ(prop->text_spot().text(), L"hi");
  EXPECT_EQ(prop->caret_position(), -1);
  listener.on_char(&prop->spot_holder(), L'x');
  EXPECT_EQ(skin()->get_text(kKey), L"hi") << "no caret: typing changes nothing";

  // A spot without a text key places no caret.
  prop->set_text_key("");
  listener.on_select(&prop->spot_holder());
  EXPECT_EQ(prop->caret_position(), -1);
}

// Take 0.25 s at 0.1 s per step: that is two whole steps of 2 characters, so 4 are shown. A time
// of zero, a negative time or NaN turns the effect off, and shown_chars becomes the largest int.
TEST_F(TextSpotPropTest, TypingEffectRevealsCharactersPerStepAndABadTimeShowsAll) {
  struct Case {
    const char* what;
    const char* time;
    float dt;
    int shown;
    bool done;
  };
  const Case cases[] = {
      {"2 characters per 0.1 s over 0.25 s", "0.1", 0.25f, 4, false},
      {"no time: off", "0", 0.25f, std::numeric_limits<int>::max(), true},
      {"a negative time: off", "-0.1", 0.25f, std::numeric_limits<int>::max(), true},
      {"not a number: off", "nan", 0.25f, std::numeric_limits<int>::max(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prop = make(L"hello world");
    set_property(*prop, "chars_per_time", "2");
    set_property(*prop, "time_appear", c.time);
    prop->update(c.dt);
    EXPECT_EQ(prop->shown_chars(), c.shown);
    EXPECT_EQ(prop->is_typing_done(), c.done);
  }
}

// Steps are counted by division, not one by one: a tiny step or a long time ends at once, the
// shown count stops at the text's length (11 here) and never overflows, and what is left of
// the time (at most one step) carries over to the next update.
TEST_F(TextSpotPropTest, TypingStepsAreCountedAtOnceAndStopAtTheTextsEnd) {
  // Take 0.15 then 0.1 at 0.1 s per step. The first update gives one step with 0.05 left. Adding
  // 0.1 makes 0.15, one more step, so 2×2 = 4 characters. A count of 2000000000 per step, taken
  // twice, would pass the int range, but it stops at 11.
  struct Case {
    const char* what;
    const char* per_step;
    const char* time;
    std::vector<float> updates;
    int shown;
  };
  constexpr float kHuge = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"exactly one step's time takes no step yet", "2", "0.1", {0.1f}, 0},
      {"the rest carries over", "2", "0.1", {0.15f, 0.1f}, 4},
      {"three steps' time over three updates", "1", "0.1", {0.1f, 0.1f, 0.1f}, 2},
      {"a step of 1e-10 s", "2", "1e-10", {0.25f}, 11},
      {"a step of 1e-6 s, many more steps than characters", "2", "0.000001", {0.25f}, 11},
      {"a long time", "2", "0.1", {1e30f}, 11},
      {"the largest time", "2", "0.1", {kHuge}, 11},
      {"an endless time, then more",
       "2",
       "0.1",
       {std::numeric_limits<float>::infinity(), 0.25f},
       11},
      {"a huge count per step", "2000000000", "0.1", {0.25f, 0.25f}, 11},
      {"no characters per step", "0", "1e-10", {kHuge}, 0},
      {"fewer than none per step", "-5", "0.1", {0.25f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prop = make(L"hello world");
    set_property(*prop, "chars_per_time", c.per_step);
    set_property(*prop, "time_appear", c.time);
    for (const float dt : c.updates) prop->update(dt);
    EXPECT_EQ(prop->shown_chars(), c.shown);
    EXPECT_EQ(prop->text_spot().shown_chars(), c.shown);
    // Typing is done exactly when all 11 characters are shown. A count of zero or a negative count
    // never finishes.
    EXPECT_EQ(prop->is_typing_done(), c.shown == 11);
  }
}

// Construction creates a text key that the skin lacks, with an empty text.
TEST_F(TextSpotPropTest, AMissingTextKeyIsCreatedEmpty) {
  TextSpotProp prop(&owner_, "root/other", "texts/missing", kCommonPropertyManagerId,
                    kLangPropertyManagerId);
  EXPECT_TRUE(skin()->text_exists("texts/missing"));
  EXPECT_EQ(prop.text_spot().text(), L"");
}

}  // namespace
}  // namespace vorna::tindra
