/*
 * Tests the edit widget in a focused field 200 by 20 with a fixed 6-pixel font, and a listener
 * that records Enter and can refuse one character or one whole text. A small script language
 * drives keys through the manager. Plain characters go to character input, ^X sends the control
 * code, and {name} presses and releases a key or holds and lets go of shift or control. The checks
 * cover undo grouping, word moves, selection, length and width limits, clipboard encoding, mouse
 * selection, scrolling, caret blinking and the pointer shape.
 */
#include <gtest/gtest.h>

#include "lark/widgets/EditWidget.h"
#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::FixedFont;
using testing::ManagerFixture;

class RecordingEditListener : public EditListener {
 public:
  void OnEditEnter(int, const std::wstring& text) override { mEntered.push_back(text); }
  // Refuses only mRefusedChar.
  bool AcceptChar(int, wchar_t c) override { return c != mRefusedChar; }
  // Refuses only an exact match with mRefusedText, and nothing while it is empty.
  bool AcceptText(int, const std::wstring& text) override {
    return mRefusedText.empty() || text != mRefusedText;
  }

  std::vector<std::wstring> mEntered;
  wchar_t mRefusedChar = 0;
  std::wstring mRefusedText;
};

// An edit field of 200 by 20 with the focus, in a font of 6-pixel characters.
class EditField : public ::testing::Test, public ManagerFixture {
 protected:
  void SetUp() override {
    edit = Own<EditWidget>(7, &listener);
    FixedFont font;
    edit->SetFont(&font);
    edit->Resize(0, 0, 200, 20);
    manager.AddWidget(edit);
    manager.SetFocus(edit);
  }

  // Types a script: plain characters are typed; {X} names a key and ^X a control character.
  void Type(const std::wstring& script) {
    static const std::pair<std::wstring, int> keys[] = {
        {L"L", KEYCODE_LEFT}, {L"R", KEYCODE_RIGHT},     {L"H", KEYCODE_HOME},
        {L"E", KEYCODE_END},  {L"B", KEYCODE_BACK},      {L"D", KEYCODE_DELETE},
        {L"Up", KEYCODE_UP},  {L"Enter", KEYCODE_RETURN}};
    for (size_t i = 0; i < script.size(); ++i) {
      // The character after the caret is mapped to its control code, so ^Z sends 'Z' - 'A' + 1 =
      // 26. A caret at the end of the script is typed as itself.
      if (script[i] == L'^' && i + 1 < script.size()) {
        manager.CharInput(wchar_t(script[++i] - L'A' + 1));
      } else if (script[i] == L'{') {
        const size_t end = script.find(L'}', i);
        const std::wstring name = script.substr(i + 1, end - i - 1);
        i = end;
        // Modifier names press or release only, so a modifier stays held across the keys between
        // its + and its - names.
        if (name == L"S+") manager.KeyDown(KEYCODE_SHIFT);
        if (name == L"S-") manager.KeyUp(KEYCODE_SHIFT);
        if (name == L"C+") manager.KeyDown(KEYCODE_CONTROL);
        if (name == L"C-") manager.KeyUp(KEYCODE_CONTROL);
        // Every other name presses and releases its key; a name not in the table sends nothing.
        for (const auto& [keyName, code] : keys) {
          if (name == keyName) {
            manager.KeyDown(code);
            manager.KeyUp(code);
          }
        }
      } else {
        manager.CharInput(script[i]);
      }
    }
  }

  RecordingEditListener listener;
  EditWidget* edit = nullptr;
};

