/*
 * Builds the on-screen show for each level kind on top of the shared level view. This covers the
 * clearing, fairy, gathering, survival, puzzle, shooting and find-pairs kinds. Each view follows
 * the same life cycle: create_mode_controls attaches its panels, counters and clocks to the
 * parent; update_mode advances them each frame; start_complete_effect and update_complete_effect
 * run the ending; release_mode_controls or the destructor detach what is left. Flights of covers,
 * flowers and shots land later through callbacks, and the counts are updated on both the view's
 * controls and the level. GameLevelShows::make maps each level type to its view.
 */
#include "petalis/screens/LevelKindViews.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/TextParams.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// The highlight starts once fewer covers than this are left, and blinks every period.
constexpr int kHighlightBelow = 15;
constexpr float kHighlightPeriod = 3.0f;

// The panel's place, cut out of the tutorial's veil.
constexpr math::Point2<int> kPanelCut{0, 132};
// Top-left of the clearing tutorial's message on screen, handed to TutorialSimpleScreen.
constexpr math::Point2<int> kTutorialText{30, 170};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clearing

ClearingView::ClearingView(ClearingLevel& level) : LevelView(level), clearing_(&level) {}

// Detaches whatever is still held, so no control stays in its parent after the view is gone. Each
// pointer is checked because release_mode_controls or start_complete_effect may already have reset
// it.
ClearingView::~ClearingView() {
  if (progress_) progress_->detach();
  if (stars_) stars_->detach();
  if (explosion_) explosion_->detach();
}

// Any cover other than kCoverWeb shows the weed image, so only the web level gets the web picture.
Lark::Image* ClearingView::cover_image() const {
  const CellSkin& skin = clearing_->cell_skin();
  return clearing_->cover() == kCoverWeb ? skin.get_web_image() : skin.get_weed_image();
}

// Returns false without flying when the visualizers or the panel are not built yet, so the caller
// knows the cover will not be counted by a landing.
bool ClearingView::fly_cover(const CellIndex& position) {
  if (!gather_effect_ || !progress_) return false;
  const CellSkin& skin = clearing_->cell_skin();
  const math::Point2<int> origin = skin.get_board_position();
  const math::Point2<int> place = skin.grid_to_pixel(position.x, position.y);
  const math::Point2<int> icon = progress_->get_icon_center();
  const math::Point2<int> at = progress_->absolute_position();
  const math::Dimensions2<int> size = progress_->get_icon_dim();
  // The target is the panel icon's centre in screen coordinates, less half the icon size, so the
  // flying picture lands centred on the icon. Example: icon centre (40,20), panel at (700,100),
  // icon 32x32 gives a target of (724,104).
  gather_effect_->fly(cover_image(), {origin.x + place.x, origin.y + place.y},
                      {icon.x + at.x - size.width / 2, icon.y + at.y - size.height / 2}, size,
                      [this] { cover_icon_arrived(); });
  return true;
}

// Order matters: the level counts the cover first, so that update_hint and update_highlight read
// the new remaining count; the panel is bumped in between.
void ClearingView::cover_icon_arrived() {
  if (!progress_) return;
  clearing_->cover_counted();
  progress_->inc_removed();
  update_hint();
  update_highlight();
  if (stars_) {
    const math::Point2<int> at = progress_->absolute_position();
    const math::Point2<int> icon = progress_->get_icon_center();
    // The burst is placed at the icon's centre in absolute coordinates, the same point the flight
    // aimed at.
    stars_->explode({at.x + icon.x, at.y + icon.y}, 10, 100, 0.1f, 400);
  }
  play_game_sound("/board/gather_flowers_detonate");
}

// Starts blinking only once, when remaining drops below kHighlightBelow: 14 left starts it, 15
// does not. It is not restarted while is_active() is true.
void ClearingView::update_highlight() {
  if (highlight_ && !highlight_->is_active() && clearing_->remaining() < kHighlightBelow)
    highlight_->start(kHighlightPeriod);
}

