#include "petalis/session/Level.h"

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
#include "petalis/screens/TutorialFirstScreen.h"
#include "petalis/screens/TutorialScreens.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/GatherFlowersLevel.h"
#include "petalis/session/LevelKinds.h"
#include "petalis/session/SurvivalLevel.h"
#include "petalis/session/User.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BuzzControllers.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {
namespace {

constexpr int kLevelVersion = 0;
constexpr int kSlideInStep = 100;
constexpr int kSlideOutStep = 50;
constexpr int kBouquetsSlide = 10;
constexpr const char* kNoMoveWarning = "root/tooltips/@no_connection_warning";
// The fewest bytes of one buyer's state: version, empty reference, strings, numbers.
constexpr int kBuyerStateMin = 4 + 12 + 4 + 4 + 4 + 4 + 4;

// The skin's text for a warning's key; without a skin the key stands for its text, as the skin
// does for a missing key.
std::string warning_text(const char* key) {
  tindra::Skin* skin = tindra::skin();
  return skin ? Lark::NarrowString(skin->get_text(key)) : std::string(key);
}

}  // namespace

std::unique_ptr<Level> Level::create(GameState& game, const std::string& location, int index) {
  LevelData& data = game.level_data();
  if (index < 0 || index >= data.level_count(location)) return nullptr;
  const LevelDescription& description = data.level(location, index);
  if (description.mode == "gather_flowers")
    return std::make_unique<GatherFlowersLevel>(game, description);
  if (description.mode == "survival") return std::make_unique<SurvivalLevel>(game, description);
  return create_other_kind(game, description);
}

Level::Level(GameState& game, const LevelDescription& description)
    : description_(&description),
      game_(&game),
      mask_(description.board),
      location_(description.location),
      index_(description.index),
      turns_to_ill_(description.turns_to_ill),
      dec_turns_(description.dec_turns),
      dead_limit_(description.dead_limit),
      comb_set_(description.comb_set),
      butterflies_(game, description.butterfly),
      combs_(std::make_unique<CombsManager>(game.listeners(), description.combs)),
      born_ice_(std::make_unique<BornIceManager>(*this)),
      // The whirl's paths and stars are the skin's: a level shown takes them with its controls,
      // one played unseen walks straight from the click to the corner.
      whirl_(std::make_unique<Whirl>(*this, WhirlArt{})) {
  board_.resize(description.board.width, description.board.height);
  game.listeners().add(this);
  game.listeners().add(born_ice_.get());
}

Level::~Level() {
  // The board manager's listeners and views go before the level's board.
  board_presentation_.reset();
  board_manager_.reset();
  game_->listeners().remove(born_ice_.get());
  game_->listeners().remove(this);
}

void Level::init() {
  init_board();
  born_ice_->init_sources();
}

// ---------------------------------------------------------------------------------------------
// Game events

void Level::on_cell_moved(BoardManager& board, const CellIndex& position) {
  if (dec_turns_ != 0 && ++illness_events_ >= dec_turns_) {
    illness_events_ = 0;
    turns_to_ill_ = std::max(1, turns_to_ill_ - 1);
  }
  Cell& cell = board.board().at(position);
  if (cell.state() == kStateDead || cell.kind() == kGrassCell) return;
  cell.inc_counter();
  if (cell.counter() < turns_to_ill_) return;
  if (cell.state() == 0) {
    play_game_sound("/board/ill");
    cell.set_state(kStateIll);
    board.cell_changed(position);
    cell_fell_ill_ = true;
    ill_cell_ = position;
  } else if (cell.state() == kStateIll) {
    cell_died_ = true;
    ++dead_count_;
    if (dead_limit_control_) dead_limit_control_->add_dead();
    play_game_sound("/board/dead");
    cell.set_state(kStateDead);
    board.cell_changed(position);
  }
}

void Level::on_cell_removed(BoardManager& board, const CellIndex& position) {
  if (board_of(board).at(position.x, position.y).state() == kStateDead) dead_cell_healed();
}