TEST_F(EditField, KeyScripts) {
  struct Case {
    const wchar_t* what;
    std::wstring start;  // set and then deselected with End
    std::wstring script;
    std::wstring text;
    int cursor;
    int anchor;
  };
  const Case cases[] = {
      {L"typing is one undo step", L"", L"abc^Z", L"", 0, -1},
      {L"undo again redoes", L"", L"abc^Z^Z", L"abc", 3, -1},
      {L"backspaces are one undo step", L"abcd", L"{B}{B}^Z", L"abcd", 4, -1},
      {L"deletes at one place are one undo step", L"abcd", L"{H}{R}{R}{D}{D}^Z", L"abcd", 2, -1},
      {L"ctrl+left to the word start", L"hello world", L"{C+}{L}{C-}", L"hello world", 6, -1},
      {L"ctrl+right past the next space", L"hello world", L"{H}{C+}{R}{C-}", L"hello world", 6, -1},
      {L"ctrl+left over Cyrillic", L"\u043f\u0440\u0438 \u043c\u0438\u0440", L"{C+}{L}{C-}",
       L"\u043f\u0440\u0438 \u043c\u0438\u0440", 4, -1},
      {L"shift+right selects", L"abcdef", L"{H}{S+}{R}{R}{R}{S-}", L"abcdef", 3, 0},
      {L"left collapses a selection to its start", L"abcdef", L"{H}{S+}{R}{R}{S-}{L}", L"abcdef", 0,
       -1},
      {L"typing replaces the selection", L"abcdef", L"{H}{S+}{R}{R}{S-}x", L"xcdef", 1, -1},
      {L"an arrow up keeps the selection", L"abcdef", L"{H}{S+}{R}{R}{S-}{Up}", L"abcdef", 2, 0},
      {L"cut", L"abcdef", L"{H}{S+}{R}{R}{S-}^X", L"cdef", 0, -1},
      {L"backspace deletes the selection", L"abcdef", L"{S+}{L}{L}{S-}{B}", L"abcd", 4, -1},
      {L"a backspace character changes nothing", L"abc", L"\b", L"abc", 3, -1},
      {L"a character without width inserts nothing", L"abc", L"\x01", L"abc", 3, -1},
      {L"backspace at the start", L"abc", L"{H}{B}", L"abc", 0, -1},
  };
  for (const Case& c : cases) {
    // End puts the cursor at the end with no selection. Clearing the undo state and the last edit
    // position keeps the previous case from joining this case's first undo step. An anchor of -1
    // in the expectations means no selection.
    edit->SetText(c.start, true);
    Type(L"{E}");
    edit->mUndoText.clear();
    edit->mUndoCursor = edit->mUndoAnchor = 0;
    edit->mLastEditPosition = 0;
    Type(c.script);
    EXPECT_EQ(edit->mText, c.text) << c.what;
    EXPECT_EQ(edit->mCursor, c.cursor) << c.what;
    EXPECT_EQ(edit->mAnchor, c.anchor) << c.what;
  }
}

// SetText with false selects the whole text, anchor 0 to cursor 8, so the next character replaces
// it all.
TEST_F(EditField, SetTextSelectsEverythingSoTypingReplacesIt) {
  edit->SetText(L"old text", false);
  EXPECT_EQ(edit->mAnchor, 0);
  EXPECT_EQ(edit->mCursor, 8);
  Type(L"x");
  EXPECT_EQ(edit->mText, L"x");
}

// Five characters stop typing at "abcde". A width of 36 pixels allows six 6-pixel characters, so
// only x is added. With the limit font and 24 pixels, the text is cut to four characters and q is
// refused.
TEST_F(EditField, LimitsCutTheText) {
  edit->mMaxChars = 5;
  Type(L"abcdef");
  EXPECT_EQ(edit->mText, L"abcde");
  EXPECT_EQ(edit->mCursor, 5);
  edit->mMaxChars = -1;
  edit->mMaxWidth = 36;  // six characters
  Type(L"xyz");
  EXPECT_EQ(edit->mText, L"abcdex");
  // A limit font measures instead; its width of -1 falls back to the maximum width.
  FixedFont font;
  edit->SetFont(&font, &font);
  edit->mMaxWidth = 24;
  Type(L"q");
  EXPECT_EQ(edit->mText, L"abcd");
  EXPECT_EQ(edit->mCursor, 4);
}

// Copying keeps the selection, and a mask character copies as that mask. Paste takes text only up
// to the first line break, so "xy\rzw" gives "xy". In "a\tbc\nd" the tab has no width, b is
// refused and d lies past the newline.
TEST_F(EditField, ClipboardCopiesShownTextAndPastesOneLine) {
  edit->SetText(L"abcdef", true);
  Type(L"{H}{S+}{R}{R}{R}{S-}^C");
  EXPECT_EQ(app.mClipboard, "abc");
  EXPECT_EQ(edit->mAnchor, 0);  // copying keeps the selection

  edit->mMaskChar = L'*';
  Type(L"{E}{S+}{H}{S-}^C");
  EXPECT_EQ(app.mClipboard, "******");
  edit->mMaskChar = 0;

  app.mClipboard = "xy\rzw";
  edit->SetText(L"", true);
  Type(L"^V");
  EXPECT_EQ(edit->mText, L"xy");
  EXPECT_EQ(edit->mCursor, 2);

  // Refused and widthless characters are left out.
  listener.mRefusedChar = L'b';
  app.mClipboard = "a\tbc\nd";
  Type(L"^V");
  EXPECT_EQ(edit->mText, L"xyac");
}

TEST_F(EditField, TextOutsideAsciiSurvivesCopyAndPaste) {
  // Cyrillic (word characters here), accented letters and a character outside the basic plane.
  const std::wstring text = L"\u041f\u0440\u0438\u0432\u0435\u0442 caf\u00e9 \u00fcber \U0001F600";
  // The clipboard holds UTF-8, so the character outside the basic plane becomes four bytes, and
  // pasting decodes it back to the same string.
  edit->SetText(text, true);
  Type(L"^C");  // SetText selected everything
  EXPECT_EQ(app.mClipboard,
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9 "
            "\xC3\xBC"
            "ber \xF0\x9F\x98\x80");
  edit->SetText(L"", true);
  Type(L"^V");
  EXPECT_EQ(edit->mText, text);
  // Bytes that are not UTF-8 arrive as replacement characters.
  app.mClipboard =
      "a\xFF"
      "b";
  edit->SetText(L"", true);
  Type(L"^V");
  EXPECT_EQ(edit->mText, L"a\uFFFDb");
}

