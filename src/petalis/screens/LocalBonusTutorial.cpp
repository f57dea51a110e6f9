/*
 * Shows one-time hint balloons during play. Board events and deferred updates call check, which
 * walks the player-bonus table and then the board's cells, records the first hint not yet shown on
 * the current user, and hands its place and text key to show_tip. While a balloon is up, the
 * board's selector and the game screen's menu are disabled. The balloon's close callback only
 * raises closed_; the next update drops the tip, enables the board again and looks for the next
 * hint. hold defers looks: check records look_due_, and update replays that look once the hold is
 * released.
 */
#include "petalis/screens/LocalBonusTutorial.h"

#include "petalis/board/BonusRegistry.h"
#include "petalis/controls/GameControls.h"
#include "petalis/controls/SelectBonusControl.h"
#include "petalis/effects/TooltipWithDagger.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

// How far right of the point a tip's balloon reaches.
constexpr int kHintBalloonMargin = 15;

// One entry of the player-bonus search: the bonus name known to the registry and the level, the id
// recorded on the user, the text key, and whether the search goes on to the board's cells when the
// bonus has no target.
struct PlayerBonusHint {
  const char* bonus;
  const char* id;
  const char* text;
  bool examine_board_without_button;
};

// Searched in this order; the first enabled, not yet shown bonus decides the whole look.
const PlayerBonusHint kPlayerBonusHints[] = {
    {"cut", "cut_bonus", "root/tutorial/@select_bonus_cut", true},
    {"heal_all", "heal_all_bonus", "root/tutorial/@select_bonus_heal_all", false},
    {"whirl", "whirl_bonus", "root/tutorial/@select_bonus_whirl", false},
};

// Where a tip about a bonus's button points: the middle of the button's clickable rectangle
// (the level's bonus target), on its edge. A point without a button is a box of its own.
LocalBonusTutorial::HintPlace bonus_button_place(const Level& level, const std::string& bonus,
                                                 const math::Point2<int>& point) {
  // The tip points at the x of the level's target point, while the box and size come from the
  // first button whose bonus_name matches.
  if (const SelectBonusControl* bar = level.select_bonus_control()) {
    for (const auto& button : bar->buttons())
      if (button->bonus_name() == bonus)
        return {point.x, button->target_position(), button->target_dimensions()};
  }
  // With no bar or no matching button, the box is the point itself with zero size.
  return {point.x, point, {0, 0}};
}

}  // namespace

LocalBonusTutorial::LocalBonusTutorial(tindra::Control& parent, GameSession& session)
    : parent_(&parent), session_(&session) {}

LocalBonusTutorial::~LocalBonusTutorial() { drop_tip(); }

void LocalBonusTutorial::drop_tip() {
  // Does nothing without a tip, so it can run before each show and in the destructor.
  if (!tip_) return;
  // The balloon is detached before the shared pointer lets it go, so the parent no longer lists
  // it.
  tip_->get_control().detach();
  tip_.reset();
}

void LocalBonusTutorial::on_board_arrived(BoardManager&) { check(); }
void LocalBonusTutorial::on_board_settled(BoardManager&) { check(); }

// A close is handled here, outside the balloon's own callback, so the balloon is detached and
// released from the update rather than from within its click.
void LocalBonusTutorial::update(float) {
  if (!closed_) {
    // A look deferred during a hold runs here once held_ is false; without look_due_, nothing is
    // searched.
    if (look_due_ && !held_) check();
    return;
  }
  // closed_ is cleared and the tip dropped before check, so check finds tip_ empty and may show
  // the next hint at once.
  closed_ = false;
  drop_tip();
  tip_text_.clear();
  enable_board(true);
  check();
}

