/*
 * Implements a single-line text field. The text is held with a cursor index and an anchor, where
 * -1 means there is no selection. Every typed character and every accepted key goes through
 * EditKey. EditKey edits the text, cuts it to the character and width limits, clamps the cursor
 * and anchor, and scrolls. It then offers the text to the listener, which can undo the whole step.
 * Edits that are accepted and changed keep a one-step undo. Hit tests, scrolling and drawing all
 * work on the shown text, which is mask characters when a mask is set, from mFirstShown onward.
 * While the field has focus, Update blinks the caret.
 */
#include "lark/widgets/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetFont.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Text.h"

namespace Lark {

void EditListener::OnEditEnter(int, const std::wstring&) {}
bool EditListener::AcceptKey(int, int) { return true; }
bool EditListener::AcceptChar(int, wchar_t) { return true; }
bool EditListener::AcceptText(int, const std::wstring&) { return true; }

namespace {
// Draw reads indices 0 to 4 through GetColor. The alpha of colour 0 also decides how Invalidate
// marks the field.
constexpr int kColors[5][3] = {
    {255, 255, 255},  // background
    {0, 0, 0},        // outline
    {0, 0, 0},        // text
    {0, 0, 0},        // selection and caret
    {255, 255, 255},  // selected text
};
// Control characters of the editing keys, as typed with Ctrl.
constexpr wchar_t kCopy = 3;
constexpr wchar_t kPaste = 22;
constexpr wchar_t kCut = 24;
constexpr wchar_t kUndo = 26;
}  // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mListener(listener) {
  SetColorTableRGB(kColors, 5);
}

EditWidget::~EditWidget() = default;

LarkAppBase* EditWidget::App() const {
  return mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gAppBase;
}

Font* EditWidget::GetFont() {
  if (mFont == nullptr) mFont.reset(MakeWidgetFont(App(), 10, 0));
  return mFont.get();
}

// The masked copy is rebuilt only when its length differs from the text. The returned reference is
// the text itself when there is no mask.
const std::wstring& EditWidget::GetShownText() {
  if (mMaskChar == 0) return mText;
  if (mMaskedText.size() != mText.size()) mMaskedText.assign(mText.size(), mMaskChar);
  return mMaskedText;
}

// The pixel width of the first end shown characters, with end clamped to the text; for example,
// ShownWidth(-3) is 0.
int EditWidget::ShownWidth(int end) {
  const std::wstring& shown = GetShownText();
  end = std::clamp(end, 0, int(shown.size()));
  return GetFont()->TextWidth(shown.substr(0, size_t(end)));
}

// Letters, digits, underscore and one further code range count as word characters for Ctrl+arrow
// moves and word selection.
bool EditWidget::IsWordChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         c == L'_' || (c >= 0x410 && c <= 0x44F);
}

// Setting a font drops all width limits. A limit font is added with width -1, which EditKey
// replaces with mMaxWidth.
void EditWidget::SetFont(Font* font, Font* limitFont) {
  mFont.reset(font != nullptr ? font->Duplicate() : nullptr);
  mWidthLimits.clear();
  if (limitFont != nullptr) AddWidthLimit(limitFont, -1);
}

// Each limit keeps its own duplicate of the font, so font must not be null.
void EditWidget::AddWidthLimit(Font* font, int width) {
  mWidthLimits.emplace_back(std::unique_ptr<Font>(font->Duplicate()), width);
}

// Needs a selection. For example, cursor 7 and anchor 3 erase four characters from index 3 and
// leave the cursor at 3.
void EditWidget::DeleteSelection() {
  const int start = std::min(mCursor, mAnchor);
  const int count = std::abs(mCursor - mAnchor);
  mText.erase(size_t(start), size_t(count));
  mCursor = start;
  mAnchor = -1;
}

// Drops characters from the end until the text fits, or until it is empty.
void EditWidget::FitWidth(Font* font, int limit) {
  while (!mText.empty() && font->TextWidth(mText) > limit) mText.pop_back();
}