void ClearingView::update_hint() {
  // Stored before the early return, so hint_left() tracks the count even when no tooltip can be
  // built.
  hint_left_ = clearing_->remaining();
  if (!progress_ || !has_control_skin()) return;
  Lark::Image* image = cover_image();
  // The darkened web picture is made only on the first call and then reused on every later hint
  // rebuild.
  if (image != nullptr && clearing_->cover() == kCoverWeb && !hint_image_) {
    // The web alone is hard to see on the hint's ground: it lies on a dark square.
    auto dark = boost::make_shared<Lark::MemoryImage>();
    dark->Create(image->GetWidth(), image->GetHeight());
    // The image is cleared, filled with black at alpha 150, and then the web is drawn over it,
    // giving a translucent dark square behind the web.
    dark->Clear();
    Lark::Graphics g(dark.get());
    g.SetColor(Lark::Color(0, 0, 0, 150));
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.DrawImage(image, 0, 0);
    hint_image_ = dark;
  }
  auto text = boost::make_shared<tindra::TextSpot>();
  text->set_font(find_control_font(kHintFont));
  text->set_dimensions({200, 0});
  tindra::WideSubstitutions params;
  // The hint text's %left% placeholder is replaced with the number of covers still on the board.
  set_text_param(params, L"%left%", clearing_->remaining());
  text->set_text(control_text(clearing_->hint_key(), params));
  // Uses the darkened picture when it exists, otherwise the plain cover image.
  boost::shared_ptr<tindra::Control> content =
      hint_image_ ? boost::make_shared<ImageWithTextControl>(hint_image_, 1.0f, text, 5)
                  : boost::make_shared<ImageWithTextControl>(image, 1.0f, text, 5);
  // A new tooltip is built on every call and replaces the panel's previous one.
  hint_ = control_hint(content);
  progress_->set_tooltip(hint_);
}

// Only the blinking and the star bursts need per-frame time here; the flights run as controllers.
void ClearingView::update_mode(float dt) {
  if (highlight_) highlight_->update(dt);
  if (stars_) stars_->update(dt);
}

// The flight controller is registered with the view's controllers and as a visualizer of the
// effect layer, so fly_cover can launch flights that the layer draws.
void ClearingView::create_visualizers(FlyFlowersEffectLayer& layer) {
  LevelView::create_visualizers(layer);
  gather_effect_ = boost::make_shared<GatherEffectController>(&layer);
  controllers().add(gather_effect_);
  layer.add_visualizer(gather_effect_);
}

void ClearingView::create_mode_controls(GameControl& parent) {
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  // The panel's total is the level's cover total; the removed count is derived below.
  progress_->set_total(clearing_->total());
  // The flights under way when the level was saved were never counted: the board tells.
  clearing_->recount_remaining();
  // Example: total 30 and 12 left after the recount gives 18 removed on the panel.
  progress_->set_removed(clearing_->total() - clearing_->remaining());
  progress_->set_icon(cover_image());
  // FairyView returns false here, so only plain clearing levels get the blinking highlight.
  if (highlights()) {
    const CellSkin& skin = clearing_->cell_skin();
    if (clearing_->cover() == kCoverWeb)
      highlight_ = std::make_unique<HighlightWebControl>(&parent, clearing_->board(), skin);
    else
      highlight_ = std::make_unique<HighlightWeedControl>(&parent, clearing_->board(), skin);
    // Checked at once so that a level resumed with few covers left blinks without waiting for the
    // next landing.
    update_highlight();
  }
  parent.add_child(progress_.get());
  stars_ =
      boost::make_shared<StarExplosionControl>(&parent, "root/main_menu/cursor_menu_star/t", 4);
  // Last, because update_hint needs progress_ to exist before it builds and attaches the tooltip.
  update_hint();
}

// Detaches before resetting so each control leaves its parent. The highlight is a unique_ptr and
// is only destroyed.
void ClearingView::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  highlight_.reset();
  if (stars_) stars_->detach();
  stars_.reset();
  if (explosion_) explosion_->detach();
  explosion_.reset();
}

