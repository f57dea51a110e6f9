// The developer overlays: the statistics with their frame rate, the mouse position, the time left
// of a playback, and where they land on the screen.
#include <gtest/gtest.h>

#include <climits>

#include "lark/LarkAppBase.h"
#include "lark/Matrix3.h"
#include "lark/app_fixture.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/Widget.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "support/platform/SoundFiles.h"

namespace Lark {
namespace {

constexpr int kKeyF3 = 0x72;

class WhiteWidget : public Widget {
 public:
  void Draw(Graphics* g) override {
    g->SetColor(Color(255, 255, 255));
    g->FillRect(0, 0, mWidth, mHeight);
  }
};

class Overlays : public lark_test::AppFixture {
 protected:
  Overlays() {
    platform::set_config_folder(mConfig.path().string());
    mApp.Init();
    mApp.mDebugKeysEnabled = true;
    mWhite.Resize(0, 0, mApp.mWidth, mApp.mHeight);
    mApp.mWidgetManager->AddWidget(&mWhite);
  }
  ~Overlays() override {
    mApp.mWidgetManager->RemoveWidget(&mWhite);
    platform::set_config_folder("");
  }
  void PressF3() {
    platform::Window* w = mApp.mMainWindow.get();
    mApp.WindowProc(w, platform::WM_KEYDOWN, kKeyF3, 1);
    mApp.WindowProc(w, platform::WM_KEYUP, kKeyF3, 1);
    mApp.ReplayDeferredMessages(false);
  }
  // A frame drawn and presented.
  void Frame() {
    mWhite.mDirty = true;
    mClock.advance_ms(20);
    ASSERT_TRUE(mApp.DrawDirtyStuff());
  }
  uint32_t ScreenPixel(int x, int y) {
    return mApp.mDDInterface->GetScreenImage()->GetBits()[y * mApp.mWidth + x] & 0xFFFFFF;
  }