void EditWidget::EditKey(int key, wchar_t character) {
  // Backspace works as a key only; Shift and Ctrl alone do nothing.
  if (character == 8) return;
  if (character == 0 && (key == KEYCODE_SHIFT || key == KEYCODE_CONTROL)) return;
  Font* font = GetFont();
  const bool shift = mManager != nullptr && mManager->IsKeyDown(KEYCODE_SHIFT);
  const bool ctrl = mManager != nullptr && mManager->IsKeyDown(KEYCODE_CONTROL);
  // A selection survives the step only while Shift is held, unless a branch below keeps it.
  bool clearSelection = !shift;
  bool changed = false;
  // Shift starts the selection at the cursor as it was before the move.
  if (shift && mAnchor == -1) mAnchor = mCursor;
  // This snapshot is restored when the listener rejects the step, and it becomes the undo state
  // when the step changed the text.
  const std::wstring oldText = mText;
  const int oldCursor = mCursor;
  const int oldAnchor = mAnchor;
  const int length = int(mText.size());

  // Copying reads the shown text, so a masked field copies mask characters.
  if (character == kCopy || character == kCut) {
    if (HasSelection()) {
      const std::wstring& shown = GetShownText();
      const int start = std::min(mCursor, mAnchor);
      const std::wstring part = shown.substr(size_t(start), size_t(std::abs(mCursor - mAnchor)));
      if (LarkAppBase* app = App()) app->CopyToClipboard(platform::wide_to_utf8(part));
      if (character == kCopy) {
        clearSelection = false;
      } else {
        DeleteSelection();
        changed = true;
      }
    }
  } else if (character == kPaste) {
    LarkAppBase* app = App();
    const std::wstring pasted =
        app != nullptr ? platform::utf8_to_wide(app->GetClipboardText()) : std::wstring();
    // A paste stops at the first line break. Characters with no glyph, or refused by the listener,
    // are dropped, and the rest replace any selection.
    if (!pasted.empty()) {
      std::wstring accepted;
      for (wchar_t c : pasted) {
        if (c == L'\r' || c == L'\n') break;
        if (font->GlyphWidth(c) != 0 && (mListener == nullptr || mListener->AcceptChar(mId, c))) {
          accepted += c;
        }
      }
      if (HasSelection()) DeleteSelection();
      mText.insert(size_t(std::clamp(mCursor, 0, int(mText.size()))), accepted);
      mCursor += int(accepted.size());
      changed = true;
    }
  } else if (character == kUndo) {
    // Undo swaps the current and saved states, so a second undo restores the edit. The edit-run
    // marker is reset so that the next keystroke starts a new undo step.
    mLastEditPosition = -1;
    std::swap(mText, mUndoText);
    std::swap(mCursor, mUndoCursor);
    std::swap(mAnchor, mUndoAnchor);
    clearSelection = false;
  } else {
    switch (key) {
      // Consecutive Backspaces share one undo step. Cursor 5 sets the marker to 3, and the next
      // press, from 4 = 3 + 1, does not count as a change. A cursor taken below zero here is
      // clamped after the switch.
      case KEYCODE_BACK:
        if (mText.empty()) break;
        if (HasSelection()) {
          DeleteSelection();
          changed = true;
        } else {
          if (mCursor > 0) mText.erase(size_t(mCursor - 1), 1);
          --mCursor;
          mAnchor = -1;
          if (oldCursor != mLastEditPosition + 1) changed = true;
          mLastEditPosition = oldCursor - 2;
        }
        break;
      case KEYCODE_RETURN:
        if (mListener != nullptr) mListener->OnEditEnter(mId, mText);
        break;
      case KEYCODE_END: mCursor = length; break;
      case KEYCODE_HOME: mCursor = 0; break;
      case KEYCODE_LEFT: {
        const std::wstring& shown = GetShownText();
        // Ctrl+Left skips non-word characters and then word characters, which stops at the start
        // of a word.
        if (ctrl) {
          if (mCursor > 0) {
            while (mCursor > 0 && !IsWordChar(shown[size_t(mCursor - 1)])) --mCursor;
            while (mCursor > 0 && IsWordChar(shown[size_t(mCursor - 1)])) --mCursor;
          }
        } else if (!shift && mAnchor != -1) {
          // Left without Shift collapses a selection to its left end.
          mCursor = std::min(mCursor, mAnchor);
        } else {
          --mCursor;
        }
        break;
      }
      case KEYCODE_RIGHT: {
        const std::wstring& shown = GetShownText();
        // Ctrl+Right stops on the last non-word character before the next word, and the step below
        // takes one more.
        if (ctrl) {
          while (mCursor < length - 1 && IsWordChar(shown[size_t(mCursor + 1)])) ++mCursor;
          while (mCursor < length - 1 && !IsWordChar(shown[size_t(mCursor + 1)])) ++mCursor;
        }
        if (!shift && mAnchor != -1) {
          mCursor = std::max(mCursor, mAnchor);
        } else {
          ++mCursor;
        }
        break;
      }
      case KEYCODE_DELETE:
        if (mText.empty()) break;
        if (HasSelection()) {
          DeleteSelection();
          changed = true;
        } else {
          if (mCursor >= 0 && mCursor < length) mText.erase(size_t(mCursor), 1);
          // Repeated Deletes at one position share one undo step.
          if (mCursor != mLastEditPosition) changed = true;
          mLastEditPosition = mCursor;
        }
        break;
      default:
        // Inserting needs a character whose glyph has width, and the listener's consent.
        if (character != 0 && font->GlyphWidth(character) > 0 &&
            (mListener == nullptr || mListener->AcceptChar(mId, character))) {
          if (HasSelection()) {
            DeleteSelection();
            mText.insert(size_t(mCursor), 1, character);
            changed = true;
          } else {
            mCursor = std::clamp(mCursor, 0, int(mText.size()));
            mText.insert(size_t(mCursor), 1, character);
            // Typing continues an undo run while each character goes right after the last one.
            // Inserting at 2 sets the marker to 2, and the next insertion at 3 continues the run.
            if (mCursor != mLastEditPosition + 1) changed = true;
            mLastEditPosition = mCursor;
          }
          ++mCursor;
          mAnchor = -1;
          ScrollToCursor(false);
        } else {
          // A key that inserts nothing leaves the selection as it is.
          clearSelection = false;
        }
        break;
    }
  }

  // The character limit is applied first. Then the text must fit each limit font at its own width,
  // or at mMaxWidth when that width is not positive. Without limit fonts, the field font must fit
  // mMaxWidth.
  if (mMaxChars >= 0 && int(mText.size()) > mMaxChars) mText.resize(size_t(mMaxChars));
  if (mWidthLimits.empty()) {
    if (mMaxWidth > 0) FitWidth(font, mMaxWidth);
  } else {
    for (auto& [limitFont, width] : mWidthLimits) {
      const int limit = width > 0 ? width : mMaxWidth;
      if (limit > 0) FitWidth(limitFont.get(), limit);
    }
  }
  const int newLength = int(mText.size());
  mCursor = std::clamp(mCursor, 0, newLength);
  // A cut text may leave the other end of the selection past its end.
  if (mAnchor > newLength) mAnchor = newLength;
  // A moved cursor restarts the blink with the caret visible.
  if (mCursor != oldCursor) {
    mBlinkCounter = 0;
    mCaretShown = true;
  }
  ScrollToCursor(true);
  // An anchor equal to the cursor is an empty selection and is dropped.
  if (clearSelection || mAnchor == mCursor) mAnchor = -1;

  // The listener sees the text after trimming. A refusal restores the text, cursor and anchor, and
  // leaves the undo state as it was.
  if (mListener != nullptr && !mListener->AcceptText(mId, mText)) {
    mText = oldText;
    mCursor = oldCursor;
    mAnchor = oldAnchor;
  } else if (changed) {
    mUndoText = oldText;
    mUndoCursor = oldCursor;
    mUndoAnchor = oldAnchor;
  }
  Invalidate();
}

