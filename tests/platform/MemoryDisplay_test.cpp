#include "platform/MemoryDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/Window.h"

namespace platform::dd {
namespace {

class MemoryDisplayTest : public ::testing::Test {
 protected:
  MemoryDisplayTest() {
    reset_hooks();
    hooks().desktop_width = 32;
    hooks().desktop_height = 24;
    EXPECT_EQ(find_create_function("DirectDrawCreateEx")(&device), kOk);
  }
  ~MemoryDisplayTest() override { reset_hooks(); }

  std::shared_ptr<Surface> Plain(int w, int h) {
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight;
    desc.caps = kCapsOffscreenPlain | kCapsSystemMemory;
    desc.width = w;
    desc.height = h;
    std::shared_ptr<Surface> s;
    EXPECT_EQ(device->create_surface(desc, &s), kOk);
    return s;
  }

  // The desktop-sized primary (32 x 24).
  std::shared_ptr<Surface> Primary() {
    SurfaceDesc desc;
    desc.flags = kDescCaps;
    desc.caps = kCapsPrimarySurface;
    std::shared_ptr<Surface> primary;
    EXPECT_EQ(device->create_surface(desc, &primary), kOk);
    return primary;
  }

  // The primary, shown through a window at (4, 2) of 8 x 6 whose frames are recorded.
  std::shared_ptr<Surface> PresentedPrimary() {
    device->set_presenter(presenter);
    EXPECT_EQ(device->set_cooperative_level(&presented_window, kLevelNormal), kOk);
    return Primary();
  }

