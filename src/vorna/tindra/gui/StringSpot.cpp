/*
 * Caches one line of text as an image and draws that image instead of the text. Text and font
 * setters recompute the cache size and drop the image, while the colour setter drops only the
 * image. on_draw creates the image again when it is missing, then draws it clipped to the spot's
 * width, or whole and rotated.
 */
#include "vorna/tindra/gui/StringSpot.h"

#include <algorithm>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"

namespace vorna::tindra {

namespace {
constexpr int kMargin = 10;
}

StringSpot::StringSpot() = default;
StringSpot::~StringSpot() = default;

void StringSpot::drop_cache() {
  cache_size_ = {};
  // The size is computed only with both a font and text; for a text 50 pixels wide it is 70 by the
  // font's height.
  if (font_ != nullptr && !text_.empty())
    cache_size_ = {font_->TextWidth(text_) + 2 * kMargin, font_->GetHeight()};
  cache_.reset();
}

void StringSpot::set_text(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  drop_cache();
}

void StringSpot::set_font(Lark::Font* font) {
  if (font == font_) return;
  font_ = font;
  drop_cache();
}

void StringSpot::set_color(const Lark::Color& color) {
  color_ = color;
  cache_.reset();
}

void StringSpot::on_draw(Lark::Graphics* g) {
  if (text_.empty() || font_ == nullptr) return;
  if (!cache_) {
    cache_ = std::make_unique<Lark::MemoryImage>();
    cache_->Create(cache_size_.width, cache_size_.height);
    Lark::Graphics cache_g(cache_.get());
    // The text starts kMargin pixels in, with its baseline at the font's ascent.
    font_->DrawString(&cache_g, kMargin, font_->Ascent(), text_, color_,
                      Lark::Rect(0, 0, font_->TextWidth(text_), font_->GetHeight()));
  }
  // Only as much of the cache as the spot is wide is drawn: a spot 40 wide over a 70-wide cache
  // shows columns 0 to 39.
  const Lark::Rect source(0, 0, std::min(width(), cache_->GetWidth()), cache_->GetHeight());
  const int x = centered_ ? left() - source.mWidth / 2 : left();
  // A rotated spot draws the whole cache, pivoting on its centre, and ignores the width limit
  // above.
  if (angle_ != 0) {
    g->DrawImageWithRotation(cache_.get(), x, top(), angle_, cache_->GetWidth() / 2,
                             cache_->GetHeight() / 2);
  } else {
    g->DrawImage(cache_.get(), x, top(), source);
  }
}

}  // namespace vorna::tindra
