/*
 * Emulates a Direct3D-style device on OpenGL 3.3 core, through an SDL context for a window or a
 * surfaceless EGL context without one. EGL and GL entry points are loaded once per process by
 * dlopen. The device stores fixed-function state as plain values; apply_state turns it into one
 * shader program's uniforms, blend, cull and sampler settings at every draw. Drawing goes to an
 * offscreen framebuffer that present blits to the window or reads back. Process-wide hooks let
 * callers override the caps and make chosen calls fail, and the device tracks its textures and
 * buffers so destroying it detaches them.
 */
#include "platform/GpuDevice.h"

// The EGL and GL functions are found at run time (below): only their types are declared here.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/Window.h"

namespace platform::gpu {

namespace {

// Shared by all devices and threads under lock; failures holds, per Call, how many more calls of
// that kind are to fail.
struct Hooks {
  std::mutex lock;
  bool caps_set = false;
  Caps caps;
  std::array<int, static_cast<size_t>(Call::count)> failures{};
};

Hooks& the_hooks() {
  static Hooks hooks;
  return hooks;
}

// The EGL and GL functions the device calls. They are looked up when a device is first made
// (the GL library is opened only then): a run that draws in software never maps it.
#define GPU_DEVICE_EGL_FUNCTIONS(X)                    \
  X(PFNEGLBINDAPIPROC, eglBindAPI)                     \
  X(PFNEGLCREATECONTEXTPROC, eglCreateContext)         \
  X(PFNEGLDESTROYCONTEXTPROC, eglDestroyContext)       \
  X(PFNEGLGETCURRENTCONTEXTPROC, eglGetCurrentContext) \
  X(PFNEGLGETPROCADDRESSPROC, eglGetProcAddress)       \
  X(PFNEGLINITIALIZEPROC, eglInitialize)               \
  X(PFNEGLMAKECURRENTPROC, eglMakeCurrent)
// The GL entries are fetched through eglGetProcAddress only after the EGL pass has filled
// eglGetProcAddress itself.
#define GPU_DEVICE_GL_FUNCTIONS(X)                                 \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                   \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                 \
  X(PFNGLBINDSAMPLERPROC, glBindSampler)                           \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                           \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                   \
  X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                       \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)       \
  X(PFNGLBLENDFUNCPROC, glBlendFunc)                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                   \
  X(PFNGLBUFFERDATAPROC, glBufferData)                             \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)     \
  X(PFNGLCLEARPROC, glClear)                                       \
  X(PFNGLCLEARCOLORPROC, glClearColor)                             \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
  X(PFNGLCREATESHADERPROC, glCreateShader)                         \
  X(PFNGLCULLFACEPROC, glCullFace)                                 \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)             \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)           \
  X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                     \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                     \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)             \
  X(PFNGLDISABLEPROC, glDisable)                                   \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                             \
  X(PFNGLENABLEPROC, glEnable)                                     \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)   \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)         \
  X(PFNGLFRONTFACEPROC, glFrontFace)                               \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                   \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                 \
  X(PFNGLGENSAMPLERSPROC, glGenSamplers)                           \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                           \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                   \
  X(PFNGLGETFLOATVPROC, glGetFloatv)                               \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                           \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
  X(PFNGLGETSTRINGPROC, glGetString)                               \
  X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
  X(PFNGLISENABLEDPROC, glIsEnabled)                               \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                           \
  X(PFNGLPOLYGONMODEPROC, glPolygonMode)                           \
  X(PFNGLREADBUFFERPROC, glReadBuffer)                             \
  X(PFNGLREADPIXELSPROC, glReadPixels)                             \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)           \
  X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)               \
  X(PFNGLSCISSORPROC, glScissor)                                   \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                             \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                       \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                       \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                               \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                               \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                 \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)           \
  X(PFNGLVIEWPORTPROC, glViewport)
// Each listed function becomes a file-scope pointer, null until functions_loaded fills it.
#define GPU_DEVICE_DECLARE_FUNCTION(type, name) type name = nullptr;
GPU_DEVICE_EGL_FUNCTIONS(GPU_DEVICE_DECLARE_FUNCTION)
GPU_DEVICE_GL_FUNCTIONS(GPU_DEVICE_DECLARE_FUNCTION)
#undef GPU_DEVICE_DECLARE_FUNCTION