void LocalBonusTutorial::enable_board(bool on) {
  if (GameScreen* screen = session_->game_screen()) screen->set_menu_enabled(on);
  Level* level = session_->current_level();
  LevelBoardControl* board = level != nullptr ? level->board_control() : nullptr;
  CellSelector* selector = board != nullptr ? board->get_selector() : nullptr;
  // A missing level, board control or selector stops here, after the menu button has still been
  // switched.
  if (selector == nullptr) return;
  if (on) {
    selector->enable();
  } else {
    // The selection is cleared before disabling, so no half-made selection stays under the tip.
    selector->clear_selection();
    selector->disable();
  }
}

void LocalBonusTutorial::check() {
  if (held_) {
    look_due_ = true;
    return;
  }
  look_due_ = false;
  Level* level = session_->current_level();
  const boost::shared_ptr<User>& user = session_->current_user();
  // An open tip blocks any new look, which keeps at most one tip up; with no level or no user the
  // look ends with look_due_ already cleared.
  if (level == nullptr || !user || tip_) return;
  auto shown = [&user](const std::string& id) { return user->has_shown(id); };
  // The id is recorded before the tip appears, so a tip left open is not offered again.
  auto offer = [&](const std::string& id, const HintPlace& place, const std::string& text) {
    user->add_shown(id);
    show_tip(place, text);
  };

  // The player bonuses.
  const BonusRegistry& registry = level->game_state().bonus_registry();
  for (const PlayerBonusHint& hint : kPlayerBonusHints) {
    if (!registry.is_enabled(hint.bonus) || shown(hint.id)) continue;
    math::Point2<int> point;
    if (level->bonus_target(hint.bonus, point)) {
      offer(hint.id, bonus_button_place(*level, hint.bonus, point), hint.text);
      return;
    }
    // For example, cut enabled and unshown but with no target breaks to the board's cells, while
    // heal_all in the same state returns, so the cells wait and heal_all is tried again at the
    // next look.
    if (hint.examine_board_without_button) break;
    return;
  }

  // The board's cells, row by row.
  const Board& board = level->board();
  const CellSkin& skin = level->cell_skin();
  const math::Dimensions2<int> cell_size = skin.get_cell_dimensions();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const Cell& cell = board.at(x, y);
      std::string id;
      std::string text;
      // Per cell the bonus text is tried first, then a snowflake, then ice; a cell whose bonus
      // hint was already shown can still give the snow or ice hint.
      if (!cell.text().empty() && !shown(User::bonus_hint_id(cell.text()))) {
        id = User::bonus_hint_id(cell.text());
        text = "root/tutorial/@" + cell.text();
      } else if (cell.cover() == kCoverSnowflake && !shown("snow")) {
        id = "snow";
        text = "root/tutorial/@snow";
      } else if (cell.cover() == kCoverIce && !shown("born_ice")) {
        id = "born_ice";
        text = "root/tutorial/@born_ice";
      } else {
        continue;
      }
      // The cell's box is the board origin plus its grid offset, and the tip points at its
      // horizontal middle: origin (100,50), offset (40,80) and cell 40x40 give corner (140,130)
      // and x 160.
      const math::Point2<int> origin = skin.get_board_position();
      const math::Point2<int> at = skin.grid_to_pixel(x, y);
      const math::Point2<int> corner{origin.x + at.x, origin.y + at.y};
      offer(id, {corner.x + cell_size.width / 2, corner, cell_size}, text);
      return;
    }
  }
}

void LocalBonusTutorial::show_tip(const HintPlace& place, const std::string& text) {
  // Dropping first keeps a single balloon under the parent.
  drop_tip();
  // The close callback only raises closed_; update does the rest.
  tip_ = make_hint_balloon(tindra::skin()->get_text(text), [this] { closed_ = true; });
  tip_text_ = text;
  tindra::Tooltip& balloon = tip_->get_control();
  place_hint_balloon_beside(balloon, place.x, place.box, place.size, kHintBalloonMargin);
  parent_->add_child(&balloon);
  // The board is disabled only once the balloon is attached.
  enable_board(false);
}

}  // namespace vorna::petalis
