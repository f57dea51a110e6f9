#pragma once
// A toolkit application on the dummy video driver and a fake display, with its configuration
// files in the test's temporary folder, and a screen system that records the messages it gets.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <string>
#include <vector>

#include "lark/app_fixture.h"
#include "vorna/tindra/App.h"
#include "vorna/tindra/ScreenSystem.h"

namespace tindra_test {

// Records every message it is given, after the toolkit's own handling.
class RecordingScreenSystem : public vorna::tindra::ScreenSystem {
 public:
  using vorna::tindra::ScreenSystem::ScreenSystem;
  void on_window_message(uint32_t message, uint32_t wparam, int32_t lparam) override {
    messages.push_back({message, wparam, lparam});
  }
  void place_screens() override {
    ++placements;
    vorna::tindra::ScreenSystem::place_screens();
  }

  std::vector<vorna::tindra::WindowMessage> messages;
  int placements = 0;
};

class ToolkitTestApp : public vorna::tindra::App {
 public:
  ToolkitTestApp() {
    static std::atomic<int> counter{0};
    mProdName = "ToolkitTest" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    mCompanyName = "ToolkitTests";
    mRegKey = "ToolkitTests";
  }
  ~ToolkitTestApp() override { screens.reset(); }
  Lark::DDInterface* NewDisplay() override {
    fake = new lark_test::FakeDisplay(this);
    return fake;
  }
  bool no_screens_left() override { return none_left; }
  vorna::tindra::ScreenSystem* get_screen_system() override {
    ++screen_system_asked;
    return with_screens ? make_screens() : nullptr;
  }
  bool can_close() override { return closable; }
  RecordingScreenSystem* make_screens() {
    if (!screens)
      screens = std::make_unique<RecordingScreenSystem>(mWidgetManager, resource_manager());
    return screens.get();
  }

  lark_test::FakeDisplay* fake = nullptr;
  std::unique_ptr<RecordingScreenSystem> screens;
  bool with_screens = true;
  bool none_left = false;
  bool closable = true;
  int screen_system_asked = 0;
};

class ToolkitAppFixture : public lark_test::AppFixture {
 protected:
  // The three configuration files' places in the temporary folder.
  vorna::tindra::ConfigPaths config_paths() const {
    return {mData.file("app/config.cfg.xml"), mData.file("app/config_user.cfg.xml"),
            mData.file("user/config_user.cfg.xml")};
  }
  // An application configuration with the given attributes of its "app" element.
  void write_app_config(const std::string& attributes) {
    mData.write("app/config.cfg.xml",
                "<?xml version=\"1.0\"?>\n<root>\n<app " + attributes + "/>\n</root>\n");
  }
  void start(ToolkitTestApp& app) {
    app.set_config_paths(config_paths());
    app.Init();
    app.CreateMainWindow();
  }
};

}  // namespace tindra_test
