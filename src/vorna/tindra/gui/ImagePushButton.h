#pragma once
// A push button drawn from one skin image per state: "<path>/normal", "/active", "/selected"
// and "/disabled" (a missing image leaves that state blank). The image is stretched to the
// button's size.
#include <string>

#include "vorna/tindra/gui/BasicButton.h"

namespace vorna::tindra {

class ImagePushButton : public BasicButton {
 public:
  ImagePushButton();
  ImagePushButton(Control* parent, const std::string& path);
  ~ImagePushButton() override;

  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  // The image drawn now.
  Lark::Image* current_image() const { return current_; }
  // Also makes it the current image.
  void set_normal_image(Lark::Image* image);
  void set_active_image(Lark::Image* image) { active_ = image; }
  void set_selected_image(Lark::Image* image) { selected_ = image; }
  void set_disabled_image(Lark::Image* image) { disabled_ = image; }
  Lark::Image* normal_image() const { return normal_; }
  Lark::Image* active_image() const { return active_; }
  Lark::Image* selected_image() const { return selected_; }
  Lark::Image* disabled_image() const { return disabled_; }

 private:
  void show(Lark::Image* image);

  Lark::Image* normal_ = nullptr;
  Lark::Image* active_ = nullptr;
  Lark::Image* selected_ = nullptr;
  Lark::Image* disabled_ = nullptr;
  Lark::Image* current_ = nullptr;
};

}  // namespace vorna::tindra
