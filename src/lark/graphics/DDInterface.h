#pragma once
// The application's 2-D display. In 2-D mode it owns the display device, the primary surface, a
// back surface, a system-memory draw surface that every frame is drawn into by software through
// the screen image, and two small surfaces for a software cursor drawn with a save-under. In 3-D
// mode it makes no device at all: it hands the window to the 3-D display, keeps a screen image
// without a surface (whose drawing goes to the 3-D display) and presents through it.
//
// The display lock is the application's display lock. The cursor thread calls SetCursorPosition;
// everything else runs on the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "lark/Ratio.h"
#include "lark/Rect.h"
#include "lark/graphics/NativeDisplay.h"
#include "platform/MemoryDisplay.h"

namespace Lark {

class DDImage;
class Display3D;
class Graphics;
class LarkAppBase;
class MemoryImage;

using SurfacePtr = std::shared_ptr<platform::dd::Surface>;
using DeviceResult = platform::dd::Result;

// The constant name of a display or 3-D device result code, for error texts.
std::string GetDirectXErrorText(DeviceResult result);

// Draws the software cursor centred on a point.
class BaseCursorDrawer {
 public:
  virtual ~BaseCursorDrawer() = default;
  virtual void Update(float seconds) { (void)seconds; }
  virtual void Draw(Graphics* g, int x, int y) = 0;
};

class DDInterface : public NativeDisplay {
 public:
  enum InitResult {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
  };

  explicit DDInterface(LarkAppBase* app);
  ~DDInterface() override;
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  // Sets the display up for the window; a second call makes everything anew. One of InitResult.
  virtual int Init(platform::dd::WindowFrame* window, bool windowed);
  void Cleanup();
  // Presents the frame, with the software cursor at its wanted place; true when it presented.
  virtual bool Redraw(const Rect* rect = nullptr);
  // Chooses whether the screen image lives on a video-memory surface and makes it anew.
  void UseVideoMemoryScreen(bool video);
  DDImage* GetScreenImage() const { return mScreenImage; }
  // False when the drawer is already the cursor.
  bool SetCursorDrawer(std::shared_ptr<BaseCursorDrawer> drawer);
  // The cursor thread's entry: records the wanted place and, unless a redraw is running, moves
  // the cursor on the primary surface at once.
  void SetCursorPosition(int x, int y);
  void DrawCursorOn(platform::dd::Surface* surface, bool screenCoords);
  void MoveCursorOn(platform::dd::Surface* surface, bool screenCoords, int x, int y);
  void RestoreCursorArea(platform::dd::Surface* surface, bool screenCoords);
  // False for a success; for a failure records "context: NAME" as the error text, true.
  bool CheckDXResult(DeviceResult result, const char* context);
  static std::string GetResultText(int code);
  void RegisterImage(DDImage* image);
  void UnregisterImage(DDImage* image);
  void ReleaseImageTexture(MemoryImage* image);
  DeviceResult CreateSurface(const platform::dd::SurfaceDesc& desc, SurfacePtr* out);
  DeviceResult ClearSurface(platform::dd::Surface* surface);
  // The display lock (re-entrant).
  std::recursive_mutex& Lock() { return mCritSect; }
  bool Is3D() const { return mIs3D; }

  LarkAppBase* mApp;
  Display3D* mD3DInterface;
  bool mIs3D = false;
  std::recursive_mutex& mCritSect;
  std::atomic<bool> mInRedraw{false};
  std::shared_ptr<platform::dd::Device> mDirectDraw;
  std::shared_ptr<platform::dd::Device> mDirectDraw7;
  SurfacePtr mPrimarySurface;
  SurfacePtr mBackSurface;
  SurfacePtr mDrawSurface;
  int mWidth = 0, mHeight = 0;
  Ratio mAspect;
  int mDesktopWidth = 0, mDesktopHeight = 0;
  Ratio mDesktopAspect;
  bool mAspectHackActive = false;
  int mDisplayWidth = 0, mDisplayHeight = 0;
  Ratio mDisplayAspect;
  Rect mPresentationRect;
  int mFullScreenBits = 32;
  int mRefreshRate = 60;
  std::atomic<int> mMillisecondsPerFrame{16};
  int mScanLineFailures = 0;
  int* mRedSaturate = nullptr;
  int* mGreenSaturate = nullptr;
  int* mBlueSaturate = nullptr;
  int mRedFromByte[256] = {};
  int mGreenFromByte[256] = {};
  int mBlueFromByte[256] = {};
  bool mInitialized = false;
  platform::dd::WindowFrame* mHWnd = nullptr;
  bool mWindowed = true;
  DDImage* mScreenImage = nullptr;
  std::set<DDImage*> mImageSet;
  bool mVideoMemoryScreen = false;
  int mInitCount = 0;
  int mCursorWidth = 64, mCursorHeight = 64;
  std::atomic<int> mWantedCursorX{0}, mWantedCursorY{0};
  std::atomic<int> mDrawnCursorX{0}, mDrawnCursorY{0};
  std::shared_ptr<BaseCursorDrawer> mCursorDrawer;
  bool mCursorDrawn = false;
  // The 3-D path draws the cursor into a back buffer that keeps what is drawn from one frame to
  // the next: the place it was last presented at (empty: none), which the loop draws again
  // without it once the cursor moves, changes or goes.
  Rect mCursorLeftRect;
  SurfacePtr mOldCursorArea, mNewCursorArea;
  DDImage* mOldCursorAreaImage = nullptr;
  DDImage* mNewCursorAreaImage = nullptr;
  std::string mErrorText;

 private:
  int InitSurfaces(bool windowed);
  void ApplyAspectHack();
  void SetUpPixelFormat();
  void BuildTables();
  void FreeTables();
  bool BlitSplitWithBeam(const platform::dd::Rect& dest, const platform::dd::Rect& src);
  DeviceResult SaveUnder(platform::dd::Surface* surface, platform::dd::Surface* area,
                         const Rect& clipped, int areaX, int areaY, bool screenCoords);
  void DrawCursorInto(DDImage* image, int x, int y);
  platform::dd::Device* Device() const;
};

// Whether the process's display draws its colour channels in the order blue < green < red
// (its masks rise from blue to red); set by surface creation, read by the software blitters.
bool IsStandardColorOrder();
void SetStandardColorOrder(bool standard);

}  // namespace Lark
