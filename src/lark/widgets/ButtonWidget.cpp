/*
 * Draws a push button and turns pointer events into ButtonListener calls. The mouse handlers and
 * Update keep mOverAlpha, the strength of the over face, which Draw uses to cross-fade between the
 * normal and over faces. Draw picks a bevelled frame when there are no images, and otherwise one
 * face image by priority: pressed, disabled, fading, over, normal. DialogButton instead draws
 * rectangles of one component image as nine-patches and shifts its label while pressed.
 */
#include "lark/widgets/ButtonWidget.h"

#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetFont.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

namespace {
// Rows follow the order of the enum below; SetColorTableRGB loads all six.
constexpr int kButtonColors[6][3] = {
    {0, 0, 0},        // label
    {0, 0, 0},        // label while over
    {0, 0, 0},        // dark bevel
    {255, 255, 255},  // light bevel
    {132, 132, 132},  // inner shadow
    {212, 212, 212},  // face
};
// Same as the plain table except that both label colours are white.
constexpr int kDialogButtonColors[6][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};
enum { COLOR_LABEL, COLOR_LABEL_OVER, COLOR_DARK, COLOR_LIGHT, COLOR_SHADOW, COLOR_FACE };

// White at a strength of 0 to 1, for tinted faces.
Color Fade(double alpha) { return Color(255, 255, 255, int(alpha * 255)); }
}  // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener) {
  mTranslucent = true;
  SetColorTableRGB(kButtonColors, 6);
}

ButtonWidget::~ButtonWidget() = default;

LarkAppBase* ButtonWidget::App() const {
  // Falls back to gAppBase when the button has no manager or its manager has no app.
  return mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gAppBase;
}

void ButtonWidget::SetFont(Font* font) {
  // The button keeps its own duplicate, so the caller keeps ownership of the font it passes.
  mFont.reset(font != nullptr ? font->Duplicate() : nullptr);
}

// Dragging off a held button counts as not pressed, so it is drawn raised.
bool ButtonWidget::IsPressed() { return mIsDown && mIsOver && !mDisabled; }

void ButtonWidget::EnsureFont(int pointSize, int charSet) {
  // The font is made only on first need, at draw time, and only for a button with a label.
  if (mFont == nullptr && !mLabel.empty()) mFont.reset(MakeWidgetFont(App(), pointSize, charSet));
}

void ButtonWidget::InvalidateForHover() {
  // Hover changes repaint only when they change the drawing: a held button, an over face, or a
  // distinct over label colour.
  if (mIsDown || HasOverFace() || GetColor(COLOR_LABEL_OVER) != GetColor(COLOR_LABEL)) {
    Invalidate();
  }
}

void ButtonWidget::MouseDown(int, int, int, int clicks) {
  mListener->OnButtonPressCount(mId, clicks);
  Invalidate();
}

void ButtonWidget::MouseUp(int, int, int, int) {
  // A release is a click only when the pointer is still over the button and the window is active.
  if (mIsOver && mManager != nullptr && mManager->mWindowActive) mListener->OnButtonRelease(mId);
  Invalidate();
}

void ButtonWidget::MouseMove(int x, int y) { mListener->OnButtonMouseMove(mId, x, y); }

void ButtonWidget::MouseEnter() {
  // With no fade-in, leftover strength is dropped so Draw shows the over face at once through its
  // hover branch.
  if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
  InvalidateForHover();
  mListener->OnButtonEnter(mId);
}

void ButtonWidget::MouseLeave() {
  // A zero fade-out speed drops the over face at once; a positive speed starting from 0 starts at
  // full strength so Update fades it.
  if (mOverAlphaFadeOutSpeed == 0) {
    if (mOverAlpha > 0) mOverAlpha = 0;
  } else if (mOverAlphaFadeOutSpeed > 0 && mOverAlpha == 0) {
    mOverAlpha = 1;  // the over face fades out from full strength
  }
  InvalidateForHover();
  mListener->OnButtonLeave(mId);
}

