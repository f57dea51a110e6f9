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
inline bool failed(Result r) { return r < 0; }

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

// The transforms set_transform takes.
enum TransformState : int {
  kTsView = 2,
  kTsProjection = 3,
  kTsTexture0 = 16,
  kTsTexture1 = 17,
  kTsWorld = 256,
};

struct Caps {
  uint32_t max_texture_width = 8192;
  uint32_t max_texture_height = 8192;
  uint32_t max_texture_aspect_ratio = 0;  // 0: no limit reported
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refresh_rate = 0;
  Format format = kFormatUnknown;
};

struct PresentParams {
  uint32_t back_buffer_width = 0, back_buffer_height = 0;
  Format back_buffer_format = kFormatUnknown;
  uint32_t back_buffer_count = 0;
  int swap_effect = 0;
  SDL_Window* window = nullptr;  // null: headless
  bool windowed = true;
  bool auto_depth_stencil = false;
  uint32_t refresh_rate = 0;
  uint32_t presentation_interval = 0;  // 1: wait for the vertical blank; 0x80000000: immediately
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0, max_z = 1;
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

// A reference-counted device object; release() frees it at the last reference.
class Object {
 public:
  virtual ~Object() = default;
  void add_ref() { ++refs_; }
  uint32_t release();

 protected:
  uint32_t refs_ = 1;
};

class Texture : public Object {
 public:
  ~Texture() override;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  Format get_format() const { return format_; }
  bool is_render_target() const { return render_target_; }
  // The whole texture through a staging copy, which holds what the texture holds (nothing
  // read with kLockDiscard) and lives only until unlock(), where the texels reach the device.
  Result lock(LockedRect* out, uint32_t flags);
  Result unlock();

 private:
  friend class Device;
  Texture() = default;
  size_t texture_bytes() const;
  Device* device_ = nullptr;
  uint32_t width_ = 0, height_ = 0;
  Format format_ = kFormatUnknown;
  bool render_target_ = false;
  bool pool_default_ = false;
  bool locked_ = false;
  unsigned name_ = 0, framebuffer_ = 0;
  std::vector<uint8_t> staging_;
};

class VertexBuffer : public Object {
 public:
  ~VertexBuffer() override;
  uint32_t size() const { return size_; }
  Result lock(uint32_t offset, uint32_t length, void** out, uint32_t flags);
  Result unlock();

 private:
  friend class Device;
  VertexBuffer() = default;
  Device* device_ = nullptr;
  uint32_t size_ = 0;
  unsigned name_ = 0;
  bool pool_default_ = false;
  bool locked_ = false;
  uint32_t lock_offset_ = 0, lock_length_ = 0;
  std::vector<uint8_t> shadow_;
};

// Calls that test hooks can make fail.
enum class Call {
  create_device,
  create_texture,
  lock_texture,
  unlock_texture,
  create_vertex_buffer,
  lock_vertex_buffer,
  draw,
  reset,
  read_back,
  adapter_mode,
  count,
};

class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Result get_caps(Caps* out) const;
  Result set_render_state(int state, uint32_t value);
  uint32_t get_render_state(int state) const;
  Result set_texture_stage_state(int stage, int type, uint32_t value);
  uint32_t get_texture_stage_state(int stage, int type) const;
  Result set_sampler_state(int sampler, int type, uint32_t value);
  uint32_t get_sampler_state(int sampler, int type) const;
  // The texture transform of a stage, 16 floats row-major applied to the row (u, v, 1, 1); null
  // sets the identity.
  Result set_texture_transform(int stage, const float* matrix);
  // A world, view, projection or texture transform (16 floats row-major acting on row vectors);
  // the texture transforms are those of set_texture_transform.
  Result set_transform(int state, const float* matrix);
  Result set_viewport(const Viewport& viewport);
  Viewport get_viewport() const { return viewport_; }
  Result set_texture(int stage, Texture* texture);
  Texture* get_texture(int stage) const { return textures_[stage & 1]; }
  // kVertexFormatTL or kVertexFormat3D; the vertices drawn from memory take its stride.
  Result set_fvf(uint32_t format);
  uint32_t get_fvf() const { return fvf_; }
  Result set_stream_source(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  Result get_stream_source(int stream, VertexBuffer** buffer, uint32_t* offset,
                           uint32_t* stride) const;
  Result begin_scene();
  Result end_scene();
  // Clears the whole target (or the viewport) to an ARGB colour.
  Result clear(uint32_t color);
  Result draw_primitive(int type, uint32_t startVertex, uint32_t primitiveCount);
  Result draw_primitive_up(int type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride);
  Result create_texture(uint32_t width, uint32_t height, uint32_t usage, Format format, int pool,
                        Texture** out);
  Result create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, int pool,
                              VertexBuffer** out);
  // Draws into a render-target texture from now on; null returns to the back buffer.
  Result set_render_target(Texture* target);
  Texture* get_render_target() const { return target_; }
  // Copies a render target's texels (top-down ARGB) into `out`, width x height words.
  Result get_render_target_data(Texture* target, uint32_t* out);
  // The back buffer's pixels as they are now.
  Result read_back_buffer(PresentedFrame* out);
  // The last presented frame as the screen shows it (top-down; in a window, at the window's
  // size); fails before the first present.
  Result read_presented_frame(PresentedFrame* out);
  Result test_cooperative_level();
  Result reset(PresentParams* params);
  Result present();

  // Test hooks and counters.
  uint64_t draw_calls() const { return draw_calls_; }
  uint64_t presents() const { return presents_; }
  const PresentedFrame& last_presented() const { return last_presented_; }
  void set_present_sink(std::function<void(const PresentedFrame&)> sink) {
    present_sink_ = std::move(sink);
  }
  // The device is lost; after allow_reset, test_cooperative_level reports that it can be reset.
  void lose_device();
  void allow_reset();
  bool in_scene() const { return in_scene_; }
  const PresentParams& params() const { return params_; }

 private:
  friend class Direct3D;
  friend class Texture;
  friend class VertexBuffer;
  struct Impl;
  Device() = default;
  bool make_current() const;
  bool fail_hook(Call call);
  Result draw(int type, uint32_t primitiveCount, const uint8_t* data, bool fromStream,
              uint32_t startVertex);
  void apply_state();
  void bind_target();

  std::unique_ptr<Impl> impl_;
  PresentParams params_;
  class Direct3D* owner_ = nullptr;
  Viewport viewport_;
  uint32_t render_states_[256] = {};
  uint32_t stage_states_[2][33] = {};
  uint32_t sampler_states_[2][14] = {};
  float texture_transform_[2][16] = {};
  float world_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float view_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float projection_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t fvf_ = kVertexFormatTL;
  Texture* textures_[2] = {nullptr, nullptr};
  Texture* target_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  uint32_t stream_offset_ = 0, stream_stride_ = 0;
  bool in_scene_ = false;
  int lost_state_ = 0;  // 0 fine, 1 lost, 2 can be reset
  uint64_t draw_calls_ = 0, presents_ = 0;
  PresentedFrame last_presented_;
  std::function<void(const PresentedFrame&)> present_sink_;
};

// The object that makes devices, and the test hooks that shape what they report.
class Direct3D {
 public:
  Direct3D();
  ~Direct3D() = default;
  Direct3D(const Direct3D&) = delete;
  Direct3D& operator=(const Direct3D&) = delete;

  Result get_adapter_display_mode(DisplayMode* out);
  Result create_device(PresentParams* params, Device** out);

  // Caps that devices made from now on report instead of their own.
  static void override_caps(const Caps* caps);
  // The next `count` calls of a kind fail (all devices).
  static void fail_calls(Call call, int count);
  static void clear_hooks();
  static bool take_failure(Call call);
  // True when a headless context can be made here.
  static bool headless_available();
};

// What draws OpenGL on this machine, asked in a child process: this one maps no GL library.
struct RendererProbe {
  bool answered = false;  // the child ended and said; false when it failed or hung
  std::string renderer;   // the GL renderer's name; empty when no context like the device's
                          // can be made
};
RendererProbe probe_renderer();
// True for a renderer that is itself a software rasteriser (llvmpipe, softpipe, swrast): it is
// no 3-D device.
bool is_software_renderer(const std::string& renderer);
// Tests: probe_renderer answers the function instead (null: the real probe again).
void set_renderer_probe(std::function<RendererProbe()> probe);

}  // namespace platform::gpu
