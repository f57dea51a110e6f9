#pragma once
// A push button showing a text label, rendered in advance into one image per state from a font
// and a colour per state (the active and disabled fonts fall back to the normal one). The
// selected image is the active one scaled about its centre (0.95 by default). Every setter
// renders the images again and sizes the button to the label; without a normal font nothing is
// rendered. The button drives the hand cursor itself.
#include <memory>
#include <string>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicButton.h"

namespace Lark {
class Font;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {

class StringPushButton : public BasicButton {
 public:
  explicit StringPushButton(Control* parent);
  // The style read from the skin at the path (see load_style), then one rendering.
  StringPushButton(Control* parent, const std::string& path);
  // At the skin position of the path, with the style at `style_path` (rendered after each value)
  // and the label the skin's text at `label_path` + "/@label"; the second has no parent.
  StringPushButton(Control* parent, const std::string& path, const std::string& style_path,
                   const std::string& label_path);
  StringPushButton(const std::string& path, const std::string& style_path,
                   const std::string& label_path);
  ~StringPushButton() override;

  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  void set_font(Lark::Font* font);
  void set_active_font(Lark::Font* font);
  void set_disabled_font(Lark::Font* font);
  void set_color(const Lark::Color& color);
  void set_active_color(const Lark::Color& color);
  void set_disabled_color(const Lark::Color& color);
  void set_select_scale(float scale);
  void set_label(const std::wstring& label);
  const std::wstring& label() const;
  // The normal font at "<path>/font" (an error when missing), the active and disabled fonts,
  // the three colours at "<path>/normal", "/active" and "/disabled", "on_select_scale" when
  // present, and the label as the skin's text at the path.
  void load_style(const std::string& path);

  // The image drawn now (null before anything was rendered).
  Lark::Image* current_image() const;
  Lark::Image* image_of_state(int state_index) const;

 private:
  void rebuild();
  void show(int state);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra
