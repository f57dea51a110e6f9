#pragma once
// The memory display back end: the stand-in for the platform's 2-D display library. A Device
// answers cooperative level, display mode, monitor frequency, scan line, vertical blank and
// clipper calls and makes Surfaces: blocks of 16- or 32-bit pixels with a description, a lock,
// a blit (with stretch and a source colour key compared on the RGB bits), flip and an attached
// back buffer. Every call answers a result code by value, as the callers expect of the library.
//
// The primary surface is what the screen shows. It is handed to a Presenter (an SDL window, or a
// headless sink in tests) from the thread that made the device only; drawing on the primary from
// any other thread marks it changed, and the next present on the device's thread shows it.
//
// Tests shape the display through TestHooks: the desktop's format and size, the monitor
// frequency, failing calls, a script of scan lines, lost surfaces and missing creation functions.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::dd {

using Result = int32_t;

// Result codes, with the library's values.
inline constexpr Result kOk = 0;
inline constexpr Result kErrGeneric = int32_t(0x80004005u);
inline constexpr Result kErrUnsupported = int32_t(0x80004001u);
inline constexpr Result kErrOutOfMemory = int32_t(0x8007000Eu);
inline constexpr Result kErrInvalidParams = int32_t(0x80070057u);
inline constexpr Result kErrNoInterface = int32_t(0x80004002u);
inline constexpr Result kErrInvalidPixelFormat = int32_t(0x88760091u);
inline constexpr Result kErrInvalidMode = int32_t(0x88760096u);
inline constexpr Result kErrNoExclusiveMode = int32_t(0x887600E1u);
inline constexpr Result kErrOutOfVideoMemory = int32_t(0x8876017Cu);
inline constexpr Result kErrSurfaceBusy = int32_t(0x887601AEu);
inline constexpr Result kErrSurfaceLost = int32_t(0x887601C2u);
inline constexpr Result kErrVerticalBlankInProgress = int32_t(0x88760219u);
inline constexpr Result kErrWasStillDrawing = int32_t(0x8876021Cu);
inline constexpr Result kErrNotLocked = int32_t(0x88760248u);
inline constexpr Result kErrExclusiveModeAlreadySet = int32_t(0x88760245u);
inline constexpr Result kErrNotFlippable = int32_t(0x88760246u);

// The constant name of a result code; "Unknown" followed by the code in hexadecimal otherwise.
std::string result_name(Result result);

// Description flags.
inline constexpr uint32_t kDescCaps = 0x1;
inline constexpr uint32_t kDescHeight = 0x2;
inline constexpr uint32_t kDescWidth = 0x4;
inline constexpr uint32_t kDescPitch = 0x8;
inline constexpr uint32_t kDescBackBufferCount = 0x20;
inline constexpr uint32_t kDescPixelFormat = 0x1000;
// Caps.
inline constexpr uint32_t kCapsBackBuffer = 0x4;
inline constexpr uint32_t kCapsComplex = 0x8;
inline constexpr uint32_t kCapsFlip = 0x10;
inline constexpr uint32_t kCapsOffscreenPlain = 0x40;
inline constexpr uint32_t kCapsPrimarySurface = 0x200;
inline constexpr uint32_t kCapsSystemMemory = 0x800;
inline constexpr uint32_t kCapsVideoMemory = 0x4000;
// Cooperative levels.
inline constexpr uint32_t kLevelFullScreen = 0x1;
inline constexpr uint32_t kLevelNormal = 0x8;
inline constexpr uint32_t kLevelExclusive = 0x10;
// Lock flags.
inline constexpr uint32_t kLockWait = 0x1;
inline constexpr uint32_t kLockReadOnly = 0x10;
inline constexpr uint32_t kLockWriteOnly = 0x20;
// Blit flags.
inline constexpr uint32_t kBltKeySrc = 0x8000;
inline constexpr uint32_t kBltWait = 0x1000000;
// Flip and vertical-blank flags.
inline constexpr uint32_t kFlipWait = 0x1;
inline constexpr uint32_t kWaitBlockBegin = 0x1;

struct PixelFormat {
  int bits = 0;  // 16 or 32 for surfaces; the desktop may have others
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;

  static PixelFormat rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
  static PixelFormat rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
  static PixelFormat bgr565() { return {16, 0x001F, 0x07E0, 0xF800}; }
  static PixelFormat rgb888() { return {32, 0xFF0000, 0xFF00, 0xFF}; }
  static PixelFormat rgb24() { return {24, 0xFF0000, 0xFF00, 0xFF}; }
  bool operator==(const PixelFormat&) const = default;
};

