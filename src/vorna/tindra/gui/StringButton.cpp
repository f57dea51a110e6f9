/*
 * Binds a text button's look to properties of its own node and of a shared style node, where each
 * binding's updater calls one setter. Most setters only store the value and mark the state images
 * stale. rebuild() renders the label into the images for normal, active and disabled, and makes
 * the selected image from the active one. It runs at the next draw or state change, or at once for
 * a new label or refresh(). The in-place label editor keeps its own text and caret, writes each
 * change to the language text at the label key, and shows it in the label. LabelEditingLink routes
 * the layout editor's selection and key events to that editor.
 */
#include "vorna/tindra/gui/StringButton.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/Matrix3.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Widget.h"
#include "platform/Text.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/PropertyValueSelecter.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/WindowSize.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

namespace {

// Indexes Impl::images and Impl::colors. The selected image is scaled from the active image rather
// than drawn with a colour of its own.
enum State { kNormal = 0, kActive = 1, kSelected = 2, kDisabled = 3 };
// Default for the style's "sound_path" binding.
constexpr const char* kDefaultSoundPath = "data/sounds/buttons/simple_button_%state%";
// Default for each of the style's three colour bindings.
const Lark::Color kStringButtonOpaqueWhite(255, 255, 255, 255);

// Wraps a callable as the updater that a property binding takes; T is the value type the callable
// receives.
template <class T, class F>
properties::UpdaterPtr updater(F f) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(f);
}

}  // namespace

