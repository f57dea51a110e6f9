#pragma once
// A two-state button drawn from eight skin images under its path: "normal", "active",
// "selected", "disabled" and the same four prefixed "checked-". A completed click (a release
// over it after a press on it, or a second press on it while still selected) flips its checked
// state.
#include <string>

#include <boost/function.hpp>

#include "vorna/tindra/gui/BasicButton.h"

namespace vorna::tindra {

class ImageCheckButton : public BasicButton {
 public:
  ImageCheckButton(Control* parent, const std::string& path);
  ~ImageCheckButton() override;

  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  bool is_checked() const { return checked_; }
  // Picks the image for the new state and calls the check function; nothing when unchanged.
  void set_checked(bool checked);
  void set_check_function(const boost::function<void(bool)>& check) { check_ = check; }
  Lark::Image* current_image() const { return current_; }

 private:
  enum Slot : int { normal, active, selected, disabled, count };

  Lark::Image* plain_[count] = {};
  Lark::Image* checked_images_[count] = {};
  Lark::Image* current_ = nullptr;
  bool checked_ = false;
  boost::function<void(bool)> check_;
};

}  // namespace vorna::tindra
