/*
 * Graphics is a drawing context over one destination image. It keeps a translation, clip, colour,
 * font, draw mode and scale, moves and clips each request, swaps a sub-image for its parent, and
 * hands the result to one of the destination's primitives. Each draw that reaches the destination
 * calls Touch first, so the destination records this context as its last one; the 3-D path
 * forwards draws with that context. Copies and the SaveState/RestoreState stack let callers narrow
 * the clip or change colour and then return to the earlier state. DrawWrappedString breaks text
 * into lines and draws each line through DrawColoredString, which reads the caret colour codes.
 */
#include "lark/graphics/Graphics.h"

#include <algorithm>
#include <cmath>

#include "lark/fonts/Font.h"
#include "lark/graphics/MemoryImage.h"

namespace Lark {

namespace {

// The destination of contexts made without one: 0 by 0, so every draw is clipped away.
Image* SharedEmptyImage() {
  static Image image;
  return &image;
}

// A character that is not a hex digit counts as 0, so a malformed colour code still gives a colour
// instead of being refused.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return 0;
}

// Replaces a sub-image by its parent, moving the source rectangle by the sub-image's position.
// False when the source rectangle is not inside the image on every side or has a negative size:
// such a rectangle would read outside the pixels.
bool ResolveSource(Image*& image, Rect& src) {
  // The right and bottom tests subtract instead of adding, so x + width is never formed. For
  // example, with an image 100 wide and a source at x 90 with width 20, the test is 90 > 80, so
  // the source is refused.
  if (src.mWidth < 0 || src.mHeight < 0 || src.mX < 0 || src.mY < 0 ||
      src.mX > image->mWidth - src.mWidth || src.mY > image->mHeight - src.mHeight)
    return false;
  // Only one level is climbed. For a sub-image at (10, 20) in its parent, a source at (5, 5)
  // becomes (15, 25) in that parent.
  if (image->mParent != nullptr) {
    src.mX += image->mSubRect.mX;
    src.mY += image->mSubRect.mY;
    image = image->mParent;
  }
  return true;
}

}  // namespace

Graphics::Graphics(Image* destination) {
  mDestImage = destination != nullptr ? destination : SharedEmptyImage();
  // IsDrawingTo3DScreen always answers false here, so mIs3DScreen stays false for every context.
  mIs3DScreen = destination != nullptr && IsDrawingTo3DScreen(destination);
  mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
  mClipLimit = mClipRect;
  // A new context becomes the destination's last context before it draws anything.
  mDestImage->mLastContext = this;
}

// The copy is built from other's GraphicsState part, so it shares the destination, clip,
// translation and colour, and then claims the destination.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {
  mDestImage->mLastContext = this;
}

Graphics::~Graphics() = default;

// The context comes from new and nothing here keeps it, so the caller must delete it.
Graphics* Graphics::Create() { return new Graphics(*this); }

void Graphics::SaveState() { mStateStack.push_back(*this); }

void Graphics::RestoreState() {
  // RestoreState with no saved state does nothing.
  if (mStateStack.empty()) return;
  // Assigning through the base reference replaces only the state fields and leaves the stack
  // alone, so the stack can be popped afterwards.
  static_cast<GraphicsState&>(*this) = mStateStack.back();
  mStateStack.pop_back();
}

bool Graphics::IsDrawingTo3DScreen(Image*) {
  // Only the screen image of a display drawing in 3-D answers yes; no such display exists here.
  return false;
}

void Graphics::Touch() { mDestImage->mLastContext = this; }

// Images take the current colour as their tint only while mTintImages is set; otherwise the tint
// is opaque white.
Color Graphics::TintColor() const { return mTintImages ? mColor : Color(255, 255, 255, 255); }

// The translation is added in double and the sum is truncated toward zero. For example, x 3 with
// mTransX -4.5 gives -1.5, which becomes -1.
int Graphics::PosX(int x) const { return int(double(x) + double(mTransX)); }
int Graphics::PosY(int y) const { return int(double(y) + double(mTransY)); }

void Graphics::Translate(int x, int y) {
  mTransX += float(x);
  mTransY += float(y);
}

void Graphics::ResetClip() { mClipRect = mClipLimit; }

void Graphics::ClipRect(int x, int y, int width, int height) {
  // The clip only ever shrinks. ResetClip restores mClipLimit, and LimitClip narrows that limit as
  // well, so a later reset cannot widen the clip past it.
  mClipRect = mClipRect.Intersection(Rect(PosX(x), PosY(y), width, height));
}

void Graphics::LimitClip(int x, int y, int width, int height) {
  ClipRect(x, y, width, height);
  mClipLimit = mClipLimit.Intersection(Rect(PosX(x), PosY(y), width, height));
}

void Graphics::FillRect(int x, int y, int width, int height) {
  // A fully transparent colour draws nothing, whatever the draw mode.
  if (mColor.mAlpha == 0) return;
  Rect r = Rect(PosX(x), PosY(y), width, height).Intersection(mClipRect);
  if (r.mWidth <= 0 || r.mHeight <= 0) return;
  Touch();
  mDestImage->FillRect(r, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Graphics::DrawRect(int x, int y, int width, int height) {
  if (mColor.mAlpha == 0) return;
  // The outline covers width + 1 by height + 1 pixels. Only when it lies wholly inside the clip
  // does the destination draw it in one call.
  const Rect outline(PosX(x), PosY(y), width + 1, height + 1);
  if (outline.Intersection(mClipRect) == outline) {
    Touch();
    mDestImage->DrawRect(Rect(outline.mX, outline.mY, width, height), mColor, mDrawMode);
    return;
  }
  // When the outline is partly clipped it is drawn as four clipped strips. For x 0, width 10 and
  // height 5: rows at y 0 and y 5 span x 0..10, and columns at x 0 and x 10 span y 1..4.
  FillRect(x, y, width + 1, 1);
  FillRect(x, y + height, width + 1, 1);
  FillRect(x, y + 1, 1, height - 1);
  FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawRect(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

// The endpoints may come back swapped. The first pass orders by x and cuts at the left edge and
// the last pixel column, right - 1; the second orders by y and cuts rows the same way. Each
// division is reached only when the endpoints straddle an edge, so its divisor is never zero. With
// a clip starting at x 0, the line (-10, 0)-(10, 20) becomes (0, 10)-(10, 20).
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double left = mClipRect.mX;
  const double right = double(mClipRect.mX) + mClipRect.mWidth;
  if (x1 < left) {
    if (x2 < left) return false;
    y1 += (y2 - y1) / (x2 - x1) * (left - x1);
    x1 = left;
  }
  if (x2 >= right) {
    if (x1 >= right) return false;
    y2 += (y2 - y1) / (x2 - x1) * ((right - 1) - x2);
    x2 = right - 1;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double top = mClipRect.mY;
  const double bottom = double(mClipRect.mY) + mClipRect.mHeight;
  if (y1 < top) {
    if (y2 < top) return false;
    x1 += (x2 - x1) / (y2 - y1) * (top - y1);
    y1 = top;
  }
  if (y2 >= bottom) {
    if (y1 >= bottom) return false;
    x2 += (x2 - x1) / (y2 - y1) * ((bottom - 1) - y2);
    y2 = bottom - 1;
  }
  return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  // The ends stay in double, so clipped endpoints keep their fractions for the destination.
  double ax = double(x1) + mTransX, ay = double(y1) + mTransY;
  double bx = double(x2) + mTransX, by = double(y2) + mTransY;
  if (!ClipLine(ax, ay, bx, by)) return;
  Touch();
  mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawString(const std::wstring& text, int x, int y) {
  // Without a font nothing is drawn. The font receives this context and the current clip.
  if (mFont != nullptr) mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

void Graphics::DrawImage(Image* image, int x, int y) {
  if (image == nullptr) return;
  // Under a scale the source-rectangle overload is used, because it stretches.
  if (mScaleX != 1.0f || mScaleY != 1.0f) {
    DrawImage(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
    return;
  }
  const Rect d(PosX(x), PosY(y), image->mWidth, image->mHeight);
  const Rect c = d.Intersection(mClipRect);
  if (c.mWidth < 1 || c.mHeight < 1) return;
  // src is the visible part of the image. If the destination starts at x -5 and the clip at 0, src
  // starts at x 5 and is 5 pixels narrower.
  Rect src(c.mX - d.mX, c.mY - d.mY, c.mWidth, c.mHeight);
  if (!ResolveSource(image, src)) return;
  Touch();
  mDestImage->Blt(image, c.mX, c.mY, src, TintColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& srcRect) {
  if (image == nullptr) return;
  Rect src = srcRect;
  if (!ResolveSource(image, src)) return;
  const double fx = double(x) + mTransX, fy = double(y) + mTransY;
  // Under a scale the size is rounded up and the corner is scaled about mScaleOrig and then
  // floored. With scale 2, origin 0, fx 10.7 and width 15, the image lands at x 20 with width 30.
  // Clipping is left to StretchBlt.
  if (mScaleX != 1.0f || mScaleY != 1.0f) {
    const int w = int(std::ceil(float(src.mWidth) * mScaleX));
    const int h = int(std::ceil(float(src.mHeight) * mScaleY));
    const int left = int(std::floor((float(int(fx)) - mScaleOrigX) * mScaleX) + mScaleOrigX);
    const int top = int(std::floor((float(int(fy)) - mScaleOrigY) * mScaleY) + mScaleOrigY);
    Touch();
    mDestImage->StretchBlt(image, Rect(left, top, w, h), src, mClipRect, TintColor(), mDrawMode,
                           mNearestStretch);
    return;
  }
  const Rect d(int(fx), int(fy), src.mWidth, src.mHeight);
  const Rect c = d.Intersection(mClipRect);
  if (c.mWidth < 1 || c.mHeight < 1) return;
  // The source is moved by however much the clip cut off the top and left.
  const Rect moved(src.mX + c.mX - d.mX, src.mY + c.mY - d.mY, c.mWidth, c.mHeight);
  Touch();
  mDestImage->Blt(image, c.mX, c.mY, moved, TintColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
  if (image == nullptr) return;
  Rect src(0, 0, image->mWidth, image->mHeight);
  if (!ResolveSource(image, src)) return;
  Touch();
  mDestImage->StretchBlt(image, Rect(PosX(x), PosY(y), width, height), src, mClipRect, TintColor(),
                         mDrawMode, mNearestStretch);
}

void Graphics::DrawImage(Image* image, const Rect& destRect, const Rect& srcRect) {
  if (image == nullptr) return;
  Rect src = srcRect;
  if (!ResolveSource(image, src)) return;
  Touch();
  mDestImage->StretchBlt(
      image, Rect(PosX(destRect.mX), PosY(destRect.mY), destRect.mWidth, destRect.mHeight), src,
      mClipRect, TintColor(), mDrawMode, mNearestStretch);
}

void Graphics::DrawImageAtFloat(Image* image, float x, float y) {
  if (image == nullptr) return;
  DrawImageAtFloat(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
}

void Graphics::DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect) {
  if (image == nullptr) return;
  Rect src = srcRect;
  if (!ResolveSource(image, src)) return;
  Touch();
  mDestImage->BltFloat(image, x + mTransX, y + mTransY, src, mClipRect, TintColor(), mDrawMode);
}

void Graphics::DrawImageFlipped(Image* image, int x, int y, const Rect& srcRect, bool mirror) {
  if (image == nullptr) return;
  Rect src = srcRect;
  if (!ResolveSource(image, src)) return;
  if (!mirror) {
    DrawImage(image, x, y, src);
    return;
  }
  const Rect d(PosX(x), PosY(y), src.mWidth, src.mHeight);
  const Rect c = d.Intersection(mClipRect);
  if (c.mWidth < 1 || c.mHeight < 1) return;
  // When mirrored, columns clipped off the destination's left edge come from the source's right
  // edge. For a source at x 0, width 20, with the first 5 destination columns clipped, the source
  // is x 0, width 15; flipped, it fills destination columns 5..19.
  const Rect mirrored(src.mX + src.mWidth + d.mX - c.mX - c.mWidth, src.mY + c.mY - d.mY, c.mWidth,
                      c.mHeight);
  Touch();
  mDestImage->BltFlipped(image, c.mX, c.mY, mirrored, TintColor(), mDrawMode);
}

void Graphics::DrawImageFlipped(Image* image, const Rect& destRect, const Rect& srcRect,
                                bool mirror) {
  if (image == nullptr) return;
  Rect src = srcRect;
  if (!ResolveSource(image, src)) return;
  if (!mirror) {
    DrawImage(image, destRect, src);
  } else if (destRect.mWidth == src.mWidth && destRect.mHeight == src.mHeight) {
    DrawImageFlipped(image, destRect.mX, destRect.mY, src, true);
  } else {
    Touch();
    mDestImage->StretchBltFlipped(
        image, Rect(PosX(destRect.mX), PosY(destRect.mY), destRect.mWidth, destRect.mHeight), src,
        mClipRect, TintColor(), mDrawMode, mNearestStretch);
  }
}

void Graphics::DrawImageWithRotation(Image* image, int x, int y, double angle, int centerX,
                                     int centerY, const Rect* srcRect) {
  DrawImageWithRotationAtFloat(image, float(x), float(y), angle, float(centerX), float(centerY),
                               srcRect);
}

void Graphics::DrawImageWithRotationAtFloat(Image* image, float x, float y, double angle,
                                            float centerX, float centerY, const Rect* srcRect) {
  if (image == nullptr) return;
  Rect src = srcRect != nullptr ? *srcRect : Rect(0, 0, image->mWidth, image->mHeight);
  if (!ResolveSource(image, src)) return;
  Touch();
  mDestImage->BltWithRotation(image, x + mTransX, y + mTransY, src, mClipRect, TintColor(),
                              mDrawMode, angle, centerX, centerY);
}

// The bounds are checked on a copy resolved to the root, but the original image and srcRect are
// what the destination receives.
void Graphics::DrawImageThroughMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect,
                                      float x, float y) {
  if (image == nullptr) return;
  Rect checked = srcRect;
  Image* root = image;
  if (!ResolveSource(root, checked)) return;
  Touch();
  mDestImage->BltTransformed(image, x + mTransX, y + mTransY, matrix, mClipRect, TintColor(),
                             mDrawMode, srcRect, mBilinearFilter);
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform,
                                      const Rect& srcRect, float x, float y, bool smooth) {
  if (image == nullptr) return;
  const float hx = float(srcRect.mWidth) * 0.5f, hy = float(srcRect.mHeight) * 0.5f;
  const float preX = transform.mTransX, preY = transform.mTransY;
  const float postX = transform.mPostTransX, postY = transform.mPostTransY;
  // A complex transform, or a smooth draw on a 3-D screen, goes through a full matrix. The other
  // branches pick cheaper draws.
  if (transform.mComplex || (smooth && mIs3DScreen)) {
    Transform2D built = transform;
    DrawImageThroughMatrix(image, built.GetMatrix(), srcRect, x, y);
  } else if (transform.mHasRotation) {
    // The rotation centre is the source's centre less the pre-translation. For a 40 by 20 source
    // at (100, 50) with no translations, the corner is 80.5 (drawn at 80) and the centre lands on
    // (100, 50).
    const float cx = hx - preX, cy = hy - preY;
    const float px = x + postX - cx + 0.5f, py = y + postY - cy + 0.5f;
    if (smooth)
      DrawImageWithRotationAtFloat(image, px, py, transform.mAngle, cx, cy, &srcRect);
    else
      DrawImageWithRotation(image, int(px), int(py), transform.mAngle, int(cx), int(cy), &srcRect);
  } else if (transform.mHasScale) {
    const float sx = transform.mScaleX, sy = transform.mScaleY;
    // A scale of exactly (-1, 1) is a plain mirror at the unscaled size. Any other scale stretches
    // into a rectangle centred on (x + postX, y + postY), mirrored only when sx is -1.
    if (sx == -1.0f && sy == 1.0f) {
      DrawImageFlipped(image, int(x + preX + postX - hx + 0.5f), int(y + preY + postY - hy + 0.5f),
                       srcRect, true);
    } else {
      const float kx = hx * sx, ky = hy * sy;
      const Rect dest(int(x + postX - kx), int(y + postY - ky), int(2 * kx), int(2 * ky));
      DrawImageFlipped(image, dest, srcRect, sx == -1.0f);
    }
  } else {
    // Adding 0.5 before truncating rounds non-negative positions to the nearest pixel.
    const float px = x + preX + postX - hx + 0.5f, py = y + preY + postY - hy + 0.5f;
    if (smooth)
      DrawImageAtFloat(image, px, py, srcRect);
    else
      DrawImage(image, int(px), int(py), srcRect);
  }
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform, float x,
                                      float y) {
  if (image == nullptr) return;
  DrawImageWithTransform(image, transform, Rect(0, 0, image->mWidth, image->mHeight), x, y, false);
}

void Graphics::DrawImageWithTransformAtFloat(Image* image, const Transform2D& transform, float x,
                                             float y) {
  if (image == nullptr) return;
  DrawImageWithTransform(image, transform, Rect(0, 0, image->mWidth, image->mHeight), x, y, true);
}

void Graphics::DrawImageWithTransformAtFloat(Image* image, const Transform2D& transform,
                                             const Rect& srcRect, float x, float y) {
  DrawImageWithTransform(image, transform, srcRect, x, y, true);
}

void Graphics::DrawImageNinePatch(const Rect& s, const Rect& d, Image* image) {
  if (image == nullptr || s.mWidth < 1 || s.mHeight < 1) return;
  // The source is cut in thirds; the middle takes the remainder. A source 10 wide gives corners 3
  // wide and a middle 4 wide.
  const int cw = s.mWidth / 3, ch = s.mHeight / 3;
  const int mw = s.mWidth - 2 * cw, mh = s.mHeight - 2 * ch;
  const int right = s.mX + s.mWidth - cw, bottom = s.mY + s.mHeight - ch;
  const int dRight = d.mX + d.mWidth - cw, dBottom = d.mY + d.mHeight - ch;
  DrawImage(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
  DrawImage(image, dRight, d.mY, Rect(right, s.mY, cw, ch));
  DrawImage(image, d.mX, dBottom, Rect(s.mX, bottom, cw, ch));
  DrawImage(image, dRight, dBottom, Rect(right, bottom, cw, ch));

  // The edges and centre are tiled with the middle pieces, rounding up. A destination 20 wide has
  // 14 inner pixels, so 4 tiles cover 16 and the last 2 are clipped off by the narrowed copy.
  const int columns = (d.mWidth - 2 * cw + mw - 1) / mw;
  const int rows = (d.mHeight - 2 * ch + mh - 1) / mh;
  {
    // The clip is narrowed on a copy, so this context's own clip is left unchanged.
    Graphics edges(*this);
    edges.ClipRect(d.mX + cw, d.mY, d.mWidth - 2 * cw, d.mHeight);
    for (int i = 0; i < columns; ++i) {
      edges.DrawImage(image, d.mX + cw + i * mw, d.mY, Rect(s.mX + cw, s.mY, mw, ch));
      edges.DrawImage(image, d.mX + cw + i * mw, dBottom, Rect(s.mX + cw, bottom, mw, ch));
    }
  }
  {
    Graphics edges(*this);
    edges.ClipRect(d.mX, d.mY + ch, d.mWidth, d.mHeight - 2 * ch);
    for (int j = 0; j < rows; ++j) {
      edges.DrawImage(image, d.mX, d.mY + ch + j * mh, Rect(s.mX, s.mY + ch, cw, mh));
      edges.DrawImage(image, dRight, d.mY + ch + j * mh, Rect(right, s.mY + ch, cw, mh));
    }
  }
  {
    Graphics centre(*this);
    centre.ClipRect(d.mX + cw, d.mY + ch, d.mWidth - 2 * cw, d.mHeight - 2 * ch);
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i)
        centre.DrawImage(image, d.mX + cw + i * mw, d.mY + ch + j * mh,
                         Rect(s.mX + cw, s.mY + ch, mw, mh));
  }
  // The copies claimed the destination as their last context; this puts this context back.
  Touch();
}

void Graphics::DrawImageNinePatch(const Rect& destRect, Image* image) {
  if (image == nullptr) return;
  DrawImageNinePatch(Rect(0, 0, image->mWidth, image->mHeight), destRect, image);
}

void Graphics::DrawTrianglesTex(Image* texture, const TexturedVertex* vertices, int triangleCount) {
  Touch();
  // The vertices pass through unchanged; the translation goes along as an offset together with the
  // clip and tint.
  mDestImage->BltTexturedTriangles(texture, vertices, triangleCount, mClipRect, TintColor(),
                                   mDrawMode, mTransX, mTransY, mBilinearFilter);
}

void Graphics::DrawTrianglesTex3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                                  int triangleCount) {
  Touch();
  mDestImage->BltTexturedTriangles3D(texture, vertices, triangleCount, mClipRect, TintColor(),
                                     mDrawMode, mTransX, mTransY, mBilinearFilter);
}

void Graphics::begin_draw() { mDestImage->begin_draw(); }
void Graphics::end_draw() { mDestImage->end_draw(); }

int Graphics::DrawColoredString(const std::wstring& text, int x, int y, int width,
                                int justification, bool draw, int start, int length, int oldColor) {
  if (mFont == nullptr) return 0;
  if (oldColor == -1) oldColor = mColor.ToInt();
  // For centred or right-justified text, the width is first measured without drawing and x is
  // moved. Width 100 with text 60 wide centres at x + 20.
  if (draw && (justification == JUSTIFY_CENTER || justification == JUSTIFY_RIGHT)) {
    const int w =
        DrawColoredString(text, x, y, width, justification, false, start, length, oldColor);
    x += justification == JUSTIFY_CENTER ? (width - w) / 2 : width - w;
  }
  const int size = int(text.size());
  start = std::clamp(start, 0, size);
  int end = length < 0 || length > size - start ? size : start + length;

  std::wstring run;
  int advance = 0;
  for (int i = start; i < end;) {
    const wchar_t c = text[size_t(i)];
    if (c != L'^' || !mColorCodes) {
      run += c;
      ++i;
      continue;
    }
    if (i + 1 < end && text[size_t(i) + 1] == L'^') {
      run += L'^';
      i += 2;
      continue;
    }
    // If fewer than eight characters remain after a caret, the rest of the text is dropped; the
    // run gathered so far is still drawn after the loop.
    if (end - i < 8) break;
    Color code(0, 0, 0);
    const std::wstring six = text.substr(size_t(i) + 1, 6);
    if (six[0] == L'o') {
      if (six == L"oldclr") code = Color(oldColor);
    } else {
      int rgb = 0;
      for (wchar_t h : six) rgb = rgb * 16 + HexValue(h);
      code = Color(rgb);
    }
    if (draw) {
      if (!run.empty()) mFont->DrawString(this, x + advance, y, run, mColor, mClipRect);
      mColor.mRed = code.mRed;
      mColor.mGreen = code.mGreen;
      mColor.mBlue = code.mBlue;
    }
    advance += mFont->TextWidth(run);
    run.clear();
    i += 8;
  }
  if (draw && !run.empty()) mFont->DrawString(this, x + advance, y, run, mColor, mClipRect);
  // The returned width counts the drawn glyphs and no colour codes, and it is measured even when
  // nothing is drawn.
  return advance + mFont->TextWidth(run);
}

int Graphics::DrawWrappedString(const Rect& r, const std::wstring& text, int lineSpacing,
                                int justification, int* maxWidth, int maxChars, int* lastWidth) {
  if (mFont == nullptr) return 0;
  const Color saved = mColor;
  int oldColor = mColor.ToInt();
  if (mColor.mAlpha == 255) oldColor &= 0xFFFFFF;
  const int length = int(text.size());
  if (maxChars < 0) maxChars = length;
  // y starts at the first line's baseline and grows by lineSpacing per line. On entry *lastWidth
  // indents the first line; on return it holds the last line's width.
  int y = mFont->Ascent() - mFont->AscentPadding();
  if (lineSpacing == -1) lineSpacing = mFont->LineSpacing();

  const int indentIn = lastWidth != nullptr ? *lastWidth : 0;
  int indent = indentIn;
  long long width = indentIn;
  int lineStart = 0, lastSpace = -1, widest = 0;
  wchar_t previous = 0, walked = 0;
  // The characters of [from, from + count) that fall before maxChars.
  auto cut = [&](int from, int count) { return std::min(count, maxChars - from); };

  int i = 0;
  while (i < length) {
    wchar_t c = text[size_t(i)];
    walked = c;
    if (c == L' ') {
      lastSpace = i;
    } else if (c == L'\n') {
      lastSpace = i;
      // A newline forces an overflow, so the break below happens at the newline itself.
      width = static_cast<long long>(r.mWidth) + 1;
      ++i;
    } else if (c == L'^' && mColorCodes && i + 1 < length) {
      if (text[size_t(i) + 1] != L'^') {
        // A colour code is skipped whole and adds no width.
        i += 8;
        continue;
      }
      // "^^" moves on to the second caret, which is measured as one glyph.
      c = text[size_t(++i)];
    }
    width += mFont->KernedGlyphWidth(c, previous);
    previous = c;
    if (width <= r.mWidth) {
      ++i;
      continue;
    }
    long long lineWidth;
    if (lastSpace == -1) {
      // With no space to break at, the line breaks mid-word. A first glyph that alone overflows is
      // taken anyway, so the loop always moves on.
      if (i == lineStart) ++i;
      const int count = cut(lineStart, i - lineStart);
      // A count of zero or less means maxChars has been reached, so wrapping stops.
      if (count <= 0) break;
      lineWidth = DrawColoredString(text, r.mX + indent, r.mY + y, r.mWidth, justification, true,
                                    lineStart, count, oldColor);
      if (lastWidth != nullptr) *lastWidth = int(lineWidth);
    } else {
      const int count = cut(lineStart, lastSpace - lineStart);
      const int top = int(mTransY + float(r.mY + y));
      // A line is drawn only if its translated top lies within the clip, extended downward by one
      // lineSpacing.
      if (count > 0 && top >= mClipRect.mY && top < mClipRect.mY + mClipRect.mHeight + lineSpacing)
        DrawColoredString(text, r.mX + indent, r.mY + y, r.mWidth, justification, true, lineStart,
                          count, oldColor);
      lineWidth = width + indent;
      const bool newline = text[size_t(lastSpace)] == L'\n';
      i = lastSpace + 1;
      // Spaces after a space break are skipped; after a newline, leading spaces are kept.
      if (!newline)
        while (i < length && text[size_t(i)] == L' ') ++i;
    }
    if (lineWidth < 0) break;
    widest = int(std::max<long long>(widest, std::min<long long>(lineWidth, 0x7FFFFFFF)));
    y += lineSpacing;
    lineStart = i;
    lastSpace = -1;
    width = 0;
    previous = 0;
    indent = 0;
  }
  // What remains after the last break becomes the final line.
  if (lineStart < length) {
    const int count = cut(lineStart, length - lineStart);
    if (count > 0) {
      const int w = DrawColoredString(text, r.mX + indent, r.mY + y, r.mWidth, justification, true,
                                      lineStart, count, oldColor);
      if (w >= 0) {
        widest = std::max(widest, w);
        if (lastWidth != nullptr) *lastWidth = w;
        y += lineSpacing;
      }
    }
  } else if (walked == L'\n') {
    y += lineSpacing;
    if (lastWidth != nullptr) *lastWidth = 0;
  }
  // Colour codes changed mColor while drawing; the caller's colour comes back here.
  mColor = saved;
  if (maxWidth != nullptr) *maxWidth = widest;
  return mFont->Descent() + y - lineSpacing;
}

int Graphics::MeasureWrappedHeight(int width, const std::wstring& text, int lineSpacing,
                                   int* maxWidth) {
  // The context has no destination, so it draws onto the empty image and every draw is clipped
  // away. Only the line arithmetic runs, giving the height and widest line that drawing would
  // give.
  Graphics measure(nullptr);
  measure.mFont = mFont;
  measure.mColorCodes = mColorCodes;
  return measure.DrawWrappedString(Rect(0, 0, width, 0), text, lineSpacing, JUSTIFY_LEFT, maxWidth,
                                   -1, nullptr);
}

}  // namespace Lark
