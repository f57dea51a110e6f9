#pragma once
// The drawing context: a copyable drawing state on one destination image and a stack of saved
// states. Every draw converts its arguments by the state (translation, clip, tint colour, draw
// mode), records the context as the destination's last context and calls one virtual operation
// of the destination image, which decides how the pixels are made.
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/Matrix3.h"
#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"
#include "vorna/math/Matrix4.h"

namespace Lark {

class Font;
class Image;

class GraphicsState {
 public:
  Image* mDestImage = nullptr;      // not owned; never null in a context
  Image* mSecondTexture = nullptr;  // texture 1 of the 3-D triangle draws, not owned
  float mTransX = 0;
  float mTransY = 0;
  // The integer-position image draws stretch about the scale origin when the scale is not 1.
  float mScaleX = 1;
  float mScaleY = 1;
  float mScaleOrigX = 0;
  float mScaleOrigY = 0;
  float mFogDensity = 0;
  Rect mClipRect;  // in destination coordinates
  // The part of the destination this context may draw at all (its clip never leaves it, a reset
  // clip comes back to it): the whole destination unless the context was limited.
  Rect mClipLimit;
  Color mColor = Color(0, 0, 0, 255);
  Color mFogColor = Color(0, 0, 0, 255);
  Font* mFont = nullptr;         // not owned
  int mDrawMode = 0;             // Graphics::DRAWMODE_*
  bool mTintImages = false;      // image draws take the colour, else opaque white
  bool mNearestStretch = false;  // stretches pick the nearest pixel
  bool mColorCodes = true;       // the text draws read ^RRGGBB^ colour codes
  bool mBilinearFilter = true;   // transformed and triangle draws filter
  bool mIs3DScreen = false;      // the destination is the screen of a display in 3-D mode
  int mColorOp = 4;
  int mSrcBlend = 5;
  int mDestBlend = 6;
  bool mTwoSided = true;
  bool mFogEnabled = false;
  bool mWrapU = true;
  bool mWrapV = true;
  bool mWrapU2 = true;
  bool mWrapV2 = true;
  vorna::math::Matrix4 mViewMatrix;
  vorna::math::Matrix4 mProjectionMatrix;
  vorna::math::Matrix4 mWorldMatrix;
  vorna::math::Matrix4 mTextureMatrix;
  vorna::math::Matrix4 mTextureMatrix2;
};

class Graphics : public GraphicsState {
 public:
  enum DrawMode { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1, DRAWMODE_MULTIPLY = 2 };
  enum Justification { JUSTIFY_LEFT = -1, JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1 };

  // A null destination gives a context on a shared 0 by 0 image, on which nothing is visible.
  explicit Graphics(Image* destination = nullptr);
  // Copies the other's state but not its stack of saved states.
  Graphics(const Graphics& other);
  Graphics& operator=(const Graphics&) = delete;
  virtual ~Graphics();

  // A heap copy of this context; the caller deletes it.
  Graphics* Create();

  void SaveState();
  // Nothing when no state is saved.
  void RestoreState();

  // Whether an image is the screen image of a display that draws in 3-D.
  static bool IsDrawingTo3DScreen(Image* image);

  Image* GetDestImage() const { return mDestImage; }
  void SetColor(const Color& color) { mColor = color; }
  const Color& GetColor() const { return mColor; }
  void SetFont(Font* font) { mFont = font; }
  Font* GetFont() const { return mFont; }
  void SetDrawMode(int mode) { mDrawMode = mode; }
  int GetDrawMode() const { return mDrawMode; }
  void SetTintImages(bool tint) { mTintImages = tint; }
  bool GetTintImages() const { return mTintImages; }
  void SetNearestStretch(bool nearest) { mNearestStretch = nearest; }
  bool GetNearestStretch() const { return mNearestStretch; }
  void SetColorCodes(bool on) { mColorCodes = on; }
  bool GetColorCodes() const { return mColorCodes; }
  void SetBilinearFilter(bool filter) { mBilinearFilter = filter; }
  void SetTwoSided(bool twoSided) { mTwoSided = twoSided; }
  bool GetTwoSided() const { return mTwoSided; }
  void SetWrapU(bool wrap) { mWrapU = wrap; }
  bool GetWrapU() const { return mWrapU; }
  void SetWrapV(bool wrap) { mWrapV = wrap; }
  bool GetWrapV() const { return mWrapV; }
  void SetWrapU2(bool wrap) { mWrapU2 = wrap; }
  bool GetWrapU2() const { return mWrapU2; }
  void SetWrapV2(bool wrap) { mWrapV2 = wrap; }
  bool GetWrapV2() const { return mWrapV2; }
  void SetSecondTexture(Image* texture) { mSecondTexture = texture; }
  void SetFogColor(const Color& color) { mFogColor = color; }
  const Color& GetFogColor() const { return mFogColor; }
  void SetFogDensity(float density) { mFogDensity = density; }
  void SetFogEnabled(bool on) { mFogEnabled = on; }
  bool GetFogEnabled() const { return mFogEnabled; }
  void SetViewMatrix(const vorna::math::Matrix4& m) { mViewMatrix = m; }
  void SetProjectionMatrix(const vorna::math::Matrix4& m) { mProjectionMatrix = m; }
  void SetWorldMatrix(const vorna::math::Matrix4& m) { mWorldMatrix = m; }
  void SetTextureMatrix(const vorna::math::Matrix4& m) { mTextureMatrix = m; }
  void SetTextureMatrix2(const vorna::math::Matrix4& m) { mTextureMatrix2 = m; }

  // Adds to the translation.
  void Translate(int x, int y);
  // The clip becomes the whole destination, or the part of it the context is limited to.
  void ResetClip();
  // Narrows the clip to its overlap with the translated rectangle.
  void ClipRect(int x, int y, int width, int height);
  // Narrows the clip as ClipRect does, and for good: no later reset of this context or of its
  // copies goes past the translated rectangle (a redraw of one part of the screen).
  void LimitClip(int x, int y, int width, int height);
  void ClipRect(const Rect& rect) { ClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

  // Rectangles and lines in the drawing colour; nothing when its alpha is 0.
  void FillRect(int x, int y, int width, int height);
  void FillRect(const Rect& rect);
  // The outline covers width + 1 by height + 1 pixels.
  void DrawRect(int x, int y, int width, int height);
  void DrawRect(const Rect& rect);
  void DrawLine(int x1, int y1, int x2, int y2);
  // Clips a translated line to the clip rectangle, whose right and bottom edges are exclusive;
  // false when nothing of the line is left.
  bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

  // One line of text with the font at baseline y; nothing without a font.
  void DrawString(const std::wstring& text, int x, int y);

  // Image draws. A sub-image is drawn from its parent; a source rectangle not inside the image,
  // or of negative size, draws nothing.
  void DrawImage(Image* image, int x, int y);
  void DrawImage(Image* image, int x, int y, const Rect& srcRect);
  void DrawImage(Image* image, int x, int y, int width, int height);
  void DrawImage(Image* image, const Rect& destRect, const Rect& srcRect);
  void DrawImageAtFloat(Image* image, float x, float y);
  void DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect);
  void DrawImageFlipped(Image* image, int x, int y, const Rect& srcRect, bool mirror);
  void DrawImageFlipped(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
  // The angle is in radians; a null source rectangle is the whole image.
  void DrawImageWithRotation(Image* image, int x, int y, double angle, int centerX, int centerY,
                             const Rect* srcRect = nullptr);
  void DrawImageWithRotationAtFloat(Image* image, float x, float y, double angle, float centerX,
                                    float centerY, const Rect* srcRect = nullptr);
  void DrawImageThroughMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x,
                              float y);
  // The image's centre lands on (x, y) moved by the transform's translations.
  void DrawImageWithTransform(Image* image, const Transform2D& transform, const Rect& srcRect,
                              float x, float y, bool smooth);
  void DrawImageWithTransform(Image* image, const Transform2D& transform, float x, float y);
  void DrawImageWithTransformAtFloat(Image* image, const Transform2D& transform, float x, float y);
  void DrawImageWithTransformAtFloat(Image* image, const Transform2D& transform,
                                     const Rect& srcRect, float x, float y);
  // A 3 by 3 grid: corners unscaled, edges and centre tiled from the source's thirds.
  void DrawImageNinePatch(const Rect& srcRect, const Rect& destRect, Image* image);
  void DrawImageNinePatch(const Rect& destRect, Image* image);
  void DrawTrianglesTex(Image* texture, const TexturedVertex* vertices, int triangleCount);
  void DrawTrianglesTex3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                          int triangleCount);
  // NOLINTNEXTLINE(readability-identifier-naming): the graphics interface's name
  void begin_draw();
  // NOLINTNEXTLINE(readability-identifier-naming): the graphics interface's name
  void end_draw();

  // One line of text with colour codes, characters [start, start + length) (to the end when
  // length is negative or too long), justified within width (JUSTIFY_*); oldColor (0xAARRGGBB,
  // -1 for the current colour) is what ^oldclr^ returns to. Returns the width; measures only
  // when draw is false. Colour codes leave the drawing colour changed.
  int DrawColoredString(const std::wstring& text, int x, int y, int width = 0,
                        int justification = JUSTIFY_LEFT, bool draw = true, int start = 0,
                        int length = -1, int oldColor = -1);
  // Word-wraps the text to the rectangle's width; lineSpacing -1 is the font's. maxWidth receives
  // the widest line; maxChars limits the characters drawn (-1: all); lastWidth, when given, is
  // the indent of the first line and receives the width of the last. Returns the height used.
  int DrawWrappedString(const Rect& rect, const std::wstring& text, int lineSpacing = -1,
                        int justification = JUSTIFY_LEFT, int* maxWidth = nullptr,
                        int maxChars = -1, int* lastWidth = nullptr);
  // The height DrawWrappedString would use, drawing nothing.
  int MeasureWrappedHeight(int width, const std::wstring& text, int lineSpacing = -1,
                           int* maxWidth = nullptr);

 private:
  // Sets this context as the destination's last context.
  void Touch();
  Color TintColor() const;
  // A position plus the translation, truncated toward zero.
  int PosX(int x) const;
  int PosY(int y) const;

  std::vector<GraphicsState> mStateStack;
};

}  // namespace Lark