// On success, the pending flights are cleared, the small stars are swapped for the larger
// explosion at the panel icon, and the finishing sound plays. On failure only the panel goes.
void ClearingView::start_complete_effect(GameControl& parent, bool failed) {
  if (!failed) {
    play_game_sound("/board/gather_flowers_level_complete");
    if (gather_effect_) gather_effect_->clear();
    if (stars_) stars_->detach();
    stars_.reset();
    explosion_ = boost::make_shared<StarExplosionControl>(&parent, "root/explosion/t", 4);
    // With no panel, the explosion falls back to the screen origin.
    math::Point2<int> at{0, 0};
    if (progress_) {
      const math::Point2<int> panel = progress_->absolute_position();
      const math::Point2<int> icon = progress_->get_icon_center();
      at = {panel.x + icon.x, panel.y + icon.y};
    }
    explosion_->explode(at, 100, 300, 0, 800);
  }
  // The panel is removed in both the success and the failure case.
  if (progress_) progress_->detach();
  progress_.reset();
}

bool ClearingView::update_complete_effect(float dt) {
  // Returns true while the explosion still runs. Once it ends, or if there was none, the explosion
  // is detached and reset, so later calls keep returning false.
  if (explosion_ && explosion_->update(dt)) return true;
  if (explosion_) explosion_->detach();
  explosion_.reset();
  return false;
}

std::unique_ptr<screens::Screen> ClearingView::kind_intro(GameSession& session) {
  const char* id = clearing_->id();
  // tutorial_due is given intro_shown_, keyed by the level id, and returns no screen when the
  // tutorial is not due.
  if (!tutorial_due(session, id, intro_shown_)) return nullptr;
  Veil veil;
  fill_dark_veil(veil, Level::kScreenWidth, Level::kScreenHeight);
  cut_out_skin_image(veil, kPanelCut, "root/tutorial/remove_spec_cell_ctrl_fader");
  // After the panel's cut, the kind's own cut_out opens the board or cells; FairyView adds the
  // fairy.
  cut_out(veil);
  return std::make_unique<TutorialSimpleScreen>(
      session, std::move(veil), std::string("root/tutorial/@") + id, kTutorialText, id, true, true);
}

void ClearingView::cut_out(Veil& veil) {
  // The web level shows the whole board; the others the weed's cells.
  if (clearing_->cover() == kCoverWeb) {
    if (board_control()) cut_out_control(veil, *board_control());
    return;
  }
  // Without a board manager no cell can be cut, and the veil keeps only the panel cut.
  BoardManager* board = clearing_->board_manager();
  if (!board) return;
  // Scans every cell and cuts out each one that still carries kCoverWeed. On a 2x2 board with weed
  // at (1,0), only that cell is opened.
  for (int y = 0; y < clearing_->board().height(); ++y)
    for (int x = 0; x < clearing_->board().width(); ++x)
      if (clearing_->board().at(x, y).cover() == kCoverWeed)
        cut_out_cell(veil, *board, clearing_->cell_skin(), {x, y});
}

// ---------------------------------------------------------------------------------------------
// Fairy

FairyView::FairyView(FairyLevel& level) : ClearingView(level), fairy_level_(&level) {}

// release_fairy also drops the clock and the game-state listener, which the base destructor does
// not know about.
FairyView::~FairyView() { release_fairy(); }

void FairyView::release_fairy() {
  if (clock_) clock_->detach();
  clock_.reset();
  // The clock is released even when no fairy exists.
  if (!fairy_) return;
  fairy_->detach();
  // The fairy is removed from the game state's listeners before it is destroyed, so the state does
  // not keep its pointer.
  fairy_level_->game_state().listeners().remove(fairy_.get());
  fairy_.reset();
}

void FairyView::time_set(float time) {
  if (clock_) clock_->set_time(time);
}

// Replaces ClearingView::update_mode. There is no highlight to update, because highlights() is
// false here, but the fairy needs its frame time.
void FairyView::update_mode(float dt) {
  if (fairy_) fairy_->update(dt);
  if (stars()) stars()->update(dt);
}