  testing_support::TempDir mConfig;
  testing_support::TempDir mSounds;
  lark_test::TestApp mApp;
  WhiteWidget mWhite;
};

TEST_F(Overlays, TheStatisticsSitInTheLowerRightCornerAndCountFrames) {
  PressF3();
  ASSERT_TRUE(mApp.mShowInfoOverlay);
  Frame();
  ASSERT_NE(mApp.mOverlayImage, nullptr);
  const int height = 8 * mApp.mOverlayFont->GetHeight() + 32;
  EXPECT_EQ(mApp.mOverlayImage->GetWidth(), 150);
  EXPECT_EQ(mApp.mOverlayImage->GetHeight(), height);
  // The refresh asked for by the key shows 0; the next one a second later the frames drawn.
  EXPECT_EQ(mApp.mFps, 0);
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(mApp.mFps, 50);

  const int w = mApp.mWidth;
  const int h = mApp.mHeight;
  EXPECT_EQ(ScreenPixel(w - 10 - 150 + 1, h - 10 - 1), 0u);  // inside the overlay: black
  EXPECT_EQ(ScreenPixel(w - 5, h - 5), 0xFFFFFFu);           // the margin: the screen
  EXPECT_EQ(ScreenPixel(w - 10 - 150 - 2, h - 20), 0xFFFFFFu);

  PressF3();
  EXPECT_FALSE(mApp.mShowInfoOverlay);
}

TEST_F(Overlays, DuringPlaybackTheTimeLeftShowsAboveTheStatistics) {
  mApp.mPlayingBack = true;
  mApp.mDemoLength = 100000;
  PressF3();
  Frame();
  ASSERT_NE(mApp.mDemoTimeImage, nullptr);
  const int overlayHeight = mApp.mOverlayImage->GetHeight();
  const int timeHeight = mApp.mDemoTimeImage->GetHeight();
  EXPECT_EQ(mApp.mDemoTimeImage->GetWidth(), 50);
  const int w = mApp.mWidth;
  const int h = mApp.mHeight;
  const int timeTop = h - overlayHeight - timeHeight - 15;
  EXPECT_EQ(ScreenPixel(w - 10 - 50 + 1, timeTop + 1), 0u);
  EXPECT_EQ(ScreenPixel(w - 10 - 50 + 1, timeTop - 2), 0xFFFFFFu);
  // Between the two images: the screen.
  EXPECT_EQ(ScreenPixel(w - 10 - 50 + 1, h - overlayHeight - 12), 0xFFFFFFu);
  // The text is written in white on black.
  bool white = false;
  uint32_t* bits = mApp.mDemoTimeImage->GetBits();
  for (int i = 0; i < 50 * timeHeight; ++i) white = white || (bits[i] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_TRUE(white);
}

TEST_F(Overlays, TheMousePositionModeAndTheDrawingMaxima) {
  mApp.mInfoMode = 1;
  mApp.mShowInfoOverlay = true;
  Frame();
  ASSERT_NE(mApp.mOverlayImage, nullptr);
  EXPECT_EQ(mApp.mOverlayImage->GetWidth(), 50);
  EXPECT_EQ(mApp.mOverlayImage->GetHeight(), mApp.mOverlayFont->GetHeight() + 4);

  // The maxima keep the largest figure of a frame until every 100th frame clears them.
  mApp.mDrawStatsCountdown = 100;
  mApp.mDrawStats[DRAWSTAT_TRIANGLES] = 7;
  mApp.ResetDrawStats();
  mApp.mDrawStats[DRAWSTAT_TRIANGLES] = 3;
  mApp.ResetDrawStats();
  EXPECT_EQ(mApp.mDrawStatsMax[DRAWSTAT_TRIANGLES], 7);
  EXPECT_EQ(mApp.mDrawStats[DRAWSTAT_TRIANGLES].load(), 0);
  for (int i = 2; i < 100; ++i) mApp.ResetDrawStats();
  EXPECT_EQ(mApp.mDrawStatsMax[DRAWSTAT_TRIANGLES], 0);
  // A frame's figure beyond an int shows as the largest int.
  mApp.mDrawStats[DRAWSTAT_PIXELS] = int64_t{1} << 40;
  mApp.ResetDrawStats();
  EXPECT_EQ(mApp.mDrawStatsMax[DRAWSTAT_PIXELS], INT_MAX);
}

// Draws a 6 x 5 image through the identity matrix: two triangles of 30 pixels in software.
class MatrixWidget : public Widget {
 public:
  MatrixWidget() {
    std::vector<uint32_t> bits(6 * 5, 0xFF0000FFu);
    mImage.SetBits(bits.data(), 6, 5);
  }
  void Draw(Graphics* g) override {
    Matrix3 identity;
    identity.SetIdentity();
    g->DrawImageThroughMatrix(&mImage, identity, Rect(0, 0, 6, 5), 20, 20);
  }
  MemoryImage mImage;
};

TEST_F(Overlays, TheStatisticsShowTheFramesDrawingAndTheSoundChannels) {
  MatrixWidget quad;
  quad.Resize(0, 0, 40, 40);
  mApp.mWidgetManager->AddWidget(&quad);
  mApp.mShowInfoOverlay = true;
  for (int i = 0; i < 2; ++i) {
    quad.mDirty = true;
    Frame();
  }
  mApp.mWidgetManager->RemoveWidget(&quad);
  // The second frame's start took the first frame's figures into the maxima.
  EXPECT_GE(mApp.mDrawStatsMax[DRAWSTAT_TRIANGLES], 2);
  EXPECT_GE(mApp.mDrawStatsMax[DRAWSTAT_PIXELS], 30);

  // Two instances of a sound: one playing, one stopped, so 30 channels stay free.
  mSounds.write("beep.wav", testing_support::WavFile(std::string(4410, '\0'), 1, 44100, 16));
  SoundManager* sounds = mApp.mSoundManager;
  ASSERT_NE(sounds, nullptr);
  const int id = sounds->LoadSound(mSounds.file("beep"));
  ASSERT_GE(id, 0);
  sounds->CreateInstance(id)->Play(true, false);
  ASSERT_NE(sounds->CreateInstance(id), nullptr);

  mApp.mDrawStatsMax[DRAWSTAT_TRIANGLES] = 2;
  mApp.mDrawStatsMax[DRAWSTAT_TEXELS] = 4096;
  mApp.mDrawStatsMax[DRAWSTAT_PIXELS] = 30;
  mApp.mDrawStatsMax[DRAWSTAT_CALLS] = 3;
  const std::vector<std::string> lines = mApp.InfoOverlayLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "n_triangles: 2");
  EXPECT_EQ(lines[2], "n_texles: 4096");
  EXPECT_EQ(lines[3], "n_pixels: 30");
  EXPECT_EQ(lines[4], "n_dp: 3");
  EXPECT_EQ(lines[5], "c(a, p, f): 32, 1, 30");
  EXPECT_EQ(lines[6], "snds: 1/ 512");
}

}  // namespace
}  // namespace Lark
