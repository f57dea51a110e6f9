// Every hint of the game's own data set, met as a player meets it (the first tutorial's four
// balloons, the tutorials over a veil, the bonus tips, the warnings that slide in from the top),
// and four rules checked on what each draws:
//   1. the veil is (nearly) clear over what the hint speaks of (a hint without a veil has
//      nothing to light);
//   2. its balloon stands inside the 800 x 600 picture, clear of its edges, and the balloon's
//      body (the frame less its pointer, which points at the thing) covers none of what it
//      speaks of, nor what else the player must still read while it shows;
//   3. its text stays clear of its close button;
//   4. its pointer ends at or next to what it speaks of (a warning speaks of nothing and points
//      nowhere).
// What a hint speaks of, its text and its close button are taken as drawn: the box of the
// pixels each draws. VORNA_KEEP_FRAMES names a folder to keep every hint's picture in (as
// hint_<name>.png), for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/DeadLimitControl.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/GatheredFlowersControl.h"
#include "petalis/controls/LevelKindControls.h"
#include "petalis/controls/SelectBonusControl.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/map/GlobalMapScreen.h"
#include "petalis/map/StartLocationScreen.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/LocalBonusTutorial.h"
#include "petalis/screens/TutorialFirstScreen.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/ClearingLevels.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/Level.h"
#include "petalis/session/PuzzleLevel.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "support/petalis/ScreensDataSetTest.h"
#include "support/vorna/tindra/ScreenTestSupport.h"
#include "vorna/Random.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// The window's message for the right button's release.
constexpr uint32_t kRightUp = 0x205;

// A box on the screen: [left, right) x [top, bottom).
struct HintBox {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool empty() const { return right <= left || bottom <= top; }
  bool overlaps(const HintBox& o) const {
    return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom &&
           o.top < bottom;
  }
  HintBox grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
  bool on_screen() const { return left >= 0 && top >= 0 && right <= 800 && bottom <= 600; }
  std::string text() const {
    return "(" + std::to_string(left) + ", " + std::to_string(top) + ")-(" + std::to_string(right) +
           ", " + std::to_string(bottom) + ")";
  }
};

// What something draws: its pixels' alpha, placed on the screen, and the box of the visible ones.
struct DrawnThing {
  std::string what;
  math::Point2<int> at;
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;
  HintBox box;  // the pixels of alpha 64 or more

  static DrawnThing of(std::string what, Lark::MemoryImage& pixels, const math::Point2<int>& at) {
    DrawnThing out{std::move(what), at, pixels.GetWidth(), pixels.GetHeight(), {}, {}};
    const uint32_t* bits = pixels.GetBits();
    out.alpha.resize(size_t(out.width) * size_t(out.height));
    int left = out.width, top = out.height, right = 0, bottom = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const uint8_t a = uint8_t(bits[y * out.width + x] >> 24);
        out.alpha[size_t(y * out.width + x)] = a;
        if (a < 64) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    if (right > left) out.box = {at.x + left, at.y + top, at.x + right, at.y + bottom};
    return out;
  }
};

// A control and its children as they draw, at their place.
DrawnThing drawn_thing(const std::string& what, const tindra::Control& control) {
  auto& c = const_cast<tindra::Control&>(control);
  Lark::MemoryImage canvas;
  canvas.Create(std::max(1, c.dimensions().width), std::max(1, c.dimensions().height));
  canvas.Clear();
  {
    Lark::Graphics g(&canvas);
    c.draw_at(&g, 0, 0);
  }
  return DrawnThing::of(what, canvas, c.absolute_position());
}

// A picture drawn at a place on the screen.
DrawnThing drawn_thing(const std::string& what, const Lark::Image* image,
                       const math::Point2<int>& at) {
  const std::unique_ptr<Lark::MemoryImage> pixels =
      tindra::copy_to_memory_image(const_cast<Lark::Image*>(image));
  return DrawnThing::of(what, *pixels, at);
}

// A balloon's text: the text spot of the standard hint content, or the whole content (the
// warnings' lines).
DrawnThing drawn_hint_text(const tindra::Control& content) {
  const auto* hint = dynamic_cast<const ImageWithTextControl*>(&content);
  if (hint == nullptr) return drawn_thing("text", content);
  Lark::MemoryImage canvas;
  canvas.Create(content.dimensions().width, content.dimensions().height);
  canvas.Clear();
  {
    Lark::Graphics g(&canvas);
    const_cast<tindra::TextSpot&>(hint->text_spot()).draw(&g);
  }
  return DrawnThing::of("text", canvas, content.absolute_position());
}

// The opaque pixels of one row of a drawn frame.
int opaque_in_row(const DrawnThing& frame, int y) {
  int count = 0;
  for (int x = 0; x < frame.width; ++x) count += frame.alpha[size_t(y * frame.width + x)] >= 128;
  return count;
}

// The balloon's body: the rows of its frame drawn at least half as wide as the frame (the
// pointer's rows are narrow).
HintBox balloon_body(const DrawnThing& frame) {
  HintBox body;
  bool any = false;
  for (int y = 0; y < frame.height; ++y) {
    if (opaque_in_row(frame, y) * 2 < frame.width) continue;
    if (!any) body = {frame.at.x, frame.at.y + y, frame.at.x + frame.width, frame.at.y + y + 1};
    body.bottom = frame.at.y + y + 1;
    any = true;
  }
  return body;
}

// Where the balloon's pointer ends: the middle of its row farthest from the body, above or
// below it; none when the frame draws nothing outside its body.
std::optional<math::Point2<int>> pointer_tip(const DrawnThing& frame, const HintBox& body) {
  if (body.empty()) return std::nullopt;
  const int body_top = body.top - frame.at.y, body_bottom = body.bottom - frame.at.y;
  auto tip_in_row = [&frame](int y) -> std::optional<math::Point2<int>> {
    int first = -1, last = -1;
    for (int x = 0; x < frame.width; ++x)
      if (frame.alpha[size_t(y * frame.width + x)] >= 128) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) return std::nullopt;
    return math::Point2<int>{frame.at.x + (first + last) / 2, frame.at.y + y};
  };
  for (int y = 0; y < body_top; ++y)
    if (auto tip = tip_in_row(y)) return tip;
  for (int y = frame.height - 1; y >= body_bottom; --y)
    if (auto tip = tip_in_row(y)) return tip;
  return std::nullopt;
}

// How far a point lies from a box, along the axis where it lies farther out (0 inside).
int distance_to(const math::Point2<int>& p, const HintBox& box) {
  const int dx = std::max({box.left - p.x, p.x - (box.right - 1), 0});
  const int dy = std::max({box.top - p.y, p.y - (box.bottom - 1), 0});
  return std::max(dx, dy);
}

// A pointer ends next to what it speaks of when it stops this close to it.
constexpr int kPointerReach = 16;

// What a hint shows, and what else must stay readable while it shows.
struct HintShown {
  std::string name;
  std::vector<DrawnThing> speaks_of;
  const Lark::MemoryImage* veil = nullptr;
  HintBox frame, body;
  std::optional<math::Point2<int>> tip;
  HintBox text;
  std::optional<HintBox> close;
  std::vector<DrawnThing> keep_clear;
};

HintShown hint_shown(std::string name, const tindra::Tooltip& balloon,
                     const tindra::Control& content, const tindra::Control* close,
                     const Lark::MemoryImage* veil, std::vector<DrawnThing> speaks_of) {
  HintShown hint;
  hint.name = std::move(name);
  hint.speaks_of = std::move(speaks_of);
  hint.veil = veil;
  const DrawnThing frame = drawn_thing("balloon", balloon);
  hint.frame = frame.box;
  hint.body = balloon_body(frame);
  hint.tip = pointer_tip(frame, hint.body);
  hint.text = drawn_hint_text(content).box;
  if (close != nullptr) hint.close = drawn_thing("close", *close).box;
  return hint;
}