// Selects the word around the cursor. For example, in "ab cd" with the cursor at 3, the anchor
// stays at 3 and the cursor ends at 5, selecting "cd". A cursor at the end selects nothing.
void EditWidget::SelectWord() {
  const std::wstring& shown = GetShownText();
  const int length = int(shown.size());
  if (mCursor < 0 || mCursor >= length) return;
  mAnchor = mCursor;
  while (mAnchor > 0 && IsWordChar(shown[size_t(mAnchor - 1)])) --mAnchor;
  while (mCursor < length - 1 && IsWordChar(shown[size_t(mCursor + 1)])) ++mCursor;
  if (mCursor < length) ++mCursor;
}

// The cursor goes to the end with the anchor at 0, so the whole text is selected.
void EditWidget::SetText(const std::wstring& text, bool resetScroll) {
  mText = text;
  mCursor = int(mText.size());
  mAnchor = 0;
  if (resetScroll) {
    mFirstShown = 0;
  } else {
    ScrollToCursor(true);
  }
  Invalidate();
}

// y is not used. The result is an index into the whole text and counts the characters from
// mFirstShown whose midpoint plus 5 pixels is at or left of x. Example: with a 10-pixel first
// character, x 9 gives mFirstShown and x 10 gives one more.
int EditWidget::IndexAtPoint(int x, int) {
  const std::wstring& shown = GetShownText();
  Font* font = GetFont();
  int result = 0;
  const int first = std::clamp(mFirstShown, 0, int(shown.size()));
  int before = 0;  // the width of the shown characters [first, i)
  for (int i = first; i < int(shown.size()); ++i) {
    const int through = font->TextWidth(shown.substr(size_t(first), size_t(i - first + 1)));
    // Prefix widths only grow, so no later character can be left of the point either.
    if (x < (before + through) / 2 + 5) break;
    result = i + 1;
    before = through;
  }
  return result;
}

// First scrolls left until the cursor is at or after mFirstShown. Then it scrolls right while the
// cursor lies 8 or more pixels short of the right edge. Edits use steps of 10, and moves use steps
// of 1. Until a font is set, only the left scroll runs.
void EditWidget::ScrollToCursor(bool bigJump) {
  const int step = bigJump ? 10 : 1;
  while (mCursor < mFirstShown) {
    mFirstShown = std::max(0, mFirstShown - step);
    Invalidate();
  }
  if (mFont == nullptr) return;
  const int last = int(GetShownText().size()) - 1;
  const int cursorWidth = ShownWidth(mCursor);
  while (mWidth >= 9 && mFirstShown < last && cursorWidth - ShownWidth(mFirstShown) >= mWidth - 8) {
    mFirstShown = std::min(mFirstShown + step, last);
    Invalidate();
  }
}

// An opaque background covers the box, so a plain invalidate is enough. Otherwise the widgets that
// overlap it are marked as well.
void EditWidget::Invalidate() {
  if (GetColor(0).mAlpha == 255) {
    Widget::Invalidate();
  } else {
    InvalidateWithOverlaps();
  }
}

void EditWidget::Update() {
  Widget::Update();
  if (!mHasFocus) return;
  // The caret changes state once every mBlinkPeriod + 1 updates.
  if (++mBlinkCounter > mBlinkPeriod) {
    // The blink changes the box alone: only its part of the screen is drawn again.
    if (mManager != nullptr && mVisible) {
      const Point at = AbsolutePosition();
      mManager->InvalidateArea(Rect(at.mX, at.mY, mWidth, mHeight));
    } else {
      Invalidate();
    }
    mBlinkCounter = 0;
    mCaretShown = !mCaretShown;
  }
}

void EditWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  ScrollToCursor(false);
}

bool EditWidget::AcceptsFocus() { return true; }

void EditWidget::GotFocus() {
  Widget::GotFocus();
  mCaretShown = true;
  mBlinkCounter = 0;
  Invalidate();
}

