/*
 * Binds one TextSpot to two property holders and to a skin text, and lets the layout editor edit
 * that text in place. bind_properties hands each property's default and an updater to a holder;
 * the updater forwards the value to an on_ handler, which sets the spot. The spot's text always
 * comes from refresh_text, which reads the skin text under the key and adds the caret for display
 * only. The typing effect is driven by update and reset by restart_typing and stop_typing.
 * TextSpotPropEventListener changes the text through stored_text and write_back, pushing the text
 * before each change on the shared UndoRedo.
 */
#include "vorna/tindra/tools/TextSpotProp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/widgets/Widget.h"
#include "platform/Text.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

namespace {

// Inserted by refresh_text at the caret position into the spot's text only; stored_text never
// contains it.
constexpr wchar_t kTextSpotPropCaret = L'_';
// Both codes are checked in on_key_down only while is_input_blocked() is true.
constexpr int kPasteKey = 86;  // V
constexpr int kUndoKey = 90;   // Z

// One selecter shared by every TextSpotProp. bind_properties reads it when a prop is built, so a
// selecter set later is not registered for props that already exist.
boost::shared_ptr<properties::PropertyValueSelecter>& font_selecter() {
  static boost::shared_ptr<properties::PropertyValueSelecter> selecter;
  return selecter;
}

// 0, 1, 2 for the three names; -1 for any other text.
int alignment_index(const std::string& text, const char* first, const char* second,
                    const char* third) {
  // For example, ("center", "left", "center", "right") gives 1. Callers skip -1, so an unknown
  // name leaves the alignment as it was.
  if (text == first) return 0;
  if (text == second) return 1;
  if (text == third) return 2;
  return -1;
}

// True when at and at+1 hold a backslash followed by 'n', the two-character escape. A negative at,
// or one on the last character, gives false. The caret and deletions treat such a pair as one
// character.
bool pair_at(const std::wstring& text, int at) {
  return at >= 0 && static_cast<size_t>(at) + 1 < text.size() && text[size_t(at)] == L'\\' &&
         text[size_t(at) + 1] == L'n';
}

// T is deduced from the handler's parameter, for example const std::string& for on_font_changed,
// so each property gets an updater of the handler's own type.
template <class T, class Owner>
properties::UpdaterPtr text_spot_prop_updater(Owner* owner, void (Owner::*method)(T)) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(
      [owner, method](T value) { (owner->*method)(value); });
}

}  // namespace

// ---- Undo and redo

void TextSpotProp::UndoRedo::push(const std::wstring& text) {
  // After a push the redo stack holds only this text, so redo right after an edit gives back the
  // text from before that edit.
  undo_.push_front(text);
  redo_.clear();
  redo_.push_front(text);
}

const std::wstring& TextSpotProp::UndoRedo::undo() {
  // The text is copied into current_ before pop_front, because the returned reference must outlive
  // the list element. The stack must not be empty.
  current_ = undo_.front();
  redo_.push_front(current_);
  undo_.pop_front();
  return current_;
}

const std::wstring& TextSpotProp::UndoRedo::redo() {
  current_ = redo_.front();
  undo_.push_front(current_);
  redo_.pop_front();
  return current_;
}

// ---- The text spot's properties

TextSpotProp::TextSpotProp(Control* owner, const std::string& key_path, const std::string& text_key,
                           const std::string& spot_manager_id, const std::string& text_manager_id)
    : TextSpotProp(owner, key_path, boost::shared_ptr<FontLoader>(), text_key, spot_manager_id,
                   text_manager_id) {}

// spot_ is declared before the holders, so spot_holder_ receives a TextSpot that already exists. A
// null font_loader is replaced in bind_properties.
TextSpotProp::TextSpotProp(Control* owner, const std::string& key_path,
                           boost::shared_ptr<FontLoader> font_loader, const std::string& text_key,
                           const std::string& spot_manager_id, const std::string& text_manager_id)
    : spot_(boost::make_shared<TextSpot>()),
      font_loader_(std::move(font_loader)),
      spot_holder_(spot_.get(), owner, key_path, false, spot_manager_id),
      text_holder_(text_manager_id, key_path),
      text_key_(text_key),
      undo_redo_(boost::make_shared<UndoRedo>()) {
  bind_properties();
}

