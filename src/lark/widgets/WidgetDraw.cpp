// The draw walk of the widget tree, the manager's screen draw and the text helpers of widgets.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

namespace {
// Switches the context's colour codes on for one text call and back afterwards.
class ColorCodesOn {
 public:
  // Remembers the context's current colour-code setting so the destructor restores exactly that,
  // even when it was already on.
  explicit ColorCodesOn(Graphics* g) : mG(g), mWas(g->GetColorCodes()) { g->SetColorCodes(true); }
  ~ColorCodesOn() { mG->SetColorCodes(mWas); }
  ColorCodesOn(const ColorCodesOn&) = delete;
  ColorCodesOn& operator=(const ColorCodesOn&) = delete;

 private:
  Graphics* mG;
  bool mWas;
};
}  // namespace

// The base container draws nothing; DrawTree calls this only when the effective flags include
// WIDGETFLAGS_DRAW.
void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawTree(ModalFlags& flags, Graphics* g) {
  // Pending overlays with a lower priority than this node's are drawn before it, so they end up
  // beneath it.
  if (mManager != nullptr && mManager->mLowestPendingOverlay < mOverlayPriority) {
    mManager->DrawPendingOverlays(mOverlayPriority);
  }
  // Held until return, so this node's masks cover its whole subtree and are undone before the next
  // sibling; e.g. inherited flags 15 with a remove mask of 8 give 7, and nothing below clips.
  FlagsMod mod(flags, mAddFlags, mRemoveFlags);
  const int effective = flags.GetFlags();
  // The clip is in local coordinates because the caller has already translated the context to this
  // node's origin.
  if (mClip && (effective & WIDGETFLAGS_CLIP)) g->ClipRect(0, 0, mWidth, mHeight);
  // A leaf draws straight into the given context without saving state, since no child follows that
  // its changes could reach.
  if (mWidgets.empty()) {
    if (effective & WIDGETFLAGS_DRAW) Draw(g);
    return;
  }
  if (effective & WIDGETFLAGS_DRAW) {
    // A container's own state changes stay out of its children's drawing.
    g->SaveState();
    Draw(g);
    g->RestoreState();
  }
  for (Widget* child : mWidgets) {
    if (!child->mVisible) continue;
    // From the modal child on, this sibling and every later one get the over flags; FlagsMod never
    // restores mIsOver, so it stays set for the rest of the walk, after returning to ancestors
    // too.
    if (mManager != nullptr && child == mManager->mModalWidget) flags.mIsOver = true;
    // Each child draws into its own copy, so its translation and state changes end with it while
    // it still inherits this node's clip.
    Graphics childContext(*g);
    childContext.Translate(child->mX, child->mY);
    child->DrawTree(flags, &childContext);
    // Cleared whether or not the flags let the child draw, since this walk has covered it.
    child->mDirty = false;
  }
}

// Centres in the widget's width, so text wider than the widget gets a negative x. The box starts
// at the baseline minus the ascent: width 200, text 120, y 40 and ascent 12 give (40, 28, 120,
// font height). With no font it draws nothing and returns an empty Rect.
Rect Widget::DrawCenteredText(Graphics* g, int y, const std::wstring& text) {
  Font* font = g->GetFont();
  if (font == nullptr) return Rect();
  const int width = font->TextWidth(text);
  const int x = (mWidth - width) / 2;
  g->DrawString(text, x, y);
  return Rect(x, y - font->Ascent(), width, font->GetHeight());
}

Rect Widget::DrawCenteredTextShadowed(Graphics* g, int y, const std::wstring& text,
                                      const Color& color, const Color& shadowColor, int offsetX,
                                      int offsetY) {
  Font* font = g->GetFont();
  if (font == nullptr) return Rect();
  const int width = font->TextWidth(text);
  const int x = (mWidth - width) / 2;
  // The shadow goes first so the main text covers it, and the colour left set on the context is
  // the main one.
  g->SetColor(shadowColor);
  g->DrawString(text, x + offsetX, y + offsetY);
  g->SetColor(color);
  g->DrawString(text, x, y);
  // The box covers both copies: with offsets (2, -3) it starts 3 higher and is 2 wider and 3
  // taller than the plain text's box.
  return Rect(x + std::min(offsetX, 0), y + std::min(offsetY, 0) - font->Ascent(),
              width + std::abs(offsetX), font->GetHeight() + std::abs(offsetY));
}