void EditWidget::LostFocus() {
  Widget::LostFocus();
  mCaretShown = false;
  Invalidate();
}

void EditWidget::CharInput(wchar_t character) { EditKey(0, character); }

void EditWidget::KeyDown(int key) {
  // Letters arrive as characters.
  const bool letter = key >= 'A' && key <= 'Z';
  if (!letter && (mListener == nullptr || mListener->AcceptKey(mId, key))) EditKey(key, 0);
  Widget::KeyDown(key);
}

void EditWidget::MouseEnter() {
  if (LarkAppBase* app = App()) app->SetCursor(CURSOR_TEXT);
}

void EditWidget::MouseLeave() {
  if (LarkAppBase* app = App()) app->SetCursor(CURSOR_POINTER);
}

void EditWidget::MouseDown(int x, int y, int, int clicks) {
  mAnchor = -1;
  mCursor = IndexAtPoint(x, y);
  // A multiple click selects a word and marks a word drag, so MouseUp selects the word under the
  // release point instead.
  if (clicks > 1) {
    mWordDrag = true;
    SelectWord();
  }
  Invalidate();
  ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y) {
  // A drag extends the selection from where the press left the cursor.
  if (mAnchor == -1) mAnchor = mCursor;
  mCursor = IndexAtPoint(x, y);
  Invalidate();
  ScrollToCursor(false);
}

void EditWidget::MouseUp(int x, int y, int, int) {
  // A press and release at one index leaves no selection.
  if (mAnchor == mCursor) mAnchor = -1;
  if (mWordDrag) {
    mAnchor = -1;
    mCursor = IndexAtPoint(x, y);
    mWordDrag = false;
    SelectWord();
  }
  Invalidate();
}

// The text is drawn twice. The first pass draws all of it in the text colour inside a 4-pixel
// margin. The second pass redraws it clipped to the highlighted span, over the highlight fill, in
// the selected-text colour.
void EditWidget::Draw(Graphics* g) {
  Font* font = GetFont();
  g->SetFont(font);
  g->SetColor(GetColor(0));
  g->FillRect(0, 0, mWidth, mHeight);
  const bool showSelection = mHasFocus || mShowSelectionWithoutFocus;
  const std::wstring& shown = GetShownText();
  const int first = std::clamp(mFirstShown, 0, int(shown.size()));
  const std::wstring line = shown.substr(size_t(first));
  const int top = (mHeight - font->GetHeight()) / 2;
  const int baseline = top + font->Ascent();

  Graphics text(*g);
  text.ClipRect(4, 0, mWidth - 8, mHeight);
  text.SetColor(GetColor(2));
  text.DrawString(line, 4, baseline);

  // The highlighted span: the selection, or the 2-pixel caret right of the cursor.
  const int firstWidth = ShownWidth(first);
  int cursorEnd = ShownWidth(mCursor) - firstWidth;
  const int caretEnd = cursorEnd + 2;
  int otherEnd = HasSelection() ? ShownWidth(mAnchor) - firstWidth : caretEnd;
  // With no selection and the caret in its hidden phase, both ends meet, so the span is empty.
  if (!mCaretShown) cursorEnd = caretEnd;
  // Both ends are kept within the inner width, so the span never passes the right margin.
  cursorEnd = std::clamp(cursorEnd, 0, std::max(0, mWidth - 8));
  otherEnd = std::clamp(otherEnd, 0, std::max(0, mWidth - 8));
  const int low = std::min(cursorEnd, otherEnd);
  Graphics span(*g);
  span.ClipRect(low + 4, top, std::abs(cursorEnd - otherEnd), font->GetHeight());
  if (showSelection) {
    span.SetColor(GetColor(3));
    span.FillRect(low + 4, top, std::abs(cursorEnd - otherEnd), font->GetHeight());
    span.SetColor(GetColor(4));
  } else {
    span.SetColor(GetColor(2));
  }
  span.DrawString(line, 4, baseline);

  g->SetColor(GetColor(1));
  g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

}  // namespace Lark