  std::shared_ptr<Device> device;
  std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
  WindowFrame presented_window{4, 2, 8, 6, 0};
};

TEST_F(MemoryDisplayTest, BlitCopiesStretchesAndSkipsTheKey) {
  auto source = Plain(2, 2);
  source->set_pixel_at(0, 0, 0x0001);
  source->set_pixel_at(1, 0, 0x0002);
  source->set_pixel_at(0, 1, 0x0003);
  source->set_pixel_at(1, 1, 0x0004);
  auto dest = Plain(4, 4);
  for (int i = 0; i < 16; ++i) dest->set_pixel_at(i % 4, i / 4, 0x7777);
  const Rect whole{0, 0, 4, 4};
  ASSERT_EQ(dest->blt(&whole, source.get(), nullptr, kBltWait), kOk);
  EXPECT_EQ(dest->pixel_at(1, 1), 0x0001u);
  EXPECT_EQ(dest->pixel_at(2, 1), 0x0002u);
  EXPECT_EQ(dest->pixel_at(3, 3), 0x0004u);
  // The key compares the RGB bits only; without the flag it is not used.
  source->set_color_key(0x0002, 0x0002);
  for (int i = 0; i < 16; ++i) dest->set_pixel_at(i % 4, i / 4, 0x7777);
  ASSERT_EQ(dest->blt(&whole, source.get(), nullptr, kBltWait | kBltKeySrc), kOk);
  EXPECT_EQ(dest->pixel_at(2, 0), 0x7777u);
  EXPECT_EQ(dest->pixel_at(0, 0), 0x0001u);
  // Rectangles outside a surface and locked surfaces are refused.
  const Rect outside{3, 3, 6, 6};
  EXPECT_EQ(dest->blt(&outside, source.get(), nullptr, 0), kErrInvalidParams);
  EXPECT_EQ(dest->blt(&whole, source.get(), &outside, 0), kErrInvalidParams);
  SurfaceDesc lock;
  ASSERT_EQ(source->lock(&lock, kLockWait), kOk);
  EXPECT_EQ(dest->blt(&whole, source.get(), nullptr, 0), kErrSurfaceBusy);
  EXPECT_EQ(source->unlock(), kOk);
  EXPECT_EQ(source->unlock(), kErrNotLocked);
}

TEST_F(MemoryDisplayTest, FailuresAndLostSurfaces) {
  hooks().failures["CreateSurface"] = {kErrOutOfMemory, 1};
  auto first = Plain(2, 2);
  std::shared_ptr<Surface> second;
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescWidth | kDescHeight;
  desc.width = desc.height = 2;
  EXPECT_EQ(device->create_surface(desc, &second), kErrOutOfMemory);
  EXPECT_EQ(second, nullptr);
  device->lose_surfaces();
  SurfaceDesc lock;
  EXPECT_EQ(first->lock(&lock, kLockWait), kErrSurfaceLost);
  EXPECT_EQ(result_name(kErrSurfaceLost), "DDERR_SURFACELOST");
  EXPECT_EQ(result_name(0x12345678), "Unknown 0x12345678");
  hooks().missing_functions = {"DirectDrawCreate"};
  EXPECT_EQ(find_create_function("DirectDrawCreate"), nullptr);
  EXPECT_EQ(find_create_function("Other"), nullptr);
}

TEST_F(MemoryDisplayTest, PrimaryIsPresentedOnTheDeviceThreadOnly) {
  std::shared_ptr<Surface> primary = PresentedPrimary();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->width(), 32);
  auto source = Plain(8, 6);
  source->set_pixel_at(0, 0, 0xABCD);
  const Rect at{4, 2, 12, 8};
  std::thread other([&] { EXPECT_EQ(primary->blt(&at, source.get(), nullptr, kBltWait), kOk); });
  other.join();
  EXPECT_TRUE(presenter->frames.empty());
  device->present_if_changed();
  ASSERT_EQ(presenter->frames.size(), 1u);
  // The window's client area of the desktop-sized primary.
  EXPECT_EQ(presenter->frames[0].width, 8);
  EXPECT_EQ(presenter->frames[0].pixel_at(0, 0), 0xABCDu);
  device->present_if_changed();
  EXPECT_EQ(presenter->frames.size(), 1u);
  ASSERT_EQ(primary->blt(&at, source.get(), nullptr, kBltWait), kOk);
  EXPECT_EQ(presenter->frames.size(), 2u);
}

// A window shows its whole client area at its own size wherever it stands: where it reaches past
// the desktop's edge (or starts before it) the picture stays in place and the rest is black,
// never a cut, shifted or smaller frame.
TEST_F(MemoryDisplayTest, AWindowShowsItsWholeClientAreaWhereverItStands) {
  std::shared_ptr<Surface> primary = Primary();
  ASSERT_NE(primary, nullptr);
  ASSERT_EQ(primary->width(), 32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) primary->set_pixel_at(x, y, uint32_t(1 + y * 32 + x));
  struct Case {
    const char* name;
    WindowFrame window;
    int inside_x, inside_y;    // a client pixel on the desktop
    int outside_x, outside_y;  // a client pixel past its edge (-1: none)
  };
  const Case cases[] = {
      {"on the desktop", {4, 2, 8, 6, 0}, 7, 5, -1, -1},
      {"past the right and bottom edges", {28, 20, 8, 6, 0}, 3, 3, 4, 4},
      {"before the left and top edges", {-3, -2, 8, 6, 0}, 3, 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFrame window = c.window;
    ASSERT_EQ(device->set_cooperative_level(&window, kLevelNormal), kOk);
    const Frame frame = device->shown_frame();
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 6);
    EXPECT_EQ(frame.pixel_at(c.inside_x, c.inside_y),
              uint32_t(1 + (window.y + c.inside_y) * 32 + window.x + c.inside_x));
    if (c.outside_x >= 0) {
      EXPECT_EQ(frame.pixel_at(c.outside_x, c.outside_y), 0u);
    }
  }
}

// The presenter's frames share their storage from one present to the next: a frame after the
// window moved past the desktop's edge is black there, not the last frame's pixels.
TEST_F(MemoryDisplayTest, PresentedFramesAreBlackPastTheDesktopAfterAWholeFrame) {
  std::shared_ptr<Surface> primary = PresentedPrimary();
  ASSERT_NE(primary, nullptr);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) primary->set_pixel_at(x, y, uint32_t(1 + y * 32 + x));
  auto dot = Plain(1, 1);
  dot->set_pixel_at(0, 0, 0x1234);
  const Rect corner{0, 0, 1, 1};
  ASSERT_EQ(primary->blt(&corner, dot.get(), nullptr, kBltWait), kOk);
  presented_window = WindowFrame{28, 20, 8, 6, 0};
  ASSERT_EQ(device->set_cooperative_level(&presented_window, kLevelNormal), kOk);
  ASSERT_EQ(primary->blt(&corner, dot.get(), nullptr, kBltWait), kOk);
  ASSERT_EQ(presenter->frames.size(), 2u);
  EXPECT_EQ(presenter->frames[0].pixel_at(4, 4), uint32_t(1 + 6 * 32 + 8));
  EXPECT_EQ(presenter->frames[1].pixel_at(3, 3), uint32_t(1 + 23 * 32 + 31));
  EXPECT_EQ(presenter->frames[1].pixel_at(4, 4), 0u);
  EXPECT_EQ(presenter->frames[1].pixel_at(7, 5), 0u);
}

