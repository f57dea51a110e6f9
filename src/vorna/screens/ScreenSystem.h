#pragma once

// The stack of screens the player sees: a full screen at the bottom of each group, modal screens
// (dialogs) above it. Nothing changes the stack directly: push, modal push, pop and pop-all are
// queued as commands and carried out at the start of the next calculate(), which then gives every
// active screen its per-frame work. The class knows nothing of the framework; the toolkit's screen
// system derives from it and attaches screens to the widget tree through the hooks.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorna::screens {

class ScreenSystem;

class Screen {
 public:
  Screen();
  // A screen destroyed while on a stack leaves a null entry in its place; when it was the active
  // top screen and no pop is queued, a pop is queued so the screen below comes back.
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool is_active() const;
  bool is_shown() const;
  bool is_modal() const;
  ScreenSystem* screen_system() const;
  const std::string& name() const;

  // The active flag went from false to true.
  virtual void on_activate() {}
  // The active flag went from true to false.
  virtual void on_deactivate() {}
  // On the top screen, when it is not modal, as a push, modal push or pop is queued.
  virtual void on_stack_change_queued() {}
  // The shown flag went from false to true.
  virtual void on_show() {}
  // The shown flag went from true to false.
  virtual void on_hide() {}
  // On the top screen whenever a push, modal push, pop or pop-all is queued.
  virtual void on_command_queued() {}
  // Every calculation while the screen is active and the system is not suspended.
  virtual void on_calculate() {}
  // On the screen that a newly queued pop will remove.
  virtual void on_pop_queued() {}

 private:
  friend class ScreenSystem;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct ScreenCommand {
  enum Kind : int32_t { push = 0, push_modal = 1, reserved = 2, pop = 3, pop_to = 4, pop_all = 5 };
  int32_t kind = push;
  Screen* screen = nullptr;
  boost::shared_ptr<Screen> holder;  // empty from every queueing operation
};

class ScreenSystem {
 public:
  ScreenSystem();
  // Screens still on the stack are left alone (they are owned elsewhere); they forget this system.
  virtual ~ScreenSystem();
  ScreenSystem(const ScreenSystem&) = delete;
  ScreenSystem& operator=(const ScreenSystem&) = delete;

  // Queueing; each takes effect at the next calculate().
  void push_screen(Screen* screen);
  void push_modal_screen(Screen* screen);
  void pop_screen();
  void pop_all_screens();

  // Carries out the queued commands, then gives every active screen its on_calculate().
  void calculate();

  Screen* top_screen() const;
  bool contains(const Screen* screen) const;
  // Bottom first; an entry may be null (a screen destroyed while on the stack).
  const std::vector<Screen*>& stack() const;
  bool stack_empty() const;
  bool commands_empty() const;
  const std::vector<ScreenCommand>& commands() const;
  // Set when a command is queued; after each calculation, whether commands are still queued.
  bool changed() const { return changed_; }
  // Whether the queued commands would cover or remove a full (non-modal) screen.
  bool is_screen_change_pending() const;
  // The stack as it will be once the queued commands have run.
  std::vector<Screen*> stack_after_commands() const;
  // While suspended no screen gets on_calculate(); the top screen is hidden until resume().
  void suspend();
  void resume();
  bool suspended() const;

 protected:
  virtual void on_push_queued(Screen*) {}
  virtual void on_push_modal_queued(Screen*) {}
  virtual void on_pop_queued() {}
  virtual void on_command_executed() {}
  virtual void add_screen(Screen*) {}
  virtual void add_modal_screen(Screen*) {}
  // Called by an executed pop before the top entry (possibly null) leaves the stack.
  virtual void remove_top_screen() {}
  virtual void release_owned_screens();
  virtual void on_calculate() {}
  // False postpones the queued commands to a later calculation.
  virtual bool is_ready() { return true; }

 private:
  friend class Screen;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool changed_ = false;
};

}  // namespace vorna::screens
