#pragma once
// The whole game over its own data set (main.pak as the build packs it, the application
// configuration beside it), started in the test's process as the program starts it, on the
// dummy video driver with the software display and the fake clock, and played as a player plays
// it: a script of steps runs after every update of the main loop, each step waiting for its
// screen and then acting through the window's own messages (typed keys, pointer moves and
// clicks). A board player turns the moves a bot picks into the pointer's moves and clicks over
// the board's triangles.
//
// The data set is the one the build made: a source file that includes this names it with
// PETALIS_DATASET_DIR (see tools/dataset/CMakeLists.txt); without it the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/GameControls.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/MapControls.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/MainMenuScreen.h"
#include "petalis/screens/MessageScreens.h"
#include "petalis/screens/TutorialFirstScreen.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/screens/UserScreens.h"
#include "petalis/session/FindPairsGame.h"
#include "petalis/session/FindPairsLevel.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/ShootFlowersLevel.h"
#include "petalis/session/User.h"
#include "petalis/view/CellSelector.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/lark/PngImage.h"
#include "support/petalis/GameRun.h"
#include "support/petalis/LevelBot.h"
#include "support/petalis/session/RunBot.h"
#include "vorna/Random.h"
#include "vorna/screens/ScreenSystem.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/Tooltip.h"
#include "vorna/xml/XmlConfig.h"

namespace testing_support {

#ifdef PETALIS_DATASET_DIR
inline const std::filesystem::path kWholeGameDataSet = PETALIS_DATASET_DIR;
#else
inline const std::filesystem::path kWholeGameDataSet;
#endif

// The game's application; after every update of the main loop, what the player does next.
class WholeGameApp : public vorna::petalis::App {
 public:
  explicit WholeGameApp(const vorna::tindra::ConfigPaths& paths) { set_config_paths(paths); }
  // The data lies in the working folder the test chose.
  bool OnChangeDirectory(const std::string&) override { return true; }
  void UpdateFrames() override {
    App::UpdateFrames();
    if (each_update) each_update(*this);
  }

  std::function<void(vorna::petalis::App&)> each_update;
};

// The type of the top screen, for messages.
inline std::string top_name(vorna::petalis::App& app) {
  vorna::screens::Screen* top = app.screen_system().top_screen();
  return top ? typeid(*top).name() : "nothing";
}

// The top screen as `T`, or null.
template <typename T>
T* top_as(vorna::petalis::App& app) {
  return dynamic_cast<T*>(app.screen_system().top_screen());
}

// What the screens draw, into a memory image of the window's size (the cursor is not drawn).
inline std::unique_ptr<Lark::MemoryImage> draw_frame(vorna::petalis::App& app) {
  auto canvas = std::make_unique<Lark::MemoryImage>(&app);
  canvas->Create(app.mWidth, app.mHeight);
  canvas->Clear();
  Lark::Graphics g(canvas.get());
  app.mWidgetManager->DrawInto(&g);
  return canvas;
}

// The frame as it stands compared with the golden picture tests/data/wholegame/<name>.png,
// within a small tolerance (the software path's rounding may move a channel by a few steps
// between builds). With VORNA_KEEP_FRAMES naming a folder, the frame is also written there as
// <name>.png (the README's screenshots are made this way).
inline ::testing::AssertionResult frame_matches(vorna::petalis::App& app, const std::string& name,
                                                GoldenTolerance tolerance = {8, 0.002}) {
  const std::unique_ptr<Lark::MemoryImage> frame = draw_frame(app);
  if (const char* folder = std::getenv("VORNA_KEEP_FRAMES"))
    WritePng(std::string(folder) + "/" + name + ".png", app.mWidth, app.mHeight, frame->GetBits());
  return MatchesGoldenPng("wholegame/" + name + ".png", app.mWidth, app.mHeight, frame->GetBits(),
                          tolerance);
}

// A hash of what the screens draw (see draw_frame). What they draw takes its random numbers
// from a sequence of the hash's own, so taking it leaves the game's sequence as it was.
inline uint64_t frame_hash(vorna::petalis::App& app) {
  vorna::RandomSequence own{1, 0};
  vorna::ScopedRandomSequence lent(own);
  const std::unique_ptr<Lark::MemoryImage> canvas = draw_frame(app);
  const uint32_t* bits = canvas->GetBits();
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < app.mWidth * app.mHeight; ++i) hash = (hash ^ bits[i]) * 1099511628211ull;
  return hash;
}