void ButtonWidget::Update() {
  Widget::Update();
  if (mIsDown && mIsOver) mListener->OnButtonHeld(mId);
  // Fades out once the pointer is gone and the button is up; at speed 0.25 from 1 this takes four
  // updates, and a non-positive speed ends it in one.
  if (!mIsDown && !mIsOver && mOverAlpha > 0) {
    mOverAlpha =
        mOverAlphaFadeOutSpeed > 0 ? std::max(0.0, mOverAlpha - mOverAlphaFadeOutSpeed) : 0;
    Invalidate();
  }
  // At speed 0.1 from 0 the over face reaches full strength after ten updates.
  if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
    mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
    Invalidate();
  }
}

void ButtonWidget::SetDisabled(bool disabled) {
  const bool changed = disabled != mDisabled;
  Widget::SetDisabled(disabled);
  // Repaints only on a real change, and only when a disabled face alters the drawing.
  if (changed && HasDisabledFace()) Invalidate();
}

void ButtonWidget::DrawFaceImage(Graphics* g, Image* image, const Rect& srcRect, int x, int y) {
  // A non-empty source rectangle means the face is a region of mButtonImage, and the image
  // argument is ignored.
  if (srcRect.mWidth != 0) {
    if (mButtonImage != nullptr) g->DrawImage(mButtonImage, x, y, srcRect);
  } else if (image != nullptr) {
    g->DrawImage(image, x, y);
  }
}

int ButtonWidget::LabelX() {
  const int width = mFont != nullptr ? mFont->TextWidth(mLabel) : 0;
  // 0 centres, 1 right-aligns, anything else left-aligns; for width 100 and text 40, x is 30 or
  // 60.
  if (mLabelJustify == 0) return (mWidth - width) / 2;
  if (mLabelJustify == 1) return mWidth - width;
  return 0;
}

int ButtonWidget::LabelBaseline(int ascentPadding) {
  if (mFont == nullptr) return 0;
  const int ascent = mFont->Ascent();
  // For ascent 12, height 16 and no padding: (12 + 16 - 2 - 0 - 1) / 2 = 12.
  return (ascent + mFont->GetHeight() - ascent / 6 - ascentPadding - 1) / 2;
}