// The four rules.
void expect_hint_rules(const HintShown& hint) {
  SCOPED_TRACE(hint.name);
  ASSERT_FALSE(hint.frame.empty()) << "no balloon drawn";
  ASSERT_FALSE(hint.text.empty()) << "no text drawn";
  // 1. Lit where it speaks of: the veil nearly clear over every visible pixel of each thing.
  if (hint.veil != nullptr) {
    auto& veil = const_cast<Lark::MemoryImage&>(*hint.veil);
    const uint32_t* bits = veil.GetBits();
    for (const DrawnThing& thing : hint.speaks_of) {
      int dark = 0, visible = 0;
      math::Point2<int> first{-1, -1};
      for (int y = 0; y < thing.height; ++y)
        for (int x = 0; x < thing.width; ++x) {
          const int sx = thing.at.x + x, sy = thing.at.y + y;
          if (thing.alpha[size_t(y * thing.width + x)] < 64 || sx < 0 || sy < 0 ||
              sx >= veil.GetWidth() || sy >= veil.GetHeight())
            continue;
          // Nearly clear (an eighth of the veil's dark at most), or as clear as the thing's own
          // shape cuts it (a pixel of alpha a keeps 125 x (255 - a) / 255 there).
          const int own = thing.alpha[size_t(y * thing.width + x)];
          ++visible;
          const int kept = int(bits[sy * veil.GetWidth() + sx] >> 24);
          if (kept <= 16 || kept <= (125 * (255 - own) + 254) / 255 + 2) continue;
          if (dark++ == 0) first = {sx, sy};
        }
      // A rim of a pixel where two soft edges meet may stay dim: at most 1 in 100.
      EXPECT_LE(dark * 100, visible)
          << thing.what << " at " << thing.box.text() << " lies under the veil, " << dark
          << " of its " << visible << " pixels, the first at " << first.x << ", " << first.y;
    }
  }
  // 2. On the screen, and clear of what it speaks of.
  // Its frame a couple of pixels clear of the edges: one drawn up to an edge looks cut there.
  EXPECT_TRUE(hint.frame.grown(2).on_screen()) << "the balloon at " << hint.frame.text();
  for (const std::vector<DrawnThing>* things : {&hint.speaks_of, &hint.keep_clear})
    for (const DrawnThing& thing : *things)
      EXPECT_FALSE(hint.body.overlaps(thing.box))
          << "the balloon's body at " << hint.body.text() << " covers " << thing.what << " at "
          << thing.box.text();
  // 3. The text clear of the close button, by two pixels at least.
  if (hint.close) {
    EXPECT_FALSE(hint.text.grown(2).overlaps(*hint.close))
        << "the text at " << hint.text.text() << ", the close button at " << hint.close->text();
  }
  // 4. The pointer ends at what it speaks of: at or next to one of the things.
  if (hint.speaks_of.empty()) return;
  ASSERT_TRUE(hint.tip) << "the balloon at " << hint.frame.text() << " draws no pointer";
  int nearest = -1;
  std::string nearest_what;
  for (const DrawnThing& thing : hint.speaks_of) {
    if (thing.box.empty()) continue;
    const int d = distance_to(*hint.tip, thing.box);
    if (nearest < 0 || d < nearest) {
      nearest = d;
      nearest_what = thing.what + " at " + thing.box.text();
    }
  }
  EXPECT_LE(nearest, kPointerReach) << "the pointer ends at " << hint.tip->x << ", " << hint.tip->y
                                    << ", " << nearest << " pixels from " << nearest_what;
}

class WholeGameHints : public testing_support::LevelScreensDataSetTest {
 protected:
  void SetUp() override {
    LevelScreensDataSetTest::SetUp();
    clear_frames_ = true;
  }
  void TearDown() override {
    GameSession::set_current(nullptr);
    LevelScreensDataSetTest::TearDown();
  }

