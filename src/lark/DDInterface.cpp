/*
 * Runs the memory display: Init sizes a memory screen image to the application, and Present copies
 * that image into the window. When a software cursor is set, Present instead copies the screen
 * image into a separate frame image, draws the cursor onto that copy and shows it, so the screen
 * image itself never carries the cursor. The cursor's wanted place is held in atomics that Present
 * reads. Redraw, SetCursorPosition, SetCursorDrawer and HasCursor take the application's recursive
 * display lock.
 */
#include "lark/DDInterface.h"

#include <cstring>
#include <mutex>

#include "lark/CursorDrawer.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/Window.h"

namespace Lark {

DDInterface::DDInterface(LarkAppBase* app) : mApp(app) {}

DDInterface::~DDInterface() = default;

int DDInterface::Init(platform::Window* window, bool windowed) {
  mWindow = window;
  mIsWindowed = windowed;
  // The checks come before any use of mApp, because the display's size is read from it.
  if (window == nullptr || mApp == nullptr) {
    mErrorText = "no window";
    return RESULT_FAIL;
  }
  if (!window->has_surface()) {
    mErrorText = "the window cannot show pixels";
    return RESULT_SURFACE_FAIL;
  }
  mWidth = mApp->mWidth;
  mHeight = mApp->mHeight;
  // The memory display does not know the monitor's rate: 60 Hz, and the rate is a guess.
  mRefreshRate = 60;
  // Integer division: 1000 / 60 gives 16 ms.
  mMillisecondsPerFrame = 1000 / mRefreshRate;
  mApp->mVSyncBroken = true;
  mScreenRect = Rect(0, 0, mWidth, mHeight);
  mPresentationRect = mScreenRect;
  mScreenImage = std::make_unique<MemoryImage>(mApp);
  mScreenImage->Create(mWidth, mHeight);
  mScreenImage->SetAlphaFlags(false, false);
  // Dropping the frame image makes the next present with a cursor create one at the new size.
  mFrameImage.reset();
  return RESULT_OK;
}

std::string DDInterface::GetResultText(int result) {
  switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    case RESULT_3D_FAIL: return "RESULT_3D_FAIL";
    // Any code outside the enum reads as "RESULT_UNKNOWN".
    default: return "RESULT_UNKNOWN";
  }
}

MemoryImage* DDInterface::GetScreenImage() { return mScreenImage.get(); }

bool DDInterface::HasCursor() const {
  std::lock_guard<std::recursive_mutex> lock(mApp->GetDisplayLock());
  return mCursorDrawer != nullptr;
}

bool DDInterface::Present() {
  if (mWindow == nullptr || mScreenImage == nullptr) return false;
  uint32_t* bits = mScreenImage->GetBits();
  if (bits == nullptr) return false;
  // The wanted place is read once, so the recorded drawn place is the one actually drawn, even if
  // it is moved meanwhile.
  const int x = mWantedCursorX.load();
  const int y = mWantedCursorY.load();
  bool shown = false;
  if (mCursorDrawer == nullptr) {
    // Rows are 4 bytes per pixel: a 640-wide display passes a stride of 2560.
    shown = mWindow->present(bits, mWidth, mHeight, mWidth * 4);
  } else {
    // Created lazily the first time a cursor is shown, sized to the display at that moment.
    if (mFrameImage == nullptr) {
      mFrameImage = std::make_unique<MemoryImage>(mApp);
      mFrameImage->Create(mWidth, mHeight);
    }
    uint32_t* frame = mFrameImage->GetBits();
    // The whole screen is copied each present: 640 by 480 is 1,228,800 bytes.
    std::memcpy(frame, bits, size_t(mWidth) * size_t(mHeight) * 4);
    mFrameImage->MarkBitsChanged();
    Graphics g(mFrameImage.get());
    mCursorDrawer->Draw(&g, x, y);
    shown = mWindow->present(mFrameImage->GetBits(), mWidth, mHeight, mWidth * 4);
  }
  mDrawnCursorX = x;
  mDrawnCursorY = y;
  return shown;
}

bool DDInterface::Redraw(int) {
  std::lock_guard<std::recursive_mutex> lock(mApp->GetDisplayLock());
  return Present();
}

bool DDInterface::SetCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer) {
  std::lock_guard<std::recursive_mutex> lock(mApp->GetDisplayLock());
  // Compares pointers only, so only the very same drawer counts as unchanged.
  if (drawer == mCursorDrawer) return false;
  mCursorDrawer = drawer;
  return true;
}

bool DDInterface::SetCursorImage(Image* image) {
  if (image == nullptr) return SetCursorDrawer(std::shared_ptr<BaseCursorDrawer>());
  // A new drawer is made on each call, so any non-null image reports a change.
  return SetCursorDrawer(std::shared_ptr<BaseCursorDrawer>(new CursorImageDrawer(image)));
}

void DDInterface::SetCursorPosition(int x, int y) {
  std::lock_guard<std::recursive_mutex> lock(mApp->GetDisplayLock());
  mWantedCursorX = x;
  mWantedCursorY = y;
  // Without a software cursor nothing is redrawn, yet the drawn place is still updated.
  if (mCursorDrawer != nullptr) Present();
  mDrawnCursorX = x;
  mDrawnCursorY = y;
}

}  // namespace Lark
