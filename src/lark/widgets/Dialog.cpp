/*
 * Implements the dialog. The constructor builds one or two DialogButtons for the button mode, and
 * the label colours in the dialog's colour table are forwarded to them. The buttons are top-level
 * widgets of the manager rather than children of the dialog, so attaching, detaching and
 * reordering carry them along, and Resize places them in manager coordinates along the bottom.
 * NeededHeight measures the header, wrapped lines, footer and button row that Draw paints from the
 * top down. Presses and drags move the dialog within the manager's bounds, and a button release
 * stores the result that RunUntilResult waits for.
 */
#include "lark/widgets/Dialog.h"

#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/widgets/WidgetFont.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

namespace {
// RGB rows indexed by the enum below; the constructor loads them as the dialog's colour table.
constexpr int kDialogColors[7][3] = {
    {255, 255, 255},  // header
    {255, 255, 0},    // lines
    {255, 255, 255},  // footer
    {255, 255, 255},  // button label
    {255, 255, 255},  // button label while over
    {80, 80, 80},     // box fill
    {255, 255, 255},  // box outline
};
// SetColor also hands COLOR_BUTTON and COLOR_BUTTON_OVER to the buttons as their colours 0 and 1.
enum {
  COLOR_HEADER,
  COLOR_LINES,
  COLOR_FOOTER,
  COLOR_BUTTON,
  COLOR_BUTTON_OVER,
  COLOR_FILL,
  COLOR_OUTLINE
};

// Keeps v within [low, high]; low wins when the range is empty.
int Keep(int v, int low, int high) { return std::max(low, std::min(v, high)); }
}  // namespace

// The application starts as the dialog listener, and the button row is 24 pixels high when there
// is no button image.
Dialog::Dialog(Image* componentImage, Image* buttonImage, int dialogId, bool modal,
               const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int buttonMode)
    : mDialogListener(gAppBase),
      mComponentImage(componentImage),
      mDialogHeader(header),
      mDialogFooter(footer),
      mDialogLines(lines),
      mButtonMode(buttonMode),
      mButtonHeight(buttonImage != nullptr ? buttonImage->GetHeight() : 24),
      mId(dialogId),
      mIsModal(modal) {
  mTranslucent = true;
  mNotOpaque = true;
  mOverlayPriority = 1;
  // Each button gets the dialog as its listener, so OnButtonPress and OnButtonRelease receive the
  // button ids.
  auto makeButton = [&](int id, const std::wstring& label) {
    auto button = std::make_unique<DialogButton>(buttonImage, id, this);
    button->mLabel = label;
    return button;
  };
  // BUTTONS_FOOTER makes a single button labelled with the footer, and any other mode value makes
  // none. ID_OK equals ID_YES and ID_CANCEL equals ID_NO, so a result id is the same in both
  // two-button modes.
  if (buttonMode == BUTTONS_YES_NO) {
    mYesButton = makeButton(ID_YES, L"YES");
    mNoButton = makeButton(ID_NO, L"NO");
  } else if (buttonMode == BUTTONS_OK_CANCEL) {
    mYesButton = makeButton(ID_OK, L"OK");
    mNoButton = makeButton(ID_CANCEL, L"CANCEL");
  } else if (buttonMode == BUTTONS_FOOTER) {
    mYesButton = makeButton(ID_YES, footer);
  }
  // The buttons exist first: the label colours go on to them.
  SetColorTableRGB(kDialogColors, 7);
  // This goes through the overriding SetColor, so both buttons also get black labels in both
  // states.
  if (buttonImage == nullptr) {
    SetColor(COLOR_BUTTON, Color(0, 0, 0));
    SetColor(COLOR_BUTTON_OVER, Color(0, 0, 0));
  }
}

// Each button is taken out of its parent before its unique_ptr frees it, so the parent keeps no
// pointer to a freed widget.
Dialog::~Dialog() {
  // The buttons are top-level widgets while the dialog is attached.
  for (DialogButton* button : {mYesButton.get(), mNoButton.get()}) {
    if (button != nullptr && button->mParent != nullptr) button->mParent->RemoveWidget(button);
  }
}

// When the dialog is detached, or its manager has no application, the global application is used.
LarkAppBase* Dialog::App() const {
  return mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gAppBase;
}

// The header font is made on first use and kept until UseHeaderFont replaces it. NeededHeight and
// Draw both read it through here.
Font* Dialog::HeaderFont() {
  if (mHeaderFont == nullptr) mHeaderFont.reset(MakeWidgetFont(App(), 14, 0));
  return mHeaderFont.get();
}

Font* Dialog::LinesFont() {
  if (mLinesFont == nullptr) mLinesFont.reset(MakeWidgetFont(App(), 12, 0));
  return mLinesFont.get();
}

