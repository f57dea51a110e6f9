/*
 * A full-window widget for the layout editor that edits registered rectangle holders. While
 * active, it draws frames for the property window's selection and for the pressed or hovered
 * holder. A left drag moves the holder under the mouse, and a Shift drag or Shift+arrow moves the
 * selection. Ctrl+arrow aligns the selection, and Ctrl+Z or Ctrl+Shift+Z undoes or redoes whole
 * moves stored as MoveRecords. The selection always comes from PropertyWndHost, and keys,
 * characters and select or deselect go to the listeners of the selected holders. One manager is
 * published globally for the text spots to find.
 */
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

#include <algorithm>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "vorna/tindra/gui/RectanglePropertyHolder.h"
#include "vorna/tindra/tools/PropertyWndHost.h"

namespace vorna::tindra {

namespace {

// Virtual key codes. The arrows run left, up, right, down in order, which kNudge and align rely
// on.
constexpr int kTindraVisualHoldersManagerShift = 16;
constexpr int kTindraVisualHoldersManagerControl = 17;
constexpr int kTindraVisualHoldersManagerLeft = 37;
constexpr int kUp = 38;
constexpr int kTindraVisualHoldersManagerRight = 39;
constexpr int kDown = 40;
// Ctrl+Z arrives here as a character, not as a key.
constexpr wchar_t kUndoCharacter = 26;  // Ctrl+Z

// Not owned; set only through set_visual_holders_manager.
TindraVisualHoldersManager* g_published = nullptr;

struct FrameColors {
  Lark::Color fill;
  Lark::Color outline;
};
const FrameColors kSelectedFrame{{155, 155, 255, 25}, {0, 0, 255, 255}};
const FrameColors kPressedFrame{{255, 255, 155, 25}, {255, 0, 0, 255}};
const FrameColors kHoveredFrame{{255, 255, 255, 25}, {255, 0, 0, 255}};

void draw_frame(Lark::Graphics* g, RectanglePropertyHolderBase* holder, const FrameColors& colors) {
  const math::Point2<int> p = holder->get_screen_position();
  const math::Dimensions2<int> d = holder->get_dimensions();
  // Width and height less one keep the outline inside the holder's own area.
  const Lark::Rect rect(p.x, p.y, d.width - 1, d.height - 1);
  g->SetColor(colors.fill);
  g->FillRect(rect);
  g->SetColor(colors.outline);
  g->DrawRect(rect);
}

void move_by(RectanglePropertyHolderBase* holder, int dx, int dy) {
  // Works in the holder's own position, not in the screen position used for hit tests.
  const math::Point2<int> p = holder->get_position();
  holder->set_position({p.x + dx, p.y + dy});
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TindraVisualHoldersManager::TindraVisualHoldersManager() : impl_(new Impl()) {}

TindraVisualHoldersManager::~TindraVisualHoldersManager() {
  // An inactive Impl is in no widget manager and is simply deleted.
  if (!impl_->active) {
    delete impl_;
    return;
  }
  // Still attached: the widget manager owns it now; take it out so nothing draws it any more.
  if (Lark::gAppBase != nullptr && Lark::gAppBase->mWidgetManager != nullptr &&
      Lark::gAppBase->mWidgetManager->HasWidget(impl_)) {
    Lark::gAppBase->mWidgetManager->RemoveWidget(impl_);
  }
  delete impl_;
}

bool TindraVisualHoldersManager::is_active() const { return impl_->active; }

void TindraVisualHoldersManager::activate() {
  Impl& impl = *impl_;
  Lark::LarkAppBase* app = Lark::gAppBase;
  // Does nothing when already active or when there is no widget manager.
  if (impl.active || app == nullptr || app->mWidgetManager == nullptr) return;
  impl.Resize(0, 0, app->mWidth, app->mHeight);
  app->mWidgetManager->AddWidget(&impl);
  impl.active = true;
  app->mWidgetManager->SetFocus(&impl);
  impl.notify_select(true);
  // The cursor is saved before it is replaced, so deactivate can restore it.
  impl.save_cursor();
  app->SetCursor(0);
  app->UseImageCursors(false);
}

void TindraVisualHoldersManager::deactivate() {
  Impl& impl = *impl_;
  if (!impl.active) return;
  Lark::LarkAppBase* app = Lark::gAppBase;
  if (app != nullptr && app->mWidgetManager != nullptr) app->mWidgetManager->RemoveWidget(&impl);
  impl.active = false;
  if (app != nullptr) {
    app->SetCursor(impl.saved_cursor);
    app->UseImageCursors(impl.saved_image_cursors);
  }
  impl.notify_select(false);
  // Moves can't be undone after the manager is reactivated.
  impl.undo.clear();
  impl.redo.clear();
}

void TindraVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder) {
  // Removing first keeps each holder listed once and moves it to the end, where it is drawn last
  // and picked first. This also drops its listeners and its undo entries.
  remove_holder(holder);
  impl_->holders.push_back(holder);
}

void TindraVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder) {
  auto& holders = impl_->holders;
  const auto it = std::find(holders.begin(), holders.end(), holder);
  if (it == holders.end()) return;
  impl_->forget_holder(holder);
  holders.erase(std::find(holders.begin(), holders.end(), holder));
}

void TindraVisualHoldersManager::add_listener(properties::PropertyHolder* holder,
                                              VisualHoldersListenerPtr listener) {
  // A listener added while Ctrl is held missed that KeyDown, so it gets the current state here.
  listener->set_ctrl_down(impl_->ctrl_down);
  impl_->listeners[holder].push_back(std::move(listener));
}

const std::vector<RectanglePropertyHolderBase*>& TindraVisualHoldersManager::holders() const {
  return impl_->holders;
}

// ---------------------------------------------------------------------------------------------

TindraVisualHoldersManager::Impl::Impl() = default;

TindraVisualHoldersManager::Impl::~Impl() = default;

bool TindraVisualHoldersManager::Impl::is_registered(
    const RectanglePropertyHolderBase* holder) const {
  return std::find(holders.begin(), holders.end(), holder) != holders.end();
}

bool TindraVisualHoldersManager::Impl::key_down(int key) const {
  Lark::LarkAppBase* app = Lark::gAppBase;
  return app != nullptr && app->mWidgetManager != nullptr && app->mWidgetManager->IsKeyDown(key);
}

void TindraVisualHoldersManager::Impl::forget_holder(RectanglePropertyHolderBase* holder) {
  // Clears every pointer to the holder so no later event or undo touches it.
  if (pressed == holder) pressed = nullptr;
  if (hovered == holder) hovered = nullptr;
  // The move in progress too: a record never reaches the undo list with a holder that is gone.
  if (current) current->holders.erase(holder);
  for (auto* list : {&undo, &redo}) {
    for (MoveRecord& record : *list) record.holders.erase(holder);
    // Records left with no holder are removed, so undo never replays an empty move.
    std::erase_if(*list, [](const MoveRecord& record) { return record.holders.empty(); });
  }
  listeners.erase(holder);
}

RectanglePropertyHolderBase* TindraVisualHoldersManager::Impl::holder_at(int x, int y) {
  // The last holder is the topmost. Holders that are not editable can't be picked, and the right
  // and bottom edges are excluded.
  for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
    RectanglePropertyHolderBase* holder = *it;
    if (!holder->is_editable()) continue;
    const math::Point2<int> p = holder->get_screen_position();
    const math::Dimensions2<int> d = holder->get_dimensions();
    if (p.x <= x && x < p.x + d.width && p.y <= y && y < p.y + d.height) return holder;
  }
  return nullptr;
}

