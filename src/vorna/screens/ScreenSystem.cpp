/*
 * Keeps a stack of screens that changes only through queued commands. Push and pop calls run their
 * hooks and queue a command, and calculate runs the queue in batches while the system reports
 * itself ready, then calculates each active screen. Screen::Impl holds the shown and active flags,
 * so each on_show, on_hide, on_activate and on_deactivate fires once per real change. A screen
 * queued with a holder is kept alive by the holders list. A destroyed screen's stack entry becomes
 * null, and the screen's system pointer is cleared when the system goes first.
 */
#include "vorna/screens/ScreenSystem.h"

#include <algorithm>

#include "vorna/Exception.h"
#include "vorna/Profiler.h"

namespace vorna::screens {

struct Screen::Impl {
  Screen* owner = nullptr;
  ScreenSystem* system = nullptr;
  bool active = false;
  bool shown = false;
  bool modal = false;
  std::string name;

  void show() {
    if (shown) return;
    shown = true;
    owner->on_show();
  }
  void hide() {
    if (!shown) return;
    shown = false;
    owner->on_hide();
  }
  void set_active(bool value) {
    if (active == value) return;
    active = value;
    if (value) {
      owner->on_activate();
    } else {
      owner->on_deactivate();
    }
  }
  void deactivate() { set_active(false); }
};

struct ScreenSystem::Impl {
  ScreenSystem* owner = nullptr;
  std::vector<Screen*> stack;
  std::vector<ScreenCommand> commands;
  bool suspended = false;
  // Shared owners of screens that were queued with a holder, appended as they reach the top and
  // released as their entries leave.
  std::list<boost::shared_ptr<Screen>> holders;

  void queue(ScreenCommand command) {
    // The system is recorded when the command is queued, so a screen destroyed before its push
    // runs still reaches forget.
    if (command.screen != nullptr) command.screen->impl_->system = owner;
    commands.push_back(std::move(command));
    owner->changed_ = true;
  }

  // The tail shared by push, modal push and pop.
  void notify_top_of_stack_change() {
    // This is the current top, not the top after the queue runs; a dialog on top is told only
    // on_command_queued.
    Screen* top = owner->top_screen();
    if (top != nullptr && !top->impl_->modal) top->on_stack_change_queued();
    if (top != nullptr) top->on_command_queued();
  }

  void drop_holder_of(const Screen* screen) {
    auto it = std::find_if(holders.begin(), holders.end(),
                           [screen](const auto& holder) { return holder.get() == screen; });
    if (it != holders.end()) holders.erase(it);
  }

  void drop_last_entry() {
    Screen* last = stack.back();
    // The last holder is released only when it owns the top entry, so a null entry or a screen
    // pushed without a holder leaves the list alone.
    if (!holders.empty() && last != nullptr && holders.back().get() == last) holders.pop_back();
    stack.pop_back();
  }

  void move_to_top(const ScreenCommand& command) {
    // A screen already on the stack is moved rather than duplicated: pushing A onto [A, B] gives
    // [B, A], and its old holder is replaced.
    auto it = std::find(stack.begin(), stack.end(), command.screen);
    if (it != stack.end()) {
      drop_holder_of(command.screen);
      stack.erase(it);
    }
    stack.push_back(command.screen);
    if (command.holder) holders.push_back(command.holder);
  }

  void execute_push(const ScreenCommand& command) {
    // From the top down, dialogs are deactivated and hidden until the first full screen, which is
    // handled too. For [F, D1, D2] that is D2, D1, then F; null entries are skipped.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      Screen* screen = *it;
      if (screen == nullptr) continue;
      screen->impl_->deactivate();
      screen->impl_->hide();
      if (!screen->impl_->modal) break;
    }
    move_to_top(command);
    // A screen pushed as a full screen is one, also when it was shown as a dialog before.
    command.screen->impl_->modal = false;
    owner->add_screen(command.screen);
    command.screen->impl_->show();
    command.screen->impl_->set_active(true);
  }

  void execute_push_modal(const ScreenCommand& command) {
    // The screen under a dialog is hidden but stays active.
    if (Screen* top = owner->top_screen()) top->impl_->hide();
    command.screen->impl_->modal = true;
    move_to_top(command);
    owner->add_modal_screen(command.screen);
    command.screen->impl_->show();
    command.screen->impl_->set_active(true);
  }

  // Removes the top entry; a null entry (a destroyed screen) is passed over to the next one.
  void remove_top() {
    // Callers make sure the stack is not empty.
    if (Screen* top = stack.back()) {
      top->impl_->deactivate();
      top->impl_->hide();
    }
    owner->remove_top_screen();
    drop_last_entry();
  }

