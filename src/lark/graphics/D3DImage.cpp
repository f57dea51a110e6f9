/*
 * Connects images to the hardware drawing path. Each D3DImage draw asks Ready for an interface
 * with a live device, resolves the source to its root MemoryImage, and forwards the call with
 * mLastContext; without a device nothing is drawn. RTImage adds a render-target texture. Create
 * makes and registers it. begin_draw points the device at it after saving the previous target, the
 * viewport and two alpha states, and end_draw puts them back. GetBits and locks copy its pixels
 * back into memory.
 */
#include "lark/graphics/D3DImage.h"

#include <algorithm>
#include <cstring>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Display3D.h"
#include "lark/graphics/SurfaceBlitters.h"
#include "lark/graphics/TextureData.h"
#include "vorna/Profiler.h"

namespace gpu = platform::gpu;

namespace Lark {

// Only a display that really is a D3DDisplay yields an interface. A null app or any other
// Display3D gives null.
D3DInterface* ApplicationD3DInterface(LarkAppBase* app) {
  if (app == nullptr) return nullptr;
  auto* display = dynamic_cast<D3DDisplay*>(app->mD3DInterface);
  return display != nullptr ? &display->Interface() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// D3DImage

D3DImage::D3DImage(LarkAppBase* app, D3DInterface* d3d) : MemoryImage(app), mD3DInterface(d3d) {}

// Because of this check, each draw below does nothing until a device exists.
D3DInterface* D3DImage::Ready() const {
  return mD3DInterface != nullptr && mD3DInterface->GetDevice() != nullptr ? mD3DInterface
                                                                           : nullptr;
}

namespace {
// The image that holds a source's pixels, with the source rectangle moved into it.
MemoryImage* Root(Image* source, Rect& rect) {
  if (source == nullptr) return nullptr;
  return dynamic_cast<MemoryImage*>(ResolveSubImage(source, rect));
}
}  // namespace

bool D3DImage::FillPolygon3D(const Point* points, int count, const Rect* clip, const Color& color,
                             int drawMode, int offsetX, int offsetY) {
  if (D3DInterface* d = Ready()) {
    d->FillPolygon(points, count, clip, color, drawMode, offsetX, offsetY, mLastContext);
    return true;
  }
  return false;
}

void D3DImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (D3DInterface* d = Ready()) d->FillRect(rect, color, drawMode, mLastContext);
}

void D3DImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                        int drawMode) {
  if (D3DInterface* d = Ready()) d->DrawLine(x1, y1, x2, y2, color, drawMode, mLastContext);
}

void D3DImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                              int drawMode) {
  // No smoothing on this path.
  DrawLine(x1, y1, x2, y2, color, drawMode);
}

// Clips the integer destination against this image's own bounds only, then moves the source corner
// as far as the destination moved. Example: x -5 with a 20-wide source gives destination x 0 and
// width 15, and src.mX grows by 5.
void D3DImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d == nullptr || root == nullptr) return;
  const Rect clipped =
      Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0) return;
  src.mX += clipped.mX - x;
  src.mY += clipped.mY - y;
  src.mWidth = clipped.mWidth;
  src.mHeight = clipped.mHeight;
  d->Blt(root, static_cast<float>(clipped.mX), static_cast<float>(clipped.mY), src, color, drawMode,
         mLastContext, false);
}

void D3DImage::BltFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                        const Color& color, int drawMode) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d == nullptr || root == nullptr) return;
  // The destination against the clip rectangle, in double precision.
  const double left = std::max<double>(x, clip.mX), top = std::max<double>(y, clip.mY);
  const double right = std::min<double>(double(x) + src.mWidth, double(clip.mX) + clip.mWidth);
  const double bottom = std::min<double>(double(y) + src.mHeight, double(clip.mY) + clip.mHeight);
  if (right <= left || bottom <= top) return;
  // std::max and std::min return one of their arguments exactly, so these equalities hold only
  // when the clip cut nothing. In that case a plain filtered Blt is enough; otherwise the
  // translated path clips the quad.
  if (left == x && top == y && right == double(x) + src.mWidth &&
      bottom == double(y) + src.mHeight) {
    d->Blt(root, x, y, src, color, drawMode, mLastContext, true);
  } else {
    d->BltTranslated(root, x, y, src, clip, color, drawMode, mLastContext);
  }
}