// While it lives, every text the fonts draw that is a key path of the skin ("root/...") rather
// than the words it stands for: a key shown on screen where its text was meant.
class KeyPathTexts : public Lark::TextDrawObserver {
 public:
  KeyPathTexts() : previous_(Lark::SetTextDrawObserver(this)) {}
  ~KeyPathTexts() override { Lark::SetTextDrawObserver(previous_); }
  KeyPathTexts(const KeyPathTexts&) = delete;
  KeyPathTexts& operator=(const KeyPathTexts&) = delete;

  void OnDrawText(const Lark::Graphics&, const std::wstring& text, int, int) override {
    if (text.rfind(L"root/", 0) == 0) seen_.insert(std::string(text.begin(), text.end()));
  }
  // The key paths drawn, each once, for messages.
  std::string listed() const {
    std::string out;
    for (const std::string& key : seen_) out += "\n  " + key;
    return out;
  }
  bool empty() const { return seen_.empty(); }

 private:
  Lark::TextDrawObserver* previous_;
  std::set<std::string> seen_;
};

// The player's hands: input as the window receives it from the system.
class Hands {
 public:
  explicit Hands(vorna::petalis::App& app) : window_(app.mMainWindow.get()) {}

  void type(const std::string& text) {
    for (const char c : text) platform::post_message(window_, platform::WM_CHAR, uintptr_t(c));
  }
  void key(uintptr_t code) {
    platform::post_message(window_, platform::WM_KEYDOWN, code);
    platform::post_message(window_, platform::WM_KEYUP, code);
  }
  void move(vorna::math::Point2<int> at) {
    platform::post_message(window_, platform::WM_MOUSEMOVE, 0, lparam(at));
  }
  void click(vorna::math::Point2<int> at) {
    move(at);
    platform::post_message(window_, platform::WM_LBUTTONDOWN, 1, lparam(at));
    platform::post_message(window_, platform::WM_LBUTTONUP, 0, lparam(at));
  }
  void right_click(vorna::math::Point2<int> at) {
    move(at);
    platform::post_message(window_, platform::WM_RBUTTONDOWN, 2, lparam(at));
    platform::post_message(window_, platform::WM_RBUTTONUP, 0, lparam(at));
  }
  // A click in the middle of a control.
  void click(const vorna::tindra::Control& control) { click(middle(control)); }

  static vorna::math::Point2<int> middle(const vorna::tindra::Control& control) {
    const vorna::math::Point2<int> at = control.absolute_position();
    const vorna::math::Dimensions2<int> size = control.dimensions();
    return {at.x + size.width / 2, at.y + size.height / 2};
  }

 private:
  static intptr_t lparam(vorna::math::Point2<int> at) { return platform::make_lparam(at.x, at.y); }

  platform::Window* window_;
};

// The triangle of the level's selection over the cells, and whether a left click turns them in
// the order given (a right click turns them the other way). Null when no triangle holds them.
struct TriangleClick {
  const vorna::petalis::SelectionTriangle* triangle = nullptr;
  bool left = true;
};
inline TriangleClick triangle_for(vorna::petalis::Level& level,
                                  const vorna::petalis::CellList& cells) {
  using vorna::petalis::CellIndex;
  using vorna::petalis::CellList;
  TriangleClick out;
  if (cells.size() != 3) return out;
  CellList wanted = cells;
  std::sort(wanted.begin(), wanted.end());
  for (const vorna::petalis::SelectionTriangle& t :
       level.board_control()->get_selector()->triangles()) {
    // The selection's turning order: a down triangle a, b, c; an up triangle a, c, b.
    const CellList clockwise = t.type == 1 ? CellList{t.a, t.b, t.c} : CellList{t.a, t.c, t.b};
    CellList own = clockwise;
    std::sort(own.begin(), own.end());
    if (own != wanted) continue;
    out.triangle = &t;
    const size_t first =
        size_t(std::find(clockwise.begin(), clockwise.end(), cells[0]) - clockwise.begin());
    out.left = clockwise[(first + 1) % 3] == cells[1];
    return out;
  }
  return out;
}

