#pragma once
// The push button: an id, a listener, a label in an optional font, up to four face images (or
// four source rectangles of one shared image), a hover fade, and a plain bevelled look when it has
// no images. DialogButton is the button of dialogs, drawn from one stretchable component image.
#include <memory>
#include <string>

#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class Font;
class LarkAppBase;

class ButtonWidget : public Widget {
 public:
  ButtonWidget(int id, ButtonListener* listener);
  ~ButtonWidget() override;

  // A face with a source rectangle of non-zero width is cut from the button image; otherwise the
  // given image is drawn whole.
  virtual void DrawFaceImage(Graphics* g, Image* image, const Rect& srcRect, int x, int y);
  // Keeps a copy of the font.
  virtual void SetFont(Font* font);
  // Held down with the pointer over it, and enabled.
  virtual bool IsPressed();

  void Update() override;
  void Draw(Graphics* g) override;
  void SetDisabled(bool disabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;

  bool HasNormalFace() const { return mButtonImage != nullptr || mNormalRect.mWidth != 0; }
  bool HasOverFace() const { return mOverImage != nullptr || mOverRect.mWidth != 0; }
  bool HasDownFace() const { return mDownImage != nullptr || mDownRect.mWidth != 0; }
  bool HasDisabledFace() const { return mDisabledImage != nullptr || mDisabledRect.mWidth != 0; }

  int mId;
  std::wstring mLabel;
  int mLabelJustify = 0;  // 0 centred, 1 right-aligned, else left
  std::unique_ptr<Font> mFont;
  Image* mButtonImage = nullptr;
  Image* mOverImage = nullptr;
  Image* mDownImage = nullptr;
  Image* mDisabledImage = nullptr;
  Rect mNormalRect;
  Rect mOverRect;
  Rect mDownRect;
  Rect mDisabledRect;
  bool mInverted = false;
  bool mNoDraw = false;
  bool mFrameNoDraw = false;
  ButtonListener* mListener;
  double mOverAlpha = 0;
  double mOverAlphaFadeOutSpeed = 0;
  double mOverAlphaFadeInSpeed = 0;

 protected:
  LarkAppBase* App() const;
  // The default font when the label needs one.
  void EnsureFont(int pointSize, int charSet);
  // Labels and faces change when entering or leaving only in some looks.
  void InvalidateForHover();
  // The label's x for the justification and its baseline.
  int LabelX();
  int LabelBaseline(int ascentPadding);
};

class DialogButton : public ButtonWidget {
 public:
  DialogButton(Image* componentImage, int id, ButtonListener* listener);

  void Draw(Graphics* g) override;

  Image* mComponentImage;
  int mTranslateX = 1;
  int mTranslateY = 1;
  int mTextOffsetX = 0;
  int mTextOffsetY = 0;
};

}  // namespace Lark