void D3DImage::BltWithRotation(Image* source, float x, float y, const Rect& srcRect,
                               const Rect& clip, const Color& color, int drawMode, double angle,
                               float centerX, float centerY) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d != nullptr && root != nullptr) {
    d->BltRotated(root, x, y, clip, color, drawMode, angle, centerX, centerY, src, mLastContext);
  }
}

void D3DImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect,
                          const Rect& clip, const Color& color, int drawMode, bool nearest) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d != nullptr && root != nullptr) {
    // nearest is passed as the fast flag, which turns filtering off.
    d->StretchBlt(root, destRect, src, clip, color, drawMode, nearest, mLastContext, false);
  }
}

void D3DImage::StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRect,
                                 const Rect& clip, const Color& color, int drawMode, bool nearest) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d != nullptr && root != nullptr) {
    d->StretchBlt(root, destRect, src, clip, color, drawMode, nearest, mLastContext, true);
  }
}

void D3DImage::BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                              const Rect& clip, const Color& color, int drawMode,
                              const Rect& srcRect, bool filter) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d != nullptr && root != nullptr) {
    // Centred: the matrix acts about the source rectangle's centre, and (x, y) is added
    // afterwards.
    d->BltTransformed(root, &clip, color, drawMode, src, matrix, filter, mLastContext, x, y, true);
  }
}

void D3DImage::BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                          int drawMode) {
  D3DInterface* d = Ready();
  Rect src = srcRect;
  MemoryImage* root = Root(source, src);
  if (d != nullptr && root != nullptr) {
    d->BltMirrored(root, static_cast<float>(x), static_cast<float>(y), src, color, drawMode,
                   mLastContext, false);
  }
}

// The clip rectangle is ignored. TriangleTextures fills both four-float arrays and returns the
// image to sample; a result that is not a MemoryImage arrives as null.
void D3DImage::BltTexturedTriangles(Image* texture, const TexturedVertex* vertices,
                                    int triangleCount, const Rect&, const Color& color,
                                    int drawMode, float offsetX, float offsetY, bool filter) {
  D3DInterface* d = Ready();
  if (d == nullptr) return;
  float transform[4], second[4];
  auto* root =
      dynamic_cast<MemoryImage*>(TriangleTextures(texture, mLastContext, transform, second));
  d->DrawTrianglesTex(vertices, triangleCount, color, drawMode, root, mLastContext, offsetX,
                      offsetY, filter, transform, second);
}

void D3DImage::BltTexturedTriangles3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                                      int triangleCount, const Rect&, const Color& color,
                                      int drawMode, float offsetX, float offsetY, bool filter) {
  // For the limit below: 10 vertices with a requested count of 5 give 3 triangles.
  D3DInterface* d = Ready();
  if (d == nullptr) return;
  // Never past the vertices given.
  triangleCount = std::min(triangleCount, static_cast<int>(vertices.size() / 3));
  float transform[4], second[4];
  auto* root =
      dynamic_cast<MemoryImage*>(TriangleTextures(texture, mLastContext, transform, second));
  d->DrawTrianglesTex3D(vertices.data(), triangleCount, color, drawMode, root, mLastContext,
                        offsetX, offsetY, filter, transform, second);
}

// Re-reads the interface after the base reinit, so the image follows the application's current
// display, or gets null if that display is not a D3DDisplay.
void D3DImage::ReinitDeviceData() {
  MemoryImage::ReinitDeviceData();
  mD3DInterface = ApplicationD3DInterface(mApp);
}

// ---------------------------------------------------------------------------------------------
// RTImage

RTImage::RTImage() : RTImage(gAppBase, ApplicationD3DInterface(gAppBase)) {}

// Marked premultiplied, so PrepareDraw passes the flag to the texture data and blits from this
// image use a source blend of one.
RTImage::RTImage(LarkAppBase* app, D3DInterface* d3d) : D3DImage(app, d3d) {
  mPremultiplied = true;
}

RTImage::~RTImage() {
  // Called by qualified name, so this class's cleanup runs here. Unregistering happens only in the
  // destructor, not in cleanup.
  RTImage::cleanup();
  if (mD3DInterface != nullptr) mD3DInterface->UnregisterRenderTarget(this);
}

void RTImage::cleanup() {
  vorna::ProfileScope scope("RTImage:cleanup");
  mCopy.clear();
  // shrink_to_fit also gives back the buffer's memory, which clear alone would keep.
  mCopy.shrink_to_fit();
  // Textures drawn from the render texture hold it too.
  if (mD3DInterface != nullptr) {
    mD3DInterface->ReleaseImageTexture(this);
  } else {
    delete mTextureData;
    mTextureData = nullptr;
  }
  if (mRenderTexture != nullptr) mRenderTexture->release();
  mRenderTexture = nullptr;
  mSavedRenderTarget = nullptr;
  // mWidth and mHeight are kept, so a later Create or begin_draw rebuilds at the same size.
  mDrawing = false;
}

void RTImage::Create(int width, int height) {
  vorna::ProfileScope scope("RTImage:Create");
  D3DInterface* d = Ready();
  if (d == nullptr) {
    // Without a device the image still takes its size, as memory pixels.
    MemoryImage::Create(width, height);
    return;
  }
  cleanup();
  mWidth = width;
  mHeight = height;
  gpu::Texture* texture = nullptr;
  // A zero or negative size, or a failed creation, leaves mRenderTexture null. MemoryImage::Create
  // still runs, IsReady reports false, and begin_draw tries again.
  if (width > 0 && height > 0 &&
      !gpu::failed(d->GetDevice()->create_texture(
          static_cast<uint32_t>(width), static_cast<uint32_t>(height), gpu::kUsageRenderTarget,
          gpu::kA8R8G8B8, gpu::kPoolDefault, &texture))) {
    mRenderTexture = texture;
  }
  mViewport = gpu::Viewport{0,
                            0,
                            static_cast<uint32_t>(std::max(width, 0)),
                            static_cast<uint32_t>(std::max(height, 0)),
                            0.0f,
                            1.0f};
  MemoryImage::Create(width, height);
  if (mRenderTexture != nullptr) d->RegisterRenderTarget(this);
  // Calls the base GetBits, not the override, so nothing is read back from the new texture.
  MemoryImage::GetBits();
}

bool RTImage::IsReady() { return mRenderTexture != nullptr; }

void* RTImage::GetRenderTexture() { return mRenderTexture; }

void RTImage::SetViewport(int x, int y, int width, int height, float minZ, float maxZ) {
  D3DInterface* d = Ready();
  // Ignored without a device or texture, with a negative origin, or with an empty size.
  if (d == nullptr || mRenderTexture == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0) {
    return;
  }
  mViewport = gpu::Viewport{static_cast<uint32_t>(x),
                            static_cast<uint32_t>(y),
                            static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height),
                            minZ,
                            maxZ};
  // Applied at once and also kept for each later begin_draw.
  d->GetDevice()->set_viewport(mViewport);
}

void RTImage::begin_draw() {
  vorna::ProfileScope scope("RTImage:begin_draw");
  D3DInterface* d = Ready();
  // A second begin_draw while drawing is ignored, so one end_draw closes it.
  if (d == nullptr || mDrawing) return;
  // The texture is made lazily at the current size, for example after cleanup; if that fails,
  // nothing is redirected.
  if (mRenderTexture == nullptr) {
    Create(mWidth, mHeight);
    if (mRenderTexture == nullptr) return;
  }
  gpu::Device* device = d->GetDevice();
  mSavedViewport = device->get_viewport();
  mSavedRenderTarget = device->get_render_target();
  CheckD3DResult(device->set_render_target(mRenderTexture), "SetRenderTarget");
  device->set_viewport(mViewport);
  d->SetupDrawState(mLastContext);
  d->BeginScene();
  // Every drawing starts from an empty picture.
  device->clear(0x00000000);
  mSavedSeparateAlpha = device->get_render_state(gpu::kRsSeparateAlphaBlendEnable);
  mSavedBlendOpAlpha = device->get_render_state(gpu::kRsBlendOpAlpha);
  // Alpha gets its own blend using the max operation: the target keeps the larger of source and
  // destination alpha, while colour blends as the mode set it. Example: alpha 0x80 drawn over 0xC0
  // stays 0xC0.
  device->set_render_state(gpu::kRsSeparateAlphaBlendEnable, 1);
  device->set_render_state(gpu::kRsBlendOpAlpha, gpu::kBlendOpMax);
  mDrawing = true;
}

