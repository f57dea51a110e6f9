#pragma once
// The 3-D device the hardware drawing path talks to, over OpenGL 3.3 core. It keeps the calling
// conventions the drawing code was written against: numeric render, stage and sampler states,
// pre-transformed vertices whose integer positions are pixel centres, 32-bit results that are
// negative on failure, lockable textures, dynamic vertex buffers with discard and no-overwrite
// locks, and a device that can be lost and reset.
//
// Without a window the device draws through EGL (Mesa's surfaceless platform) into a framebuffer
// object that stands for the back buffer; every present is captured for tests. In a window it
// uses SDL's GL context and swaps. Pixels are kept top-down everywhere and flipped once when a
// frame reaches the window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform::gpu {

using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
inline bool Failed(Result r) { return r < 0; }

// Pixel formats.
enum Format : int {
  kFormatUnknown = 0,
  kX8R8G8B8 = 22,
  kA8R8G8B8 = 21,
  kR5G6B5 = 23,
  kA4R4G4B4 = 26
};

// Render states, with the values the drawing code passes.
enum RenderState : int {
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsDitherEnable = 26,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsFogColor = 34,
  kRsFogTableMode = 35,
  kRsFogDensity = 38,
  kRsRangeFogEnable = 48,
  kRsClipping = 136,
  kRsLighting = 137,
  kRsFogVertexMode = 140,
  kRsBlendOp = 171,
  kRsSeparateAlphaBlendEnable = 206,
  kRsSrcBlendAlpha = 207,
  kRsDestBlendAlpha = 208,
  kRsBlendOpAlpha = 209,
};

// Texture stage states.
enum StageState : int {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
  kTssTexCoordIndex = 11,
  kTssTextureTransformFlags = 24,
};

// Sampler states.
enum SamplerState : int {
  kSampAddressU = 1,
  kSampAddressV = 2,
  kSampMagFilter = 5,
  kSampMinFilter = 6,
  kSampMipFilter = 7,
};

// Values of the states above.
enum : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendOpAdd = 1,
  kBlendOpSubtract = 2,
  kBlendOpRevSubtract = 3,
  kBlendOpMin = 4,
  kBlendOpMax = 5,
  kCullNone = 1,
  kCullCw = 2,
  kCullCcw = 3,
  kFillPoint = 1,
  kFillWireframe = 2,
  kFillSolid = 3,
  kCmpGreater = 5,
  kCmpAlways = 8,
  kFogNone = 0,
  kFogExp = 1,
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopSubtract = 10,
  kTaDiffuse = 0,
  kTaCurrent = 1,
  kTaTexture = 2,
  kFilterNone = 0,
  kFilterPoint = 1,
  kFilterLinear = 2,
  kAddressWrap = 1,
  kAddressClamp = 3,
  kTextureTransformDisable = 0,
  kTextureTransformCount2 = 2,
  kTextureTransformCount3 = 3,
};

enum PrimitiveType : int {
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
};

// Lock flags.
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockReadOnly = 0x10;
// Usage flags.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;
// Memory pools.
constexpr int kPoolDefault = 0;
constexpr int kPoolManaged = 1;
constexpr int kPoolSystemMem = 2;

// The vertex of every draw: a pre-transformed position, two colours and two coordinate pairs.
constexpr uint32_t kVertexFormatTL = 0x2C4;
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(TLVertex) == 40);

// The vertex of 3-D draws: a position the world, view and projection transforms place, two
// colours and two coordinate pairs.
constexpr uint32_t kVertexFormat3D = 0x2C2;
struct Vertex3D {
  float x, y, z;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(Vertex3D) == 36);

// The transforms SetTransform takes.
enum TransformState : int {
  kTsView = 2,
  kTsProjection = 3,
  kTsTexture0 = 16,
  kTsTexture1 = 17,
  kTsWorld = 256,
};

