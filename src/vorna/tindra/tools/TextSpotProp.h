#pragma once
// A wrapped text spot bound to the property files and to the language texts, editable in place
// while the layout editor is active and "debug/@can_edit_text" is on. The spot's position and
// size come from a rectangle holder on the key path (which the layout editor moves), its look
// ("font", "color", "align", "chars_per_time", "time_appear") from a second holder on the same
// path, its text from the skin's language text under the text key. The typing effect reveals
// chars_per_time characters every time_appear seconds; the shown count stays within the text.
//
// While a spot is edited its caret "_" is shown in the spot only: the language text never holds
// it, so a save made during editing writes the text as typed. Typed control characters other
// than the line break are ignored, and pasted line ends take the form the text already uses.
#include <list>
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/properties/PropertyValueSelecter.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/gui/PropertySpotHolder.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace Lark {
class Font;
class ImageFont;
}  // namespace Lark

namespace vorna::tindra {

class Control;

class TextSpotProp {
 public:
  // Texts before each edit, for Ctrl+Z and Ctrl+Shift+Z.
  class UndoRedo {
   public:
    // Pushes the text on the undo stack, clears the redo stack and pushes it there too.
    void push(const std::wstring& text);
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // The top of the undo (redo) stack, which moves to the other stack; check first.
    const std::wstring& undo();
    const std::wstring& redo();

   private:
    std::list<std::wstring> undo_;
    std::list<std::wstring> redo_;
    std::wstring current_;
  };

  class FontLoader {
   public:
    virtual ~FontLoader() = default;
    // The font of the name, or null.
    virtual Lark::Font* load(const std::string& name) = 0;
  };

  TextSpotProp(Control* owner, const std::string& key_path, const std::string& text_key,
               const std::string& spot_manager_id, const std::string& text_manager_id);
  TextSpotProp(Control* owner, const std::string& key_path,
               boost::shared_ptr<FontLoader> font_loader, const std::string& text_key,
               const std::string& spot_manager_id, const std::string& text_manager_id);
  ~TextSpotProp();
  TextSpotProp(const TextSpotProp&) = delete;
  TextSpotProp& operator=(const TextSpotProp&) = delete;

  // Replaces the key (ending an edit in progress) and restarts the typing.
  void set_text_key(const std::string& key);
  // Replaces the key and takes its text, without creating a missing key.
  void assign_text_key(const std::string& key);
  // Takes the text under the key, creating the key empty when missing.
  void refresh_text();

  void update(float seconds);
  bool is_typing_done() const;
  void restart_typing();
  void set_typing(int chars_per_time, float time_appear);

  // The process-wide selecter offered for "font".
  static void set_font_selecter(boost::shared_ptr<properties::PropertyValueSelecter> selecter);

  const boost::shared_ptr<TextSpot>& text_spot_ptr() const { return spot_; }
  TextSpot& text_spot() { return *spot_; }
  const std::string& text_key() const { return text_key_; }
  PropertySpotHolder& spot_holder() { return spot_holder_; }
  TindraPropertyHolder& text_holder() { return text_holder_; }
  const boost::shared_ptr<UndoRedo>& undo_redo() const { return undo_redo_; }
  int caret_position() const { return caret_; }
  void set_caret_position(int caret) { caret_ = caret; }
  bool caret_shown() const { return caret_shown_; }
  void set_caret_shown(bool shown) { caret_shown_ = shown; }
  int chars_per_time() const { return chars_per_time_; }
  float time_appear() const { return time_appear_; }
  int shown_chars() const { return shown_chars_; }
  void set_change_callback(const boost::function<void()>& callback);

  // The language text under the key (never holding the caret), and writing it back.
  std::wstring stored_text() const;
  void write_back(const std::wstring& text);

 private:
  void bind_properties();
  void on_font_changed(const std::string& name);
  void on_color_changed(const Lark::Color& color);
  void on_align_changed(const std::string& text);
  void on_rect_alignment_hor_changed(const std::string& text);
  void on_rect_alignment_ver_changed(const std::string& text);
  void on_chars_per_time_changed(int value);
  void on_time_appear_changed(float value);
  // Typing stops, and the whole text shows.
  void stop_typing();

  boost::shared_ptr<TextSpot> spot_;
  boost::shared_ptr<FontLoader> font_loader_;
  PropertySpotHolder spot_holder_;
  TindraPropertyHolder text_holder_;
  std::string text_key_;
  int caret_ = -1;
  bool caret_shown_ = false;
  boost::shared_ptr<UndoRedo> undo_redo_;
  int chars_per_time_ = 0;
  float time_appear_ = 0;
  bool typing_on_ = false;
  int shown_chars_ = 0;
  int appearing_chars_ = 0;
  float progress_ = 0;
  float elapsed_ = 0;
};

// Fonts by resource id, else from the font descriptor file of that name.
class UniversalFontLoader : public TextSpotProp::FontLoader {
 public:
  Lark::Font* load(const std::string& name) override;

 private:
  boost::shared_ptr<Lark::ImageFont> made_;
};

// Edits a TextSpotProp's text for the layout editor.
class TextSpotPropEventListener : public TindraVisualHoldersEventListener {
 public:
  explicit TextSpotPropEventListener(TextSpotProp* prop) : prop_(prop) {}
  void on_key_down(properties::PropertyHolder* holder, int key) override;
  void on_char(properties::PropertyHolder* holder, wchar_t ch) override;
  void on_select(properties::PropertyHolder* holder) override;
  void on_deselect(properties::PropertyHolder* holder) override;

 private:
  void insert(const std::wstring& piece);
  void take(const std::wstring& text);

  TextSpotProp* prop_;
};

class RectHorAligmentPropertyValueSelecter : public properties::StringListPropertyValueSelecter {
 public:
  RectHorAligmentPropertyValueSelecter();
};

class RectVerAligmentPropertyValueSelecter : public properties::StringListPropertyValueSelecter {
 public:
  RectVerAligmentPropertyValueSelecter();
};

}  // namespace vorna::tindra