  void bring_back_top() {
    Screen* top = stack.back();
    top->impl_->show();
    if (!top->impl_->active) top->impl_->set_active(true);
  }

  void execute_pop() {
    // After the top goes, null entries keep being removed until a live screen surfaces. For [A,
    // null, B], B and the null go, and A is shown and activated again.
    while (!stack.empty()) {
      remove_top();
      if (stack.empty()) return;
      if (stack.back() != nullptr) {
        bring_back_top();
        return;
      }
    }
  }

  void execute_pop_to(Screen* target) {
    if (stack.empty()) return;
    remove_top();
    // Only the old top is hidden; entries under it are just deactivated. A target that is not on
    // the stack empties it.
    while (!stack.empty() && stack.back() != target) {
      if (Screen* top = stack.back()) top->impl_->deactivate();
      owner->remove_top_screen();
      drop_last_entry();
    }
    if (!stack.empty() && stack.back() != nullptr) bring_back_top();
  }

  void execute_pop_all() {
    while (!stack.empty()) {
      if (Screen* top = stack.back()) {
        top->impl_->hide();
        top->impl_->deactivate();
      }
      owner->remove_top_screen();
      drop_last_entry();
    }
  }

  void execute(const ScreenCommand& command) {
    switch (command.kind) {
      case ScreenCommand::push:
        if (command.screen != nullptr) execute_push(command);
        break;
      case ScreenCommand::push_modal:
        if (command.screen != nullptr) execute_push_modal(command);
        break;
      case ScreenCommand::pop: execute_pop(); break;
      case ScreenCommand::pop_to: execute_pop_to(command.screen); break;
      case ScreenCommand::pop_all: execute_pop_all(); break;
      // A command kind with no case here throws.
      default: throw_exception("NOT IMPLEMENTED");
    }
  }

  // The commands queued so far run as one batch, the readiness asked before each batch. Each
  // stays in the queue until it runs, so a screen destroyed by an earlier command of the batch
  // drops its own queued push (see forget) and the queries see what is still to come.
  void execute_commands() {
    while (!commands.empty() && owner->is_ready()) {
      // The batch is the queue's size when it starts, so commands queued by a running command wait
      // for the next pass and a fresh is_ready check.
      for (size_t batch = commands.size(); batch > 0 && !commands.empty(); --batch) {
        // This is a copy, because the front is erased and execute may append to the queue.
        const ScreenCommand command = commands.front();
        commands.erase(commands.begin());
        execute(command);
        owner->on_command_executed();
      }
    }
  }

  bool pop_queued() const {
    return std::any_of(commands.begin(), commands.end(), [](const ScreenCommand& c) {
      return c.kind == ScreenCommand::pop || c.kind == ScreenCommand::pop_to ||
             c.kind == ScreenCommand::pop_all;
    });
  }

  // A screen being destroyed: its place on the stack becomes null, and a queued push of it is
  // dropped so that nothing runs on the destroyed screen later.
  void forget(Screen* screen) {
    auto it = std::find(stack.begin(), stack.end(), screen);
    if (it != stack.end()) {
      // When an active top screen is destroyed with no pop already queued, a pop is queued so the
      // screen under it comes back at the next calculate.
      if (screen == owner->top_screen() && screen->impl_->active && !pop_queued()) {
        owner->pop_screen();
      }
      *it = nullptr;
      drop_holder_of(screen);
    }
    for (ScreenCommand& command : commands) {
      // A push that now names null is skipped by execute.
      if (command.screen == screen) command.screen = nullptr;
    }
  }
};

Screen::Screen() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

Screen::~Screen() {
  // Only a screen that has been queued knows a system.
  if (impl_->system != nullptr) impl_->system->impl_->forget(this);
}

bool Screen::is_active() const { return impl_->active; }
bool Screen::is_shown() const { return impl_->shown; }
bool Screen::is_modal() const { return impl_->modal; }
ScreenSystem* Screen::screen_system() const { return impl_->system; }
const std::string& Screen::name() const { return impl_->name; }

ScreenSystem::ScreenSystem() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

ScreenSystem::~ScreenSystem() {
  // Clears the system pointer of screens that outlive the system, so their destructors do not call
  // forget on it.
  for (Screen* screen : impl_->stack) {
    if (screen != nullptr) screen->impl_->system = nullptr;
  }
  for (const ScreenCommand& command : impl_->commands) {
    if (command.screen != nullptr) command.screen->impl_->system = nullptr;
  }
}