void Level::on_butterfly_arrived(BoardManager& /*board*/, const CellIndex& position) {
  butterfly_arrived_ = true;
  butterfly_cell_ = position;
}

void Level::on_comb(BoardManager& /*board*/, const boost::shared_ptr<Comb>& comb,
                    const CombPlace& place) {
  // The comb leaves the active combs whether or not a buyer's flight shows it, so that a comb
  // delivered while the controls were away is not found on the board again.
  if (fly_comb_ && bouquets_control_ && board_manager_) {
    math::Point2<int> top_left{10000, 10000};
    for (const CellIndex& p : place.cells) {
      const math::Point2<int> at = board_presentation_->view().at(p).get_position();
      top_left = {std::min(top_left.x, at.x), std::min(top_left.y, at.y)};
    }
    const float scale = comb_preview_scale();
    const math::Dimensions2<int> image{int(float(comb->width()) / scale + 0.5f),
                                       int(float(comb->height()) / scale + 0.5f)};
    const math::Point2<int> origin = cell_skin().get_board_position();
    const math::Point2<int> start{top_left.x + origin.x, top_left.y + origin.y};
    const math::Dimensions2<int> end{int(float(image.width) * 0.4f + 0.5f),
                                     int(float(image.height) * 0.4f + 0.5f)};
    const math::Point2<int> buyer = bouquets_control_->buyer_centre(comb);
    const math::Point2<int> target{buyer.x - end.width / 2, buyer.y - end.height / 2};
    BouquetsControl* control = bouquets_control_.get();
    const boost::shared_ptr<Lark::Image> picture = comb->preview();
    fly_comb_->fly(picture, image, start, target, end, [this, control, comb] {
      // The control may have gone (and come back) while the picture flew.
      if (bouquets_control_.get() == control) control->on_comb_delivered(comb);
    });
  }
  last_comb_cells_ = place.cells;
  last_comb_ = comb;
  combs_->remove(comb);
}

void Level::start_whirl(const math::Point2<int>& point) { whirl_->start(point); }

void Level::shake_board(BoardManager& board,
                        const boost::shared_ptr<BuzzCompleteHandler>& handler) {
  controllers_.add(boost::make_shared<BuzzAllController>(board, handler));
}

void Level::no_move_left() {
  GameSession* session = GameSession::current();
  GameScreen* screen = session ? session->game_screen() : nullptr;
  if (!screen || screen->is_warning_balloon_shown()) return;
  screen->show_warning_balloon(warning_text(kNoMoveWarning));
}

void Level::show_warning_once(const char* id, const char* key) const {
  GameSession* session = GameSession::current();
  if (!session || !session->game_screen()) return;
  const boost::shared_ptr<User>& user = session->current_user();
  if (!user || user->has_shown(id)) return;
  user->add_shown(id);
  session->game_screen()->show_warning_balloon(warning_text(key));
}

void Level::dead_cell_healed() {
  --dead_count_;
  if (dead_limit_control_) dead_limit_control_->remove_dead();
}

// ---------------------------------------------------------------------------------------------
// The kind's defaults

bool Level::scores_minimum(const CellIndex& /*position*/) { return true; }

bool Level::is_gathered_cell(BoardManager& /*board*/, const CellIndex& /*position*/) {
  return false;
}

GameEventsListenerList& Level::board_listeners() { return game_->listeners(); }

BonusRegistry& Level::bonus_registry() { return game_->bonus_registry(); }

Bonuses& Level::bonus_stock() { return game_->bonuses(); }

std::string Level::pick_local_bonus() { return game_->local_bonus_generator().pick(); }

void Level::count_turn() { stat_.inc_turns(); }

void Level::count_chain(int chain) { stat_.update_max_avalanche(chain); }

void Level::count_comb() { stat_.inc_combs(); }

void Level::add_points(int points) {
  game_->stat().add_points(points);
  stat_.add_points(points);
}

