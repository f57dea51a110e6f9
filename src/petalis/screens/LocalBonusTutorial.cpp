#include "petalis/screens/LocalBonusTutorial.h"

#include "petalis/board/BonusRegistry.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/TutorialScreens.h"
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

struct PlayerBonusHint {
  const char* bonus;
  const char* id;
  const char* text;
  bool examine_board_without_button;
};

const PlayerBonusHint kPlayerBonusHints[] = {
    {"cut", "cut_bonus", "root/tutorial/@select_bonus_cut", true},
    {"heal_all", "heal_all_bonus", "root/tutorial/@select_bonus_heal_all", false},
    {"whirl", "whirl_bonus", "root/tutorial/@select_bonus_whirl", false},
};

}  // namespace

LocalBonusTutorial::LocalBonusTutorial(tindra::Control& parent, GameSession& session)
    : parent_(&parent), session_(&session) {}

LocalBonusTutorial::~LocalBonusTutorial() {
  click_handler_.reset();
  tip_.reset();
}

void LocalBonusTutorial::on_board_arrived(BoardManager&) { check(); }
void LocalBonusTutorial::on_board_settled(BoardManager&) { check(); }

void LocalBonusTutorial::update(float) {
  if (!closed_) {
    if (look_due_ && !held_) check();
    return;
  }
  closed_ = false;
  click_handler_.reset();
  tip_.reset();
  tip_text_.clear();
  enable_board(true);
  check();
}

void LocalBonusTutorial::enable_board(bool on) {
  if (GameScreen* screen = session_->game_screen()) screen->set_menu_enabled(on);
  Level* level = session_->current_level();
  LevelBoardControl* board = level != nullptr ? level->board_control() : nullptr;
  CellSelector* selector = board != nullptr ? board->get_selector() : nullptr;
  if (selector == nullptr) return;
  if (on) {
    selector->enable();
  } else {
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
  if (level == nullptr || !user || tip_) return;
  auto shown = [&user](const std::string& id) { return user->has_shown(id); };
  auto offer = [&](const std::string& id, const math::Point2<int>& point, const std::string& text) {
    user->add_shown(id);
    show_tip(point, text);
  };

  // The player bonuses.
  const BonusRegistry& registry = level->game_state().bonus_registry();
  for (const PlayerBonusHint& hint : kPlayerBonusHints) {
    if (!registry.is_enabled(hint.bonus) || shown(hint.id)) continue;
    math::Point2<int> point;
    if (level->bonus_target(hint.bonus, point)) {
      offer(hint.id, point, hint.text);
      return;
    }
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
      const math::Point2<int> origin = skin.get_board_position();
      const math::Point2<int> at = skin.grid_to_pixel(x, y);
      offer(id, {origin.x + at.x + cell_size.width / 2, origin.y + at.y + cell_size.height / 2},
            text);
      return;
    }
  }
}

void LocalBonusTutorial::show_tip(const math::Point2<int>& point, const std::string& text) {
  click_handler_.reset();
  tip_ = std::make_unique<TutorialBalloon>(tutorial_screen_system(*session_),
                                           tindra::skin()->get_text(text), 23, false, false);
  tip_text_ = text;
  tindra::Tooltip& tooltip = tip_->tooltip();
  const math::Dimensions2<int> size = tooltip.dimensions();
  const bool right = point.x - size.width <= 0;
  const bool down = point.y - size.height <= 0;
  if (right) tooltip.flip_horizontally();
  if (down) tooltip.flip_vertically();
  tip_->relayout();
  tooltip.set_position(tutorial_balloon_position(tooltip.dimensions(), tooltip.border_left(),
                                                 tooltip.border_right(), point, right, down));
  click_handler_ = std::make_unique<TutorialClickHandler>(
      tip_->content(), false, [this](const math::Point2<int>&) { closed_ = true; });
  tip_->show_in(*parent_);
  enable_board(false);
}

}  // namespace vorna::petalis
