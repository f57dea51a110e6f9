#pragma once
// The toolkit's screens on a window-less application of 800 by 600: a temporary working folder
// with a "data" folder, the skins made from the skins fixture (with the test's own properties
// file), the standard property managers, the toolkit's resource manager and the screen system
// over the widget manager, and a fake clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "support/lark/ImageFiles.h"
#include "support/lark/widgets/WidgetTestSupport.h"
#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"

namespace tindra_test {

// The toolkit's resource manager on a fake clock: every image load takes ms_per_load.
class TimedResources : public vorna::tindra::ResourceManager {
 public:
  TimedResources(Lark::LarkAppBase* app, platform::FakeClock* clock)
      : ResourceManager(app), clock_(clock) {}
  bool LoadImageEntry(ImageRes* res) override {
    clock_->advance_ms(ms_per_load);
    return ResourceManager::LoadImageEntry(res);
  }
  uint64_t ms_per_load = 0;

 private:
  platform::FakeClock* clock_;
};

class ScreensFixture : public ::testing::Test {
 protected:
  // properties: the body of the properties skin's file, inside its <root> element.
  explicit ScreensFixture(const std::string& properties = std::string())
      : previous_(std::filesystem::current_path()) {
    std::filesystem::copy(testing_support::test_data("skins"), dir_.file("data"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::current_path(dir_.path());
    dir_.write("data/xml/screens_properties.xml",
               "<?xml version=\"1.0\"?>\n<root>\n" + properties + "</root>\n");
    app_.mWidth = 800;
    app_.mHeight = 600;
    manager_.mWidth = 800;
    manager_.mHeight = 600;
    using namespace vorna::tindra;
    set_screen_dimensions(800, 600);
    set_language("xx");
    set_skin_path("data/xml/xx/skin_xx.xml");
    set_language_text_path("data/xml/xx/xx.xml");
    set_resources_path("data/xml/resource.xml");
    set_data_root("data/");
    create_skin(&adapter_);
    set_properties_path("data/xml/screens_properties.xml");
    create_properties_skin(&adapter_);
  }
  ~ScreensFixture() override {
    manager_.RemoveAllWidgets(false, false);
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    vorna::tindra::set_language("");
    std::filesystem::current_path(previous_);
  }

  // A 2 x 2 PNG of one colour written into the data folder.
  void write_png(const std::string& path, uint32_t argb) {
    const std::vector<uint32_t> pixels(4, argb);
    dir_.write(path, testing_support::PngFileArgb(2, 2, pixels.data()));
  }

  platform::FakeClock clock_{1'000'000'000};
  platform::ScopedClock use_clock_{clock_};
  testing_support::TempDir dir_;
  std::filesystem::path previous_;
  testing_support::StandardManagers managers_;
  Lark::testing::RecordingApp app_;
  Lark::WidgetManager manager_{&app_};
  TimedResources resources_{&app_, &clock_};
  vorna::tindra::SkinResourceAdapter adapter_{&resources_, &app_};
  vorna::tindra::ScreenSystem system_{&manager_, &resources_};
};

}  // namespace tindra_test