void TindraVisualHoldersManager::Impl::save_cursor() {
  Lark::LarkAppBase* app = Lark::gAppBase;
  if (app == nullptr) return;
  saved_cursor = app->GetCursor();
  saved_image_cursors = app->mCustomCursorsEnabled;
}

std::vector<RectanglePropertyHolderBase*> TindraVisualHoldersManager::Impl::selected_holders() {
  std::vector<RectanglePropertyHolderBase*> selected;
  std::vector<properties::Properties*> nodes;
  // Empty when the property window reports no selection. A node shared by several holders selects
  // each of them.
  if (!PropertyWndHost::instance()->selection(nodes)) return selected;
  for (const properties::Properties* node : nodes) {
    for (RectanglePropertyHolderBase* holder : holders) {
      if (node != nullptr && holder->properties() == node) selected.push_back(holder);
    }
  }
  return selected;
}

template <typename Fn>
void TindraVisualHoldersManager::Impl::for_selected_listeners(Fn&& fn) {
  for (RectanglePropertyHolderBase* holder : selected_holders()) {
    const auto it = listeners.find(holder);
    if (it == listeners.end()) continue;
    // A copy: a listener may change the map (a holder made or destroyed while it works).
    const std::vector<VisualHoldersListenerPtr> heard = it->second;
    for (const VisualHoldersListenerPtr& listener : heard) fn(*listener, holder);
  }
}

