#define GL_GLEXT_PROTOTYPES
#include "platform/GpuDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace platform::gpu {

namespace {

struct Hooks {
  std::mutex lock;
  bool capsSet = false;
  Caps caps;
  std::array<int, static_cast<size_t>(Call::kCount)> failures{};
};

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

// One EGL display for the process, opened on first use.
EGLDisplay HeadlessDisplay() {
  static EGLDisplay display = [] {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay d = EGL_NO_DISPLAY;
    if (getPlatformDisplay != nullptr) {
      d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || eglInitialize(d, &major, &minor) != EGL_TRUE) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec2 aUV2;
uniform vec4 uViewport;
uniform int uTransformed;
uniform mat4 uWorldViewProjection;
uniform mat4 uTexMatrix0;
uniform mat4 uTexMatrix1;
uniform int uTexTransform0;
uniform int uTexTransform1;
out vec4 vColor;
out vec2 vUV;
out vec2 vUV2;
out float vDepth;
void main() {
  float w;
  if (uTransformed != 0) {
    // Clip space with y up and z from 0 to 1, the viewport's edge on the first pixel centres.
    vec4 c = uWorldViewProjection * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(c.x + c.w / uViewport.z, c.w / uViewport.w - c.y, 2.0 * c.z - c.w, c.w);
    w = c.w;
  } else {
    w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 p = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    gl_Position = vec4(p * w, aPos.z * w, w);
  }
  vColor = aDiffuse;
  vUV = uTexTransform0 != 0 ? (uTexMatrix0 * vec4(aUV, 1.0, 1.0)).xy : aUV;
  vUV2 = uTexTransform1 != 0 ? (uTexMatrix1 * vec4(aUV2, 1.0, 1.0)).xy : aUV2;
  vDepth = w;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
in vec2 vUV2;
in float vDepth;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform int uHasTex0;
uniform int uHasTex1;
uniform int uColorOp;
uniform int uAlphaOp;
uniform int uAlphaMask;
uniform int uAlphaTest;
uniform float uAlphaRef;
uniform int uFog;
uniform vec4 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
vec4 combine(int op, vec4 a, vec4 b) {
  if (op == 2) return a;
  if (op == 3 || op == 1) return b;
  if (op == 5) return a * b * 2.0;
  if (op == 6) return a * b * 4.0;
  if (op == 7) return a + b;
  if (op == 8) return a + b - 0.5;
  if (op == 10) return a - b;
  return a * b;
}
void main() {
  vec4 t = uHasTex0 != 0 ? texture(uTex0, vUV) : vec4(1.0);
  vec4 c = clamp(vec4(combine(uColorOp, t, vColor).rgb, combine(uAlphaOp, t, vColor).a), 0.0, 1.0);
  if (uAlphaMask != 0) c.a *= uHasTex1 != 0 ? texture(uTex1, vUV2).a : 1.0;
  if (uAlphaTest != 0 && floor(c.a * 255.0 + 0.5) <= uAlphaRef) discard;
  if (uFog != 0) {
    float f = clamp(exp(-uFogDensity * vDepth), 0.0, 1.0);
    c.rgb = mix(uFogColor.rgb, c.rgb, f);
  }
  fragColor = c;
}
)";

GLenum GlBlend(uint32_t factor) {
  switch (factor) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum GlBlendOp(uint32_t op) {
  switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Vertices a draw of `count` primitives reads.
uint32_t VertexCount(int type, uint32_t count) {
  switch (type) {
    case kPointList: return count;
    case kLineList: return count * 2;
    case kLineStrip: return count + 1;
    case kTriangleList: return count * 3;
    case kTriangleStrip:
    case kTriangleFan: return count + 2;
    default: return 0;
  }
}

GLenum GlPrimitive(int type) {
  switch (type) {
    case kPointList: return GL_POINTS;
    case kLineList: return GL_LINES;
    case kLineStrip: return GL_LINE_STRIP;
    case kTriangleStrip: return GL_TRIANGLE_STRIP;
    case kTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

int BytesPerTexel(Format f) { return f == kA8R8G8B8 || f == kX8R8G8B8 ? 4 : 2; }

void TexelLayout(Format f, GLenum* internal, GLenum* format, GLenum* type) {
  switch (f) {
    case kA4R4G4B4:
      *internal = GL_RGBA4, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
      return;
    case kR5G6B5: *internal = GL_RGB565, *format = GL_RGB, *type = GL_UNSIGNED_SHORT_5_6_5; return;
    default: *internal = GL_RGBA8, *format = GL_BGRA, *type = GL_UNSIGNED_INT_8_8_8_8_REV; return;
  }
}

}  // namespace

struct Device::Impl {
  EGLContext eglContext = EGL_NO_CONTEXT;
  SDL_GLContext sdlContext = nullptr;
  GLuint program = 0, vao = 0, scratch = 0, samplers[2] = {0, 0};
  GLuint backFramebuffer = 0, backColor = 0;
  uint32_t backWidth = 0, backHeight = 0;
  GLint uViewport = -1, uTransformed = -1, uWorldViewProjection = -1, uTexMatrix[2] = {-1, -1},
        uTexTransform[2] = {-1, -1};
  GLint uHasTex0 = -1, uHasTex1 = -1, uColorOp = -1, uAlphaOp = -1, uAlphaMask = -1;
  GLint uAlphaTest = -1, uAlphaRef = -1, uFog = -1, uFogColor = -1, uFogDensity = -1;
  std::unordered_set<Texture*> textures;
  std::unordered_set<VertexBuffer*> buffers;
  int defaultPoolObjects = 0;
};

uint32_t Object::Release() {
  uint32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

// ---------------------------------------------------------------------------------------------
// Direct3D

Direct3D::Direct3D() = default;

void Direct3D::OverrideCaps(const Caps* caps) {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  TheHooks().capsSet = caps != nullptr;
  if (caps != nullptr) TheHooks().caps = *caps;
}

void Direct3D::FailCalls(Call call, int count) {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  TheHooks().failures[static_cast<size_t>(call)] = count;
}

void Direct3D::ClearHooks() {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  TheHooks().capsSet = false;
  TheHooks().failures.fill(0);
}

bool Direct3D::TakeFailure(Call call) {
  std::lock_guard<std::mutex> guard(TheHooks().lock);
  int& left = TheHooks().failures[static_cast<size_t>(call)];
  if (left <= 0) return false;
  --left;
  return true;
}

bool Direct3D::HeadlessAvailable() { return HeadlessDisplay() != EGL_NO_DISPLAY; }

Result Direct3D::GetAdapterDisplayMode(DisplayMode* out) {
  if (TakeFailure(Call::kAdapterMode)) return kNotAvailable;
  *out = DisplayMode{};
  out->format = kX8R8G8B8;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    out->width = static_cast<uint32_t>(mode.w);
    out->height = static_cast<uint32_t>(mode.h);
    out->refreshRate = static_cast<uint32_t>(mode.refresh_rate);
  }
  return kOk;
}

Result Direct3D::CreateDevice(PresentParams* params, Device** out) {
  *out = nullptr;
  if (TakeFailure(Call::kCreateDevice)) return kNotAvailable;
  if (params->backBufferWidth == 0 || params->backBufferHeight == 0 ||
      params->backBufferWidth > 16384 || params->backBufferHeight > 16384) {
    return kInvalidCall;
  }
  std::unique_ptr<Device> device(new Device());
  device->mImpl = std::make_unique<Device::Impl>();
  device->mOwner = this;
  device->mParams = *params;
  Device::Impl& impl = *device->mImpl;
  if (params->window != nullptr) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    impl.sdlContext = SDL_GL_CreateContext(params->window);
    if (impl.sdlContext == nullptr) return kNotAvailable;
    SDL_GL_SetSwapInterval(params->presentationInterval == 1 ? 1 : 0);
  } else {
    EGLDisplay display = HeadlessDisplay();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return kNotAvailable;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    impl.eglContext = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (impl.eglContext == EGL_NO_CONTEXT) return kNotAvailable;
  }
  if (!device->MakeCurrent()) return kNotAvailable;

  // The program, the vertex layout and the samplers.
  auto compile = [](GLenum kind, const char* text) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      glDeleteShader(shader);
      return 0u;
    }
    return shader;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (vs == 0 || fs == 0) return kNotAvailable;
  impl.program = glCreateProgram();
  glAttachShader(impl.program, vs);
  glAttachShader(impl.program, fs);
  glLinkProgram(impl.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(impl.program, GL_LINK_STATUS, &linked);
  if (linked == 0) return kNotAvailable;
  glUseProgram(impl.program);
  auto uniform = [&](const char* name) { return glGetUniformLocation(impl.program, name); };
  impl.uViewport = uniform("uViewport");
  impl.uTransformed = uniform("uTransformed");
  impl.uWorldViewProjection = uniform("uWorldViewProjection");
  impl.uTexMatrix[0] = uniform("uTexMatrix0");
  impl.uTexMatrix[1] = uniform("uTexMatrix1");
  impl.uTexTransform[0] = uniform("uTexTransform0");
  impl.uTexTransform[1] = uniform("uTexTransform1");
  impl.uHasTex0 = uniform("uHasTex0");
  impl.uHasTex1 = uniform("uHasTex1");
  impl.uColorOp = uniform("uColorOp");
  impl.uAlphaOp = uniform("uAlphaOp");
  impl.uAlphaMask = uniform("uAlphaMask");
  impl.uAlphaTest = uniform("uAlphaTest");
  impl.uAlphaRef = uniform("uAlphaRef");
  impl.uFog = uniform("uFog");
  impl.uFogColor = uniform("uFogColor");
  impl.uFogDensity = uniform("uFogDensity");
  glUniform1i(uniform("uTex0"), 0);
  glUniform1i(uniform("uTex1"), 1);
  glGenVertexArrays(1, &impl.vao);
  glBindVertexArray(impl.vao);
  glGenBuffers(1, &impl.scratch);
  glGenSamplers(2, impl.samplers);
  for (int i = 0; i < 5; ++i) glEnableVertexAttribArray(static_cast<GLuint>(i));
  glDisableVertexAttribArray(4);
  glEnable(GL_DEPTH_CLAMP);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  // The states a new device starts with.
  Device& d = *device;
  d.mRenderStates[kRsFillMode] = kFillSolid;
  d.mRenderStates[kRsSrcBlend] = kBlendOne;
  d.mRenderStates[kRsDestBlend] = kBlendZero;
  d.mRenderStates[kRsCullMode] = kCullCcw;
  d.mRenderStates[kRsAlphaFunc] = kCmpAlways;
  d.mRenderStates[kRsBlendOp] = kBlendOpAdd;
  d.mRenderStates[kRsSrcBlendAlpha] = kBlendOne;
  d.mRenderStates[kRsDestBlendAlpha] = kBlendZero;
  d.mRenderStates[kRsBlendOpAlpha] = kBlendOpAdd;
  d.mRenderStates[kRsFogDensity] = 0x3F800000;  // 1.0f
  d.mRenderStates[kRsClipping] = 1;
  d.mRenderStates[kRsLighting] = 1;
  for (int stage = 0; stage < 2; ++stage) {
    d.mStageStates[stage][kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    d.mStageStates[stage][kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    d.mStageStates[stage][kTssColorArg1] = kTaTexture;
    d.mStageStates[stage][kTssColorArg2] = kTaCurrent;
    d.mStageStates[stage][kTssAlphaArg1] = kTaTexture;
    d.mStageStates[stage][kTssAlphaArg2] = kTaCurrent;
    d.mStageStates[stage][kTssTexCoordIndex] = static_cast<uint32_t>(stage);
    d.mSamplerStates[stage][kSampAddressU] = kAddressWrap;
    d.mSamplerStates[stage][kSampAddressV] = kAddressWrap;
    d.mSamplerStates[stage][kSampMagFilter] = kFilterPoint;
    d.mSamplerStates[stage][kSampMinFilter] = kFilterPoint;
    d.mSamplerStates[stage][kSampMipFilter] = kFilterNone;
    d.SetTextureTransform(stage, nullptr);
  }
  Result r = d.Reset(params);
  if (Failed(r)) return r;
  *out = device.release();
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Device

Device::~Device() {
  if (!mImpl) return;
  MakeCurrent();
  for (Texture* t : mImpl->textures) {
    if (t->mFramebuffer != 0) glDeleteFramebuffers(1, &t->mFramebuffer);
    if (t->mName != 0) glDeleteTextures(1, &t->mName);
    t->mDevice = nullptr, t->mName = 0, t->mFramebuffer = 0;
  }
  for (VertexBuffer* b : mImpl->buffers) {
    if (b->mName != 0) glDeleteBuffers(1, &b->mName);
    b->mDevice = nullptr, b->mName = 0;
  }
  if (mImpl->program != 0) glDeleteProgram(mImpl->program);
  if (mImpl->vao != 0) glDeleteVertexArrays(1, &mImpl->vao);
  if (mImpl->scratch != 0) glDeleteBuffers(1, &mImpl->scratch);
  if (mImpl->samplers[0] != 0) glDeleteSamplers(2, mImpl->samplers);
  if (mImpl->backFramebuffer != 0) glDeleteFramebuffers(1, &mImpl->backFramebuffer);
  if (mImpl->backColor != 0) glDeleteRenderbuffers(1, &mImpl->backColor);
  if (mImpl->sdlContext != nullptr) {
    SDL_GL_DeleteContext(mImpl->sdlContext);
  } else if (mImpl->eglContext != EGL_NO_CONTEXT) {
    EGLDisplay display = HeadlessDisplay();
    if (eglGetCurrentContext() == mImpl->eglContext) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, mImpl->eglContext);
  }
}

bool Device::MakeCurrent() const {
  if (mImpl->sdlContext != nullptr) {
    if (SDL_GL_GetCurrentContext() == mImpl->sdlContext) return true;
    return SDL_GL_MakeCurrent(mParams.window, mImpl->sdlContext) == 0;
  }
  if (eglGetCurrentContext() == mImpl->eglContext) return true;
  return eglMakeCurrent(HeadlessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, mImpl->eglContext) ==
         EGL_TRUE;
}

bool Device::FailHook(Call call) { return Direct3D::TakeFailure(call); }

Result Device::GetCaps(Caps* out) const {
  {
    std::lock_guard<std::mutex> guard(TheHooks().lock);
    if (TheHooks().capsSet) {
      *out = TheHooks().caps;
      return kOk;
    }
  }
  MakeCurrent();
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  *out = Caps{};
  out->maxTextureWidth = out->maxTextureHeight = static_cast<uint32_t>(size);
  out->maxTextureAspectRatio = 0;
  return kOk;
}

Result Device::SetRenderState(int state, uint32_t value) {
  if (state < 0 || state >= 256) return kInvalidCall;
  mRenderStates[state] = value;
  return kOk;
}

uint32_t Device::GetRenderState(int state) const {
  return state >= 0 && state < 256 ? mRenderStates[state] : 0;
}

Result Device::SetTextureStageState(int stage, int type, uint32_t value) {
  if (stage < 0 || stage > 1 || type < 0 || type > 32) return kInvalidCall;
  mStageStates[stage][type] = value;
  return kOk;
}

uint32_t Device::GetTextureStageState(int stage, int type) const {
  if (stage < 0 || stage > 1 || type < 0 || type > 32) return 0;
  return mStageStates[stage][type];
}

Result Device::SetSamplerState(int sampler, int type, uint32_t value) {
  if (sampler < 0 || sampler > 1 || type < 0 || type > 13) return kInvalidCall;
  mSamplerStates[sampler][type] = value;
  return kOk;
}

uint32_t Device::GetSamplerState(int sampler, int type) const {
  if (sampler < 0 || sampler > 1 || type < 0 || type > 13) return 0;
  return mSamplerStates[sampler][type];
}

Result Device::SetTextureTransform(int stage, const float* matrix) {
  if (stage < 0 || stage > 1) return kInvalidCall;
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(mTextureTransform[stage], matrix != nullptr ? matrix : kIdentity, sizeof(kIdentity));
  return kOk;
}

Result Device::SetTransform(int state, const float* matrix) {
  if (matrix == nullptr) return kInvalidCall;
  switch (state) {
    case kTsWorld: std::memcpy(mWorld, matrix, sizeof(mWorld)); return kOk;
    case kTsView: std::memcpy(mView, matrix, sizeof(mView)); return kOk;
    case kTsProjection: std::memcpy(mProjection, matrix, sizeof(mProjection)); return kOk;
    case kTsTexture0: return SetTextureTransform(0, matrix);
    case kTsTexture1: return SetTextureTransform(1, matrix);
    default: return kInvalidCall;
  }
}

Result Device::SetViewport(const Viewport& viewport) {
  if (viewport.width == 0 || viewport.height == 0) return kInvalidCall;
  mViewport = viewport;
  return kOk;
}

Result Device::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage > 1) return kInvalidCall;
  mTextures[stage] = texture;
  return kOk;
}

Result Device::SetFVF(uint32_t format) {
  if (format != kVertexFormatTL && format != kVertexFormat3D) return kInvalidCall;
  mFVF = format;
  return kOk;
}

Result Device::SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0 || (buffer != nullptr && stride != sizeof(TLVertex))) return kInvalidCall;
  mStream = buffer;
  mStreamOffset = offset;
  mStreamStride = stride;
  return kOk;
}

Result Device::GetStreamSource(int stream, VertexBuffer** buffer, uint32_t* offset,
                               uint32_t* stride) const {
  if (stream != 0 || buffer == nullptr || offset == nullptr || stride == nullptr) {
    return kInvalidCall;
  }
  *buffer = mStream;
  *offset = mStreamOffset;
  *stride = mStreamStride;
  return kOk;
}

Result Device::BeginScene() {
  if (mInScene) return kInvalidCall;
  mInScene = true;
  return kOk;
}

Result Device::EndScene() {
  if (!mInScene) return kInvalidCall;
  mInScene = false;
  return kOk;
}

void Device::BindTarget() {
  if (mTarget != nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, mTarget->mFramebuffer);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, mImpl->backFramebuffer);
  }
  glViewport(static_cast<GLint>(mViewport.x), static_cast<GLint>(mViewport.y),
             static_cast<GLsizei>(mViewport.width), static_cast<GLsizei>(mViewport.height));
}

Result Device::Clear(uint32_t color) {
  if (!MakeCurrent()) return kFail;
  BindTarget();
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(mViewport.x), static_cast<GLint>(mViewport.y),
            static_cast<GLsizei>(mViewport.width), static_cast<GLsizei>(mViewport.height));
  glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
               static_cast<float>((color >> 8) & 0xFF) / 255.0f,
               static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  return kOk;
}

