#pragma once
// The two developer tools the application drives from its window: the property window (a
// plug-in: while none is installed there is no host, and its key does nothing) and the layout
// editor, which lists the rectangle holders on screen and, while shown, takes the input that
// would otherwise go to the screens.
#include <vector>

#include "vorna/tindra/gui/RectanglePropertyHolder.h"

namespace vorna::tindra {

class PropertyWndHost {
 public:
  virtual ~PropertyWndHost() = default;
  virtual bool is_shown() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;

  // The installed host, or null when the plug-in is missing.
  static PropertyWndHost* instance();
  // Installs the plug-in's host (not owned; null removes it).
  static void set_instance(PropertyWndHost* host);
  // Removes the host at shutdown.
  static void destroy_instance();
};

class TindraVisualHoldersManager : public VisualHoldersManager {
 public:
  // A holder registered again moves to the end of the list.
  void add_holder(RectanglePropertyHolderBase* holder) override;
  void remove_holder(RectanglePropertyHolderBase* holder) override;
  const std::vector<RectanglePropertyHolderBase*>& holders() const { return holders_; }

  bool is_shown() const { return shown_; }
  void activate() { shown_ = true; }
  void deactivate() { shown_ = false; }

 private:
  std::vector<RectanglePropertyHolderBase*> holders_;
  bool shown_ = false;
};

// True while a layout editor is published and shown.
bool visual_holders_active();

}  // namespace vorna::tindra