void FairyView::create_mode_controls(GameControl& parent) {
  // The fairy is attached to the parent before the base panel, and the clock after it.
  fairy_ = std::make_unique<FairyControl>("root/fairy", fairy_level_->description().fairy_type,
                                          fairy_level_->binds());
  parent.add_child(fairy_.get());
  ClearingView::create_mode_controls(parent);
  clock_ = std::make_unique<TimeControl>("root/levels/fairy/time");
  clock_->set_time(fairy_level_->time_left());
  parent.add_child(clock_.get());
  // The listener is added last, once the fairy is fully set up and attached.
  fairy_level_->game_state().listeners().add(fairy_.get());
}

void FairyView::release_mode_controls() {
  // The base releases the panel and effects first; then the fairy, its listener and the clock go.
  ClearingView::release_mode_controls();
  release_fairy();
}

void FairyView::start_complete_effect(GameControl& parent, bool failed) {
  // The clock is hidden rather than detached; release_fairy detaches it later.
  if (clock_) clock_->set_visible(false);
  ClearingView::start_complete_effect(parent, failed);
}

void FairyView::on_board_moved(const math::Point2<int>& position) {
  if (!fairy_) return;
  fairy_->set_visible(true);
  const math::Point2<int> home = fairy_->home_position();
  const math::Point2<int> board = fairy_level_->cell_skin().get_board_position();
  // The fairy keeps its offset from the board: its home plus the board's shift. Example: a board
  // drawn at (100,50) moved to (80,50) puts the fairy 20 pixels left of home.
  fairy_->set_position({home.x + position.x - board.x, home.y + position.y - board.y});
}

void FairyView::cut_out(Veil& veil) {
  ClearingView::cut_out(veil);
  // The fairy stays visible through the tutorial's veil along with the board or weed cells.
  if (fairy_) cut_out_control(veil, *fairy_);
}

// ---------------------------------------------------------------------------------------------
// Gathering

GatherView::GatherView(GatherFlowersLevel& level) : LevelView(level), gather_(&level) {}

// The flight controller is not detached here; only the controls attached to a parent are.
GatherView::~GatherView() {
  // The counter leaves its parent before the level's controls go.
  if (counter_) counter_->detach();
  if (stars_) stars_->detach();
  if (explosion_) explosion_->detach();
}

void GatherView::fly_flower(const CellIndex& position, int kind) {
  play_game_sound("/board/gather_flowers");
  // Flights start at the cell's pixel position on the board and end centred on the counter's slot
  // for that kind.
  CellSkin& skin = gather_->skin();
  const math::Point2<int> origin = skin.get_board_position();
  const math::Point2<int> cell = skin.grid_to_pixel(position.x, position.y);
  const math::Point2<int> from{origin.x + cell.x, origin.y + cell.y};
  math::Point2<int> target{0, 0};
  counter_->get_kind_target(kind, target);
  const math::Point2<int> at = counter_->absolute_position();
  const math::Dimensions2<int> size = counter_->get_flowers_dim();
  // Example: a kind target at (50,10), counter at (600,40) and flower size 40x40 give (630,30).
  const math::Point2<int> to{target.x + at.x - size.width / 2, target.y + at.y - size.height / 2};
  if (gather_effect_)
    gather_effect_->fly(skin.get_image(CellType(kind), 0), from, to, size,
                        [this, kind] { flower_arrived(kind); });
}

void GatherView::flower_arrived(int kind) {
  // A flight that lands after the counter has been reset is ignored.
  if (!counter_) return;
  play_game_sound("/board/gather_flowers_detonate");
  // The landing point is kept in last_target_, and the completion explosion later starts from it.
  counter_->get_kind_target(kind, last_target_);
  if (stars_) {
    // Here the burst uses the counter's position(), not its absolute_position() as in fly_flower.
    const math::Point2<int> at = counter_->position();
    stars_->explode({at.x + last_target_.x, at.y + last_target_.y}, 10, 100, 0.1f, 400);
  }
  // The counter shows the flower first, then the level records it.
  counter_->add_gathered(kind, 1);
  gather_->count_gathered(kind);
}