void Dialog::UseButtonFont(Font* font) {
  if (mYesButton) mYesButton->SetFont(font);
  if (mNoButton) mNoButton->SetFont(font);
}

// The dialog keeps its own duplicate. A null font empties the slot, so HeaderFont makes the
// default font again on its next call.
void Dialog::UseHeaderFont(Font* font) {
  mHeaderFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

void Dialog::UseBodyFont(Font* font) {
  mLinesFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

bool Dialog::IsModalDialog() { return mIsModal; }

// For example, SetColor(COLOR_BUTTON_OVER, c) stores c at index 4 and sets colour 1 on each
// button. Other indices stay with the dialog.
void Dialog::SetColor(int index, const Color& color) {
  Widget::SetColor(index, color);
  const int buttonIndex = index == COLOR_BUTTON ? 0 : index == COLOR_BUTTON_OVER ? 1 : -1;
  if (buttonIndex < 0) return;
  if (mYesButton) mYesButton->SetColor(buttonIndex, color);
  if (mNoButton) mNoButton->SetColor(buttonIndex, color);
}

// The buttons are added after the dialog's own attachment.
void Dialog::OnAttached(WidgetManager* manager) {
  Widget::OnAttached(manager);
  if (mYesButton) manager->AddWidget(mYesButton.get());
  if (mNoButton) manager->AddWidget(mNoButton.get());
}

// Without a manager, only the base call runs.
void Dialog::OnDetached(WidgetManager* manager) {
  Widget::OnDetached(manager);
  if (manager == nullptr) return;
  if (mYesButton) manager->RemoveWidget(mYesButton.get());
  if (mNoButton) manager->RemoveWidget(mNoButton.get());
}

// Keeps both buttons in front of the dialog whenever its stacking order changes.
void Dialog::OnOrderChanged() {
  if (mManager == nullptr) return;
  if (mYesButton) mManager->PlaceInFront(mYesButton.get(), this);
  if (mNoButton) mManager->PlaceInFront(mNoButton.get(), this);
}

void Dialog::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  LayoutButtons();
}

// With a width of 300, content insets of 24, no frame insets, no side padding and a spacing of 8:
// inner = 252, each button is (252 - 8) / 2 = 122 wide, and the second starts 130 pixels right of
// the first. mX and mY are added because the buttons are top-level widgets.
void Dialog::LayoutButtons() {
  if (!mYesButton) return;
  const int left = mX + mFrameInsets.mLeft + mContentInsets.mLeft;
  const int inner = mWidth - mContentInsets.mRight - mFrameInsets.mRight - mFrameInsets.mLeft -
                    mContentInsets.mLeft;
  const int y = mY + mHeight - mContentInsets.mBottom - mFrameInsets.mBottom - mButtonHeight;
  if (mNoButton) {
    const int width = (inner - 2 * mButtonSidePadding - mButtonHorzSpacing) / 2;
    mYesButton->Resize(left + mButtonSidePadding, y, width, mButtonHeight);
    mNoButton->Resize(left + mButtonSidePadding + width + mButtonHorzSpacing, y, width,
                      mButtonHeight);
  } else {
    mYesButton->Resize(left, y, inner, mButtonHeight);
  }
}

// With the default insets and no texts, one button 24 high gives 96 + 24 + 8 = 128. An 8-pixel gap
// is added before the footer and before the buttons only when something comes above them. The
// footer is not counted when it serves as the button label.
int Dialog::NeededHeight(int width) {
  int height =
      mContentInsets.mTop + mContentInsets.mBottom + mFrameInsets.mTop + mFrameInsets.mBottom;
  bool somethingBefore = false;
  if (!mDialogHeader.empty()) {
    height += HeaderFont()->GetHeight() - HeaderFont()->AscentPadding();
    somethingBefore = true;
  }
  if (!mDialogLines.empty()) {
    if (!mDialogHeader.empty()) height += mSpaceAfterHeader;
    Graphics measure;
    measure.SetFont(LinesFont());
    height += WrappedTextHeight(&measure,
                                width - mContentInsets.mRight - mContentInsets.mLeft -
                                    mFrameInsets.mRight - mFrameInsets.mLeft - 4,
                                mDialogLines, LinesFont()->LineSpacing() + mLineSpacingOffset);
    somethingBefore = true;
  }
  if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
    if (somethingBefore) height += 8;
    height += HeaderFont()->LineSpacing();
    somethingBefore = true;
  }
  if (mYesButton) {
    if (somethingBefore) height += 8;
    height += mButtonHeight + 8;
  }
  return height;
}

