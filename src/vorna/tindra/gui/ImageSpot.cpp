/*
 * Draws one image inside a spot, held either as a raw pointer or through a shared pointer that
 * keeps it alive. Drawing places the image at the spot's corner or centres it, and scales it about
 * its centre when the scale is not 1. For a colour other than opaque white, it sets the graphics
 * colour and tint for the draw and restores both afterwards.
 */
#include "vorna/tindra/gui/ImageSpot.h"

#include <algorithm>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"

namespace vorna::tindra {

ImageSpot::ImageSpot() = default;
ImageSpot::~ImageSpot() = default;

void ImageSpot::on_dimensions_changed() {}

void ImageSpot::set_image(Lark::Image* image) {
  image_ = image;
  // Dropping the shared owner may free an image that was set earlier in the shared form.
  owner_.reset();
}

void ImageSpot::set_image(const boost::shared_ptr<Lark::Image>& image) {
  image_ = image.get();
  owner_ = image;
}

math::Dimensions2<int> ImageSpot::image_dimensions() const {
  if (image_ == nullptr) return {};
  return {image_->GetWidth(), image_->GetHeight()};
}

void ImageSpot::set_source_rect(const Lark::Rect& rect) {
  source_rect_ = rect;
  has_source_rect_ = true;
}

Lark::Rect ImageSpot::source_rect() const {
  if (has_source_rect_) return source_rect_;
  const math::Dimensions2<int> size = image_dimensions();
  return {0, 0, size.width, size.height};
}

void ImageSpot::on_draw(Lark::Graphics* g) {
  if (image_ == nullptr) return;
  const int iw = image_->GetWidth();
  const int ih = image_->GetHeight();
  int x = left();
  int y = top();
  if (centered_) {
    // Centring uses integer halves: a 100-wide spot and a 30-wide image put the image 35 pixels
    // in. An image larger than the spot gets a negative offset.
    x = left() + (width() - iw) / 2;
    y = top() + (height() - ih) / 2;
  }
  const bool tint = color_ != Lark::Color(255, 255, 255, 255);
  const Lark::Color old_color = g->GetColor();
  const bool old_tint = g->GetTintImages();
  if (tint) {
    g->SetColor(color_);
    g->SetTintImages(true);
  }
  // The source is clipped to the spot's size from the image's corner; the stored source rectangle
  // plays no part in drawing.
  const Lark::Rect source(0, 0, std::min(width(), iw), std::min(height(), ih));
  if (scale_ == 1.0f) {
    g->DrawImageFlipped(image_, x, y, source, mirrored_);
  } else {
    const float s = scale_;
    // Keeps the scaled image centred where the unscaled one sat. At scale 0.5, a 40-pixel image
    // becomes int(0.5*40+0.5)=20 wide and is shifted int(0.5*40*0.5+0.5)=10 pixels right.
    const Lark::Rect dest(x + int((1 - s) * float(iw) * 0.5f + 0.5f),
                          y + int((1 - s) * float(ih) * 0.5f + 0.5f), int(s * float(iw) + 0.5f),
                          int(s * float(ih) + 0.5f));
    g->DrawImageFlipped(image_, dest, source, mirrored_);
  }
  if (tint) {
    g->SetColor(old_color);
    g->SetTintImages(old_tint);
  }
}

}  // namespace vorna::tindra