void Level::cell_struck(BoardManager& board, const CellIndex& position) {
  on_combination(board, CellSet{position});
}

bool Level::is_failed() { return has_dead_limit() && dead_count_ >= dead_limit_; }

std::unique_ptr<BackBoardControl> Level::create_back_board() {
  return std::make_unique<BackBoardControl>("root/back_board", board_, cell_skin());
}

void Level::update_mode(float /*dt*/) {}

void Level::create_dead_limit_control(GameControl& parent) {
  if (!has_dead_limit()) return;
  dead_limit_control_ =
      std::make_unique<DeadLimitControl>("root/dead_limit_control", dead_limit_, dead_count_);
  parent.add_child(dead_limit_control_.get());
}

void Level::create_bouquets_control(GameControl& parent) {
  combs_->rebuild_previews();
  if (!combs_->can_add() && saved_buyers_.empty()) return;
  gold_effect_ = boost::make_shared<GetGoldEffectController>();
  bouquets_control_ = std::make_unique<BouquetsControl>("root/bouquets", *this, gold_effect_);
  parent.add_child(bouquets_control_.get());
}

void Level::release_bouquets_control() {
  if (!bouquets_control_) return;
  // The combs still flying reach their buyers first; the buyers then stay with the level, so
  // that a game saved after its screen closed keeps them.
  if (fly_comb_) fly_comb_->complete_all();
  bouquets_control_->save_buyers(saved_buyers_);
  bouquets_control_.reset();
}

void Level::create_game_stat_control(GameControl& parent) {
  game_stat_control_ = std::make_unique<GameStatControl>("root/game_stat", game_->stat());
  parent.add_child(game_stat_control_.get());
}

void Level::create_select_bonus_control(GameControl& parent) {
  const BonusRegistry& registry = game_->bonus_registry();
  bool any = false;
  for (const std::string& name : registry.enabled()) any = any || registry.has(name);
  if (!any) return;
  select_bonus_control_ = std::make_unique<SelectBonusControl>(
      &parent, "root/select_bonus_control", &game_->bonuses(), board_control_.get(),
      board_manager_.get(), &controllers_);
}

void Level::release_dead_limit_control() { dead_limit_control_.reset(); }
void Level::release_game_stat_control() { game_stat_control_.reset(); }
void Level::release_select_bonus_control() { select_bonus_control_.reset(); }

void Level::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {}

bool Level::update_complete_effect(float /*dt*/) { return false; }

void Level::on_board_moved(const math::Point2<int>& /*position*/) {}

void Level::create_visualizers(FlyFlowersEffectLayer& layer) {
  butterflies_.create_visualizers(controllers_, layer);
  whirl_visualizer_ = boost::make_shared<WhirlVisualizer>(*whirl_);
  layer.add_visualizer(whirl_visualizer_);
  if (!bouquets_control_) return;
  fly_comb_ = boost::make_shared<FlyCombController>(&layer);
  controllers_.add(fly_comb_);
  layer.add_visualizer(fly_comb_);
  gold_effect_->set_parent(&layer);
  controllers_.add(gold_effect_);
  layer.add_visualizer(gold_effect_);
}

bool Level::bonus_target(const std::string& name, math::Point2<int>& point) const {
  if (!select_bonus_control_) return false;
  point = select_bonus_control_->bonus_target(name);
  return true;
}

// ---------------------------------------------------------------------------------------------
// On screen

void Level::start_board() {
  if (board_manager_) return;
  board_manager_ = std::make_unique<BoardManager>(*this);
  whirl_->attach(board_manager_.get());
  board_manager_->start();
}

