// The game's pop-ups: keys and buttons to answers, one answer per pop-up, the text centred in
// its area, the exit choices, and the new-or-continue flow with its confirmation.
#include "petalis/screens/MessageScreens.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "petalis/screens/screens_fixture.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace {

using namespace vorna::petalis;
using vorna::screens::ScreenCommand;

// The message box's text area at (100, 50), 300 by 200; characters 6 by 10 pixels.
const char* const kMessageScreensSkin =
    "<message_screen><text position=\"100; 50\" dimensions=\"300; 200\" color=\"1;2;3\"/>"
    "<font id=\"font\"/></message_screen>"
    "<menu_exit><text position=\"10; 20\" dimensions=\"200; 40\"/></menu_exit>"
    "<new_or_continue_game><text position=\"0; 0\" dimensions=\"100; 30\"/>"
    "</new_or_continue_game>";

// Puts a plain screen under every pop-up, so that each test can check that closing a pop-up leaves
// exactly that screen on top again.
class PopUpTest : public ::testing::Test, public screens_test::GameScreensFixture {
 protected:
  PopUpTest() : GameScreensFixture(kMessageScreensSkin) {
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    screens().push_screen(under_.get());
    calculate();
  }
  // Pops whatever is left and runs one calculation, so that queued pops are carried out while the
  // screens still exist.
  ~PopUpTest() override {
    screens().pop_all_screens();
    calculate();
  }
  // The kinds of the commands waiting in the screen system, which the next calculate() carries
  // out; a test reads them between an answer and that calculation to see what the answer queued.
  std::vector<int> queued() {
    std::vector<int> kinds;
    for (const ScreenCommand& c : app.screen_system().commands()) kinds.push_back(c.kind);
    return kinds;
  }

  std::unique_ptr<vorna::tindra::BasicScreen> under_;
};

