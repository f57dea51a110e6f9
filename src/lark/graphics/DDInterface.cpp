/*
 * Sets up and runs the 2-D display. Init creates the device, the primary, back and draw surfaces
 * and the screen image; it reads the pixel format into masks, shifts, widths and tables, and hands
 * 3-D mode over to the 3-D display. Redraw presents the draw buffer, or the video-memory back
 * surface, by a plain blit, a blit split around the beam, or a page flip. A software cursor lives
 * in two small system-memory surfaces: the old area holds the background under the shown cursor,
 * and the new area is where the next one is composed, so SetCursorPosition can move the cursor on
 * the primary between frames. The recursive display lock, shared with the application, guards the
 * surfaces, the cursor state and the set of registered images.
 */
#include "lark/graphics/DDInterface.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "lark/LarkAppBase.h"
#include "lark/Point.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/Display3D.h"
#include "lark/graphics/Graphics.h"
#include "platform/Clock.h"
#include "platform/Debugger.h"

namespace Lark {

namespace dd = platform::dd;

namespace {

// Process-wide flag read by IsStandardColorOrder; every successful CreateSurface rewrites it from
// the primary's masks, with relaxed ordering because it is a lone flag.
std::atomic<bool> gStandardColorOrder{false};

// How long the windowed blit waits for the beam, in each of its two polls.
constexpr uint32_t kBeamWaitMs = 200;

// Converts position-and-size to the device's edge form: a rect at (10, 20) of 30 by 40 becomes
// left 10, top 20, right 40, bottom 60.
dd::Rect ToDeviceRect(const Rect& r) { return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

// Where the window's client area starts on the screen; a full-screen window covers the screen.
Point ClientOrigin(const dd::WindowFrame* window, bool windowed) {
  // In full screen the surfaces already use screen coordinates, so there is no offset.
  if (window == nullptr || !windowed) return Point(0, 0);
  return Point(window->x, window->y);
}

// Formats into a 160-byte buffer, so snprintf cuts longer text, and sends the result to the
// debugger output.
void DebugText(const char* format, int a, int b, int c, int d) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  platform::debug_output(text);
}

void DebugText(const char* format, int c, int d) {
  char text[160];
  std::snprintf(text, sizeof text, format, c, d);
  platform::debug_output(text);
}

// Builds a clamp table for the sum of two channel values of the given width. For 5 bits, max is 31
// and the table has 63 entries; table[40] is 31 and table[20] is 20. The caller owns the array and
// frees it with delete[].
int* DDInterfaceMakeSaturationTable(int bits) {
  const int max = (1 << bits) - 1;
  int* table = new int[size_t(2 * max + 1)];
  for (int i = 0; i <= 2 * max; ++i) table[i] = std::min(i, max);
  return table;
}

// Finds the lowest set bit of a colour mask as shift, and the count of bits from there to the
// highest set bit as width. For 0xF800, shift is 11 and width is 5. A zero mask leaves both
// outputs as they were.
void ShiftAndWidth(uint32_t mask, int& shift, int& width) {
  for (int bit = 32; bit >= 0; --bit) {
    const int s = bit == 32 ? 0 : bit;
    if ((mask >> s) & 1u) shift = s;
  }
  for (int k = 1; k <= 32; ++k)
    if (shift + k - 1 < 32 && (mask >> (shift + k - 1)) != 0) width = k;
}

}  // namespace

bool IsStandardColorOrder() { return gStandardColorOrder.load(std::memory_order_relaxed); }
void SetStandardColorOrder(bool standard) {
  gStandardColorOrder.store(standard, std::memory_order_relaxed);
}

// Looks in the 3-D device's table first; a code not found there is named by the 2-D back end's
// result_name.
std::string GetDirectXErrorText(DeviceResult result) {
  // The 3-D device's own codes; the 2-D display's come from the back end's table.
  static const struct {
    uint32_t code;
    const char* name;
  } k3DNames[] = {
      {0x88760868u, "D3DERR_DEVICELOST"},
      {0x88760869u, "D3DERR_DEVICENOTRESET"},
      {0x8876086Au, "D3DERR_NOTAVAILABLE"},
      {0x8876086Cu, "D3DERR_INVALIDCALL"},
      {0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
      {0x8876086Bu, "D3DERR_MOREDATA"},
      {0x88760866u, "D3DERR_NOTFOUND"},
      {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
  };
  for (const auto& entry : k3DNames)
    if (entry.code == uint32_t(result)) return entry.name;
  return dd::result_name(result);
}

// mD3DInterface comes from the application when there is one. mCritSect refers to the
// application's display lock, so the display and the application share one recursive mutex.
DDInterface::DDInterface(LarkAppBase* app)
    : mApp(app),
      mD3DInterface(app != nullptr ? app->mD3DInterface : nullptr),
      mCritSect(app->GetDisplayLock()) {}

// Tables and surfaces go first; the image set is then emptied under the lock.
DDInterface::~DDInterface() {
  FreeTables();
  Cleanup();
  mErrorText.clear();
  mCursorDrawer.reset();
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  // Images that outlive the display draw in memory from now on.
  for (DDImage* image : mImageSet) image->mDisplay = nullptr;
  mImageSet.clear();
}

// Both creation paths set mDirectDraw (the Ex path queries it from mDirectDraw7), so mDirectDraw7
// is returned only when mDirectDraw is null. The result is null when Init made no device, as in
// 3-D mode.
dd::Device* DDInterface::Device() const {
  return mDirectDraw ? mDirectDraw.get() : mDirectDraw7.get();
}

// Returns true on failure, meaning a negative result, and keeps "context: name" in mErrorText for
// the caller. A non-negative result leaves the earlier text in place.
bool DDInterface::CheckDXResult(DeviceResult result, const char* context) {
  if (result >= 0) return false;
  mErrorText = std::string(context) + ": " + GetDirectXErrorText(result);
  return true;
}

// Names Init's result codes for logs; any other value reads RESULT_UNKNOWN.
std::string DDInterface::GetResultText(int code) {
  switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
  }
}

// The set lets the destructor reach every live image. A pointer registered twice is stored once,
// and one unregister removes it.
void DDInterface::RegisterImage(DDImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  mImageSet.insert(image);
}

void DDInterface::UnregisterImage(DDImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  mImageSet.erase(image);
}

// Forwards to the 3-D display; without one, nothing happens.
void DDInterface::ReleaseImageTexture(MemoryImage* image) {
  if (mD3DInterface != nullptr) mD3DInterface->ReleaseImageTexture(image);
}

// Creates a surface under the display lock, then checks the primary's pixel format on every call;
// when this call made the primary, out is the primary itself. If the primary is not 16 or 32 bits,
// the new surface is dropped and kErrInvalidPixelFormat is returned, which InitSurfaces turns into
// RESULT_INVALID_COLORDEPTH.
DeviceResult DDInterface::CreateSurface(const dd::SurfaceDesc& desc, SurfacePtr* out) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  dd::Device* device = Device();
  if (device == nullptr) return dd::kErrGeneric;
  dd::SurfaceDesc d = desc;
  if (!mDirectDraw7) d.size = 108;  // the older description
  const DeviceResult result = device->create_surface(d, out);
  if (result < 0) return result;
  // The primary is always made first; its format decides for every surface.
  dd::Surface* primary = mPrimarySurface ? mPrimarySurface.get() : out->get();
  dd::SurfaceDesc primaryDesc;
  primary->get_surface_desc(&primaryDesc);
  const dd::PixelFormat& f = primaryDesc.format;
  // True for the layout where red holds the high bits, for example masks 0xFF0000, 0xFF00 and
  // 0xFF.
  SetStandardColorOrder(f.blue_mask < f.green_mask && f.green_mask < f.red_mask);
  if (f.bits != 16 && f.bits != 32) {
    out->reset();
    return dd::kErrInvalidPixelFormat;
  }
  return result;
}

// Zeroes each row's visible bytes (width times bytes per pixel), stepping by pitch so any padding
// past the width is left alone. A null surface counts as success. InitSurfaces uses it to clear
// the bars around the widened presentation area.
DeviceResult DDInterface::ClearSurface(dd::Surface* surface) {
  if (surface == nullptr) return 0;
  dd::SurfaceDesc desc;
  desc.size = 108;
  const DeviceResult r = surface->lock(&desc, dd::kLockWait | dd::kLockWriteOnly);
  if (r < 0) return r;
  auto* bytes = static_cast<uint8_t*>(desc.bits);
  for (int y = 0; y < desc.height; ++y)
    std::fill_n(bytes + size_t(y) * size_t(desc.pitch),
                size_t(desc.format.bits / 8) * size_t(desc.width), uint8_t(0));
  return surface->unlock();
}

// Nulls the pointers, so BuildTables and the destructor can both call it without freeing an array
// twice.
void DDInterface::FreeTables() {
  delete[] mRedSaturate;
  delete[] mGreenSaturate;
  delete[] mBlueSaturate;
  mRedSaturate = mGreenSaturate = mBlueSaturate = nullptr;
}

// Needs SetUpPixelFormat to have set the bit widths first. The FromByte tables map an 8-bit
// channel into its field in place. With red mask 0xF800, c = 128 gives 0xF800 * 128 / 255 =
// 0x7C7C, masked to 0x7800, a field value of 15 of 31. c = 255 gives the whole mask and 0 gives 0.
void DDInterface::BuildTables() {
  FreeTables();
  mRedSaturate = DDInterfaceMakeSaturationTable(mRedBits);
  mGreenSaturate = DDInterfaceMakeSaturationTable(mGreenBits);
  mBlueSaturate = DDInterfaceMakeSaturationTable(mBlueBits);
  for (uint32_t c = 0; c < 256; ++c) {
    mRedFromByte[c] = int(((mRedMask * c) / 255) & mRedMask);
    mGreenFromByte[c] = int(((mGreenMask * c) / 255) & mGreenMask);
    mBlueFromByte[c] = int(((mBlueMask * c) / 255) & mBlueMask);
  }
}

// Derives each channel's shift and bit count from the masks Init has set; must run before
// BuildTables.
void DDInterface::SetUpPixelFormat() {
  ShiftAndWidth(mRedMask, mRedShift, mRedBits);
  ShiftAndWidth(mGreenMask, mGreenShift, mGreenBits);
  ShiftAndWidth(mBlueMask, mBlueShift, mBlueBits);
}

// Widens the display when the application's aspect is narrower than the hack ratio. For 800 by 600
// (4:3) with a 16:9 ratio, the display becomes 16 * 600 / 9 = 1066 wide and the window moves left
// by (1066 - 800) / 2 = 133 pixels, though not past 0. Then either the draw buffer itself becomes
// 1066 wide, or the 800-wide picture is presented at x = 133.
void DDInterface::ApplyAspectHack() {
  const Ratio& hack = mApp->mAspectHackRatio;
  if (!mApp->mEnableAspectHack || !(mAspect < hack)) return;
  mAspectHackActive = true;
  mDisplayWidth = hack.mNumerator * mHeight / hack.mDenominator;
  mDisplayHeight = mHeight;
  mDisplayAspect = hack;
  if (mHWnd != nullptr) {
    // The client area grows about its centre and stays on the desktop.
    const int left = mHWnd->x - (mDisplayWidth - mWidth) / 2;
    const int top = mHWnd->y - (mDisplayHeight - mHeight) / 2;
    mHWnd->x = std::max(left, 0);
    mHWnd->y = std::max(top, 0);
    mHWnd->width = mDisplayWidth;
    mHWnd->height = mDisplayHeight;
    ++mHWnd->moves;
  }
  if (mApp->mWidenDrawBuffer) {
    mWidth = mDisplayWidth;
    mHeight = mDisplayHeight;
    mAspect = mDisplayAspect;
    mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
  } else {
    mPresentationRect = Rect((mDisplayWidth - mWidth) / 2, 0, mWidth, mHeight);
  }
}

// Rebuilds the display from the application's settings under the lock, starting with Cleanup. The
// order is: device, sizes, surfaces, refresh rate, cursor areas, pixel format and tables, screen
// image, then the 3-D display. A failure returns early with mInitialized false; a success counts
// in mInitCount.
int DDInterface::Init(dd::WindowFrame* window, bool windowed) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  mInitialized = false;
  Cleanup();

