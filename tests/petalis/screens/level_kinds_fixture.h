/*
 * Writes a levels file with one adventure location per level kind and gives tests a base that
 * starts a level from it. The file is written and made the levels path as the fixture is built,
 * before `game_` exists. `start()` opens a level of the requested kind, builds its controls under
 * `parent_` and puts its visualizers on `layer_`. `run()` steps the current level's controllers.
 * `expect_hint_once_per_user` brings up its own app, session and player around a level.
 */
#pragma once
// A level file with one location per level kind beyond gathering: web, weed, fairy, puzzle,
// shooting and find pairs, on small boards, with a running game and a layer for its flights.
#include <gtest/gtest.h>

#include <string>

#include "petalis/App.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/LevelKindViews.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BoardPresentation.h"
#include "support/petalis/session/GameWorld.h"

namespace session_test {

// The text adds puzzle maps and point groups to `small_boards()`. Each child of `adventure` is a
// location (web, weed, fairy, puzzle, bot, shoot, pairs), and its `l` elements are the levels
// `start()` picks by index.
inline std::string kinds_file_text() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
)" + small_boards() +
         R"(  <puzzle_maps>
    <m3 width="3" height="2" cells="1;2;3;1;2;0"/>
    <short width="2" height="2" cells="1;2;1;2"/>
    <same width="3" height="2" cells="1;1;1;1;1;1"/>
  </puzzle_maps>
  <puzzle_points>
    <group_1 points="1000" turns="10"/>
    <group_2 points="500" turns="20"/>
  </puzzle_points>
  <adventure board="b6" flowers_count="4" mode="gather_flowers" count="3" turns_to_ill="5"
             dead_limit="3">
    <web><l mode="clear_web" percent="0.5"/><l mode="clear_web" percent="0"/></web>
    <weed><l mode="clear_weed" percent="0.5"/></weed>
    <fairy><l mode="fairy" board="f6" time="20"/><l mode="fairy" board="f6"/></fairy>
    <puzzle><l mode="puzzle" board="p3" puzzle_map="m3"/>
            <l mode="puzzle" board="p3" puzzle_map="short"/>
            <l mode="puzzle" board="p3" puzzle_map="same" flowers_count="1"/></puzzle>
    <bot><l mode="clear_web" percent="0.1"/><l mode="clear_weed" percent="0.1"/>
         <l mode="fairy" board="f6" time="600"/></bot>
    <shoot><l mode="shoot_flowers" shoot="3" flowers_count="2" count="2" time="30"/>
           <l mode="shoot_flowers"/></shoot>
    <pairs><l mode="find_pairs"/><l mode="find_pairs" board_dim="6,4"/>
           <l mode="find_pairs" board_dim="3,3"/><l mode="find_pairs" board_dim="1,1"/></pairs>
  </adventure>
  <survival board="b6" flowers_count="5" mode="survival" dead_limit="3">
    <survival><l/></survival>
  </survival>
</root>
)";
}

class LevelKindsTest : public SessionTest {
 protected:
  template <typename Kind>
  Kind& start(const char* location, int index = 0) {
    EXPECT_TRUE(game_.start_level(location, index));
    auto* level = dynamic_cast<Kind*>(game_.current_level());
    EXPECT_NE(level, nullptr);
    // The controls go under an 800 by 600 parent placed at (10, 20), and the flights are drawn on
    // the fixture's layer.
    parent_.set_position({10, 20});
    parent_.set_size({800, 600});
    level->create_controls(parent_);
    level->create_visualizers(layer_);
    return *level;
  }
  vorna::petalis::BoardManager& manager() { return *game_.current_level()->board_manager(); }
  vorna::petalis::BoardPresentation& presentation() {
    return *game_.current_level()->board_presentation();
  }
  // A level's hint, shown once per player: nothing while no game screen exists; once one is
  // there, the skin's `key` in its warning balloon and `id` noted as shown for the player; closed,
  // it stays closed.
  template <typename Kind>
  void expect_hint_once_per_user(const char* location, const char* id, const char* key) {
    vorna::petalis::App app;
    vorna::petalis::GameSession session(app);
    // The session is made current only for this check; the method clears it again at its end.
    vorna::petalis::GameSession::set_current(&session);
    boost::shared_ptr<vorna::petalis::User> ann = session.users().create_user("Ann");
    session.set_user(ann);
    Kind& level = start<Kind>(location);
    // The first update runs with no game screen, so the hint must not be marked as shown yet.
    level.update(0.01f);
    EXPECT_FALSE(ann->has_shown(id)) << "shown without a game screen";
    vorna::petalis::GameScreen screen(session);
    session.set_game_screen(&screen);
    level.update(0.01f);
    EXPECT_TRUE(ann->has_shown(id));
    EXPECT_EQ(screen.shown_warning(), key);
    // After the balloon is closed, a further update must not open it again.
    screen.close_warning_balloon();
    level.update(0.01f);
    EXPECT_FALSE(screen.is_warning_balloon_shown());
    // The screen and session are locals, so the screen is detached and the level's controls and
    // level dropped before they go out of scope.
    session.set_game_screen(nullptr);
    level.release_controls();
    game_.drop_level();
    vorna::petalis::GameSession::set_current(nullptr);
  }
  // Runs the level's controllers until the flights are over.
  void run(float seconds, float step = 0.01f) {
    // For example, `run(0.05f)` makes about five steps of 0.01; summing floats can add or lose a
    // step.
    for (float t = 0; t < seconds; t += step) game_.current_level()->controllers().update(step);
  }

 private:
  // Members are built in declaration order, so this runs before `game_`, and the `GameState` finds
  // kinds.xml as its levels path.
  bool file_set_ = [this] {
    vorna::petalis::set_levels_xml_path(dir_.write("kinds.xml", kinds_file_text()));
    return true;
  }();

 protected:
  // The state runs the `adventure` mode, whose locations the file's `adventure` element holds.
  vorna::petalis::GameState game_{"adventure"};
  vorna::petalis::GameControl parent_;
  vorna::petalis::FlyFlowersEffectLayer layer_;
};

}  // namespace session_test