void Device::ApplyState() {
  Impl& impl = *mImpl;
  BindTarget();
  glUseProgram(impl.program);
  glUniform4f(impl.uViewport, static_cast<float>(mViewport.x), static_cast<float>(mViewport.y),
              static_cast<float>(mViewport.width), static_cast<float>(mViewport.height));
  const bool transformed = mFVF == kVertexFormat3D;
  glUniform1i(impl.uTransformed, transformed ? 1 : 0);
  if (transformed) {
    // Row vectors: v x world x view x projection.
    float wv[16], wvp[16];
    auto multiply = [](const float* a, const float* b, float* out) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
          out[r * 4 + c] = sum;
        }
      }
    };
    multiply(mWorld, mView, wv);
    multiply(wv, mProjection, wvp);
    glUniformMatrix4fv(impl.uWorldViewProjection, 1, GL_FALSE, wvp);
  }

  // Blending: colour and, when asked, a separate alpha equation.
  if (mRenderStates[kRsAlphaBlendEnable] != 0) {
    glEnable(GL_BLEND);
    GLenum src = GlBlend(mRenderStates[kRsSrcBlend]), dst = GlBlend(mRenderStates[kRsDestBlend]);
    GLenum op = GlBlendOp(mRenderStates[kRsBlendOp]);
    if (mRenderStates[kRsSeparateAlphaBlendEnable] != 0) {
      glBlendFuncSeparate(src, dst, GlBlend(mRenderStates[kRsSrcBlendAlpha]),
                          GlBlend(mRenderStates[kRsDestBlendAlpha]));
      glBlendEquationSeparate(op, GlBlendOp(mRenderStates[kRsBlendOpAlpha]));
    } else {
      glBlendFunc(src, dst);
      glBlendEquation(op);
    }
  } else {
    glDisable(GL_BLEND);
  }
  // Faces: the screen's y runs down, the framebuffer's up, so a clockwise triangle on the screen
  // is counter-clockwise here.
  uint32_t cull = mRenderStates[kRsCullMode];
  if (cull == kCullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(cull == kCullCcw ? GL_BACK : GL_FRONT);
  }
  uint32_t fill = mRenderStates[kRsFillMode];
  glPolygonMode(GL_FRONT_AND_BACK, fill == kFillWireframe ? GL_LINE
                                   : fill == kFillPoint   ? GL_POINT
                                                          : GL_FILL);

  // Texture stages and samplers.
  for (int stage = 0; stage < 2; ++stage) {
    Texture* t = mTextures[stage];
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
    glBindTexture(GL_TEXTURE_2D, t != nullptr ? t->mName : 0);
    GLuint sampler = impl.samplers[stage];
    glBindSampler(static_cast<GLuint>(stage), sampler);
    bool linear = mSamplerStates[stage][kSampMinFilter] == kFilterLinear;
    bool magLinear = mSamplerStates[stage][kSampMagFilter] == kFilterLinear;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    auto wrap = [](uint32_t mode) { return mode == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(mSamplerStates[stage][kSampAddressU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(mSamplerStates[stage][kSampAddressV]));
    glUniformMatrix4fv(impl.uTexMatrix[stage], 1, GL_FALSE, mTextureTransform[stage]);
    glUniform1i(impl.uTexTransform[stage],
                mStageStates[stage][kTssTextureTransformFlags] != 0 ? 1 : 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(impl.uHasTex0, mTextures[0] != nullptr ? 1 : 0);
  glUniform1i(impl.uHasTex1, mTextures[1] != nullptr ? 1 : 0);
  glUniform1i(impl.uColorOp, static_cast<GLint>(mStageStates[0][kTssColorOp]));
  glUniform1i(impl.uAlphaOp, static_cast<GLint>(mStageStates[0][kTssAlphaOp]));
  glUniform1i(impl.uAlphaMask, mStageStates[1][kTssAlphaOp] == kTopModulate ? 1 : 0);
  bool alphaTest =
      mRenderStates[kRsAlphaTestEnable] != 0 && mRenderStates[kRsAlphaFunc] == kCmpGreater;
  glUniform1i(impl.uAlphaTest, alphaTest ? 1 : 0);
  glUniform1f(impl.uAlphaRef, static_cast<float>(mRenderStates[kRsAlphaRef] & 0xFF));
  bool fog = mRenderStates[kRsFogEnable] != 0 && (mRenderStates[kRsFogTableMode] == kFogExp ||
                                                  mRenderStates[kRsFogVertexMode] == kFogExp);
  glUniform1i(impl.uFog, fog ? 1 : 0);
  uint32_t fc = mRenderStates[kRsFogColor];
  glUniform4f(impl.uFogColor, static_cast<float>((fc >> 16) & 0xFF) / 255.0f,
              static_cast<float>((fc >> 8) & 0xFF) / 255.0f, static_cast<float>(fc & 0xFF) / 255.0f,
              1.0f);
  float density;
  std::memcpy(&density, &mRenderStates[kRsFogDensity], sizeof(density));
  glUniform1f(impl.uFogDensity, density);
}

Result Device::Draw(int type, uint32_t primitiveCount, const uint8_t* data, bool fromStream,
                    uint32_t startVertex) {
  uint32_t vertices = VertexCount(type, primitiveCount);
  if (vertices == 0 || primitiveCount > (1u << 24)) return kInvalidCall;
  // Vertex buffers hold pre-transformed vertices only.
  const bool transformed = mFVF == kVertexFormat3D;
  if (fromStream && transformed) return kInvalidCall;
  if (FailHook(Call::kDraw)) return kFail;
  if (!MakeCurrent()) return kFail;
  Impl& impl = *mImpl;
  const size_t vertexBytes = transformed ? sizeof(Vertex3D) : sizeof(TLVertex);
  uintptr_t base = 0;
  if (fromStream) {
    if (mStream == nullptr || mStream->mLocked) return kInvalidCall;
    uint64_t end = mStreamOffset + (uint64_t{startVertex} + vertices) * sizeof(TLVertex);
    if (end > mStream->mSize) return kInvalidCall;
    glBindBuffer(GL_ARRAY_BUFFER, mStream->mName);
    base = mStreamOffset + startVertex * sizeof(TLVertex);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, impl.scratch);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * vertexBytes), data,
                 GL_STREAM_DRAW);
  }
  ApplyState();
  const auto stride = static_cast<GLsizei>(vertexBytes);
  auto at = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  if (transformed) {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(Vertex3D, diffuse)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, u)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, u2)));
  } else {
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(TLVertex, diffuse)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, u)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, u2)));
  }
  glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(vertices));
  ++mDrawCalls;
  return kOk;
}