struct Caps {
  uint32_t maxTextureWidth = 8192;
  uint32_t maxTextureHeight = 8192;
  uint32_t maxTextureAspectRatio = 0;  // 0: no limit reported
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRate = 0;
  Format format = kFormatUnknown;
};

struct PresentParams {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;
  Format backBufferFormat = kFormatUnknown;
  uint32_t backBufferCount = 0;
  int swapEffect = 0;
  SDL_Window* window = nullptr;  // null: headless
  bool windowed = true;
  bool autoDepthStencil = false;
  uint32_t refreshRate = 0;
  uint32_t presentationInterval = 0;  // 1: wait for the vertical blank; 0x80000000: immediately
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

struct LockedRect {
  int pitch = 0;  // bytes
  void* bits = nullptr;
};

// A frame as it was presented: top-down ARGB words.
struct PresentedFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

class Device;

// A reference-counted device object; Release frees it at the last reference.
class Object {
 public:
  virtual ~Object() = default;
  void AddRef() { ++mRefs; }
  uint32_t Release();

 protected:
  uint32_t mRefs = 1;
};

class Texture : public Object {
 public:
  ~Texture() override;
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  Format GetFormat() const { return mFormat; }
  bool IsRenderTarget() const { return mRenderTarget; }
  // The whole texture through a staging copy; the texels reach the device at Unlock.
  Result Lock(LockedRect* out, uint32_t flags);
  Result Unlock();

 private:
  friend class Device;
  Texture() = default;
  Device* mDevice = nullptr;
  uint32_t mWidth = 0, mHeight = 0;
  Format mFormat = kFormatUnknown;
  bool mRenderTarget = false;
  bool mPoolDefault = false;
  bool mLocked = false;
  unsigned mName = 0, mFramebuffer = 0;
  std::vector<uint8_t> mStaging;
};

class VertexBuffer : public Object {
 public:
  ~VertexBuffer() override;
  uint32_t Size() const { return mSize; }
  Result Lock(uint32_t offset, uint32_t length, void** out, uint32_t flags);
  Result Unlock();

