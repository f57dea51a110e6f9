/*
 * Draws a push button from four state images and stretches the current one over the button's size.
 * The image switches as the base button reports selection and activation, and each switch marks
 * the button to be drawn again.
 */
#include "vorna/tindra/gui/ImagePushButton.h"

#include "lark/graphics/Graphics.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

ImagePushButton::ImagePushButton() = default;

ImagePushButton::ImagePushButton(Control* parent, const std::string& path)
    : BasicButton(parent, path) {
  Skin* main = skin();
  // An empty path or a missing skin leaves every image null for the caller to set later.
  if (path.empty() || main == nullptr) return;
  normal_ = main->find_image(path + "/normal");
  active_ = main->find_image(path + "/active");
  selected_ = main->find_image(path + "/selected");
  disabled_ = main->find_image(path + "/disabled");
  current_ = normal_;
}

ImagePushButton::~ImagePushButton() = default;

void ImagePushButton::set_normal_image(Lark::Image* image) {
  normal_ = image;
  // Unlike the other setters, this one also replaces the image shown now, though without marking
  // the button dirty.
  current_ = image;
}

void ImagePushButton::on_draw(Lark::Graphics* g) {
  // The disabled image is used only when it exists; otherwise a disabled button keeps its current
  // image.
  Lark::Image* image = !is_enabled() && disabled_ != nullptr ? disabled_ : current_;
  if (image == nullptr) return;
  const math::Dimensions2<int> size = dimensions();
  g->DrawImage(image, 0, 0, size.width, size.height);
}

void ImagePushButton::show(Lark::Image* image) {
  current_ = image;
  mark_dirty();
}

void ImagePushButton::on_selected() {
  BasicButton::on_selected();
  show(selected_);
}

void ImagePushButton::on_deselected() {
  BasicButton::on_deselected();
  // Deselection while still active returns to the active image; otherwise the button shows the
  // normal one.
  show(is_active() ? active_ : normal_);
}

void ImagePushButton::on_activated() {
  BasicButton::on_activated();
  show(is_selected() ? selected_ : active_);
}

void ImagePushButton::on_deactivated() {
  BasicButton::on_deactivated();
  show(normal_);
}

}  // namespace vorna::tindra
