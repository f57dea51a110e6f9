/*
 * Shows a level on its screen: it builds the level's controls under a parent, steps them and the
 * board every frame, slides the board in from the right and out again, and hands out the level's
 * tutorial screens one at a time. The order of calls matters. create_controls makes the board
 * manager, its presentation and the controls. create_visualizers then hooks the flights and the
 * gold effect onto the effect layer, and only does so when a bouquets panel was made. board_arrive
 * starts the slide-in, update runs each frame, finish or leave store the callback that update
 * later fires, and release_controls tears everything down. GameLevelShows makes a plain show for a
 * plain level and builds the cell skins.
 */
#include "petalis/screens/LevelView.h"

#include <boost/make_shared.hpp>

#include "lark/Helpers.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/TextParams.h"
#include "petalis/controls/GameControls.h"
#include "petalis/screens/GameScreen.h"
#include "petalis/screens/LevelKindViews.h"
#include "petalis/screens/TutorialFirstScreen.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/User.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BuzzControllers.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {
namespace {

// Pixels the board moves left on each update while it slides in; the step is per call and not
// scaled by dt.
constexpr int kSlideInStep = 100;
// Pixels the board moves right on each update while it slides out after leave.
constexpr int kSlideOutStep = 50;
// Pixels the bouquets panel moves right on each update once finish or leave has set
// bouquets_slide_.
constexpr int kBouquetsSlide = 10;
constexpr const char* kNoMoveWarning = "root/tooltips/@no_connection_warning";
// The screen's size bounds the veils of the tutorials and the right edge past which the board and
// panel count as gone.
constexpr int kScreenWidth = Level::kScreenWidth;
constexpr int kScreenHeight = Level::kScreenHeight;

// The skin's text for a warning's key; without a skin the key stands for its text, as the skin
// does for a missing key.
std::string warning_text(const char* key) {
  // The skin may be absent, so it is checked before use.
  tindra::Skin* skin = tindra::skin();
  return skin ? Lark::NarrowString(skin->get_text(key)) : std::string(key);
}

}  // namespace

// Only a pointer is kept, so the level must outlive its view.
LevelView::LevelView(Level& level) : level_(&level) {}

LevelView::~LevelView() {
  // The board's views go before the level's board manager.
  board_presentation_.reset();
}

// ---------------------------------------------------------------------------------------------
// What the rules tell

void LevelView::dead_added() {
  // The control exists only for levels with a dead limit and until it is released; otherwise the
  // call does nothing.
  if (dead_limit_control_) dead_limit_control_->add_dead();
}

void LevelView::dead_healed() {
  if (dead_limit_control_) dead_limit_control_->remove_dead();
}

void LevelView::comb_taken(const boost::shared_ptr<Comb>& comb, const CombPlace& place) {
  // fly_comb_ exists only when create_visualizers found a bouquets panel, so without one a taken
  // comb flies nowhere.
  if (!fly_comb_ || !bouquets_control_ || !level_->board_manager()) return;
  // Starts far beyond any cell so the first cell's position replaces it; with no cells in the
  // place the start stays at 10000 plus the board's origin.
  math::Point2<int> top_left{10000, 10000};
  for (const CellIndex& p : place.cells) {
    const math::Point2<int> at = board_presentation_->view().at(p).get_position();
    top_left = {std::min(top_left.x, at.x), std::min(top_left.y, at.y)};
  }
  const float scale = comb_preview_scale();
  // The flying picture's size is the comb's size over the preview scale, rounded to the nearest
  // pixel: width 125 at scale 2 gives 62.5 + 0.5, which truncates to 63.
  const math::Dimensions2<int> image{int(float(comb->width()) / scale + 0.5f),
                                     int(float(comb->height()) / scale + 0.5f)};
  const math::Point2<int> origin = level_->cell_skin().get_board_position();
  const math::Point2<int> start{top_left.x + origin.x, top_left.y + origin.y};
  // The picture shrinks to 40% on arrival, rounded: 63 × 0.4 + 0.5 = 25.7, which gives 25.
  const math::Dimensions2<int> end{int(float(image.width) * 0.4f + 0.5f),
                                   int(float(image.height) * 0.4f + 0.5f)};
  const math::Point2<int> buyer = bouquets_control_->buyer_centre(comb);
  // Centres the shrunk picture on the buyer: a buyer centre x of 400 and an end width of 25 give
  // 400 − 12 = 388.
  const math::Point2<int> target{buyer.x - end.width / 2, buyer.y - end.height / 2};
  BouquetsControl* control = bouquets_control_.get();
  const boost::shared_ptr<Lark::Image> picture = comb->preview();
  // The comb is captured by shared pointer, so it lives until the delivery callback runs.
  fly_comb_->fly(picture, image, start, target, end, [this, control, comb] {
    // The control may have gone (and come back) while the picture flew.
    if (bouquets_control_.get() == control) control->on_comb_delivered(comb);
  });
}

