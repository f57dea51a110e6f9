/*
 * Runs the first tutorial on a level's board as a state machine in mode_. create copies a recorded
 * board into the level. The screen then veils everything but the taught cells and waits for a
 * rotation of the first triangle. It shows a chain and holds the game until its balloon is
 * clicked, waits for the board to settle, shows the gather control, waits for a right turn of the
 * second triangle, and fades out. on_calculate advances at most one mode per calculation. The
 * InputHandler lets only the taught presses reach the board. moved_cells_, counted by
 * on_cell_moved, shows that a rotation happened.
 */
#include "petalis/screens/TutorialFirstScreen.h"

#include <algorithm>
#include <set>
#include <vector>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/GameError.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/Log.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

// The taught cells; create checks that each lies on the level's board.
const CellList kFirstTriangle = {{4, 7}, {5, 7}, {5, 8}};
const CellList kFirstRun = {{3, 8}, {4, 8}, {5, 8}};
// The second triangle in the order of its turn the other way.
const CellList kSecondTriangle = {{0, 7}, {1, 6}, {0, 6}};
// The same cells as kSecondTriangle; they serve the veil and the right-press set, where order does
// not matter.
const CellList kSecondHoles = {{0, 6}, {1, 6}, {0, 7}};
constexpr const char* kMarker = "root/cell_skin/simple/selection_down";
// Screen positions for the marker when the selector has no triangle of the wanted cells.
constexpr math::Point2<int> kFirstMarker{370, 365};
constexpr math::Point2<int> kSecondMarker{145, 320};
// The cut-out corner of the gather control's picture and the anchor of its balloon.
constexpr math::Point2<int> kGatherFader{0, 110};
constexpr math::Point2<int> kGatherAnchor{40, 150};

bool same_cells(const CellList& selected, const std::set<CellIndex>& wanted) {
  // An empty wanted set never matches, so clearing left_cells or right_cells blocks the press.
  if (wanted.empty() || selected.size() != wanted.size()) return false;
  return std::all_of(selected.begin(), selected.end(),
                     [&wanted](const CellIndex& c) { return wanted.count(c) != 0; });
}

}  // namespace

// Lies over the whole screen below the balloon and takes every pointer event, so that the board
// moves only through its rules: the pointer's position reaches the board while hovering is
// on; a left (right) press reaches it only when the board's selection is exactly the left
// (right) cell set; a left press inside the click rectangle runs the click action.
class TutorialFirstScreen::InputHandler : public tindra::Control {
 public:
  InputHandler(tindra::Control& parent, LevelBoardControl& board)
      : Control(&parent, "", tindra::kLangPropertyManagerId), board_(&board) {
    // Covers the parent from its corner, with the size read once at construction.
    set_position({0, 0});
    set_dimensions(parent.dimensions());
  }

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override {
    // Only cursor events are accepted; every other event passes this control by.
    return tindra::events::AcceptResult().set(
        dynamic_cast<const tindra::events::CursorEvent*>(&e) != nullptr);
  }

  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override {
    if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
      // With hover off during the balloon phases, the board gets no pointer positions.
      if (hover) {
        const math::Point2<int> p = move->position();
        const math::Point2<int> at = board_->absolute_position();
        const math::Dimensions2<int> size = board_->size();
        // A half-open test: a point exactly at the right or bottom edge counts as outside.
        const bool inside =
            p.x >= at.x && p.x < at.x + size.width && p.y >= at.y && p.y < at.y + size.height;
        board_->pointer_moved(p, inside);
      }
    } else if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
      // This check does not depend on the click rectangle, so a press inside the balloon also
      // reaches the board when the selection matches.
      if (selection_is(left_cells)) board_->left_click();
      const math::Point2<int> p = press->position();
      // The rectangle is half-open; the all-zero default matches no point.
      if (click_action && p.x >= click_rect[0] && p.x < click_rect[2] && p.y >= click_rect[1] &&
          p.y < click_rect[3]) {
        // The action may drop itself.
        const std::function<void()> action = click_action;
        action();
      }
    } else if (dynamic_cast<const tindra::ContextPressEvent*>(&e) != nullptr) {
      if (selection_is(right_cells)) board_->right_click();
    }
    // Every accepted event counts as handled, so no cursor event reaches the controls beneath.
    return tindra::events::HandleResult().set(true);
  }

  bool hover = false;
  std::set<CellIndex> left_cells;
  std::set<CellIndex> right_cells;
  int click_rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::function<void()> click_action;

 private:
  bool selection_is(const std::set<CellIndex>& wanted) const {
    CellSelector* selector = board_->get_selector();
    CellList cells;
    // False when there is no selector, no selection, or selected_cells fails to fill the list.
    return selector != nullptr && selector->has_selection() && selector->selected_cells(cells) &&
           same_cells(cells, wanted);
  }

  LevelBoardControl* board_;
};

