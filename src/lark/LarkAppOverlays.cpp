// The developer overlays in the screen's lower right corner: the statistics or the mouse
// position, and during demo playback the time left to play.
#include <algorithm>
#include <climits>
#include <string>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/fonts/SysFont.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Process.h"

namespace Lark {

namespace {
// Used only as the second figure of the "snds" line; nothing here limits the number of sounds by
// it.
constexpr int kMaxSounds = 512;

// Shifting by 20 divides by 1,048,576 and rounds down, so 3,500,000 bytes shows as 3.
int Megabytes(int64_t bytes) { return int(bytes >> 20); }

// Fills the image black and writes the lines in white, one per font height.
void WriteLines(MemoryImage* image, Font* font, const std::vector<std::string>& lines) {
  Graphics g(image);
  g.SetColor(Color(0, 0, 0, 255));
  g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
  g.SetFont(font);
  g.SetColor(Color(255, 255, 255, 255));
  // The first baseline sits one ascent down, so the first line's tops start at the image's top
  // row; each later line goes one font height lower.
  int y = font->Ascent();
  for (const std::string& line : lines) {
    g.DrawString(WidenString(line), 2, y);
    y += font->GetHeight();
  }
}

// "hh:mm:ss" of a number of milliseconds (none below zero).
std::string ClockText(int64_t ms) {
  // Negative times show as zero, and hours do not wrap at 24. For example, 3,725,400 ms gives 3725
  // seconds, which is "01:02:05".
  const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
  return FormatString("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                      int(seconds % 60));
}
}  // namespace

int LarkAppBase::GetMemoryUsageMB() { return Megabytes(platform::process_memory_bytes()); }

int LarkAppBase::GetPeakMemoryUsageMB() { return Megabytes(platform::peak_process_memory_bytes()); }

void AddToDrawStat(DrawStat stat, int64_t amount) {
  LarkAppBase* app = gAppBase;
  // Calls with no application, a statistic outside the table, or a zero or negative amount add
  // nothing.
  if (app == nullptr || stat < 0 || stat >= NUM_DRAWSTATS || amount <= 0) return;
  // A plain load and store, without a locked add: the drawing code calls this for every triangle
  // list, and a statistic may lose an addition when two threads draw at the same moment.
  std::atomic<int64_t>& figure = app->mDrawStats[stat];
  figure.store(figure.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Runs before each DrawScreen. It folds the last frame's figures into the per-statistic maxima, so
// the overlay shows the busiest frame of the current window, not the latest one.
void LarkAppBase::ResetDrawStats() {
  for (int i = 0; i < NUM_DRAWSTATS; ++i) {
    // A frame's figure beyond an int shows as the largest int.
    const int64_t frame = mDrawStats[i].exchange(0, std::memory_order_relaxed);
    mDrawStatsMax[i] = std::max(mDrawStatsMax[i], int(std::min<int64_t>(frame, INT_MAX)));
  }
  // Every 100th call the maxima start over from zero, which opens a new window of up to 100
  // frames.
  if (--mDrawStatsCountdown <= 0) {
    mDrawStatsCountdown = 100;
    std::fill(std::begin(mDrawStatsMax), std::end(mDrawStatsMax), 0);
  }
}

// After this, UpdateOverlays makes a new font, and each Draw*Overlay makes its image again, on its
// next call.
void LarkAppBase::ReleaseOverlays() {
  mOverlayImage.reset();
  mDemoTimeImage.reset();
  mOverlayFont.reset();
}

void LarkAppBase::UpdateOverlays() {
  if (!mShowInfoOverlay) return;
  // The font is made only once the overlay is first shown. Mode 0 shows the statistics and any
  // other mode shows the pointer, which reads as 0,0 when there is no widget manager.
  if (mOverlayFont == nullptr) mOverlayFont = std::make_unique<SysFont>("Tahoma", 8);
  if (mInfoMode == 0) {
    DrawInfoOverlay();
  } else {
    const int x = mWidgetManager != nullptr ? mWidgetManager->mLastPointerX : 0;
    const int y = mWidgetManager != nullptr ? mWidgetManager->mLastPointerY : 0;
    DrawMouseOverlay(x, y);
  }
  if (mPlayingBack) DrawDemoTimeOverlay();
}

void LarkAppBase::DrawInfoOverlay() {
  if (mOverlayImage == nullptr) {
    mOverlayImage.reset(CreateSurfaceImage());
    mOverlayImage->Create(150, 8 * mOverlayFont->GetHeight() + 32);
    // Makes the first pass below write the lines at once, with FPS shown as 0, rather than waiting
    // a second.
    mOverlayRefreshNow = true;
  }
  ++mFpsFrames;
  const uint64_t now = platform::performance_counter();
  const double elapsedMs = double(now - mFpsTimerStart) * 1000.0 / platform::kCounterFrequency;
  // Frames are counted on every call, but the image is rewritten at most about once a second. For
  // example, 59 frames in 1000.4 ms gives int(58.98 + 0.5) = 59.
  if (elapsedMs < 1000.0 && !mOverlayRefreshNow) return;
  mFps = mOverlayRefreshNow ? 0 : int(mFpsFrames * 1000.0 / elapsedMs + 0.5);
  mOverlayRefreshNow = false;
  mFpsTimerStart = now;
  mFpsFrames = 0;
  WriteLines(mOverlayImage.get(), mOverlayFont.get(), InfoOverlayLines());
}

std::vector<std::string> LarkAppBase::InfoOverlayLines() {
  int sounds = 0, channels = 0, freeChannels = 0, playing = 0;
  // Without a sound manager, the sound figures all show as zero.
  if (mSoundManager != nullptr) {
    sounds = mSoundManager->SoundCount();
    mSoundManager->GetChannelCounts(channels, freeChannels, playing);
  }
  return {FormatString("FPS: %d", mFps),
          FormatString("n_triangles: %d", mDrawStatsMax[DRAWSTAT_TRIANGLES]),
          FormatString("n_texles: %d", mDrawStatsMax[DRAWSTAT_TEXELS]),
          FormatString("n_pixels: %d", mDrawStatsMax[DRAWSTAT_PIXELS]),
          FormatString("n_dp: %d", mDrawStatsMax[DRAWSTAT_CALLS]),
          // The sound channels: all of them, those playing, those free.
          FormatString("c(a, p, f): %d, %d, %d", channels, playing, freeChannels),
          FormatString("snds: %d/ %d", sounds, kMaxSounds),
          FormatString("memory (MB): %d / peak: %d", GetMemoryUsageMB(), GetPeakMemoryUsageMB()),
          FormatString("mem free (MB): %d", Megabytes(platform::available_memory_bytes()))};
}

void LarkAppBase::DrawMouseOverlay(int x, int y) {
  // This image is also the statistics image: it keeps the size of whichever mode made it first,
  // until ReleaseOverlays.
  if (mOverlayImage == nullptr) {
    mOverlayImage.reset(CreateSurfaceImage());
    mOverlayImage->Create(50, mOverlayFont->GetHeight() + 4);
  }
  WriteLines(mOverlayImage.get(), mOverlayFont.get(), {FormatString("%d,%d", x, y)});
}

void LarkAppBase::DrawDemoTimeOverlay() {
  if (mDemoTimeImage == nullptr) {
    mDemoTimeImage.reset(CreateSurfaceImage());
    mDemoTimeImage->Create(50, mOverlayFont->GetHeight() + 4);
    mDemoTimeShown = false;
  }
  const uint32_t now = platform::millisecond_time();
  // The period shrinks with the update multiplier: at 4 it is 250 ms, so the clock changes about
  // once per second of demo time.
  const double period = mUpdateMultiplier > 0 ? 1000.0 / mUpdateMultiplier : 1000.0;
  if (mDemoTimeShown && double(now - mDemoTimeShownAt) < period) return;
  mDemoTimeShown = true;
  mDemoTimeShownAt = now;
  // The updates still to play times the length of one update. For example, 6000 updates at 10 ms
  // leave 60,000 ms, shown as "00:01:00".
  const int64_t left = (int64_t(mDemoLength) - mUpdateCount) * mFrameTime;
  WriteLines(mDemoTimeImage.get(), mOverlayFont.get(), {ClockText(left)});
}

// Runs just before the frame is presented, so the overlays are drawn over the finished widgets: 10
// pixels in from the right and bottom, with the demo clock a further 5 pixels above the
// statistics.
void LarkAppBase::PlaceOverlays() {
  if (!mShowInfoOverlay || mOverlayImage == nullptr || mDDInterface == nullptr) return;
  DDImage* screen = mDDInterface->GetScreenImage();
  if (screen == nullptr) return;
  Graphics g(screen);
  const int overlayHeight = mOverlayImage->GetHeight();
  g.DrawImage(mOverlayImage.get(), mWidth - mOverlayImage->GetWidth() - 10,
              mHeight - overlayHeight - 10);
  if (mPlayingBack && mDemoTimeImage != nullptr)
    g.DrawImage(mDemoTimeImage.get(), mWidth - mDemoTimeImage->GetWidth() - 10,
                mHeight - overlayHeight - mDemoTimeImage->GetHeight() - 15);
}

}  // namespace Lark