// A surface description: what the caller asks for, or what a lock or a query reports.
struct SurfaceDesc {
  uint32_t size = 124;  // 124 for the newer kind, 108 for the older
  uint32_t flags = 0;
  uint32_t caps = 0;
  int width = 0, height = 0;
  int back_buffer_count = 0;
  int pitch = 0;         // bytes from one row to the next
  void* bits = nullptr;  // first pixel, while locked
  PixelFormat format;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The window a display draws for: its client area's origin on the desktop and its size. The
// application keeps it up to date; the display moves it when it widens the window.
struct WindowFrame {
  int x = 0, y = 0;
  int width = 0, height = 0;
  int moves = 0;  // how often the display moved it
};

class Device;

class Clipper {
 public:
  Result set_window(WindowFrame* window);
  WindowFrame* window() const { return window_; }

 private:
  friend class Device;
  Device* device_ = nullptr;
  WindowFrame* window_ = nullptr;
};

class Surface : public std::enable_shared_from_this<Surface> {
 public:
  Surface(Device* device, const SurfaceDesc& desc, PixelFormat format);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Locks the whole surface: the description receives the first pixel, the pitch and the format.
  Result lock(SurfaceDesc* desc, uint32_t flags);
  Result unlock();
  Result get_surface_desc(SurfaceDesc* desc) const;
  // Copies (and stretches, nearest) the source rectangle of source onto the destination
  // rectangle of this surface; null rectangles stand for the whole surface. With kBltKeySrc,
  // source pixels whose RGB bits lie within the source's colour key are skipped. A clipper on
  // this surface clips the destination to its window's client area.
  Result blt(const Rect* dest, Surface* source, const Rect* src, uint32_t flags);
  // Swaps the pixels of the primary and its back buffer and presents.
  Result flip(uint32_t flags);
  Result get_attached_surface(uint32_t caps, std::shared_ptr<Surface>* out);
  Result set_color_key(uint32_t low, uint32_t high);
  Result set_clipper(std::shared_ptr<Clipper> clipper);

  bool is_primary() const { return (caps_ & kCapsPrimarySurface) != 0; }
  bool is_lost() const { return lost_.load(); }
  bool is_locked() const { return lock_count_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  const PixelFormat& format() const { return format_; }
  uint32_t caps() const { return caps_; }
  bool has_color_key() const { return has_color_key_; }
  uint32_t color_key_low() const { return key_low_; }
  // Test access to the pixels.
  uint8_t* row(int y) { return pixels_.data() + size_t(y) * size_t(pitch_); }
  uint32_t pixel_at(int x, int y) const;
  void set_pixel_at(int x, int y, uint32_t value);

 private:
  friend class Device;
  Device* device_;
  uint32_t caps_;
  int width_, height_, pitch_;
  PixelFormat format_;
  std::vector<uint8_t> pixels_;
  int lock_count_ = 0;
  std::atomic<bool> lost_{false};
  bool has_color_key_ = false;
  uint32_t key_low_ = 0, key_high_ = 0;
  std::shared_ptr<Clipper> clipper_;
  std::shared_ptr<Surface> back_buffer_;  // of a flipping primary
};

// One presented frame: the pixels of a rectangle of the primary, in its format.
struct Frame {
  int width = 0, height = 0;
  PixelFormat format;
  std::vector<uint8_t> pixels;  // rows of width * bits / 8 bytes, no gaps
  bool full_screen = false;
  uint32_t pixel_at(int x, int y) const;
  // The pixel as the screen shows it: opaque 0xFFRRGGBB.
  uint32_t argb_at(int x, int y) const;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void present(const Frame& frame) = 0;
};

// Keeps every presented frame; for tests and headless runs.
class RecordingPresenter : public Presenter {
 public:
  void present(const Frame& frame) override { frames.push_back(frame); }
  std::vector<Frame> frames;
};

class Device : public std::enable_shared_from_this<Device> {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Result set_cooperative_level(WindowFrame* window, uint32_t flags);
  // Full screen only; the desktop's own mode is never changed: the frame is scaled instead.
  Result set_display_mode(int width, int height, int bits);
  Result restore_display_mode();
  Result create_surface(const SurfaceDesc& desc, std::shared_ptr<Surface>* out);
  Result create_clipper(uint32_t flags, std::shared_ptr<Clipper>* out);
  Result get_monitor_frequency(int* hertz);
  // The beam's line on the installed clock; kErrVerticalBlankInProgress below the last line.
  Result get_scan_line(int* line);
  Result wait_for_vertical_blank(uint32_t flags);
  Result flip_to_gdi_surface();
  // A second interface on the same device.
  Result query_interface(std::shared_ptr<Device>* out);

