#pragma once
// A two-state button drawn from eight skin images under its path: "normal", "active",
// "selected", "disabled" and the same four prefixed "checked-". A completed click (a release
// over it after a press on it, or a second press on it while still selected) flips its checked
// state. Every change of its face marks it to be drawn again.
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

  // The normal image becomes the current one only while there is none.
  void set_normal_image(Lark::Image* image);
  void set_active_image(Lark::Image* image) { plain_[active] = image; }
  void set_selected_image(Lark::Image* image) { plain_[selected] = image; }
  void set_disabled_image(Lark::Image* image) { plain_[disabled] = image; }
  void set_checked_normal_image(Lark::Image* image) { checked_images_[normal] = image; }
  void set_checked_active_image(Lark::Image* image) { checked_images_[active] = image; }
  void set_checked_selected_image(Lark::Image* image) { checked_images_[selected] = image; }
  void set_checked_disabled_image(Lark::Image* image) { checked_images_[disabled] = image; }
  // The image of a resting (not selected) button for the active flag.
  Lark::Image* checked_image(bool is_active) const;
  Lark::Image* unchecked_image(bool is_active) const;

 private:
  enum Slot : int { normal, active, selected, disabled, count };

  Lark::Image* plain_[count] = {};
  Lark::Image* checked_images_[count] = {};
  Lark::Image* current_ = nullptr;
  bool checked_ = false;
  boost::function<void(bool)> check_;
};

}  // namespace vorna::tindra
