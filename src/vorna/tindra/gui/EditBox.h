#pragma once
// A framework edit field dressed from the skin: position, size, font, background image and
// colours under its skin path. It is added to its parent when made and removed when destroyed,
// and reports changes through function objects.
#include <string>

#include <boost/function.hpp>

#include "lark/widgets/EditWidget.h"

namespace vorna::tindra {

class EditBox : public Lark::EditWidget {
 public:
  // Style under the skin path (see the .cpp); then added to the parent.
  EditBox(Lark::WidgetContainer* parent, const std::string& skin_path);
  ~EditBox() override;
  EditBox(const EditBox&) = delete;
  EditBox& operator=(const EditBox&) = delete;

  // The framework update, then the change callback once when the text changed since the last.
  void Update() override;
  // The background image at the corner, then the framework's drawing.
  void Draw(Lark::Graphics* g) override;

  virtual bool allow_key(int key);
  virtual bool allow_char(wchar_t c);
  virtual bool allow_text(const std::wstring& text);

  const std::wstring& text() const { return mText; }
  void set_text(const std::wstring& text) { SetText(text, true); }
  // Longer text is cut; -1 is no limit.
  void set_max_chars(int count);
  // Input that would make the text wider than this many pixels in the box's font is cut; 0 or
  // less is no limit.
  void set_max_pixels(int pixels) { mMaxWidth = pixels; }
  void focus();
  void set_background_image(Lark::Image* image) { background_ = image; }
  // Called with the text when Return is pressed.
  void set_enter_callback(const boost::function<void(const std::wstring&)>& callback) {
    on_enter_ = callback;
  }
  void set_change_callback(const boost::function<void()>& callback) { on_change_ = callback; }
  const std::string& skin_path() const { return skin_path_; }

  // What the shared listener forwards.
  void on_enter() const;

 private:
  std::string skin_path_;
  Lark::Image* background_ = nullptr;
  Lark::WidgetContainer* parent_;
  boost::function<void(const std::wstring&)> on_enter_;
  boost::function<void()> on_change_;
  std::wstring last_text_;
};

}  // namespace vorna::tindra