  mIs3D = mApp->mIs3D;
  mApp->mDisplayIs3D = mIs3D;
  DeviceResult created = 0;
  // In 3-D mode no 2-D device is created, so Device() stays null and the surface steps below skip
  // their device work.
  if (!mIs3D) {
    if (dd::CreateFunction createEx = dd::find_create_function("DirectDrawCreateEx")) {
      if (CheckDXResult(createEx(&mDirectDraw7), "DirectDrawCreateEx"))
        return RESULT_DD_CREATE_FAIL;
      if (CheckDXResult(mDirectDraw7->query_interface(&mDirectDraw),
                        "QueryrInterface IID_IDirectDraw"))
        return RESULT_DD_CREATE_FAIL;
    } else if (dd::CreateFunction create = dd::find_create_function("DirectDrawCreate")) {
      // This entry point's result is checked only after the window and sizes are recorded, so they
      // are set even when creation failed.
      created = create(&mDirectDraw);
    } else {
      created = dd::kErrGeneric;  // the library offers neither entry point
    }
  }
  mHWnd = window;

  mWidth = mApp->mWidth;
  mHeight = mApp->mHeight;
  mAspect.Set(mWidth, mHeight);
  const dd::DesktopSize desktop = dd::desktop_size();
  mDesktopWidth = desktop.width;
  mDesktopHeight = desktop.height;
  mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
  mDisplayWidth = mWidth;
  mDisplayHeight = mHeight;
  mDisplayAspect = mAspect;
  mPresentationRect = Rect(0, 0, mWidth, mHeight);
  mApp->mScreenBounds = Rect(0, 0, mWidth, mHeight);
  mFullScreenBits = mApp->mFullScreenBits;
  mWindowed = windowed;
  mCursorDrawn = false;

