/*
 * Draws a check button from two sets of four state images, one unchecked and one checked. The
 * current image switches as the base button reports selection and activation. A deselection while
 * the button is still active counts as a completed click and flips the checked state through
 * set_checked, which picks the resting image and calls the check function.
 */
#include "vorna/tindra/gui/ImageCheckButton.h"

#include "lark/graphics/Graphics.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {
constexpr const char* kStateNames[] = {"normal", "active", "selected", "disabled"};
}

ImageCheckButton::ImageCheckButton(Control* parent, const std::string& path)
    : BasicButton(parent, path) {
  Skin* main = skin();
  // Without a skin, all images stay null and nothing is drawn until the setters supply them.
  if (main == nullptr) return;
  for (int i = 0; i < count; ++i) {
    plain_[i] = main->find_image(path + "/" + kStateNames[i]);
    checked_images_[i] = main->find_image(path + "/checked-" + kStateNames[i]);
  }
  // The button starts unchecked, showing the plain normal image.
  current_ = plain_[normal];
}

ImageCheckButton::~ImageCheckButton() = default;

void ImageCheckButton::on_draw(Lark::Graphics* g) {
  Lark::Image* image = current_;
  if (!is_enabled()) {
    // A disabled button shows the disabled image of its checked state when there is one; otherwise
    // it keeps the current image.
    Lark::Image* off = checked_ ? checked_images_[disabled] : plain_[disabled];
    if (off != nullptr) image = off;
  }
  if (image != nullptr) g->DrawImage(image, 0, 0);
}

void ImageCheckButton::on_selected() {
  BasicButton::on_selected();
  current_ = checked_ ? checked_images_[selected] : plain_[selected];
  mark_dirty();
}

void ImageCheckButton::on_deselected() {
  BasicButton::on_deselected();
  // Still active at deselection completes the click. set_checked then picks the active image of
  // the new state; otherwise the button rests on its normal image.
  if (is_active()) {
    set_checked(!checked_);
  } else {
    current_ = checked_ ? checked_images_[normal] : plain_[normal];
  }
  mark_dirty();
}

void ImageCheckButton::on_activated() {
  BasicButton::on_activated();
  Lark::Image* const* set = checked_ ? checked_images_ : plain_;
  // Activation while selected keeps the pressed image of the current set.
  current_ = is_selected() ? set[selected] : set[active];
  mark_dirty();
}

void ImageCheckButton::on_deactivated() {
  BasicButton::on_deactivated();
  current_ = checked_ ? checked_images_[normal] : plain_[normal];
  mark_dirty();
}

void ImageCheckButton::set_normal_image(Lark::Image* image) {
  plain_[normal] = image;
  if (current_ == nullptr) current_ = image;
  mark_dirty();
}

Lark::Image* ImageCheckButton::checked_image(bool is_active) const {
  return is_active ? checked_images_[active] : checked_images_[normal];
}

Lark::Image* ImageCheckButton::unchecked_image(bool is_active) const {
  return is_active ? plain_[active] : plain_[normal];
}

void ImageCheckButton::set_checked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // The resting image is chosen by the active flag even if the button is selected at this moment.
  current_ = checked ? checked_image(is_active()) : unchecked_image(is_active());
  // A screen that draws only its changes shows the new face.
  mark_dirty();
  if (check_) check_(checked);
}

}  // namespace vorna::tindra