TextSpotProp::~TextSpotProp() {
  // The caret lives in the spot only; the layout editor lets go of the listener when the spot
  // holder unregisters.
  caret_shown_ = false;
  caret_ = -1;
}

// The default UniversalFontLoader is set first, because the "font" updater may call
// on_font_changed through it.
void TextSpotProp::bind_properties() {
  if (!font_loader_) font_loader_ = boost::make_shared<UniversalFontLoader>();
  text_holder_.get_value("font", "", text_spot_prop_updater(this, &TextSpotProp::on_font_changed));
  text_holder_.get_color("color", Lark::Color(0, 0, 0),
                         text_spot_prop_updater(this, &TextSpotProp::on_color_changed));
  text_holder_.get_value("align", "left",
                         text_spot_prop_updater(this, &TextSpotProp::on_align_changed));
  spot_holder_.get_value(
      "rect_alignment_hor", "left",
      text_spot_prop_updater(this, &TextSpotProp::on_rect_alignment_hor_changed));
  spot_holder_.get_value(
      "rect_alignment_ver", "top",
      text_spot_prop_updater(this, &TextSpotProp::on_rect_alignment_ver_changed));
  // The in-place editor listener is attached only when a manager is published and text editing is
  // enabled.
  if (TindraVisualHoldersManager* editor = get_visual_holders_manager();
      editor != nullptr && layout_editor_text_editing_enabled()) {
    editor->add_listener(&spot_holder_, boost::make_shared<TextSpotPropEventListener>(this));
  }
  if (ValueSelecterRegistry* registry = value_selecter_registry()) {
    if (font_selecter()) registry->add(text_holder_.path(), "font", font_selecter());
    registry->add(spot_holder_.path(), "rect_alignment_hor",
                  boost::make_shared<RectHorAligmentPropertyValueSelecter>());
    registry->add(spot_holder_.path(), "rect_alignment_ver",
                  boost::make_shared<RectVerAligmentPropertyValueSelecter>());
    // "align" is registered on the spot holder's path and reuses the horizontal list "left",
    // "center", "right".
    registry->add(spot_holder_.path(), "align",
                  boost::make_shared<RectHorAligmentPropertyValueSelecter>());
  }
  text_holder_.get_int("chars_per_time", 0,
                       text_spot_prop_updater(this, &TextSpotProp::on_chars_per_time_changed));
  text_holder_.get_float("time_appear", 0,
                         text_spot_prop_updater(this, &TextSpotProp::on_time_appear_changed));
  // Done last, so the text arrives after font, colour and alignment are set.
  refresh_text();
}

void TextSpotProp::on_font_changed(const std::string& name) {
  // A name the loader cannot resolve gives null and keeps the current font.
  if (Lark::Font* font = font_loader_->load(name)) spot_->set_font(font);
}

void TextSpotProp::on_color_changed(const Lark::Color& color) { spot_->set_color(color); }

void TextSpotProp::on_align_changed(const std::string& text) {
  const int align = alignment_index(text, "left", "center", "right");
  if (align >= 0) spot_->set_align(align);
}

void TextSpotProp::on_rect_alignment_hor_changed(const std::string& text) {
  const int align = alignment_index(text, "left", "center", "right");
  if (align >= 0) spot_->set_horizontal_alignment(align);
}

void TextSpotProp::on_rect_alignment_ver_changed(const std::string& text) {
  const int align = alignment_index(text, "top", "center", "bottom");
  if (align >= 0) spot_->set_vertical_alignment(align);
}

void TextSpotProp::on_chars_per_time_changed(int value) {
  set_typing(value, time_appear_);
  // With typing off, a new count is only stored; nothing that is shown changes.
  if (typing_on_) restart_typing();
}

