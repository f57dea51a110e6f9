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
std::string ResultName(Result result);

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
  int mBits = 0;  // 16 or 32 for surfaces; the desktop may have others
  uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;

  static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
  static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
  static PixelFormat Bgr565() { return {16, 0x001F, 0x07E0, 0xF800}; }
  static PixelFormat Rgb888() { return {32, 0xFF0000, 0xFF00, 0xFF}; }
  static PixelFormat Rgb24() { return {24, 0xFF0000, 0xFF00, 0xFF}; }
  bool operator==(const PixelFormat&) const = default;
};

// A surface description: what the caller asks for, or what a lock or a query reports.
struct SurfaceDesc {
  uint32_t mSize = 124;  // 124 for the newer kind, 108 for the older
  uint32_t mFlags = 0;
  uint32_t mCaps = 0;
  int mWidth = 0, mHeight = 0;
  int mBackBufferCount = 0;
  int mPitch = 0;         // bytes from one row to the next
  void* mBits = nullptr;  // first pixel, while locked
  PixelFormat mFormat;
};

struct Rect {
  int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
  int Width() const { return mRight - mLeft; }
  int Height() const { return mBottom - mTop; }
  bool operator==(const Rect&) const = default;
};

// The window a display draws for: its client area's origin on the desktop and its size. The
// application keeps it up to date; the display moves it when it widens the window.
struct WindowFrame {
  int mX = 0, mY = 0;
  int mWidth = 0, mHeight = 0;
  int mMoves = 0;  // how often the display moved it
};

class Device;

class Clipper {
 public:
  Result SetWindow(WindowFrame* window);
  WindowFrame* Window() const { return mWindow; }

 private:
  friend class Device;
  Device* mDevice = nullptr;
  WindowFrame* mWindow = nullptr;
};

class Surface : public std::enable_shared_from_this<Surface> {
 public:
  Surface(Device* device, const SurfaceDesc& desc, PixelFormat format);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Locks the whole surface: the description receives the first pixel, the pitch and the format.
  Result Lock(SurfaceDesc* desc, uint32_t flags);
  Result Unlock();
  Result GetSurfaceDesc(SurfaceDesc* desc) const;
  // Copies (and stretches, nearest) the source rectangle of source onto the destination
  // rectangle of this surface; null rectangles stand for the whole surface. With kBltKeySrc,
  // source pixels whose RGB bits lie within the source's colour key are skipped. A clipper on
  // this surface clips the destination to its window's client area.
  Result Blt(const Rect* dest, Surface* source, const Rect* src, uint32_t flags);
  // Swaps the pixels of the primary and its back buffer and presents.
  Result Flip(uint32_t flags);
  Result GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>* out);
  Result SetColorKey(uint32_t low, uint32_t high);
  Result SetClipper(std::shared_ptr<Clipper> clipper);

  bool IsPrimary() const { return (mCaps & kCapsPrimarySurface) != 0; }
  bool IsLost() const { return mLost.load(); }
  bool IsLocked() const { return mLockCount > 0; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int Pitch() const { return mPitch; }
  const PixelFormat& Format() const { return mFormat; }
  uint32_t Caps() const { return mCaps; }
  bool HasColorKey() const { return mHasColorKey; }
  uint32_t ColorKeyLow() const { return mKeyLow; }
  // Test access to the pixels.
  uint8_t* Row(int y) { return mPixels.data() + size_t(y) * size_t(mPitch); }
  uint32_t PixelAt(int x, int y) const;
  void SetPixelAt(int x, int y, uint32_t value);

 private:
  friend class Device;
  Device* mDevice;
  uint32_t mCaps;
  int mWidth, mHeight, mPitch;
  PixelFormat mFormat;
  std::vector<uint8_t> mPixels;
  int mLockCount = 0;
  std::atomic<bool> mLost{false};
  bool mHasColorKey = false;
  uint32_t mKeyLow = 0, mKeyHigh = 0;
  std::shared_ptr<Clipper> mClipper;
  std::shared_ptr<Surface> mBackBuffer;  // of a flipping primary
};

// One presented frame: the pixels of a rectangle of the primary, in its format.
struct Frame {
  int mWidth = 0, mHeight = 0;
  PixelFormat mFormat;
  std::vector<uint8_t> mPixels;  // rows of width * bits / 8 bytes, no gaps
  bool mFullScreen = false;
  uint32_t PixelAt(int x, int y) const;
  // The pixel as the screen shows it: opaque 0xFFRRGGBB.
  uint32_t ArgbAt(int x, int y) const;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(const Frame& frame) = 0;
};

