#pragma once
// A static control showing wrapped multi-line text through a text spot placed at (0, 0). A
// named one reads its size, text, font and colour from the skin at its name; the game changes
// them afterwards. The typing effect (shown characters growing step by step, the next ones
// fading in) is complete but has no update hook of its own: the owner calls update_typing.
#include <memory>
#include <string>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicStatic.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {

class TextSpot;

// When on, named static texts made from then on bind "font" (a font id) and "color" of their
// name's properties to their spot through a property holder of their own, instead of reading
// the skin; the spot and the control then take the holder's size. Off at start.
void set_static_text_property_holders(bool on);
bool static_text_property_holders();

class StaticText : public BasicStatic {
 public:
  StaticText();
  explicit StaticText(Control* parent);
  StaticText(Control* parent, const std::string& name);
  ~StaticText() override;

  void on_draw(Lark::Graphics* g) override;
  // The spot takes the requested size (the request itself stands).
  void adjust_dimensions(math::Dimensions2<int>& requested) override;

  // Restarts the typing effect when it is on.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  void set_font(Lark::Font* font);
  void set_color(const Lark::Color& color);
  TextSpot& spot() const;
  // Lays the text out within the control's width and takes its size.
  void fit_to_text();

  // Characters per step and seconds per step; 0 seconds turns the effect off.
  void set_typing_effect(int characters_per_step, float step_seconds);
  void update_typing(float dt);
  void restart_typing();
  bool all_characters_shown() const;
  void show_all_characters();

 private:
  void read_skin(const std::string& name);
  void bind_properties(const std::string& name);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra
