#include "platform/MemoryDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"

namespace platform::dd {

namespace {

TestHooks& HooksStore() {
  static TestHooks hooks;
  return hooks;
}

uint32_t ReadPixel(const uint8_t* row, int x, int bits) {
  if (bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}

void WritePixel(uint8_t* row, int x, int bits, uint32_t value) {
  if (bits == 16) {
    const uint16_t v = uint16_t(value);
    std::memcpy(row + size_t(x) * 2, &v, 2);
  } else {
    std::memcpy(row + size_t(x) * 4, &value, 4);
  }
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.mLeft, b.mLeft), std::max(a.mTop, b.mTop), std::min(a.mRight, b.mRight),
         std::min(a.mBottom, b.mBottom)};
  if (r.mRight < r.mLeft) r.mRight = r.mLeft;
  if (r.mBottom < r.mTop) r.mBottom = r.mTop;
  return r;
}

// The result a test wants of the named call: a failure once its skip count has run out.
Result InjectedFailure(const char* call) {
  auto& failures = Hooks().mFailures;
  auto it = failures.find(call);
  if (it == failures.end()) return kOk;
  if (it->second.mSkip > 0) {
    --it->second.mSkip;
    return kOk;
  }
  return it->second.mResult;
}

// The creation functions, one per name; a failure injected under the name answers instead.
template <const char* kName>
Result CreateDevice(std::shared_ptr<Device>* out) {
  if (out == nullptr) return kErrInvalidParams;
  out->reset();
  const Result injected = InjectedFailure(kName);
  if (injected != kOk) return injected;
  *out = std::make_shared<Device>();
  return kOk;
}

constexpr char kCreate[] = "DirectDrawCreate";
constexpr char kCreateEx[] = "DirectDrawCreateEx";

}  // namespace

TestHooks& Hooks() { return HooksStore(); }
void ResetHooks() { HooksStore() = TestHooks(); }