int Widget::DrawText(Graphics* g, const std::wstring& text, int x, int y, int width,
                     int justification, bool draw, int first, int count) {
  // Colour codes are on only for this call; the earlier setting comes back when the guard leaves
  // scope.
  ColorCodesOn codes(g);
  return g->DrawColoredString(text, x, y, width, justification, draw, first, count, -1);
}

int Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text,
                            int lineSpacing, int justification) {
  ColorCodesOn codes(g);
  return g->DrawWrappedString(rect, text, lineSpacing, justification);
}

int Widget::WrappedTextHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing) {
  return g->MeasureWrappedHeight(width, text, lineSpacing);
}

void Widget::DrawDigits(Graphics* g, int n, int x, int y, Image* strip, int spacing) {
  if (strip == nullptr) return;
  // The strip holds ten equal cells side by side, digit d starting at d times the cell width.
  const int cell = strip->GetWidth() / 10;
  const int count = DigitCount(n);
  // Widened before negating so the lowest int still yields a positive magnitude; no sign is drawn.
  long long magnitude = n < 0 ? -static_cast<long long>(n) : n;
  long long power = 1;
  // Power ends at 10 to the count minus one; with 305 and a count of 3 it is 100, and the loop
  // reads 3, 0, then 5.
  for (int i = 1; i < count; ++i) power *= 10;
  int advance = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = int((magnitude / power) % 10);
    power /= 10;
    // A fresh context per digit keeps each cell's clip from carrying over to the next.
    std::unique_ptr<Graphics> cellContext(g->Create());
    cellContext->ClipRect(x + advance, y, cell, strip->GetHeight());
    // Shifting the strip left by digit cells puts that digit under the clip; with a cell of 12 and
    // digit 3 the strip starts 36 to the left.
    cellContext->DrawImage(strip, x + advance - digit * cell, y);
    advance += cell + spacing;
  }
}

void WidgetManager::DrawTopLevel(Widget* widget, Graphics* g, Lark::ModalFlags& flags,
                                 bool hardware) {
  // A copy, so the filter setting and translation stay out of the caller's context.
  Graphics context(*g);
  if (hardware) {
    context.SetBilinearFilter(true);
  } else {
    context.SetNearestStretch(true);
  }
  context.Translate(widget->mX, widget->mY);
  widget->DrawTree(flags, &context);
}

// Grows the pending area to the bounding box of both; empty input is ignored and an empty pending
// area is simply replaced. E.g. (0,0,10,10) plus (20,5,5,5) gives (0,0,25,10).
void WidgetManager::InvalidateArea(const Rect& area) {
  if (area.mWidth <= 0 || area.mHeight <= 0) return;
  if (mDirtyArea.mWidth <= 0 || mDirtyArea.mHeight <= 0) {
    mDirtyArea = area;
    return;
  }
  const int left = std::min(mDirtyArea.mX, area.mX);
  const int top = std::min(mDirtyArea.mY, area.mY);
  const int right = std::max(mDirtyArea.mX + mDirtyArea.mWidth, area.mX + area.mWidth);
  const int bottom = std::max(mDirtyArea.mY + mDirtyArea.mHeight, area.mY + area.mHeight);
  mDirtyArea = Rect(left, top, right - left, bottom - top);
}