  // A new game of a new player who has seen the hints named, the story read, the map on top.
  void new_game(const std::vector<std::string>& seen) {
    if (app_->screen_system().top_screen() != nullptr) {
      app_->screen_system().pop_all_screens();
      app_->screen_system().calculate();
    }
    session_ = std::make_unique<GameSession>(*app_);
    GameSession::set_current(session_.get());
    session_->set_user(session_->users().create_user("Ann"));
    for (const std::string& id : seen) session_->current_user()->add_shown(id);
    session_->start_adventure();
    frames(200);
    if (StartLocationScreen* story = session_->map_screen()->start_location_screen()) {
      while (!story->ok_button().is_visible()) story->next_page();
      story->accept();
    }
    frames(200);
  }
  // The level opened from the map as if the levels before it were won.
  void open(const std::string& location, int index) {
    GameState& game = *session_->game_state();
    game.open_location(location);
    while (game.location_progress(location) < index) game.advance_location(location);
    vorna::srand(1);
    session_->map_screen()->select_location(location);
  }
  Level& level() { return *session_->current_level(); }
  template <typename T>
  T* top() {
    return dynamic_cast<T*>(app_->screen_system().top_screen());
  }

  // The cell as its view draws it.
  DrawnThing cell(const CellIndex& p) {
    const CellView& view = level().board_presentation()->view().at(p);
    const math::Point2<int> origin = level().cell_skin().get_board_position();
    const math::Point2<int> at = view.get_position();
    return drawn_thing("cell " + std::to_string(p.x) + "," + std::to_string(p.y), view.get_image(),
                       {origin.x + at.x, origin.y + at.y});
  }
  std::vector<DrawnThing> cells(const CellList& list) {
    std::vector<DrawnThing> out;
    for (const CellIndex& p : list) out.push_back(cell(p));
    return out;
  }
  std::vector<DrawnThing> cells_under(int cover) {
    std::vector<DrawnThing> out;
    const Board& board = level().board();
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x)
        if (board.at(x, y).cover() == cover) out.push_back(cell({x, y}));
    return out;
  }
  // A clearing level's counter: its icon.
  DrawnThing counter_icon(const RemoveSpecCellsProgressControl& progress) {
    const DrawnThing all = drawn_thing("the counter", progress);
    const math::Point2<int> centre = progress.get_icon_center();
    const math::Dimensions2<int> size = progress.get_icon_dim();
    Lark::MemoryImage icon;
    icon.Create(size.width, size.height);
    icon.Clear();
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const int fx = centre.x - size.width / 2 + x, fy = centre.y - size.height / 2 + y;
        if (fx >= 0 && fy >= 0 && fx < all.width && fy < all.height)
          icon.GetBits()[y * size.width + x] = uint32_t(all.alpha[size_t(fy * all.width + fx)])
                                               << 24;
      }
    const math::Point2<int> at = progress.absolute_position();
    return DrawnThing::of("the counter", icon,
                          {at.x + centre.x - size.width / 2, at.y + centre.y - size.height / 2});
  }

  // The simple tutorial on top once its message shows; its hint.
  std::optional<HintShown> simple_hint(const std::string& name, std::vector<DrawnThing> speaks_of,
                                       const std::string& id,
                                       std::vector<DrawnThing> keep_clear = {}) {
    TutorialSimpleScreen* tutorial = nullptr;
    const bool shown = frames_until([&] {
      tutorial = top<TutorialSimpleScreen>();
      return tutorial != nullptr && tutorial->mode() == 1;
    });
    EXPECT_TRUE(shown) << "no " << name << " hint";
    if (!shown) return std::nullopt;
    EXPECT_EQ(tutorial->id(), id);
    frames(5);
    keep("hint_" + name);
    TutorialBalloon& balloon = *tutorial->balloon();
    HintShown hint = hint_shown(name, balloon.tooltip(), balloon.content(), tutorial->close_image(),
                                tutorial->veil().image.get(), std::move(speaks_of));
    hint.keep_clear = std::move(keep_clear);
    return hint;
  }
  // Closes the simple tutorial on top with a click on its message and waits until it has gone.
  void close_simple() {
    TutorialSimpleScreen* tutorial = top<TutorialSimpleScreen>();
    ASSERT_TRUE(tutorial && tutorial->balloon());
    click(middle(tutorial->balloon()->content()));
    ASSERT_TRUE(frames_until([&] { return top<GameScreen>() != nullptr; }));
  }
  // A buyer as the player sees it: its picture and its balloon.
  static std::vector<DrawnThing> buyer_things(const BouquetsControl::Buyer& buyer) {
    std::vector<DrawnThing> out{
        drawn_thing("the buyer", buyer.picture(), buyer.absolute_position())};
    if (buyer.balloon() != nullptr)
      out.push_back(drawn_thing("the buyer's balloon", *buyer.balloon()));
    return out;
  }

  // The bonus tip shown; its hint.
  std::optional<HintShown> tip_hint(const std::string& name, const std::string& text,
                                    std::vector<DrawnThing> speaks_of,
                                    std::vector<DrawnThing> keep_clear = {}) {
    LocalBonusTutorial& tips = session_->game_screen()->bonus_tips();
    const bool shown = frames_until([&] { return tips.is_showing(); });
    EXPECT_TRUE(shown) << "no " << name << " tip";
    if (!shown) return std::nullopt;
    EXPECT_EQ(tips.tip_text(), text);
    frames(5);
    keep("hint_" + name);
    const tindra::Tooltip& balloon = tips.tip()->get_control();
    HintShown hint = hint_shown(name, balloon, *balloon.content(), tips.tip()->dagger(), nullptr,
                                std::move(speaks_of));
    hint.keep_clear = std::move(keep_clear);
    return hint;
  }
  // Closes the tip with its dagger; the next pending tip may follow at once.
  void close_tip() {
    LocalBonusTutorial& tips = session_->game_screen()->bonus_tips();
    const TooltipWithDagger* tip = tips.tip();
    ASSERT_TRUE(tip && tip->dagger());
    click(middle(*tip->dagger()));
    ASSERT_TRUE(frames_until([&] { return tips.tip() != tip; }));
  }

  static void check(const std::optional<HintShown>& hint) {
    if (hint) expect_hint_rules(*hint);
  }
};