// Without a size of its own the desktop is the screens': a window placed anywhere in the work
// area lies inside the primary.
TEST(MemoryDisplayDesktop, FollowsTheScreensUnlessSet) {
  reset_hooks();
  set_work_area_override(WindowRect{0, 0, 1600, 1000});
  DesktopSize size = desktop_size();
  EXPECT_GE(size.width, 1600);
  EXPECT_GE(size.height, 1000);
  std::shared_ptr<Device> device;
  ASSERT_EQ(find_create_function("DirectDrawCreateEx")(&device), kOk);
  EXPECT_EQ(device->desktop_width(), size.width);
  EXPECT_EQ(device->desktop_height(), size.height);
  hooks().desktop_width = 320;
  hooks().desktop_height = 200;
  size = desktop_size();
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 200);
  set_work_area_override(std::nullopt);
  reset_hooks();
}

TEST_F(MemoryDisplayTest, FullScreenFlipSwapsTheBuffers) {
  WindowFrame window{0, 0, 16, 12, 0};
  ASSERT_EQ(device->set_display_mode(16, 12, 32), kErrNoExclusiveMode);
  ASSERT_EQ(device->set_cooperative_level(&window, kLevelFullScreen | kLevelExclusive), kOk);
  ASSERT_EQ(device->set_display_mode(16, 12, 32), kOk);
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescBackBufferCount;
  desc.caps = kCapsPrimarySurface | kCapsFlip | kCapsComplex;
  desc.back_buffer_count = 1;
  std::shared_ptr<Surface> primary, back;
  ASSERT_EQ(device->create_surface(desc, &primary), kOk);
  ASSERT_EQ(primary->get_attached_surface(kCapsBackBuffer, &back), kOk);
  EXPECT_EQ(primary->width(), 16);
  EXPECT_EQ(primary->format().bits, 32);
  back->set_pixel_at(3, 3, 0x123456);
  ASSERT_EQ(primary->flip(kFlipWait), kOk);
  EXPECT_EQ(primary->pixel_at(3, 3), 0x123456u);
  EXPECT_EQ(back->pixel_at(3, 3), 0u);
}

}  // namespace
}  // namespace platform::dd

#include "platform/WindowPresenter.h"

namespace platform::dd {
namespace {

// A frame shown in a window: full screen scales it to the window, a window shows it 1:1.
TEST(WindowPresenterTest, ShowsFramesInAWindow) {
  auto presenter = WindowPresenter::open_window("frames", 8, 4);
  ASSERT_NE(presenter, nullptr);
  ASSERT_TRUE(presenter->is_ready());
  Frame frame;
  frame.width = 4;
  frame.height = 2;
  frame.format = PixelFormat::rgb565();
  frame.pixels.assign(16, 0);
  const uint16_t red = 0xF800;
  std::memcpy(frame.pixels.data(), &red, 2);  // the top-left pixel
  frame.full_screen = true;
  presenter->present(frame);
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(presenter->read_pixels(&shown, &w, &h));
  ASSERT_EQ(w, 8);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown[size_t(1 * 8 + 1)] & 0xFFFFFF, 0xFF0000u);  // scaled by two
  EXPECT_EQ(shown[2] & 0xFFFFFF, 0u);
  frame.full_screen = false;
  presenter->present(frame);
  ASSERT_TRUE(presenter->read_pixels(&shown, &w, &h));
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
      {"565 white", PixelFormat::rgb565(), 0xFFFF, 0xFFFFFFFFu},
      {"565 red", PixelFormat::rgb565(), 0xF800, 0xFFFF0000u},
      {"565 half green", PixelFormat::rgb565(), 0x0400, 0xFF008200u},
      {"555 blue, top bit set", PixelFormat::rgb555(), 0x801F, 0xFF0000FFu},
      {"bgr 565 red", PixelFormat::bgr565(), 0x001F, 0xFFFF0000u},
      {"32-bit, no alpha stored", PixelFormat::rgb888(), 0x00123456, 0xFF123456u},
      {"32-bit, alpha bits ignored", PixelFormat::rgb888(), 0x7F000000, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    frame.width = 1;
    frame.height = 1;
    frame.format = c.format;
    frame.pixels.resize(size_t(c.format.bits / 8));
    std::memcpy(frame.pixels.data(), &c.pixel, frame.pixels.size());
    EXPECT_EQ(frame.argb_at(0, 0), c.argb);
  }
}

}  // namespace
}  // namespace platform::dd