std::unique_ptr<TutorialFirstScreen> TutorialFirstScreen::create(GameSession& session,
                                                                 Level& level) {
  // A null result means the tutorial does not run.
  if (level.board_manager() == nullptr || level.board_control() == nullptr) return nullptr;
  // The moves it teaches must lie on the level's board.
  for (const CellList* cells : {&kFirstTriangle, &kFirstRun, &kSecondHoles}) {
    // kSecondTriangle is not checked separately; it holds the same cells as kSecondHoles.
    for (const CellIndex& cell : *cells) {
      // The warning's 6 x 9 follows from the largest indices used, 5 and 8.
      if (!level.board().contains(cell)) {
        channel::warning().line() << "Tutorial board '" << kTutorialBoardPath
                                  << "' needs a level board of at least 6 x 9; the first tutorial "
                                     "is skipped."
                                  << std::endl;
        return nullptr;
      }
    }
  }
  // The file numbers its flowers 0, 1, 2, ... by their place in the level's own kinds (the
  // level draws which of the eight it plays with when it is made), so the board shows the
  // kinds the goal asks for and the flowers that arrive later bring. The record is read into a
  // board of its own and copied in place only when it is whole, of the level's size and of
  // no more kinds than the level plays, so every cell view keeps its cell.
  Board file = level.board();
  std::vector<int> kinds;
  level.cell_generator().kinds(kinds);
  // A failed read leaves fits false, so both loops skip at once.
  bool fits = read_board_file(kTutorialBoardPath, file);
  for (int y = 0; fits && y < file.height(); ++y) {
    for (int x = 0; fits && x < file.width(); ++x) {
      Cell& cell = file.at(x, y);
      // Kinds outside 0..kFlowerKindCount-1 are kept as read and not mapped.
      if (cell.kind() < 0 || cell.kind() >= kFlowerKindCount) continue;
      // If the level plays 5 kinds, a file kind of 5 fails the fit.
      fits = size_t(cell.kind()) < kinds.size();
      // With the level's kinds {2, 5, 7}, file kind 1 becomes 5.
      if (fits) cell.set_kind(kinds[size_t(cell.kind())]);
    }
  }
  if (!fits) {
    channel::warning().line() << "Tutorial board '" << kTutorialBoardPath
                              << "' does not fit the level; the first tutorial is skipped."
                              << std::endl;
    return nullptr;
  }
  Board& board = level.board();
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) board.set(x, y, file.at(x, y));
  BoardView& views = level.board_presentation()->view();
  // The views are refreshed only after every cell is set, so each one shows its new cell.
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) views.at(x, y).refresh_image();
  return std::unique_ptr<TutorialFirstScreen>(new TutorialFirstScreen(session, level));
}