void LevelView::shake_board(BoardManager& board,
                            const boost::shared_ptr<BuzzCompleteHandler>& handler) {
  // The shake is an ordinary controller, stepped by update, or by update_unseen while the level is
  // not shown.
  controllers_.add(boost::make_shared<BuzzAllController>(board, handler));
}

// Off screen only the controllers step; the board manager, whirl and controls are left alone.
void LevelView::update_unseen(float dt) { controllers_.update(dt); }

void LevelView::no_move_left() {
  GameSession* session = GameSession::current();
  GameScreen* screen = session ? session->game_screen() : nullptr;
  // An open balloon is never covered by a second one, and the warning is not queued.
  if (!screen || screen->is_warning_balloon_shown()) return;
  screen->show_warning_balloon(warning_text(kNoMoveWarning));
}

void LevelView::show_warning_once(const char* id, const char* key) {
  GameSession* session = GameSession::current();
  if (!session || !session->game_screen()) return;
  const boost::shared_ptr<User>& user = session->current_user();
  // Without a user nothing is shown or recorded. The id is recorded before the balloon shows, so
  // each user sees it at most once.
  if (!user || user->has_shown(id)) return;
  user->add_shown(id);
  session->game_screen()->show_warning_balloon(warning_text(key));
}

bool LevelView::buyers_to_write(bool& follow, std::vector<BuyerState>& out) {
  // False means no panel and leaves follow and out untouched.
  if (!bouquets_control_) return false;
  // Buyers are worth writing while any buyer stands or combs can still be added.
  follow = bouquets_control_->any_buyer_present() || level_->combs().can_add();
  // The combs flying to their buyers are delivered before the buyers are taken.
  if (follow && fly_comb_) fly_comb_->complete_all();
  if (follow) bouquets_control_->save_buyers(out);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The level's controls

std::unique_ptr<BackBoardControl> LevelView::create_back_board() {
  // Kinds may override this; every use of back_board_ checks for null, so a kind may return none.
  return std::make_unique<BackBoardControl>("root/back_board", level_->board(),
                                            level_->cell_skin());
}

void LevelView::create_dead_limit_control(GameControl& parent) {
  // Without a dead limit no control is made, and dead_added and dead_healed become no-ops.
  if (!level_->has_dead_limit()) return;
  dead_limit_control_ = std::make_unique<DeadLimitControl>(
      "root/dead_limit_control", level_->dead_limit(), level_->dead_count());
  parent.add_child(dead_limit_control_.get());
}

void LevelView::create_bouquets_control(GameControl& parent) {
  CombsManager& combs = level_->combs();
  // Previews are rebuilt even when no panel follows.
  combs.rebuild_previews();
  // A panel is made while combs can still be added, or when buyers were saved from an earlier
  // screen and need restoring.
  if (!combs.can_add() && level_->saved_buyers().empty()) return;
  // The gold effect is shared between the panel and the effect layer; create_visualizers attaches
  // it later.
  gold_effect_ = boost::make_shared<GetGoldEffectController>();
  bouquets_control_ = std::make_unique<BouquetsControl>("root/bouquets", *level_, gold_effect_);
  parent.add_child(bouquets_control_.get());
}

void LevelView::release_bouquets_control() {
  if (!bouquets_control_) return;
  // The combs still flying reach their buyers first; the buyers then stay with the level, so
  // that a game saved after its screen closed keeps them.
  if (fly_comb_) fly_comb_->complete_all();
  bouquets_control_->save_buyers(level_->kept_buyers());
  bouquets_control_.reset();
}

void LevelView::create_game_stat_control(GameControl& parent) {
  game_stat_control_ =
      std::make_unique<GameStatControl>("root/game_stat", level_->game_state().stat());
  parent.add_child(game_stat_control_.get());
}

void LevelView::create_select_bonus_control(GameControl& parent) {
  GameState& game = level_->game_state();
  const BonusRegistry& registry = game.bonus_registry();
  bool any = false;
  // True as soon as one enabled bonus is registered; after that the short-circuit skips further
  // lookups.
  for (const std::string& name : registry.enabled()) any = any || registry.has(name);
  if (!any) return;
  // The bar is given board_control_, so this must run after the board control exists, as it does
  // in create_controls; the bar gets its parent through its constructor instead of add_child.
  select_bonus_control_ = std::make_unique<SelectBonusControl>(
      &parent, "root/select_bonus_control", &game.bonuses(), board_control_.get(),
      level_->board_manager(), &controllers_);
}

void LevelView::release_dead_limit_control() { dead_limit_control_.reset(); }
void LevelView::release_game_stat_control() { game_stat_control_.reset(); }
void LevelView::release_select_bonus_control() { select_bonus_control_.reset(); }

// By default there is no end effect.
void LevelView::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {}

// Returning false makes update fire finish's callback on the next frame.
bool LevelView::update_complete_effect(float /*dt*/) { return false; }

void LevelView::on_board_moved(const math::Point2<int>& /*position*/) {}

void LevelView::create_visualizers(FlyFlowersEffectLayer& layer) {
  // The butterflies and the whirl get visualizers on every level; flights and gold only when there
  // is a bouquets panel.
  level_->butterflies().create_visualizers(controllers_, layer);
  whirl_visualizer_ = boost::make_shared<WhirlVisualizer>(level_->whirl());
  layer.add_visualizer(whirl_visualizer_);
  if (!bouquets_control_) return;
  fly_comb_ = boost::make_shared<FlyCombController>(&layer);
  controllers_.add(fly_comb_);
  layer.add_visualizer(fly_comb_);
  gold_effect_->set_parent(&layer);
  controllers_.add(gold_effect_);
  layer.add_visualizer(gold_effect_);
}

bool LevelView::bonus_target(const std::string& name, math::Point2<int>& point) const {
  if (!select_bonus_control_) return false;
  // point is written only when the bonus bar exists.
  point = select_bonus_control_->bonus_target(name);
  return true;
}

// ---------------------------------------------------------------------------------------------
// On screen

void LevelView::create_controls(GameControl& parent) {
  Level& level = *level_;
  // The dead-limit control is created first, so it is added to the parent before the board.
  create_dead_limit_control(parent);
  complete_effect_ = std::make_unique<LevelCompleteEffectControl>(&parent);
  // The presentation is the manager's animator before the board starts, so that the first
  // arrivals are shown; a board already in play goes on under it from where it stands.
  const bool in_play = level.board_manager() != nullptr;
  BoardManager& board = level.make_board_manager();
  board_presentation_ = std::make_unique<BoardPresentation>(board, level);
  back_board_ = create_back_board();
  board_control_ = std::make_unique<LevelBoardControl>(board);
  board_control_->set_position(level.cell_skin().get_board_position());
  board_control_->set_size(level.cell_skin().get_board_dimensions());
  if (back_board_) {
    parent.add_child(back_board_.get());
    back_board_->set_visible(false);
  }
  parent.add_child(board_control_.get());
  board_control_->set_visible(false);
  // Puts the board's left edge at the screen's right edge, and moves the back board by the same
  // amount: width 1024 and board x 200 give dx 824.
  move_board(kScreenWidth - board_control_->position().x);
  // These come after board_control_ exists, because the bonus bar needs it.
  create_bouquets_control(parent);
  create_game_stat_control(parent);
  create_select_bonus_control(parent);
  // Without a skin the whirl keeps whatever art it had.
  if (tindra::skin() != nullptr) level.whirl().set_art(whirl_art_from_skin());
  level.whirl().attach(&board);
  // The presentation gets the control before the board starts, so start's first arrivals have
  // somewhere to show.
  board_presentation_->set_control(board_control_.get());
  if (!in_play) board.start();
  create_mode_controls(parent);
}

void LevelView::move_board(int dx) {
  const math::Point2<int> p = board_control_->position();
  // Board and back board always move by the same dx, so their offset from each other is kept.
  board_control_->set_position({p.x + dx, p.y});
  if (back_board_) {
    const math::Point2<int> b = back_board_->position();
    back_board_->set_position({b.x + dx, b.y});
  }
}

void LevelView::board_arrive() {
  // The slide itself happens in update, from the next frame on.
  sliding_in_ = true;
  if (board_control_) board_control_->set_visible(true);
  if (back_board_) back_board_->set_visible(true);
}

void LevelView::update(float dt) {
  Level& level = *level_;
  if (completion_ && !update_complete_effect(dt)) {
    // The callback is moved out and cleared before it runs, so it may start another finish without
    // being lost or run twice.
    const std::function<void()> callback = std::move(completion_);
    completion_ = nullptr;
    callback();
  }
  controllers_.update(dt);
  // The board manager is stepped only while the level has one; release_controls drops it.
  if (level.board_manager()) level.board_manager()->update();
  level.whirl().update(dt);
  if (board_control_) board_control_->update(dt);
  if (bouquets_control_) {
    // bouquets_slide_ is nonzero only after finish or leave. The panel is released once it reports
    // finished or has moved fully past the right edge, and its buyers then go to the level.
    if (bouquets_slide_ > 0) {
      const math::Point2<int> p = bouquets_control_->position();
      bouquets_control_->set_position({p.x + bouquets_slide_, p.y});
    }
    bouquets_control_->update(dt);
    if (bouquets_control_->is_finished() || bouquets_control_->position().x >= kScreenWidth) {
      bouquets_slide_ = 0;
      release_bouquets_control();
    }
  }
  if (complete_effect_ && complete_effect_->is_active()) complete_effect_->update(dt);
  level.step_mode(dt);
  // If the board control is gone while sliding in, the arrival is reported at once.
  if (sliding_in_ && !board_control_) {
    sliding_in_ = false;
    if (level.board_manager()) level.game_state().listeners().board_arrived(*level.board_manager());
  }
  // The board moves 100 px left per frame until it passes its skin position and then snaps to it:
  // from 1024 to a rest x of 200 it takes nine frames (the ninth lands at 124). With slide-in
  // disabled it snaps on the first frame.
  if (sliding_in_ && board_control_) {
    move_board(-kSlideInStep);
    if (!level.slide_in_enabled() ||
        board_control_->position().x < level.cell_skin().get_board_position().x) {
      sliding_in_ = false;
      board_control_->set_position(level.cell_skin().get_board_position());
      // The back board's resting place is the screen's corner.
      if (back_board_) back_board_->set_position({0, 0});
      if (bouquets_control_ && !level.saved_buyers().empty()) {
        // Buyers saved with the game come back only once the board has settled.
        bouquets_control_->restore_buyers(level.saved_buyers());
        level.kept_buyers().clear();
      }
      if (level.board_manager())
        level.game_state().listeners().board_arrived(*level.board_manager());
    }
    on_board_moved(board_control_->position());
  }
  if (select_bonus_control_) {
    // Once the goal is reached and the panel has gone, no more bonuses can be picked.
    if (level.is_goal_reached() && !bouquets_control_) select_bonus_control_->disable();
    select_bonus_control_->update(dt);
    if (select_bonus_control_->is_done()) release_select_bonus_control();
  }
  // Leaving needs a board control; without one the callback waits.
  if (leave_callback_ && board_control_) {
    if (slid_out_) {
      // After sliding out, the callback still waits for the end effect, if any, to finish.
      if (!complete_effect_ || complete_effect_->is_done()) {
        slid_out_ = false;
        const std::function<void()> callback = std::move(leave_callback_);
        leave_callback_ = nullptr;
        callback();
      }
    } else {
      // Moves right 50 px per frame until the left edge reaches the screen's width.
      move_board(kSlideOutStep);
      if (board_control_->position().x >= kScreenWidth) {
        slid_out_ = true;
        // The frame of the back board reaches a little left of the cells: gone, it shows
        // nothing at the screen's edge.
        board_control_->set_visible(false);
        if (back_board_) back_board_->set_visible(false);
      }
      on_board_moved(board_control_->position());
    }
  }
}

void LevelView::finish(GameControl& parent, std::function<void()> callback, bool failed) {
  if (bouquets_control_) {
    // The panel stops taking buyers and slides off to the right in update.
    bouquets_slide_ = kBouquetsSlide;
    bouquets_control_->stop();
  }
  // A failed level drops the bonus bar at once; a won one keeps it shown but disabled.
  if (failed)
    release_select_bonus_control();
  else if (select_bonus_control_)
    select_bonus_control_->disable();
  release_dead_limit_control();
  release_game_stat_control();
  // The callback fires in update once update_complete_effect returns false.
  completion_ = std::move(callback);
  start_complete_effect(parent, failed);
}

void LevelView::leave(std::function<void()> callback) {
  if (bouquets_control_) {
    bouquets_slide_ = kBouquetsSlide;
    bouquets_control_->stop();
  }
  leave_callback_ = std::move(callback);
  // With slide-out disabled the board counts as gone at once, so update waits only for the effect.
  if (complete_effect_) complete_effect_->start();
  if (!level_->slide_out_enabled()) slid_out_ = true;
}

void LevelView::release_controls() {
  // Kind controls go first, and the panel's release saves its buyers to the level. The whirl is
  // detached and the presentation dropped before the board manager, as the destructor also keeps.
  release_mode_controls();
  release_select_bonus_control();
  release_game_stat_control();
  release_bouquets_control();
  release_dead_limit_control();
  complete_effect_.reset();
  back_board_.reset();
  board_control_.reset();
  level_->whirl().attach(nullptr);
  board_presentation_.reset();
  level_->drop_board_manager();
}

// ---------------------------------------------------------------------------------------------
// Tutorials

std::unique_ptr<screens::Screen> LevelView::buyer_tutorial(GameSession& session,
                                                           const BouquetsControl::BuyerView& buyer,
                                                           const char* text, const char* id) {
  Veil veil;
  // The veil covers the whole screen, and cut-outs open it where the player should look.
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  cut_out_buyer(veil, buyer);
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil), text,
                                                buyer_hint_point(buyer), id, false, true);
}