// A new player's first level: the first tutorial's four balloons over their veils, the triangle
// to turn, the run it makes, the goal panel, the triangle to turn the other way. Once the right
// click has turned it and the chain it starts has played out, no run stands on the board.
TEST_F(WholeGameHints, TheFirstTutorial) {
  new_game({});
  open("fairy_wood", 0);
  TutorialFirstScreen* tutorial = nullptr;
  auto at_mode = [&](int mode) {
    return frames_until([&] {
      tutorial = top<TutorialFirstScreen>();
      return tutorial != nullptr && tutorial->mode() == mode;
    });
  };
  auto first_hint = [&](const std::string& name, std::vector<DrawnThing> speaks_of) {
    frames(5);
    keep("hint_" + name);
    TutorialBalloon& balloon = *tutorial->balloon();
    check(hint_shown(name, balloon.tooltip(), balloon.content(), tutorial->close_button(),
                     &tutorial->veil(), std::move(speaks_of)));
  };
  auto triangle = [&](CellList wanted) {
    std::sort(wanted.begin(), wanted.end());
    for (const SelectionTriangle& t : level().board_control()->get_selector()->triangles()) {
      CellList own = {t.a, t.b, t.c};
      std::sort(own.begin(), own.end());
      if (own == wanted) return t.anchor;
    }
    ADD_FAILURE() << "no such triangle";
    return math::Point2<int>{0, 0};
  };

  ASSERT_TRUE(at_mode(2));
  first_hint("rotate_1", cells({{4, 7}, {5, 7}, {5, 8}}));
  click(triangle({{4, 7}, {5, 7}, {5, 8}}));
  ASSERT_TRUE(at_mode(3));
  first_hint("show_chain", cells({{3, 8}, {4, 8}, {5, 8}}));
  click(middle(tutorial->balloon()->content()));
  ASSERT_TRUE(at_mode(7));
  auto& gather = dynamic_cast<GatherFlowersLevel&>(level());
  ASSERT_NE(gather.counter(), nullptr);
  first_hint("show_gather_ctrl", {drawn_thing("the goal panel", *gather.counter())});
  click(middle(tutorial->balloon()->content()));
  ASSERT_TRUE(at_mode(8));
  first_hint("rotate_2", cells({{0, 6}, {1, 6}, {0, 7}}));

  const math::Point2<int> second = triangle({{0, 6}, {1, 6}, {0, 7}});
  const int32_t place = testing_support::at(second.x, second.y);
  app_->screen_system().process_message(testing_support::kMouseMove, 0, place);
  app_->screen_system().process_message(testing_support::kRightDown, 2, place);
  app_->screen_system().process_message(kRightUp, 0, place);
  ASSERT_TRUE(frames_until([&] {
    return top<GameScreen>() != nullptr && !board_busy(level()) &&
           level().board_manager()->is_settled();
  }));
  frames(5);
  keep("first_tutorial_done");
  const Board& board = level().board();
  MatchFinder finder(board);
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) finder.add({x, y});
  CellSets runs;
  finder.find(runs);
  for (const CellSet& run : runs) {
    std::string cells_text;
    for (const CellIndex& p : run)
      cells_text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    ADD_FAILURE() << "a run stands on the settled board:" << cells_text;
  }
}

