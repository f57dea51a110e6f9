#pragma once
// Plays a movie inside the widget tree through a windowless movie control: the widget is the
// control's site, receives its events through a sink, lets it paint into an offscreen frame image
// whenever it reports a change, forwards pointer input to it as window messages and shows its
// cursor. The movie pauses while the application window is inactive.
//
// The control sits behind FlashControl. Where no control can be created (the factory answers null,
// as it does by default), the widget draws its background only, PlayMovie answers false and
// nothing is called through the missing control.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class ControlSite;
class FlashSink;
class FlashWidget;
class LarkAppBase;
class MemoryImage;

// Result codes of the site and the sink.
enum FlashResult : int {
  FLASH_S_OK = 0,
  FLASH_S_FALSE = 1,
  FLASH_E_INVALIDARG = int(0x80070057u),
  FLASH_E_FAIL = int(0x80004005u),
  FLASH_DISP_E_MEMBERNOTFOUND = int(0x80020003u),
};

// Window messages and flags sent to the control.
enum FlashMessage {
  FLASH_WM_MOUSEMOVE = 512,
  FLASH_WM_LBUTTONDOWN = 513,
  FLASH_WM_LBUTTONUP = 514,
  FLASH_MK_LBUTTON = 1,
};

// Event ids the control sends to its sink.
enum FlashEvent {
  FLASH_EVENT_COMMAND = 150,
  FLASH_EVENT_PROGRESS = 1958,
  FLASH_EVENT_READY = -609
};

// The standard arrow among the system cursors the control may show.
inline constexpr int kFlashArrowCursor = 32512;

// One parameter of an event: a string, or a value of another kind.
struct FlashVariant {
  bool mIsString = false;
  std::wstring mText;
};

class FlashListener {
 public:
  virtual ~FlashListener() = default;
  // A playing movie stopped.
  virtual void OnFlashEnded(int id);
  virtual void OnFlashCommand(int id, const std::string& command, const std::string& arguments);
};

// The movie control, in the order the widget uses it.
class FlashControl {
 public:
  virtual ~FlashControl() = default;
  virtual void SetClientSite(ControlSite* site) = 0;
  virtual void SetWindowMode(const std::string& mode) = 0;
  virtual void InPlaceActivate() = 0;
  // Connects the event sink; answers the connection's cookie (0: not connected).
  virtual int Advise(FlashSink* sink) = 0;
  virtual void Unadvise(int cookie) = 0;
  // False when the control cannot take its rectangles.
  virtual bool SetObjectRects(const Rect& position, const Rect& clip) = 0;
  virtual void OnWindowMessage(int message, int wParam, int lParam) = 0;
  // Paints the control into the frame image within the clip (image coordinates); false when the
  // control cannot paint or the image cannot be drawn into, and the frame stays to be painted.
  virtual bool Draw(MemoryImage* frame, const Rect& clip, const Rect& bounds) = 0;
  virtual void SetMovie(const std::string& path) = 0;
  // False when the control refuses to play.
  virtual bool Play() = 0;
  virtual void StopPlay() = 0;
  virtual bool IsPlaying() = 0;
  // The system cursor the control shows; 0 for none.
  virtual int GetCursor() = 0;
  // Closes without saving.
  virtual void Close() = 0;
};

// The widget's side of the control's in-place site.
class ControlSite {
 public:
  explicit ControlSite(FlashWidget* widget) : mWidget(widget) {}
  // Position and clip are both the widget's rectangle.
  int GetWindowContext(Rect& position, Rect& clip);
  // Null: the whole widget. Dirty areas gather until the next paint.
  int InvalidateRect(const Rect* rect, bool erase);
  int InvalidateRgn();
  int AdjustRect(Rect* rect);
  int GetDC();
  int GetWindow();

  FlashWidget* mWidget;
};

// Receives the control's events.
class FlashSink {
 public:
  explicit FlashSink(FlashWidget* widget) : mWidget(widget) {}
  int Invoke(int dispatchId, const std::vector<FlashVariant>& parameters);

  int mCookie = 0;
  FlashWidget* mWidget;
};

class FlashWidget : public Widget {
 public:
  enum State { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_ENDED = 2 };
  using ControlFactory = std::function<std::unique_ptr<FlashControl>()>;

  FlashWidget(int id, FlashListener* listener);
  ~FlashWidget() override;

  // Loads a movie and starts it (only sets it while paused); false when there is no control or
  // it refuses to play.
  bool PlayMovie(const std::string& path);
  // Counted: each Pause needs its Resume.
  void Pause();
  void Resume();

  virtual void DrawBackground(Graphics* g);

  void Update() override;
  void Draw(Graphics* g) override;
  void OnSystemSettingsChanged() override;
  void Resize(int x, int y, int width, int height) override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;

  // Makes the controls of the widgets created from now on; null makes none.
  static void SetControlFactory(ControlFactory factory);

  int mState = STATE_IDLE;
  int mId;
  FlashListener* mListener;
  std::unique_ptr<ControlSite> mSite;
  std::unique_ptr<FlashSink> mSink;
  std::unique_ptr<FlashControl> mControl;
  std::unique_ptr<MemoryImage> mFrameImage;
  int mPauseCount = 0;
  bool mPausedWhileInactive = false;
  Rect mDirtyRect;
  bool mFrameDirty = true;
  bool mControlCursorShown = false;
  bool mPauseWhenInactive = true;
  Image* mBackgroundImage = nullptr;
  Rect mBackgroundSrcRect;
  Color mBackgroundColor{0, 0, 0, 0};

 private:
  LarkAppBase* App() const;
  // Sends a pointer message at a widget-local position, in manager coordinates.
  void SendPointer(int message, int flags, int x, int y);
  void TakeOverCursor();
};

}  // namespace Lark