TutorialFirstScreen::TutorialFirstScreen(GameSession& session, Level& level)
    : BasicScreen(tutorial_screen_system(session), std::string()),
      session_(&session),
      game_(&level.game_state()),
      step_(tutorial_screen_system(session).step_seconds()),
      level_(&level),
      board_manager_(level.board_manager()) {
  App* app = session.app();
  control()->set_position({0, 0});
  // The tutorial's fixed size applies when there is no app or the app has no width yet.
  control()->set_dimensions(
      app != nullptr && app->mWidth > 0
          ? math::Dimensions2<int>{app->mWidth, app->mHeight}
          : math::Dimensions2<int>{kTutorialScreenWidth, kTutorialScreenHeight});
  // No shade is drawn; the veil does all the darkening.
  set_shade_alpha(0);
  veil_ = std::make_unique<Lark::MemoryImage>();
  const math::Dimensions2<int> size = control()->dimensions();
  // The veil has the screen's size, so cut-outs use screen coordinates.
  veil_->Create(size.width, size.height);
  veil_->Clear();
  input_ = std::make_unique<InputHandler>(*control(), *level.board_control());
  // Hovering works from the start; presses wait for left_cells, which stays empty until mode 2.
  input_->hover = true;
  // Registers for on_cell_moved, which drives modes 2 and 8.
  game_->listeners().add(this);
  // Saving stays off for the tutorial's lifetime; the destructor turns it back on.
  game_->set_savable(false);
}

TutorialFirstScreen::~TutorialFirstScreen() {
  // A tutorial dropped while it holds the game (the run waiting for the balloon) lets it go.
  if (mode_ == 3) game_->resume();
  game_->set_savable(true);
  // The balloon goes first, since its close button's action captures this screen.
  hide_balloon();
  input_.reset();
  game_->listeners().remove(this);
}

tindra::Control* TutorialFirstScreen::close_button() const { return close_button_.get(); }

// A rotation of a triangle moves its three cells, so 3 marks one move.
void TutorialFirstScreen::on_cell_moved(BoardManager&, const CellIndex&) { ++moved_cells_; }

math::Point2<int> TutorialFirstScreen::cell_anchor(const CellIndex& cell) const {
  const math::Point2<int> origin = level_->cell_skin().get_board_position();
  // The view's position is relative to the board origin; adding the two gives a screen point.
  const math::Point2<int> at = view_of(*board_manager_).at(cell).get_position();
  return {origin.x + at.x, origin.y + at.y};
}

void TutorialFirstScreen::veil_with_cells(const CellList& cells) {
  // Darkens the whole veil, then opens a hole for each listed cell.
  fill_dark_veil(*veil_);
  for (const CellIndex& cell : cells)
    cut_out_cell(*veil_, *board_manager_, level_->cell_skin(), cell);
}

void TutorialFirstScreen::rotate(const CellList& cells) {
  // Nothing moves unless every cell can rotate, so moved_cells_ stays unchanged and the mode
  // waits.
  if (all_can_rotate(level_->cell_rules(), board_manager_->places(), cells))
    board_manager_->rotate_cells(cells);
}

void TutorialFirstScreen::show_balloon(const std::string& text, const math::Point2<int>& anchor,
                                       const std::function<void()>& close_action,
                                       bool flip_horizontally) {
  // One balloon at a time; a new balloon replaces the old one.
  hide_balloon();
  balloon_ = std::make_unique<TutorialBalloon>(screen_system(), tindra::skin()->get_text(text), 0,
                                               flip_horizontally, false);
  tindra::Control& content = balloon_->content();
  auto button = std::make_unique<tindra::ImagePushButton>(&content, "root/dagger");
  const Lark::Image* image = button->current_image();
  const math::Dimensions2<int> size =
      image ? math::Dimensions2<int>{image->GetWidth(), image->GetHeight()}
            : math::Dimensions2<int>{0, 0};
  button->set_dimensions(size);
  const math::Dimensions2<int> own = content.dimensions();
  // Widens the content by the button and a 5-pixel gap and puts the button at the right edge:
  // content 200 wide with a button 20 wide becomes 225, with the button at x 205.
  content.set_dimensions({own.width + size.width + 5, own.height});
  button->set_position({own.width + size.width + 5 - size.width, 0});
  // Without an action the button does nothing itself; the chain and gather balloons are answered
  // through take_balloon_clicks.
  if (close_action) button->set_on_click(close_action);
  close_button_ = std::move(button);
  // Relaid out after the button is added, so the balloon is placed at its final size.
  balloon_->relayout();
  place_tutorial_balloon(balloon_->tooltip(), anchor);
  balloon_->show();
}

