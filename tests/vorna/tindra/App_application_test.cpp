// The toolkit application over the framework's: construction, Init's order, the window
// procedure in front of the framework's, the developer keys, the kept window position, and the
// framework's update running the tick.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lark/widgets/WidgetManager.h"
#include "platform/Folders.h"
#include "platform/Library.h"
#include "platform/SettingsStore.h"
#include "plugins/property_wnd/RecordingPropertyWnd.h"
#include "toolkit_app_fixture.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/SoundRegistry.h"
#include "vorna/tindra/tools/PropertyWndHost.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace {

using tindra_test::ToolkitAppFixture;
using tindra_test::ToolkitTestApp;
using vorna::tindra::WindowMessage;
using namespace platform;

// The tests' property window library, placed as if beside the program: the application loads
// it from there while the developer tools are on.
class PropertyWindowBesideProgram {
 public:
  // Points the program folder at the directory holding the test library (the text before its last
  // '/'), loads the library and resets its exported record so each case starts with no recorded
  // calls. If loading fails, record_ stays null and shown() reports false. Any PropertyWndHost
  // left from an earlier test is destroyed first.
  PropertyWindowBesideProgram() {
    const std::string path = PROPERTY_WND_TEST_LIBRARY;
    platform::set_program_folder(path.substr(0, path.rfind('/')));
    if (library_.load(path)) {
      // The exported function returns the record whose calls list shown() reads.
      auto find = reinterpret_cast<property_wnd_test::RecordFunction>(
          library_.symbol(property_wnd_test::kRecordExport));
      record_ = find();
      record_->reset();
    }
    vorna::tindra::PropertyWndHost::destroy_instance();
  }
  // The host is destroyed in the body, so this happens before library_'s own destructor runs. The
  // program folder is then cleared so later tests do not find the library.
  ~PropertyWindowBesideProgram() {
    vorna::tindra::PropertyWndHost::destroy_instance();
    platform::set_program_folder("");
  }
  PropertyWindowBesideProgram(const PropertyWindowBesideProgram&) = delete;
  PropertyWindowBesideProgram& operator=(const PropertyWindowBesideProgram&) = delete;
  // The window's last show or hide was a show.
  bool shown() const {
    // Walks the calls from newest to oldest and stops at the first show or hide, skipping any
    // other call. For example, calls {show, hide, show, move} give true. A missing record, or a
    // record with neither call, gives false.
    if (record_ == nullptr) return false;
    for (auto it = record_->calls.rbegin(); it != record_->calls.rend(); ++it) {
      if (*it == "show") return true;
      if (*it == "hide") return false;
    }
    return false;
  }

 private:
  platform::Library library_;
  property_wnd_test::Record* record_ = nullptr;
};

class ToolkitApp : public ToolkitAppFixture {
 protected:
  // Codes of the messages the toolkit holds for its next step, in queue order.
  static std::vector<uint32_t> queued(ToolkitTestApp& app) {
    std::vector<uint32_t> codes;
    for (const WindowMessage& m : app.tick_state().queued_messages()) codes.push_back(m.message);
    return codes;
  }
  // Codes of the framework's own deferred messages, used to tell whether the framework also kept a
  // copy of a message.
  static std::vector<uint32_t> framework_queued(const ToolkitTestApp& app) {
    std::vector<uint32_t> codes;
    for (const Message& m : app.mDeferredMessages) codes.push_back(m.message);
    return codes;
  }
};

// Construction alone is checked here. The toolkit's resource manager must be the object the
// framework's mResourceManager points at. The app must become the singleton instance, and the
// property manager registry and skin resources must exist.
TEST_F(ToolkitApp, ConstructionPutsTheToolkitResourceManagerInTheFrameworksPlace) {
  ToolkitTestApp app;
  ASSERT_NE(app.resource_manager(), nullptr);
  EXPECT_EQ(app.mResourceManager, app.resource_manager());
  EXPECT_EQ(vorna::tindra::App::instance(), &app);
  EXPECT_NE(vorna::tindra::property_manager_registry(), nullptr);
  EXPECT_NE(app.skin_resources(), nullptr);
}

