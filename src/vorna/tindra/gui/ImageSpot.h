#pragma once
// One image drawn at the spot's corner, or centred in it, optionally tinted, mirrored and scaled
// about the image's centre. The spot draws at most its own size of the image.
#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "vorna/tindra/gui/BasicSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {

class ImageSpot : public BasicSpot {
 public:
  ImageSpot();
  ~ImageSpot() override;

  void on_draw(Lark::Graphics* g) override;
  void on_dimensions_changed() override;

  // Not owned; releases an image held by the shared form.
  void set_image(Lark::Image* image);
  // Keeps the image alive while the spot shows it.
  void set_image(const boost::shared_ptr<Lark::Image>& image);
  Lark::Image* image() const { return image_; }
  // (0, 0) without an image.
  math::Dimensions2<int> image_dimensions() const;

  void set_scale(float scale) { scale_ = scale; }
  float scale() const { return scale_; }
  void set_mirrored(bool mirrored) { mirrored_ = mirrored; }
  bool is_mirrored() const { return mirrored_; }
  void set_centered(bool centered) { centered_ = centered; }
  bool is_centered() const { return centered_; }
  // A colour other than opaque white tints the image.
  void set_color(const Lark::Color& color) { color_ = color; }
  const Lark::Color& color() const { return color_; }
  // Kept for the owner; drawing always starts at the image's corner.
  void set_source_rect(const Lark::Rect& rect);
  void clear_source_rect() { has_source_rect_ = false; }
  // The rectangle set, else the whole image.
  Lark::Rect source_rect() const;

 private:
  Lark::Image* image_ = nullptr;
  boost::shared_ptr<Lark::Image> owner_;
  Lark::Rect source_rect_;
  bool has_source_rect_ = false;
  bool centered_ = false;
  Lark::Color color_{255, 255, 255, 255};
  float scale_ = 1.0f;
  bool mirrored_ = false;
};

}  // namespace vorna::tindra