// The hints of a level's moments, over the second level: a flower falling ill in the board's
// top-left corner, a butterfly at its bottom-right corner, a flower withering (its message leaves
// the goal panel, the points and the board to read); then the bonus tips: the three player
// bonuses at their buttons, each bonus a cell carries, a snowflake and an ice cell, at cells near
// the board's corners, none of them over the dead-flower counter.
TEST_F(WholeGameHints, TheMomentsAndTheBonusTips) {
  new_game({"first_screen"});
  GameState& game = *session_->game_state();
  for (const char* bonus : {"cut", "heal_all", "whirl"}) {
    game.bonus_registry().enable(bonus);
    game.bonuses().add_count(*game.bonus_registry().prototype(bonus), 1);
  }
  open("fairy_wood", 1);
  SelectBonusControl* bar = nullptr;
  ASSERT_TRUE(frames_until([&] {
    bar = session_->current_level() != nullptr ? level().select_bonus_control() : nullptr;
    return bar != nullptr && session_->game_screen() != nullptr &&
           session_->game_screen()->bonus_tips().is_showing();
  }));
  ASSERT_NE(level().dead_limit_control(), nullptr);
  auto dead_counter = [&] {
    return drawn_thing("the dead-flower counter", *level().dead_limit_control());
  };
  for (const char* bonus : {"cut", "heal_all", "whirl"}) {
    const SelectBonusControl::Button* button = nullptr;
    for (const auto& b : bar->buttons())
      if (b->bonus_name() == bonus) button = b.get();
    ASSERT_NE(button, nullptr) << bonus;
    check(tip_hint(
        std::string("select_bonus_") + bonus, std::string("root/tutorial/@select_bonus_") + bonus,
        {drawn_thing(std::string("the ") + bonus + " button", *button)}, {dead_counter()}));
    close_tip();
  }

  Board& board = level().board();
  const int w = board.width(), h = board.height();
  struct CellHint {
    const char* name;
    CellIndex at;
    const char* text;
    int cover;
  };
  for (const CellHint& c : {CellHint{"bomb", {0, 0}, "bomb", kCoverNone},
                            CellHint{"sota", {w - 1, 0}, "sota", kCoverNone},
                            CellHint{"lightning_bolt", {0, h - 1}, "lightning_bolt", kCoverNone},
                            CellHint{"x2", {w - 1, h - 1}, "x2", kCoverNone},
                            CellHint{"snow", {w / 2, 0}, "", kCoverSnowflake},
                            CellHint{"born_ice", {w / 2, h - 1}, "", kCoverIce}}) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        board.at(x, y).set_text("");
        board.at(x, y).set_cover(kCoverNone);
      }
    board.at(c.at).set_text(c.text);
    board.at(c.at).set_cover(c.cover);
    level().board_presentation()->view().at(c.at).refresh_image();
    session_->game_screen()->bonus_tips().check();
    check(
        tip_hint(c.name, std::string("root/tutorial/@") + c.name, {cell(c.at)}, {dead_counter()}));
    close_tip();
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) board.at(x, y).set_cover(kCoverNone);

  level().moments().cell_fell_ill = true;
  level().moments().ill_cell = {0, 0};
  check(simple_hint("ill_flower", {cell({0, 0})}, "ill_flower"));
  close_simple();
  level().moments().butterfly_arrived = true;
  level().moments().butterfly_cell = {w - 1, h - 1};
  check(simple_hint("butterfly", {cell({w - 1, h - 1})}, "butterfly"));
  close_simple();
  level().moments().cell_died = true;
  auto& gather = dynamic_cast<GatherFlowersLevel&>(level());
  ASSERT_NE(gather.counter(), nullptr);
  ASSERT_NE(level().game_stat_control(), nullptr);
  ASSERT_NE(level().board_control(), nullptr);
  check(simple_hint("dead_flower", {dead_counter()}, "dead_flower",
                    {drawn_thing("the goal panel", *gather.counter()),
                     drawn_thing("the points", *level().game_stat_control()),
                     drawn_thing("the board", *level().board_control())}));
}

