#pragma once
// The pulsing "press any key" line at the end of a level: its colour swings between two
// colours, and a click or a key press anywhere marks it pressed.
//
// Properties at "root/game/press_any_key_to_continue" (language): "position" and "dimensions"
// of the text, "text_font" (a font resource id; one that names no font is ignored),
// "start_color" (white), "end_color" (black), "dp" (1.0: phase per second).
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::tindra {
class PropertySpotHolder;
}

namespace vorna::petalis {

class PressAnyKeyToContinueControl : public tindra::Control {
 public:
  // Placed at (0, 0) and sized to the parent (800 by 600 without one).
  explicit PressAnyKeyToContinueControl(tindra::Control* parent = nullptr);
  ~PressAnyKeyToContinueControl() override;

  // The phase moves by dp x dt and turns back at 0 and 1; the colour follows it.
  void update(float dt);
  bool is_pressed() const { return pressed_; }
  // Looks the font up without failing: an unknown id changes nothing.
  void set_text_font(const std::string& id);
  void set_start_color(const Lark::Color& colour) { start_ = colour; }
  void set_end_color(const Lark::Color& colour) { end_ = colour; }
  void set_dp(float dp) { dp_ = dp; }

  float phase() const { return phase_; }
  const Lark::Color& color() const { return text_.color(); }
  const tindra::TextSpot& text() const { return text_; }

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

 private:
  tindra::TextSpot text_;
  bool pressed_ = false;
  float phase_ = 0;
  float dp_ = 1.0f;
  Lark::Color start_{255, 255, 255};
  Lark::Color end_{0, 0, 0};
  std::unique_ptr<tindra::PropertySpotHolder> holder_;
};

}  // namespace vorna::petalis