void GatherView::update_mode(float dt) {
  if (stars_) stars_->update(dt);
  if (counter_) counter_->update_animations(dt);
}

void GatherView::create_visualizers(FlyFlowersEffectLayer& layer) {
  LevelView::create_visualizers(layer);
  gather_effect_ = boost::make_shared<GatherEffectController>(&layer);
  controllers().add(gather_effect_);
  layer.add_visualizer(gather_effect_);
}

void GatherView::create_mode_controls(GameControl& parent) {
  // The level's kinds are listed before the counter is built and shown with the level's current
  // counts.
  gather_->list_kinds();
  counter_ =
      boost::make_shared<GatheredFlowersControl>("root/gathered_flowers_control", gather_->skin());
  counter_->set_needed_count(gather_->needed_count());
  counter_->show_counts(gather_->gathered());
  parent.add_child(counter_.get());
  stars_ =
      boost::make_shared<StarExplosionControl>(&parent, "root/main_menu/cursor_menu_star/t", 4);
}

void GatherView::release_mode_controls() {
  // The controls are only reset here, not detached.
  counter_.reset();
  stars_.reset();
  explosion_.reset();
}

// On success, pending flights are cleared and the explosion starts at the last landing point. The
// counter is reset in either case.
void GatherView::start_complete_effect(GameControl& parent, bool failed) {
  if (!failed) {
    play_game_sound("/board/gather_flowers_level_complete");
    if (gather_effect_) gather_effect_->clear();
    stars_.reset();
    explosion_ = boost::make_shared<StarExplosionControl>(&parent, "root/explosion/t", 4);
    // With no counter the explosion is placed relative to the origin, offset by last_target_.
    const math::Point2<int> at = counter_ ? counter_->position() : math::Point2<int>{0, 0};
    explosion_->explode({at.x + last_target_.x, at.y + last_target_.y}, 100, 300, 0, 800);
  }
  counter_.reset();
}

bool GatherView::update_complete_effect(float dt) {
  // Returns true while the explosion runs; then it is reset so later calls return false.
  if (explosion_ && explosion_->update(dt)) return true;
  explosion_.reset();
  return false;
}

// ---------------------------------------------------------------------------------------------
// Survival

SurvivalView::SurvivalView(SurvivalLevel& level) : LevelView(level), survival_(&level) {}

// Detaches the clock and the panel if release_mode_controls has not already done so.
SurvivalView::~SurvivalView() {
  if (clock_) clock_->detach();
  if (progress_) progress_->detach();
}

void SurvivalView::time_set(float time) {
  if (clock_) clock_->set_time(time);
}

// The clock starts from the level's time left, so a resumed level continues its countdown.
void SurvivalView::create_mode_controls(GameControl& parent) {
  clock_ = std::make_unique<TimeControl>("root/levels/survival/time");
  clock_->set_time(survival_->time_left());
  parent.add_child(clock_.get());
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
}

void SurvivalView::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  if (clock_) clock_->detach();
  clock_.reset();
}

// The clock stays attached but hidden, and the panel is dropped. There is no end animation, so
// update_complete_effect is left to the base.
void SurvivalView::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (progress_) progress_->detach();
  progress_.reset();
  if (clock_) clock_->set_visible(false);
}

// ---------------------------------------------------------------------------------------------
// Puzzle

PuzzleView::PuzzleView(PuzzleLevel& level) : LevelView(level), puzzle_(&level) {}

// Detaches the sample and the panel if they are still held.
PuzzleView::~PuzzleView() {
  if (sample_) sample_->detach();
  if (progress_) progress_->detach();
}

void PuzzleView::create_mode_controls(GameControl& parent) {
  // The sample picture comes from the level description's puzzle map, drawn with the level's skin.
  sample_ = boost::make_shared<PuzzleSampleControl>(
      "root/puzzle_sample_control", puzzle_->description().puzzle_map, puzzle_->skin());
  parent.add_child(sample_.get());
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
}

void PuzzleView::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  if (sample_) sample_->detach();
  sample_.reset();
}

