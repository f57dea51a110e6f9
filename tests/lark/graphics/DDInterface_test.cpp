#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "display_fixture.h"
#include "lark/graphics/Graphics.h"
#include "platform/Clock.h"

namespace Lark {
namespace {

// Draws a cursor of one colour filling a 4 by 4 square centred on the point.
class SquareCursor : public BaseCursorDrawer {
 public:
  explicit SquareCursor(Color color) : mColor(color) {}
  void Draw(Graphics* g, int x, int y) override {
    g->GetDestImage()->FillRect(Rect(x - 2, y - 2, 4, 4), mColor, 0);
    ++mDraws;
  }
  Color mColor;
  std::atomic<int> mDraws{0};
};

using DDInterfaceTest = DisplayTest;

TEST_F(DDInterfaceTest, InitAnswersTheCodeOfEachFailure) {
  struct Case {
    const char* call;
    int skip;
    bool windowed;
    int code;
    const char* text;
  } cases[] = {
      {"CreateClipper", 0, true, 1, "CreateClipper Windowed: DDERR_GENERIC"},
      {"DirectDrawCreateEx", 0, true, 2, "DirectDrawCreateEx: DDERR_GENERIC"},
      {"QueryInterface", 0, true, 2, "QueryrInterface IID_IDirectDraw: DDERR_GENERIC"},
      {"CreateSurface", 0, true, 3, "CreateSurface Windowed Primary: DDERR_GENERIC"},
      {"CreateSurface", 1, true, 3, "CreateSurface Windowed DrawSurface: DDERR_GENERIC"},
      {"CreateSurface", 2, true, 3, "CreateSurface OldCursorArea: DDERR_GENERIC"},
      {"CreateSurface", 3, true, 3, "CreateSurface NewCursorArea: DDERR_GENERIC"},
      {"GetAttachedSurface", 0, false, 3, "GetAttachedSurface: DDERR_GENERIC"},
      {"SetCooperativeLevel", 0, false, 4, "SetCooperativeLevel FullScreen: DDERR_GENERIC"},
      {"SetDisplayMode", 0, false, 5, "SetDisplayMode FullScreen: DDERR_GENERIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " after " + std::to_string(c.skip));
    dd::reset_hooks();
    dd::hooks().failures[c.call] = {dd::kErrGeneric, c.skip};
    EXPECT_EQ(Start(dd::PixelFormat::rgb565(), c.windowed), c.code);
    EXPECT_EQ(display->mErrorText, c.text);
    EXPECT_FALSE(display->mInitialized);
    EXPECT_FALSE(display->Redraw());
  }
}

TEST_F(DDInterfaceTest, DesktopsOfOtherDepthsAreRefused) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Start(dd::PixelFormat{bits, 0xFF0000, 0xFF00, 0xFF}), 6);
    EXPECT_EQ(display->mErrorText, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT");
    EXPECT_EQ(DDInterface::GetResultText(6), "RESULT_INVALID_COLORDEPTH");
  }
}

TEST_F(DDInterfaceTest, MissingCreationFunctions) {
  // Without the newer entry point the older one serves.
  dd::hooks().missing_functions = {"DirectDrawCreateEx"};
  EXPECT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  EXPECT_TRUE(display->mDirectDraw);
  EXPECT_FALSE(display->mDirectDraw7);
  // Without either the device cannot be made.
  dd::hooks().missing_functions = {"DirectDrawCreateEx", "DirectDrawCreate"};
  EXPECT_EQ(Start(dd::PixelFormat::rgb565()), 2);
  EXPECT_EQ(display->mErrorText, "DirectDrawCreate: DDERR_GENERIC");
}

TEST_F(DDInterfaceTest, ThreeDInitFailureAnswersSeven) {
  Recording3D d3d;
  d3d.mInitOk = false;
  EXPECT_EQ(Start3D(d3d), 7);
  EXPECT_EQ(display->mErrorText, "3D init error: no device");
  EXPECT_EQ(DDInterface::GetResultText(7), "RESULT_UNKNOWN");
  Stop();
}

TEST_F(DDInterfaceTest, ResultTexts) {
  const char* texts[] = {"RESULT_OK",
                         "RESULT_FAIL",
                         "RESULT_DD_CREATE_FAIL",
                         "RESULT_SURFACE_FAIL",
                         "RESULT_EXCLUSIVE_FAIL",
                         "RESULT_DISPCHANGE_FAIL",
                         "RESULT_INVALID_COLORDEPTH"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(DDInterface::GetResultText(i), texts[i]);
  EXPECT_EQ(DDInterface::GetResultText(-1), "RESULT_UNKNOWN");
  EXPECT_EQ(GetDirectXErrorText(int32_t(0x88760868u)), "D3DERR_DEVICELOST");
  EXPECT_EQ(GetDirectXErrorText(dd::kErrSurfaceLost), "DDERR_SURFACELOST");
}

TEST_F(DDInterfaceTest, MonitorFrequencyIsClamped) {
  struct Case {
    int hertz;
    int rate;
    int ms;
    bool flagged;
  } cases[] = {{0, 60, 16, true}, {59, 60, 16, true}, {75, 75, 13, false}, {144, 100, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hertz);
    dd::reset_hooks();
    app.mVSyncBroken = false;
    dd::hooks().monitor_frequency = c.hertz;
    ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
    EXPECT_EQ(display->mRefreshRate, c.rate);
    EXPECT_EQ(display->mMillisecondsPerFrame, c.ms);
    EXPECT_EQ(app.mVSyncBroken, c.flagged);
  }
}

TEST_F(DDInterfaceTest, PixelFormatTables) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  EXPECT_EQ(display->mPixelBits, 16);
  EXPECT_EQ(display->mRedShift, 11);
  EXPECT_EQ(display->mGreenShift, 5);
  EXPECT_EQ(display->mBlueShift, 0);
  EXPECT_EQ(display->mRedBits, 5);
  EXPECT_EQ(display->mGreenBits, 6);
  EXPECT_EQ(display->mBlueBits, 5);
  EXPECT_EQ(display->mRedSaturate[62], 31);
  EXPECT_EQ(display->mRedSaturate[20], 20);
  EXPECT_EQ(display->mGreenSaturate[126], 63);
  EXPECT_EQ(display->mRedFromByte[1], 0);
  EXPECT_EQ(display->mRedFromByte[128], 0x7800);
  EXPECT_EQ(display->mRedFromByte[255], 0xF800);
  EXPECT_TRUE(IsStandardColorOrder());
  ASSERT_EQ(Start(dd::PixelFormat::bgr565()), 0);
  EXPECT_FALSE(IsStandardColorOrder());
  EXPECT_EQ(display->mBlueShift, 11);
}

TEST_F(DDInterfaceTest, ThreeDModeMakesNoDeviceAndPresentsThroughTheThreeDDisplay) {
  Recording3D d3d;
  ASSERT_EQ(Start3D(d3d), 0);
  EXPECT_FALSE(display->mDirectDraw);
  EXPECT_FALSE(display->mOldCursorArea);
  EXPECT_EQ(display->mRedMask, 0xFF0000u);
  EXPECT_EQ(display->mRefreshRate, 60);
  // The screen image forwards its draws and refuses to lock.
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(3, 4, 5, 6), Color(1, 2, 3), 0);
  EXPECT_FALSE(screen->LockSurface());
  ASSERT_EQ(d3d.mCalls.size(), 1u);
  EXPECT_EQ(d3d.mCalls[0], "FillRect 3,4");
  // The cursor thread only records positions; the redraw draws the cursor into the screen.
  auto cursor = std::make_shared<SquareCursor>(Color(255, 0, 0));
  display->SetCursorDrawer(cursor);
  display->SetCursorPosition(20, 30);
  EXPECT_EQ(cursor->mDraws, 0);
  EXPECT_TRUE(display->Redraw());
  EXPECT_EQ(cursor->mDraws, 1);
  EXPECT_EQ(d3d.mFlushes, 1);
  // A failure recorded by the 3-D display leaves 3-D mode; a later redraw presents nothing.
  d3d.mPending = "Present: D3DERR_DEVICELOST";
  EXPECT_FALSE(display->Redraw());
  EXPECT_FALSE(display->mIs3D);
  EXPECT_FALSE(display->Redraw());
  EXPECT_EQ(d3d.mFlushes, 1);
  Stop();
}