std::unique_ptr<screens::Screen> LevelView::first_comb_tutorial(GameSession& session) {
  // No tutorial without a presentation, before create_controls or after release_controls.
  if (!board_presentation_) return nullptr;
  const Level::Moments& moments = level_->moments();
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  // Without the comb's buyer (served meanwhile, or the control gone) the cells show alone.
  BouquetsControl::BuyerView buyer;
  if (bouquets_control_ && moments.last_comb &&
      bouquets_control_->find_buyer_with_comb(moments.last_comb, buyer)) {
    cut_out_buyer(veil, buyer);
  }
  // Starts from inverted extremes so the first cell sets each edge; with no cells the point lands
  // off to the bottom right.
  int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
  for (const CellIndex& p : moments.last_comb_cells) {
    cut_out_cell(veil, *level_->board_manager(), level_->cell_skin(), {p.x, p.y});
    const CellView& view = board_presentation_->view().at(p);
    const math::Point2<int> at = view.get_position();
    const Lark::Image* image = view.get_image();
    left = std::min(left, at.x);
    top = std::min(top, at.y);
    right = std::max(right, at.x + (image ? image->GetWidth() : 0));
    bottom = std::max(bottom, at.y + (image ? image->GetHeight() : 0));
  }
  const math::Point2<int> origin = level_->cell_skin().get_board_position();
  // Aims at the top middle of the cells' box in screen pixels: cells spanning x 100 to 180 with
  // top 50 give x 140 and y 50, plus the board's origin.
  math::Point2<int> point{left + (right - left) / 2 + origin.x, top + origin.y};
  // Text on the left half opens to the left, and text on the upper half opens upward. The point
  // then drops to the cells' bottom so the text sits below them.
  const bool flip_left = point.x < kScreenWidth / 2;
  const bool flip_up = point.y < kScreenHeight / 2;
  if (flip_up) point.y += bottom - top;
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil),
                                                "root/tutorial/@bouquets_first_comb", point,
                                                "bouquets_first_comb", flip_left, flip_up);
}