void TextSpotProp::on_time_appear_changed(float value) {
  set_typing(chars_per_time_, value);
  if (typing_on_)
    restart_typing();
  else
    stop_typing();
}

void TextSpotProp::set_typing(int chars_per_time, float time_appear) {
  chars_per_time_ = chars_per_time;
  time_appear_ = time_appear;
  // A step of no time, a negative one or one that is not a number never ends: no typing then.
  typing_on_ = std::isfinite(time_appear) && time_appear > 0;
}

void TextSpotProp::stop_typing() {
  // INT_MAX counts as "everything shown", which also makes is_typing_done true.
  shown_chars_ = INT_MAX;
  appearing_chars_ = 0;
  spot_->set_appearing_chars(0, 0.0f);
  spot_->set_shown_chars(shown_chars_);
}

void TextSpotProp::restart_typing() {
  // With typing off, the counters are left alone, so stop_typing's full text stays shown.
  if (!typing_on_) return;
  elapsed_ = 0;
  progress_ = 0;
  shown_chars_ = 0;
  appearing_chars_ = chars_per_time_;
  spot_->set_appearing_chars(appearing_chars_, 0.0f);
  spot_->set_shown_chars(0);
}

void TextSpotProp::update(float seconds) {
  if (!typing_on_) return;
  elapsed_ += seconds;
  // The comparison is strict: a sum equal to one step waits for the next update.
  if (time_appear_ < elapsed_) {
    // Whole steps are taken while more than one step's time is left; the rest (above 0, at most
    // one step) waits for the next update. They are counted by division: one by one, a tiny step
    // against a long time would take for ever, or never end once the subtraction no longer
    // changes the sum. An endless time takes every step.
    const double step = double(time_appear_);
    double steps = std::numeric_limits<double>::infinity();
    double rest = step;
    if (std::isfinite(elapsed_)) {
      // Example with step 0.5 and elapsed 1.2: rest is 0.2 and steps is round(1.0 / 0.5) = 2. With
      // chars_per_time 3, six more characters are shown and elapsed becomes 0.2. With elapsed
      // exactly 1.0, rest becomes 0.5 and steps 1.
      rest = std::fmod(double(elapsed_), step);
      if (rest == 0) rest = step;
      steps = std::round((double(elapsed_) - rest) / step);
    }
    // The count stays within the text: more would show nothing more, and could overflow.
    if (chars_per_time_ != 0) {
      const double shown = double(shown_chars_) + steps * double(chars_per_time_);
      // The clamp at 0 also absorbs a negative chars_per_time, including minus infinity from an
      // endless time.
      shown_chars_ = int(std::clamp(shown, 0.0, double(spot_->text().size())));
    }
    elapsed_ = float(rest);
  }
  // The fraction of the current step, in (0, 1] right after a step. It is passed with
  // appearing_chars_ so the spot can fade in the next characters.
  progress_ = elapsed_ / time_appear_;
  spot_->set_shown_chars(shown_chars_);
  spot_->set_appearing_chars(appearing_chars_, progress_);
}

bool TextSpotProp::is_typing_done() const {
  // Empty text, or stop_typing's INT_MAX, counts as done.
  return shown_chars_ >= static_cast<int>(spot_->text().size());
}

void TextSpotProp::set_change_callback(const boost::function<void()>& callback) {
  spot_->set_text_changed_callback(callback);
}

void TextSpotProp::set_font_selecter(
    boost::shared_ptr<properties::PropertyValueSelecter> selecter) {
  font_selecter() = std::move(selecter);
}

std::wstring TextSpotProp::stored_text() const {
  // An empty key or a missing skin gives an empty text.
  if (text_key_.empty() || skin() == nullptr) return {};
  return skin()->get_text(text_key_);
}

void TextSpotProp::write_back(const std::wstring& text) {
  if (skin() != nullptr && !text_key_.empty()) skin()->set_text(text_key_, text);
  // The refresh puts the caret back into the displayed text.
  refresh_text();
}