// Removes the panel and starts the sample's completion animation, which update_complete_effect
// then drives.
void PuzzleView::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (progress_) progress_->detach();
  progress_.reset();
  if (sample_) sample_->start_completion();
}

bool PuzzleView::update_complete_effect(float dt) {
  // Returns true while the sample's completion runs; after that the sample is detached and reset.
  if (sample_ && sample_->update_completion(dt)) return true;
  if (sample_) sample_->detach();
  sample_.reset();
  return false;
}

std::unique_ptr<screens::Screen> PuzzleView::kind_intro(GameSession& session) {
  // No screen is made before create_mode_controls has built the sample, since the veil and text
  // are placed around it.
  if (!tutorial_due(session, "puzzle_tutorial", intro_shown_) || !sample_) return nullptr;
  Veil veil;
  fill_dark_veil(veil, Level::kScreenWidth, Level::kScreenHeight);
  const math::Point2<int> at = sample_->absolute_position();
  cut_out_rect(veil, at, sample_->size());
  auto screen = std::make_unique<TutorialSimpleScreen>(
      session, std::move(veil), "root/tutorial/@puzzle",
      math::Point2<int>{at.x + 20, at.y + sample_->size().height / 2}, "puzzle_tutorial", false,
      false);
  // The picture fills the sample: the message stands beside it, not over it.
  screen->aim_at(at, sample_->size());
  return screen;
}

// ---------------------------------------------------------------------------------------------
// Shooting

void ShootedCellsVisualizer::add(const boost::shared_ptr<GatherShootedFlowerController>& flight) {
  flights_.push_back(flight);
}

// Clears the dirty flag first, so a flight that asks again during the pass is seen next time.
void ShootedCellsVisualizer::count_flights() {
  dirty_ = false;
  for (auto it = flights_.begin(); it != flights_.end();) {
    const GatherShootedFlowerController* flight = it->get();
    // set::insert returns true only on the first insertion, so each arrived flight is counted once
    // however many passes see it.
    if (flight->has_arrived() && counted_.insert(flight).second)
      view_->arrived(flight->cell().kind());
    // A finished flight is dropped from both lists, so its address is never left in counted_.
    if (flight->is_done()) {
      counted_.erase(flight);
      it = flights_.erase(it);
    } else {
      ++it;
    }
  }
}

void ShootedCellsVisualizer::on_draw(Lark::Graphics* g) {
  // Draws in insertion order, so newer flights are painted over older ones.
  for (const auto& flight : flights_) flight->draw(*g);
}

ShootView::ShootView(ShootFlowersLevel& level) : LevelView(level), shoot_(&level) {}

// Detaches the clock, counter and visualizer if they are still attached.
ShootView::~ShootView() {
  if (clock_) clock_->detach();
  if (counter_) counter_->detach();
  if (visualizer_) visualizer_->detach();
}

bool ShootView::fly_shot(const boost::shared_ptr<Cell>& cell) {
  const int kind = cell->kind();
  math::Point2<int> target{0, 0};
  // Returns false without launching when the counter has no slot for this kind.
  if (!counter_->get_kind_target(kind, target)) return false;
  // The flight carries on the falling flower's own picture, found by its cell; a flower no
  // longer falling flies with a new picture of its cell.
  boost::shared_ptr<CellView> shared;
  if (board_control() && board_control()->get_arrival_controller())
    for (const auto& flower : board_control()->get_arrival_controller()->flowers())
      if (flower.cell == cell) shared = flower.view;
  // The fallback view is built from the cell and the level's cell skin.
  if (!shared) shared = boost::make_shared<CellView>(cell.get(), &shoot_->cell_skin());
  const math::Point2<int> at = counter_->position();
  ShootedCellsVisualizer* visualizer = visualizer_.get();
  auto flight = boost::make_shared<GatherShootedFlowerController>(
      shared, cell,
      [visualizer] {
        if (visualizer) visualizer->mark_dirty();
      },
      math::Point2<int>{target.x + at.x, target.y + at.y}, counter_->get_flowers_dim());
  // Added to the controllers so it moves, and to the visualizer so it is drawn and counted.
  controllers().add(flight);
  if (visualizer_) visualizer_->add(flight);
  return true;
}

