#pragma once
// A framework image slider dressed from the skin: the track image (optional) and the thumb image
// (required) under its skin path, with its position and size. It is added to its parent when
// made and removed when destroyed; the player's moves reach the value callback as a whole
// percentage.
#include <string>

#include <boost/function.hpp>

#include "lark/widgets/Slider.h"

namespace vorna::tindra {

class Slidebar : public Lark::Slider {
 public:
  // A missing thumb image (skin path + "/thumb") raises the skin's error.
  Slidebar(Lark::WidgetContainer* parent, const std::string& skin_path);
  Slidebar(Lark::WidgetContainer* parent, Lark::Image* track, Lark::Image* thumb);
  ~Slidebar() override;
  Slidebar(const Slidebar&) = delete;
  Slidebar& operator=(const Slidebar&) = delete;

  // Called with the new value as a whole percentage when the player moves the slider.
  void set_value_callback(const boost::function<void(int)>& callback) { on_value_ = callback; }
  // Clamped to 0..1 by the framework.
  void set_value(float value) { SetValue(double(value)); }
  void set_percent(int percent) { SetValue(percent / 100.0); }
  // The value as a whole percentage, rounded to the nearest: a percentage set reads back as
  // itself (29 / 100.0 x 100 is a hair under 29).
  int percent() const { return to_percent(mValue); }
  static int to_percent(double value);
  const std::string& skin_path() const { return skin_path_; }

  // What the shared listener forwards.
  void on_value(double value) const;

 private:
  std::string skin_path_;
  Lark::WidgetContainer* parent_;
  boost::function<void(int)> on_value_;
};

}  // namespace vorna::tindra