// Enter reports the current text. A refused text or character leaves both the text and the cursor
// unchanged.
TEST_F(EditField, ListenerSeesEnterAndCanRefuseTexts) {
  Type(L"ab{Enter}");
  EXPECT_EQ(listener.mEntered, std::vector<std::wstring>{L"ab"});
  listener.mRefusedText = L"abc";
  Type(L"c");
  EXPECT_EQ(edit->mText, L"ab");
  EXPECT_EQ(edit->mCursor, 2);
  listener.mRefusedChar = L'd';
  Type(L"d");
  EXPECT_EQ(edit->mText, L"ab");
}

// A double-click press selects the word under the press, 0 to 5. The release at x 50 selects
// "world", 6 to 11. After the plain press at x 2 puts the cursor at 0, the drag to x 26 ends at
// index 4.
TEST_F(EditField, DoubleClickSelectsTheWordUnderTheRelease) {
  edit->SetText(L"hello world", true);
  edit->MouseDown(20, 5, 0, 2);
  EXPECT_EQ(edit->mAnchor, 0);
  EXPECT_EQ(edit->mCursor, 5);
  edit->MouseUp(50, 5, 0, 2);
  EXPECT_EQ(edit->mAnchor, 6);
  EXPECT_EQ(edit->mCursor, 11);
  // A plain press and drag selects from the press to the pointer.
  edit->MouseDown(2, 5, 0, 1);
  EXPECT_EQ(edit->mCursor, 0);
  edit->MouseDrag(26, 5);
  edit->MouseUp(26, 5, 0, 1);
  EXPECT_EQ(edit->mAnchor, 0);
  EXPECT_EQ(edit->mCursor, 4);
}

// Boundaries fall at x 8, 14 and on every 6 pixels. Points past the end give the text length, 6.
TEST_F(EditField, IndexAtPointSplitsEachCharacterPastItsMiddle) {
  edit->SetText(L"abcdef", true);
  const std::pair<int, int> points[] = {{0, 0}, {7, 0}, {8, 1}, {13, 1}, {14, 2}, {100, 6}};
  for (auto [x, index] : points) EXPECT_EQ(edit->IndexAtPoint(x, 5), index) << x;
}

// After 20 characters in a 50-wide field, the view has scrolled so the cursor lies less than 42
// pixels past the first shown character. Home scrolls back to the start.
TEST_F(EditField, ScrollingKeepsTheCursorInView) {
  edit->Resize(0, 0, 50, 20);
  Type(L"abcdefghijklmnopqrst");
  EXPECT_GT(edit->mFirstShown, 0);
  const int shownWidth = (edit->mCursor - edit->mFirstShown) * 6;
  EXPECT_LT(shownWidth, 50 - 8);
  Type(L"{H}");
  EXPECT_EQ(edit->mFirstShown, 0);
}

// The caret starts shown and is hidden after 41 updates. Without the focus it is hidden and stays
// hidden however many updates pass.
TEST_F(EditField, CaretBlinksOnlyWithTheFocus) {
  EXPECT_TRUE(edit->mCaretShown);
  for (int i = 0; i < 41; ++i) manager.UpdateOnce();
  EXPECT_FALSE(edit->mCaretShown);
  manager.SetFocus(nullptr);
  EXPECT_FALSE(edit->mCaretShown);
  for (int i = 0; i < 100; ++i) manager.UpdateOnce();
  EXPECT_FALSE(edit->mCaretShown);
}

TEST_F(EditField, PointerShowsTheTextBeam) {
  manager.MouseMove(10, 10);
  manager.MouseMove(10, 100);
  EXPECT_EQ(app.mCursors, (std::vector<int>{CURSOR_TEXT, CURSOR_POINTER}));
}

// No font is ever set, yet the field handles character input and then Left, which puts the cursor
// at 0, and it ends up with a font.
TEST(EditWidgetFont, AKeyBeforeTheFirstDrawMakesTheDefaultFont) {
  testing::RecordingApp app;
  EditWidget edit(1, nullptr);
  edit.Resize(0, 0, 100, 20);
  edit.CharInput(L'a');
  edit.KeyDown(KEYCODE_LEFT);
  EXPECT_NE(edit.mFont, nullptr);
  EXPECT_EQ(edit.mCursor, 0);
}

}  // namespace
}  // namespace Lark