void TindraVisualHoldersManager::Impl::notify_select(bool select) {
  for_selected_listeners(
      [select](TindraVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) {
        if (select)
          l.on_select(h);
        else
          l.on_deselect(h);
      });
}

void TindraVisualHoldersManager::Impl::MouseMove(int x, int y) {
  // Kept for MouseWheel, which has no coordinates of its own.
  mouse = {x, y};
  hovered = holder_at(x, y);
}

void TindraVisualHoldersManager::Impl::MouseWheel(int delta) {
  const auto pickable = [this](RectanglePropertyHolderBase* holder) {
    if (!holder->is_editable()) return false;
    const math::Point2<int> p = holder->get_screen_position();
    const math::Dimensions2<int> d = holder->get_dimensions();
    return p.x <= mouse.x && mouse.x < p.x + d.width && p.y <= mouse.y && mouse.y < p.y + d.height;
  };
  if (delta > 0) {
    // The topmost under the mouse goes to the bottom.
    const auto it = std::find_if(holders.rbegin(), holders.rend(), pickable);
    if (it != holders.rend()) {
      RectanglePropertyHolderBase* holder = *it;
      // Example: A, B and C all under the mouse and the wheel turned up: C, the topmost, moves to
      // the front, giving C, A, B. next(it).base() is the forward iterator to C.
      holders.erase(std::next(it).base());
      holders.insert(holders.begin(), holder);
    }
  } else if (delta < 0) {
    // The lowest under the mouse comes to the top.
    const auto it = std::find_if(holders.begin(), holders.end(), pickable);
    if (it != holders.end()) {
      RectanglePropertyHolderBase* holder = *it;
      holders.erase(it);
      holders.push_back(holder);
    }
  }
  hovered = holder_at(mouse.x, mouse.y);
}

void TindraVisualHoldersManager::Impl::MouseDown(int x, int y, int button, int clicks) {
  (void)clicks;
  if (button == 0) {
    // A press is ignored while a move is still open, for example a Shift nudge whose key is not
    // yet released.
    if (current) return;
    anchor = {x, y};
    // With Shift held, nothing is pressed, so the drag moves the selection instead.
    if (!key_down(kTindraVisualHoldersManagerShift)) pressed = holder_at(x, y);
    if (pressed != nullptr) {
      current = std::make_unique<MoveRecord>();
      current->holders.insert(pressed);
      // The offset holds the press point for now; MouseUp turns it into the distance moved.
      current->offset = {x, y};
    }
    return;
  }
  if (button != 1) return;
  // Listeners are deselected before the selection changes and selected again after it, so a text
  // caret follows the new selection.
  notify_select(false);
  PropertyWndHost* window = PropertyWndHost::instance();
  if (RectanglePropertyHolderBase* h = holder_at(x, y)) {
    if (key_down(kTindraVisualHoldersManagerControl)) {
      window->add_to_selection(h->properties());
    } else {
      // Widget coordinates become screen coordinates: the main window's client origin plus this
      // widget's absolute position.
      int screen_x = x;
      int screen_y = y;
      if (Lark::gAppBase != nullptr && Lark::gAppBase->mMainWindow) {
        const platform::WindowRect client = Lark::gAppBase->mMainWindow->client_rect();
        screen_x += client.x;
        screen_y += client.y;
      }
      const Lark::Point origin = AbsolutePosition();
      window->select(h->properties());
      window->select_and_show(h->properties(), screen_x + origin.mX, screen_y + origin.mY);
    }
  } else {
    window->clear_selection();
  }
  notify_select(true);
}

