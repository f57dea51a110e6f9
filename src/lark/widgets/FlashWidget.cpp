/*
 * Hosts a windowless movie control inside the widget tree, with ControlSite and FlashSink as its
 * two callback objects. The constructor gets the control from one shared factory, then gives it
 * the site and connects the sink. The control reports changed areas through the site into
 * mDirtyRect and mFrameDirty. Update turns those into a widget redraw, and Draw repaints the
 * offscreen frame image created by Resize. Sink events reach the FlashListener, and Pause/Resume
 * keep a count that Update also uses while the application is inactive.
 */
#include "lark/widgets/FlashWidget.h"

#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Text.h"

namespace Lark {

void FlashListener::OnFlashEnded(int) {}
void FlashListener::OnFlashCommand(int, const std::string&, const std::string&) {}

namespace {
// Built on the first call and empty until SetControlFactory stores a function, so widgets
// constructed before that get no control.
FlashWidget::ControlFactory& Factory() {
  static FlashWidget::ControlFactory factory;
  return factory;
}

// The smallest rectangle holding both; an empty one adds nothing.
Rect Union(const Rect& a, const Rect& b) {
  if (a.mWidth <= 0 || a.mHeight <= 0) return b;
  if (b.mWidth <= 0 || b.mHeight <= 0) return a;
  // Example: (10,10,5,5) and (12,20,4,4) give left 10, top 10, right 16, bottom 24, so the result
  // is (10,10,6,14).
  const int left = std::min(a.mX, b.mX);
  const int top = std::min(a.mY, b.mY);
  const int right = std::max(a.mX + a.mWidth, b.mX + b.mWidth);
  const int bottom = std::max(a.mY + a.mHeight, b.mY + b.mHeight);
  return Rect(left, top, right - left, bottom - top);
}
}  // namespace

int ControlSite::GetWindowContext(Rect& position, Rect& clip) {
  position = clip = mWidget->GetRect();
  return FLASH_S_OK;
}

// The first rectangle after a paint replaces the old area, and later ones merge into it until Draw
// clears mFrameDirty; the erase flag is ignored.
int ControlSite::InvalidateRect(const Rect* rect, bool) {
  if (rect == nullptr) {
    mWidget->mDirtyRect = mWidget->GetRect();
  } else if (mWidget->mFrameDirty) {
    mWidget->mDirtyRect = Union(mWidget->mDirtyRect, *rect);
  } else {
    mWidget->mDirtyRect = *rect;
  }
  mWidget->mFrameDirty = true;
  return FLASH_S_OK;
}

// A region change is not narrowed; the whole widget is repainted.
int ControlSite::InvalidateRgn() {
  mWidget->mDirtyRect = mWidget->GetRect();
  mWidget->mFrameDirty = true;
  return FLASH_S_OK;
}

int ControlSite::AdjustRect(Rect* rect) {
  return rect != nullptr ? FLASH_S_OK : FLASH_E_INVALIDARG;
}

// No device context or window is offered, so the control's painting reaches the widget only
// through FlashControl::Draw.
int ControlSite::GetDC() { return FLASH_E_INVALIDARG; }

int ControlSite::GetWindow() { return FLASH_E_FAIL; }

// A command is forwarded only with exactly two string parameters, converted to UTF-8; other shapes
// are dropped but still answered OK, and unknown ids answer member-not-found.
int FlashSink::Invoke(int dispatchId, const std::vector<FlashVariant>& parameters) {
  switch (dispatchId) {
    case FLASH_EVENT_COMMAND:
      if (parameters.size() == 2 && parameters[0].mIsString && parameters[1].mIsString &&
          mWidget->mListener != nullptr) {
        mWidget->mListener->OnFlashCommand(mWidget->mId,
                                           platform::wide_to_utf8(parameters[0].mText),
                                           platform::wide_to_utf8(parameters[1].mText));
      }
      return FLASH_S_OK;
    case FLASH_EVENT_PROGRESS:
    case FLASH_EVENT_READY: return FLASH_S_OK;
    default: return FLASH_DISP_E_MEMBERNOTFOUND;
  }
}

void FlashWidget::SetControlFactory(ControlFactory factory) { Factory() = std::move(factory); }

// The site and sink exist before the control is made, so both can be handed over at once. A cookie
// of 0 from Advise makes the destructor skip Unadvise.
FlashWidget::FlashWidget(int id, FlashListener* listener)
    : mId(id),
      mListener(listener),
      mSite(std::make_unique<ControlSite>(this)),
      mSink(std::make_unique<FlashSink>(this)) {
  if (Factory()) mControl = Factory()();
  if (mControl == nullptr) return;
  mControl->SetClientSite(mSite.get());
  mControl->SetWindowMode("Transparent");
  mControl->InPlaceActivate();
  mSink->mCookie = mControl->Advise(mSink.get());
}

// The sink is disconnected before Close, so the closing control has no sink to call.
FlashWidget::~FlashWidget() {
  mFrameImage.reset();
  if (mControl != nullptr) {
    if (mSink->mCookie != 0) mControl->Unadvise(mSink->mCookie);
    mControl->Close();
    mControl.reset();
  }
}

// Falls back to the global application while the widget has no manager or the manager has no app.
LarkAppBase* FlashWidget::App() const {
  return mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gAppBase;
}

bool FlashWidget::PlayMovie(const std::string& path) {
  if (mControl == nullptr) return false;
  mControl->SetMovie(path);
  // While paused the movie is only loaded; the final Resume starts it.
  if (mPauseCount == 0 && !mControl->Play()) return false;
  // Replays the current pointer position so a new movie sees a pointer that is already over it.
  if (mManager != nullptr && mIsOver) {
    MouseMove(mManager->mLastPointerX - mX, mManager->mLastPointerY - mY);
  }
  mState = STATE_PLAYING;
  return true;
}

// Only the first of nested pauses stops the control. The count still rises for an ended movie, so
// every Resume still has a Pause to pair with.
void FlashWidget::Pause() {
  const bool first = mPauseCount == 0;
  ++mPauseCount;
  if (mState == STATE_ENDED) return;
  mState = STATE_IDLE;
  if (first && mControl != nullptr) mControl->StopPlay();
}

// Only the Resume that brings the count back to 0 restarts playback, and never for an ended movie.
void FlashWidget::Resume() {
  // A resume without a pause has nothing to undo.
  if (mPauseCount == 0) return;
  // Without a control nothing plays.
  if (--mPauseCount != 0 || mState == STATE_ENDED || mControl == nullptr) return;
  mState = STATE_PLAYING;
  mControl->Play();
}

void FlashWidget::Update() {
  Widget::Update();
  // The inactive pause is taken once and undone once, so it nests with pauses made by callers. The
  // early return also skips end detection and repaints while the window is inactive.
  if (mPauseWhenInactive) {
    LarkAppBase* app = App();
    if (app != nullptr && !app->mActive) {
      if (!mPausedWhileInactive) {
        mPausedWhileInactive = true;
        Pause();
      }
      return;
    }
    if (mPausedWhileInactive) {
      mPausedWhileInactive = false;
      Resume();
    }
  }
  // A movie that stops on its own becomes ended; the listener is told only while nothing holds it
  // paused.
  if (mState == STATE_PLAYING && mControl != nullptr && !mControl->IsPlaying()) {
    mState = STATE_ENDED;
    if (mListener != nullptr && mPauseCount == 0) mListener->OnFlashEnded(mId);
  }
  if (mFrameDirty) Invalidate();
}

void FlashWidget::DrawBackground(Graphics* g) {
  // A colour with alpha 0 is not filled. A source rectangle with zero width or height draws the
  // whole image instead.
  if (mBackgroundColor.mAlpha != 0) {
    g->SetColor(mBackgroundColor);
    g->FillRect(0, 0, mWidth, mHeight);
  }
  if (mBackgroundImage != nullptr) {
    if (mBackgroundSrcRect.mWidth != 0 && mBackgroundSrcRect.mHeight != 0) {
      g->DrawImage(mBackgroundImage, 0, 0, mBackgroundSrcRect);
    } else {
      g->DrawImage(mBackgroundImage, 0, 0);
    }
  }
}

// Until the first Resize there is no frame image, so only the background shows.
void FlashWidget::Draw(Graphics* g) {
  if (mFrameImage == nullptr) {
    DrawBackground(g);
    return;
  }
  if (mFrameDirty) {
    Graphics frame(mFrameImage.get());
    DrawBackground(&frame);
    if (mControl != nullptr) {
      const Point origin = AbsolutePosition();
      // The dirty area becomes widget-local: a dirty rect (110,60,20,20) with the widget at
      // (100,50) gives clip (10,10,20,20).
      const Rect clip(mDirtyRect.mX - origin.mX, mDirtyRect.mY - origin.mY, mDirtyRect.mWidth,
                      mDirtyRect.mHeight);
      // The frame stays dirty when the control cannot paint now; the next draw tries again.
      if (!mControl->Draw(mFrameImage.get(), clip, Rect(0, 0, mWidth, mHeight))) return;
    }
    mFrameDirty = false;
  }
  g->DrawImage(mFrameImage.get(), 0, 0);
}

// Marks the whole widget dirty, so the next Draw repaints the entire frame.
void FlashWidget::OnSystemSettingsChanged() {
  mFrameDirty = true;
  mDirtyRect = GetRect();
  Invalidate();
}

void FlashWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  mDirtyRect = GetRect();
  // The frame image is remade at the new size and marked opaque. Draw then fills it completely,
  // background first.
  mFrameImage = std::make_unique<MemoryImage>(App());
  mFrameImage->Create(width, height);
  mFrameImage->mHasTransparency = false;
  mFrameImage->mHasTranslucency = false;
  if (mControl != nullptr) mControl->SetObjectRects(GetRect(), GetRect());
}

