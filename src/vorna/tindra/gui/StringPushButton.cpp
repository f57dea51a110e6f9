/*
 * Draws a single-line text button whose style is read from the main skin. Each setter renders the
 * state images again at once. rebuild() sizes every image to the label's text width and the font's
 * height, draws the text at the font's ascent, makes the selected image by scaling the active one,
 * and resizes the control to match. The state callbacks only switch which image on_draw shows.
 */
#include "vorna/tindra/gui/StringPushButton.h"

#include "lark/Matrix3.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

// The last member, count, sizes the image array and bounds image_of_state.
enum StringPushButtonState : int { normal, active, selected, disabled, count };

// A w by h image with the label drawn at the baseline.
std::unique_ptr<Lark::MemoryImage> render_label(const std::wstring& label, Lark::Font* font,
                                                const Lark::Color& color, int w, int h,
                                                int baseline) {
  auto image = std::make_unique<Lark::MemoryImage>();
  image->Create(w, h);
  Lark::Graphics g(image.get());
  g.SetFont(font);
  g.SetColor(color);
  g.DrawString(label, 0, baseline);
  return image;
}

}  // namespace

struct StringPushButton::Impl {
  std::unique_ptr<Lark::MemoryImage> images[count];
  Lark::Image* current = nullptr;
  Lark::Font* font = nullptr;
  Lark::Font* active_font = nullptr;
  Lark::Font* disabled_font = nullptr;
  Lark::Color color{0, 0, 0, 255};
  Lark::Color active_color{0, 0, 0, 255};
  Lark::Color disabled_color{0, 0, 0, 255};
  float select_scale = 0.95f;
  std::wstring label;
};

// Starts with no font, so rebuild renders nothing and the button has no images until a normal font
// is set.
StringPushButton::StringPushButton(Control* parent)
    : BasicButton(parent, ""), impl_(std::make_unique<Impl>()) {
  use_own_cursor();
}

StringPushButton::StringPushButton(Control* parent, const std::string& path)
    : BasicButton(parent, path), impl_(std::make_unique<Impl>()) {
  use_own_cursor();
  // load_style only stores fields, so one rebuild follows it.
  load_style(path);
  rebuild();
}

// Without a main skin, the button stays empty. Each setter call below renders again. The label
// comes from label_path + "/@label", whereas the path constructor reads the text at the path
// itself.
StringPushButton::StringPushButton(Control* parent, const std::string& path,
                                   const std::string& style_path, const std::string& label_path)
    : BasicButton(parent, path), impl_(std::make_unique<Impl>()) {
  use_own_cursor();
  Skin* main = skin();
  if (main == nullptr) return;
  set_position(main->get_position(path));
  set_font(main->font(style_path + "/font"));
  set_active_font(main->find_font(style_path + "/active_font"));
  set_disabled_font(main->find_font(style_path + "/disabled_font"));
  set_color(main->get_color(style_path + "/normal"));
  set_active_color(main->get_color(style_path + "/active"));
  set_disabled_color(main->get_color(style_path + "/disabled"));
  if (main->value_exist(style_path, "on_select_scale")) {
    set_select_scale(main->get_float(style_path, "on_select_scale"));
  }
  set_label(main->get_text(label_path + "/@label"));
}

// Builds the button with a null parent.
StringPushButton::StringPushButton(const std::string& path, const std::string& style_path,
                                   const std::string& label_path)
    : StringPushButton(nullptr, path, style_path, label_path) {}

StringPushButton::~StringPushButton() = default;

// Writes the fields directly without rendering; the caller must call rebuild. The select scale
// keeps 0.95 when the style has no "on_select_scale".
void StringPushButton::load_style(const std::string& path) {
  Skin* main = skin();
  if (main == nullptr) return;
  impl_->font = main->font(path + "/font");
  impl_->active_font = main->find_font(path + "/active_font");
  impl_->disabled_font = main->find_font(path + "/disabled_font");
  impl_->color = main->get_color(path + "/normal");
  impl_->active_color = main->get_color(path + "/active");
  impl_->disabled_color = main->get_color(path + "/disabled");
  if (main->value_exist(path, "on_select_scale")) {
    impl_->select_scale = main->get_float(path, "on_select_scale");
  }
  impl_->label = main->get_text(path);
}