void RTImage::end_draw() {
  vorna::ProfileScope scope("RTImage:end_draw");
  D3DInterface* d = Ready();
  if (d == nullptr || !mDrawing) return;
  gpu::Device* device = d->GetDevice();
  // Restores in the reverse order of begin_draw: the blend states, then the scene, target and
  // viewport.
  device->set_render_state(gpu::kRsSeparateAlphaBlendEnable, mSavedSeparateAlpha);
  device->set_render_state(gpu::kRsBlendOpAlpha, mSavedBlendOpAlpha);
  d->EndScene();
  device->set_render_target(mSavedRenderTarget);
  device->set_viewport(mSavedViewport);
  mSavedRenderTarget = nullptr;
  mDrawing = false;
  MarkBitsChanged();
}

bool RTImage::ReadBack(uint32_t* out) {
  D3DInterface* d = Ready();
  if (d == nullptr || mRenderTexture == nullptr || out == nullptr) return false;
  // The texture must match the image's size, because out holds exactly width x height words.
  if (mRenderTexture->width() != static_cast<uint32_t>(mWidth) ||
      mRenderTexture->height() != static_cast<uint32_t>(mHeight)) {
    return false;
  }
  // CheckD3DResult is true on a failed result, so its negation is the success flag.
  return !CheckD3DResult(d->GetDevice()->get_render_target_data(mRenderTexture, out), "");
}

uint32_t* RTImage::GetBits() {
  vorna::ProfileScope scope("RTImage:GetBits");
  uint32_t* bits = MemoryImage::GetBits();
  // When the read-back fails, the base buffer comes back unchanged.
  ReadBack(bits);
  return bits;
}

void RTImage::do_lock(Lock& lock, const Rect& rect, int mode) {
  vorna::ProfileScope scope("RTImage:do_lock");
  if (Ready() == nullptr || mRenderTexture == nullptr) {
    MemoryImage::do_lock(lock, rect, mode);
    return;
  }
  // A rectangle that is not wholly inside the image leaves the lock untouched.
  if (rect.mX < 0 || rect.mY < 0 || rect.mWidth < 0 || rect.mHeight < 0 ||
      rect.mX + rect.mWidth > mWidth || rect.mY + rect.mHeight > mHeight) {
    return;
  }
  // The whole image is read back even for a one-pixel lock. On failure mCopy stays full of zeros
  // and the lock is left untouched.
  mCopy.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0);
  {
    vorna::ProfileScope copy("RTImage:do_lock:CopyRects");
    if (!ReadBack(mCopy.data())) return;
  }
  vorna::ProfileScope locking("RTImage:do_lock:LockRect");
  lock.mRect = rect;
  // The bits point at the rectangle's first pixel in the full-width copy, and the pitch is bytes
  // per row. Example: width 100 and corner (3, 2) give an offset of 203 words and a pitch of 400.
  lock.mBits = mCopy.data() + static_cast<size_t>(rect.mY) * static_cast<size_t>(mWidth) +
               static_cast<size_t>(rect.mX);
  lock.mPitch = mWidth * 4;
}

// A non-empty copy means the lock came from the read-back path: the copy is emptied, keeping its
// capacity, and the base unlock is skipped.
void RTImage::do_unlock(Lock& lock) {
  // Writes through a lock of the copy never reach the render texture.
  if (!mCopy.empty()) {
    mCopy.clear();
    return;
  }
  MemoryImage::do_unlock(lock);
}

Color RTImage::do_get_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return Color(0, 0, 0, 0);
  // Each call locks one pixel, which reads back the whole texture; a failed lock leaves null bits
  // and gives transparent black.
  Lock lock(this, Rect(x, y, 1, 1), Lock::kRead);
  return lock.mBits != nullptr ? Color(static_cast<int>(*lock.mBits)) : Color(0, 0, 0, 0);
}

}  // namespace Lark
