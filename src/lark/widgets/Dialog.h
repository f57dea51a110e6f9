#pragma once
// A framed message box: a header, word-wrapped lines, a footer and zero, one or two buttons. It
// can be dragged, can be modal, and reports its buttons to a dialog listener (normally the
// application, which creates, shows and removes dialogs by id).
#include <memory>
#include <string>

#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/ButtonWidget.h"
#include "lark/widgets/DialogListener.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class Font;

struct Insets {
  int mLeft = 0;
  int mTop = 0;
  int mRight = 0;
  int mBottom = 0;
};

class Dialog : public Widget, public ButtonListener {
 public:
  enum ButtonMode { BUTTONS_YES_NO = 1, BUTTONS_OK_CANCEL = 2, BUTTONS_FOOTER = 3 };
  enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
  static constexpr int kNoResult = 2147483647;

  Dialog(Image* componentImage, Image* buttonImage, int dialogId, bool modal,
         const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
         int buttonMode);
  ~Dialog() override;

  // Copies of the font go to both buttons.
  virtual void UseButtonFont(Font* font);
  virtual void UseHeaderFont(Font* font);
  virtual void UseBodyFont(Font* font);
  virtual int NeededHeight(int width);
  virtual bool IsModalDialog();
  // Runs application steps until a button is clicked or the dialog leaves the tree; with
  // autoRemove the application then closes it. Returns the clicked button's id (kNoResult when
  // none was clicked).
  virtual int RunUntilResult(bool autoRemove);

  void Draw(Graphics* g) override;
  void Resize(int x, int y, int width, int height) override;
  void SetColor(int index, const Color& color) override;
  void OnAttached(WidgetManager* manager) override;
  void OnDetached(WidgetManager* manager) override;
  void OnOrderChanged() override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y, int button, int clicks) override;

  void OnButtonPress(int id) override;
  void OnButtonRelease(int id) override;

  DialogListener* mDialogListener;
  Image* mComponentImage;
  std::unique_ptr<DialogButton> mYesButton;
  std::unique_ptr<DialogButton> mNoButton;
  std::wstring mDialogHeader;
  std::wstring mDialogFooter;
  std::wstring mDialogLines;
  int mButtonMode;
  std::unique_ptr<Font> mHeaderFont;
  std::unique_ptr<Font> mLinesFont;
  int mTextAlign = 0;
  int mLineSpacingOffset = 0;
  int mButtonHeight;
  Insets mFrameInsets;                    // the component image or the box is drawn inside them
  Insets mContentInsets{24, 24, 24, 24};  // the texts and buttons sit inside them
  int mSpaceAfterHeader = 10;
  bool mDragging = false;
  int mDragMouseX = 0;
  int mDragMouseY = 0;
  int mId;
  bool mIsModal;
  int mResult = kNoResult;
  int mButtonHorzSpacing = 8;
  int mButtonSidePadding = 0;

 protected:
  LarkAppBase* App() const;
  Font* HeaderFont();
  Font* LinesFont();
  void LayoutButtons();
};

}  // namespace Lark
