#include "lark/graphics/Graphics.h"

#include "lark/graphics/Image.h"

namespace Lark {

namespace {
Image* SharedEmptyImage() {
  static Image image;
  return &image;
}
}  // namespace

Graphics::Graphics(Image* destination) {
  mDestImage = destination != nullptr ? destination : SharedEmptyImage();
  mIs3DScreen = destination != nullptr && IsDrawingTo3DScreen(destination);
  mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
  mDestImage->mLastContext = this;
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other) {
  mDestImage->mLastContext = this;
}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() { return new Graphics(*this); }

void Graphics::SaveState() { mStateStack.push_back(*this); }

void Graphics::RestoreState() {
  if (mStateStack.empty()) return;
  static_cast<GraphicsState&>(*this) = mStateStack.back();
  mStateStack.pop_back();
}

bool Graphics::IsDrawingTo3DScreen(Image*) { return false; }

void Graphics::Translate(int x, int y) {
  mTransX += float(x);
  mTransY += float(y);
}
void Graphics::ResetClip() {}
void Graphics::ClipRect(int, int, int, int) {}
void Graphics::FillRect(int, int, int, int) {}
void Graphics::FillRect(const Rect&) {}
void Graphics::DrawRect(int, int, int, int) {}
void Graphics::DrawRect(const Rect&) {}
void Graphics::DrawLine(int, int, int, int) {}
bool Graphics::ClipLine(double&, double&, double&, double&) const { return false; }
void Graphics::DrawString(const std::wstring&, int, int) {}
void Graphics::DrawImage(Image*, int, int) {}
void Graphics::DrawImage(Image*, int, int, const Rect&) {}
void Graphics::DrawImage(Image*, int, int, int, int) {}
void Graphics::DrawImage(Image*, const Rect&, const Rect&) {}
void Graphics::DrawImageAtFloat(Image*, float, float) {}
void Graphics::DrawImageAtFloat(Image*, float, float, const Rect&) {}
void Graphics::DrawImageFlipped(Image*, int, int, const Rect&, bool) {}
void Graphics::DrawImageFlipped(Image*, const Rect&, const Rect&, bool) {}
void Graphics::DrawImageWithRotation(Image*, int, int, double, int, int, const Rect*) {}
void Graphics::DrawImageWithRotationAtFloat(Image*, float, float, double, float, float,
                                            const Rect*) {}
void Graphics::DrawImageThroughMatrix(Image*, const Matrix3&, const Rect&, float, float) {}
void Graphics::DrawImageWithTransform(Image*, const Transform2D&, const Rect&, float, float, bool) {
}
void Graphics::DrawImageWithTransform(Image*, const Transform2D&, float, float) {}
void Graphics::DrawImageWithTransformAtFloat(Image*, const Transform2D&, float, float) {}
void Graphics::DrawImageWithTransformAtFloat(Image*, const Transform2D&, const Rect&, float,
                                             float) {}
void Graphics::DrawImageNinePatch(const Rect&, const Rect&, Image*) {}
void Graphics::DrawImageNinePatch(const Rect&, Image*) {}
void Graphics::DrawTrianglesTex(Image*, const TexturedVertex*, int) {}
void Graphics::DrawTrianglesTex3D(Image*, const std::vector<TexturedVertex>&, int) {}
void Graphics::begin_draw() {}
void Graphics::end_draw() {}
int Graphics::DrawColoredString(const std::wstring&, int, int, int, int, bool, int, int, int) {
  return 0;
}
int Graphics::DrawWrappedString(const Rect&, const std::wstring&, int, int, int*, int, int*) {
  return 0;
}
int Graphics::MeasureWrappedHeight(int, const std::wstring&, int, int*) { return 0; }
void Graphics::Touch() { mDestImage->mLastContext = this; }
Color Graphics::TintColor() const { return mTintImages ? mColor : Color(255, 255, 255, 255); }

}  // namespace Lark