void ButtonWidget::Draw(Graphics* g) {
  if (mNoDraw) return;
  EnsureFont(10, 0);
  // mInverted swaps the pressed and raised looks.
  const bool pressed = IsPressed() != mInverted;
  g->SetFont(mFont.get());
  const int x = LabelX();
  const int y = LabelBaseline(0);
  auto label = [&](int color, int dx) {
    if (mLabel.empty()) return;
    g->SetColor(GetColor(color));
    g->DrawString(mLabel, x + dx, y + dx);
  };
  auto fill = [&](int color, int fx, int fy, int fw, int fh) {
    g->SetColor(GetColor(color));
    g->FillRect(fx, fy, fw, fh);
  };
  const int overColor = mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL;

  if (mButtonImage == nullptr && mDownImage == nullptr) {
    if (!mFrameNoDraw) fill(COLOR_FACE, 0, 0, mWidth, mHeight);
    // Pressed: dark edges top and left, light bottom and right, an inner shadow at top and left,
    // and the label moved one pixel down and right.
    if (pressed) {
      if (!mFrameNoDraw) {
        fill(COLOR_DARK, 0, 0, mWidth - 1, 1);
        fill(COLOR_DARK, 0, 0, 1, mHeight - 1);
        fill(COLOR_LIGHT, 0, mHeight - 1, mWidth, 1);
        fill(COLOR_LIGHT, mWidth - 1, 0, 1, mHeight);
        fill(COLOR_SHADOW, 1, 1, mWidth - 3, 1);
        fill(COLOR_SHADOW, 1, 1, 1, mHeight - 3);
      }
      label(overColor, 1);
    } else {
      if (!mFrameNoDraw) {
        fill(COLOR_LIGHT, 0, 0, mWidth - 1, 1);
        fill(COLOR_LIGHT, 0, 0, 1, mHeight - 1);
        fill(COLOR_DARK, 0, mHeight - 1, mWidth, 1);
        fill(COLOR_DARK, mWidth - 1, 0, 1, mHeight);
        fill(COLOR_SHADOW, 1, mHeight - 2, mWidth - 2, 1);
        fill(COLOR_SHADOW, mWidth - 2, 1, 1, mHeight - 2);
      }
      label(overColor, 0);
    }
    return;
  }

  // Without a down face, the over or normal face is drawn one pixel in to look sunken.
  if (pressed) {
    if (HasDownFace()) {
      DrawFaceImage(g, mDownImage, mDownRect, 0, 0);
    } else if (HasOverFace()) {
      DrawFaceImage(g, mOverImage, mOverRect, 1, 1);
    } else {
      DrawFaceImage(g, mButtonImage, mNormalRect, 1, 1);
    }
    label(COLOR_LABEL_OVER, 1);
    return;
  }
  if (mDisabled && HasDisabledFace()) {
    DrawFaceImage(g, mDisabledImage, mDisabledRect, 0, 0);
  } else if (mOverAlpha > 0 && HasOverFace()) {
    // Partly faded, the normal face shows beneath the over face drawn tinted white at mOverAlpha
    // strength.
    if (HasNormalFace() && mOverAlpha < 1) DrawFaceImage(g, mButtonImage, mNormalRect, 0, 0);
    g->SetTintImages(true);
    g->SetColor(Fade(mOverAlpha));
    DrawFaceImage(g, mOverImage, mOverRect, 0, 0);
    g->SetTintImages(false);
  } else if ((mIsOver || mIsDown) && HasOverFace()) {
    DrawFaceImage(g, mOverImage, mOverRect, 0, 0);
  } else if (HasNormalFace()) {
    DrawFaceImage(g, mButtonImage, mNormalRect, 0, 0);
  }
  label(overColor, 0);
}

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage) {
  mHandCursor = true;
  SetColorTableRGB(kDialogButtonColors, 6);
}

void DialogButton::Draw(Graphics* g) {
  if (mNoDraw) return;
  if (mComponentImage == nullptr) {
    ButtonWidget::Draw(g);
    return;
  }
  EnsureFont(12, 1);
  const bool pressed = IsPressed();
  const Rect whole(0, 0, mWidth, mHeight);
  // With no normal rectangle the whole component image is the face; a pressed button shifts before
  // it is drawn.
  if (mNormalRect.mWidth == 0) {
    if (pressed) g->Translate(mTranslateX, mTranslateY);
    g->DrawImageNinePatch(whole, mComponentImage);
  } else {
    if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
      g->DrawImageNinePatch(mDisabledRect, whole, mComponentImage);
    } else if (pressed) {
      g->DrawImageNinePatch(mDownRect, whole, mComponentImage);
    } else if (mOverAlpha > 0) {
      if (mOverAlpha < 1) g->DrawImageNinePatch(mNormalRect, whole, mComponentImage);
      g->SetTintImages(true);
      g->SetColor(Fade(mOverAlpha));
      g->DrawImageNinePatch(mOverRect, whole, mComponentImage);
      g->SetTintImages(false);
    } else {
      g->DrawImageNinePatch(mIsOver ? mOverRect : mNormalRect, whole, mComponentImage);
    }
    // Shifting after the face moves only the label.
    if (pressed) g->Translate(mTranslateX, mTranslateY);
  }
  if (!mLabel.empty() && mFont != nullptr) {
    g->SetFont(mFont.get());
    g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
    g->DrawString(mLabel, (mWidth - mFont->TextWidth(mLabel)) / 2 + mTextOffsetX,
                  mTextOffsetY + LabelBaseline(mFont->AscentPadding()));
  }
  // Undoes the shift so later drawing is not offset.
  if (pressed) g->Translate(-mTranslateX, -mTranslateY);
}

}  // namespace Lark
