/*
 * Tests the Direct3D display path on a headless device: initialising a 3-D display, presenting a
 * frame, leaving 3-D mode after a recorded failure, and reporting a failed device creation. Each
 * test needs headless OpenGL and is skipped without it. The last recorded error is cleared before
 * each test, and fault hooks are cleared after it.
 */
#include "lark/graphics/D3DDisplay.h"

#include <gtest/gtest.h>

#include "display_fixture.h"

namespace Lark {
namespace {

class D3DDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    if (!platform::gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    DisplayTest::SetUp();
    // A stale error left by an earlier test would otherwise fail the first redraw.
    gD3DLastError.clear();
  }
  void TearDown() override {
    Stop();
    platform::gpu::Direct3D::clear_hooks();
    DisplayTest::TearDown();
  }
  D3DDisplay d3d;
};

TEST_F(D3DDisplayTest, FramesPresentThroughTheDeviceAndAFailureLeaves3DMode) {
  app.mD3DInterface = &d3d;
  display = new DDInterface(&app);
  app.mDDInterface = display;
  app.mIs3D = true;
  app.mWidth = 64;
  app.mHeight = 48;
  window = dd::WindowFrame{0, 0, 64, 48, 0};
  ASSERT_EQ(display->Init(&window, true), 0) << display->mErrorText;
  platform::gpu::Device* device = d3d.Interface().GetDevice();
  ASSERT_NE(device, nullptr);
  d3d.FillRect(Rect(1, 2, 3, 4), Color(255, 0, 0, 255), 0, nullptr);
  EXPECT_TRUE(display->Redraw());
  EXPECT_EQ(device->presents(), 1u);
  EXPECT_EQ(device->last_presented().width, 64);

  // A failure recorded during the frame makes the next redraw give up the 3-D path.
  CheckD3DResult(platform::gpu::kInvalidCall, "DrawPrimitive (Rect)");
  // The frame with the failure is not presented, so the present count stays at 1.
  EXPECT_FALSE(display->Redraw());
  EXPECT_FALSE(display->Is3D());
  EXPECT_EQ(device->presents(), 1u);
}

TEST_F(D3DDisplayTest, AFailedDeviceIsReportedAsA3DInitError) {
  platform::gpu::Direct3D::fail_calls(platform::gpu::Call::create_device, 1);
  app.mD3DInterface = &d3d;
  display = new DDInterface(&app);
  app.mDDInterface = display;
  app.mIs3D = true;
  window = dd::WindowFrame{0, 0, 64, 48, 0};
  // A create_device failure makes Init return 7, and the error text names the failed call.
  EXPECT_EQ(display->Init(&window, true), 7);
  EXPECT_EQ(display->mErrorText, "3D init error: CreateDevice: D3DERR_NOTAVAILABLE");
}

}  // namespace
}  // namespace Lark
