/*
 * Builds skinned versions of the framework's scroll bar and its arrow buttons. Each widget loads
 * its set of three images from the skin once, in its constructor. If any image of a set is
 * missing, the current image stays null; show and show_thumb then never switch, and the
 * framework's drawing is used instead. The mouse overrides call the framework and then pick the
 * normal, active or selected image. Arrow presses and thumb scrolling reach a list only while
 * attach has set one, and attach also takes the bar's placement and range from that list.
 */
#include "vorna/tindra/gui/ScrollBar.h"

#include <stdexcept>

#include "lark/graphics/Graphics.h"
#include "vorna/tindra/gui/ListBox.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

// The three images under the path, or none when one of them is missing.
bool skin_images(const std::string& path, const char* normal, const char* active,
                 const char* selected, Lark::Image*& out_normal, Lark::Image*& out_active,
                 Lark::Image*& out_selected) {
  // skin()->image throws runtime_error for a missing resource. An earlier output may already hold
  // an image when a later one throws, so callers rely only on the returned flag.
  try {
    out_normal = skin()->image(path + normal);
    out_active = skin()->image(path + active);
    out_selected = skin()->image(path + selected);
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the framework's drawing stays
  }
}

}  // namespace

// The direction is passed to the framework both as the button's direction and as its id. The
// button adds itself to the bar as a child.
ScrollBarButton::ScrollBarButton(ScrollBar* bar, int direction, const std::string& skin_path)
    : Lark::ScrollbuttonWidget(direction, &listener_, direction),
      listener_(this),
      bar_(bar),
      direction_(direction) {
  if (skin_images(skin_path, "/normal", "/active", "/selected", normal_, active_, selected_))
    current_ = normal_;
  bar->AddWidget(this);
}

// A button whose skin images failed keeps a null current image and never switches. Switching to
// the image already shown does not invalidate.
void ScrollBarButton::show(Lark::Image* image) {
  if (current_ == nullptr || image == current_) return;
  current_ = image;
  Invalidate();
}

void ScrollBarButton::Draw(Lark::Graphics* g) {
  if (current_ != nullptr)
    g->DrawImage(current_, 0, 0);
  else
    Lark::ScrollbuttonWidget::Draw(g);
}

void ScrollBarButton::MouseEnter() {
  Lark::ScrollbuttonWidget::MouseEnter();
  show(active_);
}

void ScrollBarButton::MouseLeave() {
  Lark::ScrollbuttonWidget::MouseLeave();
  show(normal_);
}

// The pressed image is set before the framework handles the press, which may fire OnButtonPress.
void ScrollBarButton::MouseDown(int x, int y, int button, int clicks) {
  show(selected_);
  Lark::ScrollbuttonWidget::MouseDown(x, y, button, clicks);
}

void ScrollBarButton::MouseUp(int x, int y, int button, int clicks) {
  Lark::ScrollbuttonWidget::MouseUp(x, y, button, clicks);
  show(active_);
}

// Directions 1 and 3 step the value back by one and 2 and 4 step it forward, so the up button
// turns 5 into 4. Without a list, nothing moves.
void ScrollBarButton::BL::OnButtonPress(int) {
  ScrollBar* bar = owner_->bar_;
  if (bar->list() == nullptr) return;
  const int d = owner_->direction_;
  if (d == 1 || d == 3) bar->SetScrollValue(bar->mValue - 1);
  if (d == 2 || d == 4) bar->SetScrollValue(bar->mValue + 1);
}