// A click inside a tutorial's balloon text.
inline vorna::math::Point2<int> inside_balloon(const vorna::petalis::TutorialBalloon& balloon) {
  const vorna::tindra::Control& content = balloon.content();
  const vorna::math::Point2<int> at = content.absolute_position();
  return {at.x + 3, at.y + content.dimensions().height / 2};
}

// What a player does with a pop-up over a running level: a bonus tip over the level is read and
// closed by its dagger, a tutorial's balloon is read and clicked, the question before turning an
// ill flower answered yes. False when there is none.
inline bool answer_pop_up(vorna::petalis::App& app) {
  using namespace vorna::petalis;
  Hands hands(app);
  if (auto* screen = top_as<GameScreen>(app)) {
    TooltipWithDagger* tip = screen->bonus_tips().tip();
    if (!tip || !tip->dagger()) return false;
    hands.click(*tip->dagger());
    return true;
  }
  if (auto* tutorial = top_as<TutorialSimpleScreen>(app)) {
    if (tutorial->balloon()) hands.click(inside_balloon(*tutorial->balloon()));
    return true;
  }
  if (auto* tutorial = top_as<TutorialBouquetsScreen>(app)) {
    if (tutorial->balloon()) hands.click(inside_balloon(*tutorial->balloon()));
    return true;
  }
  if (auto* question = top_as<MessageScreen>(app)) {
    GameScreen* screen = GameSession::current() ? GameSession::current()->game_screen() : nullptr;
    if (screen && screen->ill_rotation_confirmation() == question) {
      hands.click(question->yes_button_control());
      return true;
    }
  }
  return false;
}

// The turn a player who wants to lose makes: one that makes no run, through an ill flower when
// there is one (it dies), else through the living flowers turned most (they fall ill sooner; a
// dead flower counts no turns, so turning it brings no loss). Empty when every turn makes a run.
inline vorna::petalis::CellList choose_losing_turn(vorna::petalis::Level& level) {
  using namespace vorna::petalis;
  const Board& board = level.board();
  CellList best;
  int best_score = -1;
  for (const CellList& group : turnable_groups(level)) {
    Board copy = board;
    for (size_t i = 0; i < group.size(); ++i) {
      const CellIndex& to = group[(i + 1) % group.size()];
      copy.set(to.x, to.y, board.at(group[i].x, group[i].y));
    }
    MatchFinder finder(copy);
    for (const CellIndex& p : group) finder.add(p);
    CellSets runs;
    if (finder.find(runs)) continue;
    int score = 0;
    for (const CellIndex& p : group) {
      const Cell& cell = board.at(p.x, p.y);
      if (cell.state() != kStateDead) score += cell.state() == kStateIll ? 1000 : cell.counter();
    }
    if (score > best_score) {
      best = group;
      best_score = score;
    }
  }
  return best;
}

// Plays the running level through the pointer, as a player does, with the logic bots' choices:
// a run kind (gathering, clearing, the fairy) and the puzzle turn a group each time the board is
// still (the pointer moves over the group's triangle and clicks, left or right for the way
// round); the shooting gallery clicks on a wanted flower as it falls, a few times a second; the
// memory game clicks on a closed spot and then on its partner, each once the game takes a
// click. Call once per update; answers whether the level has ended.
class BoardPlayer {
 public:
  using Chooser = std::function<vorna::petalis::CellList(vorna::petalis::Level&)>;
  // At most `max_moves` turns, shots or spots opened; then, or when no move can be made,
  // `ending` says why. The bot's turn on a run level is `choose_turn` unless another is given.
  explicit BoardPlayer(int max_moves = 400, Chooser chooser = {})
      : max_moves_(max_moves), chooser_(std::move(chooser)) {}

  bool operator()(vorna::petalis::App& app) {
    using namespace vorna::petalis;
    GameSession* session = GameSession::current();
    GameScreen* screen = session ? session->game_screen() : nullptr;
    Level* level = session ? session->current_level() : nullptr;
    if (screen && (screen->won() || (level && level->is_goal_reached()))) {
      ending = "won";
      return true;
    }
    if (screen && (screen->failed() || (level && level->is_failed()))) {
      ending = "failed";
      return true;
    }
    if (!screen || !level || !level->board_manager() || !level->board_control()) return false;
    // Only the level's own screen takes the clicks; pop-ups over it and the bonus tips on it are
    // answered, a few updates apart (a balloon takes its click once it shows).
    if (!top_as<GameScreen>(app) || screen->bonus_tips().is_showing()) {
      if (++waiting_ % 20 == 0) answer_pop_up(app);
      return false;
    }
    // The board comes in once the screen has zoomed into the level; clicks before that land on
    // the zoom.
    if (!level->board_control()->visible() || level->board_sliding_in()) return false;
    if (auto* shooting = dynamic_cast<ShootFlowersLevel*>(level)) return shoot(app, *shooting);
    // A click reaches the game with the next messages the loop takes, which may be several
    // updates later: the next one waits until the game has taken it.
    if (unseen_ && !click_seen(*level)) return false;
    unseen_ = false;
    if (auto* pairs = dynamic_cast<FindPairsLevel*>(level)) return open_spot(app, *pairs);
    return turn(app, *level);
  }

  int moves = 0;
  std::string ending;

 private:
  bool out_of_moves() {
    if (moves < max_moves_) return false;
    ending = "out of moves";
    return true;
  }

  // Whether the game has taken the last click: the board turns or has turned, or the spot opens.
  // A click the game has not taken within a while is made again.
  bool click_seen(vorna::petalis::Level& level) {
    bool seen = false;
    if (auto* pairs = dynamic_cast<vorna::petalis::FindPairsLevel*>(&level)) {
      const int index = pairs->grid().index_of(clicked_spot_);
      const auto& turns = pairs->control()->turns();
      seen = clicked_spot_->state != vorna::petalis::FindPairsSpot::kClosed ||
             (index >= 0 && size_t(index) < turns.size() && turns[size_t(index)]);
    } else {
      seen = level.board_manager()->rotations_in_progress() != 0 ||
             board_seed(level.board()) != clicked_board_;
    }
    if (seen) {
      ++moves;
      return true;
    }
    if (++unseen_updates_ < kClickPatience) return false;
    // Lost (or refused): the same turn or spot again, and it counts, so that a refused turn
    // does not go on for ever.
    ++moves;
    if (clicked_spot_)
      spots_.insert(spots_.begin(), clicked_spot_);
    else if (planned_ > 0)
      --planned_;
    return true;
  }

  // A turn each time the board has come to rest.
  bool turn(vorna::petalis::App& app, vorna::petalis::Level& level) {
    if (!board_still(level) || ++calm_ < 3) return false;
    calm_ = 0;
    if (out_of_moves()) return true;
    vorna::petalis::CellList cells;
    if (auto* puzzle = dynamic_cast<vorna::petalis::PuzzleLevel*>(&level)) {
      // The puzzle's turns are planned once, from the board it starts with.
      if (!plan_) plan_ = puzzle_turns(*puzzle).value_or(std::vector<vorna::petalis::CellList>{});
      if (planned_ >= plan_->size()) {
        ending = plan_->empty() ? "stuck: no turns reach the picture"
                                : "stuck: the picture is not reached after the planned turns";
        return true;
      }
      cells = (*plan_)[planned_++];
    } else {
      // Ties are broken by a sequence of the bot's own, started from the board it sees: the
      // game's sequence is left to the game, and a board played again gets the same turn.
      vorna::RandomSequence own{board_seed(level.board()), 0};
      vorna::ScopedRandomSequence lent(own);
      cells = chooser_ ? chooser_(level) : choose_turn(level);
    }
    const TriangleClick click = triangle_for(level, cells);
    if (!click.triangle) {
      ending = cells.empty() ? "stuck: no group can turn" : "no triangle for the turn";
      return true;
    }
    Hands hands(app);
    if (std::getenv("VORNA_TRACE_SCRIPT"))
      std::fprintf(stderr, "move %d: (%d,%d) (%d,%d) (%d,%d) %s at %d,%d\n", moves, cells[0].x,
                   cells[0].y, cells[1].x, cells[1].y, cells[2].x, cells[2].y,
                   click.left ? "left" : "right", click.triangle->anchor.x,
                   click.triangle->anchor.y);
    if (click.left)
      hands.click(click.triangle->anchor);
    else
      hands.right_click(click.triangle->anchor);
    await_click(board_seed(level.board()), nullptr);
    return false;
  }

