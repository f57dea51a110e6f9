#include "platform/MemoryDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace platform::dd {
namespace {

class MemoryDisplayTest : public ::testing::Test {
 protected:
  MemoryDisplayTest() {
    ResetHooks();
    Hooks().mDesktopWidth = 32;
    Hooks().mDesktopHeight = 24;
    EXPECT_EQ(FindCreateFunction("DirectDrawCreateEx")(&device), kOk);
  }
  ~MemoryDisplayTest() override { ResetHooks(); }

  std::shared_ptr<Surface> Plain(int w, int h) {
    SurfaceDesc desc;
    desc.mFlags = kDescCaps | kDescWidth | kDescHeight;
    desc.mCaps = kCapsOffscreenPlain | kCapsSystemMemory;
    desc.mWidth = w;
    desc.mHeight = h;
    std::shared_ptr<Surface> s;
    EXPECT_EQ(device->CreateSurface(desc, &s), kOk);
    return s;
  }

  std::shared_ptr<Device> device;
};

TEST_F(MemoryDisplayTest, BlitCopiesStretchesAndSkipsTheKey) {
  auto source = Plain(2, 2);
  source->SetPixelAt(0, 0, 0x0001);
  source->SetPixelAt(1, 0, 0x0002);
  source->SetPixelAt(0, 1, 0x0003);
  source->SetPixelAt(1, 1, 0x0004);
  auto dest = Plain(4, 4);
  for (int i = 0; i < 16; ++i) dest->SetPixelAt(i % 4, i / 4, 0x7777);
  const Rect whole{0, 0, 4, 4};
  ASSERT_EQ(dest->Blt(&whole, source.get(), nullptr, kBltWait), kOk);
  EXPECT_EQ(dest->PixelAt(1, 1), 0x0001u);
  EXPECT_EQ(dest->PixelAt(2, 1), 0x0002u);
  EXPECT_EQ(dest->PixelAt(3, 3), 0x0004u);
  // The key compares the RGB bits only; without the flag it is not used.
  source->SetColorKey(0x0002, 0x0002);
  for (int i = 0; i < 16; ++i) dest->SetPixelAt(i % 4, i / 4, 0x7777);
  ASSERT_EQ(dest->Blt(&whole, source.get(), nullptr, kBltWait | kBltKeySrc), kOk);
  EXPECT_EQ(dest->PixelAt(2, 0), 0x7777u);
  EXPECT_EQ(dest->PixelAt(0, 0), 0x0001u);
  // Rectangles outside a surface and locked surfaces are refused.
  const Rect outside{3, 3, 6, 6};
  EXPECT_EQ(dest->Blt(&outside, source.get(), nullptr, 0), kErrInvalidParams);
  EXPECT_EQ(dest->Blt(&whole, source.get(), &outside, 0), kErrInvalidParams);
  SurfaceDesc lock;
  ASSERT_EQ(source->Lock(&lock, kLockWait), kOk);
  EXPECT_EQ(dest->Blt(&whole, source.get(), nullptr, 0), kErrSurfaceBusy);
  EXPECT_EQ(source->Unlock(), kOk);
  EXPECT_EQ(source->Unlock(), kErrNotLocked);
}

TEST_F(MemoryDisplayTest, FailuresAndLostSurfaces) {
  Hooks().mFailures["CreateSurface"] = {kErrOutOfMemory, 1};
  auto first = Plain(2, 2);
  std::shared_ptr<Surface> second;
  SurfaceDesc desc;
  desc.mFlags = kDescCaps | kDescWidth | kDescHeight;
  desc.mWidth = desc.mHeight = 2;
  EXPECT_EQ(device->CreateSurface(desc, &second), kErrOutOfMemory);
  EXPECT_EQ(second, nullptr);
  device->LoseSurfaces();
  SurfaceDesc lock;
  EXPECT_EQ(first->Lock(&lock, kLockWait), kErrSurfaceLost);
  EXPECT_EQ(ResultName(kErrSurfaceLost), "DDERR_SURFACELOST");
  EXPECT_EQ(ResultName(0x12345678), "Unknown 0x12345678");
  Hooks().mMissingFunctions = {"DirectDrawCreate"};
  EXPECT_EQ(FindCreateFunction("DirectDrawCreate"), nullptr);
  EXPECT_EQ(FindCreateFunction("Other"), nullptr);
}

TEST_F(MemoryDisplayTest, PrimaryIsPresentedOnTheDeviceThreadOnly) {
  auto sink = std::make_shared<RecordingPresenter>();
  device->SetPresenter(sink);
  WindowFrame window{4, 2, 8, 6, 0};
  ASSERT_EQ(device->SetCooperativeLevel(&window, kLevelNormal), kOk);
  SurfaceDesc desc;
  desc.mFlags = kDescCaps;
  desc.mCaps = kCapsPrimarySurface;
  std::shared_ptr<Surface> primary;
  ASSERT_EQ(device->CreateSurface(desc, &primary), kOk);
  EXPECT_EQ(primary->Width(), 32);
  auto source = Plain(8, 6);
  source->SetPixelAt(0, 0, 0xABCD);
  const Rect at{4, 2, 12, 8};
  std::thread other([&] { EXPECT_EQ(primary->Blt(&at, source.get(), nullptr, kBltWait), kOk); });
  other.join();
  EXPECT_TRUE(sink->mFrames.empty());
  device->PresentIfChanged();
  ASSERT_EQ(sink->mFrames.size(), 1u);
  // The window's client area of the desktop-sized primary.
  EXPECT_EQ(sink->mFrames[0].mWidth, 8);
  EXPECT_EQ(sink->mFrames[0].PixelAt(0, 0), 0xABCDu);
  device->PresentIfChanged();
  EXPECT_EQ(sink->mFrames.size(), 1u);
  ASSERT_EQ(primary->Blt(&at, source.get(), nullptr, kBltWait), kOk);
  EXPECT_EQ(sink->mFrames.size(), 2u);
}

TEST_F(MemoryDisplayTest, FullScreenFlipSwapsTheBuffers) {
  WindowFrame window{0, 0, 16, 12, 0};
  ASSERT_EQ(device->SetDisplayMode(16, 12, 32), kErrNoExclusiveMode);
  ASSERT_EQ(device->SetCooperativeLevel(&window, kLevelFullScreen | kLevelExclusive), kOk);
  ASSERT_EQ(device->SetDisplayMode(16, 12, 32), kOk);
  SurfaceDesc desc;
  desc.mFlags = kDescCaps | kDescBackBufferCount;
  desc.mCaps = kCapsPrimarySurface | kCapsFlip | kCapsComplex;
  desc.mBackBufferCount = 1;
  std::shared_ptr<Surface> primary, back;
  ASSERT_EQ(device->CreateSurface(desc, &primary), kOk);
  ASSERT_EQ(primary->GetAttachedSurface(kCapsBackBuffer, &back), kOk);
  EXPECT_EQ(primary->Width(), 16);
  EXPECT_EQ(primary->Format().mBits, 32);
  back->SetPixelAt(3, 3, 0x123456);
  ASSERT_EQ(primary->Flip(kFlipWait), kOk);
  EXPECT_EQ(primary->PixelAt(3, 3), 0x123456u);
  EXPECT_EQ(back->PixelAt(3, 3), 0u);
}

}  // namespace
}  // namespace platform::dd