void Level::create_controls(GameControl& parent) {
  if (controls_created_) return;
  controls_created_ = true;
  create_dead_limit_control(parent);
  complete_effect_ = std::make_unique<LevelCompleteEffectControl>(&parent);
  // The presentation is the manager's animator before the board starts, so that the first
  // arrivals are shown; a board already in play goes on under it from where it stands.
  const bool in_play = board_manager_ != nullptr;
  if (!in_play) board_manager_ = std::make_unique<BoardManager>(*this);
  board_presentation_ = std::make_unique<BoardPresentation>(*board_manager_, *this);
  back_board_ = create_back_board();
  board_control_ = std::make_unique<LevelBoardControl>(*board_manager_);
  board_control_->set_position(cell_skin().get_board_position());
  board_control_->set_size(cell_skin().get_board_dimensions());
  if (back_board_) {
    parent.add_child(back_board_.get());
    back_board_->set_visible(false);
  }
  parent.add_child(board_control_.get());
  board_control_->set_visible(false);
  move_board(kScreenWidth - board_control_->position().x);
  create_bouquets_control(parent);
  create_game_stat_control(parent);
  create_select_bonus_control(parent);
  if (tindra::skin() != nullptr) whirl_->set_art(whirl_art_from_skin());
  whirl_->attach(board_manager_.get());
  board_presentation_->set_control(board_control_.get());
  if (!in_play) board_manager_->start();
  create_mode_controls(parent);
}

void Level::move_board(int dx) {
  const math::Point2<int> p = board_control_->position();
  board_control_->set_position({p.x + dx, p.y});
  if (back_board_) {
    const math::Point2<int> b = back_board_->position();
    back_board_->set_position({b.x + dx, b.y});
  }
}

void Level::board_arrive() {
  play_game_sound("/board/board_arrive");
  sliding_in_ = true;
  if (board_control_) board_control_->set_visible(true);
  if (back_board_) back_board_->set_visible(true);
}