  void set_presenter(std::shared_ptr<Presenter> presenter) { presenter_ = std::move(presenter); }
  // On the device's thread: presents the primary when it changed since the last present.
  void present_if_changed();
  // What a present shows now: the window's client area of the primary (black where it reaches
  // past the desktop's edge), or all of the primary in full screen. Empty (0 by 0) without a
  // primary.
  Frame shown_frame();
  // The same into `frame`, reusing its pixels' storage.
  void fill_shown_frame(Frame& frame);
  // Marks every surface lost: locks, blits and flips answer kErrSurfaceLost from then on.
  void lose_surfaces();

  int desktop_width() const { return desktop_width_; }
  int desktop_height() const { return desktop_height_; }
  const PixelFormat& desktop_format() const { return desktop_format_; }
  bool is_full_screen() const { return full_screen_; }
  int mode_width() const { return mode_width_; }
  int mode_height() const { return mode_height_; }
  Surface* primary() const { return primary_; }
  int vertical_blank_waits() const { return vertical_blank_waits_; }
  int scan_line_polls() const { return scan_line_polls_; }

 private:
  friend class Surface;
  friend class Clipper;
  Result injected(const char* call);
  void primary_changed(bool present_now);
  void present();

  std::recursive_mutex mutex_;  // surfaces, their pixels and the presenter's view of them
  std::thread::id owner_;
  WindowFrame* window_ = nullptr;
  uint32_t level_ = 0;
  bool full_screen_ = false;
  int mode_width_ = 0, mode_height_ = 0, mode_bits_ = 0;
  int desktop_width_, desktop_height_;
  PixelFormat desktop_format_;
  int refresh_rate_;
  Surface* primary_ = nullptr;
  std::vector<std::weak_ptr<Surface>> surfaces_;
  std::atomic<bool> primary_changed_{false};
  std::shared_ptr<Presenter> presenter_;
  Frame presented_;  // the last frame given to the presenter, its storage kept for the next
  int vertical_blank_waits_ = 0;
  int scan_line_polls_ = 0;
};

// The two creation functions of the display library, found by name ("DirectDrawCreate" and
// "DirectDrawCreateEx"); null when the name is unknown or a test removed it.
using CreateFunction = Result (*)(std::shared_ptr<Device>* out);
CreateFunction find_create_function(const std::string& name);

// Process-wide settings of the memory display. Read when a device or surface is made and on each
// call; set them before the display starts.
struct TestHooks {
  PixelFormat desktop_format = PixelFormat::rgb565();
  // The desktop's size; 0 takes the screens' (platform::desktop_extent), so that a window
  // anywhere on them lies within the primary.
  int desktop_width = 0;
  int desktop_height = 0;
  int monitor_frequency = 60;     // 0: the frequency cannot be read
  int vertical_blank_lines = 32;  // lines of the blank after the desktop's last line
  // Calls by name ("DirectDrawCreateEx", "DirectDrawCreate", "QueryInterface",
  // "SetCooperativeLevel", "SetDisplayMode", "CreateSurface", "CreateClipper", "SetHWnd",
  // "GetAttachedSurface", "GetMonitorFrequency", "GetScanLine", "Lock", "Blt", "Flip",
  // "GetSurfaceDesc"): the call fails with the result after skip successful calls, every time
  // until the entry is removed.
  struct Failure {
    Result result = kErrGeneric;
    int skip = 0;
  };
  std::map<std::string, Failure> failures;
  std::vector<std::string> missing_functions;
  // When set, get_scan_line answers from it instead of the clock.
  std::function<Result(int* line)> scan_line_script;
  // How the vertical-blank wait passes time; the default sleeps on the real clock.
  std::function<void(uint64_t ns)> sleep;
};
TestHooks& hooks();
void reset_hooks();
// The desktop a device made now emulates: the hooks' size where set, else the screens'.
struct DesktopSize {
  int width = 0, height = 0;
};
DesktopSize desktop_size();

}  // namespace platform::dd