void TindraVisualHoldersManager::Impl::MouseDrag(int x, int y) {
  mouse = {x, y};
  // A Shift drag moves the selection by the distance since the last event, not since the press.
  if (key_down(kTindraVisualHoldersManagerShift)) {
    const math::Point2<int> d{x - anchor.x, y - anchor.y};
    anchor = {x, y};
    if (pressed == nullptr) move_selection(d);
    return;
  }
  if (pressed == nullptr) return;
  move_by(pressed, x - anchor.x, y - anchor.y);
  anchor = {x, y};
}

void TindraVisualHoldersManager::Impl::MouseUp(int x, int y, int button, int clicks) {
  (void)clicks;
  if (button != 0) return;
  // A record whose holders were all destroyed meanwhile is dropped as well.
  if (current && (pressed != nullptr || current->holders.empty())) {
    // Example: pressed at (10, 10) and released at (15, 8) gives an offset of (5, -2). A Shift
    // drag's record has no pressed holder and still has holders, so it stays open until
    // finish_current on KeyUp.
    current->offset = {x - current->offset.x, y - current->offset.y};
    if ((current->offset.x != 0 || current->offset.y != 0) && !current->holders.empty()) {
      undo.push_back(*current);
      redo.clear();
    }
    current.reset();
  }
  pressed = nullptr;
}

void TindraVisualHoldersManager::Impl::move_selection(math::Point2<int> d) {
  // Only when no holder is pressed, so a drag and a nudge never share a record.
  if ((d.x == 0 && d.y == 0) || pressed != nullptr) return;
  const std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
  if (selected.empty()) return;
  const bool opened = !current;
  if (opened) current = std::make_unique<MoveRecord>();
  for (RectanglePropertyHolderBase* holder : selected) {
    move_by(holder, d.x, d.y);
    // Holders are recorded only by the call that opened the record; holders selected later in the
    // same move are moved but not recorded.
    if (opened) current->holders.insert(holder);
  }
  current->offset = {current->offset.x + d.x, current->offset.y + d.y};
}

void TindraVisualHoldersManager::Impl::align(int key) {
  if (pressed != nullptr) return;
  const std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
  if (selected.empty()) return;
  const bool opened = !current;
  if (opened) current = std::make_unique<MoveRecord>();
  // The first selected holder is the reference. Example for Right: reference at x 100 with width
  // 50, and a holder of width 20, moves to x 130.
  const math::Point2<int> r = selected.front()->get_position();
  const math::Dimensions2<int> rd = selected.front()->get_dimensions();
  for (size_t i = 1; i < selected.size(); ++i) {
    RectanglePropertyHolderBase* holder = selected[i];
    const math::Point2<int> p = holder->get_position();
    const math::Dimensions2<int> d = holder->get_dimensions();
    math::Point2<int> to = p;
    if (key == kTindraVisualHoldersManagerLeft) to.x = r.x;
    if (key == kTindraVisualHoldersManagerRight) to.x = r.x + rd.width - d.width;
    if (key == kUp) to.y = r.y;
    if (key == kDown) to.y = r.y + rd.height - d.height;
    holder->set_position(to);
    // The offset is never changed here, so an alignment alone stays at zero and finish_current
    // keeps no record of it.
    if (opened) current->holders.insert(holder);
  }
}