struct StringButton::Impl {
  // Indexed by State; all four are reset whenever a rebuild reaches the rendering step.
  std::unique_ptr<Lark::MemoryImage> images[4];
  // Not owned here: the raw pointer comes from the skin's loaded image, and null means no back
  // image.
  Lark::Image* back_image = nullptr;
  math::Vector2<int> back_offset;
  // Points into images, or is null; rebuild resets it to the normal image, and show() moves it.
  Lark::Image* current = nullptr;
  Lark::Font* font = nullptr;
  Lark::Font* active_font = nullptr;
  Lark::Font* disabled_font = nullptr;
  // Indexed by State; starts opaque black until a colour setter stores a value.
  Lark::Color colors[4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
  float select_scale = 0.95f;
  TextSpot label;
  // False means the images are stale; rebuild_if_stale() renders them again.
  bool valid = false;
  // While true, an auto-resizing rebuild also writes its size into the "dimensions" property.
  bool write_dimensions_back = true;
  boost::shared_ptr<StringButtonFontLoader> loader;
  bool auto_resize = true;
  bool use_by_mask = false;
  // Holds the last text given to set_align, including texts it does not recognise.
  std::string align_text;
  float angle = 0;
  boost::shared_ptr<TindraPropertyHolder> style;
  std::string label_key;
  // Null until enable_label_editing() runs.
  std::unique_ptr<StringButtonPropEventListener> editor;
};

// Without a main skin the font becomes null; with a null normal font, rebuild produces no new
// images.
void ResourceFontLoader::load_normal_font(const std::string& text) {
  button_->set_normal_font(skin() != nullptr ? skin()->find_font(text) : nullptr);
}
void ResourceFontLoader::load_active_font(const std::string& text) {
  button_->set_active_font(skin() != nullptr ? skin()->find_font(text) : nullptr);
}
void ResourceFontLoader::load_disabled_font(const std::string& text) {
  button_->set_disabled_font(skin() != nullptr ? skin()->find_font(text) : nullptr);
}

// The bindings run only after impl_ exists, because every updater writes through impl_.
StringButton::StringButton(Control* parent, const std::string& name, const std::string& style,
                           const boost::shared_ptr<StringButtonFontLoader>& loader)
    : BasicButton(parent, name),
      RectanglePropertyHolder(name, false),
      impl_(std::make_unique<Impl>()) {
  bind_properties(name, style, loader);
}

StringButton::~StringButton() {
  // An edit in progress leaves the text without its caret.
  if (impl_->editor && impl_->editor->is_editing()) impl_->editor->on_end_edit();
}

// Each binding passes a default plus an updater that calls the matching setter. This lets the
// property window and the layout editor restyle the button later.
void StringButton::bind_properties(const std::string& name, const std::string& style,
                                   const boost::shared_ptr<StringButtonFontLoader>& loader) {
  Impl& s = *impl_;
  // An empty loader pointer selects skin resource fonts for this button.
  s.loader = loader ? loader : boost::make_shared<ResourceFontLoader>(this);
  RectanglePropertyHolder& own = *this;
  // The selecters for "align" and "auto_resize_by_content" are registered at the button's own
  // path, and only when a registry exists.
  if (ValueSelecterRegistry* selecters = value_selecter_registry()) {
    selecters->add(own.path(), "align", boost::make_shared<HorAligmentPropertyValueSelecter>());
    selecters->add(own.path(), "auto_resize_by_content",
                   boost::make_shared<BooleanPropertyValueSelecter>());
  }
  own.get_offset("back_offset", s.back_offset,
                 updater<const math::Vector2<int>&>(
                     [this](const math::Vector2<int>& v) { set_back_offset(v); }));
  own.get_dimensions(kDimensionsProperty, {50, 50},
                     updater<const math::Dimensions2<int>&>(
                         [this](const math::Dimensions2<int>& d) { apply_dimensions(d); }));
  own.get_bool("use_by_mask", false, updater<bool>([this](bool on) { impl_->use_by_mask = on; }));
  own.get_value("align", "left",
                updater<const std::string&>([this](const std::string& a) { set_align(a); }));
  // The default is true unless the alignment stored so far is "center".
  own.get_bool("auto_resize_by_content", s.align_text != "center",
               updater<bool>([this](bool on) { set_auto_resize(on); }));
  own.get_value("back_image", "", updater<const std::string&>([this](const std::string& path) {
                  set_back_image_path(path);
                }));
  own.get_float("angle", 0, updater<float>([this](float a) { set_angle(a); }));

  // An explicit style argument wins over the button's own "button_style" property.
  const std::string style_path = !style.empty() ? style : own.get_value("button_style", "");
  // Kept in Impl so the style holder lives as long as the button.
  s.style = boost::make_shared<TindraPropertyHolder>(style_path, false);
  TindraPropertyHolder& st = *s.style;
  st.get_value("sound_path", kDefaultSoundPath,
               updater<const std::string&>([this](const std::string& p) { set_sound_path(p); }));
  st.get_value("normal_font", "", updater<const std::string&>([this](const std::string& t) {
                 impl_->loader->load_normal_font(t);
               }));
  st.get_value("active_font", "", updater<const std::string&>([this](const std::string& t) {
                 impl_->loader->load_active_font(t);
               }));
  st.get_value("disabled_font", "", updater<const std::string&>([this](const std::string& t) {
                 impl_->loader->load_disabled_font(t);
               }));
  st.get_color("normal_color", kStringButtonOpaqueWhite,
               updater<const Lark::Color&>([this](const Lark::Color& c) { set_normal_color(c); }));
  st.get_color("active_color", kStringButtonOpaqueWhite,
               updater<const Lark::Color&>([this](const Lark::Color& c) { set_active_color(c); }));
  st.get_color(
      "disabled_color", kStringButtonOpaqueWhite,
      updater<const Lark::Color&>([this](const Lark::Color& c) { set_disabled_color(c); }));
  st.get_float("on_select_scale", 0.95f, updater<float>([this](float f) { set_select_scale(f); }));

  Skin* main = skin();
  // A label text in the main skin at name + "/@label" is shown at once. Clearing valid forces
  // rebuild to render rather than wait for the first draw.
  if (main != nullptr && main->text_exists(name + "/@label")) {
    s.label.set_text(main->get_text(name + "/@label"));
    s.valid = false;
    rebuild();
  }
  // The editor is made only when text editing is enabled and a layout editor is available.
  if (text_editing_enabled() && get_visual_holders_manager() != nullptr) enable_label_editing();
}

void StringButton::set_label_key(const std::string& key) {
  // The running edit is closed first, so its caret leaves the label before the key changes.
  if (impl_->editor && impl_->editor->is_editing()) impl_->editor->on_end_edit();
  impl_->label_key = key;
  update_label_from_key();
}

const std::string& StringButton::label_key() const { return impl_->label_key; }

void StringButton::update_label_from_key() {
  // With no key or no skin, the label stays as it is.
  if (impl_->label_key.empty() || skin() == nullptr) return;
  set_label(skin()->get_text(impl_->label_key));
}

StringButtonPropEventListener* StringButton::label_editor() const { return impl_->editor.get(); }

namespace {

// Hands the layout editor's notifications for the button's holder to its label editor.
class LabelEditingLink : public TindraVisualHoldersEventListener {
 public:
  // Holds the button by raw pointer; each event does nothing while the button has no label editor.
  explicit LabelEditingLink(StringButton* button) : button_(button) {}
  void on_key_down(properties::PropertyHolder*, int key) override {
    if (auto* editor = button_->label_editor())
      editor->on_key(key, is_input_blocked(), is_shift_down());
  }
  void on_char(properties::PropertyHolder*, wchar_t ch) override {
    if (auto* editor = button_->label_editor()) editor->on_char(ch, is_input_blocked());
  }
  void on_select(properties::PropertyHolder*) override {
    if (auto* editor = button_->label_editor()) editor->on_begin_edit();
  }
  void on_deselect(properties::PropertyHolder*) override {
    if (auto* editor = button_->label_editor()) editor->on_end_edit();
  }

