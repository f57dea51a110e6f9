#pragma once
// A static control showing one image through an image spot. A named one loads the image of
// its key (the name): the skin's image file at the key, else the resource image with the key as
// its id. set_image sizes the control to the image; loading by key does not.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/BasicStatic.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {

class ImageSpot;

class StaticImage : public BasicStatic {
 public:
  StaticImage();
  explicit StaticImage(Control* parent);
  StaticImage(const std::string& name, const std::string& manager_id);
  StaticImage(Control* parent, const std::string& name, const std::string& manager_id);
  ~StaticImage() override;

  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  // The spot takes the control's size.
  void on_dimensions_changed() override;

  // A non-null image sizes the control to it; null clears the image and keeps the size.
  void set_image(Lark::Image* image);
  // The same; the spot keeps the image alive.
  void set_image(const boost::shared_ptr<Lark::Image>& image);
  Lark::Image* image() const;
  // (0, 0) without an image.
  math::Dimensions2<int> image_dimensions() const;
  void set_scale(float scale);
  float scale() const;
  void set_mirrored(bool mirrored);
  bool is_mirrored() const;
  // Reloads unless the key is the current one.
  void set_key(const std::string& key);
  const std::string& key() const;
  ImageSpot& spot() const;

 private:
  void load();

  std::string key_;
  std::unique_ptr<ImageSpot> spot_;
};

}  // namespace vorna::tindra
