/*
 * Implements the base image behaviour that every image kind shares. Sub-images pass pixel reads
 * and locks down the parent chain, adding each level's sub-rectangle offset, so the root image
 * does the work. Compound shapes such as outlines and spans are built from FillRect calls. Every
 * other primitive has an empty base body that subclasses override. AnimInfo::Compute normalises
 * the animation record read from a manifest and totals its play time.
 */
#include "lark/graphics/Image.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/Profiler.h"

namespace Lark {

void AnimInfo::Compute(int cellCount, int beginDelay, int endDelay) {
  mFrameCount = cellCount < 1 ? 1 : cellCount;
  if (mFrameDelay < 1) mFrameDelay = 1;
  // A ping-pong run plays forward, then back without repeating either end: 4 cells give the map
  // 0,1,2,3,2,1, so the frame count becomes 6. With a single cell, no map is built.
  if (mKind == kPingPong && mFrameCount > 1) {
    mFrameMap.clear();
    for (int i = 0; i < mFrameCount; ++i) mFrameMap.push_back(i);
    for (int i = mFrameCount - 2; i >= 1; --i) mFrameMap.push_back(i);
  }
  // A map that was already set, of any kind, also decides the frame count.
  if (!mFrameMap.empty()) mFrameCount = int(mFrameMap.size());
  if (beginDelay > 0) {
    if (mPerFrameDelay.empty()) mPerFrameDelay.resize(1);
    mPerFrameDelay[0] = beginDelay;
  }
  if (endDelay > 0) {
    // The list grows so the last frame's slot exists; slots added here start at 0 and take the
    // default delay below.
    if (int(mPerFrameDelay.size()) < mFrameCount) mPerFrameDelay.resize(size_t(mFrameCount));
    mPerFrameDelay[size_t(mFrameCount - 1)] = endDelay;
  }
  // Counted in 64 bits (a manifest may give any frame count and delays) and held to the range.
  int64_t total = 0;
  if (!mPerFrameDelay.empty()) {
    // The list is truncated or padded to exactly one delay per frame. For example, a frame delay
    // of 10, a begin delay of 30 and 3 frames give [30,10,10], a total of 50.
    mPerFrameDelay.resize(size_t(mFrameCount));
    for (int& delay : mPerFrameDelay) {
      if (delay < 1) delay = mFrameDelay;
      // The clamp is applied at each step, so the running sum never goes past INT_MAX before the
      // cast.
      total = std::min<int64_t>(total + delay, INT_MAX);
    }
  } else {
    total = std::min<int64_t>(int64_t(mFrameCount) * mFrameDelay, INT_MAX);
  }
  mTotalTime = int(total);
}

// mLinkHeld is not copied and stays false, so only the original gives back the parent's link
// reference when destroyed.
Image::Image(const Image& other)
    : mParent(other.mParent),
      mFilePath(other.mFilePath),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mNumRows(other.mNumRows),
      mNumCols(other.mNumCols),
      mAnimInfo(other.mAnimInfo ? std::make_unique<AnimInfo>(*other.mAnimInfo) : nullptr),
      mLastContext(other.mLastContext),
      mPremultiplied(other.mPremultiplied) {}

Image::~Image() {
  // The reference is released only when this image holds one, and only while the application base
  // still exists.
  if (mParent != nullptr && mLinkHeld && gAppBase != nullptr) gAppBase->ReleaseImageLink(mParent);
}

Image* Image::GetRootImage() {
  Image* image = this;
  while (image->mParent != nullptr) image = image->mParent;
  return image;
}

Image::Lock::Lock(Image* image, const Rect& rect, int mode) : mImage(image), mRect(), mMode(mode) {
  Rect moved = rect;
  Image* root = image;
  // The offsets add up at each level: a rectangle at (1,1) in a view at (10,5) of a view at (20,0)
  // is locked at (31,6) in the root.
  while (root->mParent != nullptr) {
    moved.mX += root->mSubRect.mX;
    moved.mY += root->mSubRect.mY;
    root = root->mParent;
  }
  root->do_lock(*this, moved, mode);
}

Image::Lock::~Lock() {
  // Unlocking goes to the same root that locked, and only when the lock succeeded.
  if (mBits != nullptr) mImage->GetRootImage()->do_unlock(*this);
}

Color Image::get_pixel(int x, int y) {
  Image* root = this;
  while (root->mParent != nullptr) {
    x += root->mSubRect.mX;
    y += root->mSubRect.mY;
    root = root->mParent;
  }
  return root->do_get_pixel(x, y);
}

void Image::SetSubImage(MemoryImage* parent, const Rect& rect) {
  mParent = parent;
  mSubRect = rect;
  mWidth = rect.mWidth;
  mHeight = rect.mHeight;
}

Color Image::do_get_pixel(int x, int y) {
  vorna::ProfileScope scope("Image:do_get_pixel");
  // This reads a 1 by 1 lock; the lock is released when it goes out of scope, after the colour has
  // been built.
  Lock lock(this, Rect(x, y, 1, 1), Lock::kRead);
  if (lock.mBits == nullptr) return Color(0, 0, 0, 0);
  return Color(int(*lock.mBits));
}

// The top and bottom rows are w + 1 wide and the sides only h - 1 tall, so no corner pixel is
// filled twice, which matters in the additive and multiply modes. With w=4 and h=3, rows y and y+3
// cover x..x+4, and the sides cover y+1..y+2.
void Image::DrawRect(const Rect& rect, const Color& color, int drawMode) {
  const int x = rect.mX, y = rect.mY, w = rect.mWidth, h = rect.mHeight;
  FillRect(Rect(x, y, w + 1, 1), color, drawMode);
  FillRect(Rect(x, y + h, w + 1, 1), color, drawMode);
  FillRect(Rect(x, y + 1, 1, h - 1), color, drawMode);
  FillRect(Rect(x + w, y + 1, 1, h - 1), color, drawMode);
}

void Image::FillSpans(const int* spans, int count, const Color& color, int drawMode) {
  for (int i = 0; i < count; ++i) {
    const int* span = spans + 3 * i;
    // Each triple is read as y, x, width.
    FillRect(Rect(span[1], span[0], span[2], 1), color, drawMode);
  }
}

bool Image::FillPolygon3D(const Point*, int, const Rect*, const Color&, int, int, int) {
  return false;
}
// The base lock leaves bits null, so through this body any lock fails and do_get_pixel returns
// transparent black.
void Image::do_lock(Lock&, const Rect&, int) {}
void Image::do_unlock(Lock&) {}
void Image::FillRect(const Rect&, const Color&, int) {}
void Image::EraseRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineSmooth(double, double, double, double, const Color&, int) {}
void Image::FillSpansWithCoverage(const int*, int, const Color&, int, const uint8_t*, int, int, int,
                                  int) {}
void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BltFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BltWithRotation(Image*, float, float, const Rect&, const Rect&, const Color&, int,
                            double, float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltTransformed(Image*, float, float, const Matrix3&, const Rect&, const Color&, int,
                           const Rect&, bool) {}
void Image::BltTexturedTriangles(Image*, const TexturedVertex*, int, const Rect&, const Color&, int,
                                 float, float, bool) {}
void Image::BltTexturedTriangles3D(Image*, const std::vector<TexturedVertex>&, int, const Rect&,
                                   const Color&, int, float, float, bool) {}
void Image::BltFlipped(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBltFlipped(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                              bool) {}
void Image::Create(int, int) {}
bool Image::IsReady() { return true; }
void Image::begin_draw() {}
void Image::end_draw() {}
void* Image::GetRenderTexture() { return nullptr; }

}  // namespace Lark