// The tutorials that open the clearing levels and the puzzle: the counter they light with what
// the level clears (the web, the weed, the fairy's weed and the fairy), the puzzle's picture.
TEST_F(WholeGameHints, TheLevelKindsTutorials) {
  struct Case {
    const char* id;
    const char* location;
    int index;
  };
  for (const Case& c :
       {Case{"clear_weed", "fairy_wood", 2}, Case{"clear_web", "fairy_wood", 4},
        Case{"clear_weed_fairy", "brook", 0}, Case{"puzzle_tutorial", "meadow", 1}}) {
    new_game({"first_screen"});
    open(c.location, c.index);
    ASSERT_TRUE(frames_until([&] { return top<TutorialSimpleScreen>() != nullptr; })) << c.id;
    std::vector<DrawnThing> speaks_of;
    if (auto* puzzle = dynamic_cast<PuzzleLevel*>(&level())) {
      speaks_of.push_back(drawn_thing("the picture", *puzzle->sample()));
    } else {
      auto& clearing = dynamic_cast<ClearingLevel&>(level());
      speaks_of = cells_under(clearing.cover() == kCoverWeb ? kCoverWeb : kCoverWeed);
      speaks_of.push_back(counter_icon(*clearing.progress()));
      if (auto* fairy = dynamic_cast<FairyLevel*>(&level()))
        speaks_of.push_back(drawn_thing("the fairy", *fairy->fairy()));
    }
    check(simple_hint(c.id, std::move(speaks_of), c.id));
  }
}

