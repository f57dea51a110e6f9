// The 3-D path: frames through the device, the fall-backs to software (at start-up and later),
// the stored 3-D choice and the screenshot of a presented 3-D frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app_fixture.h"
#include "lark/AppFolders.h"
#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/Graphics.h"
#include "lark/resources/ImageLib.h"
#include "platform/SettingsStore.h"
#include "support/vorna/LogCapture.h"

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
    if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    Lark::gD3DLastError.clear();
  }
  void TearDown() override { gpu::Direct3D::clear_hooks(); }
};

TEST_F(AppFallbackTest, FramesPresentThroughTheDeviceUntilAFailureSwitchesTo2D) {
  testing_support::LogCapture log;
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
  const uint64_t presents = d3d->Interface().GetDevice()->presents();
  app.Redraw(0);
  EXPECT_EQ(d3d->Interface().GetDevice()->presents(), presents + 1);
  EXPECT_EQ(d3d->Interface().GetDevice()->last_presented().pixels[0], 0xFF00FF00u);

  // A draw the device refuses: the next redraw leaves 3-D mode and the application goes on in
  // software with a display set up again.
  gpu::Direct3D::fail_calls(gpu::Call::draw, 1);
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
  // One log line says why.
  const std::string text = log.text();
  const size_t line = text.find("Display: the 3-D device failed (");
  EXPECT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("drawing in software", text.find('\n', line)), std::string::npos) << text;
}

// The number of lines of the log that hold the text.
int CountLines(const std::string& log, const std::string& text) {
  int count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

// An application whose display and 3-D choice are the real ones: the stored "Is3D" decides.
class StoredChoiceApp : public TestApp {
 public:
  explicit StoredChoiceApp(const std::string& key) { mRegKey = key; }
  Lark::DDInterface* NewDisplay() override { return new Lark::DDInterface(this); }
};

TEST_F(AppFallbackTest, ADeviceThatCannotBeMadeLeavesTheProgramInSoftwareWithOneLogLine) {
  const std::string key = "LarkTests\\DeviceFails";
  testing_support::LogCapture log;
  gpu::Direct3D::fail_calls(gpu::Call::create_device, 1);
  {
    ThreeDApp app;
    app.mRegKey = key;
    ASSERT_NO_THROW(app.Init());
    EXPECT_FALSE(app.IsHardwareDrawing());
    EXPECT_FALSE(app.mDDInterface->mIs3D);
    EXPECT_FALSE(app.mIs3D);
    EXPECT_EQ(app.mWidgetManager->mScreenImage, app.mDDInterface->GetScreenImage());
    // The software path draws and presents.
    const int updates = app.mScreenUpdates;
    app.Redraw(0);
    EXPECT_EQ(app.mScreenUpdates, updates + 1);
  }
  EXPECT_EQ(CountLines(log.text(), "drawing in software"), 1) << log.text();
  EXPECT_NE(log.text().find("CreateDevice"), std::string::npos) << log.text();
  // The fall-back holds for the next run.
  const std::optional<platform::SettingValue> stored = platform::read_setting(key, "", "Is3D");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->bytes, std::string("\0\0\0\0", 4));
}

TEST_F(AppFallbackTest, TheStoredThreeDChoiceIsHonoured) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    bool hardware;
  };
  const Case cases[] = {
      {"nothing stored: 3-D", std::nullopt, true},
      {"3-D stored", 1, true},
      {"software stored", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("LarkTests\\Choice_") + std::to_string(&c - cases);
    if (c.stored) {
      platform::SettingValue value;
      value.type = platform::kSettingNumber;
      value.bytes = std::string(1, char(*c.stored)) + std::string(3, '\0');
      ASSERT_TRUE(platform::write_setting(key, "", "Is3D", value));
    }
    StoredChoiceApp app(key);
    app.Init();
    EXPECT_EQ(app.IsHardwareDrawing(), c.hardware);
    EXPECT_EQ(app.mDDInterface->mIs3D, c.hardware);
  }
}

// F11 keeps what the player sees on the 3-D path: the presented frame, every pixel opaque,
// with the statistics overlay that is drawn just before the frame is presented.
TEST_F(AppFallbackTest, TheScreenshotHoldsThePresentedFrame) {
  ThreeDApp app;
  app.Init();
  ASSERT_TRUE(app.IsHardwareDrawing());
  {
    Lark::Graphics g(app.mDDInterface->GetScreenImage());
    g.SetColor(Lark::Color(0, 255, 0, 128));
    g.FillRect(0, 0, 40, 30);
  }
  app.mShowInfoOverlay = true;
  // A frame is due (no widget asks for one here).
  app.mCursorChanged = true;
  ASSERT_TRUE(app.DrawDirtyStuff());
  auto* d3d = dynamic_cast<Lark::D3DDisplay*>(app.mD3DInterface);
  ASSERT_NE(d3d, nullptr);
  const gpu::PresentedFrame presented = d3d->Interface().GetDevice()->last_presented();
  ASSERT_GT(presented.pixels.size(), 0u);

  app.TakeScreenshot();
  const std::string shot = Lark::GetAppDataFolder() + "_screenshots/image1.png";
  const std::unique_ptr<ImageLib::Image> picture = ImageLib::GetPNGImage(shot);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->mWidth, presented.width);
  ASSERT_EQ(picture->mHeight, presented.height);
  int different = 0;
  for (size_t i = 0; i < presented.pixels.size(); ++i)
    if (picture->mBits[i] != (presented.pixels[i] | 0xFF000000u)) ++different;
  EXPECT_EQ(different, 0);
}

}  // namespace
}  // namespace lark_test
