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

#include "lark/graphics/SharedImage.h"
#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/DialogListener.h"

namespace Lark {

class MemoryImage;
class NativeDisplay;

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
  // A new image loaded from a file, owned by the caller; null when it cannot be loaded. The base
  // loads nothing: the resource loaders provide it.
  virtual MemoryImage* GetImage(const std::string& path, bool commitBits);
  // A modal error box over the message-box sink.
  void ErrorBox(const std::string& text);

  uint8_t mAdd8BitMaxTable[512];
  std::set<MemoryImage*> mMemoryImageSet;
  // Set when a shared image's last handle lets go; the application then deletes unreferenced
  // shared images under the display lock.
  bool mCleanSharedImages = false;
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
