#include <gtest/gtest.h>

#include "app_fixture.h"
#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/Graphics.h"

namespace lark_test {
namespace {

namespace gpu = platform::gpu;

// An application whose display is the real one, set up for the 3-D path.
class ThreeDApp : public TestApp {
 public:
  Lark::DDInterface* NewDisplay() override {
    mIs3D = true;
    return new Lark::DDInterface(this);
  }
};

class AppFallbackTest : public AppFixture {
 protected:
  void SetUp() override {
    if (!gpu::Direct3D::HeadlessAvailable()) GTEST_SKIP() << "no headless OpenGL here";
    Lark::gD3DLastError.clear();
  }
  void TearDown() override { gpu::Direct3D::ClearHooks(); }
};

TEST_F(AppFallbackTest, FramesPresentThroughTheDeviceUntilAFailureSwitchesTo2D) {
  ThreeDApp app;
  app.Init();
  ASSERT_TRUE(app.mDDInterface->mIs3D);
  auto* d3d = dynamic_cast<Lark::D3DDisplay*>(app.mD3DInterface);
  ASSERT_NE(d3d, nullptr);
  ASSERT_TRUE(d3d->HasDevice());
  EXPECT_TRUE(app.IsHardwareDrawing());

  // A frame drawn on the 3-D path reaches the device.
  Lark::DDImage* screen = app.mDDInterface->GetScreenImage();
  {
    Lark::Graphics g(screen);
    g.SetColor(Lark::Color(0, 255, 0, 255));
    g.FillRect(0, 0, 4, 4);
  }
  const uint64_t presents = d3d->Interface().GetDevice()->Presents();
  app.Redraw(0);
  EXPECT_EQ(d3d->Interface().GetDevice()->Presents(), presents + 1);
  EXPECT_EQ(d3d->Interface().GetDevice()->LastPresented().pixels[0], 0xFF00FF00u);

  // A draw the device refuses: the next redraw leaves 3-D mode and the application goes on in
  // software with a display set up again.
  gpu::Direct3D::FailCalls(gpu::Call::kDraw, 1);
  {
    Lark::Graphics g(app.mDDInterface->GetScreenImage());
    g.FillRect(0, 0, 4, 4);
  }
  EXPECT_FALSE(Lark::gD3DLastError.empty());
  app.Redraw(0);
  EXPECT_FALSE(app.mDDInterface->mIs3D);
  EXPECT_FALSE(app.mIs3D);
  EXPECT_FALSE(app.IsHardwareDrawing());
  EXPECT_FALSE(d3d->HasDevice());
  EXPECT_EQ(app.mWidgetManager->mScreenImage, app.mDDInterface->GetScreenImage());
  const int updates = app.mScreenUpdates;
  app.Redraw(0);
  EXPECT_EQ(app.mScreenUpdates, updates + 1) << "2-D frames present again";
}

}  // namespace
}  // namespace lark_test
