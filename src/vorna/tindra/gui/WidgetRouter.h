#pragma once
// Each kind of skinned framework widget (edit box, list box, slide bar) shares one listener; the
// listener finds the widget a callback is for by its id. Ids count from 1 and are never reused,
// so a callback for a widget already destroyed finds nothing and is ignored.
#include <map>

namespace vorna::tindra::impl {

template <class W>
class WidgetRouter {
 public:
  // A new id for the widget.
  int add(W* widget) {
    widgets_[++last_id_] = widget;
    return last_id_;
  }
  void remove(int id) { widgets_.erase(id); }
  // Null for an id without a widget.
  W* find(int id) const {
    auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : found->second;
  }

 private:
  std::map<int, W*> widgets_;
  int last_id_ = 0;
};

// The one listener of a kind of widget, made at its first use and never destroyed: a widget
// held by a static (the start screens' holders, made before the first box) is destroyed after
// every listener when the program exits from inside its loop, and still removes itself then.
template <class Listener>
Listener& lasting_listener() {
  static Listener& listener = *new Listener;
  return listener;
}

}  // namespace vorna::tindra::impl