std::unique_ptr<screens::Screen> LevelView::cell_tutorial(GameSession& session,
                                                          const CellIndex& cell, const char* text,
                                                          const char* id) {
  if (!board_presentation_) return nullptr;
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  cut_out_cell(veil, *level_->board_manager(), level_->cell_skin(), {cell.x, cell.y});
  const CellView& view = board_presentation_->view().at(cell);
  const math::Point2<int> p = view.get_position();
  const Lark::Image* image = view.get_image();
  // A cell without an image counts as 0 by 0, so the point falls on its top-left corner.
  const int w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
  const math::Point2<int> origin = level_->cell_skin().get_board_position();
  const math::Point2<int> point{p.x + w / 2 + origin.x, p.y + h / 2 + origin.y};
  auto screen = std::make_unique<TutorialSimpleScreen>(session, std::move(veil), text, point, id,
                                                       false, false);
  // The message stands beside the flower, not over it.
  screen->aim_at({p.x + origin.x, p.y + origin.y}, {w, h});
  return screen;
}

bool LevelView::tutorial_due(GameSession& session, const std::string& id, bool& considered) const {
  // Before the board rests at its skin position, nothing is decided and considered stays false, so
  // the ask comes again later.
  if (considered || !board_control() ||
      board_control()->position().x != level_->cell_skin().get_board_position().x)
    return false;
  considered = true;
  const boost::shared_ptr<User>& user = session.current_user();
  // Without a current user the tutorial counts as unseen.
  return !(user && user->has_shown(id));
}

