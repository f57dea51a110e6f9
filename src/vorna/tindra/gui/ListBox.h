#pragma once
// A framework list dressed from the skin (font, position, size, background and colours under its
// skin path). It keeps every line's whole text and shows it shortened with "..." to fit; a scroll
// bar from the skin is attached while the lines do not fit and released when they do again.
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/widgets/ListWidget.h"

namespace vorna::tindra {

class ScrollBar;

class ListBox : public Lark::ListWidget {
 public:
  // A missing font (skin path + "/font") raises the skin's error.
  ListBox(Lark::WidgetContainer* parent, const std::string& skin_path);
  ~ListBox() override;
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  void Draw(Lark::Graphics* g) override;
  void MouseLeave() override;

  virtual void on_item_clicked(int index);
  virtual void on_item_double_clicked(int index);
  virtual void on_hilite_changed(int old_index, int new_index);
  // A scroll bar from skin path + "/scrollbar".
  virtual boost::shared_ptr<ScrollBar> create_scrollbar();

  void add_item(const std::wstring& text);
  // Nothing for an index outside the list; the selection stays on a line or becomes -1.
  void remove_item(int index);
  void remove_all();
  // The whole text; empty outside the list.
  std::wstring item(unsigned index) const;
  int line_count() const { return int(items_.size()); }
  int selected_index() const { return mSelectIdx; }
  void set_selected_index(int index) { mSelectIdx = index; }
  const std::string& skin_path() const { return skin_path_; }
  void focus();
  void set_click_callback(const boost::function<void(int)>& callback) { on_click_ = callback; }
  void set_double_click_callback(const boost::function<void(int)>& callback) {
    on_double_click_ = callback;
  }
  const boost::shared_ptr<ScrollBar>& scrollbar() const { return scrollbar_; }
  // Called by a scroll bar that leaves this list.
  void forget_scrollbar(ScrollBar* bar);

  // The text as a line shows it: when wider than the list less 30 pixels, the longest start that
  // fits with "..." after it ("..." alone when nothing does).
  std::wstring shortened(const std::wstring& text);

 private:
  void update_scrollbar();

  std::string skin_path_;
  Lark::Image* background_ = nullptr;
  Lark::WidgetContainer* parent_;
  boost::function<void(int)> on_click_;
  boost::function<void(int)> on_double_click_;
  std::vector<std::wstring> items_;
  boost::shared_ptr<ScrollBar> scrollbar_;
};

}  // namespace vorna::tindra