Result Device::DrawPrimitive(int type, uint32_t startVertex, uint32_t primitiveCount) {
  return Draw(type, primitiveCount, nullptr, true, startVertex);
}

Result Device::DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  const uint32_t expected = mFVF == kVertexFormat3D ? sizeof(Vertex3D) : sizeof(TLVertex);
  if (vertices == nullptr || stride != expected) return kInvalidCall;
  return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), false, 0);
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t usage, Format format,
                             int pool, Texture** out) {
  *out = nullptr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return kInvalidCall;
  if (format != kA8R8G8B8 && format != kA4R4G4B4 && format != kR5G6B5 && format != kX8R8G8B8) {
    return kInvalidCall;
  }
  bool target = (usage & kUsageRenderTarget) != 0;
  if (target && pool != kPoolDefault) return kInvalidCall;
  if (FailHook(Call::kCreateTexture)) return kOutOfVideoMemory;
  if (!MakeCurrent()) return kFail;
  auto* t = new Texture();
  t->mDevice = this;
  t->mWidth = width, t->mHeight = height, t->mFormat = format, t->mRenderTarget = target;
  t->mPoolDefault = pool == kPoolDefault;
  GLenum internal, layout, type;
  TexelLayout(format, &internal, &layout, &type);
  // New textures start zeroed.
  t->mStaging.assign(size_t{width} * height * static_cast<size_t>(BytesPerTexel(format)), 0);
  glGenTextures(1, &t->mName);
  glBindTexture(GL_TEXTURE_2D, t->mName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, layout, type, t->mStaging.data());
  if (target) {
    glGenFramebuffers(1, &t->mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->mName, 0);
    t->mStaging.clear();
    t->mStaging.shrink_to_fit();
  }
  mImpl->textures.insert(t);
  if (t->mPoolDefault) ++mImpl->defaultPoolObjects;
  *out = t;
  return kOk;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, int pool,
                                  VertexBuffer** out) {
  (void)usage;
  (void)fvf;
  *out = nullptr;
  if (length == 0 || length > (256u << 20)) return kInvalidCall;
  if (FailHook(Call::kCreateVertexBuffer)) return kOutOfVideoMemory;
  if (!MakeCurrent()) return kFail;
  auto* b = new VertexBuffer();
  b->mDevice = this;
  b->mSize = length;
  b->mPoolDefault = pool == kPoolDefault;
  b->mShadow.assign(length, 0);
  glGenBuffers(1, &b->mName);
  glBindBuffer(GL_ARRAY_BUFFER, b->mName);
  glBufferData(GL_ARRAY_BUFFER, length, nullptr, GL_DYNAMIC_DRAW);
  mImpl->buffers.insert(b);
  if (b->mPoolDefault) ++mImpl->defaultPoolObjects;
  *out = b;
  return kOk;
}