void TindraVisualHoldersManager::Impl::KeyDown(int key) {
  if (key == kTindraVisualHoldersManagerControl) {
    ctrl_down = true;
    // The Ctrl state goes to every listener, not only to those of selected holders.
    for (auto& [holder, list] : listeners)
      for (const auto& l : list) l->set_ctrl_down(true);
  }
  const bool shift = key_down(kTindraVisualHoldersManagerShift);
  for (auto& [holder, list] : listeners)
    for (const auto& l : list) l->set_shift_down(shift);
  if (key >= kTindraVisualHoldersManagerLeft && key <= kDown) {
    if (key_down(kTindraVisualHoldersManagerControl)) {
      align(key);
    } else if (shift) {
      static constexpr math::Point2<int> kNudge[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
      // A one-pixel step; key minus 37 indexes left, up, right, down.
      move_selection(kNudge[key - kTindraVisualHoldersManagerLeft]);
    }
  }
  // Every key, arrows and Ctrl+Z included, also reaches the selected holders' listeners.
  for_selected_listeners([key](TindraVisualHoldersEventListener& l,
                               RectanglePropertyHolderBase* h) { l.on_key_down(h, key); });
}

void TindraVisualHoldersManager::Impl::finish_current() {
  if (!current) return;
  // A record is kept only when it moved something and still has a holder. A new record clears
  // redo.
  if ((current->offset.x != 0 || current->offset.y != 0) && !current->holders.empty()) {
    undo.push_back(*current);
    redo.clear();
  }
  current.reset();
}

void TindraVisualHoldersManager::Impl::KeyUp(int key) {
  // Releasing any key closes the open nudge or Shift-drag record, unless a holder is being
  // dragged.
  if (pressed == nullptr) finish_current();
  if (key == kTindraVisualHoldersManagerControl) {
    ctrl_down = false;
    for (auto& [holder, list] : listeners)
      for (const auto& l : list) l->set_ctrl_down(false);
  }
}

void TindraVisualHoldersManager::Impl::move_record(const MoveRecord& record, int sign) {
  for (RectanglePropertyHolderBase* holder : record.holders) {
    // Undo passes -1 to move back and redo passes +1. Holders no longer registered are skipped.
    if (is_registered(holder)) move_by(holder, sign * record.offset.x, sign * record.offset.y);
  }
}

void TindraVisualHoldersManager::Impl::CharInput(wchar_t ch) {
  if (ch == kUndoCharacter) {
    // Shift turns undo into redo; the record moves from one list to the other.
    std::vector<MoveRecord>& from = key_down(kTindraVisualHoldersManagerShift) ? redo : undo;
    std::vector<MoveRecord>& to = key_down(kTindraVisualHoldersManagerShift) ? undo : redo;
    if (!from.empty()) {
      const MoveRecord record = from.back();
      from.pop_back();
      move_record(record, &from == &redo ? 1 : -1);
      to.push_back(record);
    }
  }
  // The character is forwarded even after undo, so a selected text spot also handles Ctrl+Z.
  for_selected_listeners([ch](TindraVisualHoldersEventListener& l, RectanglePropertyHolderBase* h) {
    l.on_char(h, ch);
  });
}

void TindraVisualHoldersManager::Impl::Draw(Lark::Graphics* g) {
  const Lark::Color before = g->GetColor();
  for (RectanglePropertyHolderBase* holder : selected_holders())
    draw_frame(g, holder, kSelectedFrame);
  // Pressed wins over hovered, and both are drawn over the selection frames.
  if (pressed != nullptr)
    draw_frame(g, pressed, kPressedFrame);
  else if (hovered != nullptr)
    draw_frame(g, hovered, kHoveredFrame);
  g->SetColor(before);
}

// ---------------------------------------------------------------------------------------------

void set_visual_holders_manager(TindraVisualHoldersManager* manager) { g_published = manager; }

TindraVisualHoldersManager* get_visual_holders_manager() { return g_published; }

// False when no manager is published.
bool visual_holders_active() { return g_published != nullptr && g_published->is_active(); }

}  // namespace vorna::tindra