// Opens the EGL library and finds every function once per process; false when any is missing
// (there is then no 3-D device). GL's functions come through EGL's look-up, which answers for
// the current context whichever window system made it.
bool functions_loaded() {
  // A function-local static initialises once even with threads racing; the library handle is never
  // closed, so the pointers stay valid for the process.
  static const bool loaded = [] {
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    bool all = true;
#define GPU_DEVICE_FIND_EGL(type, name)                 \
  name = reinterpret_cast<type>(dlsym(library, #name)); \
  all = all && (name) != nullptr;
    GPU_DEVICE_EGL_FUNCTIONS(GPU_DEVICE_FIND_EGL)
#undef GPU_DEVICE_FIND_EGL
    if (!all) return false;
#define GPU_DEVICE_FIND_GL(type, name)                     \
  name = reinterpret_cast<type>(eglGetProcAddress(#name)); \
  all = all && (name) != nullptr;
    GPU_DEVICE_GL_FUNCTIONS(GPU_DEVICE_FIND_GL)
#undef GPU_DEVICE_FIND_GL
    return all;
  }();
  return loaded;
}

// One EGL display for the process, opened on first use.
EGLDisplay headless_display() {
  // Needs the EXT look-up of a platform display and the surfaceless platform; a failure is kept in
  // the static, so it is not retried.
  static EGLDisplay display = [] {
    if (!functions_loaded()) return EGL_NO_DISPLAY;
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

// Transformed vertices go through the combined matrix, and the clip-space x gains w/width, which
// is half a pixel in normalised units, while y is negated and shifted the same way and z is moved
// from 0..1 to -1..1. Pre-transformed vertices carry a reciprocal w in aPos.w; their pixel
// position plus half a pixel is mapped to -1..1, so pixel row 0 lands at the framebuffer's first
// row. vDepth carries w for fog.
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

// combine takes a as the texture sample and b as the vertex colour; op values arrive unchanged
// from stage_states_, 1 and 3 both give the vertex colour, and any value not listed multiplies.
// Alpha testing discards when the alpha, rounded to 0..255, is at most the reference, so only
// greater values pass. Fog keeps the full colour when density times depth is 0 and fades towards
// the fog colour as it grows.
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

// Any factor not listed blends as GL_ONE.
GLenum gl_blend(uint32_t factor) {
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

// Any operation not listed adds.
GLenum gl_blend_op(uint32_t op) {
  switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Vertices a draw of `count` primitives reads.
uint32_t vertex_count(int type, uint32_t count) {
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

// The default is reached by triangle lists, as draw refuses unknown types earlier.
GLenum gl_primitive(int type) {
  switch (type) {
    case kPointList: return GL_POINTS;
    case kLineList: return GL_LINES;
    case kLineStrip: return GL_LINE_STRIP;
    case kTriangleStrip: return GL_TRIANGLE_STRIP;
    case kTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// The two 32-bit formats take 4 bytes; the others are 16-bit.
int bytes_per_texel(Format f) { return f == kA8R8G8B8 || f == kX8R8G8B8 ? 4 : 2; }

// BGRA with the _REV packed types reads each texel as one native integer with alpha or red in its
// top bits; X8R8G8B8 takes the default, so its unused top byte is stored as alpha.
void texel_layout(Format f, GLenum* internal, GLenum* format, GLenum* type) {
  switch (f) {
    case kA4R4G4B4:
      *internal = GL_RGBA4, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
      return;
    case kR5G6B5: *internal = GL_RGB565, *format = GL_RGB, *type = GL_UNSIGNED_SHORT_5_6_5; return;
    default: *internal = GL_RGBA8, *format = GL_BGRA, *type = GL_UNSIGNED_INT_8_8_8_8_REV; return;
  }
}

}  // namespace

// The GL objects of one device and the live textures and buffers it made; default_pool_objects
// counts default-pool ones, and reset refuses while any remain.
struct Device::Impl {
  EGLContext egl_context = EGL_NO_CONTEXT;
  SDL_GLContext sdl_context = nullptr;
  GLuint program = 0, vao = 0, scratch = 0, samplers[2] = {0, 0};
  GLuint back_framebuffer = 0, back_color = 0;
  uint32_t back_width = 0, back_height = 0;
  GLint u_viewport = -1, u_transformed = -1, u_world_view_projection = -1,
        u_tex_matrix[2] = {-1, -1}, u_tex_transform[2] = {-1, -1};
  GLint u_has_tex0 = -1, u_has_tex1 = -1, u_color_op = -1, u_alpha_op = -1, u_alpha_mask = -1;
  GLint u_alpha_test = -1, u_alpha_ref = -1, u_fog = -1, u_fog_color = -1, u_fog_density = -1;
  std::unordered_set<Texture*> textures;
  std::unordered_set<VertexBuffer*> buffers;
  int default_pool_objects = 0;
};

// The object deletes itself when its count reaches 0; the count left is returned, so it must not
// be used after 0.
uint32_t Object::release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---------------------------------------------------------------------------------------------
// Direct3D

Direct3D::Direct3D() = default;

// A null caps pointer makes get_caps query GL again.
void Direct3D::override_caps(const Caps* caps) {
  std::lock_guard<std::mutex> guard(the_hooks().lock);
  the_hooks().caps_set = caps != nullptr;
  if (caps != nullptr) the_hooks().caps = *caps;
}

// Replaces any count still pending for that call rather than adding to it.
void Direct3D::fail_calls(Call call, int count) {
  std::lock_guard<std::mutex> guard(the_hooks().lock);
  the_hooks().failures[static_cast<size_t>(call)] = count;
}

void Direct3D::clear_hooks() {
  std::lock_guard<std::mutex> guard(the_hooks().lock);
  the_hooks().caps_set = false;
  the_hooks().failures.fill(0);
}

// Each call that fails uses up one of the counts set by fail_calls.
bool Direct3D::take_failure(Call call) {
  std::lock_guard<std::mutex> guard(the_hooks().lock);
  int& left = the_hooks().failures[static_cast<size_t>(call)];
  if (left <= 0) return false;
  --left;
  return true;
}

// The first call may open the EGL library and the display.
bool Direct3D::headless_available() { return headless_display() != EGL_NO_DISPLAY; }

// ---------------------------------------------------------------------------------------------
// The renderer probe

namespace {

std::function<RendererProbe()>& renderer_probe_override() {
  static std::function<RendererProbe()> probe;
  return probe;
}

// The renderer of a context like the device's, made here; empty without one.
std::string renderer_in_this_process() {
  EGLDisplay display = headless_display();
  if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return {};
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return {};
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) return {};
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

}  // namespace

// The driver is mapped in a forked child, so one that crashes or hangs costs the child, not this
// process. The answer counts only when the child wrote its name, reached end of file within the
// limit and exited with 0; a child that found no renderer writes nothing and still answers, with
// an empty name.
RendererProbe probe_renderer() {
  // A set probe function answers instead, and nothing is forked.
  if (renderer_probe_override()) return renderer_probe_override()();
  RendererProbe probe;
  int ends[2];
  // O_CLOEXEC keeps both pipe ends out of programs the process starts later.
  if (pipe2(ends, O_CLOEXEC) != 0) return probe;
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return probe;
  }
  if (child == 0) {
    // The child maps the driver, writes its name and leaves without running any exit code of
    // the parent's.
    close(ends[0]);
    // Overwrite 0 keeps any log level already set in the environment.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    const std::string name = renderer_in_this_process();
    size_t done = 0;
    while (done < name.size()) {
      const ssize_t n = write(ends[1], name.data() + done, name.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // _exit skips exit handlers and stdio flushing inherited from the parent, which would
    // otherwise run twice.
    _exit(done == name.size() ? 0 : 1);
  }
  // The parent's copy of the write end must be closed, or read could not see end of file when the
  // child exits.
  close(ends[1]);
  // A driver that hangs is given up after a while; the run then counts as without a device.
  constexpr auto kProbeLimit = std::chrono::seconds(10);
  constexpr size_t kLongestName = 512;
  const auto deadline = std::chrono::steady_clock::now() + kProbeLimit;
  std::string name;
  bool ended = false;
  for (;;) {
    // The time left is recomputed on every pass, so the whole exchange, not each read, is limited
    // to ten seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd ready{ends[0], POLLIN, 0};
    const int polled = poll(&ready, 1, int(left));
    if (polled < 0 && errno == EINTR) continue;
    // 0 means the limit passed and a negative result a poll error; either gives up with ended
    // false.
    if (polled <= 0) break;
    char buffer[256];
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read of 0 is end of file: the child closed its write end, normally by exiting.
      ended = n == 0;
      break;
    }
    name.append(buffer, size_t(n));
    // A name longer than 512 bytes ends the loop with ended false, so the child is killed and the
    // probe does not answer.
    if (name.size() > kLongestName) break;
  }
  close(ends[0]);
  // The child is reaped whether it was killed or ended, so no zombie remains.
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  probe.answered = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (probe.answered) probe.renderer = name;
  return probe;
}

// Case-insensitive substring search: "Mesa LLVMpipe (LLVM 15)" lowers to contain "llvmpipe".
bool is_software_renderer(const std::string& renderer) {
  std::string lower(renderer);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(rasteriser) != std::string::npos) return true;
  return false;
}

void set_renderer_probe(std::function<RendererProbe()> probe) {
  renderer_probe_override() = std::move(probe);
}

// The size and refresh rate stay 0 when SDL's video is not initialised or the query fails; the
// call still answers kOk.
Result Direct3D::get_adapter_display_mode(DisplayMode* out) {
  if (take_failure(Call::adapter_mode)) return kNotAvailable;
  *out = DisplayMode{};
  out->format = kX8R8G8B8;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    out->width = static_cast<uint32_t>(mode.w);
    out->height = static_cast<uint32_t>(mode.h);
    out->refresh_rate = static_cast<uint32_t>(mode.refresh_rate);
  }
  return kOk;
}

// Sizes must lie in 1..16384 before anything is loaded; an injected failure comes first of all.
// Every early return destroys the partial device through the unique_ptr, so the destructor frees
// what had been made.
Result Direct3D::create_device(PresentParams* params, Device** out) {
  *out = nullptr;
  if (take_failure(Call::create_device)) return kNotAvailable;
  if (params->back_buffer_width == 0 || params->back_buffer_height == 0 ||
      params->back_buffer_width > 16384 || params->back_buffer_height > 16384) {
    return kInvalidCall;
  }
  if (!functions_loaded()) return kNotAvailable;
  std::unique_ptr<Device> device(new Device());
  device->impl_ = std::make_unique<Device::Impl>();
  device->owner_ = this;
  device->params_ = *params;
  Device::Impl& impl = *device->impl_;
  // A window gets an SDL GL context; without one an EGL context with no config and no surface is
  // made on the headless display.
  if (params->window != nullptr) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    impl.sdl_context = SDL_GL_CreateContext(params->window);
    if (impl.sdl_context == nullptr) return kNotAvailable;
    // Only an interval of exactly 1 waits for the display's refresh; every other value swaps at
    // once.
    SDL_GL_SetSwapInterval(params->presentation_interval == 1 ? 1 : 0);
  } else {
    EGLDisplay display = headless_display();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return kNotAvailable;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    impl.egl_context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (impl.egl_context == EGL_NO_CONTEXT) return kNotAvailable;
  }
  // GL calls act on the current context, so it must be current before any GL object is made.
  if (!device->make_current()) return kNotAvailable;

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
  // Shaders attached to a program are only marked by delete and freed with it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(impl.program, GL_LINK_STATUS, &linked);
  if (linked == 0) return kNotAvailable;
  glUseProgram(impl.program);
  // A uniform the compiler dropped gets -1, and GL ignores glUniform calls on -1.
  auto uniform = [&](const char* name) { return glGetUniformLocation(impl.program, name); };
  impl.u_viewport = uniform("uViewport");
  impl.u_transformed = uniform("uTransformed");
  impl.u_world_view_projection = uniform("uWorldViewProjection");
  impl.u_tex_matrix[0] = uniform("uTexMatrix0");
  impl.u_tex_matrix[1] = uniform("uTexMatrix1");
  impl.u_tex_transform[0] = uniform("uTexTransform0");
  impl.u_tex_transform[1] = uniform("uTexTransform1");
  impl.u_has_tex0 = uniform("uHasTex0");
  impl.u_has_tex1 = uniform("uHasTex1");
  impl.u_color_op = uniform("uColorOp");
  impl.u_alpha_op = uniform("uAlphaOp");
  impl.u_alpha_mask = uniform("uAlphaMask");
  impl.u_alpha_test = uniform("uAlphaTest");
  impl.u_alpha_ref = uniform("uAlphaRef");
  impl.u_fog = uniform("uFog");
  impl.u_fog_color = uniform("uFogColor");
  impl.u_fog_density = uniform("uFogDensity");
  // The two samplers read texture units 0 and 1; this is set once and kept for the program's life.
  glUniform1i(uniform("uTex0"), 0);
  glUniform1i(uniform("uTex1"), 1);
  glGenVertexArrays(1, &impl.vao);
  glBindVertexArray(impl.vao);
  glGenBuffers(1, &impl.scratch);
  glGenSamplers(2, impl.samplers);
  // Enabling 0 to 4 and then disabling 4 leaves attributes 0 to 3, the shader's four inputs,
  // enabled.
  for (int i = 0; i < 5; ++i) glEnableVertexAttribArray(static_cast<GLuint>(i));
  glDisableVertexAttribArray(4);
  // Depth clamping keeps primitives whose z falls outside the clip range from being cut away.
  glEnable(GL_DEPTH_CLAMP);
  // Rows are tightly packed in both directions, so an R5G6B5 texture 3 texels wide has 6-byte
  // rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  // The states a new device starts with.
  Device& d = *device;
  d.render_states_[kRsFillMode] = kFillSolid;
  d.render_states_[kRsSrcBlend] = kBlendOne;
  d.render_states_[kRsDestBlend] = kBlendZero;
  d.render_states_[kRsCullMode] = kCullCcw;
  d.render_states_[kRsAlphaFunc] = kCmpAlways;
  d.render_states_[kRsBlendOp] = kBlendOpAdd;
  d.render_states_[kRsSrcBlendAlpha] = kBlendOne;
  d.render_states_[kRsDestBlendAlpha] = kBlendZero;
  d.render_states_[kRsBlendOpAlpha] = kBlendOpAdd;
  // Render states are integers, so the float is stored by its bit pattern and apply_state copies
  // it back.
  d.render_states_[kRsFogDensity] = 0x3F800000;  // 1.0f
  d.render_states_[kRsClipping] = 1;
  d.render_states_[kRsLighting] = 1;
  for (int stage = 0; stage < 2; ++stage) {
    d.stage_states_[stage][kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    d.stage_states_[stage][kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    d.stage_states_[stage][kTssColorArg1] = kTaTexture;
    d.stage_states_[stage][kTssColorArg2] = kTaCurrent;
    d.stage_states_[stage][kTssAlphaArg1] = kTaTexture;
    d.stage_states_[stage][kTssAlphaArg2] = kTaCurrent;
    d.stage_states_[stage][kTssTexCoordIndex] = static_cast<uint32_t>(stage);
    d.sampler_states_[stage][kSampAddressU] = kAddressWrap;
    d.sampler_states_[stage][kSampAddressV] = kAddressWrap;
    d.sampler_states_[stage][kSampMagFilter] = kFilterPoint;
    d.sampler_states_[stage][kSampMinFilter] = kFilterPoint;
    d.sampler_states_[stage][kSampMipFilter] = kFilterNone;
    // Both stages start with the identity texture transform.
    d.set_texture_transform(stage, nullptr);
  }
  // reset makes the back buffer and sets the viewport; no default-pool object exists yet, so it
  // can succeed.
  Result r = d.reset(params);
  if (failed(r)) return r;
  *out = device.release();
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Device

Device::~Device() {
  if (!impl_) return;
  make_current();
  // Textures and buffers that outlive the device are detached: with device_ null their destructors
  // skip GL work and lock and unlock refuse with kInvalidCall.
  for (Texture* t : impl_->textures) {
    if (t->framebuffer_ != 0) glDeleteFramebuffers(1, &t->framebuffer_);
    if (t->name_ != 0) glDeleteTextures(1, &t->name_);
    t->device_ = nullptr, t->name_ = 0, t->framebuffer_ = 0;
  }
  for (VertexBuffer* b : impl_->buffers) {
    if (b->name_ != 0) glDeleteBuffers(1, &b->name_);
    b->device_ = nullptr, b->name_ = 0;
  }
  if (impl_->program != 0) glDeleteProgram(impl_->program);
  if (impl_->vao != 0) glDeleteVertexArrays(1, &impl_->vao);
  if (impl_->scratch != 0) glDeleteBuffers(1, &impl_->scratch);
  if (impl_->samplers[0] != 0) glDeleteSamplers(2, impl_->samplers);
  if (impl_->back_framebuffer != 0) glDeleteFramebuffers(1, &impl_->back_framebuffer);
  if (impl_->back_color != 0) glDeleteRenderbuffers(1, &impl_->back_color);
  // The context goes last, after its objects were deleted while it was current.
  if (impl_->sdl_context != nullptr) {
    SDL_GL_DeleteContext(impl_->sdl_context);
  } else if (impl_->egl_context != EGL_NO_CONTEXT) {
    EGLDisplay display = headless_display();
    // A context still current is unbound first, so it is not left current after destruction.
    if (eglGetCurrentContext() == impl_->egl_context) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, impl_->egl_context);
  }
}

// Each device has its own context; a check of the current one avoids rebinding when it is already
// bound.
bool Device::make_current() const {
  if (impl_->sdl_context != nullptr) {
    if (SDL_GL_GetCurrentContext() == impl_->sdl_context) return true;
    return SDL_GL_MakeCurrent(params_.window, impl_->sdl_context) == 0;
  }
  if (eglGetCurrentContext() == impl_->egl_context) return true;
  return eglMakeCurrent(headless_display(), EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->egl_context) ==
         EGL_TRUE;
}

bool Device::fail_hook(Call call) { return Direct3D::take_failure(call); }

// An override set through override_caps wins; otherwise only the largest texture size is filled
// in.
Result Device::get_caps(Caps* out) const {
  {
    std::lock_guard<std::mutex> guard(the_hooks().lock);
    if (the_hooks().caps_set) {
      *out = the_hooks().caps;
      return kOk;
    }
  }
  make_current();
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  *out = Caps{};
  out->max_texture_width = out->max_texture_height = static_cast<uint32_t>(size);
  out->max_texture_aspect_ratio = 0;
  return kOk;
}

Result Device::set_render_state(int state, uint32_t value) {
  // Only states 0 to 255 exist; reading outside them answers 0.
  if (state < 0 || state >= 256) return kInvalidCall;
  render_states_[state] = value;
  return kOk;
}

uint32_t Device::get_render_state(int state) const {
  return state >= 0 && state < 256 ? render_states_[state] : 0;
}

Result Device::set_texture_stage_state(int stage, int type, uint32_t value) {
  // Two stages, 0 and 1, and types 0 to 32.
  if (stage < 0 || stage > 1 || type < 0 || type > 32) return kInvalidCall;
  stage_states_[stage][type] = value;
  return kOk;
}

uint32_t Device::get_texture_stage_state(int stage, int type) const {
  if (stage < 0 || stage > 1 || type < 0 || type > 32) return 0;
  return stage_states_[stage][type];
}

Result Device::set_sampler_state(int sampler, int type, uint32_t value) {
  // Two samplers, 0 and 1, and types 0 to 13.
  if (sampler < 0 || sampler > 1 || type < 0 || type > 13) return kInvalidCall;
  sampler_states_[sampler][type] = value;
  return kOk;
}

uint32_t Device::get_sampler_state(int sampler, int type) const {
  if (sampler < 0 || sampler > 1 || type < 0 || type > 13) return 0;
  return sampler_states_[sampler][type];
}

Result Device::set_texture_transform(int stage, const float* matrix) {
  if (stage < 0 || stage > 1) return kInvalidCall;
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A null matrix restores the identity; otherwise 16 floats are copied.
  std::memcpy(texture_transform_[stage], matrix != nullptr ? matrix : kIdentity, sizeof(kIdentity));
  return kOk;
}

Result Device::set_transform(int state, const float* matrix) {
  // A null matrix is refused before the state is looked at.
  if (matrix == nullptr) return kInvalidCall;
  switch (state) {
    case kTsWorld: std::memcpy(world_, matrix, sizeof(world_)); return kOk;
    case kTsView: std::memcpy(view_, matrix, sizeof(view_)); return kOk;
    case kTsProjection: std::memcpy(projection_, matrix, sizeof(projection_)); return kOk;
    case kTsTexture0: return set_texture_transform(0, matrix);
    case kTsTexture1: return set_texture_transform(1, matrix);
    default: return kInvalidCall;
  }
}

Result Device::set_viewport(const Viewport& viewport) {
  // Only a zero width or height is refused; the other fields are not checked.
  if (viewport.width == 0 || viewport.height == 0) return kInvalidCall;
  viewport_ = viewport;
  return kOk;
}

Result Device::set_texture(int stage, Texture* texture) {
  if (stage < 0 || stage > 1) return kInvalidCall;
  // No reference is taken; a texture's destructor clears the slots that still point at it.
  textures_[stage] = texture;
  return kOk;
}

Result Device::set_fvf(uint32_t format) {
  if (format != kVertexFormatTL && format != kVertexFormat3D) return kInvalidCall;
  fvf_ = format;
  return kOk;
}

Result Device::set_stream_source(int stream, VertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) {
  // Only stream 0, and a buffer needs a stride of exactly one pre-transformed vertex; a null
  // buffer unbinds with any stride.
  if (stream != 0 || (buffer != nullptr && stride != sizeof(TLVertex))) return kInvalidCall;
  stream_ = buffer;
  stream_offset_ = offset;
  stream_stride_ = stride;
  return kOk;
}

Result Device::get_stream_source(int stream, VertexBuffer** buffer, uint32_t* offset,
                                 uint32_t* stride) const {
  if (stream != 0 || buffer == nullptr || offset == nullptr || stride == nullptr) {
    return kInvalidCall;
  }
  *buffer = stream_;
  *offset = stream_offset_;
  *stride = stream_stride_;
  return kOk;
}

// Scenes only track nesting; draw does not check in_scene_.
Result Device::begin_scene() {
  if (in_scene_) return kInvalidCall;
  in_scene_ = true;
  return kOk;
}

Result Device::end_scene() {
  if (!in_scene_) return kInvalidCall;
  in_scene_ = false;
  return kOk;
}

void Device::bind_target() {
  if (target_ != nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->back_framebuffer);
  }
  glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
             static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
}

// The colour is ARGB: 0x80FF0000 clears to red at about half alpha. The scissor limits the clear
// to the viewport and is switched off again so later draws are not clipped.
Result Device::clear(uint32_t color) {
  if (!make_current()) return kFail;
  bind_target();
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
            static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
  glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
               static_cast<float>((color >> 8) & 0xFF) / 255.0f,
               static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  return kOk;
}

// Runs before every draw and sends the whole state again, so no state set earlier is assumed to be
// in GL already.
void Device::apply_state() {
  Impl& impl = *impl_;
  bind_target();
  glUseProgram(impl.program);
  glUniform4f(impl.u_viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
              static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  const bool transformed = fvf_ == kVertexFormat3D;
  glUniform1i(impl.u_transformed, transformed ? 1 : 0);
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
    multiply(world_, view_, wv);
    multiply(wv, projection_, wvp);
    glUniformMatrix4fv(impl.u_world_view_projection, 1, GL_FALSE, wvp);
  }

  // Blending: colour and, when asked, a separate alpha equation.
  if (render_states_[kRsAlphaBlendEnable] != 0) {
    glEnable(GL_BLEND);
    GLenum src = gl_blend(render_states_[kRsSrcBlend]),
           dst = gl_blend(render_states_[kRsDestBlend]);
    GLenum op = gl_blend_op(render_states_[kRsBlendOp]);
    if (render_states_[kRsSeparateAlphaBlendEnable] != 0) {
      glBlendFuncSeparate(src, dst, gl_blend(render_states_[kRsSrcBlendAlpha]),
                          gl_blend(render_states_[kRsDestBlendAlpha]));
      glBlendEquationSeparate(op, gl_blend_op(render_states_[kRsBlendOpAlpha]));
    } else {
      glBlendFunc(src, dst);
      glBlendEquation(op);
    }
  } else {
    glDisable(GL_BLEND);
  }
  // Faces: the screen's y runs down, the framebuffer's up, so a clockwise triangle on the screen
  // is counter-clockwise here.
  uint32_t cull = render_states_[kRsCullMode];
  if (cull == kCullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // kCullCcw culls what is counter-clockwise on screen, which is clockwise here and so GL's back
    // face; every other mode except none culls front faces.
    glCullFace(cull == kCullCcw ? GL_BACK : GL_FRONT);
  }
  uint32_t fill = render_states_[kRsFillMode];
  // Any fill mode other than wireframe or point fills.
  glPolygonMode(GL_FRONT_AND_BACK, fill == kFillWireframe ? GL_LINE
                                   : fill == kFillPoint   ? GL_POINT
                                                          : GL_FILL);

  // Texture stages and samplers.
  for (int stage = 0; stage < 2; ++stage) {
    Texture* t = textures_[stage];
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
    glBindTexture(GL_TEXTURE_2D, t != nullptr ? t->name_ : 0);
    GLuint sampler = impl.samplers[stage];
    glBindSampler(static_cast<GLuint>(stage), sampler);
    // Only an exact kFilterLinear filters linearly; the mip filter is not read, as textures have
    // one level.
    bool linear = sampler_states_[stage][kSampMinFilter] == kFilterLinear;
    bool magLinear = sampler_states_[stage][kSampMagFilter] == kFilterLinear;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    // Any address mode other than clamp repeats.
    auto wrap = [](uint32_t mode) { return mode == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(sampler_states_[stage][kSampAddressU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(sampler_states_[stage][kSampAddressV]));
    glUniformMatrix4fv(impl.u_tex_matrix[stage], 1, GL_FALSE, texture_transform_[stage]);
    glUniform1i(impl.u_tex_transform[stage],
                stage_states_[stage][kTssTextureTransformFlags] != 0 ? 1 : 0);
  }
  // Unit 0 is left active for the texture calls made elsewhere.
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(impl.u_has_tex0, textures_[0] != nullptr ? 1 : 0);
  glUniform1i(impl.u_has_tex1, textures_[1] != nullptr ? 1 : 0);
  // Only stage 0's colour and alpha operations reach the shader; stage 1 counts only as an alpha
  // mask when its alpha operation is modulate.
  glUniform1i(impl.u_color_op, static_cast<GLint>(stage_states_[0][kTssColorOp]));
  glUniform1i(impl.u_alpha_op, static_cast<GLint>(stage_states_[0][kTssAlphaOp]));
  glUniform1i(impl.u_alpha_mask, stage_states_[1][kTssAlphaOp] == kTopModulate ? 1 : 0);
  // Only the greater-than comparison is carried out; any other alpha function draws as if the test
  // were off.
  bool alphaTest =
      render_states_[kRsAlphaTestEnable] != 0 && render_states_[kRsAlphaFunc] == kCmpGreater;
  glUniform1i(impl.u_alpha_test, alphaTest ? 1 : 0);
  // The low byte is the reference: 0x80 gives 128, so a pixel's alpha must round to 129 or more to
  // be kept.
  glUniform1f(impl.u_alpha_ref, static_cast<float>(render_states_[kRsAlphaRef] & 0xFF));
  // Only exponential fog is drawn, set in either the table or the vertex mode.
  bool fog = render_states_[kRsFogEnable] != 0 && (render_states_[kRsFogTableMode] == kFogExp ||
                                                   render_states_[kRsFogVertexMode] == kFogExp);
  glUniform1i(impl.u_fog, fog ? 1 : 0);
  uint32_t fc = render_states_[kRsFogColor];
  // The fog colour's alpha byte is not used; the shader mixes only rgb.
  glUniform4f(impl.u_fog_color, static_cast<float>((fc >> 16) & 0xFF) / 255.0f,
              static_cast<float>((fc >> 8) & 0xFF) / 255.0f, static_cast<float>(fc & 0xFF) / 255.0f,
              1.0f);
  float density;
  // The bits stored by the render state are read back as a float.
  std::memcpy(&density, &render_states_[kRsFogDensity], sizeof(density));
  glUniform1f(impl.u_fog_density, density);
}

Result Device::draw(int type, uint32_t primitiveCount, const uint8_t* data, bool fromStream,
                    uint32_t startVertex) {
  uint32_t vertices = vertex_count(type, primitiveCount);
  // Capping at 2^24 primitives keeps counts far from 32-bit overflow: a triangle list that long
  // reads 50331648 vertices.
  if (vertices == 0 || primitiveCount > (1u << 24)) return kInvalidCall;
  // Vertex buffers hold pre-transformed vertices only.
  const bool transformed = fvf_ == kVertexFormat3D;
  // Vertex buffers hold pre-transformed vertices, so a stream draw with the 3-D format is refused.
  if (fromStream && transformed) return kInvalidCall;
  if (fail_hook(Call::draw)) return kFail;
  if (!make_current()) return kFail;
  Impl& impl = *impl_;
  const size_t vertexBytes = transformed ? sizeof(Vertex3D) : sizeof(TLVertex);
  uintptr_t base = 0;
  if (fromStream) {
    // A locked buffer is refused: its new data sits in the shadow copy until unlock uploads it.
    if (stream_ == nullptr || stream_->locked_) return kInvalidCall;
    // The end is counted in 64 bits: offset 0, start 10 and 6 vertices need 16 vertices' bytes
    // within the buffer's size.
    uint64_t end = stream_offset_ + (uint64_t{startVertex} + vertices) * sizeof(TLVertex);
    if (end > stream_->size_) return kInvalidCall;
    glBindBuffer(GL_ARRAY_BUFFER, stream_->name_);
    // base is a byte offset into the bound buffer, passed to glVertexAttribPointer in the pointer
    // argument.
    base = stream_offset_ + startVertex * sizeof(TLVertex);
  } else {
    // The caller's vertices are copied into the scratch buffer on every call, starting at offset
    // 0.
    glBindBuffer(GL_ARRAY_BUFFER, impl.scratch);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * vertexBytes), data,
                 GL_STREAM_DRAW);
  }
  // Attribute pointers record the buffer bound to GL_ARRAY_BUFFER when they are set, so the
  // binding above must come first.
  apply_state();
  const auto stride = static_cast<GLsizei>(vertexBytes);
  auto at = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  if (transformed) {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, x)));
    // Size GL_BGRA with normalised bytes reads the colour's four bytes in B, G, R, A order and
    // hands the shader RGBA.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(Vertex3D, diffuse)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, u)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex3D, u2)));
  } else {
    // Pre-transformed vertices send all four position floats, the fourth being the reciprocal w
    // the shader inverts.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(TLVertex, diffuse)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, u)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(TLVertex, u2)));
  }
  // The start vertex is already in base, so drawing begins at 0.
  glDrawArrays(gl_primitive(type), 0, static_cast<GLsizei>(vertices));
  ++draw_calls_;
  return kOk;
}

Result Device::draw_primitive(int type, uint32_t startVertex, uint32_t primitiveCount) {
  return draw(type, primitiveCount, nullptr, true, startVertex);
}

Result Device::draw_primitive_up(int type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
  const uint32_t expected = fvf_ == kVertexFormat3D ? sizeof(Vertex3D) : sizeof(TLVertex);
  // The stride must equal the size of the current format's vertex.
  if (vertices == nullptr || stride != expected) return kInvalidCall;
  return draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), false, 0);
}

Result Device::create_texture(uint32_t width, uint32_t height, uint32_t usage, Format format,
                              int pool, Texture** out) {
  *out = nullptr;
  // Sizes 1..8192 and four formats; render targets must live in the default pool.
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return kInvalidCall;
  if (format != kA8R8G8B8 && format != kA4R4G4B4 && format != kR5G6B5 && format != kX8R8G8B8) {
    return kInvalidCall;
  }
  bool target = (usage & kUsageRenderTarget) != 0;
  if (target && pool != kPoolDefault) return kInvalidCall;
  // An injected failure is reported as out of video memory.
  if (fail_hook(Call::create_texture)) return kOutOfVideoMemory;
  if (!make_current()) return kFail;
  auto* t = new Texture();
  t->device_ = this;
  t->width_ = width, t->height_ = height, t->format_ = format, t->render_target_ = target;
  t->pool_default_ = pool == kPoolDefault;
  GLenum internal, layout, type;
  texel_layout(format, &internal, &layout, &type);
  // New textures start zeroed.
  const std::vector<uint8_t> zeros(t->texture_bytes(), 0);
  glGenTextures(1, &t->name_);
  glBindTexture(GL_TEXTURE_2D, t->name_);
  // A single level makes the texture complete without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, layout, type, zeros.data());
  if (target) {
    glGenFramebuffers(1, &t->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name_, 0);
  }
  // Tracked so the device can detach it, and counted so reset refuses while it lives in the
  // default pool.
  impl_->textures.insert(t);
  if (t->pool_default_) ++impl_->default_pool_objects;
  *out = t;
  return kOk;
}

Result Device::create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, int pool,
                                    VertexBuffer** out) {
  (void)usage;
  (void)fvf;
  *out = nullptr;
  // Lengths from 1 byte to 256 MiB; the shadow copy starts zeroed and receives every write between
  // lock and unlock.
  if (length == 0 || length > (256u << 20)) return kInvalidCall;
  if (fail_hook(Call::create_vertex_buffer)) return kOutOfVideoMemory;
  if (!make_current()) return kFail;
  auto* b = new VertexBuffer();
  b->device_ = this;
  b->size_ = length;
  b->pool_default_ = pool == kPoolDefault;
  b->shadow_.assign(length, 0);
  glGenBuffers(1, &b->name_);
  glBindBuffer(GL_ARRAY_BUFFER, b->name_);
  glBufferData(GL_ARRAY_BUFFER, length, nullptr, GL_DYNAMIC_DRAW);
  impl_->buffers.insert(b);
  if (b->pool_default_) ++impl_->default_pool_objects;
  *out = b;
  return kOk;
}

Result Device::set_render_target(Texture* target) {
  if (target != nullptr && !target->render_target_) return kInvalidCall;
  target_ = target;
  if (target != nullptr) {
    // Choosing a target resets the viewport to the whole of it; null returns to the back buffer's
    // size.
    viewport_ = Viewport{0, 0, target->width_, target->height_, 0, 1};
  } else {
    viewport_ = Viewport{0, 0, impl_->back_width, impl_->back_height, 0, 1};
  }
  return kOk;
}

// out must hold width times height 32-bit pixels, read in BGRA order whatever the texture's
// format.
Result Device::get_render_target_data(Texture* target, uint32_t* out) {
  if (target == nullptr || !target->render_target_ || out == nullptr) return kInvalidCall;
  if (fail_hook(Call::read_back)) return kFail;
  if (!make_current()) return kFail;
  glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer_);
  glReadPixels(0, 0, static_cast<GLsizei>(target->width_), static_cast<GLsizei>(target->height_),
               GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
  return kOk;
}

Result Device::read_back_buffer(PresentedFrame* out) {
  if (!make_current()) return kFail;
  out->width = static_cast<int>(impl_->back_width);
  out->height = static_cast<int>(impl_->back_height);
  // Rows come out in the framebuffer's order, which the shaders make the frame's top row first.
  out->pixels.resize(size_t{impl_->back_width} * impl_->back_height);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->back_framebuffer);
  glReadPixels(0, 0, out->width, out->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               out->pixels.data());
  return kOk;
}

Result Device::read_presented_frame(PresentedFrame* out) {
  if (presents_ == 0) return kFail;
  // Headless, every present is kept.
  if (impl_->sdl_context == nullptr || present_sink_) {
    *out = last_presented_;
    return kOk;
  }
  // In a window the back buffer is the next frame's; the window's front buffer shows the last.
  if (!make_current()) return kFail;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(params_.window, &w, &h);
  if (w <= 0 || h <= 0) return kFail;
  std::vector<uint32_t> bottomUp(size_t(w) * size_t(h));
  // The window's own framebuffer has its first row at the bottom, so it is read whole and flipped
  // below: with h 480, output row 0 is read row 479.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.data());
  // The read buffer and the device's target are restored, so the next draw goes where it went
  // before.
  glReadBuffer(GL_BACK);
  bind_target();
  out->width = w;
  out->height = h;
  out->pixels.resize(bottomUp.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(out->pixels.data() + size_t(y) * size_t(w),
                bottomUp.data() + size_t(h - 1 - y) * size_t(w), size_t(w) * 4);
  return kOk;
}

// lost_state_ runs 0 (usable), 1 (lost) and 2 (ready for reset); allow_reset moves only from 1 to
// 2, and a successful reset returns to 0.
void Device::lose_device() { lost_state_ = 1; }
void Device::allow_reset() {
  if (lost_state_ == 1) lost_state_ = 2;
}

Result Device::test_cooperative_level() {
  if (lost_state_ == 1) return kDeviceLost;
  if (lost_state_ == 2) return kDeviceNotReset;
  return kOk;
}

Result Device::reset(PresentParams* params) {
  if (lost_state_ == 1) return kDeviceLost;
  // Default-pool textures and buffers must all be released before a reset; an injected failure
  // reports the device lost.
  if (impl_->default_pool_objects != 0) return kInvalidCall;  // everything in video memory first
  if (fail_hook(Call::reset)) return kDeviceLost;
  if (params->back_buffer_width == 0 || params->back_buffer_height == 0) return kInvalidCall;
  if (!make_current()) return kFail;
  // A count of 0 becomes 1, written back to the caller's parameters too.
  if (params->back_buffer_count == 0) params->back_buffer_count = 1;
  params_ = *params;
  Impl& impl = *impl_;
  if (impl.back_framebuffer == 0) glGenFramebuffers(1, &impl.back_framebuffer);
  if (impl.back_color == 0) glGenRenderbuffers(1, &impl.back_color);
  glBindRenderbuffer(GL_RENDERBUFFER, impl.back_color);
  // Storage for the renderbuffer is made again at the new size, and its old contents are lost.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(params->back_buffer_width),
                        static_cast<GLsizei>(params->back_buffer_height));
  glBindFramebuffer(GL_FRAMEBUFFER, impl.back_framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl.back_color);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return kNotAvailable;
  impl.back_width = params->back_buffer_width;
  impl.back_height = params->back_buffer_height;
  // Bindings, the scene and the viewport are cleared, and the new back buffer starts transparent
  // black.
  target_ = nullptr;
  textures_[0] = textures_[1] = nullptr;
  stream_ = nullptr;
  in_scene_ = false;
  viewport_ = Viewport{0, 0, impl.back_width, impl.back_height, 0, 1};
  lost_state_ = 0;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (impl.sdl_context != nullptr) {
    SDL_GL_SetSwapInterval(params->presentation_interval == 1 ? 1 : 0);
  }
  return kOk;
}

Result Device::present() {
  if (lost_state_ != 0) return kDeviceLost;
  if (!make_current()) return kFail;
  // The count rises before any drawing, and read_presented_frame needs at least one present.
  ++presents_;
  Impl& impl = *impl_;
  if (impl.sdl_context != nullptr) {
    // The frame is kept top-down; the window's rows run bottom-up. A window larger than the
    // frame (full screen) shows it keeping its shape, centred between black bars.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(params_.window, &w, &h);
    const WindowRect fit = fit_keeping_shape(static_cast<int>(impl.back_width),
                                             static_cast<int>(impl.back_height), w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl.back_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Black bars are cleared only when the frame does not fill the window; the clear colour and
    // scissor are saved and restored, so the device's state is unchanged.
    if (fit.width != w || fit.height != h) {
      GLfloat colour[4] = {0, 0, 0, 0};
      glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
      const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(colour[0], colour[1], colour[2], colour[3]);
      if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    // Swapping the destination's y ends flips the frame: with a fit of x 160, y 0, 960 by 720 in a
    // 1280 by 720 window, rows are written from 720 down to 0, so the frame's top reaches the
    // window's top.
    glBlitFramebuffer(0, 0, static_cast<GLint>(impl.back_width),
                      static_cast<GLint>(impl.back_height), fit.x, h - fit.y, fit.x + fit.width,
                      h - fit.y - fit.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The offscreen back buffer is untouched by the swap, so reading it afterwards gives the frame
    // just shown.
    SDL_GL_SwapWindow(params_.window);
    if (present_sink_) {
      read_back_buffer(&last_presented_);
      present_sink_(last_presented_);
    }
    return kOk;
  }
  // Headless, each present reads the whole back buffer and keeps it as the last frame.
  read_back_buffer(&last_presented_);
  if (present_sink_) present_sink_(last_presented_);
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Textures and vertex buffers

Texture::~Texture() {
  if (device_ == nullptr) return;
  device_->make_current();
  // Unsetting the target also resets the viewport to the back buffer.
  if (device_->target_ == this) device_->set_render_target(nullptr);
  for (Texture*& bound : device_->textures_) {
    if (bound == this) bound = nullptr;
  }
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (name_ != 0) glDeleteTextures(1, &name_);
  device_->impl_->textures.erase(this);
  if (pool_default_) --device_->impl_->default_pool_objects;
}

// A 256 by 128 R5G6B5 texture takes 256*128*2 = 65536 bytes.
size_t Texture::texture_bytes() const {
  return size_t{width_} * height_ * static_cast<size_t>(bytes_per_texel(format_));
}

Result Texture::lock(LockedRect* out, uint32_t flags) {
  *out = LockedRect{};
  // Render targets cannot be locked, nor a texture locked twice.
  if (device_ == nullptr || render_target_ || locked_) return kInvalidCall;
  if (Direct3D::take_failure(Call::lock_texture)) return kInvalidCall;
  if (!device_->make_current()) return kFail;
  // The texels live in the driver alone between locks: the staging copy holds them only while
  // locked, read back unless the lock discards them.
  staging_.resize(texture_bytes());
  // staging_ is empty between locks, so a discarding lock starts from zeros instead of the
  // texture's texels; other flags are not read.
  if ((flags & kLockDiscard) == 0) {
    GLenum internal, layout, type;
    texel_layout(format_, &internal, &layout, &type);
    glBindTexture(GL_TEXTURE_2D, name_);
    glGetTexImage(GL_TEXTURE_2D, 0, layout, type, staging_.data());
  }
  locked_ = true;
  // The pitch is the packed row size, as the staging copy has no padding.
  out->pitch = static_cast<int>(width_) * bytes_per_texel(format_);
  out->bits = staging_.data();
  return kOk;
}

Result Texture::unlock() {
  if (device_ == nullptr || !locked_) return kInvalidCall;
  // The lock ends and the staging copy is dropped before anything can fail, so a failed unlock
  // still releases it.
  locked_ = false;
  // Whatever happens to the upload, the staging copy goes.
  const std::vector<uint8_t> texels = std::move(staging_);
  // A moved-from vector is only valid, not surely empty, so it is emptied explicitly.
  staging_ = {};
  if (Direct3D::take_failure(Call::unlock_texture)) return kInvalidCall;
  if (!device_->make_current()) return kFail;
  GLenum internal, layout, type;
  texel_layout(format_, &internal, &layout, &type);
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_),
                  static_cast<GLsizei>(height_), layout, type, texels.data());
  return kOk;
}

VertexBuffer::~VertexBuffer() {
  if (device_ == nullptr) return;
  device_->make_current();
  if (device_->stream_ == this) device_->stream_ = nullptr;
  if (name_ != 0) glDeleteBuffers(1, &name_);
  device_->impl_->buffers.erase(this);
  if (pool_default_) --device_->impl_->default_pool_objects;
}

Result VertexBuffer::lock(uint32_t offset, uint32_t length, void** out, uint32_t flags) {
  (void)flags;
  *out = nullptr;
  if (device_ == nullptr || locked_) return kInvalidCall;
  // Offset 0 with length 0 locks the whole buffer; a length of 0 at any other offset locks
  // nothing.
  if (length == 0 && offset == 0) length = size_;
  // Checking length against size minus offset avoids overflow: size 100, offset 90, length 20
  // fails since 20 exceeds 10.
  if (offset > size_ || length > size_ - offset) return kInvalidCall;
  if (Direct3D::take_failure(Call::lock_vertex_buffer)) return kInvalidCall;
  locked_ = true;
  lock_offset_ = offset;
  lock_length_ = length;
  *out = shadow_.data() + offset;
  return kOk;
}

Result VertexBuffer::unlock() {
  if (device_ == nullptr || !locked_) return kInvalidCall;
  locked_ = false;
  if (!device_->make_current()) return kFail;
  glBindBuffer(GL_ARRAY_BUFFER, name_);
  // Only the locked range is uploaded, from the same place in the shadow copy.
  glBufferSubData(GL_ARRAY_BUFFER, lock_offset_, lock_length_, shadow_.data() + lock_offset_);
  return kOk;
}

}  // namespace platform::gpu