  // A shot every few updates, at a wanted flower the pointer can hit (the falling flowers lie
  // in the pointer's coordinates). A shot that misses costs nothing but time. A flower passing
  // under the menu button is left alone: the button takes that click and opens the game menu.
  bool shoot(vorna::petalis::App& app, vorna::petalis::ShootFlowersLevel& level) {
    if (++calm_ < kUpdatesPerShot) return false;
    calm_ = 0;
    if (out_of_moves()) return true;
    vorna::petalis::MenuButton* menu =
        vorna::petalis::GameSession::current()->game_screen()->menu_button();
    if (const std::optional<vorna::math::Point2<int>> aim = choose_shot(level);
        aim && !(menu && menu->is_visible() && menu->hit_test(*aim))) {
      Hands(app).click(*aim);
      ++moves;
    }
    return false;
  }

  // The memory game: a closed spot, then its partner, each clicked once the game takes a click.
  bool open_spot(vorna::petalis::App& app, vorna::petalis::FindPairsLevel& level) {
    vorna::petalis::FindPairsControl* control = level.control();
    if (!control || !pairs_ready(level) || ++calm_ < 3) return false;
    calm_ = 0;
    if (spots_.empty()) {
      if (out_of_moves()) return true;
      const auto pair = choose_pair(level);
      if (!pair.first) {
        ending = "stuck: no closed pair left";
        return true;
      }
      spots_ = {pair.first, pair.second};
    }
    vorna::petalis::FindPairsSpot* spot = spots_.front();
    spots_.erase(spots_.begin());
    const int index = level.grid().index_of(spot);
    const int width = level.grid().width();
    const vorna::math::Point2<int> at =
        level.find_pairs_skin().position(index % width, index / width);
    const vorna::math::Point2<int> origin = control->absolute_position();
    const vorna::math::Dimensions2<int> size = level.find_pairs_skin().cell_size();
    Hands(app).click(vorna::math::Point2<int>{origin.x + at.x + size.width / 2,
                                              origin.y + at.y + size.height / 2});
    await_click(0, spot);
    return false;
  }

  void await_click(uint32_t board, vorna::petalis::FindPairsSpot* spot) {
    unseen_ = true;
    unseen_updates_ = 0;
    clicked_board_ = board;
    clicked_spot_ = spot;
  }

  static uint32_t board_seed(const vorna::petalis::Board& board) {
    uint32_t seed = 2166136261u;
    for (int y = 0; y < board.height(); ++y) {
      for (int x = 0; x < board.width(); ++x) {
        const vorna::petalis::Cell& cell = board.at(x, y);
        for (int value :
             {int(cell.kind()), cell.state(), cell.cover(), cell.counter(), cell.flags()})
          seed = (seed ^ uint32_t(value)) * 16777619u;
      }
    }
    return seed;
  }

  // A player aims and clicks about five times a second.
  static constexpr int kUpdatesPerShot = 20;
  // Updates a click may take to reach the game before it is taken as lost.
  static constexpr int kClickPatience = 300;

  int max_moves_;
  Chooser chooser_;
  int calm_ = 0;
  int waiting_ = 0;
  bool unseen_ = false;
  int unseen_updates_ = 0;
  uint32_t clicked_board_ = 0;
  vorna::petalis::FindPairsSpot* clicked_spot_ = nullptr;
  std::optional<std::vector<vorna::petalis::CellList>> plan_;
  size_t planned_ = 0;
  // The memory game's spots still to click, the next one first.
  std::vector<vorna::petalis::FindPairsSpot*> spots_;
};

