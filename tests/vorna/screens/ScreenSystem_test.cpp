// The screen stack: queued commands carried out by calculate(), the screens' flags and hooks.
#include "vorna/screens/ScreenSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vorna/Exception.h"

namespace {

using vorna::screens::Screen;
using vorna::screens::ScreenCommand;
using vorna::screens::ScreenSystem;

using ScreenSystemLog = std::vector<std::string>;

class ScreenSystemLogScreen : public Screen {
 public:
  ScreenSystemLogScreen(std::string name, ScreenSystemLog& log)
      : name_(std::move(name)), log_(log) {}
  void on_activate() override { note("activate"); }
  void on_deactivate() override { note("deactivate"); }
  void on_stack_change_queued() override { note("stack-change"); }
  void on_show() override {
    note("show");
    if (on_show_action) on_show_action();
  }
  void on_hide() override { note("hide"); }
  void on_command_queued() override { note("command"); }
  void on_calculate() override {
    note("calculate");
    if (on_calculate_action) on_calculate_action();
  }
  void on_pop_queued() override { note("pop-queued"); }

  std::function<void()> on_show_action;
  std::function<void()> on_calculate_action;

 private:
  void note(const char* what) { log_.push_back(name_ + " " + what); }
  std::string name_;
  ScreenSystemLog& log_;
};

class LogSystem : public ScreenSystem {
 public:
  explicit LogSystem(ScreenSystemLog& log) : log_(log) {}
  bool ready = true;

 protected:
  void on_push_queued(Screen*) override { log_.push_back("system push-queued"); }
  void on_push_modal_queued(Screen*) override { log_.push_back("system modal-queued"); }
  void on_pop_queued() override { log_.push_back("system pop-queued"); }
  void on_command_executed() override { log_.push_back("system executed"); }
  void add_screen(Screen*) override { log_.push_back("system add"); }
  void add_modal_screen(Screen*) override { log_.push_back("system add-modal"); }
  void remove_top_screen() override { log_.push_back("system remove-top"); }
  bool is_ready() override { return ready; }

 private:
  ScreenSystemLog& log_;
};

// Four screens A, B, C (full screens) and D (pushed as a dialog) over one system; `run` plays a
// script of commands ("A" push, "D" modal push, "+D" push of D as a full screen, "pop", "all",
// "calc").
class ScreenStack : public ::testing::Test {
 protected:
  ScreenStack() {
    for (const char* name : {"A", "B", "C", "D"}) {
      screens_[name] = std::make_unique<ScreenSystemLogScreen>(name, log_);
    }
  }

  ScreenSystemLogScreen& screen(const std::string& name) { return *screens_.at(name); }

  void run(const std::string& script) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
      if (word == "pop") {
        system_.pop_screen();
      } else if (word == "all") {
        system_.pop_all_screens();
      } else if (word == "calc") {
        system_.calculate();
      } else if (word[0] == '+') {
        system_.push_screen(&screen(word.substr(1)));
      } else if (word == "D") {
        system_.push_modal_screen(&screen(word));
      } else {
        system_.push_screen(&screen(word));
      }
    }
  }

  // "A:as D:-s": per screen on the stack, bottom first, a for active and s for shown.
  std::string state() {
    std::string out;
    for (Screen* entry : system_.stack()) {
      if (!out.empty()) out += ' ';
      if (entry == nullptr) {
        out += "null";
        continue;
      }
      for (auto& [name, s] : screens_) {
        if (s.get() == entry) out += name;
      }
      out += ':';
      out += entry->is_active() ? 'a' : '-';
      out += entry->is_shown() ? 's' : '-';
    }
    return out;
  }

  ScreenSystemLog log_;
  LogSystem system_{log_};
  std::map<std::string, std::unique_ptr<ScreenSystemLogScreen>> screens_;
};

TEST_F(ScreenStack, CommandSequencesLeaveTheStackAndFlags) {
  struct Case {
    const char* script;
    const char* state;
  };
  const Case cases[] = {
      {"A calc", "A:as"},
      // A dialog over a full screen: the screen below stays active but is hidden.
      {"A calc D calc", "A:a- D:as"},
      // A push covers the full screen and every dialog above it.
      {"A calc D calc B calc", "A:-- D:-- B:as"},
      {"A B calc", "A:-- B:as"},
      // Popping a dialog shows the screen below, which was still active.
      {"A calc D calc pop calc", "A:as"},
      {"A B calc pop calc", "A:as"},
      // Pushing a screen that is already on the stack moves it to the top.
      {"A B calc A calc", "B:-- A:as"},
      {"A B D calc all calc", ""},
      {"pop calc", ""},
      {"A calc pop pop calc", ""},
      {"A calc D calc pop calc D calc", "A:a- D:as"},
      {"A calc D calc pop calc +D calc B calc", "A:-- D:-- B:as"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    system_.pop_all_screens();
    system_.calculate();
    run(c.script);
    EXPECT_EQ(state(), c.state);
    EXPECT_FALSE(system_.changed());
  }
}

TEST_F(ScreenStack, HooksRunInOrder) {
  run("A calc");
  log_.clear();
  run("D");
  EXPECT_EQ(log_, (ScreenSystemLog{"system modal-queued", "A stack-change", "A command"}));
  log_.clear();
  run("calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"A hide", "system add-modal", "D show", "D activate",
                                   "system executed", "A calculate", "D calculate"}));
  log_.clear();
  // The dialog on top hears of the pop and of the command, not of a stack change.
  run("pop");
  EXPECT_EQ(log_, (ScreenSystemLog{"D pop-queued", "system pop-queued", "D command"}));
  log_.clear();
  run("calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"D deactivate", "D hide", "system remove-top", "A show",
                                   "system executed", "A calculate"}));
  log_.clear();
  run("B calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"system push-queued", "A stack-change", "A command",
                                   "A deactivate", "A hide", "system add", "B show", "B activate",
                                   "system executed", "B calculate"}));
  log_.clear();
  // Pop-all tells the top screen of the command only, and shows no screen.
  run("all");
  EXPECT_EQ(log_, (ScreenSystemLog{"B command"}));
  log_.clear();
  run("calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"B hide", "B deactivate", "system remove-top",
                                   "system remove-top", "system executed"}));
}