 private:
  StringButton* button_;
};

}  // namespace

// Creates the editor only on the first call, and hooks it to the layout editor only if one exists
// then. Later calls just return the same editor.
StringButtonPropEventListener& StringButton::enable_label_editing() {
  if (!impl_->editor) {
    impl_->editor = std::make_unique<StringButtonPropEventListener>(this);
    // The layout editor forgets the link when the button's holder unregisters.
    if (TindraVisualHoldersManager* layout_editor = get_visual_holders_manager())
      layout_editor->add_listener(this, boost::make_shared<LabelEditingLink>(this));
  }
  return *impl_->editor;
}

// ---- The in-place editor

namespace {
// The caret mark inserted into the shown label.
constexpr wchar_t kCaret = L'_';
}  // namespace

void StringButtonPropEventListener::write() {
  // The language text gets the text as typed; the caret is shown in the label only, so a save
  // made while editing never stores it.
  if (skin() != nullptr) skin()->set_text(button_->label_key(), text_);
  // Example: text "ab" with caret 1 while editing shows "a_b".
  std::wstring shown = text_;
  if (editing_) shown.insert(size_t(caret_), 1, kCaret);
  button_->set_label(shown);
}

StringButtonPropEventListener::StringButtonPropEventListener(StringButton* button)
    : button_(button), undo_redo_(boost::make_shared<TextSpotProp::UndoRedo>()) {}

// Pushes the text as it was before a change; every editing path calls it before it modifies text_.
void StringButtonPropEventListener::record() { undo_redo_->push(text_); }

// The caret moves past the inserted piece. Example: "ab" with caret 1, inserting "xy", gives
// "axyb" with caret 3.
void StringButtonPropEventListener::insert(const std::wstring& piece) {
  text_.insert(size_t(caret_), piece);
  caret_ += int(piece.size());
}

// Example: text "a\\nb" (a, backslash, n, b) with caret 3 gives 2, because the two characters
// before the caret form the escape. Caret 0 gives 0.
int StringButtonPropEventListener::step_back() const {
  if (caret_ >= 2 && text_.compare(size_t(caret_) - 2, 2, L"\\n") == 0) return 2;
  return caret_ >= 1 ? 1 : 0;
}

// Mirrors step_back on the characters after the caret: 2 for the escape, 1 for any other
// character, 0 at the end of the text.
int StringButtonPropEventListener::step_forward() const {
  const int left = int(text_.size()) - caret_;
  if (left >= 2 && text_.compare(size_t(caret_), 2, L"\\n") == 0) return 2;
  return left >= 1 ? 1 : 0;
}

void StringButtonPropEventListener::on_begin_edit() {
  // Caret -1 means the text has not yet been loaded. It is loaded from the language text at the
  // label key, with the caret at the end. With an empty key the caret stays -1 and editing does
  // not start.
  if (caret_ == -1 && !button_->label_key().empty()) {
    text_ = skin() != nullptr ? skin()->get_text(button_->label_key()) : std::wstring();
    caret_ = int(text_.size());
  }
  // A repeated begin keeps the earlier caret, clamped to the text's length.
  if (caret_ >= 0 && !editing_) {
    caret_ = std::min(caret_, int(text_.size()));
    editing_ = true;
    write();
  }
}

void StringButtonPropEventListener::on_end_edit() {
  // Does nothing before the text has been loaded; otherwise rewrites the label without the caret.
  if (caret_ < 0) return;
  editing_ = false;
  write();
}

void StringButtonPropEventListener::on_char(wchar_t c, bool control_down) {
  // Backspace arriving as a character, or any character typed with the Control flag, is left to
  // on_key. This keeps key commands such as paste out of the text.
  if (caret_ < 0 || c == wchar_t(Lark::KEYCODE_BACK) || control_down) return;
  // Control characters are no text (Return's 13 among them: its line break comes with the key).
  if ((c < 32 && c != L'\n') || c == 127) return;
  record();
  insert(std::wstring(1, c));
  write();
}

void StringButtonPropEventListener::on_key(int key, bool control_down, bool shift_down) {
  // Paste inserts the clipboard text, converted from UTF-8, at the caret as one undo step. An
  // empty clipboard changes nothing.
  if (control_down && (key == 'V' || key == 'v')) {
    if (caret_ < 0 || Lark::gAppBase == nullptr) return;
    const std::wstring pasted = platform::utf8_to_wide(Lark::gAppBase->GetClipboardText());
    if (pasted.empty()) return;
    record();
    insert(pasted);
    write();
    return;
  }
  // Undo and redo put back a text from before an edit; the caret stays where it was, inside
  // the text.
  const auto restore = [this](const std::wstring& text) {
    text_ = text;
    caret_ = std::clamp(caret_, 0, int(text_.size()));
    editing_ = true;
    write();
  };
  // Redo is checked before the guard below, so it also works before the text is loaded. The clamp
  // in restore then moves a caret of -1 to 0.
  if (control_down && shift_down && key == 'Z') {
    if (undo_redo_->can_redo()) restore(undo_redo_->redo());
    return;
  }
  // Every remaining key, undo included, needs loaded text and is ignored while Shift is held.
  if (caret_ < 0 || shift_down) return;
  if (control_down && key == 'Z') {
    if (undo_redo_->can_undo()) restore(undo_redo_->undo());
    return;
  }
  switch (key) {
    case Lark::KEYCODE_BACK:
      // Example: "a\\n" (a, backslash, n) with caret 3 removes the escape, leaving "a" with caret
      // 1.
      if (const int n = step_back(); n > 0) {
        record();
        caret_ -= n;
        text_.erase(size_t(caret_), size_t(n));
        write();
      }
      break;
    case Lark::KEYCODE_RETURN:
      record();
      // Inserts a real line-break character, which step_back and step_forward count as one
      // character.
      insert(L"\n");
      write();
      break;
    case Lark::KEYCODE_DELETE:
      if (const int n = step_forward(); n > 0) {
        record();
        text_.erase(size_t(caret_), size_t(n));
        write();
      }
      break;
    // Caret moves are not recorded, so undo and redo skip them.
    case Lark::KEYCODE_END:
      caret_ = int(text_.size());
      write();
      break;
    case Lark::KEYCODE_HOME:
      caret_ = 0;
      write();
      break;
    case Lark::KEYCODE_LEFT:
      caret_ -= step_back();
      write();
      break;
    case Lark::KEYCODE_RIGHT:
      caret_ += step_forward();
      write();
      break;
    default: break;
  }
}

bool StringButton::is_editable() {
  // Editable only when visible, on the top screen and not multi-instance.
  return is_visible() && is_on_top_screen() && !is_multi_instance();
}

// Renders at once, unlike the style setters, which wait for the next draw or state change.
void StringButton::set_label(const std::wstring& text) {
  impl_->label.set_text(text);
  impl_->valid = false;
  rebuild();
}

const std::wstring& StringButton::label() const { return impl_->label.text(); }

void StringButton::set_back_offset(const math::Vector2<int>& offset) {
  impl_->back_offset = offset;
  mark_dirty();
}

void StringButton::set_position(const math::Point2<int>& p) {
  Control::set_position(p);
  properties::Properties* node = properties();
  // The property is written only when the button's node already has a "position" property, so a
  // node without one gains none.
  if (node != nullptr && node->find_property(kPositionProperty) != nullptr)
    RectanglePropertyHolder::set_position(p);
}

// Called by the "dimensions" binding and by set_dimensions. It marks the images stale but does not
// render.
void StringButton::apply_dimensions(const math::Dimensions2<int>& d) {
  Control::set_dimensions(d);
  impl_->label.set_dimensions(d);
  impl_->valid = false;
}

void StringButton::set_back_image_path(const std::string& path) {
  // An empty path, or no skin, leaves the button with no back image.
  impl_->back_image = !path.empty() && skin() != nullptr ? skin()->load_image(path).get() : nullptr;
  impl_->valid = false;
}

void StringButton::set_normal_font(Lark::Font* font) {
  impl_->font = font;
  impl_->valid = false;
}
void StringButton::set_active_font(Lark::Font* font) {
  impl_->active_font = font;
  impl_->valid = false;
}
void StringButton::set_disabled_font(Lark::Font* font) {
  impl_->disabled_font = font;
  impl_->valid = false;
}
void StringButton::set_normal_color(const Lark::Color& color) {
  impl_->colors[kNormal] = color;
  impl_->valid = false;
}
void StringButton::set_active_color(const Lark::Color& color) {
  impl_->colors[kActive] = color;
  impl_->valid = false;
}
void StringButton::set_disabled_color(const Lark::Color& color) {
  impl_->colors[kDisabled] = color;
  impl_->valid = false;
}
void StringButton::set_select_scale(float scale) {
  impl_->select_scale = scale;
  impl_->valid = false;
}

// Alignment codes are 0 for left, 1 for center and 2 for right.
void StringButton::set_align(const std::string& align) {
  if (align == "left") impl_->label.set_align(0);
  if (align == "center") impl_->label.set_align(1);
  if (align == "right") impl_->label.set_align(2);
  impl_->align_text = align;
  impl_->valid = false;
}

void StringButton::set_auto_resize(bool on) {
  impl_->auto_resize = on;
  impl_->valid = false;
}

void StringButton::set_angle(float radians) {
  impl_->angle = radians;
  impl_->valid = false;
}

void StringButton::refresh() {
  impl_->valid = false;
  rebuild();
}

Lark::Image* StringButton::current_image() const { return impl_->current; }
// Returns null outside 0..3, and for states not yet rendered.
Lark::Image* StringButton::image_of_state(int state) const {
  return state >= 0 && state < 4 ? impl_->images[state].get() : nullptr;
}
Lark::Image* StringButton::back_image() const { return impl_->back_image; }

void StringButton::rebuild_if_stale() {
  if (!impl_->valid) rebuild();
}

void StringButton::rebuild() {
  Impl& s = *impl_;
  // Without a normal font, nothing is rendered and the images of an earlier build stay as they
  // were.
  if (s.font == nullptr) {
    s.valid = true;
    return;
  }
  TextSpot& label = s.label;
  label.set_font(s.font);
  // With auto resize, the label is laid out within the application's width and the control's
  // height, then fitted to its text. Without it, fitting comes first and the control's size is
  // then imposed.
  if (s.auto_resize) {
    label.set_dimensions({application_width(), dimensions().height});
    label.fit_to_text();
  } else {
    label.fit_to_text();
    label.set_dimensions(dimensions());
  }
  const math::Dimensions2<int> size = label.dimensions();
  for (auto& image : s.images) image.reset();
  s.current = nullptr;
  // An empty layout leaves no images, so on_draw draws nothing.
  if (size.width <= 0 || size.height <= 0) {
    s.valid = true;
    return;
  }
  // A missing active or disabled font falls back to the normal font. All images share the label's
  // size.
  auto render = [&](Lark::Font* font, const Lark::Color& color) {
    auto image = std::make_unique<Lark::MemoryImage>();
    image->Create(size.width, size.height);
    Lark::Graphics g(image.get());
    label.set_font(font != nullptr ? font : s.font);
    label.set_color(color);
    label.draw(&g);
    return image;
  };
  s.images[kNormal] = render(s.font, s.colors[kNormal]);
  s.images[kActive] = render(s.active_font, s.colors[kActive]);
  s.images[kDisabled] = render(s.disabled_font, s.colors[kDisabled]);
  label.set_font(s.font);
  // The font change dropped the lines; the size stays as laid out above.
  s.images[kSelected] = std::make_unique<Lark::MemoryImage>();
  s.images[kSelected]->Create(size.width, size.height);
  {
    Lark::Graphics g(s.images[kSelected].get());
    Lark::Transform2D transform;
    transform.Scale(s.select_scale, s.select_scale);
    g.DrawImageWithTransform(s.images[kActive].get(), transform, float(size.width) * 0.5f,
                             float(size.height) * 0.5f);
  }
  // The normal image is shown after each build until the next state callback picks another.
  s.current = s.images[kNormal].get();
  // The control covers both the label and the back image. Example: a label of 80 by 20 with a back
  // image of 100 by 30 gives 100 by 30.
  math::Dimensions2<int> whole = size;
  if (s.back_image != nullptr) {
    whole.width = std::max(whole.width, s.back_image->GetWidth());
    whole.height = std::max(whole.height, s.back_image->GetHeight());
  }
  if (s.auto_resize) {
    Control::set_dimensions(whole);
    // Written into the property; its updater (apply_dimensions) marks the images stale, which
    // the line below undoes.
    if (s.write_dimensions_back) RectanglePropertyHolder::set_dimensions(whole);
  }
  s.valid = true;
  mark_dirty();
}

void StringButton::show(int state) {
  // No range check; callers pass State values only.
  impl_->current = impl_->images[state].get();
  mark_dirty();
}

void StringButton::on_draw(Lark::Graphics* g) {
  // Stale images are rendered here before drawing.
  rebuild_if_stale();
  Impl& s = *impl_;
  Lark::Image* image = s.current;
  // A disabled button shows its disabled image whatever the current state.
  if (!is_enabled() && s.images[kDisabled]) image = s.images[kDisabled].get();
  if (image == nullptr) return;
  // The back image sits at the control's corner; the label image is placed at back_offset.
  if (s.back_image != nullptr) g->DrawImage(s.back_image, 0, 0);
  if (s.angle == 0) {
    g->DrawImage(image, s.back_offset.x, s.back_offset.y);
  } else {
    // A non-zero angle, in radians, rotates the label image about its placed corner at
    // back_offset.
    g->DrawImageWithRotation(image, s.back_offset.x, s.back_offset.y, s.angle, s.back_offset.x,
                             s.back_offset.y);
  }
}

void StringButton::on_selected() {
  // Each state callback renders stale images first, so show() points at the new images.
  rebuild_if_stale();
  BasicButton::on_selected();
  show(kSelected);
}

void StringButton::on_deselected() {
  rebuild_if_stale();
  BasicButton::on_deselected();
  // Leaving the selected state returns to the active image while still active.
  show(is_active() ? kActive : kNormal);
}

void StringButton::on_activated() {
  rebuild_if_stale();
  BasicButton::on_activated();
  // A selected button stays on its selected image when it becomes active.
  show(is_selected() ? kSelected : kActive);
}

void StringButton::on_deactivated() {
  rebuild_if_stale();
  BasicButton::on_deactivated();
  show(kNormal);
}

bool StringButton::hit_test(const math::Point2<int>& point) {
  Impl& s = *impl_;
  // With only a back image and no label image, the base test alone decides.
  if (s.current == nullptr && s.back_image != nullptr) return BasicButton::hit_test(point);
  if (!BasicButton::hit_test(point)) return false;
  const math::Point2<int> corner = absolute_position();
  const math::Dimensions2<int> size = dimensions();
  const int x = point.x - corner.x;
  const int y = point.y - corner.y;
  // Coordinates are relative to the control's corner. A point outside its current size is a miss,
  // even if the base test accepted it.
  if (x < 0 || y < 0 || x >= size.width || y >= size.height) return false;
  if (!s.use_by_mask) return true;
  // The back image takes precedence over the label image as the mask.
  Lark::Image* tested = s.back_image != nullptr ? s.back_image : s.current;
  // Without an image to test, the rectangle decides.
  if (tested == nullptr) return true;
  // A point of the control that the image does not cover is a miss.
  if (x >= tested->GetWidth() || y >= tested->GetHeight()) return false;
  return tested->get_pixel(x, y).mAlpha != 0;
}

}  // namespace vorna::tindra
