#pragma once
// A static control showing one line of text through a string spot placed at (0, 0), cut at the
// spot's width. A named one reads its text, font and colour from the skin at its name; the spot
// starts with the control's size. Once the control is resized, the spot takes the size of its
// current text instead, so that text shows whole.
#include <memory>
#include <string>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicStatic.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {

class StringSpot;

class StaticString : public BasicStatic {
 public:
  StaticString();
  explicit StaticString(Control* parent);
  StaticString(Control* parent, const std::string& name);
  ~StaticString() override;

  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  // The spot takes its own text size, whatever the request.
  void adjust_dimensions(math::Dimensions2<int>& requested) override;
  void on_dimensions_changed() override {}

  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  void set_font(Lark::Font* font);
  void set_color(const Lark::Color& color);
  math::Dimensions2<int> text_dimensions() const;
  // The spot is centred on x = the control's width / 2, keeping its y.
  void center();
  StringSpot& spot() const;

 private:
  void read_skin(const std::string& name);

  std::unique_ptr<StringSpot> spot_;
};

}  // namespace vorna::tindra