std::string ResultName(Result result) {
  static const struct {
    Result code;
    const char* name;
  } kNames[] = {
      {kOk, "DD_OK"},
      {kErrGeneric, "DDERR_GENERIC"},
      {kErrUnsupported, "DDERR_UNSUPPORTED"},
      {kErrOutOfMemory, "DDERR_OUTOFMEMORY"},
      {kErrInvalidParams, "DDERR_INVALIDPARAMS"},
      {kErrNoInterface, "E_NOINTERFACE"},
      {kErrInvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT"},
      {kErrInvalidMode, "DDERR_INVALIDMODE"},
      {kErrNoExclusiveMode, "DDERR_NOEXCLUSIVEMODE"},
      {kErrOutOfVideoMemory, "DDERR_OUTOFVIDEOMEMORY"},
      {kErrSurfaceBusy, "DDERR_SURFACEBUSY"},
      {kErrSurfaceLost, "DDERR_SURFACELOST"},
      {kErrVerticalBlankInProgress, "DDERR_VERTICALBLANKINPROGRESS"},
      {kErrWasStillDrawing, "DDERR_WASSTILLDRAWING"},
      {kErrNotLocked, "DDERR_NOTLOCKED"},
      {kErrExclusiveModeAlreadySet, "DDERR_EXCLUSIVEMODEALREADYSET"},
      {kErrNotFlippable, "DDERR_NOTFLIPPABLE"},
  };
  for (const auto& entry : kNames)
    if (entry.code == result) return entry.name;
  char text[32];
  std::snprintf(text, sizeof text, "Unknown 0x%08X", uint32_t(result));
  return text;
}

CreateFunction FindCreateFunction(const std::string& name) {
  static const struct {
    const char* name;
    CreateFunction function;
  } kTable[] = {{kCreate, &CreateDevice<kCreate>}, {kCreateEx, &CreateDevice<kCreateEx>}};
  const auto& missing = Hooks().mMissingFunctions;
  if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
  for (const auto& entry : kTable)
    if (name == entry.name) return entry.function;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Clipper

Result Clipper::SetWindow(WindowFrame* window) {
  if (mDevice != nullptr) {
    const Result r = mDevice->Injected("SetHWnd");
    if (r != kOk) return r;
  }
  mWindow = window;
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Surface

Surface::Surface(Device* device, const SurfaceDesc& desc, PixelFormat format)
    : mDevice(device),
      mCaps(desc.mCaps),
      mWidth(desc.mWidth),
      mHeight(desc.mHeight),
      mPitch(((desc.mWidth * format.mBits / 8) + 3) & ~3),
      mFormat(format),
      mPixels(size_t(mPitch) * size_t(std::max(desc.mHeight, 0))) {}

Surface::~Surface() {
  if (mDevice != nullptr && mDevice->mPrimary == this) mDevice->mPrimary = nullptr;
}

uint32_t Surface::PixelAt(int x, int y) const {
  return ReadPixel(mPixels.data() + size_t(y) * size_t(mPitch), x, mFormat.mBits);
}

void Surface::SetPixelAt(int x, int y, uint32_t value) {
  WritePixel(Row(y), x, mFormat.mBits, value);
}

Result Surface::Lock(SurfaceDesc* desc, uint32_t flags) {
  (void)flags;
  if (desc == nullptr) return kErrInvalidParams;
  const Result injected = mDevice->Injected("Lock");
  if (injected != kOk) return injected;
  if (mLost) return kErrSurfaceLost;
  std::lock_guard<std::recursive_mutex> guard(mDevice->mMutex);
  ++mLockCount;
  desc->mFlags = kDescCaps | kDescWidth | kDescHeight | kDescPitch | kDescPixelFormat;
  desc->mCaps = mCaps;
  desc->mWidth = mWidth;
  desc->mHeight = mHeight;
  desc->mPitch = mPitch;
  desc->mBits = mPixels.data();
  desc->mFormat = mFormat;
  return kOk;
}

Result Surface::Unlock() {
  if (mLockCount == 0) return kErrNotLocked;
  --mLockCount;
  if (IsPrimary()) mDevice->PrimaryChanged(false);
  return kOk;
}

Result Surface::GetSurfaceDesc(SurfaceDesc* desc) const {
  if (desc == nullptr) return kErrInvalidParams;
  const Result injected = mDevice->Injected("GetSurfaceDesc");
  if (injected != kOk) return injected;
  desc->mFlags = kDescCaps | kDescWidth | kDescHeight | kDescPitch | kDescPixelFormat;
  desc->mCaps = mCaps;
  desc->mWidth = mWidth;
  desc->mHeight = mHeight;
  desc->mPitch = mPitch;
  desc->mBits = nullptr;
  desc->mFormat = mFormat;
  return kOk;
}

Result Surface::Blt(const Rect* dest, Surface* source, const Rect* src, uint32_t flags) {
  const Result injected = mDevice->Injected("Blt");
  if (injected != kOk) return injected;
  if (source == nullptr) return kErrInvalidParams;
  if (mLost || source->mLost) return kErrSurfaceLost;
  if (mLockCount > 0 || source->mLockCount > 0) return kErrSurfaceBusy;
  if (!(source->mFormat == mFormat)) return kErrInvalidPixelFormat;
  const Rect whole{0, 0, mWidth, mHeight};
  const Rect srcWhole{0, 0, source->mWidth, source->mHeight};
  const Rect d = dest != nullptr ? *dest : whole;
  const Rect s = src != nullptr ? *src : srcWhole;
  if (d.Width() <= 0 || d.Height() <= 0 || s.Width() <= 0 || s.Height() <= 0)
    return kErrInvalidParams;
  // A rectangle outside its surface is refused, as the library does.
  if (!(Intersect(s, srcWhole) == s)) return kErrInvalidParams;
  Rect visible = d;
  if (mClipper && mClipper->Window() != nullptr) {
    const WindowFrame& w = *mClipper->Window();
    visible = Intersect(visible, Rect{w.mX, w.mY, w.mX + w.mWidth, w.mY + w.mHeight});
    visible = Intersect(visible, whole);
  } else if (!(Intersect(d, whole) == d)) {
    return kErrInvalidParams;
  }

  std::lock_guard<std::recursive_mutex> guard(mDevice->mMutex);
  const int bits = mFormat.mBits;
  const uint32_t rgb = mFormat.mRedMask | mFormat.mGreenMask | mFormat.mBlueMask;
  const bool keyed = (flags & kBltKeySrc) != 0 && source->mHasColorKey;
  const uint32_t keyLow = source->mKeyLow & rgb, keyHigh = source->mKeyHigh & rgb;
  // Overlapping copies within one surface read from a copy of the source rows.
  std::vector<uint8_t> copy;
  const uint8_t* srcPixels = source->mPixels.data();
  if (source == this) {
    copy = mPixels;
    srcPixels = copy.data();
  }
  const int64_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  for (int y = visible.mTop; y < visible.mBottom; ++y) {
    const int sy = s.mTop + int((int64_t(y - d.mTop) * sh) / dh);
    const uint8_t* srow = srcPixels + size_t(sy) * size_t(source->mPitch);
    uint8_t* drow = Row(y);
    if (!keyed && sw == dw) {
      const size_t bytesPerPixel = size_t(bits / 8);
      std::memmove(drow + size_t(visible.mLeft) * bytesPerPixel,
                   srow + size_t(s.mLeft + (visible.mLeft - d.mLeft)) * bytesPerPixel,
                   size_t(visible.Width()) * bytesPerPixel);
      continue;
    }
    for (int x = visible.mLeft; x < visible.mRight; ++x) {
      const int sx = s.mLeft + int((int64_t(x - d.mLeft) * sw) / dw);
      const uint32_t v = ReadPixel(srow, sx, bits);
      if (keyed && (v & rgb) >= keyLow && (v & rgb) <= keyHigh) continue;
      WritePixel(drow, x, bits, v);
    }
  }
  if (IsPrimary()) mDevice->PrimaryChanged(true);
  return kOk;
}

Result Surface::Flip(uint32_t flags) {
  (void)flags;
  const Result injected = mDevice->Injected("Flip");
  if (injected != kOk) return injected;
  if (!mBackBuffer) return kErrNotFlippable;
  if (mLost || mBackBuffer->mLost) return kErrSurfaceLost;
  if (mLockCount > 0 || mBackBuffer->mLockCount > 0) return kErrSurfaceBusy;
  {
    std::lock_guard<std::recursive_mutex> guard(mDevice->mMutex);
    mPixels.swap(mBackBuffer->mPixels);
  }
  mDevice->PrimaryChanged(true);
  return kOk;
}

Result Surface::GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>* out) {
  const Result injected = mDevice->Injected("GetAttachedSurface");
  if (injected != kOk) return injected;
  if (out == nullptr) return kErrInvalidParams;
  if ((caps & kCapsBackBuffer) == 0 || !mBackBuffer) return kErrNoInterface;
  *out = mBackBuffer;
  return kOk;
}

Result Surface::SetColorKey(uint32_t low, uint32_t high) {
  mHasColorKey = true;
  mKeyLow = low;
  mKeyHigh = high;
  return kOk;
}

Result Surface::SetClipper(std::shared_ptr<Clipper> clipper) {
  mClipper = std::move(clipper);
  return kOk;
}

uint32_t Frame::PixelAt(int x, int y) const {
  const size_t rowBytes = size_t(mWidth) * size_t(mFormat.mBits / 8);
  return ReadPixel(mPixels.data() + size_t(y) * rowBytes, x, mFormat.mBits);
}

uint32_t Frame::ArgbAt(int x, int y) const {
  const uint32_t pixel = PixelAt(x, y);
  // Each channel scaled from its mask's width to 8 bits.
  const auto channel = [pixel](uint32_t mask) -> uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    return (((pixel & mask) >> shift) * 255u + max / 2) / max;
  };
  return 0xFF000000u | channel(mFormat.mRedMask) << 16 | channel(mFormat.mGreenMask) << 8 |
         channel(mFormat.mBlueMask);
}

// ---------------------------------------------------------------------------------------------
// Device

Device::Device()
    : mOwner(std::this_thread::get_id()),
      mDesktopWidth(Hooks().mDesktopWidth),
      mDesktopHeight(Hooks().mDesktopHeight),
      mDesktopFormat(Hooks().mDesktopFormat),
      mRefreshRate(Hooks().mMonitorFrequency) {}

Device::~Device() {
  for (auto& weak : mSurfaces)
    if (auto surface = weak.lock()) surface->mDevice = nullptr;
}

Result Device::Injected(const char* call) { return InjectedFailure(call); }

Result Device::SetCooperativeLevel(WindowFrame* window, uint32_t flags) {
  const Result injected = Injected("SetCooperativeLevel");
  if (injected != kOk) return injected;
  mWindow = window;
  mLevel = flags;
  mFullScreen = (flags & kLevelFullScreen) != 0;
  if (!mFullScreen) mModeWidth = mModeHeight = mModeBits = 0;
  return kOk;
}

Result Device::SetDisplayMode(int width, int height, int bits) {
  const Result injected = Injected("SetDisplayMode");
  if (injected != kOk) return injected;
  if ((mLevel & kLevelExclusive) == 0) return kErrNoExclusiveMode;
  if (width <= 0 || height <= 0 || (bits != 16 && bits != 32)) return kErrInvalidMode;
  mModeWidth = width;
  mModeHeight = height;
  mModeBits = bits;
  return kOk;
}

Result Device::RestoreDisplayMode() {
  mModeWidth = mModeHeight = mModeBits = 0;
  return kOk;
}

Result Device::CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>* out) {
  if (out == nullptr) return kErrInvalidParams;
  out->reset();
  const Result injected = Injected("CreateSurface");
  if (injected != kOk) return injected;
  SurfaceDesc d = desc;
  // Surfaces take the screen's format: the desktop's in a window, the mode's in full screen.
  PixelFormat format = mDesktopFormat;
  if (mFullScreen && mModeBits != 0) {
    format = mModeBits == 16 ? (mDesktopFormat.mBits == 16 ? mDesktopFormat : PixelFormat::Rgb565())
                             : PixelFormat::Rgb888();
  }
  if ((d.mCaps & kCapsPrimarySurface) != 0) {
    if (mFullScreen && mModeWidth > 0) {
      d.mWidth = mModeWidth;
      d.mHeight = mModeHeight;
    } else {
      d.mWidth = mDesktopWidth;
      d.mHeight = mDesktopHeight;
    }
  } else if ((d.mFlags & (kDescWidth | kDescHeight)) != (kDescWidth | kDescHeight) ||
             d.mWidth <= 0 || d.mHeight <= 0) {
    return kErrInvalidParams;
  }
  if (format.mBits != 16 && format.mBits != 32 && format.mBits != 24 && format.mBits != 8)
    return kErrInvalidPixelFormat;
  if (int64_t(d.mWidth) * d.mHeight > (int64_t(1) << 26)) return kErrOutOfMemory;
  auto surface = std::make_shared<Surface>(this, d, format);
  if ((d.mCaps & kCapsPrimarySurface) != 0) {
    if ((d.mCaps & kCapsFlip) != 0 && (d.mFlags & kDescBackBufferCount) != 0 &&
        d.mBackBufferCount > 0) {
      SurfaceDesc back = d;
      back.mCaps = kCapsBackBuffer | kCapsVideoMemory;
      surface->mBackBuffer = std::make_shared<Surface>(this, back, format);
      mSurfaces.push_back(surface->mBackBuffer);
    }
    mPrimary = surface.get();
  }
  mSurfaces.push_back(surface);
  std::erase_if(mSurfaces, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
  *out = std::move(surface);
  return kOk;
}

Result Device::CreateClipper(uint32_t flags, std::shared_ptr<Clipper>* out) {
  (void)flags;
  if (out == nullptr) return kErrInvalidParams;
  const Result injected = Injected("CreateClipper");
  if (injected != kOk) return injected;
  *out = std::make_shared<Clipper>();
  (*out)->mDevice = this;
  return kOk;
}

Result Device::GetMonitorFrequency(int* hertz) {
  if (hertz == nullptr) return kErrInvalidParams;
  const Result injected = Injected("GetMonitorFrequency");
  if (injected != kOk) return injected;
  if (mRefreshRate <= 0) return kErrUnsupported;
  *hertz = mRefreshRate;
  return kOk;
}

Result Device::GetScanLine(int* line) {
  if (line == nullptr) return kErrInvalidParams;
  ++mScanLinePolls;
  const Result injected = Injected("GetScanLine");
  if (injected != kOk) return injected;
  if (Hooks().mScanLineScript) return Hooks().mScanLineScript(line);
  const uint64_t rate = uint64_t(mRefreshRate > 0 ? mRefreshRate : 60);
  const uint64_t lines = uint64_t(mDesktopHeight + Hooks().mVerticalBlankLines);
  const uint64_t period = kCounterFrequency / rate;
  const uint64_t at = performance_counter() % period;
  const int current = int(at * lines / period);
  if (current >= mDesktopHeight) return kErrVerticalBlankInProgress;
  *line = current;
  return kOk;
}

Result Device::WaitForVerticalBlank(uint32_t flags) {
  (void)flags;
  ++mVerticalBlankWaits;
  const uint64_t rate = uint64_t(mRefreshRate > 0 ? mRefreshRate : 60);
  const uint64_t lines = uint64_t(mDesktopHeight + Hooks().mVerticalBlankLines);
  const uint64_t period = kCounterFrequency / rate;
  const uint64_t blankStart = period * uint64_t(mDesktopHeight) / lines;
  const uint64_t at = performance_counter() % period;
  const uint64_t wait = at <= blankStart ? blankStart - at : period - at + blankStart;
  if (Hooks().mSleep)
    Hooks().mSleep(wait);
  else
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  return kOk;
}

Result Device::FlipToGDISurface() { return kOk; }

Result Device::QueryInterface(std::shared_ptr<Device>* out) {
  if (out == nullptr) return kErrInvalidParams;
  const Result injected = Injected("QueryInterface");
  if (injected != kOk) return injected;
  *out = shared_from_this();
  return kOk;
}

void Device::LoseSurfaces() {
  for (auto& weak : mSurfaces)
    if (auto surface = weak.lock()) surface->mLost = true;
}

void Device::PrimaryChanged(bool present) {
  mPrimaryChanged = true;
  if (present && std::this_thread::get_id() == mOwner) Present();
}

void Device::PresentIfChanged() {
  if (std::this_thread::get_id() != mOwner || !mPrimaryChanged) return;
  Present();
}

void Device::Present() {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  mPrimaryChanged = false;
  if (!mPresenter || mPrimary == nullptr) return;
  mPresenter->Present(ShownFrame());
}

Frame Device::ShownFrame() {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  Frame frame;
  if (mPrimary == nullptr) return frame;
  Surface& primary = *mPrimary;
  // A window shows its client area of the desktop-sized primary; full screen shows it all.
  Rect area{0, 0, primary.mWidth, primary.mHeight};
  if (!mFullScreen && mWindow != nullptr)
    area = Intersect(area, Rect{mWindow->mX, mWindow->mY, mWindow->mX + mWindow->mWidth,
                                mWindow->mY + mWindow->mHeight});
  frame.mWidth = area.Width();
  frame.mHeight = area.Height();
  frame.mFormat = primary.mFormat;
  frame.mFullScreen = mFullScreen;
  const size_t bytesPerPixel = size_t(primary.mFormat.mBits / 8);
  const size_t rowBytes = size_t(frame.mWidth) * bytesPerPixel;
  frame.mPixels.resize(rowBytes * size_t(frame.mHeight));
  for (int y = 0; y < frame.mHeight; ++y)
    std::memcpy(frame.mPixels.data() + size_t(y) * rowBytes,
                primary.Row(area.mTop + y) + size_t(area.mLeft) * bytesPerPixel, rowBytes);
  return frame;
}

}  // namespace platform::dd