void TutorialFirstScreen::hide_balloon() {
  // The button is released before the balloon that holds its parent content.
  close_button_.reset();
  balloon_.reset();
}

void TutorialFirstScreen::set_marker(const std::string& image, const math::Point2<int>& position) {
  // An empty name hides the marker; on_calculate and draw skip it.
  marker_image_ = image.empty() ? nullptr : tindra::skin()->image(image);
  marker_position_ = position;
  // Each new marker starts its pulse at 0.
  marker_alpha_ = 0;
}

void TutorialFirstScreen::set_marker_on(const CellList& cells, const math::Point2<int>& fallback) {
  // The fallback stays in effect when there is no selector or no triangle of these cells.
  set_marker(kMarker, fallback);
  LevelBoardControl* board = level_->board_control();
  CellSelector* selector = board != nullptr ? board->get_selector() : nullptr;
  if (selector == nullptr) return;
  const std::set<CellIndex> wanted(cells.begin(), cells.end());
  for (const SelectionTriangle& t : selector->triangles()) {
    // Matching by cell set, so the order of the list does not matter.
    if (!same_cells({t.a, t.b, t.c}, wanted)) continue;
    // Where the board draws this triangle's selection, on screen.
    const CellSkin& skin = level_->cell_skin();
    const math::Point2<int> origin = skin.get_board_position();
    const math::Point2<int> at = board->absolute_position();
    const math::Vector2<int> offset = skin.get_selection_offset(t.type);
    if (Lark::Image* image = skin.get_selection_image(t.type)) marker_image_ = image;
    // The triangle's anchor is relative to the board origin; adding the board's screen position
    // and the skin's offset gives where the board draws the selection.
    marker_position_ = {at.x + t.anchor.x - origin.x + offset.x,
                        at.y + t.anchor.y - origin.y + offset.y};
    return;
  }
}

// The click rectangle is taken once, from the balloon content as it is now placed.
void TutorialFirstScreen::take_balloon_clicks() {
  const math::Point2<int> at = balloon_->content().absolute_position();
  const math::Dimensions2<int> size = balloon_->content().dimensions();
  input_->click_rect[0] = at.x;
  input_->click_rect[1] = at.y;
  input_->click_rect[2] = at.x + size.width;
  input_->click_rect[3] = at.y + size.height;
  input_->click_action = [this] {
    // Mode 3 resumes the game, drops the action and the balloon, darkens the whole veil for the
    // fade-out, and moves to mode 4.
    if (mode_ == 3) {
      game_->resume();
      input_->click_action = nullptr;
      hide_balloon();
      fill_dark_veil(*veil_);
      mode_ = 4;
    } else if (mode_ == 7) {
      veil_with_cells(kSecondHoles);
      show_balloon(
          "root/tutorial/@rotate_2", cell_anchor({1, 6}), [this] { rotate(kSecondTriangle); },
          true);
      input_->hover = true;
      input_->right_cells = {kSecondHoles.begin(), kSecondHoles.end()};
      input_->click_action = nullptr;
      set_marker_on(kSecondTriangle, kSecondMarker);
      mode_ = 8;
    }
  };
}

// Used as a mode's exit test: the mode moves on when this returns true.
bool TutorialFirstScreen::fade(float direction) {
  control()->mark_dirty();
  return fade_veil(veil_alpha_, direction, step_);
}

