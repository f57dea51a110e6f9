#pragma once
// Shared pieces of the toolkit's screen and control tests: a widget manager of 800 by 600 on a
// recording application with the toolkit's screen system over it, the window messages the
// application would queue, and a control that logs both delivery phases.
#include <functional>
#include <string>
#include <vector>

#include "lark/widgets/WidgetManager.h"
#include "support/lark/widgets/WidgetTestSupport.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"

namespace testing_support {

using Log = std::vector<std::string>;

// The lparam of a mouse message at (x, y).
inline int32_t at(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}

enum : uint32_t {
  kKeyDown = 0x100,
  kKeyUp = 0x101,
  kMouseMove = 0x200,
  kLeftDown = 0x201,
  kLeftUp = 0x202,
  kLeftDoubleClick = 0x203,
  kRightDown = 0x204,
  kMouseHover = 0x2A1,
};

// The event's kind as the logs name it.
inline std::string event_name(const vorna::tindra::events::Event& e) {
  using namespace vorna::tindra;
  if (dynamic_cast<const PositionEvent*>(&e) != nullptr) return "move";
  if (dynamic_cast<const SelectPressEvent*>(&e) != nullptr) return "press";
  if (dynamic_cast<const SelectReleaseEvent*>(&e) != nullptr) return "release";
  if (dynamic_cast<const OpenEvent_*>(&e) != nullptr) return "open";
  if (dynamic_cast<const KeyPressEvent*>(&e) != nullptr) return "key";
  if (dynamic_cast<const KeyReleaseEvent*>(&e) != nullptr) return "key-up";
  return "other";
}

// A control that logs "tag:filter <event>" and "tag:process <event> [taken]" (taken: another
// control handled it first); it accepts when `accepts` and reports handled when `handles`.
class PhaseControl : public vorna::tindra::Control {
 public:
  PhaseControl(Log* log, std::string tag, vorna::tindra::Control* parent,
               vorna::math::Point2<int> position, vorna::math::Dimensions2<int> size)
      : Control(parent, "", vorna::tindra::kLangPropertyManagerId),
        log_(log),
        tag_(std::move(tag)) {
    set_position(position);
    set_dimensions(size);
  }

  vorna::tindra::events::AcceptResult on_filter_event(
      const vorna::tindra::events::Event& e) override {
    log_->push_back(tag_ + ":filter " + event_name(e));
    return vorna::tindra::events::AcceptResult().set(accepts);
  }
  vorna::tindra::events::HandleResult on_process_event(
      const vorna::tindra::events::Event& e) override {
    log_->push_back(tag_ + ":process " + event_name(e) + (e.processed_by() ? " taken" : ""));
    if (on_process) on_process(e);
    return vorna::tindra::events::HandleResult().set(handles);
  }

  bool accepts = true;
  bool handles = false;
  std::function<void(const vorna::tindra::events::Event&)> on_process;

 private:
  Log* log_;
  std::string tag_;
};

// The widget manager, the screen system over it, and 800 by 600 as the logical screen.
struct ScreenFixture {
  ScreenFixture() {
    manager.mWidth = 800;
    manager.mHeight = 600;
    app.mWidth = 800;
    app.mHeight = 600;
    vorna::tindra::set_screen_dimensions(800, 600);
  }
  ~ScreenFixture() { manager.RemoveAllWidgets(false, false); }
  ScreenFixture(const ScreenFixture&) = delete;
  ScreenFixture& operator=(const ScreenFixture&) = delete;

  void send(uint32_t message, uint32_t wparam, int32_t lparam) {
    system.process_message(message, wparam, lparam);
  }
  void move(int x, int y) { send(kMouseMove, 0, at(x, y)); }
  void press(int x, int y) { send(kLeftDown, 1, at(x, y)); }
  void release(int x, int y) { send(kLeftUp, 0, at(x, y)); }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }

  Lark::testing::RecordingApp app;
  Lark::WidgetManager manager{&app};
  vorna::tindra::ScreenSystem system{&manager, nullptr};
};

}  // namespace testing_support