TEST_F(PopUpTest, KeysAndButtonsGiveTheirAnswersOnceAndCloseThePopUp) {
  using Press = std::function<void(MessageScreen&)>;
  // Selecting a button stands for a click on it.
  const Press ok = [](MessageScreen& m) { m.ok_button_control().set_selected(true); };
  const Press yes = [](MessageScreen& m) { m.yes_button_control().set_selected(true); };
  const Press no = [](MessageScreen& m) { m.no_button_control().set_selected(true); };
  const Press escape = [](MessageScreen& m) { m.on_escape(); };
  const Press enter = [](MessageScreen& m) { m.on_enter(); };
  struct Case {
    const char* name;
    int set;
    Press press;
    MessageScreen::ButtonType expected;
  };
  // Set 0 shows OK alone and set 1 shows Yes and No; Escape answers ok in set 0 and no in set 1,
  // while Return answers ok or yes.
  const Case cases[] = {
      {"OK button", 0, ok, MessageScreen::ok},
      {"OK, Escape", 0, escape, MessageScreen::ok},
      {"OK, Return", 0, enter, MessageScreen::ok},
      {"Yes button", 1, yes, MessageScreen::yes},
      {"No button", 1, no, MessageScreen::no},
      {"Yes/No, Escape", 1, escape, MessageScreen::no},
      {"Yes/No, Return", 1, enter, MessageScreen::yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MessageScreen::ButtonType> answers;
    std::vector<size_t> stack_when_answered;
    // Records each answer together with the stack's size at that moment; a size of 2 (the screen
    // below plus the box) shows the callback ran before the pop was carried out.
    MessageScreen box(app, c.set, L"Sure?", [&](MessageScreen::ButtonType b) {
      answers.push_back(b);
      stack_when_answered.push_back(screens().stack().size());
    });
    EXPECT_EQ(box.ok_button_control().is_visible(), c.set == 0);
    EXPECT_EQ(box.yes_button_control().is_visible(), c.set == 1);
    EXPECT_EQ(box.no_button_control().is_visible(), c.set == 1);
    screens().push_modal_screen(&box);
    calculate();
    ASSERT_EQ(screens().top_screen(), &box);
    // The first press is the only one that counts; later presses in the same step add no answer
    // and queue no second pop.
    c.press(box);
    // A second answer in the same step: a click, Return, Escape.
    c.press(box);
    box.on_enter();
    box.on_escape();
    EXPECT_EQ(answers, std::vector<MessageScreen::ButtonType>{c.expected});
    EXPECT_EQ(stack_when_answered, std::vector<size_t>{2}) << "answered while still on top";
    // Four presses in all, yet exactly one pop is queued.
    EXPECT_EQ(queued(), std::vector<int>{ScreenCommand::pop});
    // Carries out the queued pop.
    calculate();
    EXPECT_EQ(screens().top_screen(), under_.get()) << "the screen below stays";
  }
}

TEST_F(PopUpTest, AnEmptyCallbackClosesSilentlyAndAnUnknownButtonSetIsRefused) {
  // With a null callback, Escape still closes the box; nothing is reported.
  MessageScreen notice(app, 0, L"Hello", nullptr);
  screens().push_modal_screen(&notice);
  calculate();
  notice.on_escape();
  calculate();
  EXPECT_EQ(screens().top_screen(), under_.get());
  // Only sets 0 and 1 exist, and the constructor throws for any other set.
  try {
    MessageScreen bad(app, 2, L"?", nullptr);
    ADD_FAILURE() << "built";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unknown button set type");
  }
}

TEST_F(PopUpTest, TheTextIsCentredInItsAreaAndLongTextWrapsInItsWidth) {
  // 80 characters in words of 9: at most 300 / 6 = 50 characters a line, so two lines.
  const wchar_t* const texts[] = {
      L"Short", L"aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff ggggggggg hhhhhhhhh"};
  int one_line = 0;
  for (const wchar_t* text : texts) {
    MessageScreen box(app, 0, text, nullptr);
    const vorna::tindra::TextSpot& spot = box.text_spot();
    const int width = spot.dimensions().width;
    const int height = spot.dimensions().height;
    // "Short" is 5 characters of 6 pixels, so 30 pixels wide; its height becomes the height of one
    // line for the wrapped case.
    if (one_line == 0) {
      EXPECT_EQ(width, 5 * 6);
      one_line = height;
      EXPECT_GT(one_line, 0);
    } else {
      // A line holds at most 50 characters, and five words of 9 with four spaces come to 49
      // characters, 294 pixels, so the widest line lies above 200 pixels.
      EXPECT_LE(width, 300);
      EXPECT_GT(width, 200);
      EXPECT_GT(height, one_line) << "wrapped";
    }
    // Centred across the area: for "Short", 100 + (300 - 30) / 2 = 235.
    EXPECT_EQ(spot.position().x, 100 + (300 - width) / 2);
    EXPECT_EQ(spot.position().y, 50 + (200 - height) / 2);
  }
}

TEST_F(PopUpTest, ExitChoices) {
  struct Case {
    const char* name;
    std::function<void(MenuExitScreen&)> choose;
    std::vector<int> commands;
    int log_offs;
  };
  // Cancel and Escape only close the pop-up; log off closes it and calls the callback; exit queues
  // pop_all instead of pop.
  const Case cases[] = {
      {"cancel", [](MenuExitScreen& s) { s.on_cancel(); }, {ScreenCommand::pop}, 0},
      {"escape", [](MenuExitScreen& s) { s.on_escape(); }, {ScreenCommand::pop}, 0},
      {"log off", [](MenuExitScreen& s) { s.on_logoff(); }, {ScreenCommand::pop}, 1},
      {"exit", [](MenuExitScreen& s) { s.on_exit(); }, {ScreenCommand::pop_all}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int log_offs = 0;
    // The callback counts log-offs so a double choice can be seen to call it once.
    MenuExitScreen exit(app, [&] { ++log_offs; });
    screens().push_modal_screen(&exit);
    calculate();
    // The same choice twice and then a cancel: only the first of the three counts, in both the
    // queued commands and the log-offs.
    c.choose(exit);
    c.choose(exit);
    exit.on_cancel();
    EXPECT_EQ(queued(), c.commands);
    EXPECT_EQ(log_offs, c.log_offs);
    calculate();
    // pop_all also removes the screen below, so it is pushed back for the next case.
    if (c.commands.front() == ScreenCommand::pop_all) {
      EXPECT_TRUE(screens().stack_empty());
      screens().push_screen(under_.get());
      calculate();
    }
  }
}

TEST_F(PopUpTest, NewGameNeedsAYesInTheConfirmation) {
  std::vector<NewOrContinueGameScreen::Result> results;
  // The result is reported only once the pop of the choice is already queued, so the caller can
  // put its own screen over it.
  NewOrContinueGameScreen choice(app, [&](NewOrContinueGameScreen::Result r) {
    results.push_back(r);
    // What the session does: the map goes on top, after the choice has left.
    EXPECT_EQ(app.screen_system().commands().back().kind, ScreenCommand::pop);
  });
  screens().push_modal_screen(&choice);
  calculate();

  // New game, then No: back to the three choices, nothing reported.
  choice.on_new_game();
  // Only one confirmation is queued.
  choice.on_new_game();  // a double click asks once
  EXPECT_EQ(queued(), std::vector<int>{ScreenCommand::push_modal});
  calculate();
  ASSERT_NE(choice.confirmation(), nullptr);
  EXPECT_EQ(screens().top_screen(), choice.confirmation());
  // Escape on the confirmation answers No: the confirmation closes and the choice is on top again.
  choice.confirmation()->on_escape();
  calculate();
  EXPECT_EQ(screens().top_screen(), &choice);
  EXPECT_EQ(choice.confirmation(), nullptr) << "dropped once the choice shows again";
  EXPECT_TRUE(results.empty());

  // New game, then Yes: the choice closes and reports a new game once.
  choice.on_new_game();
  calculate();
  // Return on the confirmation answers Yes, which reports new_game.
  choice.confirmation()->on_enter();
  calculate();
  EXPECT_EQ(results,
            std::vector<NewOrContinueGameScreen::Result>{NewOrContinueGameScreen::new_game});
  // One more calculation carries out the pop of the choice itself.
  calculate();
  EXPECT_EQ(screens().top_screen(), under_.get());
}

TEST_F(PopUpTest, ContinueAndReturnReportOnceAfterQueueingThePop) {
  struct Case {
    const char* name;
    std::function<void(NewOrContinueGameScreen&)> choose;
    NewOrContinueGameScreen::Result expected;
  };
  // Continue reports continue_game; both the return button and Escape report cancel.
  const Case cases[] = {
      {"continue", [](NewOrContinueGameScreen& s) { s.on_continue_game(); },
       NewOrContinueGameScreen::continue_game},
      {"return", [](NewOrContinueGameScreen& s) { s.on_return(); },
       NewOrContinueGameScreen::cancel},
      {"escape", [](NewOrContinueGameScreen& s) { s.on_escape(); },
       NewOrContinueGameScreen::cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NewOrContinueGameScreen::Result> results;
    NewOrContinueGameScreen choice(app, [&](NewOrContinueGameScreen::Result r) {
      results.push_back(r);
      EXPECT_EQ(app.screen_system().commands().back().kind, ScreenCommand::pop);
    });
    screens().push_modal_screen(&choice);
    calculate();
    // Two choices and an Escape in one step still give a single result.
    c.choose(choice);
    c.choose(choice);
    choice.on_escape();
    EXPECT_EQ(results, std::vector<NewOrContinueGameScreen::Result>{c.expected});
    calculate();
    EXPECT_EQ(screens().top_screen(), under_.get());
  }
}

// Once arrived over the menu, a still pop-up draws nothing new; a change of one of its buttons
// (the pointer over it, a press) is drawn by the next update with everything below drawn again
// under it, the confirmation over the new-or-continue choice too.
TEST_F(PopUpTest, AStillPopUpDrawsOnlyWhatChangesWithWhatLiesBelow) {
  // The screen below draws only what changes, so any drawing in the loop comes from the pop-up or
  // from what it marks below it.
  under_->control()->set_dimensions({800, 600});
  under_->set_redrawn_each_update(false);
  // Empty callbacks: these pop-ups are only drawn, never answered.
  MessageScreen box(app, MessageScreen::yes_no_buttons, L"Sure?", {});
  MenuExitScreen exit(app, {});
  NewOrContinueGameScreen choice(app, {});
  // The fourth case uses the same new-or-continue choice with its confirmation opened over it, and
  // the button is taken from that confirmation.
  const struct {
    const char* name;
    vorna::tindra::BasicScreen* screen;
    std::function<vorna::tindra::StringButton&()> button;
    bool confirm;  // the new game's confirmation over it
  } cases[] = {{"message box", &box, [&]() -> auto& {return box.no_button_control();
}
, false
}  // namespace
, {"exit choice", &exit, [&]() -> auto& {return exit.cancel_button();
}
, false
}
, {"new or continue", &choice, [&]() -> auto& {return choice.continue_button();
}
, false
}
, {"its confirmation", &choice, [&]() -> auto& {return choice.confirmation()->yes_button_control();
}
, true
}
,
}
;
for (const auto& c : cases) {
  SCOPED_TRACE(c.name);
  screens().push_modal_screen(c.screen);
  // The confirmation exists only after on_new_game, so the choice is first given updates to arrive
  // and then asked for a new game.
  if (c.confirm) {
    drawn_updates(*under_, 300);
    choice.on_new_game();
  }
  // Enough updates for the pop-up to arrive; after that, a still pop-up must draw nothing.
  drawn_updates(*under_, 300);
  EXPECT_EQ(drawn_updates(*under_, 100), 0) << "a still pop-up draws nothing";
  // Disabling the button changes its look, so exactly the next update draws, and then everything
  // is still again.
  c.button().set_enabled(false);
  EXPECT_TRUE(update_draws(*under_));
  EXPECT_EQ(drawn_updates(*under_, 20), 0) << "still again";
  c.button().set_enabled(true);
  EXPECT_TRUE(update_draws(*under_));
  // Clears the stack and puts the screen below back alone, so each case starts from the same
  // state.
  screens().pop_all_screens();
  screens().push_screen(under_.get());
  calculate();
}
}

}  // namespace
