/*
 * Shows one image through an owned image spot. Named controls load from the skin by key: an image
 * file entry at the key comes first, else the resource image found by the key, and the spot then
 * takes the control's dimensions. set_key reloads, resizes pass to the spot, and set_image resizes
 * the control to the image.
 */
#include "vorna/tindra/gui/StaticImage.h"

#include "lark/graphics/Image.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

StaticImage::StaticImage() : spot_(std::make_unique<ImageSpot>()) {}

StaticImage::StaticImage(Control* parent)
    : BasicStatic(parent, "", kLangPropertyManagerId), spot_(std::make_unique<ImageSpot>()) {}

StaticImage::StaticImage(const std::string& name, const std::string& manager_id)
    : BasicStatic(name, manager_id), key_(name), spot_(std::make_unique<ImageSpot>()) {
  load();
}

StaticImage::StaticImage(Control* parent, const std::string& name, const std::string& manager_id)
    : BasicStatic(parent, name, manager_id), key_(name), spot_(std::make_unique<ImageSpot>()) {
  load();
}

StaticImage::~StaticImage() = default;

void StaticImage::load() {
  Skin* main = skin();
  // With an empty key or no skin, the current image stays untouched.
  if (key_.empty() || main == nullptr) return;
  boost::shared_ptr<Lark::Image> file;
  // The key counts as an image file only when it has a "path" value. A file that yields an empty
  // pointer falls through to the resource lookup.
  if (main->value_exist(key_, "path")) file = main->get_image_by_key(key_);
  if (file) {
    spot_->set_image(file);
  } else {
    spot_->set_image(main->find_image(key_));
  }
  // Loading never resizes the control; the spot takes the control's current size rather than the
  // image's.
  spot_->set_dimensions(dimensions());
}

void StaticImage::on_draw(Lark::Graphics* g) { spot_->draw(g); }
void StaticImage::on_dimensions_changed() { spot_->set_dimensions(dimensions()); }

void StaticImage::set_image(Lark::Image* image) {
  spot_->set_image(image);
  if (image != nullptr) set_dimensions({image->GetWidth(), image->GetHeight()});
}

void StaticImage::set_image(const boost::shared_ptr<Lark::Image>& image) {
  spot_->set_image(image);
  // Only a non-empty image changes the control's size.
  if (image) set_dimensions({image->GetWidth(), image->GetHeight()});
}

Lark::Image* StaticImage::image() const { return spot_->image(); }
math::Dimensions2<int> StaticImage::image_dimensions() const { return spot_->image_dimensions(); }
void StaticImage::set_scale(float scale) { spot_->set_scale(scale); }
float StaticImage::scale() const { return spot_->scale(); }
void StaticImage::set_mirrored(bool mirrored) { spot_->set_mirrored(mirrored); }
bool StaticImage::is_mirrored() const { return spot_->is_mirrored(); }
const std::string& StaticImage::key() const { return key_; }
ImageSpot& StaticImage::spot() const { return *spot_; }

void StaticImage::set_key(const std::string& key) {
  // The same key does not reload, so an image set directly through set_image survives a repeated
  // set_key with the current key.
  if (key == key_) return;
  key_ = key;
  load();
}

}  // namespace vorna::tindra