TEST_F(ScreenStack, PopQueuedGoesToTheScreenThePopWillRemove) {
  run("A calc B");
  log_.clear();
  run("pop");
  // B is not on the stack yet, but the pop will remove it.
  EXPECT_EQ(log_,
            (ScreenSystemLog{"B pop-queued", "system pop-queued", "A stack-change", "A command"}));
}

TEST_F(ScreenStack, CommandsQueuedDuringExecutionRunInTheSameCalculation) {
  screen("A").on_show_action = [this] {
    if (system_.stack().size() == 1) system_.push_screen(&screen("B"));
  };
  run("A calc");
  EXPECT_EQ(state(), "A:-- B:as");
  EXPECT_FALSE(system_.changed());
}

TEST_F(ScreenStack, CommandsWaitWhileTheSystemIsNotReady) {
  run("A calc");
  system_.ready = false;
  run("B");
  log_.clear();
  run("calc");
  EXPECT_EQ(state(), "A:as");
  EXPECT_TRUE(system_.changed());
  EXPECT_EQ(log_, (ScreenSystemLog{"A calculate"}));
  system_.ready = true;
  run("calc");
  EXPECT_EQ(state(), "A:-- B:as");
  EXPECT_FALSE(system_.changed());
}

TEST_F(ScreenStack, DestroyedTopScreenIsPoppedAndTheScreenBelowComesBack) {
  run("A B calc");
  screens_.erase("B");
  EXPECT_EQ(state(), "A:-- null");
  EXPECT_TRUE(system_.changed());
  run("calc");
  EXPECT_EQ(state(), "A:as");
}

TEST_F(ScreenStack, DestroyedScreenUnderTheTopLeavesANullPlaceThatPopsPassOver) {
  run("A B C calc");
  screens_.erase("B");
  EXPECT_TRUE(system_.commands_empty());
  EXPECT_EQ(state(), "A:-- null C:as");
  run("calc pop calc");
  EXPECT_EQ(state(), "A:as");
}

TEST_F(ScreenStack, DestroyedScreenWhosePushIsQueuedIsNotPushed) {
  run("A calc B");
  screens_.erase("B");
  run("calc");
  EXPECT_EQ(state(), "A:as");
}

// A pop and a push in one batch: the pop brings A back, and A's showing destroys C, whose push
// waits later in the same batch. The push is dropped, and the stack and queue queries made
// during the batch see it still to come.
TEST_F(ScreenStack, ScreenDestroyedByAnEarlierCommandOfTheBatchIsNotPushed) {
  run("A B calc");
  std::vector<Screen*> seen_after;
  screen("A").on_show_action = [this, &seen_after] {
    seen_after = system_.stack_after_commands();
    screens_.erase("C");
  };
  Screen* c = &screen("C");
  run("pop C calc");
  EXPECT_EQ(state(), "A:as");
  EXPECT_EQ(seen_after, (std::vector<Screen*>{&screen("A"), c}));
  EXPECT_TRUE(system_.commands_empty());
}

TEST_F(ScreenStack, ScreensOutliveTheirSystem) {
  auto screen = std::make_unique<ScreenSystemLogScreen>("E", log_);
  {
    ScreenSystemLog log;
    LogSystem system(log);
    system.push_screen(screen.get());
    system.calculate();
    EXPECT_EQ(screen->screen_system(), &system);
  }
  EXPECT_EQ(screen->screen_system(), nullptr);
}

TEST_F(ScreenStack, SuspendedSystemCalculatesNoScreen) {
  run("A calc");
  log_.clear();
  system_.suspend();
  run("calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"A hide"}));
  log_.clear();
  system_.resume();
  run("calc");
  EXPECT_EQ(log_, (ScreenSystemLog{"A show", "A calculate"}));
}

TEST_F(ScreenStack, ScreenChangePendingAndStackAfterCommands) {
  struct Case {
    const char* before;  // run and calculated first
    const char* queued;
    bool pending;
    size_t after;  // entries of stack_after_commands
  };
  const Case cases[] = {
      {"", "", false, 0},
      {"A", "", false, 1},
      {"A", "B", true, 2},
      // A dialog opened and closed again changes no full screen.
      {"A", "D pop", false, 1},
      {"A", "pop", true, 0},
      {"A D", "pop", false, 1},
      {"A D", "pop pop", true, 0},
      {"A D", "all", true, 0},
      {"", "pop", false, 0},
      // A former dialog pushed as a full screen counts as one.
      {"A D calc pop calc +D", "pop", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " | " + c.queued);
    run("all calc");
    run(c.before);
    run("calc");
    run(c.queued);
    EXPECT_EQ(system_.is_screen_change_pending(), c.pending);
    EXPECT_EQ(system_.stack_after_commands().size(), c.after);
  }
}

}  // namespace