std::unique_ptr<screens::Screen> LevelView::show_intro(GameSession& session) {
  Level& level = *level_;
  Level::Moments& moments = level.moments();
  const boost::shared_ptr<User>& user = session.current_user();
  auto shown = [&user](const char* id) { return user && user->has_shown(id); };
  // The tutorials are asked in a fixed order and the first one due is returned; later ones wait
  // for the next call.
  if (!first_screen_tried_) {
    first_screen_tried_ = true;
    if (!shown("first_screen") && level.location_name() == "fairy_wood" && level.index() == 0) {
      // When create gives nothing, the asks fall through to the next tutorials in the same call.
      if (auto first = TutorialFirstScreen::create(session, level)) return first;
    }
  }
  if (!bouquets_order_tried_) {
    bouquets_order_tried_ = true;
    if (!shown("bouquets_buers_order") && level.location_name() == "polyana_06" &&
        level.index() == 0 && bouquets_control_)
      return std::make_unique<TutorialBouquetsScreen>(session, level);
  }
  if (!buyers_comb_done_) {
    BouquetsControl::BuyerView buyer;
    // The flag is set only when the tutorial is shown or cannot apply, so the search for a buyer
    // with an order repeats each call until one appears.
    if (!bouquets_control_ || shown("bouquets_buers_comb")) {
      buyers_comb_done_ = true;
    } else if (bouquets_control_->find_buyer_with_order(buyer)) {
      buyers_comb_done_ = true;
      return buyer_tutorial(session, buyer, "root/tutorial/@bouquets_buers_comb",
                            "bouquets_buers_comb");
    }
  }
  if (!buyers_gold_done_) {
    BouquetsControl::BuyerView buyer;
    if (!bouquets_control_ || shown("bouquets_gold")) {
      buyers_gold_done_ = true;
    } else if (bouquets_control_->find_buyer_with_prize(buyer)) {
      buyers_gold_done_ = true;
      return buyer_tutorial(session, buyer, "root/tutorial/@bouquets_buers_gold", "bouquets_gold");
    }
  }
  if (!moments.last_comb_cells.empty()) {
    // Already seen: the recorded comb is forgotten so this check stops. Otherwise it is retried
    // each call while first_comb_tutorial returns none.
    if (shown("bouquets_first_comb")) {
      moments.last_comb_cells.clear();
      moments.last_comb.reset();
    } else if (auto screen = first_comb_tutorial(session)) {
      return screen;
    }
  }
  if (moments.cell_fell_ill) {
    // Each moment is consumed whether or not its tutorial is shown, so a seen one does not come
    // back.
    moments.cell_fell_ill = false;
    if (!shown("ill_flower"))
      return cell_tutorial(session, moments.ill_cell, "root/tutorial/@ill_flower", "ill_flower");
  }
  if (moments.butterfly_arrived) {
    moments.butterfly_arrived = false;
    if (!shown("butterfly"))
      return cell_tutorial(session, moments.butterfly_cell, "root/tutorial/@butterfly",
                           "butterfly");
  }
  if (moments.cell_died) {
    moments.cell_died = false;
    if (!shown("dead_flower")) {
      Veil veil;
      fill_dark_veil(veil, kScreenWidth, kScreenHeight);
      cut_out_skin_image(veil, {50, 70}, "root/tutorial/dead_ctrl_fader");
      auto screen = std::make_unique<TutorialSimpleScreen>(
          session, std::move(veil), "root/tutorial/@dead_flower", math::Point2<int>{100, 200},
          "dead_flower", true, true);
      // %left% shows how many more flowers may die before the limit.
      set_text_param(screen->params(), L"%left%", level.dead_limit() - level.dead_count());
      return screen;
    }
  }
  // The kind's own tutorial is asked only when none of the level's own applies.
  return kind_intro(session);
}

// ---------------------------------------------------------------------------------------------
// The maker

namespace {

// The show of a level without controls of its own kind.
class PlainLevelView : public LevelView {
 public:
  using LevelView::LevelView;

 protected:
  // A plain level has no controls of its own kind.
  void create_mode_controls(GameControl& /*parent*/) override {}
  void release_mode_controls() override {}
};

}  // namespace

std::unique_ptr<LevelShow> GameLevelShows::make(Level& level) {
  return std::make_unique<PlainLevelView>(level);
}

LevelSkin GameLevelShows::make_skin(const CellGeometry& geometry, const std::string& flowers_set,
                                    const std::string& skin_size_set) {
  auto skin = std::make_shared<CellSkin>(geometry, flowers_set, skin_size_set);
  const CellPictures* pictures = skin.get();
  // The skin is shared and returned with a raw pointer to its pictures, which stays valid while
  // that shared pointer is held.
  return {std::move(skin), pictures};
}

void GameLevelShows::install_for_game() {
  // One maker lives for the whole program; each call installs the same object again.
  static GameLevelShows shows;
  LevelShows::install(&shows);
}

}  // namespace vorna::petalis