void FlashWidget::SendPointer(int message, int flags, int x, int y) {
  if (mControl == nullptr) return;
  const Point origin = AbsolutePosition();
  const int px = x + origin.mX;
  const int py = y + origin.mY;
  // Packs y into the high 16 bits and x into the low 16: px 300, py 200 give (200 << 16) | 300.
  mControl->OnWindowMessage(message, flags,
                            int((uint32_t(py) & 0xFFFF) << 16 | (uint32_t(px) & 0xFFFF)));
}

void FlashWidget::TakeOverCursor() {
  if (mControl == nullptr) return;
  LarkAppBase* app = App();
  if (app == nullptr) return;
  const int cursor = mControl->GetCursor();
  // The arrow clears the override and shows the pointer, any other cursor is stored as the
  // override with the hand shown, and 0 leaves the cursor as it is.
  if (cursor == kFlashArrowCursor) {
    mControlCursorShown = false;
    app->mOverrideCursor = 0;
    app->SetCursor(CURSOR_POINTER);
  } else if (cursor != 0) {
    app->mOverrideCursor = cursor;
    mControlCursorShown = true;
    app->SetCursor(CURSOR_HAND);
  }
}

void FlashWidget::MouseMove(int x, int y) {
  SendPointer(FLASH_WM_MOUSEMOVE, 0, x, y);
  // The control's cursor is taken only while the pointer is over the widget.
  if (mIsOver) TakeOverCursor();
}

void FlashWidget::MouseDown(int x, int y, int button, int) {
  // Only button 0 reaches the control.
  if (button != 0) return;
  SendPointer(FLASH_WM_LBUTTONDOWN, FLASH_MK_LBUTTON, x, y);
  TakeOverCursor();
}

void FlashWidget::MouseUp(int x, int y, int button, int) {
  if (button != 0) return;
  SendPointer(FLASH_WM_LBUTTONUP, 0, x, y);
  TakeOverCursor();
}

void FlashWidget::MouseDrag(int x, int y) {
  // Drags are forwarded only while bit 0 of the manager's held buttons is set.
  if (mManager == nullptr || !(mManager->mHeldButtons & 1)) return;
  SendPointer(FLASH_WM_MOUSEMOVE, FLASH_MK_LBUTTON, x, y);
  TakeOverCursor();
}

void FlashWidget::MouseLeave() {
  // (-1,-1) is one pixel above and left of the widget, so the control sees the pointer go out. The
  // cursor is reset afterwards, whatever the control showed.
  MouseMove(-1, -1);
  if (LarkAppBase* app = App()) {
    app->mOverrideCursor = 0;
    app->SetCursor(CURSOR_POINTER);
  }
}

}  // namespace Lark