#include "platform/WindowPresenter.h"

namespace platform::dd {
namespace {

// A frame shown in a window: full screen scales it to the window, a window shows it 1:1.
TEST(WindowPresenterTest, ShowsFramesInAWindow) {
  auto presenter = WindowPresenter::OpenWindow("frames", 8, 4);
  ASSERT_NE(presenter, nullptr);
  ASSERT_TRUE(presenter->IsReady());
  Frame frame;
  frame.mWidth = 4;
  frame.mHeight = 2;
  frame.mFormat = PixelFormat::Rgb565();
  frame.mPixels.assign(16, 0);
  const uint16_t red = 0xF800;
  std::memcpy(frame.mPixels.data(), &red, 2);  // the top-left pixel
  frame.mFullScreen = true;
  presenter->Present(frame);
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(presenter->ReadPixels(&shown, &w, &h));
  ASSERT_EQ(w, 8);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown[size_t(1 * 8 + 1)] & 0xFFFFFF, 0xFF0000u);  // scaled by two
  EXPECT_EQ(shown[2] & 0xFFFFFF, 0u);
  frame.mFullScreen = false;
  presenter->Present(frame);
  ASSERT_TRUE(presenter->ReadPixels(&shown, &w, &h));
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown[1] & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace platform::dd

namespace platform::dd {
namespace {

// A presented pixel as the screen shows it: each channel widened to 8 bits, always opaque
// (whatever the unused bits hold).
TEST(MemoryDisplayFrame, PixelsAsTheScreenShowsThem) {
  struct Case {
    const char* name;
    PixelFormat format;
    uint32_t pixel;
    uint32_t argb;
  };
  const Case cases[] = {
      {"565 white", PixelFormat::Rgb565(), 0xFFFF, 0xFFFFFFFFu},
      {"565 red", PixelFormat::Rgb565(), 0xF800, 0xFFFF0000u},
      {"565 half green", PixelFormat::Rgb565(), 0x0400, 0xFF008200u},
      {"555 blue, top bit set", PixelFormat::Rgb555(), 0x801F, 0xFF0000FFu},
      {"bgr 565 red", PixelFormat::Bgr565(), 0x001F, 0xFFFF0000u},
      {"32-bit, no alpha stored", PixelFormat::Rgb888(), 0x00123456, 0xFF123456u},
      {"32-bit, alpha bits ignored", PixelFormat::Rgb888(), 0x7F000000, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    frame.mWidth = 1;
    frame.mHeight = 1;
    frame.mFormat = c.format;
    frame.mPixels.resize(size_t(c.format.mBits / 8));
    std::memcpy(frame.mPixels.data(), &c.pixel, frame.mPixels.size());
    EXPECT_EQ(frame.ArgbAt(0, 0), c.argb);
  }
}

}  // namespace
}  // namespace platform::dd