  DebugText("Application requests %4lu x %4lu [%2d:%2d]\n", mWidth, mHeight, mAspect.mNumerator,
            mAspect.mDenominator);
  if (CheckDXResult(created, "DirectDrawCreate")) return RESULT_DD_CREATE_FAIL;

  const int surfaces = InitSurfaces(windowed);
  if (surfaces != RESULT_OK) return surfaces;

  DebugText("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", mWidth, mHeight, mAspect.mNumerator,
            mAspect.mDenominator);

  // A rate that is unreadable or below 60 is taken as 60 and marks vertical sync as unreliable for
  // the application.
  if (dd::Device* device = Device()) {
    int rate = 0;
    if (device->get_monitor_frequency(&rate) < 0 || rate < 60) {
      rate = 60;
      mApp->mVSyncBroken = true;
    }
    mRefreshRate = rate;
  }
  // This also clamps when there is no device and mRefreshRate keeps its earlier value. The result
  // lies in 60 to 100, so a 75 Hz display gives 1000 / 75 = 13 ms per frame.
  if (mRefreshRate < 60) {
    mRefreshRate = 60;
    mApp->mVSyncBroken = true;
  }
  if (mRefreshRate > 100) {
    mRefreshRate = 100;
    mApp->mVSyncBroken = true;
  }
  mMillisecondsPerFrame = int(1000u / unsigned(mRefreshRate));

