// Golden pictures of the level screen's effects over the game's own data set, on the software
// path: a level is opened from the adventure map as a click on its location opens it, and the
// screens are stepped and drawn by hand, one update and one frame at a time, so the same steps
// draw the same pictures. Covered: the points and rating floats of a long combination, a
// collected butterfly's points and the "x2" sign over doubled flowers, the shoot-flowers stream,
// the level-complete fireworks half-way and the line that waits for a key, the in-game menu,
// survival's game-over screen, the spots of a find-pairs level, the whirl bonus's tip with its
// dagger and the whirl's stars on their walk, the warning balloon, and a buyer's prize floating
// off.
//
// VORNA_KEEP_FRAMES names a folder to keep every picture in (as <name>.png), for a look by eye;
// VORNA_UPDATE_GOLDEN=1 records the goldens anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lark/Helpers.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/Whirl.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/LevelCompleteEffectControl.h"
#include "petalis/effects/StringForSubmitImageStarter.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameMapScreens.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/lark/PngImage.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "support/petalis/effects/FloatingImages.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/Random.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace vorna::petalis {
namespace {

class EffectPictures : public testing_support::LevelPicturesTest {
 protected:
  EffectPictures() : LevelPicturesTest("wholegame/effects") {}

  // A player who has seen the first tutorial, with a new game of the kind; for the adventure,
  // the start location's story read up to the map.
  void start_game(bool survival) {
    if (!survival) {
      start_adventure_on_the_map();
      return;
    }
    session_ = std::make_unique<GameSession>(*app_);
    session_->set_user(session_->users().create_user("Ann"));
    session_->current_user()->add_shown("first_screen");
    session_->start_survival();
    frames(200);
  }
};

// A combination of nine flowers: "+N" floats from every cell with its trail, and the rating
// word of its size rises from its middle cell.
TEST_F(EffectPictures, ACombinationFloatsItsPointsAndItsRatingWord) {
  open_level("fairy_wood", 0);
  Level& level = *session_->current_level();
  BoardPresentation& presentation = *level.board_presentation();
  CellSet cells;
  for (int x = 2; x <= 6; ++x) cells.insert({x, 4});
  for (int y = 2; y <= 6; ++y) cells.insert({4, y});
  ASSERT_EQ(cells.size(), 9u);
  SubmitStringRenderer words;
  StringForSubmitImageStarter rating(&words, &presentation.submit_effects());
  rating.on_combination(*level.board_manager(), cells);
  for (const CellIndex& cell : cells) presentation.float_points(30, cell);
  frames(30);
  EXPECT_TRUE(matches("combination"));
}

// Three plain flowers side by side in the board's middle row, made one kind and dressed by
// `dress` (the flower, its index in the run); the board is asked to search them, so that its
// next update submits them as a run, as after a move.
CellList submit_a_run(Level& level, const std::function<void(Cell&, size_t)>& dress) {
  Board& cells = level.board();
  const auto plain = [&cells](int x, int y) {
    const Cell& cell = cells.at(x, y);
    return cell.kind() < kFlowerKindCount && cell.state() == kStateNormal &&
           cell.cover() == kCoverNone && cell.text().empty();
  };
  const int y = cells.height() / 2;
  for (int x = cells.width() / 2 - 1; x + 2 < cells.width(); ++x) {
    if (!plain(x, y) || !plain(x + 1, y) || !plain(x + 2, y)) continue;
    const CellList run{{x, y}, {x + 1, y}, {x + 2, y}};
    for (size_t i = 0; i < run.size(); ++i) {
      Cell& cell = cells.at(run[i]);
      cell.set_kind(cells.at(run[0]).kind());
      dress(cell, i);
      level.board_manager()->cell_changed(run[i]);
    }
    level.board_manager()->finder().add(run[1]);
    return run;
  }
  throw std::runtime_error("no three plain flowers side by side in the board's middle row");
}

// The point a picture floated from a cell starts at: the middle of the cell's picture on screen.
math::Point2<float> cell_middle(Level& level, const CellIndex& cell) {
  const CellView& view = level.board_presentation()->view().at(cell);
  const math::Point2<int> board = level.cell_skin().get_board_position();
  return {float(board.x + view.get_x() + view.get_image()->GetWidth() / 2),
          float(board.y + view.get_y() + view.get_image()->GetHeight() / 2)};
}

// A butterfly rests on the middle flower of a run: the run goes, the butterfly's points rise
// from its flower in the butterflies' own font and colour beside the run's "+N".
TEST_F(EffectPictures, ACollectedButterflyFloatsItsPoints) {
  open_level("meadow", 2);
  Level& level = *session_->current_level();
  const CellList run = submit_a_run(level, [](Cell& cell, size_t i) {
    if (i == 1) cell.set_cover(kCoverButterfly);
  });
  frame();
  EXPECT_EQ(level.stat().butterflies(), 1);
  const std::vector<effects_test::Floating> floats =
      effects_test::floating_images(level.board_presentation()->submit_effects());
  ASSERT_FALSE(floats.empty());
  EXPECT_EQ(floats[0], (effects_test::Floating{L"butterfly", cell_middle(level, run[1])}));
  frames(40);
  EXPECT_TRUE(matches("butterfly"));
}

// A run over two flowers that carry the "x2" sign: the sign rises from each of them, and the
// run's "+N" show the doubled twice points.
TEST_F(EffectPictures, TheX2SignRisesFromEachDoubledFlower) {
  open_level("meadow", 2);
  Level& level = *session_->current_level();
  const CellList run = submit_a_run(level, [](Cell& cell, size_t i) {
    if (i != 1) cell.set_text("x2");
  });
  frame();
  EXPECT_EQ(effects_test::floating_images(level.board_presentation()->submit_effects()),
            (std::vector<effects_test::Floating>{{L"x2", cell_middle(level, run[0])},
                                                 {L"x2", cell_middle(level, run[2])}}));
  frames(40);
  EXPECT_TRUE(matches("x2"));
}

// The longest rating words of combinations along the board's top row and its right and left
// columns stay whole inside the 800 x 600 picture while they rise and fade, with their trails.
TEST_F(EffectPictures, RatingWordsStayInsideThePicture) {
  open_level("fairy_wood", 0);
  Level& level = *session_->current_level();
  FloatStringForSubmitController& effects = level.board_presentation()->submit_effects();
  SubmitStringRenderer words;
  StringForSubmitImageStarter rating(&words, &effects);
  const auto line = [](int x0, int y0, int dx, int dy) {
    CellSet cells;
    for (int i = 0; i < 9; ++i) cells.insert({x0 + dx * i, y0 + dy * i});
    return cells;
  };
  std::vector<std::string> cut;
  for (const CellSet& cells : {line(0, 0, 1, 0), line(8, 0, 0, 1), line(0, 1, 0, 1)}) {
    rating.on_combination(*level.board_manager(), cells);
    for (int i = 0; i < 300 && !effects.has_no_sequences(); ++i) {
      frame();
      const auto whole = [&](const math::Point2<float>& centre, const Lark::Image* image) {
        if (!image) return;
        const int left = int(centre.x) - image->GetWidth() / 2;
        const int top = int(centre.y) - image->GetHeight() / 2;
        if (left < 0 || top < 0 || left + image->GetWidth() > 800 || top + image->GetHeight() > 600)
          cut.push_back("combination through " + std::to_string(cells.begin()->x) + "," +
                        std::to_string(cells.begin()->y) + ": drawn at " + std::to_string(left) +
                        ", " + std::to_string(top));
      };
      for (const auto& stage : effects.sequences().stages())
        if (const auto* mover = dynamic_cast<const MoveImageController2*>(stage.get()))
          whole(mover->position(), mover->current_image());
      for (const auto& trail : effects.trails()) whole(trail.position, trail.image.get());
    }
  }
  EXPECT_TRUE(cut.empty()) << cut.size() << " steps cut, the first at " << cut.front();
}

// The shoot-flowers sky: flowers fall at their depths behind the board, a while after the
// level has started.
TEST_F(EffectPictures, TheShootFlowersStream) {
  open_level("meadow", 0);
  frames(150);
  EXPECT_TRUE(matches("shoot_flowers"));
}

// A won level: the board has slid away, the veil is dark, the texts have met and salutes burst
// over the screen; then the pulsing line waits for a key.
TEST_F(EffectPictures, TheLevelCompleteFireworksHalfWay) {
  GameScreen& screen = open_level("fairy_wood", 0);
  screen.force_win();
  Level& level = *session_->current_level();
  ASSERT_TRUE(frames_until([&] {
    return level.complete_effect() != nullptr && level.complete_effect()->is_active();
  })) << "the level-complete effect never started";
  LevelCompleteEffectControl& effect = *level.complete_effect();
  // On top of every control of the level.
  EXPECT_EQ(effect.parent(), &screen.level_parent());
  ASSERT_TRUE(frames_until([&] { return !effect.is_moving() && effect.launched() >= 6; }));
  EXPECT_TRUE(matches("level_complete"));
  ASSERT_TRUE(frames_until([&] { return screen.press_any_key() != nullptr; }));
  frames(50);
  EXPECT_TRUE(matches("press_any_key"));
}

// Escape over a running level: the in-game menu over the dimmed level.
TEST_F(EffectPictures, TheInGameMenu) {
  GameScreen& screen = open_level("fairy_wood", 0);
  screen.open_game_menu();
  ASSERT_TRUE(frames_until([&] { return screen.game_menu() != nullptr; }));
  frames(100);
  EXPECT_TRUE(matches("game_menu"));
}

// A failed survival game ends on the game-over screen with its totals.
TEST_F(EffectPictures, SurvivalsGameOver) {
  // Survival's map asks for a picture of its one location, which it may lack (a location
  // without one is left off the map), and the data set has none.
  expect_missing_keys();
  start_game(true);
  GameScreen& screen = settled_screen();
  screen.force_fail();
  ASSERT_TRUE(frames_until([&] { return screen.game_over_screen() != nullptr; }));
  frames(100);
  EXPECT_TRUE(matches("game_over"));
}

// A find-pairs level: the face-down spots stand where the board stands.
TEST_F(EffectPictures, TheFindPairsSpots) {
  open_level("meadow", 3);
  frames(100);
  EXPECT_TRUE(matches("find_pairs"));
}

// The whirl bonus met for the first time: its tip, the standard hint balloon with its dagger,
// points at its button in the bar until the dagger closes it. Armed from the bar, a click on
// the board sends the whirl from there to the screen's middle and along its walk, trailing
// stars; flowers near its way go.
TEST_F(EffectPictures, TheWhirlsTipThenItsStarsOnTheirWalk) {
  start_adventure_on_the_map();
  GameState& game = *session_->game_state();
  game.bonus_registry().enable("whirl");
  game.bonuses().add_count(*game.bonus_registry().prototype("whirl"), 1);
  vorna::srand(1);
  session_->map_screen()->select_location("fairy_wood");
  GameScreen* screen = nullptr;
  ASSERT_TRUE(frames_until([&] {
    screen = session_->game_screen();
    return screen != nullptr && screen->bonus_tips().is_showing();
  })) << "no tip for the whirl";
  EXPECT_EQ(screen->bonus_tips().tip_text(), "root/tutorial/@select_bonus_whirl");
  frames(20);
  EXPECT_TRUE(matches("whirl_tip"));
  ASSERT_TRUE(screen->bonus_tips().tip()->dagger());
  click(middle(*screen->bonus_tips().tip()->dagger()));
  ASSERT_TRUE(frames_until([&] { return !screen->bonus_tips().is_showing(); }));

  Level& level = *session_->current_level();
  ASSERT_TRUE(frames_until([&] { return !board_busy(level); }));
  vorna::math::Point2<int> button;
  ASSERT_TRUE(level.bonus_target("whirl", button));
  click(button);
  frame();
  ASSERT_TRUE(level.board_control()->armed_bonus());
  const vorna::math::Point2<int> board = level.cell_skin().get_board_position();
  const vorna::math::Dimensions2<int> size = level.cell_skin().get_board_dimensions();
  click({board.x + size.width / 4, board.y + size.height / 3});
  frame();
  ASSERT_TRUE(level.whirl().active()) << "the whirl did not start";
  EXPECT_EQ(game.bonuses().stock().at("whirl").count, 0) << "the charge was spent";
  ASSERT_TRUE(level.whirl().route());
  EXPECT_GT(level.whirl().route()->size(), 300u) << "the walk drawn in the skin";
  frames(180);
  ASSERT_TRUE(level.whirl().active());
  EXPECT_GT(level.whirl().stars().size(), 50u);
  EXPECT_TRUE(matches("whirl"));
}

// The warning that no turn makes a run slides in from above the top edge in its balloon,
// centred on the screen.
TEST_F(EffectPictures, TheWarningBalloon) {
  GameScreen& screen = open_level("fairy_wood", 0);
  ASSERT_FALSE(screen.has_warning_balloon());
  screen.show_warning_balloon(
      Lark::NarrowString(tindra::skin()->get_text("root/tooltips/@no_connection_warning")));
  ASSERT_TRUE(frames_until([&] { return screen.warning_balloons().view()->y() == 0; }));
  frames(10);
  EXPECT_TRUE(matches("warning_balloon"));
}

// A buyer's comb explained: once a buyer has taken an order, the level's hint lays its veil
// over the screen and leaves the comb's balloon (its frame and the comb, not the corners around
// it) and the buyer visible beside the message.
TEST_F(EffectPictures, TheBuyersCombShowsThroughTheVeil) {
  select_level("polyana_06", 1);
  Level* level = nullptr;
  BouquetsControl::Buyer* wishing = nullptr;
  ASSERT_TRUE(frames_until([&] {
    level = session_->current_level();
    BouquetsControl* panel = level != nullptr ? level->bouquets_control() : nullptr;
    for (int i = 0; panel != nullptr && i < BouquetsControl::kBuyers; ++i)
      if (panel->buyer(i).balloon_kind() == BouquetsControl::Balloon::wish)
        wishing = &panel->buyer(i);
    return wishing != nullptr;
  })) << "no buyer wished";
  // An order the board holds already is not taken: the player clicks again.
  for (int i = 0; i < 10 && !wishing->order(); ++i) {
    click(middle(*wishing));
    frame();
  }
  ASSERT_TRUE(wishing->order());
  TutorialSimpleScreen* tutorial = nullptr;
  ASSERT_TRUE(frames_until([&] {
    tutorial = dynamic_cast<TutorialSimpleScreen*>(app_->screen_system().top_screen());
    return tutorial != nullptr && tutorial->mode() == 1;
  })) << "no hint about the comb";
  EXPECT_EQ(tutorial->id(), "bouquets_buers_comb");
  frames(5);
  EXPECT_TRUE(matches("buyers_comb"));
}

// Every emitter of the data set keeps its particles near where they start: a particle at its
// fastest, living its longest, moves less than the screen is wide. (The files store a hundred
// times the pixels a particle moves per 0.01-second step.)
TEST_F(EffectPictures, TheEmittersParticlesStayOnTheScreen) {
  for (const char* name : {"bomb_bonus", "sota_bonus", "gathered_flowers_shlafe",
                           "gathered_flower_arrived", "salute_shoot", "salute_explosion"}) {
    tindra::ParticleSystemInfo info;
    ASSERT_TRUE(tindra::load_particle_info(info, std::string("data/particles/") + name + ".psi"))
        << name;
    const float steps = info.particle_life_max / 0.01f;
    EXPECT_LT(info.speed_max * steps, 800) << name;
    EXPECT_GT(info.speed_max * steps, 10) << name << ": the particles hardly move";
  }
}

}  // namespace
}  // namespace vorna::petalis