void ScreenSystem::push_screen(Screen* screen) {
  on_push_queued(screen);
  // The hook runs before the command is queued, so it still sees the queue without this push.
  impl_->queue({ScreenCommand::push, screen, {}});
  impl_->notify_top_of_stack_change();
}

void ScreenSystem::push_modal_screen(Screen* screen) {
  on_push_modal_queued(screen);
  impl_->queue({ScreenCommand::push_modal, screen, {}});
  impl_->notify_top_of_stack_change();
}

void ScreenSystem::pop_screen() {
  // The screen told is the one that will be on top once the queue has run.
  std::vector<Screen*> after = stack_after_commands();
  if (!after.empty() && after.back() != nullptr) after.back()->on_pop_queued();
  on_pop_queued();
  impl_->queue({ScreenCommand::pop, nullptr, {}});
  impl_->notify_top_of_stack_change();
}

void ScreenSystem::pop_all_screens() {
  // Unlike push and pop, this does not call on_stack_change_queued.
  impl_->queue({ScreenCommand::pop_all, nullptr, {}});
  if (Screen* top = top_screen()) top->on_command_queued();
}

void ScreenSystem::calculate() {
  ProfileScope scope("screens::ScreenSystem::calculate()");
  impl_->execute_commands();
  // Stays true when commands remain, either because the system was not ready or because new ones
  // were queued during the run.
  changed_ = !impl_->commands.empty();
  on_calculate();
  // While suspended, the system's own on_calculate still runs but no screen's does.
  if (impl_->suspended) return;
  // By index: a screen's work may destroy another screen, which only nulls its entry.
  for (size_t i = 0; i < impl_->stack.size(); ++i) {
    Screen* screen = impl_->stack[i];
    if (screen != nullptr && screen->impl_->active) screen->on_calculate();
  }
}

Screen* ScreenSystem::top_screen() const {
  return impl_->stack.empty() ? nullptr : impl_->stack.back();
}

bool ScreenSystem::contains(const Screen* screen) const {
  return std::find(impl_->stack.begin(), impl_->stack.end(), screen) != impl_->stack.end();
}

const std::vector<Screen*>& ScreenSystem::stack() const { return impl_->stack; }
bool ScreenSystem::stack_empty() const { return impl_->stack.empty(); }
bool ScreenSystem::commands_empty() const { return impl_->commands.empty(); }
const std::vector<ScreenCommand>& ScreenSystem::commands() const { return impl_->commands; }

bool ScreenSystem::is_screen_change_pending() const {
  // Per entry of the copy: true for a full screen; a dialog, a placeholder for a queued dialog
  // and the place of a destroyed screen are false.
  std::vector<bool> full;
  for (Screen* screen : impl_->stack) full.push_back(screen != nullptr && !screen->impl_->modal);
  for (const ScreenCommand& command : impl_->commands) {
    switch (command.kind) {
      case ScreenCommand::push: return true;
      case ScreenCommand::push_modal: full.push_back(false); break;
      case ScreenCommand::pop:
        if (!full.empty()) {
          if (full.back()) return true;
          full.pop_back();
        }
        break;
      case ScreenCommand::pop_all:
        while (!full.empty()) {
          if (full.back()) return true;
          full.pop_back();
        }
        break;
      default: break;
    }
  }
  return false;
}

// pop_to commands leave the copy as it is; pushes append their screen, null included.
std::vector<Screen*> ScreenSystem::stack_after_commands() const {
  std::vector<Screen*> after = impl_->stack;
  for (const ScreenCommand& command : impl_->commands) {
    switch (command.kind) {
      case ScreenCommand::push:
      case ScreenCommand::push_modal: after.push_back(command.screen); break;
      case ScreenCommand::pop:
        if (!after.empty()) after.pop_back();
        break;
      case ScreenCommand::pop_all: after.clear(); break;
      default: break;
    }
  }
  return after;
}

void ScreenSystem::suspend() {
  impl_->suspended = true;
  // The top screen is hidden but keeps its active flag.
  if (Screen* top = top_screen()) top->impl_->hide();
}

void ScreenSystem::resume() {
  impl_->suspended = false;
  if (Screen* top = top_screen()) top->impl_->show();
}

bool ScreenSystem::suspended() const { return impl_->suspended; }

// Clearing may destroy screens, and their destructors null their stack entries through forget.
void ScreenSystem::release_owned_screens() { impl_->holders.clear(); }

}  // namespace vorna::screens