 private:
  friend class Device;
  VertexBuffer() = default;
  Device* mDevice = nullptr;
  uint32_t mSize = 0;
  unsigned mName = 0;
  bool mPoolDefault = false;
  bool mLocked = false;
  uint32_t mLockOffset = 0, mLockLength = 0;
  std::vector<uint8_t> mShadow;
};

// Calls that test hooks can make fail.
enum class Call {
  kCreateDevice,
  kCreateTexture,
  kLockTexture,
  kUnlockTexture,
  kCreateVertexBuffer,
  kLockVertexBuffer,
  kDraw,
  kReset,
  kReadBack,
  kAdapterMode,
  kCount,
};

class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Result GetCaps(Caps* out) const;
  Result SetRenderState(int state, uint32_t value);
  uint32_t GetRenderState(int state) const;
  Result SetTextureStageState(int stage, int type, uint32_t value);
  uint32_t GetTextureStageState(int stage, int type) const;
  Result SetSamplerState(int sampler, int type, uint32_t value);
  uint32_t GetSamplerState(int sampler, int type) const;
  // The texture transform of a stage, 16 floats row-major applied to the row (u, v, 1, 1); null
  // sets the identity.
  Result SetTextureTransform(int stage, const float* matrix);
  // A world, view, projection or texture transform (16 floats row-major acting on row vectors);
  // the texture transforms are those of SetTextureTransform.
  Result SetTransform(int state, const float* matrix);
  Result SetViewport(const Viewport& viewport);
  Viewport GetViewport() const { return mViewport; }
  Result SetTexture(int stage, Texture* texture);
  Texture* GetTexture(int stage) const { return mTextures[stage & 1]; }
  // kVertexFormatTL or kVertexFormat3D; the vertices drawn from memory take its stride.
  Result SetFVF(uint32_t format);
  uint32_t GetFVF() const { return mFVF; }
  Result SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  Result GetStreamSource(int stream, VertexBuffer** buffer, uint32_t* offset,
                         uint32_t* stride) const;
  Result BeginScene();
  Result EndScene();
  // Clears the whole target (or the viewport) to an ARGB colour.
  Result Clear(uint32_t color);
  Result DrawPrimitive(int type, uint32_t startVertex, uint32_t primitiveCount);
  Result DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
  Result CreateTexture(uint32_t width, uint32_t height, uint32_t usage, Format format, int pool,
                       Texture** out);
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, int pool,
                            VertexBuffer** out);
  // Draws into a render-target texture from now on; null returns to the back buffer.
  Result SetRenderTarget(Texture* target);
  Texture* GetRenderTarget() const { return mTarget; }
  // Copies a render target's texels (top-down ARGB) into `out`, width x height words.
  Result GetRenderTargetData(Texture* target, uint32_t* out);
  // The back buffer's pixels as they are now.
  Result ReadBackBuffer(PresentedFrame* out);
  // The last presented frame as the screen shows it (top-down; in a window, at the window's
  // size); fails before the first present.
  Result ReadPresentedFrame(PresentedFrame* out);
  Result TestCooperativeLevel();
  Result Reset(PresentParams* params);
  Result Present();

  // Test hooks and counters.
  uint64_t DrawCalls() const { return mDrawCalls; }
  uint64_t Presents() const { return mPresents; }
  const PresentedFrame& LastPresented() const { return mLastPresented; }
  void SetPresentSink(std::function<void(const PresentedFrame&)> sink) {
    mPresentSink = std::move(sink);
  }
  // The device is lost; after AllowReset, TestCooperativeLevel reports that it can be reset.
  void LoseDevice();
  void AllowReset();
  bool InScene() const { return mInScene; }
  const PresentParams& Params() const { return mParams; }

 private:
  friend class Direct3D;
  friend class Texture;
  friend class VertexBuffer;
  struct Impl;
  Device() = default;
  bool MakeCurrent() const;
  bool FailHook(Call call);
  Result Draw(int type, uint32_t primitiveCount, const uint8_t* data, bool fromStream,
              uint32_t startVertex);
  void ApplyState();
  void BindTarget();

  std::unique_ptr<Impl> mImpl;
  PresentParams mParams;
  class Direct3D* mOwner = nullptr;
  Viewport mViewport;
  uint32_t mRenderStates[256] = {};
  uint32_t mStageStates[2][33] = {};
  uint32_t mSamplerStates[2][14] = {};
  float mTextureTransform[2][16] = {};
  float mWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float mView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float mProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t mFVF = kVertexFormatTL;
  Texture* mTextures[2] = {nullptr, nullptr};
  Texture* mTarget = nullptr;
  VertexBuffer* mStream = nullptr;
  uint32_t mStreamOffset = 0, mStreamStride = 0;
  bool mInScene = false;
  int mLostState = 0;  // 0 fine, 1 lost, 2 can be reset
  uint64_t mDrawCalls = 0, mPresents = 0;
  PresentedFrame mLastPresented;
  std::function<void(const PresentedFrame&)> mPresentSink;
};

// The object that makes devices, and the test hooks that shape what they report.
class Direct3D {
 public:
  Direct3D();
  ~Direct3D() = default;
  Direct3D(const Direct3D&) = delete;
  Direct3D& operator=(const Direct3D&) = delete;

  Result GetAdapterDisplayMode(DisplayMode* out);
  Result CreateDevice(PresentParams* params, Device** out);

  // Caps that devices made from now on report instead of their own.
  static void OverrideCaps(const Caps* caps);
  // The next `count` calls of a kind fail (all devices).
  static void FailCalls(Call call, int count);
  static void ClearHooks();
  static bool TakeFailure(Call call);
  // True when a headless context can be made here.
  static bool HeadlessAvailable();
};

}  // namespace platform::gpu
