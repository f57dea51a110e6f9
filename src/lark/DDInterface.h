#pragma once
// The display: the screen image the widget tree draws into each frame, presented into the main
// window with the software cursor drawn over it. This is the memory display: the screen image
// is a memory image and a present copies it into the window.
#include <atomic>
#include <memory>
#include <string>

#include "lark/Rect.h"

namespace platform {
class Window;
}

namespace Lark {

class BaseCursorDrawer;
class Image;
class LarkAppBase;
class MemoryImage;

class DDInterface {
 public:
  enum {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7
  };

  explicit DDInterface(LarkAppBase* app);
  virtual ~DDInterface();
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  // Prepares the display for a window: 0, or a result code above.
  virtual int Init(platform::Window* window, bool windowed);
  static std::string GetResultText(int result);
  virtual MemoryImage* GetScreenImage();
  // Presents the screen image with the software cursor at its pending place; true when it did.
  virtual bool Redraw(int);
  // Makes the drawer the software cursor (under the display lock); false when it already is.
  virtual bool SetCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer);
  // A drawer for the image, or none for a null image; whether the cursor changed.
  bool SetCursorImage(Image* image);
  // Moves the software cursor at once and presents; the new place becomes the drawn one.
  virtual void SetCursorPosition(int x, int y);
  virtual void SetAlphaDisabled(bool) {}
  bool HasCursor() const;

  LarkAppBase* mApp;
  platform::Window* mWindow = nullptr;
  bool mIsWindowed = true;
  int mWidth = 0;
  int mHeight = 0;
  bool mIs3D = false;
  int mRefreshRate = 60;
  std::atomic<int> mMillisecondsPerFrame{1000 / 60};
  Rect mScreenRect;
  Rect mPresentationRect;
  int mCursorWidth = 64;
  int mCursorHeight = 64;
  // Where the software cursor was last drawn and where the next present draws it.
  std::atomic<int> mDrawnCursorX{0};
  std::atomic<int> mDrawnCursorY{0};
  std::atomic<int> mWantedCursorX{0};
  std::atomic<int> mWantedCursorY{0};
  std::string mErrorText;

 protected:
  // Copies the screen image, draws the cursor and shows the frame; under the display lock.
  bool Present();

  std::unique_ptr<MemoryImage> mScreenImage;
  std::unique_ptr<MemoryImage> mFrameImage;
  std::shared_ptr<BaseCursorDrawer> mCursorDrawer;
};

}  // namespace Lark
