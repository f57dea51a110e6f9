#pragma once
// The game's standard text button. Its whole look comes from properties that stay bound, so the
// property window and the layout editor restyle it while the program runs: its own properties
// at its name in the language property file ("dimensions", "back_offset", "use_by_mask",
// "align", "auto_resize_by_content", "back_image", "angle", "button_style") and those of a
// button style shared by many buttons ("sound_path", "normal_font", "active_font",
// "disabled_font", "normal_color", "active_color", "disabled_color", "on_select_scale").
//
// The label (a text spot: wrapped, escapes, alignment) is rendered in advance into one image per
// state; any change marks the images stale and the next draw or state change renders them
// again. The selected image is the active one scaled about its centre. With auto resize by
// content the button takes the size of its text (or of its back image when larger) and writes
// it into its "dimensions" property.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicButton.h"
#include "vorna/tindra/gui/RectanglePropertyHolder.h"
#include "vorna/tindra/tools/TextSpotProp.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {

class StringButton;

// Turns the font texts of the style into the button's fonts.
class StringButtonFontLoader {
 public:
  virtual ~StringButtonFontLoader() = default;
  virtual void load_normal_font(const std::string& text) = 0;
  virtual void load_active_font(const std::string& text) = 0;
  virtual void load_disabled_font(const std::string& text) = 0;
};

// Font texts are resource ids of the main skin; an unknown id gives no font.
class ResourceFontLoader : public StringButtonFontLoader {
 public:
  explicit ResourceFontLoader(StringButton* button) : button_(button) {}
  void load_normal_font(const std::string& text) override;
  void load_active_font(const std::string& text) override;
  void load_disabled_font(const std::string& text) override;

 private:
  StringButton* button_;
};

// Edits a string button's label text in place for the layout editor, which reports the begin and
// end of an edit, typed characters and key presses with the state of Control and Shift. The text
// is the language text at the button's label key; while editing, a caret "_" is shown inside it.
// Every change writes the text back to the language texts and refreshes the label. The escape
// "\n" (backslash, n) counts as one character for Backspace, Delete, Left and Right.
class StringButtonPropEventListener {
 public:
  explicit StringButtonPropEventListener(StringButton* button);

  void on_begin_edit();
  void on_end_edit();
  void on_char(wchar_t c, bool control_down);
  // Virtual-key codes: Backspace 8, Return 13, End 35, Home 36, Left 37, Right 39, Delete 46,
  // 'V' (paste) and 'Z' (undo; with Shift, redo) with Control.
  void on_key(int key, bool control_down, bool shift_down);

  int caret() const { return caret_; }
  bool is_editing() const { return editing_; }
  // The text without the caret.
  const std::wstring& text() const { return text_; }
  // The texts before each edit, for undo and redo: the same store as the text spots' editor.
  const boost::shared_ptr<TextSpotProp::UndoRedo>& undo_redo() const { return undo_redo_; }

 private:
  void record();
  void insert(const std::wstring& piece);
  // The length of the character before (after) the caret: 2 for the escape "\n".
  int step_back() const;
  int step_forward() const;
  void write();

  StringButton* button_;
  std::wstring text_;
  int caret_ = -1;
  bool editing_ = false;
  boost::shared_ptr<TextSpotProp::UndoRedo> undo_redo_;
};

class StringButton : public BasicButton, public RectanglePropertyHolder {
 public:
  // The style node is `style`, or the own property "button_style" when `style` is empty; an
  // empty loader means a ResourceFontLoader.
  StringButton(Control* parent, const std::string& name, const std::string& style,
               const boost::shared_ptr<StringButtonFontLoader>& loader = {});
  ~StringButton() override;

  // One placement for callers and the layout editor alike: the control moves, and a "position"
  // property the button's node holds (the control's own binding) takes the new place, so the
  // property files keep a move; a new size goes through apply_dimensions.
  void set_position(const math::Point2<int>& p) override;
  void set_dimensions(const math::Dimensions2<int>& d) override { apply_dimensions(d); }
  math::Point2<int> get_position() override { return Control::position(); }
  math::Dimensions2<int> get_dimensions() override { return Control::dimensions(); }
  using Control::dimensions;
  using Control::position;
  using RectanglePropertyHolder::get_dimensions;
  using RectanglePropertyHolder::get_position;

  // Without a mask the rectangle; with "use_by_mask" the pixel of the back image (else the
  // label image) under the point: transparent, or beyond the image, is a miss.
  bool hit_test(const math::Point2<int>& point) override;
  bool is_layout_editable() override { return true; }
  void on_draw(Lark::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

  // The layout editor's view.
  math::Point2<int> get_screen_position() override { return absolute_position(); }
  bool is_editable() override;

  void set_label(const std::wstring& text);
  const std::wstring& label() const;
  void set_back_offset(const math::Vector2<int>& offset);
  // The control's and the label's size.
  void apply_dimensions(const math::Dimensions2<int>& d);
  // An empty path: no back image.
  void set_back_image_path(const std::string& path);
  void set_normal_font(Lark::Font* font);
  void set_active_font(Lark::Font* font);
  void set_disabled_font(Lark::Font* font);
  void set_normal_color(const Lark::Color& color);
  void set_active_color(const Lark::Color& color);
  void set_disabled_color(const Lark::Color& color);
  void set_select_scale(float scale);
  // "left", "center" or "right"; any other text keeps the alignment.
  void set_align(const std::string& align);
  void set_auto_resize(bool on);
  void set_angle(float radians);
  // Renders the images again now.
  void refresh();
  // The key of the label in the language texts, for the in-place editor; setting it ends an
  // edit in progress and takes the label from the key.
  void set_label_key(const std::string& key);
  const std::string& label_key() const;
  // The label becomes the language text at the label key (nothing without a key).
  void update_label_from_key();
  // The in-place editor: made at construction when the configuration allows text editing and a
  // layout editor is published, or on demand; null otherwise.
  StringButtonPropEventListener* label_editor() const;
  StringButtonPropEventListener& enable_label_editing();

  // The label image drawn now; one per state: 0 normal, 1 active, 2 selected, 3 disabled.
  Lark::Image* current_image() const;
  Lark::Image* image_of_state(int state) const;
  Lark::Image* back_image() const;

 private:
  struct Impl;
  void bind_properties(const std::string& name, const std::string& style,
                       const boost::shared_ptr<StringButtonFontLoader>& loader);
  void rebuild();
  void rebuild_if_stale();
  void show(int state);

  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra
