#pragma once
// The image base of every image kind: a size, an optional parent image of which it shows a
// rectangle, the file it came from, a grid of cells, animation information, and every drawing
// primitive as a virtual operation whose base body draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/Matrix3.h"
#include "lark/Point.h"
#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"

namespace Lark {

class Graphics;
class MemoryImage;

// Animation information of an image, filled from the resource manifest; it travels with the image.
struct AnimInfo {
  enum Kind { kNone = 0, kOnce = 1, kPingPong = 2, kLoop = 3 };

  int mKind = kNone;
  int mFrameDelay = 0;
  int mFrameCount = 0;
  std::vector<int> mPerFrameDelay;
  std::vector<int> mFrameMap;  // frame order
  int mTotalTime = 0;          // the sum of the frames' delays, at most INT_MAX

  // Completes the record for n cells with an optional delay on the first (beginDelay) and on the
  // last frame (endDelay); values of 0 or below leave those frames alone.
  void Compute(int cellCount, int beginDelay, int endDelay);
};

class Image {
 public:
  // Scoped access to a rectangle of an image's pixels. The rectangle is moved through the chain of
  // parent images and locked at the root image; bits stays null when the root cannot lock it.
  struct Lock {
    enum Mode { kWrite = 0, kRead = 1, kReadWrite = 2, kDiscard = 3 };

    Lock(Image* image, const Rect& rect, int mode);
    virtual ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    Image* mImage;
    Rect mRect;  // in the root image once locked
    int mMode;
    uint32_t* mBits = nullptr;
    int mPitch = 0;  // bytes from one row to the next
  };

  Image() = default;
  // Copies the view but not the link reference: the copy's sub-rectangle is empty.
  Image(const Image& other);
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  virtual bool FillPolygon3D(const Point* points, int count, const Rect* clip, const Color& color,
                             int drawMode, int offsetX, int offsetY);
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual void do_lock(Lock& lock, const Rect& rect, int mode);
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual void do_unlock(Lock& lock);
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual Color do_get_pixel(int x, int y);
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
  virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
  virtual void EraseRect(const Rect& rect);
  virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                        int drawMode);
  virtual void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                              int drawMode);
  // spans: count triples (y, x, width).
  virtual void FillSpans(const int* spans, int count, const Color& color, int drawMode);
  // The coverage bitmap holds one byte per pixel, coverWidth bytes a row, its top-left corner at
  // (coverX, coverY) in image coordinates.
  virtual void FillSpansWithCoverage(const int* spans, int count, const Color& color, int drawMode,
                                     const uint8_t* coverage, int coverX, int coverY,
                                     int coverWidth, int coverHeight);
  virtual void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode);
  virtual void BltFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                        const Color& color, int drawMode);
  virtual void BltWithRotation(Image* source, float x, float y, const Rect& srcRect,
                               const Rect& clip, const Color& color, int drawMode, double angle,
                               float centerX, float centerY);
  virtual void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect,
                          const Rect& clip, const Color& color, int drawMode, bool nearest);
  virtual void BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                              const Rect& clip, const Color& color, int drawMode,
                              const Rect& srcRect, bool filter);
  virtual void BltTexturedTriangles(Image* texture, const TexturedVertex* vertices,
                                    int triangleCount, const Rect& clip, const Color& color,
                                    int drawMode, float offsetX, float offsetY, bool filter);
  virtual void BltTexturedTriangles3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                                      int triangleCount, const Rect& clip, const Color& color,
                                      int drawMode, float offsetX, float offsetY, bool filter);
  virtual void BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                          int drawMode);
  virtual void StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRect,
                                 const Rect& clip, const Color& color, int drawMode, bool nearest);
  virtual void Create(int width, int height);
  virtual bool IsReady();
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual void begin_draw();
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual void end_draw();
  virtual void* GetRenderTexture();

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  // The colour of a pixel of this image, read at the root image.
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  Color get_pixel(int x, int y);
  // Makes the image a view of a rectangle of the parent.
  void SetSubImage(MemoryImage* parent, const Rect& rect);
  // The image that holds the pixels: the end of the parent chain.
  Image* GetRootImage();

  MemoryImage* mParent = nullptr;
  Rect mSubRect;
  bool mLinkHeld = false;  // the parent came from the image-link cache and holds one reference
  std::string mFilePath;
  int mWidth = 0;
  int mHeight = 0;
  int mNumRows = 1;
  int mNumCols = 1;
  std::unique_ptr<AnimInfo> mAnimInfo;
  Graphics* mLastContext = nullptr;
  bool mPremultiplied = false;  // colour premultiplied by alpha (render targets)
  bool mDrawn = false;          // set on a root image whenever it is the source of a draw
};

}  // namespace Lark