void ShootView::arrived(int kind) {
  // After the end the counter is gone: a late arrival changes nothing.
  if (!counter_) return;
  // The counter is updated first, then the level records the arrival.
  counter_->add_gathered(kind, 1);
  shoot_->count_arrived(kind);
}

void ShootView::time_set(float time) {
  if (clock_) clock_->set_time(time);
}

void ShootView::update_mode(float dt) {
  if (counter_) counter_->update_animations(dt);
  // Nothing draws a headless game: the flights' arrivals are counted here when they asked for
  // a drawing pass.
  if (visualizer_ && visualizer_->dirty()) visualizer_->count_flights();
  // Shows the shooting-mode warning on the first frame; later calls do nothing.
  show_warning_once("shoot_flowers_mode", "root/tutorial/@shoot_flowers");
}

void ShootView::create_mode_controls(GameControl& parent) {
  if (board_control())
    board_control()->set_shoot_mode([this](int kind) { return shoot_->wants_kind(kind); },
                                    controllers());
  // The level picks its kinds before the counter is built from them.
  shoot_->pick_kinds();
  const int needed = shoot_->description().count;
  counter_ =
      boost::make_shared<GatheredFlowersControl>("root/gathered_flowers_control", shoot_->skin());
  counter_->set_needed_count(needed);
  counter_->show_counts(shoot_->gathered());
  parent.add_child(counter_.get());
  // Flowers flying when the level was saved count as arrived.
  for (const auto& [kind, n] : shoot_->take_in_flight()) counter_->add_gathered(kind, n);
  visualizer_ = boost::make_shared<ShootedCellsVisualizer>(*this);
  // The visualizer covers the whole parent, so flights can be drawn anywhere on it.
  visualizer_->set_size(parent.size());
  parent.add_child(visualizer_.get());
  clock_ = std::make_unique<TimeControl>("root/levels/shoot_flowers/time");
  clock_->set_time(shoot_->time_left());
  parent.add_child(clock_.get());
}

void ShootView::release_mode_controls() {
  if (clock_) clock_->detach();
  clock_.reset();
  if (visualizer_) visualizer_->detach();
  visualizer_.reset();
  if (counter_) counter_->detach();
  counter_.reset();
  // Clears the fading flag so a later completion check does not wait on a fade.
  fading_ = false;
}

void ShootView::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  if (clock_) clock_->set_visible(false);
  // No flower arrives after the end; those in the sky fade out.
  if (ArriveCellForShootController* arrival =
          board_control() ? board_control()->get_arrival_controller() : nullptr) {
    arrival->stop_arrivals();
    fading_ = true;
  }
  // The counter goes at the end, so any later arrived() call is ignored.
  if (counter_) counter_->detach();
  counter_.reset();
}

bool ShootView::update_complete_effect(float dt) {
  ArriveCellForShootController* arrival =
      board_control() ? board_control()->get_arrival_controller() : nullptr;
  // Keeps returning true while fade_remaining says flowers are still fading; after that fading_ is
  // cleared and the ending is over.
  if (fading_ && arrival && arrival->fade_remaining(dt)) return true;
  fading_ = false;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Find pairs

FindPairsView::FindPairsView(FindPairsLevel& level) : LevelView(level), find_pairs_(&level) {
  const LevelDescription& description = level.description();
  const int width = level.grid().width();
  const int height = level.grid().height();
  // The skin is built for this location and level index, sized to the grid's width and height.
  find_pairs_skin_ = std::make_unique<FindPairsSkin>("simple", description.location,
                                                     description.index, width, height);
  const math::Dimensions2<int> size = find_pairs_skin_->cell_size();
  const math::Point2<int> origin = FindPairsLevel::kGridOrigin;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      find_pairs_skin_->set_default_position(
          x, y, {origin.x + size.width * x, origin.y + size.height * y});
  make_drag_objects();
}

FindPairsView::~FindPairsView() {
  // The control is destroyed before the view's members it was given, such as the skin and drag
  // objects.
  control_.reset();
  if (progress_) progress_->detach();
}

void FindPairsView::make_drag_objects() {
  FindPairsSpotGrid& grid = find_pairs_->grid();
  // Cleared first, so grid_replaced never keeps objects keyed by the old grid's spots.
  drag_objects_.clear();
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x)
      drag_objects_[&grid.at(x, y)] =
          std::make_shared<FindPairsSpotDragObject>(x, y, *find_pairs_skin_);
}