void Level::update(float dt) {
  if (completion_ && !update_complete_effect(dt)) {
    const std::function<void()> callback = std::move(completion_);
    completion_ = nullptr;
    callback();
  }
  controllers_.update(dt);
  if (board_manager_) board_manager_->update();
  whirl_->update(dt);
  if (board_control_) board_control_->update(dt);
  if (bouquets_control_) {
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
  update_mode(dt);
  if (sliding_in_ && !board_control_) {
    // Unseen, the board is in its place at once.
    sliding_in_ = false;
    if (board_manager_) game_->listeners().board_arrived(*board_manager_);
  }
  if (sliding_in_ && board_control_) {
    move_board(-kSlideInStep);
    if (!slide_in_enabled_ || board_control_->position().x < cell_skin().get_board_position().x) {
      sliding_in_ = false;
      board_control_->set_position(cell_skin().get_board_position());
      if (back_board_) back_board_->set_position({0, 0});
      if (bouquets_control_ && !saved_buyers_.empty()) {
        bouquets_control_->restore_buyers(saved_buyers_);
        saved_buyers_.clear();
      }
      if (board_manager_) game_->listeners().board_arrived(*board_manager_);
    }
    on_board_moved(board_control_->position());
  }
  if (select_bonus_control_) {
    if (is_goal_reached() && !bouquets_control_) select_bonus_control_->disable();
    select_bonus_control_->update(dt);
    if (select_bonus_control_->is_done()) release_select_bonus_control();
  }
  if (leave_callback_ && board_control_) {
    if (slid_out_) {
      if (!complete_effect_ || complete_effect_->is_done()) {
        slid_out_ = false;
        const std::function<void()> callback = std::move(leave_callback_);
        leave_callback_ = nullptr;
        callback();
      }
    } else {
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

void Level::finish(GameControl& parent, std::function<void()> callback, bool failed) {
  if (bouquets_control_) {
    bouquets_slide_ = kBouquetsSlide;
    bouquets_control_->stop();
  }
  if (failed)
    release_select_bonus_control();
  else if (select_bonus_control_)
    select_bonus_control_->disable();
  release_dead_limit_control();
  release_game_stat_control();
  completion_ = std::move(callback);
  start_complete_effect(parent, failed);
}

void Level::leave(std::function<void()> callback) {
  if (bouquets_control_) {
    bouquets_slide_ = kBouquetsSlide;
    bouquets_control_->stop();
  }
  leave_callback_ = std::move(callback);
  if (complete_effect_) complete_effect_->start();
  if (!slide_out_enabled_) slid_out_ = true;
}

void Level::release_controls() {
  if (!controls_created_) return;
  controls_created_ = false;
  release_mode_controls();
  release_select_bonus_control();
  release_game_stat_control();
  release_bouquets_control();
  release_dead_limit_control();
  complete_effect_.reset();
  back_board_.reset();
  board_control_.reset();
  whirl_->attach(nullptr);
  board_presentation_.reset();
  board_manager_.reset();
}

// ---------------------------------------------------------------------------------------------
// Tutorials

std::unique_ptr<screens::Screen> Level::buyer_tutorial(GameSession& session,
                                                       const BouquetsControl::BuyerView& buyer,
                                                       const char* text, const char* id) {
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  cut_out_buyer(veil, buyer);
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil), text,
                                                buyer_hint_point(buyer), id, false, true);
}

std::unique_ptr<screens::Screen> Level::first_comb_tutorial(GameSession& session) {
  if (!board_presentation_) return nullptr;
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  // Without the comb's buyer (served meanwhile, or the control gone) the cells show alone.
  BouquetsControl::BuyerView buyer;
  if (bouquets_control_ && last_comb_ &&
      bouquets_control_->find_buyer_with_comb(last_comb_, buyer)) {
    cut_out_buyer(veil, buyer);
  }
  int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
  for (const CellIndex& p : last_comb_cells_) {
    cut_out_cell(veil, *board_manager_, cell_skin(), {p.x, p.y});
    const CellView& view = board_presentation_->view().at(p);
    const math::Point2<int> at = view.get_position();
    const Lark::Image* image = view.get_image();
    left = std::min(left, at.x);
    top = std::min(top, at.y);
    right = std::max(right, at.x + (image ? image->GetWidth() : 0));
    bottom = std::max(bottom, at.y + (image ? image->GetHeight() : 0));
  }
  const math::Point2<int> origin = cell_skin().get_board_position();
  math::Point2<int> point{left + (right - left) / 2 + origin.x, top + origin.y};
  const bool flip_left = point.x < kScreenWidth / 2;
  const bool flip_up = point.y < kScreenHeight / 2;
  if (flip_up) point.y += bottom - top;
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil),
                                                "root/tutorial/@bouquets_first_comb", point,
                                                "bouquets_first_comb", flip_left, flip_up);
}

std::unique_ptr<screens::Screen> Level::cell_tutorial(GameSession& session, const CellIndex& cell,
                                                      const char* text, const char* id) {
  if (!board_presentation_) return nullptr;
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  cut_out_cell(veil, *board_manager_, cell_skin(), {cell.x, cell.y});
  const CellView& view = board_presentation_->view().at(cell);
  const math::Point2<int> p = view.get_position();
  const Lark::Image* image = view.get_image();
  const int w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
  const math::Point2<int> origin = cell_skin().get_board_position();
  const math::Point2<int> point{p.x + w / 2 + origin.x, p.y + h / 2 + origin.y};
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil), text, point, id, false,
                                                false);
}

bool Level::tutorial_due(GameSession& session, const std::string& id, bool& considered) const {
  if (considered || !board_control() ||
      board_control()->position().x != cell_skin().get_board_position().x)
    return false;
  considered = true;
  const boost::shared_ptr<User>& user = session.current_user();
  return !(user && user->has_shown(id));
}

boost::shared_ptr<Level::ExtraScreen> Level::extra_screen(GameSession& /*session*/) { return {}; }