// The base is built with id 0 and no listener, then pointed at listener_. The size comes from the
// skin node. A thumb length is set only when the skin gives the thumb dimensions, and then it is
// their height.
ScrollBar::ScrollBar(const std::string& skin_path) : Lark::ScrollbarWidget(0, nullptr) {
  mScrollListener = &listener_;
  Skin* s = skin();
  const math::Dimensions2<int> size = s->get_dimensions(skin_path);
  Resize(0, 0, size.width, size.height);
  if (s->value_exist(skin_path + "/thumb", "dimensions"))
    thumb_length_ = s->get_dimensions(skin_path + "/thumb").height;
  // The framework's own buttons are removed and deleted before the skinned ones replace them. The
  // new buttons add themselves to the bar.
  for (Lark::ScrollbuttonWidget** old : {&mUpButton, &mDownButton}) {
    RemoveWidget(*old);
    delete *old;
  }
  mUpButton = new ScrollBarButton(this, 1, skin_path + "/buttons/up");
  mDownButton = new ScrollBarButton(this, 2, skin_path + "/buttons/down");
  SetBarRect(0, 0, size.width, size.height);
  if (skin_images(skin_path, "/thumb_normal", "/thumb_active", "/thumb_selected", thumb_normal_,
                  thumb_active_, thumb_selected_))
    thumb_current_ = thumb_normal_;
  // A missing background leaves background_ null, and Draw then uses the framework's drawing.
  try {
    background_ = s->image(skin_path + "/background");
  } catch (const std::runtime_error&) {
    background_ = nullptr;
  }
}

// Detaching tells the list to forget this bar before the bar goes.
ScrollBar::~ScrollBar() { attach(nullptr); }

// Only a different previous list is told to forget the bar. A list 300 wide with a bar 20 wide
// places the bar at x = 280, as tall as the bar.
void ScrollBar::attach(ListBox* list) {
  if (list_ != nullptr && list_ != list) list_->forget_scrollbar(this);
  list_ = list;
  if (list == nullptr) return;
  SetBarRect(list->mWidth - mWidth, 0, mWidth, mHeight);
  SetMaximum(list->LineCount());
  SetPage(list->mPageSize);
  list->mScrollbar = this;
  list->AddWidget(this);
}

// Passes the id and position on to the attached list, and drops them without one.
void ScrollBar::SBListener::OnScroll(int id, double position) {
  if (bar_->list_ != nullptr) bar_->list_->OnScroll(id, position);
}

void ScrollBar::scroll_up() {
  if (list_ != nullptr) SetScrollValue(mValue - 1);
}

void ScrollBar::scroll_down() {
  if (list_ != nullptr) SetScrollValue(mValue + 1);
}

int ScrollBar::ThumbLength() {
  // -1 means the framework computes the length.
  return thumb_length_ != -1 ? thumb_length_ : Lark::ScrollbarWidget::ThumbLength();
}

// Without a background the framework draws everything, its thumb included. With one, the thumb is
// drawn at ThumbOffset across the bar's full width.
void ScrollBar::Draw(Lark::Graphics* g) {
  if (background_ == nullptr) {
    Lark::ScrollbarWidget::Draw(g);
    return;
  }
  g->DrawImage(background_, 0, 0);
  DrawThumb(g, 0, ThumbOffset(), mWidth, ThumbLength());
}

void ScrollBar::DrawThumb(Lark::Graphics* g, int x, int y, int width, int height) {
  if (thumb_current_ != nullptr)
    g->DrawImage(thumb_current_, x, y);
  else
    Lark::ScrollbarWidget::DrawThumb(g, x, y, width, height);
}

void ScrollBar::show_thumb(Lark::Image* image) {
  if (thumb_current_ == nullptr || image == thumb_current_) return;
  thumb_current_ = image;
  Invalidate();
}

// A hit test in bar coordinates: offset 40 and length 30 cover y from 40 to 69.
bool ScrollBar::on_thumb(int x, int y) {
  const int offset = ThumbOffset();
  return x >= 0 && x < mWidth && y >= offset && y < offset + ThumbLength();
}

void ScrollBar::Update() {
  Lark::ScrollbarWidget::Update();
  // The selected image shows only while dragging and only when the skin gave a thumb length.
  // MouseUp and MouseLeave bring back the active or normal image.
  if (mThumbDragging && thumb_length_ != -1) show_thumb(thumb_selected_);
}

void ScrollBar::MouseMove(int x, int y) {
  Lark::ScrollbarWidget::MouseMove(x, y);
  show_thumb(on_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseUp(int x, int y, int button, int clicks) {
  Lark::ScrollbarWidget::MouseUp(x, y, button, clicks);
  show_thumb(on_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseLeave() {
  Lark::ScrollbarWidget::MouseLeave();
  show_thumb(thumb_normal_);
}

}  // namespace vorna::tindra