bool WidgetManager::DrawScreen() {
  Lark::ModalFlags flags;
  // Inside WidgetManager this name is the member function, which fills the record; that is why the
  // type is spelled Lark::ModalFlags.
  ModalFlags(flags);
  // A hidden widget is not drawn, dirty or not (showing it marks it): it keeps no marked area
  // from being drawn by itself.
  int dirtyCount = 0;
  for (Widget* widget : mWidgets) {
    if (widget->mDirty && widget->mVisible) ++dirtyCount;
  }
  // A marked area: with widgets dirty as a whole, those it touches are drawn whole; alone, it is
  // drawn by itself below.
  const Rect area = mDirtyArea;
  // Taken and reset before drawing, so areas marked during this draw wait for the next call.
  mDirtyArea = Rect();
  const auto touchesArea = [&area](Widget* widget) {
    const Rect overlap = widget->GetRect().Intersection(area);
    return overlap.mWidth > 0 && overlap.mHeight > 0;
  };
  const bool areaOnly = dirtyCount == 0 && area.mWidth > 0 && area.mHeight > 0;
  if (dirtyCount > 0 && area.mWidth > 0 && area.mHeight > 0) {
    for (Widget* widget : mWidgets) {
      if (widget->mVisible && !widget->mDirty && touchesArea(widget)) {
        widget->mDirty = true;
        ++dirtyCount;
      }
    }
  }
  // Overlays are gathered anew during each draw, and the lowest-pending marker starts at
  // kNoOverlay.
  mDeferredOverlays.clear();
  mLowestPendingOverlay = kNoOverlay;
  Graphics screen(mScreenImage);
  mCurrentContext = &screen;
  // A surface screen stays locked for the whole draw, so the widgets' draws do not each lock
  // and unlock it.
  auto* surfaceScreen = dynamic_cast<DDImage*>(mScreenImage);
  const bool locked = surfaceScreen != nullptr && surfaceScreen->LockSurface();
  bool drew = false;
  if (dirtyCount > 0) {
    Graphics shifted(screen);
    // Widgets sit in the destination rectangle's coordinates, so the screen context is shifted
    // back by that rectangle's origin.
    shifted.Translate(-mDestRect.mX, -mDestRect.mY);
    const bool hardware = mApp != nullptr && mApp->IsHardwareDrawing();
    for (Widget* widget : mWidgets) {
      // Checked before the dirty test, so widgets after the modal one get the over flags even when
      // it is not drawn itself.
      if (widget == mModalWidget) flags.mIsOver = true;
      if (!widget->mDirty || !widget->mVisible) continue;
      DrawTopLevel(widget, &shifted, flags, hardware);
      drew = true;
      widget->mDirty = false;
    }
  } else if (areaOnly) {
    Graphics clipped(screen);
    clipped.Translate(-mDestRect.mX, -mDestRect.mY);
    // Nothing outside the area is drawn again, so no draw may reach past it: a widget that
    // resets its clip (a modal screen's shade) would blend over its own last picture there.
    clipped.LimitClip(area.mX, area.mY, area.mWidth, area.mHeight);
    const bool hardware = mApp != nullptr && mApp->IsHardwareDrawing();
    for (Widget* widget : mWidgets) {
      if (widget == mModalWidget) flags.mIsOver = true;
      // Every visible widget touching the area is drawn, clean or not, but only inside the area.
      if (!widget->mVisible || !touchesArea(widget)) continue;
      DrawTopLevel(widget, &clipped, flags, hardware);
      drew = true;
    }
  }
  // Draws the overlays still pending after the walk, lowest priority first.
  DrawPendingOverlays(kNoOverlay);
  if (locked) surfaceScreen->UnlockSurface();
  mCurrentContext = nullptr;
  return drew;
}

// Draws every visible widget whatever its dirty flag, without the destination shift and with
// nearest stretching; the top-level dirty flags are left as they are.
void WidgetManager::DrawInto(Graphics* g) {
  mCurrentContext = g;
  Lark::ModalFlags flags;
  ModalFlags(flags);
  for (Widget* widget : mWidgets) {
    if (widget->mVisible) DrawTopLevel(widget, g, flags, false);
  }
  mCurrentContext = nullptr;
}

// Each pass draws the pairs at the recorded lowest priority, marks them drawn by nulling the
// widget, and records the next lowest left; passes repeat until none remain or that priority
// reaches the limit. E.g. recorded 2, pending 2, 5 and 9, limit 6: draws 2, then 5, and leaves 9.
void WidgetManager::DrawPendingOverlays(int limit) {
  for (;;) {
    int lowest = kNoOverlay;
    bool anyLeft = false;
    // By index: an overlay may add further pairs while it draws.
    for (size_t i = 0; i < mDeferredOverlays.size(); ++i) {
      Widget* widget = mDeferredOverlays[i].first;
      const int priority = mDeferredOverlays[i].second;
      if (widget == nullptr) continue;
      if (priority == mLowestPendingOverlay) {
        mDeferredOverlays[i].first = nullptr;
        if (mCurrentContext != nullptr) {
          Graphics context(*mCurrentContext);
          context.Translate(-mDestRect.mX, -mDestRect.mY);
          context.Translate(widget->mX, widget->mY);
          // Filtering follows the context being drawn into rather than the application's hardware
          // setting.
          if (context.mIs3DScreen) {
            context.SetBilinearFilter(true);
          } else {
            context.SetNearestStretch(true);
          }
          widget->DrawOverlayAt(&context, priority);
        }
      } else if (!anyLeft || priority < lowest) {
        lowest = priority;
        anyLeft = true;
      }
    }
    mLowestPendingOverlay = lowest;
    if (!anyLeft) {
      // Emptied only once every pair is drawn, so indices stay valid while any overlay waits.
      mDeferredOverlays.clear();
      return;
    }
    if (lowest >= limit) return;
  }
}

}  // namespace Lark