std::unique_ptr<screens::Screen> Level::show_intro(GameSession& session) {
  const boost::shared_ptr<User>& user = session.current_user();
  auto shown = [&user](const char* id) { return user && user->has_shown(id); };
  if (!first_screen_tried_) {
    first_screen_tried_ = true;
    if (!shown("first_screen") && location_ == "fairy_wood" && index_ == 0) {
      if (auto first = TutorialFirstScreen::create(session, *this)) return first;
    }
  }
  if (!bouquets_order_tried_) {
    bouquets_order_tried_ = true;
    if (!shown("bouquets_buers_order") && location_ == "polyana_06" && index_ == 0 &&
        bouquets_control_)
      return std::make_unique<TutorialBouquetsScreen>(session, *this);
  }
  if (!buyers_comb_done_) {
    BouquetsControl::BuyerView buyer;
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
  if (!last_comb_cells_.empty()) {
    if (shown("bouquets_first_comb")) {
      last_comb_cells_.clear();
      last_comb_.reset();
    } else if (auto screen = first_comb_tutorial(session)) {
      return screen;
    }
  }
  if (cell_fell_ill_) {
    cell_fell_ill_ = false;
    if (!shown("ill_flower"))
      return cell_tutorial(session, ill_cell_, "root/tutorial/@ill_flower", "ill_flower");
  }
  if (butterfly_arrived_) {
    butterfly_arrived_ = false;
    if (!shown("butterfly"))
      return cell_tutorial(session, butterfly_cell_, "root/tutorial/@butterfly", "butterfly");
  }
  if (cell_died_) {
    cell_died_ = false;
    if (!shown("dead_flower")) {
      Veil veil;
      fill_dark_veil(veil, kScreenWidth, kScreenHeight);
      cut_out_skin_image(veil, {50, 70}, "root/tutorial/dead_ctrl_fader");
      auto screen = std::make_unique<TutorialSimpleScreen>(
          session, std::move(veil), "root/tutorial/@dead_flower", math::Point2<int>{100, 200},
          "dead_flower", true, true);
      set_text_param(screen->params(), L"%left%", dead_limit_ - dead_count_);
      return screen;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Record

void Level::write_base(io::OStream& out) const {
  // The bonus icons still flying charge their buttons before the stock is saved.
  if (board_manager_) board_manager_->complete_bonus_flights();
  out << kLevelVersion;
  board_.write(out);
  combs_->write(out);
  stat_.write(out);
  butterflies_.write(out);
  out << dead_count_ << turns_to_ill_ << illness_events_;
  born_ice_->write(out);
  out << comb_set_;
  whirl_->write(out);
  std::vector<BouquetsControl::BuyerState> buyers;
  bool follow = false;
  if (bouquets_control_) {
    follow = bouquets_control_->any_buyer_present() || combs_->can_add();
    // The combs flying to their buyers are delivered before the buyers are taken.
    if (follow && fly_comb_) fly_comb_->complete_all();
    if (follow) bouquets_control_->save_buyers(buyers);
  } else {
    buyers = saved_buyers_;
    follow = !buyers.empty();
  }
  out << follow;
  if (!follow) return;
  out << int(buyers.size());
  for (const BouquetsControl::BuyerState& b : buyers) b.write(out);
}

void Level::read_base(io::IStream& in) {
  int version = 0;
  in >> version;
  board_.read(in);
  combs_->read(in);
  stat_.read(in);
  butterflies_.read(in);
  in >> dead_count_ >> turns_to_ill_ >> illness_events_;
  born_ice_->read(in);
  in >> comb_set_;
  whirl_->read(in);
  saved_buyers_.clear();
  bool buyers = false;
  in >> buyers;
  if (!in.ok() || !buyers) return;
  int count = 0;
  in >> count;
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "Level: " + std::to_string(count) + " buyers.");
    return;
  }
  if (!in.check_count(count, kBuyerStateMin)) return;
  std::vector<BouquetsControl::BuyerState> states;
  for (int i = 0; i < count; ++i) {
    states.emplace_back().read(in);
    if (!in.ok()) return;
  }
  saved_buyers_ = std::move(states);
}

void Level::write(io::OStream& out) const { write_base(out); }

void Level::read(io::IStream& in) { read_base(in); }

}  // namespace vorna::petalis