// Without a component image, a box is drawn inset by 12 pixels. A half-transparent shadow strip is
// drawn along its right and bottom edges.
void Dialog::Draw(Graphics* g) {
  if (mComponentImage != nullptr) {
    g->DrawImageNinePatch(Rect(mFrameInsets.mLeft, mFrameInsets.mTop,
                               mWidth - mFrameInsets.mLeft - mFrameInsets.mRight,
                               mHeight - mFrameInsets.mTop - mFrameInsets.mBottom),
                          mComponentImage);
  } else {
    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
    g->SetColor(GetColor(COLOR_FILL));
    g->FillRect(13, 13, mWidth - 26, mHeight - 26);
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
    g->FillRect(24, mHeight - 12, mWidth - 24, 12);
  }
  int y = mFrameInsets.mTop + mContentInsets.mTop;
  if (!mDialogHeader.empty()) {
    Font* font = HeaderFont();
    // y turns from the content top into the header baseline. After drawing, it moves back to the
    // header's bottom plus the header spacing.
    y = y - font->AscentPadding() + font->Ascent();
    g->SetFont(font);
    g->SetColor(GetColor(COLOR_HEADER));
    DrawCenteredText(g, y, mDialogHeader);
    y = y - font->Ascent() + font->GetHeight() + mSpaceAfterHeader;
  }
  if (!mDialogLines.empty()) {
    Font* font = LinesFont();
    g->SetFont(font);
    g->SetColor(GetColor(COLOR_LINES));
    // DrawWrappedText returns the height it used. The 2-pixel margin on each side matches the 4
    // pixels that NeededHeight subtracts.
    y += DrawWrappedText(g,
                         Rect(mFrameInsets.mLeft + mContentInsets.mLeft + 2, y,
                              mWidth - mContentInsets.mRight - mFrameInsets.mLeft -
                                  mContentInsets.mLeft - mFrameInsets.mRight - 4,
                              0),
                         mDialogLines, font->LineSpacing() + mLineSpacingOffset, mTextAlign);
  }
  // A footer that labels the button is not drawn here. Otherwise its baseline sits one header line
  // spacing plus 8 pixels below the lines.
  if (mButtonMode != BUTTONS_FOOTER && !mDialogFooter.empty()) {
    Font* font = HeaderFont();
    y += font->LineSpacing() + 8;
    g->SetFont(font);
    g->SetColor(GetColor(COLOR_FOOTER));
    DrawCenteredText(g, y, mDialogFooter);
  }
}

// Only a single click starts a drag. The grab point is kept in dialog coordinates.
void Dialog::MouseDown(int x, int y, int, int clicks) {
  if (clicks != 1) return;
  if (LarkAppBase* app = App()) app->SetCursor(CURSOR_DRAGGING);
  mDragging = true;
  mDragMouseX = x;
  mDragMouseY = y;
}

void Dialog::MouseDrag(int x, int y) {
  if (!mDragging || mManager == nullptr) return;
  // Example: the dialog is at x 100, the manager is 400 wide and the dialog 300 wide, so x may
  // range from -8 to 108. Grabbed at 50 and dragged to 70, wantX is 120 and newX is 108. The grab
  // point becomes 50 + 12 = 62, which is where the pointer now sits on the moved dialog.
  const int wantX = mX + x - mDragMouseX;
  const int wantY = mY + y - mDragMouseY;
  const int newX = Keep(wantX, -8, mManager->mWidth - mWidth + 8);
  const int newY = Keep(wantY, -8, mManager->mHeight - mHeight + 8);
  // Where the clamp stopped the dialog, the grab point slides so the pointer stays on it.
  mDragMouseX = Keep(mDragMouseX - (newX - wantX), 8, mWidth - 9);
  mDragMouseY = Keep(mDragMouseY - (newY - wantY), 8, mHeight - 9);
  Move(newX, newY);
}

// Only a drag the dialog started restores the pointer cursor.
void Dialog::MouseUp(int, int, int, int) {
  if (!mDragging) return;
  if (LarkAppBase* app = App()) app->SetCursor(CURSOR_POINTER);
  mDragging = false;
}

void Dialog::OnButtonPress(int id) {
  if (mDialogListener != nullptr) mDialogListener->OnDialogButtonPress(mId, id);
}

// Storing the id here is what ends the RunUntilResult loop.
void Dialog::OnButtonRelease(int id) {
  mResult = id;
  if (mDialogListener != nullptr) mDialogListener->OnDialogButtonRelease(mId, id);
}

// The loop stops when there is no application, when the dialog has left the manager, when a result
// is set, or when an application step returns false.
int Dialog::RunUntilResult(bool autoRemove) {
  LarkAppBase* app = App();
  while (app != nullptr && mManager != nullptr && mResult == kNoResult &&
         app->UpdateAppStep(nullptr)) {
  }
  // Closing may destroy the dialog.
  const int result = mResult;
  if (autoRemove && app != nullptr) app->CloseDialog(mId);
  return result;
}

}  // namespace Lark
