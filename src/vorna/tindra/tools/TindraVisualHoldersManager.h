#pragma once
// The layout editor: a developer overlay over the running game. While active it covers the
// window, takes the mouse and the keys, draws frames around the rectangle holders of the
// screen, lets the developer pick them, drag them, nudge them with Shift and the arrows, align
// their edges with Control and the arrows, change which of overlapping holders is picked (the
// wheel), and undo and redo moves (Ctrl+Z, Ctrl+Shift+Z). The selection is the property
// window's (PropertyWndHost); edit listeners attached to single holders hear the keys and
// characters (in-place text editing). The application owns one editor and publishes it only
// while the developer setting "app/@use_visual_property_holders" is on; holders register with
// the published one. Main thread only.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "lark/widgets/Widget.h"
#include "vorna/math/Vector2.h"

namespace vorna::properties {
class PropertyHolder;
class Properties;
}  // namespace vorna::properties

namespace vorna::tindra {

class RectanglePropertyHolderBase;

// What a listener attached to a holder hears while the holder is selected.
class TindraVisualHoldersEventListener {
 public:
  TindraVisualHoldersEventListener() = default;
  virtual ~TindraVisualHoldersEventListener() = default;
  virtual void on_key_down(properties::PropertyHolder* holder, int key) {
    (void)holder;
    (void)key;
  }
  virtual void on_char(properties::PropertyHolder* holder, wchar_t ch) {
    (void)holder;
    (void)ch;
  }
  virtual void on_select(properties::PropertyHolder* holder) { (void)holder; }
  virtual void on_deselect(properties::PropertyHolder* holder) { (void)holder; }

  // Control is held: keys are commands and typed characters are not inserted.
  void set_ctrl_down(bool down) { ctrl_down_ = down; }
  bool is_input_blocked() const { return ctrl_down_; }
  void set_shift_down(bool down) { shift_down_ = down; }
  bool is_shift_down() const { return shift_down_; }

 private:
  bool ctrl_down_ = false;
  bool shift_down_ = false;
};

using VisualHoldersListenerPtr = boost::shared_ptr<TindraVisualHoldersEventListener>;

class TindraVisualHoldersManager {
 public:
  class Impl;

  TindraVisualHoldersManager();
  // An active overlay belongs to the widget manager, whose shutdown deletes it.
  ~TindraVisualHoldersManager();
  TindraVisualHoldersManager(const TindraVisualHoldersManager&) = delete;
  TindraVisualHoldersManager& operator=(const TindraVisualHoldersManager&) = delete;

  bool is_active() const;
  // Covers the application's window, takes the focus and the arrow cursor.
  void activate();
  // Gives the cursor back and forgets the undo history.
  void deactivate();

  // A holder registered again moves to the end of the list (the top).
  void add_holder(RectanglePropertyHolderBase* holder);
  // Forgets the holder everywhere: picked, hovered, the move history, its listeners.
  void remove_holder(RectanglePropertyHolderBase* holder);
  void add_listener(properties::PropertyHolder* holder, VisualHoldersListenerPtr listener);

  const std::vector<RectanglePropertyHolderBase*>& holders() const;
  Impl& impl() { return *impl_; }

 private:
  Impl* impl_;
};

class TindraVisualHoldersManager::Impl : public Lark::Widget {
 public:
  struct MoveRecord {
    std::set<RectanglePropertyHolderBase*> holders;
    math::Point2<int> offset;
  };

  Impl();
  ~Impl() override;

  void Draw(Lark::Graphics* g) override;
  void CharInput(wchar_t ch) override;
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;
  void MouseDrag(int x, int y) override;
  void MouseWheel(int delta) override;
  using Lark::Widget::MouseDown;
  using Lark::Widget::MouseUp;

  RectanglePropertyHolderBase* holder_at(int x, int y);
  void forget_holder(RectanglePropertyHolderBase* holder);
  void save_cursor();
  // The registered holders bound to the property window's selected nodes, in its order.
  std::vector<RectanglePropertyHolderBase*> selected_holders();
  void notify_select(bool select);

  std::vector<RectanglePropertyHolderBase*> holders;
  std::map<properties::PropertyHolder*, std::vector<VisualHoldersListenerPtr>> listeners;
  bool active = false;
  bool ctrl_down = false;
  bool saved_image_cursors = false;
  int saved_cursor = 0;
  math::Point2<int> mouse;
  RectanglePropertyHolderBase* pressed = nullptr;
  RectanglePropertyHolderBase* hovered = nullptr;
  math::Point2<int> anchor;
  std::vector<MoveRecord> undo;
  std::vector<MoveRecord> redo;
  std::unique_ptr<MoveRecord> current;

 private:
  bool is_registered(const RectanglePropertyHolderBase* holder) const;
  bool key_down(int key) const;
  // Moves the selection by d within the current record (opened when none is).
  void move_selection(math::Point2<int> d);
  void align(int key);
  void finish_current();
  void move_record(const MoveRecord& record, int sign);
  template <typename Fn>
  void for_selected_listeners(Fn&& fn);
};

// Publishes the editor (null: none in this run); the caller keeps it alive while published.
void set_visual_holders_manager(TindraVisualHoldersManager* manager);
TindraVisualHoldersManager* get_visual_holders_manager();
// A manager is published and active.
bool visual_holders_active();

}  // namespace vorna::tindra
