// The bonus hints: their order (player bonuses at their buttons, then the board's cells row by
// row), one at a time with the next after a close, the bonus bar's absence, and each hint once
// per player, also after the player's record was saved and read again.
#include "petalis/screens/LocalBonusTutorial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalis/common/CommonControls.h"
#include "petalis/controls/GameControls.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/screens/tutorial_fixture.h"
#include "petalis/session/BasicLevel.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace {

using namespace vorna::petalis;
using vorna::math::Point2;

class LocalBonusTutorialTest : public tutorial_test::TutorialFixture {
 protected:
  LocalBonusTutorialTest() {
    // The level's screen, whose root control the tips join.
    under_ = std::make_unique<vorna::tindra::BasicScreen>(screens(), std::string());
    under_->control()->set_dimensions({800, 600});
    screens().push_screen(under_.get());
    calculate();
  }
  ~LocalBonusTutorialTest() override {
    tutorial_.reset();
    for (auto* s : {&session, other_.get()}) {
      if (s != nullptr && s->current_level()) s->current_level()->release_controls();
    }
    screens().pop_all_screens();
    calculate();
  }
  // A new adventure of the session at "prehistory", with the player bonuses enabled before the
  // level's controls are made (a bar when any is) and those enabled after (no button of their
  // own), on a board without covers or bonuses.
  Level& play(GameSession& s, const std::vector<std::string>& with_bar,
              const std::vector<std::string>& without_bar = {}) {
    s.start_adventure();
    // The level's screen stands for the map the new game opens.
    calculate();
    if (screens().top_screen() != under_.get()) screens().pop_screen();
    calculate();
    GameState& game = *s.game_state();
    for (const std::string& name : with_bar) game.bonus_registry().enable(name);
    EXPECT_TRUE(game.start_level("prehistory", 0));
    Level& level = *game.current_level();
    level.create_controls(parent_);
    for (const std::string& name : without_bar) game.bonus_registry().enable(name);
    for (int y = 0; y < level.board().height(); ++y) {
      for (int x = 0; x < level.board().width(); ++x) {
        level.board().at(x, y).set_cover(kCoverNone);
        level.board().at(x, y).set_text("");
      }
    }
    tutorial_ = std::make_unique<LocalBonusTutorial>(*under_->control(), s);
    return level;
  }
  // A click on the tip's text, then the next update.
  void close_tip() {
    const vorna::tindra::Control& content = *tutorial_->tip()->get_control().content();
    const Point2<int> at = content.absolute_position();
    left_click(at.x + 2, at.y + 2);
    tutorial_->update(0.01f);
  }
  // The tips one after another until none is left.
  std::vector<std::string> tips() {
    std::vector<std::string> out;
    for (int i = 0; i < 20 && tutorial_->is_showing(); ++i) {
      out.push_back(tutorial_->tip_text());
      close_tip();
    }
    return out;
  }

  std::unique_ptr<vorna::tindra::BasicScreen> under_;
  GameControl parent_;
  std::unique_ptr<GameSession> other_;
  std::unique_ptr<LocalBonusTutorial> tutorial_;
};

TEST_F(LocalBonusTutorialTest, PlayerBonusesFirstThenTheCellsRowByRowEachOnce) {
  Level& level = play(session, {"cut", "whirl"});
  level.board().at(3, 0).set_cover(kCoverSnowflake);
  level.board().at(1, 1).set_text("bomb");
  level.board().at(4, 2).set_text("bomb");  // the same bonus again: no second tip
  level.board().at(0, 3).set_cover(kCoverIce);
  CellSelector& selector = *level.board_control()->get_selector();

  tutorial_->check();
  ASSERT_TRUE(tutorial_->is_showing());
  EXPECT_EQ(tutorial_->tip_text(), "root/tutorial/@select_bonus_cut");
  EXPECT_TRUE(ann->has_shown("cut_bonus"));  // as it is shown
  EXPECT_FALSE(ann->has_shown("whirl_bonus"));
  EXPECT_FALSE(selector.enabled());
  // A look while a tip is up changes nothing; nor does a click beside it.
  tutorial_->check();
  left_click(5, 595);
  tutorial_->update(0.01f);
  EXPECT_EQ(tutorial_->tip_text(), "root/tutorial/@select_bonus_cut");

  EXPECT_EQ(tips(), (std::vector<std::string>{
                        "root/tutorial/@select_bonus_cut", "root/tutorial/@select_bonus_whirl",
                        "root/tutorial/@snow", "root/tutorial/@bomb", "root/tutorial/@born_ice"}));
  EXPECT_FALSE(tutorial_->is_showing());
  EXPECT_TRUE(selector.enabled());
  for (const char* id : {"cut_bonus", "whirl_bonus", "snow", "bonus_hint_bomb", "born_ice"})
    EXPECT_TRUE(ann->has_shown(id)) << id;
  // Every hint was given: nothing more.
  tutorial_->on_board_settled(*level.board_manager());
  EXPECT_FALSE(tutorial_->is_showing());
}