// A player's session as a list of steps. After every update the current step runs; it answers
// true when it is done, and the next one runs from the following update. A step that is not
// done within its patience (in updates) fails the script; then, and after the last step unless
// the script leaves the game itself, every screen leaves and the main loop ends.
class Script {
 public:
  struct Step {
    std::string name;
    std::function<bool(vorna::petalis::App&)> run;
    int patience = 3000;
  };

  void add(std::string name, std::function<bool(vorna::petalis::App&)> run, int patience = 3000) {
    steps_.push_back({std::move(name), std::move(run), patience});
  }
  // A step that waits until `ready` holds, then acts once.
  void when(std::string name, std::function<bool(vorna::petalis::App&)> ready,
            std::function<void(vorna::petalis::App&)> act, int patience = 3000) {
    add(
        std::move(name),
        [ready = std::move(ready), act = std::move(act)](vorna::petalis::App& app) {
          if (!ready(app)) return false;
          act(app);
          return true;
        },
        patience);
  }

  // A step that waits `updates` updates once `ready` holds, then acts once.
  void after(std::string name, int updates, std::function<bool(vorna::petalis::App&)> ready,
             std::function<void(vorna::petalis::App&)> act, int patience = 3000) {
    add(
        std::move(name),
        [updates, ready = std::move(ready), act = std::move(act),
         waited = 0](vorna::petalis::App& app) mutable {
          if (waited == 0 && !ready(app)) return false;
          if (++waited <= updates) return false;
          act(app);
          return true;
        },
        patience + updates);
  }

  void operator()(vorna::petalis::App& app) {
    if (next_ >= steps_.size()) {
      if (!ended_) leave(app);
      return;
    }
    Step& step = steps_[next_];
    if (++updates_ % 500 == 0 && std::getenv("VORNA_TRACE_SCRIPT"))
      std::fprintf(stderr, "update %d at \"%s\": on top %s\n", updates_, step.name.c_str(),
                   top_name(app).c_str());
    if (step.run(app)) {
      done.push_back(step.name);
      if (std::getenv("VORNA_TRACE_SCRIPT"))
        std::fprintf(stderr, "update %d: %s\n", updates_, step.name.c_str());
      ++next_;
      waited_ = 0;
      return;
    }
    if (++waited_ > int(step.patience * patience_scale)) {
      failure = "waited too long at \"" + step.name + "\"; on top: " + top_name(app);
      next_ = steps_.size();
      leave(app);
    }
  }

  // Whether every step has been done.
  bool finished() const { return failure.empty() && done.size() == steps_.size(); }
  // The steps done, for messages.
  std::string progress() const {
    std::string out = "steps done:";
    for (const std::string& name : done) out += " [" + name + "]";
    return out;
  }

  std::vector<std::string> done;
  std::string failure;
  // The patience of every step is multiplied by this (a fast-forwarded loop makes more updates
  // for the screens' effects, which move on with the frames drawn).
  double patience_scale = 1;

