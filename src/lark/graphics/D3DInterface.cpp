/*
 * Implements the hardware display path: D3DInterface makes the device from the adapter's display
 * mode, sets per-scene and per-draw states, and in Flush presents frames or resets a device that
 * reports it needs a reset. Images get their TextureData through PrepareImageTexture and are
 * tracked in mImageSet, while Resources such as VertexBuffer register in mResources, so that
 * ReleaseDeviceObjects can drop device objects before a reset. BatchRenderer borrows pool buffers
 * from GetVertexBuffer and draws each filled locked range with one call. Device failures go
 * through CheckD3DResult, which keeps the last error text and writes changed text to the settings.
 */
#include "lark/graphics/D3DInterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "lark/DrawStats.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Profiler.h"

namespace gpu = platform::gpu;

namespace Lark {

std::string gD3DLastError;

namespace {

// A function-local static is built on first use, so calls during static initialisation of other
// files still find a constructed writer; it is empty until SetRegistryStringWriter installs one.
RegistryStringWriter& Writer() {
  static RegistryStringWriter writer;
  return writer;
}

// The text last written as "Test3D\RuntimeError", so that a failure repeated every frame does
// not write the settings every frame.
std::string& LastRuntimeErrorWritten() {
  static std::string text;
  return text;
}

}  // namespace

void SetRegistryStringWriter(RegistryStringWriter writer) {
  Writer() = std::move(writer);
  // Forgetting the last written text makes the next failure reach the new writer even when its
  // text equals the one already written to the old writer.
  LastRuntimeErrorWritten().clear();
}

std::map<std::string, std::string>& RecordedRegistryStrings() {
  static std::map<std::string, std::string> values;
  return values;
}

// The installed writer wins, then the application's settings, and only when neither exists is the
// value kept in RecordedRegistryStrings.
void WriteRegistryString(const std::string& name, const std::string& value) {
  if (Writer()) {
    Writer()(name, value);
  } else if (gAppBase != nullptr) {
    gAppBase->WriteRegistryString(name, value);
  } else {
    RecordedRegistryStrings()[name] = value;
  }
}

bool CheckD3DResult(gpu::Result result, const std::string& context) {
  // Success returns false and leaves gD3DLastError untouched, so the text keeps the last failure
  // until someone clears it.
  if (!gpu::failed(result)) return false;
  gD3DLastError = context + ": " + GetDirectXErrorText(result);
  // A failure repeated with the same context and code produces identical text and is written only
  // once.
  if (gD3DLastError != LastRuntimeErrorWritten()) {
    LastRuntimeErrorWritten() = gD3DLastError;
    WriteRegistryString("Test3D\\RuntimeError", gD3DLastError);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Resources

Resource::Resource(D3DInterface* owner) : mOwner(owner) {
  if (mOwner != nullptr) {
    mOwner->RegisterResource(this);
    OnRegistered();
  }
}

// The owner is null once the interface's destructor has detached its resources, so a late
// destruction does not touch the freed interface.
Resource::~Resource() {
  if (mOwner != nullptr) mOwner->UnregisterResource(this);
}

ResourceD3D::~ResourceD3D() {
  if (mDeviceObject != nullptr) mDeviceObject->release();
  mDeviceObject = nullptr;
}

// The explicit qualification makes clear that the buffer's own release runs; ~ResourceD3D then
// releases any object this left behind, such as one outside the default pool.
VertexBuffer::~VertexBuffer() { VertexBuffer::ReleaseDeviceObject(); }

void VertexBuffer::Init(unsigned size, uint32_t usage, int pool) {
  mPool = pool;
  mUsage = usage;
  // Rounds up to a multiple of 32 bytes: 100 gives (99 / 32 + 1) * 32 = 128, 32 stays 32, and 0
  // stays 0 so the formula cannot wrap.
  mSize = size == 0 ? 0 : ((size - 1) / 32 + 1) * 32;
  mUsedEnd = 0;
}

gpu::VertexBuffer* VertexBuffer::DeviceBuffer() const {
  return static_cast<gpu::VertexBuffer*>(mDeviceObject);
}

void VertexBuffer::CreateDeviceObject() {
  // Creation is lazy and idempotent: it waits until the owner has a device, and a buffer that
  // already exists is kept.
  if (mDeviceObject != nullptr || mOwner == nullptr || mOwner->GetDevice() == nullptr) return;
  gpu::VertexBuffer* buffer = nullptr;
  gpu::Result r = mOwner->GetDevice()->create_vertex_buffer(mSize, mUsage, gpu::kVertexFormatTL,
                                                            mPool, &buffer);
  CheckD3DResult(r, "");
  mDeviceObject = gpu::failed(r) ? nullptr : buffer;
}

void VertexBuffer::ReleaseDeviceObject() {
  // Only default-pool objects are released here, so a reset drops them; buffers of other pools
  // keep their object until the destructor.
  if (mDeviceObject != nullptr && mPool == gpu::kPoolDefault) {
    if (mLocked) DeviceBuffer()->unlock();
    mLocked = false;
    mDeviceObject->release();
    mDeviceObject = nullptr;
  }
}

void* VertexBuffer::Lock(unsigned offset, unsigned length, uint32_t flags) {
  CreateDeviceObject();
  // The count rises even when no pointer is returned, so each Lock must be matched by an Unlock or
  // GetVertexBuffer will treat the buffer as busy for good.
  ++mLockCount;
  // mUsedEnd records the byte end of the newest discard or no-overwrite range, even without a
  // device object; BatchRenderer::LockNext starts its next range from it.
  if ((flags & (gpu::kLockDiscard | gpu::kLockNoOverwrite)) != 0) mUsedEnd = offset + length;
  if (mDeviceObject == nullptr) return nullptr;  // nothing to lock
  void* bits = nullptr;
  if (CheckD3DResult(DeviceBuffer()->lock(offset, length, &bits, flags), "")) return nullptr;
  mLocked = true;
  return bits;
}

void VertexBuffer::Unlock() {
  // The device unlock is issued only when the device lock succeeded, but the count drops either
  // way to balance Lock.
  if (mLocked && mDeviceObject != nullptr) CheckD3DResult(DeviceBuffer()->unlock(), "");
  mLocked = false;
  --mLockCount;
}

void VertexBuffer::SetAsStream(unsigned stride, unsigned offset) {
  CreateDeviceObject();
  if (mOwner != nullptr) mOwner->SetStreamSource(0, this, stride, offset);
}

// ---------------------------------------------------------------------------------------------
// The triangle batch

namespace {
// Every batch strides by the size of the pre-transformed vertex, whatever the template's vertex
// type.
constexpr unsigned kVertexBytes = sizeof(_D3DTLVERTEX);
}

template <typename Vertex>
void BatchRenderer<Vertex>::Begin(D3DInterface* owner, unsigned triangleCount) {
  // A second Begin before End is ignored, so the first owner and buffer stay in use.
  if (mBegun) return;
  mOwner = owner;
  const uint64_t vertices = uint64_t{triangleCount} * 3;
  // Three vertices per triangle, capped: 100 triangles give 300 vertices, while 30000 give 90000,
  // which exceeds 0xFFFE and becomes 60000.
  mCapacity = vertices > 0xFFFE ? 60000 : static_cast<uint32_t>(vertices);
  // mHeld shares ownership of the pool entry, so the buffer outlives a reset that clears the pool
  // or a GetVertexBuffer call that replaces the entry.
  mVertexBuffer = owner->GetVertexBuffer(gpu::kVertexFormatTL, kVertexBytes, mCapacity, 0, &mHeld);
  // The vertex format is set before the stream so that the device reads the buffer as
  // pre-transformed vertices.
  if (owner->GetDevice() != nullptr) owner->GetDevice()->set_fvf(gpu::kVertexFormatTL);
  mVertexBuffer->SetAsStream(kVertexBytes, 0);
  mFirstVertex = 0;
  LockNext();
  mBegun = true;
}

template <typename Vertex>
void BatchRenderer<Vertex>::LockNext() {
  // A range larger than the buffer takes a larger pool buffer.
  if (uint64_t{mCapacity} * kVertexBytes > mVertexBuffer->GetSize()) {
    mVertexBuffer =
        mOwner->GetVertexBuffer(gpu::kVertexFormatTL, kVertexBytes, mCapacity, 0, &mHeld);
    mVertexBuffer->SetAsStream(kVertexBytes, 0);
  }
  // Converts the byte end of the previous range to the vertex where the next range starts; a range
  // that ended at 10 * kVertexBytes gives first = 10.
  const uint32_t first = (mVertexBuffer->mUsedEnd + 1) / kVertexBytes;
  void* bits;
  // The range restarts at 0 with a discard lock when it would run past the buffer or when first +
  // capacity reaches 0xFFFF: capacity 1000 from vertex 64600 gives 65600, so the buffer is
  // discarded and filling starts again at vertex 0.
  if (uint64_t{first} * kVertexBytes + uint64_t{mCapacity} * kVertexBytes >
          mVertexBuffer->GetSize() ||
      uint64_t{mCapacity} + first >= 0xFFFF) {
    bits = mVertexBuffer->Lock(0, mCapacity * kVertexBytes, gpu::kLockDiscard);
    mByteOffset = 0;
    mFirstVertex = 0;
  } else {
    // A no-overwrite lock appends after data the device may still be drawing, without waiting for
    // it.
    bits =
        mVertexBuffer->Lock(first * kVertexBytes, mCapacity * kVertexBytes, gpu::kLockNoOverwrite);
    mByteOffset = static_cast<int>(first * kVertexBytes);
    mFirstVertex = first;
  }
  mVertices = static_cast<Vertex*>(bits);
  mVertexCount = 0;
}

template <typename Vertex>
bool BatchRenderer<Vertex>::Reserve(unsigned n) {
  // Returns false while the locked range still has room: with capacity 300 and 298 written, n = 2
  // fits, but n = 3 needs 301 and forces a draw and a relock.
  if (mCapacity >= n + mVertexCount) return false;
  // A request larger than any range so far grows the capacity, and LockNext then fetches a pool
  // buffer big enough for it.
  if (mCapacity < n) mCapacity = n;
  mVertexBuffer->Unlock();
  // mVertices is null when the lock failed; nothing written then means nothing is drawn.
  const bool written = mVertices != nullptr && mVertexCount != 0;
  mVertices = nullptr;
  if (written) DrawBatch();
  LockNext();
  return true;
}

template <typename Vertex>
void BatchRenderer<Vertex>::DrawAndRelock() {
  mVertexBuffer->Unlock();
  const bool written = mVertices != nullptr && mVertexCount != 0;
  mVertices = nullptr;
  if (written) {
    DrawBatch();
  } else {
    // The statistics count a relock as a draw call even when it had nothing to draw.
    AddDrawStat(DRAWSTAT_CALLS, 1);
  }
  LockNext();
}

template <typename Vertex>
void BatchRenderer<Vertex>::DrawBatch() {
  if (mVertexCount == 0 || mOwner == nullptr || mOwner->GetDevice() == nullptr) return;
  uint32_t count;
  // Whole primitives only: 7 vertices of a triangle list draw 2 triangles and the seventh is
  // dropped, 7 of a line list draw 3 lines, and other types count strips and fans as vertices
  // minus 2.
  if (mPrimitiveType == gpu::kLineList) {
    count = mVertexCount / 2;
  } else if (mPrimitiveType == gpu::kTriangleList) {
    count = mVertexCount / 3;
  } else {
    count = mVertexCount - 2;
  }
  if (count == 0) return;
  CheckD3DResult(mOwner->GetDevice()->draw_primitive(mPrimitiveType, mFirstVertex, count), "");
  AddDrawStat(DRAWSTAT_CALLS, 1);
  // Triangles are counted for primitive types whose value is kTriangleList or above, and line
  // draws count only as calls.
  if (mPrimitiveType >= gpu::kTriangleList) AddDrawStat(DRAWSTAT_TRIANGLES, count);
}

template <typename Vertex>
void BatchRenderer<Vertex>::End() {
  if (!mBegun) return;
  mVertexBuffer->Unlock();
  const bool written = mVertices != nullptr && mVertexCount != 0;
  mVertices = nullptr;
  if (written) DrawBatch();
  mBegun = false;
  // Dropping the hold lets a pool entry that was replaced while the batch drew be destroyed.
  mHeld.reset();
}

// The template's members are defined here, so only this vertex type links unless another
// instantiation is added.
template class BatchRenderer<_D3DTLVERTEX>;

// ---------------------------------------------------------------------------------------------
// The display

D3DInterface::D3DInterface() : mD3D(std::make_unique<gpu::Direct3D>()) {
  TextureLimits& limits = GetTextureLimits();
  // Until a device reports its caps, textures are limited to a single 64 by 64 size.
  limits.maxWidth = limits.maxHeight = 64;
  limits.minWidth = limits.minHeight = 64;
  limits.maxAspectRatio = 1;
}

D3DInterface::~D3DInterface() {
  ReleaseDeviceObjects();
  mD3DDevice.reset();
  // Resources and render targets that outlive the display no longer reach it.
  for (Resource* resource : mResources) resource->mOwner = nullptr;
  mResources.clear();
  for (RTImage* target : mRenderTargets) target->mD3DInterface = nullptr;
  mRenderTargets.clear();
  mD3D.reset();
}

bool D3DInterface::Init(SDL_Window* window, int width, int height, bool windowed) {
  gD3DLastError.clear();
  mHWnd = window;
  mWidth = width;
  mHeight = height;
  mIsWindowed = windowed;
  return InitDevice();
}

bool D3DInterface::InitDevice() {
  if (!mD3D) return false;
  mPresentParams = gpu::PresentParams{};
  mPresentParams.back_buffer_width = static_cast<uint32_t>(std::max(mWidth, 0));
  mPresentParams.back_buffer_height = static_cast<uint32_t>(std::max(mHeight, 0));
  mPresentParams.back_buffer_count = 2;
  // Matches the two back buffers: the first frames presented clear each buffer once, as Flush
  // does.
  mClearsLeft = 2;
  gpu::DisplayMode mode;
  if (CheckD3DResult(mD3D->get_adapter_display_mode(&mode), "")) return false;
  if (mode.format == gpu::kFormatUnknown) return false;
  mPresentParams.back_buffer_format = mode.format;
  mPresentParams.windowed = mIsWindowed;
  mPresentParams.window = mHWnd;
  mPresentParams.swap_effect = 1;
  mPresentParams.presentation_interval = mWaitForVSync ? 1 : 0x80000000u;
  gpu::Device* device = nullptr;
  if (CheckD3DResult(mD3D->create_device(&mPresentParams, &device), "CreateDevice")) return false;
  mD3DDevice.reset(device);

  gpu::Caps caps;
  if (CheckD3DResult(mD3DDevice->get_caps(&caps), "")) return false;
  TextureLimits& limits = GetTextureLimits();
  // A device that reports no maximum width falls back to the fixed 64 by 64 limits; otherwise the
  // sizes are capped at 2048 and an aspect ratio of 0 is read as 65536.
  if (caps.max_texture_width == 0) {
    limits.maxWidth = limits.maxHeight = 64;
    limits.minWidth = limits.minHeight = 64;
    limits.maxAspectRatio = 1;
  } else {
    limits.maxWidth = static_cast<int>(std::min<uint32_t>(caps.max_texture_width, 2048));
    limits.maxHeight = static_cast<int>(std::min<uint32_t>(caps.max_texture_height, 2048));
    limits.minWidth = limits.minHeight = 2;
    limits.maxAspectRatio =
        caps.max_texture_aspect_ratio == 0
            ? 65536
            : static_cast<int>(std::min<uint32_t>(caps.max_texture_aspect_ratio, 65536));
  }
  limits.allowedFormats = kTextureARGB8888 | kTextureARGB4444 | kTextureRGB565;
  limits.linearFilter = false;
  UpdateViewport();
  mD3DDevice->clear(0xFF000000);
  return true;
}

void D3DInterface::UpdateViewport() {
  // The window's client area is the back buffer's size.
  const int w = mWidth, h = mHeight;
  // A zero or negative window size still yields a viewport of at least 1 by 1.
  mViewport = gpu::Viewport{
      0,    0,   static_cast<uint32_t>(std::max(w, 1)), static_cast<uint32_t>(std::max(h, 1)),
      0.0f, 1.0f};
  if (mD3DDevice) mD3DDevice->set_viewport(mViewport);
}

bool D3DInterface::SetupDrawState(Graphics* g) {
  // A minimised window skips drawing; the callback is optional and unset means not minimised.
  if ((mIsMinimized && mIsMinimized()) || !mD3DDevice) return false;
  gpu::Device* d = mD3DDevice.get();
  d->set_texture_stage_state(
      0, gpu::kTssColorOp, g != nullptr ? static_cast<uint32_t>(g->mColorOp) : gpu::kTopAddSigned);
  d->set_render_state(gpu::kRsCullMode,
                      g != nullptr && !g->mTwoSided ? gpu::kCullCcw : gpu::kCullNone);
  d->set_render_state(gpu::kRsClipping, 1);
  if (g != nullptr && g->mFogEnabled) {
    d->set_render_state(gpu::kRsFogEnable, 1);
    d->set_render_state(gpu::kRsFogVertexMode, gpu::kFogExp);
    d->set_render_state(gpu::kRsFogTableMode, gpu::kFogExp);
    d->set_render_state(gpu::kRsFogColor, static_cast<uint32_t>(g->mFogColor.ToInt()));
    uint32_t density;
    // The render state takes a 32-bit value, so the float density is passed as its raw bits rather
    // than converted.
    std::memcpy(&density, &g->mFogDensity, sizeof(density));
    d->set_render_state(gpu::kRsFogDensity, density);
    d->set_render_state(gpu::kRsRangeFogEnable, 1);
  } else {
    d->set_render_state(gpu::kRsFogEnable, 0);
  }
  // The context's second texture is used as a mask only when it is a MemoryImage: stage 1 passes
  // stage 0's colour through and multiplies its alpha by the mask's alpha.
  auto* mask = g != nullptr ? dynamic_cast<MemoryImage*>(g->mSecondTexture) : nullptr;
  if (mask != nullptr) {
    // A mask whose texture cannot be made fails the whole setup, before the blend factors are set.
    if (!PrepareImageTexture(mask)) return false;
    d->set_texture(
        1, mask->mTextureData->mPieces.empty() ? nullptr : mask->mTextureData->mPieces[0].mTexture);
    d->set_texture_stage_state(1, gpu::kTssTexCoordIndex, 1);
    d->set_texture_stage_state(1, gpu::kTssColorArg1, gpu::kTaTexture);
    d->set_texture_stage_state(1, gpu::kTssColorArg2, gpu::kTaCurrent);
    d->set_texture_stage_state(1, gpu::kTssColorOp, gpu::kTopSelectArg2);
    d->set_texture_stage_state(1, gpu::kTssAlphaArg1, gpu::kTaCurrent);
    d->set_texture_stage_state(1, gpu::kTssAlphaArg2, gpu::kTaTexture);
    d->set_texture_stage_state(1, gpu::kTssAlphaOp, gpu::kTopModulate);
  } else {
    d->set_texture_stage_state(1, gpu::kTssAlphaOp, gpu::kTopDisable);
    d->set_texture_stage_state(1, gpu::kTssColorOp, gpu::kTopDisable);
    d->set_texture(1, nullptr);
  }
  d->set_render_state(gpu::kRsSrcBlend,
                      g != nullptr ? static_cast<uint32_t>(g->mSrcBlend) : gpu::kBlendSrcAlpha);
  d->set_render_state(gpu::kRsDestBlend,
                      g != nullptr ? static_cast<uint32_t>(g->mDestBlend) : gpu::kBlendInvSrcAlpha);
  return true;
}

bool D3DInterface::PreDraw(Graphics* g) {
  if (!SetupDrawState(g)) return false;
  // The per-scene states are set once, on the first draw after a Flush; Flush clears mSceneBegun
  // again.
  if (!mSceneBegun) {
    gpu::Device* d = mD3DDevice.get();
    // The scene is counted through mSceneCount like BeginScene, so the EndScene in Flush balances
    // it.
    if (mSceneCount == 0) d->begin_scene();
    ++mSceneCount;
    d->set_render_state(gpu::kRsAlphaBlendEnable, 1);
    d->set_render_state(gpu::kRsLighting, 0);
    d->set_sampler_state(0, gpu::kSampMinFilter, gpu::kFilterPoint);
    d->set_sampler_state(0, gpu::kSampMagFilter, gpu::kFilterPoint);
    d->set_sampler_state(0, gpu::kSampMipFilter, gpu::kFilterPoint);
    d->set_texture_stage_state(0, gpu::kTssColorArg2, gpu::kTaDiffuse);
    d->set_texture_stage_state(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
    d->set_texture_stage_state(0, gpu::kTssColorArg1, gpu::kTaTexture);
    d->set_texture_stage_state(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
    d->set_texture_stage_state(0, gpu::kTssAlphaOp, gpu::kTopModulate);
    d->set_sampler_state(0, gpu::kSampAddressU, gpu::kAddressClamp);
    d->set_sampler_state(0, gpu::kSampAddressV, gpu::kAddressClamp);
    d->set_render_state(gpu::kRsDitherEnable, 1);
    d->set_render_state(gpu::kRsSpecularEnable, 0);
    d->set_render_state(gpu::kRsZWriteEnable, 0);
    d->set_render_state(gpu::kRsZEnable, 0);
    d->set_render_state(gpu::kRsFillMode, gpu::kFillSolid);
    d->set_render_state(gpu::kRsAlphaTestEnable, 1);
    d->set_render_state(gpu::kRsAlphaRef, 0);
    d->set_render_state(gpu::kRsAlphaFunc, gpu::kCmpGreater);
    mSceneBegun = true;
    // The sampler filters were just set to point, so the cached flag is reset to keep
    // SetLinearFilter from skipping a needed switch to linear.
    GetTextureLimits().linearFilter = false;
  }
  return true;
}

void D3DInterface::SetBlendMode(int drawMode, Graphics* g) {
  if (!mD3DDevice) return;
  uint32_t src, dst;
  // Mode 0 uses the context's blend, mode 1 adds source times alpha to the destination, mode 2
  // multiplies the destination by the source colour, and any other value leaves the blend as it
  // was.
  switch (drawMode) {
    case 0:
      src = g != nullptr ? static_cast<uint32_t>(g->mSrcBlend) : gpu::kBlendSrcAlpha;
      dst = g != nullptr ? static_cast<uint32_t>(g->mDestBlend) : gpu::kBlendInvSrcAlpha;
      break;
    case 1: src = gpu::kBlendSrcAlpha, dst = gpu::kBlendOne; break;
    case 2: src = gpu::kBlendZero, dst = gpu::kBlendSrcColor; break;
    default: return;
  }
  mD3DDevice->set_render_state(gpu::kRsSrcBlend, src);
  mD3DDevice->set_render_state(gpu::kRsDestBlend, dst);
}

void D3DInterface::SetLinearFilter(gpu::Device* device, bool linear) {
  TextureLimits& limits = GetTextureLimits();
  // The cached flag avoids three sampler calls when the filter is already the wanted one.
  if (device == nullptr || limits.linearFilter == linear) return;
  const uint32_t filter = linear ? gpu::kFilterLinear : gpu::kFilterPoint;
  const char* context = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
  CheckD3DResult(device->set_sampler_state(0, gpu::kSampMinFilter, filter), context);
  CheckD3DResult(device->set_sampler_state(0, gpu::kSampMagFilter, filter), context);
  CheckD3DResult(device->set_sampler_state(0, gpu::kSampMipFilter, filter), context);
  limits.linearFilter = linear;
}

void D3DInterface::BeginScene() {
  if (mSceneCount == 0 && mD3DDevice) mD3DDevice->begin_scene();
  ++mSceneCount;
}

void D3DInterface::EndScene() {
  // An unmatched EndScene is ignored instead of driving the count negative.
  if (mSceneCount <= 0) return;
  if (--mSceneCount == 0 && mD3DDevice) mD3DDevice->end_scene();
}

bool D3DInterface::Flush() {
  vorna::ProfileScope scope("D3DInterface::Flush()");
  // Only a scene PreDraw opened is ended here, and the error text is cleared once the frame's
  // draws have been issued.
  if (mSceneBegun) {
    EndScene();
    mSceneBegun = false;
    gD3DLastError.clear();
  }
  if (!mD3DDevice) return true;
  gpu::Result level = mD3DDevice->test_cooperative_level();
  // A lost device presents nothing and reports failure until it becomes ready for a reset.
  if (level == gpu::kDeviceLost) return false;
  // Device objects must be released before the reset; the frame is not presented, and
  // UpdateViewport restores the viewport.
  if (level == gpu::kDeviceNotReset) {
    ReleaseDeviceObjects();
    gpu::Result r = mD3DDevice->reset(&mPresentParams);
    // Every back buffer is cleared once over the next presents, as after InitDevice.
    mClearsLeft = static_cast<int>(mPresentParams.back_buffer_count);
    (void)GetDirectXErrorText(r);
    if (gpu::failed(r)) return false;
    UpdateViewport();
    return true;
  }
  mD3DDevice->present();
  if (mClearsLeft > 0) {
    mD3DDevice->clear(0xFF000000);
    --mClearsLeft;
    // The back buffer keeps what was drawn from one frame to the next, and the widgets redraw
    // only what changed: after the clear the whole screen is drawn again, or a still screen
    // would be presented black.
    if (gAppBase != nullptr && gAppBase->mWidgetManager != nullptr)
      gAppBase->mWidgetManager->InvalidateAll();
  }
  return true;
}

void D3DInterface::ReleaseDeviceObjects() {
  {
    std::unique_lock<std::recursive_mutex> lock;
    // The display lock is taken only when an application exists, so mImageSet is not changed while
    // another thread holds that lock.
    if (gAppBase != nullptr) lock = std::unique_lock(gAppBase->GetDisplayLock());
    for (MemoryImage* image : mImageSet) {
      delete image->mTextureData;
      image->mTextureData = nullptr;
    }
    mImageSet.clear();
  }
  for (Resource* resource : mResources) resource->ReleaseDeviceObject();
  // Clearing the pool drops only its references; buffers held by a batch's mHeld live on with
  // their device objects already released.
  mVertexBufferPool.clear();
  // cleanup leaves the set alone: the destructor unregisters.
  const std::set<RTImage*> targets = mRenderTargets;
  for (RTImage* target : targets) target->cleanup();
}

void D3DInterface::ReleaseDevice() {
  ReleaseDeviceObjects();
  mD3DDevice.reset();
  mSceneBegun = false;
  mSceneCount = 0;
}

namespace {
// Power of two when exactly one bit is set: 64 & 63 is 0, 96 & 95 is 64, and 0 or negatives are
// rejected.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }
}  // namespace

bool D3DInterface::PrepareImageTexture(MemoryImage* image) {
  if (image == nullptr || !mD3DDevice) return false;
  // A render target of power-of-two size is drawn from its own texture.
  auto* own = static_cast<gpu::Texture*>(image->GetRenderTexture());
  // A 128 by 64 render target is wrapped here, while 100 by 64 takes the general path below.
  if (own != nullptr && IsPowerOfTwo(image->GetWidth()) && IsPowerOfTwo(image->GetHeight())) {
    if (image->mTextureData == nullptr) {
      auto* data = new TextureData();
      data->mOwner = this;
      // The wrapper gets its own reference to the render texture; it is not added to mImageSet, so
      // ReleaseDeviceObjects does not delete it.
      own->add_ref();
      data->mPieces.push_back(TexturePiece{own, image->GetWidth(), image->GetHeight()});
      data->mImageWidth = data->mPieceWidth = image->GetWidth();
      data->mImageHeight = data->mPieceHeight = image->GetHeight();
      data->mFormat = kTextureARGB8888;
      data->mColumns = data->mRows = 1;
      data->mMaxU = data->mMaxV = 1.0f;
      image->mTextureData = data;
    }
    return true;
  }
  bool made = false;
  if (image->mTextureData == nullptr) {
    image->mTextureData = new TextureData();
    image->mTextureData->mOwner = this;
    made = true;
    std::unique_lock<std::recursive_mutex> lock;
    if (gAppBase != nullptr) lock = std::unique_lock(gAppBase->GetDisplayLock());
    // Registered images have their texture data deleted by ReleaseDeviceObjects before a device
    // reset.
    mImageSet.insert(image);
  }
  // Pixels are purged only after the first upload, so an image whose texture data already exists
  // keeps its bits.
  const bool purge = made && image->mPurgeAfterUpload;
  TextureData* data = image->mTextureData;
  // Textures are rebuilt when none were made yet, or when the size, the bit change count or the
  // texture flags differ from those of the last upload.
  if (data->mFormat == kTextureNone || data->mImageWidth != image->GetWidth() ||
      data->mImageHeight != image->GetHeight() || data->mChangeCount != image->mBitsChangedCount ||
      data->mImageFlags != image->mTextureFlags) {
    data->CreateTextures(image, mD3DDevice.get());
  }
  if (purge) image->PurgeBits();
  return data->mFormat != kTextureNone;
}

void D3DInterface::ReleaseImageTexture(MemoryImage* image) {
  if (image == nullptr || image->mTextureData == nullptr) return;
  delete image->mTextureData;
  image->mTextureData = nullptr;
  // The set is changed under the same display lock that ReleaseDeviceObjects takes.
  std::unique_lock<std::recursive_mutex> lock;
  if (gAppBase != nullptr) lock = std::unique_lock(gAppBase->GetDisplayLock());
  mImageSet.erase(image);
}

void D3DInterface::RegisterRenderTarget(RTImage* image) { mRenderTargets.insert(image); }

void D3DInterface::UnregisterRenderTarget(RTImage* image) { mRenderTargets.erase(image); }

void D3DInterface::RegisterResource(Resource* resource) { mResources.push_back(resource); }

void D3DInterface::UnregisterResource(Resource* resource) { mResources.remove(resource); }

VertexBuffer* D3DInterface::GetVertexBuffer(uint32_t, unsigned stride, unsigned count,
                                            uint32_t usage, std::shared_ptr<VertexBuffer>* holder) {
  // At least 1000 vertices are sized for: 300 vertices of stride s ask for 1000 * s bytes.
  const unsigned needed = stride * std::max(count, 1000u);
  const uint32_t dynamic = usage | gpu::kUsageWriteOnly | gpu::kUsageDynamic;
  for (std::shared_ptr<VertexBuffer>& entry : mVertexBufferPool) {
    // Locked buffers are in use by a batch and are passed over.
    if (entry->GetLockCount() != 0) continue;
    if (entry->GetSize() < needed) {
      // A too-small unlocked entry is replaced in its slot; a batch that still holds the old
      // buffer through a shared_ptr keeps it alive.
      auto replacement = std::make_shared<VertexBuffer>(this);
      replacement->Init(needed, dynamic, gpu::kPoolDefault);
      entry = replacement;
    }
    if (holder != nullptr) *holder = entry;
    return entry.get();
  }
  auto buffer = std::make_shared<VertexBuffer>(this);
  // New buffers get 500 extra bytes beyond the need, and Init rounds the total up to 32.
  buffer->Init(needed + 500, dynamic, gpu::kPoolDefault);
  mVertexBufferPool.push_back(buffer);
  if (holder != nullptr) *holder = buffer;
  return buffer.get();
}

void D3DInterface::SetStreamSource(int stream, VertexBuffer* buffer, unsigned stride,
                                   unsigned offset) {
  if (!mD3DDevice) return;
  // The device call takes the offset before the stride, the reverse of this method's parameters.
  CheckD3DResult(mD3DDevice->set_stream_source(
                     stream, buffer != nullptr ? buffer->DeviceBuffer() : nullptr, offset, stride),
                 "");
}

}  // namespace Lark
