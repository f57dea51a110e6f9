#pragma once
// The framework's application object, one per process, reached through gAppBase. This holds what
// the images need of it: the registry of memory images under the display lock, the additive
// saturation table, the shared-image clean-up flag and the questions the images ask the display.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "lark/Ratio.h"
#include "lark/Rect.h"
#include "lark/graphics/SharedImage.h"
#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/DialogListener.h"

namespace Lark {

class DDInterface;
class Display3D;
class MemoryImage;
class NativeDisplay;
class SoundManager;

// The application is the listener of its dialogs and of the buttons that choose to report to it.
class LarkAppBase : public ButtonListener, public DialogListener {
 public:
  LarkAppBase();
  ~LarkAppBase() override;
  LarkAppBase(const LarkAppBase&) = delete;
  LarkAppBase& operator=(const LarkAppBase&) = delete;

  // Every memory image registers itself when it is made and unregisters when it is destroyed.
  void RegisterMemoryImage(MemoryImage* image);
  // Also drops the image's texture.
  void UnregisterMemoryImage(MemoryImage* image);
  // Asks the display to drop the image's texture; nothing while there is no display.
  void ReleaseImageTexture(MemoryImage* image);
  // Releases one reference of an image-link texture that a sub-image held.
  void ReleaseImageLink(MemoryImage* image);

  // True when the display draws through the 3-D device.
  bool IsHardwareDrawing() const { return mDisplayIs3D; }
  // The screen's pixel format; null while there is no display.
  NativeDisplay* GetNativeDisplay() const { return mNativeDisplay; }
  // Guards the set of memory images, the shared-image table and the software cursor.
  std::recursive_mutex& GetDisplayLock() { return mDisplayLock; }

  // What the widgets ask of the application. The bodies here are the safe answers of an application
  // without a window: no cursor, an empty clipboard, no update steps and no dialogs.
  // Selects a cursor by number: 0 arrow, 1 pointing hand, 2 open hand, 3 text beam.
  virtual void SetCursor(int cursor);
  // The clipboard holds UTF-8 text.
  virtual void CopyToClipboard(const std::string& text);
  virtual std::string GetClipboardText();
  // One step of the main loop; false once the loop is to end.
  virtual bool UpdateAppStep(bool* updated = nullptr);
  // Closes and removes the dialog with that id; false when there is none.
  virtual bool CloseDialog(int dialogId);

  // The 512-entry table of the additive software drawing: entry i is min(i, 255).
  static const uint8_t* DefaultSaturationTable();

  // A handle on the image shared under a path and variant, made on first request: a path
  // beginning with '!' gives a new blank image, any other is loaded with GetImage. created tells
  // whether this call made the record. The handle holds no image when loading failed.
  virtual SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                               bool* created);
  // A new image loaded from a file, owned by the caller; null when it cannot be loaded. An image
  // link stands first; otherwise the file is decoded (with its separate alpha image, if any).
  // With mPurgeLoadedBits the pixels are purged at once, else they stay after an upload.
  virtual MemoryImage* GetImage(const std::string& path, bool commitBits);
  // A new blank image of the display's kind, owned by the caller.
  virtual MemoryImage* CreateSurfaceImage();
  // Asks the 2-D display to keep the image in one of its surfaces; the base has no surfaces.
  virtual void KeepInSurface(MemoryImage* image);
  // A modal error box over the message-box sink.
  void ErrorBox(const std::string& text);
  // Called once by the display's set-up after it made its device objects; empty here.
  virtual void PreDisplayInit() {}

  // Display settings and the display objects (the draw size is mWidth by mHeight below).
  int mFullScreenBits = 32;
  bool mIsWindowed = true;
  bool mIs3D = true;                // the "Is3D" setting
  bool mWaitForVSync = false;       // the "WaitForVSync" setting
  bool mSoftVSyncWait = false;      // never changed
  bool mEnableAspectHack = false;   // never changed
  bool mWidenDrawBuffer = false;    // never changed
  Ratio mAspectHackRatio{4, 3};     // never changed
  bool mAllowPageFlip = true;       // false on a tablet
  bool mGDISurfaceInFront = false;  // a system message box put the desktop's surface in front
  bool mVSyncBroken = false;        // refresh-paced updates are off
  Rect mScreenBounds;
  DDInterface* mDDInterface = nullptr;
  Display3D* mD3DInterface = nullptr;
  int mCursorAreaWidth = 64;
  int mCursorAreaHeight = 64;
  bool mMinimized = false;

  uint8_t mAdd8BitMaxTable[512];
  std::set<MemoryImage*> mMemoryImageSet;
  // Set when a shared image's last handle lets go; the application then deletes unreferenced
  // shared images under the display lock.
  bool mCleanSharedImages = false;
  // Loaded images give up their memory pixels once they are made.
  bool mPurgeLoadedBits = false;
  // The sound-effect manager the resources load into; null when there is none.
  SoundManager* mSoundManager = nullptr;
  NativeDisplay* mNativeDisplay = nullptr;
  bool mDisplayIs3D = false;
  // The size of the game area.
  int mWidth = 640;
  int mHeight = 480;
  // The application window has the focus.
  bool mActive = true;
  // Set on a tablet computer; the edit widget then moves the system caret.
  bool mTabletPC = false;
  // A system cursor shown in place of the numbered cursor while it is not 0 (a movie's cursor).
  int mOverrideCursor = 0;
  // The shared images by path and variant; the table owns the images.
  std::map<std::pair<std::string, std::string>, SharedImageRecord> mSharedImageMap;

 private:
  std::recursive_mutex mDisplayLock;
};

// The process-wide application: set while an application object exists, else null.
extern LarkAppBase* gAppBase;

}  // namespace Lark
