#pragma once
// A one-line text field: a cursor and a selection, keyboard editing with word-wise movement, mouse
// selection with double-click word selection, copy, cut and paste through the application's
// clipboard, a one-step undo, a mask character for hidden input, limits on the number of
// characters and on the width, and horizontal scrolling that keeps the cursor in view.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/widgets/EditListener.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class Font;
class LarkAppBase;

class EditWidget : public Widget {
 public:
  EditWidget(int id, EditListener* listener);
  ~EditWidget() override;

  // The editing engine; exactly one of key and character is non-zero.
  virtual void EditKey(int key, wchar_t character);
  // Selects the word at the cursor.
  virtual void SelectWord();
  // Keeps a copy of the font; with a limit font, a copy of it becomes the only width limit.
  virtual void SetFont(Font* font, Font* limitFont = nullptr);
  // The whole new text ends up selected.
  virtual void SetText(const std::wstring& text, bool resetScroll);
  virtual bool IsWordChar(wchar_t character);
  virtual int IndexAtPoint(int x, int y);
  virtual void ScrollToCursor(bool bigJump);

  void Invalidate() override;
  void Update() override;
  void Draw(Graphics* g) override;
  void Resize(int x, int y, int width, int height) override;
  bool AcceptsFocus() override;
  void GotFocus() override;
  void LostFocus() override;
  void CharInput(wchar_t character) override;
  void KeyDown(int key) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;

  // The text must fit the width (or, when that is not above 0, the maximum width) in a copy of
  // the font.
  void AddWidthLimit(Font* font, int width);
  // The text as drawn: the mask character once per character when one is set.
  const std::wstring& GetShownText();
  bool HasSelection() const { return mAnchor != -1 && mAnchor != mCursor; }
  // The default font is made on first use, by a key or by a draw.
  Font* GetFont();

  int mId;
  std::wstring mText;
  std::wstring mMaskedText;
  std::unique_ptr<Font> mFont;
  std::vector<std::pair<std::unique_ptr<Font>, int>> mWidthLimits;
  EditListener* mListener;
  bool mCaretShown = false;
  bool mShowSelectionWithoutFocus = false;
  bool mWordDrag = false;
  int mCursor = 0;
  int mAnchor = -1;
  int mBlinkCounter = 0;
  int mBlinkPeriod = 40;
  int mFirstShown = 0;
  int mMaxChars = -1;
  int mMaxWidth = -1;
  wchar_t mMaskChar = 0;
  std::wstring mUndoText;
  int mUndoCursor = 0;
  int mUndoAnchor = 0;
  int mLastEditPosition = 0;

 private:
  LarkAppBase* App() const;
  // The width of the shown characters [0, end).
  int ShownWidth(int end);
  // Removes the selection, puts the cursor at its start and drops the anchor.
  void DeleteSelection();
  // Cuts characters off the end while the text is wider than the limit in the font.
  void FitWidth(Font* font, int limit);
};

}  // namespace Lark