// Example: a label 120 wide in a font 24 high with ascent 18 gives four 120 by 24 images with the
// text drawn at y 18. With no normal font, nothing changes.
void StringPushButton::rebuild() {
  Impl& s = *impl_;
  Lark::Font* font = s.font;
  if (font == nullptr) return;
  const int w = font->TextWidth(s.label);
  const int h = font->GetHeight();
  const int baseline = font->Ascent();
  s.images[normal] = render_label(s.label, font, s.color, w, h, baseline);
  // Missing active or disabled fonts fall back to the normal font.
  s.images[active] = render_label(s.label, s.active_font != nullptr ? s.active_font : font,
                                  s.active_color, w, h, baseline);
  s.images[disabled] = render_label(s.label, s.disabled_font != nullptr ? s.disabled_font : font,
                                    s.disabled_color, w, h, baseline);
  auto scaled = std::make_unique<Lark::MemoryImage>();
  scaled->Create(w, h);
  {
    Lark::Graphics g(scaled.get());
    Lark::Transform2D transform;
    transform.Scale(s.select_scale, s.select_scale);
    g.DrawImageWithTransform(s.images[active].get(), transform, static_cast<float>(w) * 0.5f,
                             static_cast<float>(h) * 0.5f);
  }
  s.images[selected] = std::move(scaled);
  // The control always takes the text's size, so every rebuild resizes the button.
  set_dimensions({w, h});
  // After a rebuild the normal image is shown until the next state callback.
  s.current = s.images[normal].get();
  mark_dirty();
}

void StringPushButton::set_font(Lark::Font* font) {
  impl_->font = font;
  rebuild();
}

void StringPushButton::set_active_font(Lark::Font* font) {
  impl_->active_font = font;
  rebuild();
}

void StringPushButton::set_disabled_font(Lark::Font* font) {
  impl_->disabled_font = font;
  rebuild();
}

void StringPushButton::set_color(const Lark::Color& color) {
  impl_->color = color;
  rebuild();
}

void StringPushButton::set_active_color(const Lark::Color& color) {
  impl_->active_color = color;
  rebuild();
}

void StringPushButton::set_disabled_color(const Lark::Color& color) {
  impl_->disabled_color = color;
  rebuild();
}

void StringPushButton::set_select_scale(float scale) {
  impl_->select_scale = scale;
  rebuild();
}

void StringPushButton::set_label(const std::wstring& label) {
  impl_->label = label;
  rebuild();
}

const std::wstring& StringPushButton::label() const { return impl_->label; }
Lark::Image* StringPushButton::current_image() const { return impl_->current; }

Lark::Image* StringPushButton::image_of_state(int state_index) const {
  // Returns null outside 0..3, and for states not yet rendered.
  if (state_index < 0 || state_index >= count) return nullptr;
  return impl_->images[state_index].get();
}

void StringPushButton::on_draw(Lark::Graphics* g) {
  Lark::Image* image = impl_->current;
  // A disabled button shows its disabled image; the image is drawn at the control's corner.
  if (!is_enabled() && impl_->images[disabled]) image = impl_->images[disabled].get();
  if (image != nullptr) g->DrawImage(image, 0, 0);
}

void StringPushButton::show(int state) {
  // No range check; callers pass state values only.
  impl_->current = impl_->images[state].get();
  mark_dirty();
}

void StringPushButton::on_selected() {
  BasicButton::on_selected();
  show(selected);
}

void StringPushButton::on_deselected() {
  BasicButton::on_deselected();
  // Leaving the selected state returns to the active image while still active.
  show(is_active() ? active : normal);
}

void StringPushButton::on_activated() {
  BasicButton::on_activated();
  // A selected button keeps its selected image when it becomes active.
  show(is_selected() ? selected : active);
}

void StringPushButton::on_deactivated() {
  BasicButton::on_deactivated();
  show(normal);
}

}  // namespace vorna::tindra