TEST_F(DDInterfaceTest, WindowedRedrawPresentsTheClientArea) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  EXPECT_FALSE(display->mIs3D);
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), 0);
  screen->FillRect(Rect(2, 3, 4, 5), Color(255, 255, 255), 0);
  ASSERT_TRUE(display->Redraw());
  ASSERT_EQ(sink->frames.size(), 1u);
  const dd::Frame& frame = sink->frames.back();
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  EXPECT_EQ(frame.pixel_at(0, 0), 0x001Fu);
  EXPECT_EQ(frame.pixel_at(2, 3), 0xFFFFu);
  EXPECT_EQ(frame.pixel_at(5, 7), 0xFFFFu);
  EXPECT_EQ(frame.pixel_at(6, 7), 0x001Fu);
  // The primary is desktop-sized: the frame landed at the window's place on it.
  EXPECT_EQ(display->mPrimarySurface->width(), 160);
  EXPECT_EQ(display->mPrimarySurface->pixel_at(12, 11), 0xFFFFu);
}

TEST_F(DDInterfaceTest, FullScreenFlipPresentsTheWholeMode) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb888(), false), 0);
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(0, 0, 64, 48), Color(10, 20, 30), 0);
  ASSERT_TRUE(display->Redraw());
  ASSERT_FALSE(sink->frames.empty());
  const dd::Frame& frame = sink->frames.back();
  EXPECT_TRUE(frame.full_screen);
  EXPECT_EQ(frame.width, 64);
  // The fill's rounding: (mask * v) >> 8 per channel.
  EXPECT_EQ(frame.pixel_at(0, 0), ((0xFF0000u * 10) >> 8 & 0xFF0000) |
                                      ((0xFF00u * 20) >> 8 & 0xFF00) | ((0xFFu * 30) >> 8));
  // A lost surface makes the flip fail with its name in the error text.
  display->mDirectDraw7->lose_surfaces();
  EXPECT_FALSE(display->Redraw());
  EXPECT_EQ(display->mErrorText, "Redraw FullScreen Flip: DDERR_SURFACELOST");
}