// Keeps every presented frame; for tests and headless runs.
class RecordingPresenter : public Presenter {
 public:
  void Present(const Frame& frame) override { mFrames.push_back(frame); }
  std::vector<Frame> mFrames;
};

class Device : public std::enable_shared_from_this<Device> {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Result SetCooperativeLevel(WindowFrame* window, uint32_t flags);
  // Full screen only; the desktop's own mode is never changed: the frame is scaled instead.
  Result SetDisplayMode(int width, int height, int bits);
  Result RestoreDisplayMode();
  Result CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>* out);
  Result CreateClipper(uint32_t flags, std::shared_ptr<Clipper>* out);
  Result GetMonitorFrequency(int* hertz);
  // The beam's line on the installed clock; kErrVerticalBlankInProgress below the last line.
  Result GetScanLine(int* line);
  Result WaitForVerticalBlank(uint32_t flags);
  Result FlipToGDISurface();
  // A second interface on the same device.
  Result QueryInterface(std::shared_ptr<Device>* out);

  void SetPresenter(std::shared_ptr<Presenter> presenter) { mPresenter = std::move(presenter); }
  // On the device's thread: presents the primary when it changed since the last present.
  void PresentIfChanged();
  // What a present shows now: the window's part of the primary, or all of it in full screen.
  // Empty (0 by 0) without a primary.
  Frame ShownFrame();
  // Marks every surface lost: locks, blits and flips answer kErrSurfaceLost from then on.
  void LoseSurfaces();

  int DesktopWidth() const { return mDesktopWidth; }
  int DesktopHeight() const { return mDesktopHeight; }
  const PixelFormat& DesktopFormat() const { return mDesktopFormat; }
  bool IsFullScreen() const { return mFullScreen; }
  int ModeWidth() const { return mModeWidth; }
  int ModeHeight() const { return mModeHeight; }
  Surface* Primary() const { return mPrimary; }
  int VerticalBlankWaits() const { return mVerticalBlankWaits; }
  int ScanLinePolls() const { return mScanLinePolls; }

 private:
  friend class Surface;
  friend class Clipper;
  Result Injected(const char* call);
  void PrimaryChanged(bool present);
  void Present();

  std::recursive_mutex mMutex;  // surfaces, their pixels and the presenter's view of them
  std::thread::id mOwner;
  WindowFrame* mWindow = nullptr;
  uint32_t mLevel = 0;
  bool mFullScreen = false;
  int mModeWidth = 0, mModeHeight = 0, mModeBits = 0;
  int mDesktopWidth, mDesktopHeight;
  PixelFormat mDesktopFormat;
  int mRefreshRate;
  Surface* mPrimary = nullptr;
  std::vector<std::weak_ptr<Surface>> mSurfaces;
  std::atomic<bool> mPrimaryChanged{false};
  std::shared_ptr<Presenter> mPresenter;
  int mVerticalBlankWaits = 0;
  int mScanLinePolls = 0;
};

// The two creation functions of the display library, found by name ("DirectDrawCreate" and
// "DirectDrawCreateEx"); null when the name is unknown or a test removed it.
using CreateFunction = Result (*)(std::shared_ptr<Device>* out);
CreateFunction FindCreateFunction(const std::string& name);

// Process-wide settings of the memory display. Read when a device or surface is made and on each
// call; set them before the display starts.
struct TestHooks {
  PixelFormat mDesktopFormat = PixelFormat::Rgb565();
  int mDesktopWidth = 1024;
  int mDesktopHeight = 768;
  int mMonitorFrequency = 60;    // 0: the frequency cannot be read
  int mVerticalBlankLines = 32;  // lines of the blank after the desktop's last line
  // Calls by name ("DirectDrawCreateEx", "DirectDrawCreate", "QueryInterface",
  // "SetCooperativeLevel", "SetDisplayMode", "CreateSurface", "CreateClipper", "SetHWnd",
  // "GetAttachedSurface", "GetMonitorFrequency", "GetScanLine", "Lock", "Blt", "Flip",
  // "GetSurfaceDesc"): the call fails with the result after skip successful calls, every time
  // until the entry is removed.
  struct Failure {
    Result mResult = kErrGeneric;
    int mSkip = 0;
  };
  std::map<std::string, Failure> mFailures;
  std::vector<std::string> mMissingFunctions;
  // When set, GetScanLine answers from it instead of the clock.
  std::function<Result(int* line)> mScanLineScript;
  // How the vertical-blank wait passes time; the default sleeps on the real clock.
  std::function<void(uint64_t ns)> mSleep;
};
TestHooks& Hooks();
void ResetHooks();

}  // namespace platform::dd