  // Two cursor-sized system-memory surfaces, each wrapped by a DDImage so the cursor drawer can
  // paint into them. The old area keeps the background under the shown cursor; the new area
  // composes the next one.
  if (!mIs3D) {
    dd::SurfaceDesc area;
    area.flags = dd::kDescCaps | dd::kDescWidth | dd::kDescHeight;
    area.caps = dd::kCapsOffscreenPlain | dd::kCapsSystemMemory;
    area.width = mCursorWidth;
    area.height = mCursorHeight;
    if (CheckDXResult(CreateSurface(area, &mOldCursorArea), "CreateSurface OldCursorArea"))
      return RESULT_SURFACE_FAIL;
    if (CheckDXResult(CreateSurface(area, &mNewCursorArea), "CreateSurface NewCursorArea"))
      return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = new DDImage(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->SetAlphaFlags(false, false);
    mNewCursorAreaImage = new DDImage(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->SetAlphaFlags(false, false);
  }

  // In 2-D mode the masks come from the primary. In 3-D mode, or without a primary, 8-bit channels
  // with red highest are assumed.
  if (!mIs3D && mPrimarySurface) {
    dd::SurfaceDesc desc;
    desc.size = 108;
    desc.flags = dd::kDescPixelFormat | dd::kDescWidth | dd::kDescHeight;
    mPrimarySurface->get_surface_desc(&desc);
    if (desc.format.bits != 16 && desc.format.bits != 32) return RESULT_INVALID_COLORDEPTH;
    mPixelBits = desc.format.bits;
    mRedMask = desc.format.red_mask;
    mGreenMask = desc.format.green_mask;
    mBlueMask = desc.format.blue_mask;
  } else {
    mRedMask = 0xFF0000;
    mGreenMask = 0xFF00;
    mBlueMask = 0xFF;
  }
  SetUpPixelFormat();
  BuildTables();
  mApp->mNativeDisplay = this;

  // Remakes the screen image now that the surfaces and format exist, keeping the earlier
  // video-memory choice.
  UseVideoMemoryScreen(mVideoMemoryScreen);

  // The 3-D display gets the possibly widened display size and the presentation rect; on failure
  // its error text goes into mErrorText.
  if (mIs3D) {
    if (mD3DInterface == nullptr ||
        !mD3DInterface->Init(window, mDisplayWidth, mDisplayHeight, mRefreshRate, mPresentationRect,
                             windowed)) {
      mErrorText = "3D init error: " + (mD3DInterface != nullptr ? mD3DInterface->ErrorText()
                                                                 : std::string("no 3-D display"));
      return RESULT_3D_FAIL;
    }
  }
  ++mInitCount;
  mInitialized = true;
  return RESULT_OK;
}

// Makes the presentation surfaces. Windowed: the aspect hack, normal cooperation, and a plain
// primary blitted into at the window's place. Full screen: exclusive cooperation, the display
// mode, and a flipping primary with one attached back buffer, cleared when the hack leaves bars.
// Both then get a system-memory draw surface of the draw buffer's size and a clipper bound to the
// window. Without a device, only the sizes are set.
int DDInterface::InitSurfaces(bool windowed) {
  dd::Device* device = Device();
  if (windowed) {
    const Ratio& hack = mApp->mAspectHackRatio;
    DebugText("Hack aspect is                   [%2d:%2d]\n", hack.mNumerator, hack.mDenominator);
    ApplyAspectHack();
    DebugText("Window is            %4lu x %4lu [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
              mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    if (device == nullptr) return RESULT_OK;
    device->set_cooperative_level(mHWnd, dd::kLevelNormal);
    dd::SurfaceDesc primary;
    primary.flags = dd::kDescCaps;
    primary.caps = dd::kCapsPrimarySurface;
    const DeviceResult r = CreateSurface(primary, &mPrimarySurface);
    if (r == dd::kErrInvalidPixelFormat) {
      CheckDXResult(r, "CreateSurface Windowed Primary");
      return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckDXResult(r, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;
  } else {
    DebugText("Desktop is           %4lu x %4lu [%2d:%2d]\n", mDesktopWidth, mDesktopHeight,
              mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    DebugText("Display is           %4lu x %4lu [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
              mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    if (device == nullptr) return RESULT_OK;
    if (CheckDXResult(
            device->set_cooperative_level(mHWnd, dd::kLevelFullScreen | dd::kLevelExclusive),
            "SetCooperativeLevel FullScreen"))
      return RESULT_EXCLUSIVE_FAIL;
    if (CheckDXResult(device->set_display_mode(mDisplayWidth, mDisplayHeight, mFullScreenBits),
                      "SetDisplayMode FullScreen"))
      return RESULT_DISPCHANGE_FAIL;
    dd::SurfaceDesc primary;
    primary.flags = dd::kDescCaps | dd::kDescBackBufferCount;
    primary.caps = dd::kCapsPrimarySurface | dd::kCapsFlip | dd::kCapsComplex;
    primary.back_buffer_count = 1;
    const DeviceResult r = CreateSurface(primary, &mPrimarySurface);
    if (r == dd::kErrInvalidPixelFormat) {
      CheckDXResult(r, "CreateSurface FullScreen Primary");
      return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckDXResult(r, "CreateSurface FullScreen Primary")) return RESULT_SURFACE_FAIL;
    if (CheckDXResult(mPrimarySurface->get_attached_surface(dd::kCapsBackBuffer, &mBackSurface),
                      "GetAttachedSurface"))
      return RESULT_SURFACE_FAIL;
    if (mAspectHackActive) {
      ClearSurface(mPrimarySurface.get());
      ClearSurface(mBackSurface.get());
    }
  }
  dd::SurfaceDesc draw;
  draw.flags = dd::kDescCaps | dd::kDescWidth | dd::kDescHeight;
  draw.caps = dd::kCapsOffscreenPlain | dd::kCapsSystemMemory;
  draw.width = mWidth;
  draw.height = mHeight;
  if (CheckDXResult(
          CreateSurface(draw, &mDrawSurface),
          windowed ? "CreateSurface Windowed DrawSurface" : "CreateSurface FullScreen DrawSurface"))
    return RESULT_SURFACE_FAIL;
  std::shared_ptr<dd::Clipper> clipper;
  if (CheckDXResult(device->create_clipper(0, &clipper),
                    windowed ? "CreateClipper Windowed" : "CreateClipper FullScreen"))
    return RESULT_FAIL;
  // A clipper that cannot take the window is dropped, and the primary stays unclipped.
  if (clipper->set_window(mHWnd) >= 0) mPrimarySurface->set_clipper(clipper);
  // When page flipping is not allowed, the GDI surface is shown, and Redraw blits to the primary
  // instead of flipping.
  if (!windowed && !mApp->mAllowPageFlip) device->flip_to_gdi_surface();
  return RESULT_OK;
}

// Replaces the screen image, so any DDImage pointer to the old one is invalid afterwards. In 2-D
// mode without a back buffer (windowed), a video-memory back surface is made; if that fails, the
// screen falls back to the system-memory draw surface. Full screen already has the flip chain's
// back buffer. In 3-D mode the screen image is a plain memory image.
void DDInterface::UseVideoMemoryScreen(bool video) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  mVideoMemoryScreen = video;
  delete mScreenImage;
  mScreenImage = nullptr;
  if (!mIs3D) {
    if (!mBackSurface) {
      dd::SurfaceDesc back;
      back.flags = dd::kDescCaps | dd::kDescWidth | dd::kDescHeight;
      back.caps = dd::kCapsVideoMemory;
      back.width = mWidth;
      back.height = mHeight;
      if (CreateSurface(back, &mBackSurface) < 0) mVideoMemoryScreen = false;
    }
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(mVideoMemoryScreen ? mBackSurface : mDrawSurface);
    mScreenImage->mNoColorKey = mVideoMemoryScreen;
    mScreenImage->mVideoMemory = mVideoMemoryScreen;
  } else {
    mScreenImage = new DDImage(this);
    mScreenImage->MemoryImage::Create(mWidth, mHeight);
    mScreenImage->mNoColorKey = true;
    mScreenImage->mVideoMemory = true;
  }
  mScreenImage->SetAlphaFlags(false, false);
}

// Tears down in dependency order: first the 3-D display, then the DDImages that wrap surfaces,
// then the surfaces. The device goes last, after returning to normal cooperation so any exclusive
// full-screen mode is left. Also unhooks the display from the application when it is the native
// one.
void DDInterface::Cleanup() {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  mInitialized = false;
  if (mD3DInterface != nullptr) mD3DInterface->Cleanup();
  delete mOldCursorAreaImage;
  delete mNewCursorAreaImage;
  mOldCursorAreaImage = mNewCursorAreaImage = nullptr;
  mOldCursorArea.reset();
  mNewCursorArea.reset();
  delete mScreenImage;
  mScreenImage = nullptr;
  mDrawSurface.reset();
  mBackSurface.reset();
  mPrimarySurface.reset();
  if (mDirectDraw) mDirectDraw->set_cooperative_level(mHWnd, dd::kLevelNormal);
  mDirectDraw.reset();
  mDirectDraw7.reset();
  if (mApp != nullptr && mApp->mNativeDisplay == this) mApp->mNativeDisplay = nullptr;
}

// Returns false when the same drawer is set again and true when it changed. Every cursor path
// checks the drawer, so an empty one shows no cursor.
bool DDInterface::SetCursorDrawer(std::shared_ptr<BaseCursorDrawer> drawer) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  if (drawer == mCursorDrawer) return false;
  mCursorDrawer = std::move(drawer);
  return true;
}

// The wanted position is always stored. While a redraw runs, the redraw draws the cursor from that
// position, so this call returns without waiting for the lock. Otherwise the cursor is moved on
// the primary in screen coordinates, or drawn there first.
void DDInterface::SetCursorPosition(int x, int y) {
  mWantedCursorX = x;
  mWantedCursorY = y;
  if (mInRedraw) return;
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  // A redraw that began while this thread waited for the lock draws the cursor itself.
  if (mInRedraw || !mPrimarySurface) return;
  if (mCursorDrawn) {
    MoveCursorOn(mPrimarySurface.get(), true, x, y);
  } else {
    mDrawnCursorX = x;
    mDrawnCursorY = y;
    DrawCursorOn(mPrimarySurface.get(), true);
  }
}

// Draws through a Graphics on the image, with x and y in the image's coordinates. Needs
// mCursorDrawer set, which every caller has checked.
void DDInterface::DrawCursorInto(DDImage* image, int x, int y) {
  Graphics g(image);
  mCursorDrawer->Draw(&g, x, y);
}

// Copies the part of surface under clipped into area at (areaX, areaY), so the area keeps the
// cursor's own layout; screenCoords adds the window's client origin. Returns the device result,
// and DrawCursorOn takes 0 as saved.
DeviceResult DDInterface::SaveUnder(dd::Surface* surface, dd::Surface* area, const Rect& clipped,
                                    int areaX, int areaY, bool screenCoords) {
  Rect onSurface = clipped;
  if (screenCoords) {
    const Point origin = ClientOrigin(mHWnd, mWindowed);
    onSurface.mX += origin.mX;
    onSurface.mY += origin.mY;
  }
  const dd::Rect areaRect{areaX, areaY, areaX + clipped.mWidth, areaY + clipped.mHeight};
  dd::Rect src = ToDeviceRect(onSurface);
  DeviceResult r = area->blt(&areaRect, surface, &src, dd::kBltWait);
  if (r >= 0) return r;
  // Clipped once more to the surface: the cursor may reach past the primary's edge.
  const Rect screen(0, 0, surface->width(), surface->height());
  // On a surface 1024 wide, a rect at x = 1010 of width 32 keeps 1010..1024 (width 14), and the
  // area destination starts at areaX + 0.
  const Rect inside = onSurface.Intersection(screen);
  if (inside.mWidth <= 0 || inside.mHeight <= 0) return r;
  const dd::Rect areaInside{areaX + inside.mX - onSurface.mX, areaY + inside.mY - onSurface.mY,
                            areaX + inside.mX - onSurface.mX + inside.mWidth,
                            areaY + inside.mY - onSurface.mY + inside.mHeight};
  src = ToDeviceRect(inside);
  return area->blt(&areaInside, surface, &src, dd::kBltWait);
}

// Saves the background under the cursor into the old area and shows the cursor centred on
// mDrawnCursorX/Y, clipped to the presentation rect. For a 32 by 32 cursor at (5, 100), the rect
// starts at x = -11; clipped, it starts at 0 with width 21, and areaX is 11. mCursorDrawn is true
// only when the background was saved, which RestoreCursorArea relies on.
void DDInterface::DrawCursorOn(dd::Surface* surface, bool screenCoords) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  if (!mCursorDrawer || !mPrimarySurface || mOldCursorAreaImage == nullptr || surface == nullptr) {
    mCursorDrawn = false;
    return;
  }
  const int cw = mCursorWidth, ch = mCursorHeight;
  const Rect cursorRect(mDrawnCursorX - cw / 2, mDrawnCursorY - ch / 2, cw, ch);
  const Rect clipped = cursorRect.Intersection(mPresentationRect);
  const int areaX = clipped.mX - cursorRect.mX, areaY = clipped.mY - cursorRect.mY;
  const bool visible = clipped.mWidth > 0 && clipped.mHeight > 0;
  mCursorDrawn =
      visible && SaveUnder(surface, mOldCursorArea.get(), clipped, areaX, areaY, screenCoords) == 0;
  // Where Redraw calls this, the screen image wraps the draw surface, so the cursor is painted
  // straight into it; Redraw restores the background after presenting.
  if (surface == mDrawSurface.get() && !mIs3D) {
    DrawCursorInto(mScreenImage, mDrawnCursorX, mDrawnCursorY);
    return;
  }
  if (!visible) return;
  // Otherwise the cursor is composed off-screen: the saved background goes into the new area, the
  // cursor is drawn over it, and the result reaches the surface in one blit.
  const dd::Rect areaRect{areaX, areaY, areaX + clipped.mWidth, areaY + clipped.mHeight};
  mNewCursorArea->blt(&areaRect, mOldCursorArea.get(), &areaRect, dd::kBltWait);
  DrawCursorInto(mNewCursorAreaImage, cw / 2, ch / 2);
  Rect onSurface = clipped;
  if (screenCoords) {
    const Point origin = ClientOrigin(mHWnd, mWindowed);
    onSurface.mX += origin.mX;
    onSurface.mY += origin.mY;
  }
  const dd::Rect dest = ToDeviceRect(onSurface);
  surface->blt(&dest, mNewCursorArea.get(), &areaRect, dd::kBltWait);
}

// Moves the cursor shown on surface from mDrawnCursorX/Y to (x, y). First the screen under the new
// place is saved into the new area and the overlap is repaired. Then the old area goes back on the
// screen and the new area is copied into the old one. Last, the cursor is drawn over the new area
// and blitted. SetCursorPosition calls this only while mCursorDrawn says a cursor is shown.
void DDInterface::MoveCursorOn(dd::Surface* surface, bool screenCoords, int x, int y) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  if (!mCursorDrawer || !mPrimarySurface || mOldCursorAreaImage == nullptr || surface == nullptr) {
    mCursorDrawn = false;
    return;
  }
  const int cw = mCursorWidth, ch = mCursorHeight;
  const int oldX = mDrawnCursorX, oldY = mDrawnCursorY;
  const Rect oldRect(oldX - cw / 2, oldY - ch / 2, cw, ch);
  const Rect oldClipped = oldRect.Intersection(mPresentationRect);
  const dd::Rect oldArea{oldClipped.mX - oldRect.mX, oldClipped.mY - oldRect.mY,
                         oldClipped.mX - oldRect.mX + oldClipped.mWidth,
                         oldClipped.mY - oldRect.mY + oldClipped.mHeight};
  const Rect newRect(x - cw / 2, y - ch / 2, cw, ch);
  const Rect newClipped = newRect.Intersection(mPresentationRect);
  const int newAreaX = newClipped.mX - newRect.mX, newAreaY = newClipped.mY - newRect.mY;
  const bool newVisible = newClipped.mWidth > 0 && newClipped.mHeight > 0;
  if (newVisible)
    SaveUnder(surface, mNewCursorArea.get(), newClipped, newAreaX, newAreaY, screenCoords);

  const int dx = x - oldX, dy = y - oldY;
  // The overlap in the old area's coordinates. Moving by dx = 4, dy = 0 with a 32-wide cursor
  // gives x 4..32 in the old area, copied to x 0..28 in the new area.
  const Rect overlap = Rect(dx, dy, cw, ch).Intersection(Rect(0, 0, cw, ch));
  if (overlap.mWidth > 0 && overlap.mHeight > 0) {
    // Where the two places overlap the screen shows the old cursor; the background is in the
    // old area. The old area gets the cursor drawn there, so restoring it paints the overlap.
    const dd::Rect from = ToDeviceRect(overlap);
    const dd::Rect to{overlap.mX - dx, overlap.mY - dy, overlap.mX - dx + overlap.mWidth,
                      overlap.mY - dy + overlap.mHeight};
    mNewCursorArea->blt(&to, mOldCursorArea.get(), &from, dd::kBltWait);
    DrawCursorInto(mOldCursorAreaImage, cw / 2 + dx, ch / 2 + dy);
  }
  auto onSurface = [&](Rect r) {
    if (screenCoords) {
      const Point origin = ClientOrigin(mHWnd, mWindowed);
      r.mX += origin.mX;
      r.mY += origin.mY;
    }
    return ToDeviceRect(r);
  };
  if (oldClipped.mWidth > 0 && oldClipped.mHeight > 0) {
    const dd::Rect dest = onSurface(oldClipped);
    surface->blt(&dest, mOldCursorArea.get(), &oldArea, dd::kBltWait);
  }
  // Null rects copy the whole area, so the old area now holds the background of the new place,
  // ready for the next move or restore.
  mOldCursorArea->blt(nullptr, mNewCursorArea.get(), nullptr, dd::kBltWait);
  DrawCursorInto(mNewCursorAreaImage, cw / 2, ch / 2);
  if (newVisible) {
    const dd::Rect area{newAreaX, newAreaY, newAreaX + newClipped.mWidth,
                        newAreaY + newClipped.mHeight};
    const dd::Rect dest = onSurface(newClipped);
    surface->blt(&dest, mNewCursorArea.get(), &area, dd::kBltWait);
  }
  mDrawnCursorX = x;
  mDrawnCursorY = y;
}

// Puts the saved background back over the cursor's rect on surface and clears mCursorDrawn. The
// rect is clipped to the draw buffer's size, 0..mWidth by 0..mHeight.
void DDInterface::RestoreCursorArea(dd::Surface* surface, bool screenCoords) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  if (!mCursorDrawn || !mPrimarySurface || surface == nullptr) return;
  const int cw = mCursorWidth, ch = mCursorHeight;
  const Rect cursorRect(mDrawnCursorX - cw / 2, mDrawnCursorY - ch / 2, cw, ch);
  const Rect clipped = cursorRect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth > 0 && clipped.mHeight > 0) {
    Rect dest = clipped;
    if (screenCoords) {
      const Point origin = ClientOrigin(mHWnd, mWindowed);
      dest.mX += origin.mX;
      dest.mY += origin.mY;
    }
    const dd::Rect d = ToDeviceRect(dest);
    const dd::Rect s{clipped.mX - cursorRect.mX, clipped.mY - cursorRect.mY,
                     clipped.mX - cursorRect.mX + clipped.mWidth,
                     clipped.mY - cursorRect.mY + clipped.mHeight};
    surface->blt(&d, mOldCursorArea.get(), &s, dd::kBltWait);
  }
  mCursorDrawn = false;
}

// Blits the window in two halves, each written where the beam has already passed. It waits until
// the beam is seen above the window's middle and then passes it, blits the upper half, waits for
// the beam to pass the bottom or wrap, and blits the lower half. If the beam is never seen passing
// within kBeamWaitMs, one failure is counted and the whole rect is blitted after a vertical blank.
// Returns false when the final blit fails.
bool DDInterface::BlitSplitWithBeam(const dd::Rect& dest, const dd::Rect& src) {
  dd::Device* device = Device();
  const int half = mApp->mHeight / 2;
  const int mid = dest.top + half;
  const int bottom = dest.top + mHeight;
  const int screenHeight = mDesktopHeight;
  int scan = 0x7FFFFFFF;
  bool seen = false;
  const uint32_t start = platform::tick_count();
  bool split = false;
  for (;;) {
    const DeviceResult r = device->get_scan_line(&scan);
    // The beam is above the middle, on a line within the desktop's height.
    if (r >= 0 && mid - scan > 0 && scan < screenHeight) {
      seen = true;
    } else if (r >= 0 || r == dd::kErrVerticalBlankInProgress) {
      if (seen) {
        split = true;
        break;
      }
    } else {
      break;
    }
    if (platform::tick_count() - start >= kBeamWaitMs) break;
  }
  if (!split) {
    ++mScanLineFailures;
    device->wait_for_vertical_blank(dd::kWaitBlockBegin);
    return !CheckDXResult(mPrimarySurface->blt(&dest, mDrawSurface.get(), &src, dd::kBltWait),
                          "Redraw Windowed");
  }
  // A successful split clears the count, which Redraw compares against three.
  mScanLineFailures = 0;
  const dd::Rect topDest{dest.left, dest.top, dest.right, mid};
  const dd::Rect topSrc{src.left, src.top, src.right, half};
  mPrimarySurface->blt(&topDest, mDrawSurface.get(), &topSrc, dd::kBltWait);
  // The lower half waits for the beam to pass the window's bottom or a new frame to begin, with
  // the same bound as the first wait; a wait that runs out counts as a failure.
  const int last = scan;
  const uint32_t secondStart = platform::tick_count();
  for (;;) {
    const DeviceResult r = device->get_scan_line(&scan);
    // scan < last means a new frame began; bottom - scan <= 0 means the beam is at or past the
    // window's bottom.
    if (r >= 0 && (scan < last || bottom - scan <= 0)) break;
    if (platform::tick_count() - secondStart >= kBeamWaitMs) {
      ++mScanLineFailures;
      break;
    }
  }
  const dd::Rect lowDest{dest.left, mid, dest.right, dest.bottom};
  const dd::Rect lowSrc{src.left, half, src.right, src.bottom};
  return !CheckDXResult(mPrimarySurface->blt(&lowDest, mDrawSurface.get(), &lowSrc, dd::kBltWait),
                        "Redraw Windowed");
}

// Presents a frame under the lock, with mInRedraw telling SetCursorPosition to leave the cursor to
// this call. In 3-D mode the cursor goes into the screen image and the 3-D display flushes; a
// pending 3-D error clears mIs3D, so later calls take the 2-D path. In 2-D mode the picture
// reaches the window or screen by one of the paths below.
bool DDInterface::Redraw(const Rect* rect) {
  std::lock_guard<std::recursive_mutex> lock(mCritSect);
  if (!mInitialized) return false;
  mInRedraw = true;
  if (mIs3D && mD3DInterface != nullptr && mD3DInterface->HasDevice()) {
    if (!mD3DInterface->PendingError().empty()) {
      mInRedraw = false;
      mIs3D = false;
      mApp->mDisplayIs3D = false;
      return false;
    }
    if (mCursorDrawer) {
      mDrawnCursorX = mWantedCursorX.load();
      mDrawnCursorY = mWantedCursorY.load();
      DrawCursorInto(mScreenImage, mDrawnCursorX, mDrawnCursorY);
      // Records where this frame's cursor was drawn.
      mCursorLeftRect = Rect(mDrawnCursorX - mCursorWidth / 2, mDrawnCursorY - mCursorHeight / 2,
                             mCursorWidth, mCursorHeight);
    }
    return mD3DInterface->Flush();
  }
  // After leaving 3-D mode there are no 2-D surfaces until the display is set up again.
  if (!mPrimarySurface || !mDrawSurface) {
    mInRedraw = false;
    return false;
  }
  dd::Rect dest, src;
  // With the aspect hack the picture is offset by the presentation rect, so the whole buffer is
  // sent there instead of a partial rect.
  if (rect != nullptr && !mAspectHackActive) {
    dest = src = ToDeviceRect(*rect);
  } else {
    dest = ToDeviceRect(mPresentationRect);
    src = {0, 0, mWidth, mHeight};
  }
  const Point origin = ClientOrigin(mHWnd, mWindowed);
  dest.left += origin.mX;
  dest.right += origin.mX;
  dest.top += origin.mY;
  dest.bottom += origin.mY;
  dd::SurfaceDesc desc;
  desc.size = 108;
  // Locking with wait and unlocking at once makes this call wait until the draw surface can be
  // locked before presenting it.
  if (mDrawSurface->lock(&desc, dd::kLockWait | dd::kLockReadOnly) >= 0) mDrawSurface->unlock();

  // When soft vertical-sync waiting is selected, no device wait is made here.
  const bool waitVSync = mApp->mWaitForVSync && !mApp->mSoftVSyncWait;
  bool result = false;
  if (mWindowed) {
    DeviceResult r;
    // The screen image is the video-memory back surface: the cursor is drawn on it and the whole
    // surface is blitted to the primary. The cursor is not removed from the back surface
    // afterwards.
    if (mVideoMemoryScreen) {
      if (waitVSync) Device()->wait_for_vertical_blank(dd::kWaitBlockBegin);
      mDrawnCursorX = mWantedCursorX.load();
      mDrawnCursorY = mWantedCursorY.load();
      DrawCursorOn(mBackSurface.get(), true);
      r = mPrimarySurface->blt(&dest, mBackSurface.get(), &src, dd::kBltWait);
      result = !CheckDXResult(r, "Redraw Windowed");
    } else {
      mDrawnCursorX = mWantedCursorX.load();
      mDrawnCursorY = mWantedCursorY.load();
      DrawCursorOn(mDrawSurface.get(), false);
      // The beam-split blit is used until three failures in a row; after that, plain blits follow
      // a vertical blank.
      if (waitVSync && mScanLineFailures < 3) {
        result = BlitSplitWithBeam(dest, src);
      } else {
        if (waitVSync) Device()->wait_for_vertical_blank(dd::kWaitBlockBegin);
        r = mPrimarySurface->blt(&dest, mDrawSurface.get(), &src, dd::kBltWait);
        result = !CheckDXResult(r, "Redraw Windowed");
      }
      // The cursor is taken out of the draw buffer so the next frame's drawing sees only the
      // picture. mCursorDrawn is set again because the cursor is still on the primary, so
      // SetCursorPosition moves it with MoveCursorOn instead of drawing a second one.
      if (mCursorDrawn) {
        RestoreCursorArea(mDrawSurface.get(), false);
        mCursorDrawn = true;
      }
    }
  } else if (!mApp->mGDISurfaceInFront && mApp->mAllowPageFlip) {
    // With a video-memory screen the picture is already in the back buffer; otherwise it is copied
    // there, then the cursor is drawn and the chain flips.
    if (!mVideoMemoryScreen) mBackSurface->blt(&dest, mDrawSurface.get(), &src, dd::kBltWait);
    mDrawnCursorX = mWantedCursorX.load();
    mDrawnCursorY = mWantedCursorY.load();
    DrawCursorOn(mBackSurface.get(), true);
    result = !CheckDXResult(mPrimarySurface->flip(dd::kFlipWait), "Redraw FullScreen Flip");
  } else {
    // Without page flipping, the draw surface is blitted straight to the primary and no cursor is
    // drawn.
    result = !CheckDXResult(mPrimarySurface->blt(&dest, mDrawSurface.get(), &src, dd::kBltWait),
                            "Redraw FullScreen Blt");
  }
  mInRedraw = false;
  return result;
}

}  // namespace Lark