 private:
  void leave(vorna::petalis::App& app) {
    ended_ = true;
    app.screen_system().pop_all_screens();
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  int waited_ = 0;
  int updates_ = 0;
  bool ended_ = false;
};

// The location control of the map, or null.
inline vorna::petalis::LocationControl* location_on(vorna::petalis::GlobalMapScreen& map,
                                                    const std::string& name) {
  for (const auto& control : map.location_controls())
    if (control->get_name() == name) return control.get();
  return nullptr;
}

// The first start up to the main menu: a new player's name typed, and Return.
inline void name_a_new_player(Script& script) {
  script.when(
      "the new player's name",
      [](vorna::petalis::App& app) {
        return top_as<vorna::petalis::NewUserScreen>(app) != nullptr;
      },
      [](vorna::petalis::App& app) {
        Hands hands(app);
        hands.type("Ann");
        hands.key(uintptr_t(platform::VK_RETURN));
      });
}

// A new player, then a click on the main menu's "Play": a new adventure.
inline void start_a_new_game(Script& script) {
  name_a_new_player(script);
  script.when(
      "Play on the main menu",
      [](vorna::petalis::App& app) {
        return top_as<vorna::petalis::MainMenuScreen>(app) != nullptr;
      },
      [](vorna::petalis::App& app) {
        Hands(app).click(top_as<vorna::petalis::MainMenuScreen>(app)->play_button());
      });
}

// Play on the main menu, clicked now and then (the menu takes clicks once it has come in), until
// the question whether to continue the saved game shows.
inline void play_until_asked_to_continue(Script& script) {
  script.add("Play on the main menu", [updates = 0](vorna::petalis::App& app) mutable {
    if (top_as<vorna::petalis::NewOrContinueGameScreen>(app)) return true;
    if (top_as<vorna::petalis::MainMenuScreen>(app) && ++updates % 50 == 0)
      Hands(app).click(top_as<vorna::petalis::MainMenuScreen>(app)->play_button());
    return false;
  });
}

// The start location's story: its next-page button until OK shows, then OK.
inline void read_the_story(Script& script) {
  script.add("the start location's pages", [](vorna::petalis::App& app) {
    vorna::petalis::StartLocationScreen* story = top_as<vorna::petalis::StartLocationScreen>(app);
    if (!story) return false;
    Hands hands(app);
    if (story->ok_button().is_visible()) {
      hands.click(story->ok_button());
      return true;
    }
    hands.click(story->next_button());
    return false;
  });
}

// A click on the location on the map, once the map is on top and has the location. With a
// seed, the game's randomness is seeded with the click: the click is the first thing the next
// step of the screens takes, so the level it starts deals the same board whatever the stars over
// the map drew before (they draw once per step, and the steps per update follow the clock).
inline void choose_location(Script& script, const std::string& name,
                            std::optional<uint32_t> seed = std::nullopt) {
  script.when(
      "the map's " + name,
      [name](vorna::petalis::App& app) {
        vorna::petalis::GlobalMapScreen* map = top_as<vorna::petalis::GlobalMapScreen>(app);
        return map && location_on(*map, name) != nullptr;
      },
      [name, seed](vorna::petalis::App& app) {
        if (seed) vorna::srand(*seed);
        Hands(app).click(*location_on(*top_as<vorna::petalis::GlobalMapScreen>(app), name));
      });
}

// The anchor of the selection triangle over exactly these cells of the running level.
inline vorna::math::Point2<int> triangle_at(const vorna::petalis::CellList& cells) {
  const TriangleClick click =
      triangle_for(*vorna::petalis::GameSession::current()->current_level(), cells);
  return click.triangle ? click.triangle->anchor : vorna::math::Point2<int>{-1, -1};
}

// The first tutorial, as its balloons ask: the left click on the first triangle, a click on
// the chain's balloon and on the gather control's, the right click on the second triangle.
inline void follow_the_first_tutorial(Script& script) {
  script.add(
      "the first tutorial",
      [asked = -1, waited = 0](vorna::petalis::App& app) mutable {
        auto* tutorial = top_as<vorna::petalis::TutorialFirstScreen>(app);
        if (!tutorial) return asked >= 8;
        const int mode = tutorial->mode();
        // A click the tutorial has not taken within three seconds of play (it came while the
        // tutorial was still fading in) is made again, as a player would.
        if (mode == asked && ++waited < 300) return false;
        waited = 0;
        Hands hands(app);
        switch (mode) {
          case 2: hands.click(triangle_at({{4, 7}, {5, 7}, {5, 8}})); break;
          case 3:
          case 7: hands.click(inside_balloon(*tutorial->balloon())); break;
          case 8: hands.right_click(triangle_at({{0, 6}, {1, 6}, {0, 7}})); break;
          default: return false;
        }
        asked = mode;
        return false;
      },
      6000);
}

// The running level played by the bot through the pointer to its end; `ending` says how it
// ended ("won", "failed", "out of moves", ...) and after how many moves.
inline void play_the_level(Script& script, const std::string& name, std::string& ending) {
  script.add(
      name,
      [player = BoardPlayer(600), &ending](vorna::petalis::App& app) mutable {
        if (!player(app)) return false;
        ending = player.ending + " after " + std::to_string(player.moves) + " moves";
        return true;
      },
      30000);
}

// A new player from the first start through the first tutorial: the main menu's "Play", the
// start location's pages, the first location on the map (seeding the randomness with the click
// when a seed is given) and the tutorial's clicks.
inline void through_the_first_tutorial(Script& script,
                                       std::optional<uint32_t> seed = std::nullopt) {
  start_a_new_game(script);
  read_the_story(script);
  choose_location(script, "fairy_wood", seed);
  follow_the_first_tutorial(script);
}

// The test's switch to a level: the location opens and moves on to its level `index` as if
// the levels before it had been won, the player has seen the first tutorial, the randomness is
// seeded, and the map on top starts the level as a click on the location does.
inline void start_level_directly(Script& script, const std::string& location, int index) {
  script.when(
      "the map starts " + location + " " + std::to_string(index),
      [](vorna::petalis::App& app) {
        return top_as<vorna::petalis::GlobalMapScreen>(app) != nullptr;
      },
      [location, index](vorna::petalis::App& app) {
        vorna::petalis::GameSession& session = *vorna::petalis::GameSession::current();
        session.current_user()->add_shown("first_screen");
        vorna::petalis::GameState& game = *session.game_state();
        game.open_location(location);
        while (game.location_progress(location) < index) game.advance_location(location);
        // The screens draw with the game's randomness as well (the map's stars), as often as
        // the loop finds time to draw: the level's own draws start from a known seed.
        vorna::srand(1);
        top_as<vorna::petalis::GlobalMapScreen>(app)->select_location(location);
      });
}

// The game over the data set in the test's folder. A test that moves the pointer asks for a
// window of the game's own size (software_window()), so the pointer lands where the screens are
// drawn.
class WholeGameFixture : public GameRunFixture {
 protected:
  void SetUp() override {
    if (kWholeGameDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const std::filesystem::path build = kWholeGameDataSet.parent_path();
    ASSERT_TRUE(std::filesystem::exists(build / "main.pak")) << "build the target 'dataset'";
    std::filesystem::create_symlink(build / "main.pak", mData.file("main.pak"));
    std::filesystem::create_directories(mData.file("app"));
    std::filesystem::copy_file(build / "config/config.cfg.xml", mData.file("app/config.cfg.xml"));
    // The logo screens advance by a step per drawn frame: the tests skip them, as the
    // developers' configuration does, unless they are about them.
    configure("debug/@show_load_progress", false);
  }

  // Sets a key of the application configuration beside the program.
  void configure(const std::string& key, bool value) {
    vorna::tindra::XmlConfig table;
    ASSERT_TRUE(table.load(mData.file("app/config.cfg.xml")));
    table.set_bool(key, value);
    ASSERT_TRUE(table.save(mData.file("app/config.cfg.xml")));
  }
  // The next start opens a window instead of the full screen, drawn by the software path.
  void software_window() {
    std::filesystem::create_directories(mData.file("user"));
    vorna::tindra::XmlConfig table;
    table.load(mData.file("user/config_user.cfg.xml"));
    table.set_bool("options/@full_screen", false);
    table.set_bool("options/@acceleration", false);
    ASSERT_TRUE(table.save(mData.file("user/config_user.cfg.xml")));
  }

  // Updates the main loop makes for each one it would make at the game's pace (the framework's
  // fast forward): it then draws a frame every 10 * fast_forward updates at most. 1 plays at the
  // game's pace; faster, the screens' effects (which move on with the frames drawn) take more
  // updates, and the board misses clicks.
  double fast_forward = 1;

  // The game started and played by the script until its main loop ends; the exit status.
  int play(Script& script, const std::function<void(vorna::petalis::App&)>& before_loop = {},
           const std::string& command_line = "petalis") {
    script.patience_scale = fast_forward;
    return run_start(
        [this, &script] {
          auto app = std::make_unique<WholeGameApp>(config_paths());
          app->each_update = [&script](vorna::petalis::App& a) { script(a); };
          app->mUpdateMultiplier = fast_forward;
          return app;
        },
        [&before_loop](vorna::petalis::App& app) {
          if (before_loop) before_loop(app);
        },
        command_line);
  }
};

}  // namespace testing_support