void TextSpotProp::refresh_text() {
  if (text_key_.empty() || skin() == nullptr) return;
  // A missing key is created empty in the skin, unlike assign_text_key, which creates nothing.
  if (!skin()->text_exists(text_key_)) skin()->set_text(text_key_, std::wstring());
  std::wstring text = skin()->get_text(text_key_);
  // The caret is shown in the spot, never stored.
  if (caret_shown_ && caret_ >= 0)
    text.insert(std::min(static_cast<size_t>(caret_), text.size()), 1, kTextSpotPropCaret);
  spot_->set_text(text);
}

void TextSpotProp::set_text_key(const std::string& key) {
  // The same key changes nothing; the typing is not restarted either.
  if (key == text_key_) return;
  caret_shown_ = false;
  caret_ = -1;
  text_key_ = key;
  refresh_text();
  restart_typing();
}

void TextSpotProp::assign_text_key(const std::string& key) {
  text_key_ = key;
  // Unlike set_text_key, this keeps the caret state, shows no caret and leaves the typing as it
  // is.
  if (!key.empty() && skin() != nullptr) spot_->set_text(skin()->get_text(key));
}

// ---- Fonts

Lark::Font* UniversalFontLoader::load(const std::string& name) {
  // Skin fonts come first. Otherwise the image font is loaded, and made_ keeps only the most
  // recent one.
  if (name.empty() || skin() == nullptr) return nullptr;
  if (Lark::Font* font = skin()->find_font(name)) return font;
  made_ = load_image_font(name);
  return made_.get();
}

// ---- Editing in place

void TextSpotPropEventListener::take(const std::wstring& text) { prop_->write_back(text); }

void TextSpotPropEventListener::insert(const std::wstring& piece) {
  std::wstring text = prop_->stored_text();
  // The caret is clamped to the stored length. Example: text "ab", caret 2, piece "xy" gives
  // "abxy" with the caret at 4, and "ab" goes on the undo stack.
  const int caret = std::min(prop_->caret_position(), static_cast<int>(text.size()));
  prop_->undo_redo()->push(text);
  text.insert(static_cast<size_t>(caret), piece);
  prop_->set_caret_position(caret + static_cast<int>(piece.size()));
  take(text);
}

void TextSpotPropEventListener::on_select(properties::PropertyHolder*) {
  const std::wstring text = prop_->stored_text();
  // A first select puts the caret at the end of the text, and only when the spot has a key.
  if (prop_->caret_position() == -1 && !prop_->text_key().empty())
    prop_->set_caret_position(static_cast<int>(text.size()));
  // Showing the caret twice is avoided; a caret beyond a text that has shrunk is pulled back to
  // its end.
  if (prop_->caret_position() >= 0 && !prop_->caret_shown()) {
    if (prop_->caret_position() > static_cast<int>(text.size()))
      prop_->set_caret_position(static_cast<int>(text.size()));
    prop_->set_caret_shown(true);
    prop_->refresh_text();
  }
}

void TextSpotPropEventListener::on_deselect(properties::PropertyHolder*) {
  if (prop_->caret_position() < 0) return;
  // -1 makes the next select place the caret at the end again.
  prop_->set_caret_position(-1);
  prop_->set_caret_shown(false);
  prop_->refresh_text();
}

void TextSpotPropEventListener::on_char(properties::PropertyHolder*, wchar_t ch) {
  // Nothing is typed while is_input_blocked() is true; such keys are handled in on_key_down.
  if (prop_->caret_position() < 0 || is_input_blocked()) return;
  // Control characters are no text (Enter's 13 among them: its line break comes with the key),
  // except a line break itself.
  if ((ch < 32 && ch != L'\n') || ch == 127) return;
  insert(std::wstring(1, ch));
}