Result Device::SetRenderTarget(Texture* target) {
  if (target != nullptr && !target->mRenderTarget) return kInvalidCall;
  mTarget = target;
  if (target != nullptr) {
    mViewport = Viewport{0, 0, target->mWidth, target->mHeight, 0, 1};
  } else {
    mViewport = Viewport{0, 0, mImpl->backWidth, mImpl->backHeight, 0, 1};
  }
  return kOk;
}

Result Device::GetRenderTargetData(Texture* target, uint32_t* out) {
  if (target == nullptr || !target->mRenderTarget || out == nullptr) return kInvalidCall;
  if (FailHook(Call::kReadBack)) return kFail;
  if (!MakeCurrent()) return kFail;
  glBindFramebuffer(GL_FRAMEBUFFER, target->mFramebuffer);
  glReadPixels(0, 0, static_cast<GLsizei>(target->mWidth), static_cast<GLsizei>(target->mHeight),
               GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
  return kOk;
}

Result Device::ReadBackBuffer(PresentedFrame* out) {
  if (!MakeCurrent()) return kFail;
  out->width = static_cast<int>(mImpl->backWidth);
  out->height = static_cast<int>(mImpl->backHeight);
  out->pixels.resize(size_t{mImpl->backWidth} * mImpl->backHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, mImpl->backFramebuffer);
  glReadPixels(0, 0, out->width, out->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               out->pixels.data());
  return kOk;
}

Result Device::ReadPresentedFrame(PresentedFrame* out) {
  if (mPresents == 0) return kFail;
  // Headless, every present is kept.
  if (mImpl->sdlContext == nullptr || mPresentSink) {
    *out = mLastPresented;
    return kOk;
  }
  // In a window the back buffer is the next frame's; the window's front buffer shows the last.
  if (!MakeCurrent()) return kFail;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(mParams.window, &w, &h);
  if (w <= 0 || h <= 0) return kFail;
  std::vector<uint32_t> bottomUp(size_t(w) * size_t(h));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.data());
  glReadBuffer(GL_BACK);
  BindTarget();
  out->width = w;
  out->height = h;
  out->pixels.resize(bottomUp.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(out->pixels.data() + size_t(y) * size_t(w),
                bottomUp.data() + size_t(h - 1 - y) * size_t(w), size_t(w) * 4);
  return kOk;
}

void Device::LoseDevice() { mLostState = 1; }
void Device::AllowReset() {
  if (mLostState == 1) mLostState = 2;
}

Result Device::TestCooperativeLevel() {
  if (mLostState == 1) return kDeviceLost;
  if (mLostState == 2) return kDeviceNotReset;
  return kOk;
}

Result Device::Reset(PresentParams* params) {
  if (mLostState == 1) return kDeviceLost;
  if (mImpl->defaultPoolObjects != 0) return kInvalidCall;  // everything in video memory first
  if (FailHook(Call::kReset)) return kDeviceLost;
  if (params->backBufferWidth == 0 || params->backBufferHeight == 0) return kInvalidCall;
  if (!MakeCurrent()) return kFail;
  if (params->backBufferCount == 0) params->backBufferCount = 1;
  mParams = *params;
  Impl& impl = *mImpl;
  if (impl.backFramebuffer == 0) glGenFramebuffers(1, &impl.backFramebuffer);
  if (impl.backColor == 0) glGenRenderbuffers(1, &impl.backColor);
  glBindRenderbuffer(GL_RENDERBUFFER, impl.backColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(params->backBufferWidth),
                        static_cast<GLsizei>(params->backBufferHeight));
  glBindFramebuffer(GL_FRAMEBUFFER, impl.backFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl.backColor);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return kNotAvailable;
  impl.backWidth = params->backBufferWidth;
  impl.backHeight = params->backBufferHeight;
  mTarget = nullptr;
  mTextures[0] = mTextures[1] = nullptr;
  mStream = nullptr;
  mInScene = false;
  mViewport = Viewport{0, 0, impl.backWidth, impl.backHeight, 0, 1};
  mLostState = 0;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (impl.sdlContext != nullptr) {
    SDL_GL_SetSwapInterval(params->presentationInterval == 1 ? 1 : 0);
  }
  return kOk;
}

Result Device::Present() {
  if (mLostState != 0) return kDeviceLost;
  if (!MakeCurrent()) return kFail;
  ++mPresents;
  Impl& impl = *mImpl;
  if (impl.sdlContext != nullptr) {
    // The frame is kept top-down; the window's rows run bottom-up.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mParams.window, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl.backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, static_cast<GLint>(impl.backWidth), static_cast<GLint>(impl.backHeight),
                      0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(mParams.window);
    if (mPresentSink) {
      ReadBackBuffer(&mLastPresented);
      mPresentSink(mLastPresented);
    }
    return kOk;
  }
  ReadBackBuffer(&mLastPresented);
  if (mPresentSink) mPresentSink(mLastPresented);
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Textures and vertex buffers

Texture::~Texture() {
  if (mDevice == nullptr) return;
  mDevice->MakeCurrent();
  if (mDevice->mTarget == this) mDevice->SetRenderTarget(nullptr);
  for (Texture*& bound : mDevice->mTextures) {
    if (bound == this) bound = nullptr;
  }
  if (mFramebuffer != 0) glDeleteFramebuffers(1, &mFramebuffer);
  if (mName != 0) glDeleteTextures(1, &mName);
  mDevice->mImpl->textures.erase(this);
  if (mPoolDefault) --mDevice->mImpl->defaultPoolObjects;
}

Result Texture::Lock(LockedRect* out, uint32_t flags) {
  (void)flags;
  *out = LockedRect{};
  if (mDevice == nullptr || mRenderTarget || mLocked) return kInvalidCall;
  if (Direct3D::TakeFailure(Call::kLockTexture)) return kInvalidCall;
  mLocked = true;
  out->pitch = static_cast<int>(mWidth) * BytesPerTexel(mFormat);
  out->bits = mStaging.data();
  return kOk;
}

Result Texture::Unlock() {
  if (mDevice == nullptr || !mLocked) return kInvalidCall;
  mLocked = false;
  if (Direct3D::TakeFailure(Call::kUnlockTexture)) return kInvalidCall;
  if (!mDevice->MakeCurrent()) return kFail;
  GLenum internal, layout, type;
  TexelLayout(mFormat, &internal, &layout, &type);
  glBindTexture(GL_TEXTURE_2D, mName);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(mWidth),
                  static_cast<GLsizei>(mHeight), layout, type, mStaging.data());
  return kOk;
}

VertexBuffer::~VertexBuffer() {
  if (mDevice == nullptr) return;
  mDevice->MakeCurrent();
  if (mDevice->mStream == this) mDevice->mStream = nullptr;
  if (mName != 0) glDeleteBuffers(1, &mName);
  mDevice->mImpl->buffers.erase(this);
  if (mPoolDefault) --mDevice->mImpl->defaultPoolObjects;
}

Result VertexBuffer::Lock(uint32_t offset, uint32_t length, void** out, uint32_t flags) {
  (void)flags;
  *out = nullptr;
  if (mDevice == nullptr || mLocked) return kInvalidCall;
  if (length == 0 && offset == 0) length = mSize;
  if (offset > mSize || length > mSize - offset) return kInvalidCall;
  if (Direct3D::TakeFailure(Call::kLockVertexBuffer)) return kInvalidCall;
  mLocked = true;
  mLockOffset = offset;
  mLockLength = length;
  *out = mShadow.data() + offset;
  return kOk;
}

Result VertexBuffer::Unlock() {
  if (mDevice == nullptr || !mLocked) return kInvalidCall;
  mLocked = false;
  if (!mDevice->MakeCurrent()) return kFail;
  glBindBuffer(GL_ARRAY_BUFFER, mName);
  glBufferSubData(GL_ARRAY_BUFFER, mLockOffset, mLockLength, mShadow.data() + mLockOffset);
  return kOk;
}

}  // namespace platform::gpu