TEST_F(DDInterfaceTest, SetCursorDrawerReportsAChange) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto cursor = std::make_shared<SquareCursor>(Color(255, 0, 0));
  EXPECT_TRUE(display->SetCursorDrawer(cursor));
  EXPECT_FALSE(display->SetCursorDrawer(cursor));
  EXPECT_TRUE(display->SetCursorDrawer(nullptr));
}

TEST_F(DDInterfaceTest, CursorIsDrawnIntoTheFrameAndTakenOutOfTheDrawSurface) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 0), 0);
  auto cursor = std::make_shared<SquareCursor>(Color(255, 255, 255));
  display->SetCursorDrawer(cursor);
  display->mWantedCursorX = 20;
  display->mWantedCursorY = 10;
  ASSERT_TRUE(display->Redraw());
  const dd::Frame& frame = sink->frames.back();
  EXPECT_EQ(frame.pixel_at(18, 8), 0xFFFFu);
  EXPECT_EQ(frame.pixel_at(21, 11), 0xFFFFu);
  EXPECT_EQ(frame.pixel_at(22, 11), 0u);
  // The draw surface holds the frame without the cursor again.
  EXPECT_EQ(ScreenPixel(18, 8), 0u);
  EXPECT_TRUE(display->mCursorDrawn);
}

TEST_F(DDInterfaceTest, CursorMovesOnThePrimaryBetweenFrames) {
  struct Case {
    int x, y;  // the move's end; (20, 10) is the start
  } cases[] = {{22, 11}, {40, 30}, {62, 46}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
    DDImage* screen = display->GetScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), 0);
    screen->FillRect(Rect(10, 5, 30, 20), Color(0, 255, 0), 0);
    auto cursor = std::make_shared<SquareCursor>(Color(255, 0, 0));
    display->SetCursorDrawer(cursor);
    display->mWantedCursorX = 20;
    display->mWantedCursorY = 10;
    ASSERT_TRUE(display->Redraw());
    display->SetCursorPosition(c.x, c.y);
    display->mDirectDraw7->present_if_changed();
    // The screen shows the frame with the cursor at its new place only.
    const dd::Frame& frame = sink->frames.back();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint32_t expected = (x >= 10 && x < 40 && y >= 5 && y < 25) ? 0x07E0u : 0x001Fu;
        if (x >= c.x - 2 && x < c.x + 2 && y >= c.y - 2 && y < c.y + 2) expected = 0xF800u;
        ASSERT_EQ(frame.pixel_at(x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(display->mDrawnCursorX, c.x);
  }
}

// With the window partly off the desktop the save-under rectangle reaches past the primary's
// edge; the second attempt, clipped to the primary, saves what the primary holds, so the cursor
// counts as drawn, shows where it is on the primary, and moving it away puts the background back.
TEST_F(DDInterfaceTest, CursorPartlyOffThePrimaryIsSavedOnTheSecondAttempt) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), 0);
  ASSERT_TRUE(display->Redraw());
  window.x = -10;  // the window's left ten columns lie off the desktop
  ASSERT_TRUE(display->Redraw());
  dd::Surface* primary = display->mPrimarySurface.get();
  ASSERT_EQ(primary->pixel_at(0, 28), 0x001Fu);
  auto cursor = std::make_shared<SquareCursor>(Color(255, 0, 0));
  display->SetCursorDrawer(cursor);
  display->mCursorDrawn = false;
  display->SetCursorPosition(12, 20);  // the cursor's area starts 30 columns off the primary
  EXPECT_TRUE(display->mCursorDrawn);
  const int row = 20 + 8;  // the window's top lies 8 rows down the desktop
  for (int x = 0; x < 4; ++x) EXPECT_EQ(primary->pixel_at(x, row), 0xF800u) << x;
  display->SetCursorPosition(40, 20);
  EXPECT_TRUE(display->mCursorDrawn);
  // The first place shows the background again, the new one the cursor.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(primary->pixel_at(x, row), 0x001Fu) << x;
  EXPECT_EQ(primary->pixel_at(40 - 10, row), 0xF800u);
}

TEST_F(DDInterfaceTest, BeamSplitBlitAndItsBounds) {
  platform::FakeClock clock(0);
  platform::ScopedClock scoped(clock);
  app.mWaitForVSync = true;
  dd::hooks().sleep = [&](uint64_t ns) { clock.advance_ns(ns); };
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  // The window is at y = 8, 48 high: the middle is line 32, the bottom 56.
  struct Case {
    std::vector<int> lines;  // -1: vertical blank in progress; -2: failure
    int failuresAfter;
    int waits;
  } cases[] = {
      {{10, 20, 40, 60}, 0, 0},  // above the middle, then below: split; then past the bottom
      {{40, 50}, 1, 1},          // never seen above the middle: no split until the bound
      {{10, -2}, 1, 1},          // a failed poll
      {{10, -1, 70}, 0, 0},      // the blank counts as below the middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    display->mScanLineFailures = 0;
    const int waitsBefore = display->mDirectDraw7->vertical_blank_waits();
    size_t next = 0;
    dd::hooks().scan_line_script = [&](int* line) {
      clock.advance_ms(1);
      const int value = next < c.lines.size() ? c.lines[next++] : c.lines.back();
      if (value == -1) return dd::kErrVerticalBlankInProgress;
      if (value == -2) return dd::kErrGeneric;
      *line = value;
      return dd::kOk;
    };
    EXPECT_TRUE(display->Redraw());
    EXPECT_EQ(display->mScanLineFailures, c.failuresAfter);
    EXPECT_EQ(display->mDirectDraw7->vertical_blank_waits() - waitsBefore, c.waits);
  }
  // The second wait is bounded too: a beam that never passes the bottom counts as a failure.
  display->mScanLineFailures = 0;
  size_t polls = 0;
  dd::hooks().scan_line_script = [&](int* line) {
    clock.advance_ms(1);
    *line = polls++ == 0 ? 10 : 40;
    return dd::kOk;
  };
  const uint32_t before = platform::tick_count();
  EXPECT_TRUE(display->Redraw());
  EXPECT_EQ(display->mScanLineFailures, 1);
  EXPECT_LE(platform::tick_count() - before, 202u);
  // After three failures only the vertical-blank wait is used.
  display->mScanLineFailures = 3;
  const size_t pollsBefore = polls;
  EXPECT_TRUE(display->Redraw());
  EXPECT_EQ(polls, pollsBefore);
}

TEST_F(DDInterfaceTest, ScanLineFollowsTheClock) {
  platform::FakeClock clock(0);
  platform::ScopedClock scoped(clock);
  dd::hooks().desktop_height = 120;
  dd::hooks().monitor_frequency = 60;
  dd::Device device;
  int line = -1;
  ASSERT_EQ(device.get_scan_line(&line), dd::kOk);
  EXPECT_EQ(line, 0);
  // 152 lines a refresh of 1/60 s: half way is line 76.
  clock.set_ns(platform::kCounterFrequency / 120);
  ASSERT_EQ(device.get_scan_line(&line), dd::kOk);
  EXPECT_EQ(line, 76);
  clock.set_ns(platform::kCounterFrequency / 60 - 1000);
  EXPECT_EQ(device.get_scan_line(&line), dd::kErrVerticalBlankInProgress);
}

TEST_F(DDInterfaceTest, AspectHackWidensTheWindow) {
  app.mEnableAspectHack = true;
  ASSERT_EQ(Start(dd::PixelFormat::rgb565(), true, 48, 48), 0);
  EXPECT_TRUE(display->mAspectHackActive);
  EXPECT_EQ(display->mDisplayWidth, 64);
  EXPECT_EQ(display->mPresentationRect, Rect(8, 0, 48, 48));
  EXPECT_EQ(window.width, 64);
  EXPECT_EQ(window.x, 2);
  EXPECT_TRUE(Ratio(4, 3) < Ratio(16, 9));
  EXPECT_FALSE(Ratio(16, 9) < Ratio(4, 3));
  EXPECT_FALSE(Ratio(4, 3) < Ratio(4, 3));
}

// A redraw of a rectangle presents that rectangle only, unless the aspect hack is active.
TEST_F(DDInterfaceTest, RedrawOfARectangle) {
  for (bool hack : {false, true}) {
    SCOPED_TRACE(hack);
    app.mEnableAspectHack = hack;
    ASSERT_EQ(Start(dd::PixelFormat::rgb565(), true, 48, 48), 0);
    EXPECT_EQ(display->mAspectHackActive, hack);
    display->GetScreenImage()->FillRect(Rect(0, 0, 48, 48), Color(255, 255, 255), 0);
    const Rect part(0, 0, 8, 8);
    ASSERT_TRUE(display->Redraw(&part));
    const int left = window.x + display->mPresentationRect.mX;
    const dd::Surface& primary = *display->mPrimarySurface;
    EXPECT_EQ(primary.pixel_at(left + 2, window.y + 2), 0xFFFFu);
    EXPECT_EQ(primary.pixel_at(left + 20, window.y + 20), hack ? 0xFFFFu : 0u);
  }
}

TEST_F(DDInterfaceTest, CursorThreadMovesTheCursorDuringRedraws) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto cursor = std::make_shared<SquareCursor>(Color(255, 0, 0));
  display->SetCursorDrawer(cursor);
  display->SetCursorPosition(4, 4);
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    int step = 0;
    while (!stop) {
      display->SetCursorPosition(4 + step % 56, 4 + step % 40);
      ++step;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  DDImage* screen = display->GetScreenImage();
  for (int frame = 0; frame < 40; ++frame) {
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, frame * 6), 0);
    display->Redraw();
    display->mDirectDraw7->present_if_changed();
  }
  stop = true;
  mover.join();
  // Every frame holds exactly one cursor square of 16 pixels over the background.
  for (const dd::Frame& f : sink->frames) {
    int red = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) red += f.pixel_at(x, y) == 0xF800u;
    EXPECT_EQ(red, 16);
  }
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// One scene in each format, presented with the cursor; the frames are pinned byte for byte.
TEST_F(DDInterfaceTest, GoldenFrames) {
  struct Case {
    dd::PixelFormat format;
    uint64_t hash;
  } cases[] = {
      {dd::PixelFormat::rgb565(), 7490106404036100660ull},
      {dd::PixelFormat::rgb555(), 13857691266602589102ull},
      {dd::PixelFormat::rgb888(), 16063399208709153512ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.bits);
    ASSERT_EQ(Start(c.format), 0);
    DDImage* screen = display->GetScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(30, 60, 90), 0);
    std::vector<uint32_t> sprite(16 * 16);
    for (int i = 0; i < 256; ++i)
      sprite[size_t(i)] = uint32_t((i % 16) * 16) << 24 | uint32_t(i) << 16 | 0x8040u;
    auto soft = Image(16, 16, sprite);
    for (auto& p : sprite) p |= 0xFF000000;
    sprite[0] = 0;
    auto keyed = Image(16, 16, sprite);
    screen->Blt(soft.get(), 4, 4, Rect(0, 0, 16, 16), Color(255, 255, 255), 0);
    screen->Blt(keyed.get(), 24, 4, Rect(0, 0, 16, 16), Color(255, 255, 255), 0);
    screen->Blt(keyed.get(), 44, 4, Rect(0, 0, 16, 16), Color(200, 100, 50, 180), 1);
    screen->BltWithRotation(keyed.get(), 8, 26, Rect(0, 0, 16, 16), Rect(0, 0, 64, 48),
                            Color(255, 255, 255), 0, 0.4, 8, 8);
    screen->StretchBlt(soft.get(), Rect(30, 24, 32, 20), Rect(0, 0, 16, 16), Rect(0, 0, 64, 48),
                       Color(255, 255, 255), 0, true);
    screen->DrawLine(1.5, 46.5, 60.5, 30.5, Color(255, 255, 0), 0);
    screen->DrawLineSmooth(1.5, 40.5, 60.5, 20.5, Color(0, 255, 255), 0);
    auto cursor = std::make_shared<SquareCursor>(Color(255, 255, 255));
    display->SetCursorDrawer(cursor);
    display->mWantedCursorX = 31;
    display->mWantedCursorY = 17;
    ASSERT_TRUE(display->Redraw());
    EXPECT_EQ(Fnv1a(sink->frames.back().pixels), c.hash);
  }
}

}  // namespace
}  // namespace Lark