// The map is keyed by spot addresses, so it must be rebuilt whenever the level swaps its grid.
void FindPairsView::grid_replaced() { make_drag_objects(); }

void FindPairsView::update_mode(float dt) {
  if (control_) control_->update(dt);
  show_warning_once("find_pairs_mode", "root/tutorial/@find_pairs");
}

void FindPairsView::create_mode_controls(GameControl& parent) {
  FindPairsSpotGrid& grid = find_pairs_->grid();
  // The board is set inactive here, and clicks go to the find-pairs control placed over it.
  if (board_control()) board_control()->set_inactive();
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  parent.add_child(progress_.get());
  // The spots are drawn and clicked where the board stands, above the level's other controls.
  control_parent_ = std::make_unique<tindra::Control>();
  // The qualified call uses tindra::Control's add_child for the plain tindra::Control held here.
  parent.tindra::Control::add_child(control_parent_.get());
  if (board_control()) {
    control_parent_->set_position(board_control()->position());
    // Wide and tall enough for every spot, which may reach past the board's own rectangle.
    math::Dimensions2<int> size = board_control()->size();
    const math::Dimensions2<int> spot = find_pairs_skin_->cell_size();
    for (int y = 0; y < grid.height(); ++y)
      for (int x = 0; x < grid.width(); ++x) {
        const math::Point2<int> at = find_pairs_skin_->position(x, y);
        // Example: a 500x400 board with a 60x60 spot at (480,350) grows to 540x410.
        size.width = std::max(size.width, at.x + spot.width);
        size.height = std::max(size.height, at.y + spot.height);
      }
    control_parent_->set_dimensions(size);
  }
  // The control is given the shared drag objects, both statistics objects and the board manager,
  // and lives inside control_parent_.
  control_ = std::make_unique<FindPairsControl>(
      control_parent_.get(), grid, find_pairs_->game(), *find_pairs_skin_, drag_objects_,
      find_pairs_->stat(), find_pairs_->game_state().stat(), find_pairs_->board_manager(),
      cheats_enabled());
}

void FindPairsView::on_board_moved(const math::Point2<int>& position) {
  // Only the container moves; the spots keep their places inside it.
  if (control_parent_) control_parent_->set_position(position);
}

void FindPairsView::release_mode_controls() {
  // The control goes before the container it was placed in.
  control_.reset();
  control_parent_.reset();
  if (progress_) progress_->detach();
  progress_.reset();
}

void FindPairsView::start_complete_effect(GameControl& /*parent*/, bool /*failed*/) {
  // Only the panel goes; the find-pairs control stays until release_mode_controls.
  if (progress_) progress_->detach();
  progress_.reset();
}

// ---------------------------------------------------------------------------------------------
// The maker

std::unique_ptr<LevelShow> GameLevelShows::make(ClearingLevel& level) {
  // Overload resolution on the level's static type picks the matching view; each view keeps a
  // pointer to the level, which must outlive it.
  return std::make_unique<ClearingView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(FairyLevel& level) {
  return std::make_unique<FairyView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(GatherFlowersLevel& level) {
  return std::make_unique<GatherView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(SurvivalLevel& level) {
  return std::make_unique<SurvivalView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(PuzzleLevel& level) {
  return std::make_unique<PuzzleView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(ShootFlowersLevel& level) {
  return std::make_unique<ShootView>(level);
}
std::unique_ptr<LevelShow> GameLevelShows::make(FindPairsLevel& level) {
  return std::make_unique<FindPairsView>(level);
}

}  // namespace vorna::petalis
