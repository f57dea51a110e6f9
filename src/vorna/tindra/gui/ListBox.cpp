/*
 * Wraps the framework list so that each box can be found by the id a shared listener reports. The
 * constructor registers the box with the router and takes its id, list events come back through
 * that router to the box's virtual handlers, and the destructor unregisters it. The box keeps the
 * full text of every line in items_, while the framework list holds the shortened text at the same
 * index. Each change to the lines reruns update_scrollbar, which creates a skinned scroll bar when
 * the content is taller than the box and lets it go when the content fits again.
 */
#include "vorna/tindra/gui/ListBox.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/tindra/gui/ScrollBar.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/WidgetRouter.h"

namespace vorna::tindra {

namespace impl {

// The one listener of every list box.
class LBListener : public Lark::ListListener {
 public:
  // Events for an id that is no longer registered, such as a destroyed box, are dropped, and click
  // counts other than 1 and 2 reach neither handler.
  void OnListClick(int id, int line, int click_count) override {
    ListBox* box = boxes.find(id);
    if (box == nullptr) return;
    if (click_count == 1) box->on_item_clicked(line);
    if (click_count == 2) box->on_item_double_clicked(line);
  }
  void OnListDetached(int) override {}
  void OnListHighlightChanged(int id, int old_line, int new_line) override {
    if (ListBox* box = boxes.find(id)) box->on_hilite_changed(old_line, new_line);
  }

  WidgetRouter<ListBox> boxes;
};

LBListener& list_router() { return lasting_listener<LBListener>(); }

}  // namespace impl

namespace {

const Lark::Color kListTransparent(0, 0, 0, 0);
constexpr int kShortenMargin = 30;

void list_skin_color(Lark::Widget& widget, int index, const std::string& path) {
  if (skin()->value_exist(path, "color")) widget.SetColor(index, skin()->get_color(path));
}

}  // namespace

// The font is looked up before the list registers, so a missing font leaves no stale id behind.
ListBox::ListBox(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::ListWidget(0, skin()->font(skin_path + "/font"), &impl::list_router()),
      skin_path_(skin_path),
      parent_(parent) {
  // The framework was given id 0; the router's id replaces it so the shared listener can route
  // this box's events back to it.
  mId = impl::list_router().boxes.add(this);
  Skin* s = skin();
  const math::Point2<int> at = s->get_position(skin_path);
  const math::Dimensions2<int> size = s->get_dimensions(skin_path);
  Resize(at.x, at.y, size.width, size.height);
  background_ = s->find_image(skin_path + "/background");
  // Colours 0 and 1 start transparent and take the skin's background and border colours only when
  // there is no background image, so the image drawn in Draw shows through.
  SetColor(0, kListTransparent);
  SetColor(1, kListTransparent);
  if (background_ == nullptr) {
    list_skin_color(*this, 0, skin_path + "/background");
    list_skin_color(*this, 1, skin_path + "/border");
  }
  list_skin_color(*this, 2, skin_path + "/text");
  list_skin_color(*this, 3, skin_path + "/hilite");
  list_skin_color(*this, 4, skin_path + "/select");
  list_skin_color(*this, 5, skin_path + "/select_text");
  if (parent_ != nullptr) parent_->AddWidget(this);
}

ListBox::~ListBox() {
  // The box is unregistered first so that no event is routed to a box being torn down; the scroll
  // bar is detached only while it still points at this list.
  impl::list_router().boxes.remove(mId);
  if (scrollbar_ && scrollbar_->list() == this) scrollbar_->attach(nullptr);
  scrollbar_.reset();
  if (parent_ != nullptr) parent_->RemoveWidget(this);
}

void ListBox::Draw(Lark::Graphics* g) {
  if (background_ != nullptr) g->DrawImage(background_, 0, 0);
  Lark::ListWidget::Draw(g);
}

void ListBox::MouseLeave() {
  Lark::ListWidget::MouseLeave();
  InvalidateWithOverlaps();
}

void ListBox::on_item_clicked(int index) {
  Invalidate();
  SelectLine(index);
  if (on_click_) on_click_(index);
}

void ListBox::on_item_double_clicked(int index) {
  if (on_double_click_) on_double_click_(index);
}

void ListBox::on_hilite_changed(int, int) { Invalidate(); }

boost::shared_ptr<ScrollBar> ListBox::create_scrollbar() {
  return boost::make_shared<ScrollBar>(skin_path_ + "/scrollbar");
}

std::wstring ListBox::shortened(const std::wstring& text) {
  const int limit = mWidth - kShortenMargin;
  if (mFont == nullptr || mFont->TextWidth(text) <= limit) return text;
  std::wstring candidate;
  // Tries starts of size − 1 characters down to 1: with a limit of 100 pixels, the first start
  // whose text plus "..." measures at most 100 is returned.
  for (size_t n = text.size(); n-- > 1;) {
    candidate.assign(text, 0, n);
    candidate += L"...";
    if (mFont->TextWidth(candidate) <= limit) return candidate;
  }
  return L"...";
}

void ListBox::add_item(const std::wstring& text) {
  items_.push_back(text);
  InsertLine(shortened(text), false);
  update_scrollbar();
}

void ListBox::remove_item(int index) {
  if (index < 0 || size_t(index) >= items_.size()) return;
  items_.erase(items_.begin() + index);
  RemoveLine(index);
  update_scrollbar();
  mSelectIdx = items_.empty() ? -1 : std::min(mSelectIdx, int(items_.size()) - 1);
}

void ListBox::remove_all() {
  RemoveAll();
  items_.clear();
  update_scrollbar();
}

std::wstring ListBox::item(unsigned index) const {
  // A negative index converted to unsigned becomes a large value, so it also gives empty text.
  return index < items_.size() ? items_[index] : std::wstring();
}

void ListBox::focus() {
  if (mManager != nullptr) mManager->SetFocus(this);
}

void ListBox::forget_scrollbar(ScrollBar* bar) {
  RemoveWidget(bar);
  // Clears the framework list's own pointer as well, so the list holds no pointer to a bar that
  // has left it.
  if (mScrollbar == bar) mScrollbar = nullptr;
}

void ListBox::update_scrollbar() {
  const bool overflows = mHeight < ContentHeight();
  if (overflows && !scrollbar_) {
    scrollbar_ = create_scrollbar();
    scrollbar_->attach(this);
  } else if (!overflows && scrollbar_) {
    // The swap empties scrollbar_ before the detach, so the list already holds no bar while
    // detaching; released keeps the bar referenced until the function returns.
    boost::shared_ptr<ScrollBar> released;
    released.swap(scrollbar_);
    if (released->list() == this) released->attach(nullptr);
  }
}

}  // namespace vorna::tindra