void TextSpotPropEventListener::on_key_down(properties::PropertyHolder*, int key) {
  TextSpotProp& p = *prop_;
  const bool control = is_input_blocked();
  // Paste needs an active caret. It ignores the clipboard when there is no application object.
  if (control && key == kPasteKey && p.caret_position() >= 0) {
    if (Lark::gAppBase == nullptr) return;
    const std::wstring pasted = platform::utf8_to_wide(Lark::gAppBase->GetClipboardText());
    const std::wstring text = p.stored_text();
    // Line ends in the form the text uses: the escape pair when it has one and no line break.
    const bool escaped =
        text.find(L"\\n") != std::wstring::npos && text.find(L'\n') == std::wstring::npos;
    std::wstring clean;
    for (size_t i = 0; i < pasted.size(); ++i) {
      const wchar_t ch = pasted[i];
      if (ch == L'\r' || ch == L'\n') {
        // CR LF makes one line end, and a lone CR makes one too. Other control characters are
        // dropped.
        if (ch == L'\r' && i + 1 < pasted.size() && pasted[i + 1] == L'\n') ++i;
        clean += escaped ? L"\\n" : L"\n";
      } else if (ch >= 32 && ch != 127) {
        clean += ch;
      }
    }
    if (!clean.empty()) insert(clean);
    return;
  }
  // Undo and redo put the caret at the end of the restored text and show it.
  const auto restore = [&p](const std::wstring& text) {
    p.set_caret_position(static_cast<int>(text.size()));
    p.set_caret_shown(true);
    p.write_back(text);
  };
  // Redo is checked before the caret test, so it works even when no caret is active.
  if (control && key == kUndoKey && is_shift_down()) {
    if (p.undo_redo()->can_redo()) restore(p.undo_redo()->redo());
    return;
  }
  // Any other key pressed with Shift down does nothing.
  if (p.caret_position() < 0 || is_shift_down()) return;
  if (control && key == kUndoKey) {
    if (p.undo_redo()->can_undo()) restore(p.undo_redo()->undo());
    return;
  }
  std::wstring text = p.stored_text();
  const int caret = std::min(p.caret_position(), static_cast<int>(text.size()));
  const int length = static_cast<int>(text.size());
  switch (key) {
    case Lark::KEYCODE_BACK:
      if (caret >= 1) {
        // Example: text "a\\nb" with the caret at 3 removes the pair and leaves "ab" with the
        // caret at 1.
        const int n = pair_at(text, caret - 2) ? 2 : 1;
        p.undo_redo()->push(text);
        text.erase(static_cast<size_t>(caret - n), static_cast<size_t>(n));
        p.set_caret_position(caret - n);
        take(text);
      }
      break;
    // Return always inserts a real line break, even in text that uses the escape pair.
    case Lark::KEYCODE_RETURN: insert(L"\n"); break;
    case Lark::KEYCODE_END:
      // Home and End only move the caret; no undo entry is made.
      p.set_caret_position(length);
      p.refresh_text();
      break;
    case Lark::KEYCODE_HOME:
      p.set_caret_position(0);
      p.refresh_text();
      break;
    case Lark::KEYCODE_LEFT:
      if (caret >= 1) {
        p.set_caret_position(caret - (pair_at(text, caret - 2) ? 2 : 1));
        p.refresh_text();
      }
      break;
    case Lark::KEYCODE_RIGHT:
      if (caret < length) {
        // Right steps over an escape pair in one press, as Left does.
        p.set_caret_position(caret + (pair_at(text, caret) ? 2 : 1));
        p.refresh_text();
      }
      break;
    case Lark::KEYCODE_DELETE:
      if (caret < length) {
        p.undo_redo()->push(text);
        // Delete removes the pair at the caret as one character and leaves the caret where it is.
        text.erase(static_cast<size_t>(caret), pair_at(text, caret) ? 2 : 1);
        take(text);
      }
      break;
    default: break;
  }
}

// ---- Value selecters

RectHorAligmentPropertyValueSelecter::RectHorAligmentPropertyValueSelecter()
    : StringListPropertyValueSelecter({"left", "center", "right"}) {}

// Offers the same three names that on_rect_alignment_ver_changed accepts.
RectVerAligmentPropertyValueSelecter::RectVerAligmentPropertyValueSelecter()
    : StringListPropertyValueSelecter({"top", "center", "bottom"}) {}

}  // namespace vorna::tindra