// dt="0.02" is seconds, so the step is 20 ms. The language property manager exists even though no
// language file was named.
TEST_F(ToolkitApp, InitTakesTheStepFromTheConfigurationAndRegistersBothPropertyManagers) {
  write_app_config("dt=\"0.02\" dt_fixed=\"false\" allow_sleep=\"true\"");
  mData.write("props/properties.xml", "<root>\n<menu color=\"1; 2; 3\"/>\n</root>\n");
  ToolkitTestApp app;
  app.set_common_properties_file(mData.file("props/properties.xml"));
  start(app);
  EXPECT_EQ(app.step_time_ms(), 20);
  EXPECT_FALSE(app.tick_state().fixed());
  EXPECT_TRUE(app.mAllowSleep);
  EXPECT_EQ(app.screen_system_asked, 1);
  EXPECT_EQ(app.screen_system(), app.screens.get());
  EXPECT_EQ(app.screens->placements, 1) << "screens placed in the new window";
  auto* common = vorna::tindra::common_property_manager();
  ASSERT_NE(common, nullptr);
  EXPECT_NE(common->find_properties("root/menu"), nullptr) << "loaded from the file named";
  auto* language = vorna::tindra::lang_property_manager();
  ASSERT_NE(language, nullptr) << "an empty name gives an empty tree";
  EXPECT_EQ(vorna::tindra::sound_host(), &app);
  // The user configuration was written at once.
  EXPECT_FALSE(testing_support::TempDir::read(config_paths().user).empty());
}