// The bouquets tutorial's two balloons under the buyers' panel and a buyer; then, on the next
// level with buyers, the hint about a buyer's comb, about its prize and about the first comb.
TEST_F(WholeGameHints, TheBuyersHints) {
  new_game({"first_screen"});
  open("polyana_06", 0);
  TutorialBouquetsScreen* tutorial = nullptr;
  ASSERT_TRUE(frames_until([&] {
    tutorial = top<TutorialBouquetsScreen>();
    return tutorial != nullptr && tutorial->mode() == 2;
  }));
  BouquetsControl& panel = *level().bouquets_control();
  // The frame holds the tutorial as the game draws it: its veil over the level, its balloon on
  // top.
  auto keep_as_drawn = [&](const std::string& name) {
    frames(5);
    keep(name);
  };
  keep_as_drawn("hint_bouquets_buers_order");
  check(hint_shown("bouquets_buers_order", tutorial->balloon()->tooltip(),
                   tutorial->balloon()->content(), tutorial->close_image(), &tutorial->veil(),
                   {drawn_thing("the buyers' panel", panel)}));
  click(middle(panel.buyer(0)));
  ASSERT_TRUE(frames_until([&] { return tutorial->mode() == 3; }));
  keep_as_drawn("hint_bouquets_buers_comb_tutorial");
  check(hint_shown("bouquets_buers_comb_tutorial", tutorial->balloon()->tooltip(),
                   tutorial->balloon()->content(), tutorial->close_image(), &tutorial->veil(),
                   buyer_things(panel.buyer(0))));

  new_game({"first_screen", "bouquets_buers_order"});
  open("polyana_06", 1);
  BouquetsControl::Buyer* wishing = nullptr;
  ASSERT_TRUE(frames_until([&] {
    BouquetsControl* buyers = session_->current_level() ? level().bouquets_control() : nullptr;
    for (int i = 0; buyers != nullptr && i < BouquetsControl::kBuyers; ++i)
      if (buyers->buyer(i).balloon_kind() == BouquetsControl::Balloon::wish)
        wishing = &buyers->buyer(i);
    return wishing != nullptr;
  }));
  for (int i = 0; i < 10 && !wishing->order(); ++i) {
    click(middle(*wishing));
    frame();
  }
  ASSERT_TRUE(wishing->order());
  BouquetsControl& buyers = *level().bouquets_control();
  check(simple_hint("bouquets_buers_comb", buyer_things(*wishing), "bouquets_buers_comb"));
  close_simple();

  // The comb, as if its flowers stood together on the board's first row.
  const boost::shared_ptr<Comb> comb = wishing->order();
  CellList comb_cells = {{0, 0}, {1, 0}, {2, 0}};
  level().moments().last_comb_cells = comb_cells;
  level().moments().last_comb = comb;
  std::vector<DrawnThing> first_comb = buyer_things(*wishing);
  for (DrawnThing& one : cells(comb_cells)) first_comb.push_back(std::move(one));
  check(simple_hint("bouquets_first_comb", std::move(first_comb), "bouquets_first_comb"));
  close_simple();

  buyers.on_comb_delivered(comb);
  ASSERT_TRUE(frames_until([&] { return wishing->has_prize() && wishing->balloon() != nullptr; }));
  check(simple_hint("bouquets_gold", buyer_things(*wishing), "bouquets_gold"));
}

// The warnings that open the shooting gallery and the memory game slide in from the top edge
// and rest inside the picture.
TEST_F(WholeGameHints, TheWarnings) {
  for (const auto& [name, index] : {std::pair<const char*, int>{"shoot_flowers", 0},
                                    std::pair<const char*, int>{"find_pairs", 3}}) {
    new_game({"first_screen"});
    open("meadow", index);
    GameScreen* screen = nullptr;
    ASSERT_TRUE(frames_until([&] {
      screen = session_->game_screen();
      return screen != nullptr && screen->has_warning_balloon() &&
             screen->warning_balloons().view()->y() == 0;
    })) << name;
    frames(5);
    keep(std::string("hint_") + name);
    const tindra::Control* frame = screen->warning_balloons().view()->frame();
    ASSERT_NE(frame, nullptr);
    const auto& balloon = dynamic_cast<const tindra::Tooltip&>(*frame);
    check(hint_shown(name, balloon, *balloon.content(), nullptr, nullptr, {}));
  }
}

}  // namespace
}  // namespace vorna::petalis