void TutorialFirstScreen::on_calculate() {
  BasicScreen::on_calculate();
  if (marker_image_ != nullptr) {
    // The alpha bounces between 0 and 1, with the speed reversing at each end.
    marker_alpha_ += step_ * marker_speed_;
    if (marker_alpha_ >= 1) {
      marker_alpha_ = 1;
      marker_speed_ = -marker_speed_;
    } else if (marker_alpha_ <= 0) {
      marker_alpha_ = 0;
      marker_speed_ = -marker_speed_;
    }
    control()->mark_dirty();
  }
  switch (mode_) {
    case 0:
      // Waits until the board control's x equals the skin's board position before veiling.
      if (level_->board_control()->position().x == level_->cell_skin().get_board_position().x) {
        veil_with_cells(kFirstTriangle);
        control()->mark_dirty();
        mode_ = 1;
      }
      break;
    case 1:
      if (fade(1)) {
        show_balloon(
            "root/tutorial/@rotate_1", cell_anchor({5, 7}), [this] { rotate(kFirstTriangle); },
            false);
        input_->left_cells = {kFirstTriangle.begin(), kFirstTriangle.end()};
        set_marker_on(kFirstTriangle, kFirstMarker);
        mode_ = 2;
      }
      break;
    case 2:
      // At least: nothing but a rotation counts, and one never moves more than three cells.
      if (moved_cells_ >= 3) {
        set_marker("", marker_position_);
        moved_cells_ = 0;
        // The game is paused until the balloon click resumes it in mode 3.
        game_->set_paused(true);
        if (CellSelector* selector = level_->board_control()->get_selector())
          selector->clear_selection();
        // The board gets no pointer movement or presses while the chain balloon shows.
        input_->hover = false;
        input_->left_cells.clear();
        input_->right_cells.clear();
        veil_with_cells(kFirstRun);
        show_balloon("root/tutorial/@show_chain", cell_anchor({4, 8}), nullptr, false);
        take_balloon_clicks();
        control()->mark_dirty();
        mode_ = 3;
      }
      break;
    case 3:
    case 7:
    case 10: break;
    case 4:
      // Fades the veil out so the chain can play in full view.
      if (fade(-1)) mode_ = 5;
      break;
    case 5:
      // Waits until no removals, falls or arrivals are in progress, so the gather step begins on a
      // settled board.
      if (board_manager_->removals_in_progress() == 0 && board_manager_->falls_in_progress() == 0 &&
          board_manager_->arrivals_in_progress() == 0) {
        fill_dark_veil(*veil_);
        // Opens a hole in the shape of the gather control's picture.
        cut_out_image(*veil_, kGatherFader,
                      tindra::skin()->image("root/tutorial/gather_ctrl_fader"));
        mode_ = 6;
      }
      break;
    case 6:
      if (fade(1)) {
        show_balloon("root/tutorial/@show_gather_ctrl", kGatherAnchor, nullptr, true);
        take_balloon_clicks();
        mode_ = 7;
      }
      break;
    case 8:
      // The second rotation is done; the board is locked again before the fade-out.
      if (moved_cells_ >= 3) {
        set_marker("", marker_position_);
        hide_balloon();
        moved_cells_ = 0;
        input_->hover = false;
        input_->left_cells.clear();
        input_->right_cells.clear();
        control()->mark_dirty();
        mode_ = 9;
      }
      break;
    case 9:
      if (fade(-1)) {
        // Recorded for the current user if there is one; otherwise the pop still happens.
        if (const boost::shared_ptr<User>& user = session_->current_user())
          user->add_shown("first_screen");
        // Mode 10 then does nothing while the queued pop takes effect.
        screen_system().pop_screen();
        mode_ = 10;
      }
      break;
    // Any mode_ outside 0 to 10 throws.
    default: throw GameError("Unknown tutorial mode");
  }
}

void TutorialFirstScreen::draw(Lark::Graphics* g) {
  // With no graphics there is nothing to draw.
  if (g == nullptr) return;
  if (marker_image_ != nullptr) {
    const Lark::Color color = g->GetColor();
    const bool tint = g->GetTintImages();
    // The marker's pulse becomes its alpha, rounded to the nearest byte.
    g->SetColor(Lark::Color(255, 255, 255, static_cast<int>(marker_alpha_ * 255.0f + 0.5f)));
    g->SetTintImages(true);
    g->DrawImage(marker_image_, marker_position_.x, marker_position_.y);
    g->SetTintImages(tint);
    g->SetColor(color);
  }
  // The veil is drawn after the marker and lies over it.
  draw_veil(*g, *veil_, veil_alpha_);
}

}  // namespace vorna::petalis