// Each case builds a fresh application, so nothing carries over between cases. The rows separate
// three outcomes. A key while the layout editor is shown is not queued for the screens, but the
// framework still keeps its copy. Application message 0x8001 is queued by the toolkit only. A
// close that is not allowed reaches nobody.
TEST_F(ToolkitApp, WindowProcedureStandsInFrontOfTheFrameworks) {
  struct Case {
    const char* what;
    uint32_t message;
    uintptr_t wparam;
    bool editor_shown;
    bool closable;
    bool queued;         // waits for the next step
    bool at_once;        // reached the screen system during the call
    bool framework_saw;  // the framework queued its own copy
  };
  const Case cases[] = {
      {"mouse move", WM_MOUSEMOVE, 0, false, true, true, false, true},
      {"button", WM_LBUTTONDOWN, 1, false, true, true, false, true},
      {"key", WM_KEYDOWN, 'A', false, true, true, false, true},
      {"character", WM_CHAR, 'a', false, true, true, false, true},
      {"application message", 0x8001, 0, false, true, true, false, false},
      {"paint", WM_PAINT, 0, false, true, false, false, false},
      {"hover", WM_MOUSEHOVER, 0, false, true, false, true, false},
      {"key while the layout editor is shown", WM_KEYDOWN, 'A', true, true, false, false, true},
      {"hover while the layout editor is shown", WM_MOUSEHOVER, 0, true, true, false, false, false},
      {"close that may not happen", WM_CLOSE, 0, false, false, false, false, false},
      {"close", WM_CLOSE, 0, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_app_config("use_visual_property_holders=\"true\"");
    ToolkitTestApp app;
    start(app);
    app.closable = c.closable;
    if (c.editor_shown) app.layout_editor().activate();
    // Drops whatever the framework deferred during start-up, so only the message sent below is
    // counted.
    app.mDeferredMessages.clear();
    // make_lparam(10, 20) packs a position of 10, 20 into the message's lparam.
    app.mMainWindow->send(c.message, c.wparam, make_lparam(10, 20));
    EXPECT_EQ(queued(app).size(), c.queued ? 1u : 0u);
    EXPECT_EQ(app.screens->messages.size(), c.at_once ? 1u : 0u);
    const std::vector<uint32_t> framework = framework_queued(app);
    EXPECT_EQ(std::count(framework.begin(), framework.end(), c.message) > 0, c.framework_saw);
  }
}

// dt="0.01" makes a 10 ms step, and the clock moves exactly that far. One DoUpdateFrames therefore
// runs one tick, which hands both messages over in the order sent and empties the queue.
TEST_F(ToolkitApp, QueuedInputReachesTheScreensAtTheNextStepInOrder) {
  write_app_config("dt=\"0.01\"");
  ToolkitTestApp app;
  start(app);
  app.mMainWindow->send(WM_KEYDOWN, 'A', 1);
  app.mMainWindow->send(WM_CHAR, 'a', 1);
  EXPECT_TRUE(app.screens->messages.empty()) << "nothing before the step";
  mClock.advance_ms(10);
  app.DoUpdateFrames();
  ASSERT_EQ(app.screens->messages.size(), 2u);
  EXPECT_EQ(app.screens->messages[0].message, WM_KEYDOWN);
  EXPECT_EQ(app.screens->messages[1].message, WM_CHAR);
  EXPECT_TRUE(queued(app).empty());
}

// The first update must leave the program running. The test app's none_left flag then stands for
// there being no screen left.
TEST_F(ToolkitApp, TickEndsTheProgramWhenNoScreenIsLeft) {
  ToolkitTestApp app;
  start(app);
  app.DoUpdateFrames();
  EXPECT_FALSE(app.mShutdown);
  app.none_left = true;
  app.DoUpdateFrames();
  EXPECT_TRUE(app.mShutdown);
}

// Without the developer setting nothing changes, even full screen. With it, the key shows the
// property window and a full-screen program ends up in a window.
TEST_F(ToolkitApp, PropertyWindowKeyActsOnlyWithThePlugIn) {
  struct Case {
    const char* what;
    bool plug_in;
    bool windowed;
    bool shown_after;
    bool windowed_after;
  };
  const Case cases[] = {
      {"developer tools off, full screen", false, false, false, false},
      {"developer tools off, in a window", false, true, false, true},
      {"developer tools on, in a window", true, true, true, true},
      {"developer tools on, full screen", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The library lies beside the program in every case; the developer setting decides.
    PropertyWindowBesideProgram plug_in;
    write_app_config(c.plug_in ? "use_visual_property_holders=\"true\"" : "");
    ToolkitTestApp app;
    app.mIsWindowed = c.windowed;
    start(app);
    // The framework's update waits for its frame by sleeping, which moves the fake clock.
    app.mAllowSleep = true;
    // The key is sent during the window procedure. Only the UpdateApp call that follows can apply
    // the switch to a window.
    app.mMainWindow->send(WM_KEYDOWN, 0x78, 1);
    // The switch to a window waits for the next update, outside the window's own procedure.
    app.UpdateApp();
    EXPECT_EQ(app.mIsWindowed, c.windowed_after);
    EXPECT_EQ(plug_in.shown(), c.shown_after);
  }
}

// The window is shown, moved to 120, 80, and a property is changed. Pressing the key again hides
// the window. Hiding must store "120; 80" under AppPos and write the new colour into the
// properties file.
TEST_F(ToolkitApp, HidingThePropertyWindowKeepsThePositionAndSavesTheProperties) {
  write_app_config("save_window_pos=\"true\" use_visual_property_holders=\"true\"");
  mData.write("props/properties.xml", "<root>\n<menu color=\"1; 2; 3\"/>\n</root>\n");
  PropertyWindowBesideProgram plug_in;
  ToolkitTestApp app;
  app.set_common_properties_file(mData.file("props/properties.xml"));
  start(app);
  app.mMainWindow->send(WM_KEYDOWN, 0x78, 1);
  ASSERT_TRUE(plug_in.shown());
  app.mMainWindow->move(120, 80);
  vorna::tindra::common_property_manager()
      ->find_properties("root/menu")
      ->find_property("color")
      ->set_value("4; 5; 6");
  app.mMainWindow->send(WM_KEYDOWN, 0x78, 1);
  EXPECT_FALSE(plug_in.shown());
  // size passes the buffer's capacity in. The string is then built from the value size holds after
  // the call.
  int type = 0;
  uint8_t bytes[255];
  int size = sizeof bytes;
  ASSERT_TRUE(app.ReadRegistryValue("AppPos", &type, bytes, &size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), "120; 80");
  EXPECT_NE(testing_support::TempDir::read(mData.file("props/properties.xml")).find("4; 5; 6"),
            std::string::npos);
}

// The cases run in order on one application, so a text that cannot be read leaves the position
// from the case before: "oops" and "" both stay at 120, 80. "7 9" moves the window, so a space
// alone is accepted as a separator here. The window's size never changes.
TEST_F(ToolkitApp, KeptWindowPositionMovesTheWindowAndBadTextChangesNothing) {
  struct Case {
    const char* text;
    int x, y;
  };
  ToolkitTestApp app;
  start(app);
  app.mMainWindow->move(300, 200);
  const WindowRect before = app.mMainWindow->frame_rect();
  const Case cases[] = {{"120; 80", 120, 80}, {"oops", 120, 80}, {"", 120, 80}, {"7 9", 7, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.WriteRegistryString("AppPos", c.text);
    app.restore_window_position();
    const WindowRect after = app.mMainWindow->frame_rect();
    EXPECT_EQ(after.x, c.x);
    EXPECT_EQ(after.y, c.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
  }
}

// Control is sent as a key down with no key up, so it is still held when 'H' arrives. The visual
// holders flag must follow the editor's state.
TEST_F(ToolkitApp, LayoutEditorKeyNeedsControlAndAPublishedEditor) {
  struct Case {
    const char* what;
    bool published;
    bool control;
    bool shown_after;
  };
  const Case cases[] = {
      {"published, Control held", true, true, true},
      {"published, no Control", true, false, false},
      {"not published", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_app_config(c.published ? "use_visual_property_holders=\"true\"" : "");
    ToolkitTestApp app;
    start(app);
    if (c.control) app.mMainWindow->send(WM_KEYDOWN, VK_CONTROL, 1);
    app.mMainWindow->send(WM_KEYDOWN, 'H', 1);
    EXPECT_EQ(app.layout_editor().is_active(), c.shown_after);
    EXPECT_EQ(vorna::tindra::visual_holders_active(), c.shown_after);
  }
  // Each case's application is destroyed at the end of its iteration. Once the last one is gone,
  // no visual holders manager may remain published.
  EXPECT_EQ(vorna::tindra::get_visual_holders_manager(), nullptr) << "unpublished at the end";
}

}  // namespace