TEST_F(LocalBonusTutorialTest, TheTipStandsBesideTheCellPointingAtIt) {
  Level& level = play(session, {});
  dynamic_cast<BasicLevel&>(level).skin().set_cell_geometry({40, 36}, {2, 0});
  level.board().at(2, 1).set_text("bomb");
  tutorial_->on_board_arrived(*level.board_manager());
  ASSERT_TRUE(tutorial_->is_showing());
  const CellSkin& skin = level.cell_skin();
  const Point2<int> cell = skin.grid_to_pixel(2, 1);
  const vorna::math::Dimensions2<int> cell_size = skin.get_cell_dimensions();
  const Point2<int> corner{skin.get_board_position().x + cell.x,
                           skin.get_board_position().y + cell.y};
  // The tail points at the middle of the cell's top edge: the balloon's right edge 15 pixels
  // right of it and its bottom on it; opening downwards, its top on the bottom edge.
  const vorna::tindra::Tooltip& tip = tutorial_->tip()->get_control();
  const vorna::math::Dimensions2<int> size = tip.dimensions();
  const int x = corner.x + cell_size.width / 2;
  const Point2<int> expected{
      tip.is_flipped_horizontally() ? x - 15 : x + 15 - size.width,
      tip.is_flipped_vertically() ? corner.y + cell_size.height : corner.y - size.height};
  EXPECT_EQ(tip.position(), expected);
  EXPECT_EQ(tip.parent(), under_->control()) << "a child of the level screen's root";
}

TEST_F(LocalBonusTutorialTest, TheTipIsAHintBalloonThatItsDaggerAndItsTextBothClose) {
  struct Case {
    const char* what;
    bool dagger;
  };
  for (const Case& c : {Case{"the dagger", true}, Case{"the text", false}}) {
    SCOPED_TRACE(c.what);
    ann = session.users().create_user(std::string("Player of ") + c.what);
    session.set_user(ann);
    Level& level = play(session, {});
    level.board().at(2, 1).set_cover(kCoverSnowflake);
    tutorial_->check();
    ASSERT_TRUE(tutorial_->is_showing());
    TooltipWithDagger& tip = *tutorial_->tip();
    // The exclamation mark and the text, the dagger in the content's top-right corner.
    const vorna::tindra::Control& content = *tip.get_control().content();
    ASSERT_TRUE(dynamic_cast<const ImageWithTextControl*>(&content));
    ASSERT_TRUE(tip.dagger());
    EXPECT_EQ(tip.dagger()->position(),
              (Point2<int>{content.dimensions().width - tip.dagger()->dimensions().width, 0}));
    EXPECT_TRUE(tip.content_handler());
    const Point2<int> at =
        c.dagger ? tip.dagger()->absolute_position() : content.absolute_position();
    left_click(at.x + 2, at.y + 2);
    tutorial_->update(0.01f);
    EXPECT_FALSE(tutorial_->is_showing());
    EXPECT_TRUE(level.board_control()->get_selector()->enabled());
    tutorial_.reset();
    level.release_controls();
  }
}

TEST_F(LocalBonusTutorialTest, ABonusWithoutAButton) {
  struct Case {
    const char* name;
    std::vector<std::string> without_bar;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Heal all stops the look: not even the board's cells.
      {"heal all", {"heal_all"}, {}},
      {"whirl", {"whirl"}, {}},
      // A cut without a button lets the board be examined.
      {"cut", {"cut"}, {"root/tutorial/@snow"}},
      {"cut and heal all", {"cut", "heal_all"}, {"root/tutorial/@snow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ann = session.users().create_user(std::string("Player ") + c.name);
    session.set_user(ann);
    Level& level = play(session, {}, c.without_bar);
    ASSERT_FALSE(level.select_bonus_control());
    level.board().at(0, 0).set_cover(kCoverSnowflake);
    tutorial_->check();
    EXPECT_EQ(tips(), c.expected);
    for (const std::string& name : c.without_bar)
      EXPECT_FALSE(ann->has_shown(name + "_bonus")) << name;
    tutorial_.reset();
    level.release_controls();
  }
}

TEST_F(LocalBonusTutorialTest, EachHintOncePerPlayerAcrossASaveAndALoad) {
  {
    Level& level = play(session, {"cut"});
    level.board().at(1, 1).set_text("bomb");
    tutorial_->check();
    EXPECT_EQ(tips(),
              (std::vector<std::string>{"root/tutorial/@select_bonus_cut", "root/tutorial/@bomb"}));
    ASSERT_TRUE(session.users().save_user(*ann));
    tutorial_.reset();
    level.release_controls();
  }
  // Another run of the game reads the player again.
  other_ = std::make_unique<GameSession>(app);
  boost::shared_ptr<User> again = other_->users().get_user("Ann");
  ASSERT_TRUE(again);
  other_->set_user(again);
  Level& level = play(*other_, {"cut", "whirl"});
  level.board().at(3, 2).set_text("bomb");
  level.board().at(4, 3).set_cover(kCoverSnowflake);
  tutorial_->check();
  EXPECT_EQ(tips(),
            (std::vector<std::string>{"root/tutorial/@select_bonus_whirl", "root/tutorial/@snow"}));
}

}  // namespace
