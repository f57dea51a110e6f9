#include "petalis/session/ClearingLevels.h"

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardIniter.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/TextParams.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/User.h"
#include "petalis/view/CellSkin.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// The highlight starts once fewer covers than this are left, and blinks every period.
constexpr int kHighlightBelow = 15;
constexpr float kHighlightPeriod = 3.0f;

// The panel's place, cut out of the tutorial's veil.
constexpr math::Point2<int> kPanelCut{0, 132};
constexpr math::Point2<int> kTutorialText{30, 170};

}  // namespace

ClearingLevel::ClearingLevel(GameState& game, const LevelDescription& description, int cover,
                             const char* id)
    : BasicLevel(game, description), cover_(cover), id_(id) {}

ClearingLevel::~ClearingLevel() {
  if (progress_) progress_->detach();
  if (stars_) stars_->detach();
  if (explosion_) explosion_->detach();
}

void ClearingLevel::init_board() {
  run_initer();
  count_covers();
}

void ClearingLevel::count_covers() { total_ = remaining_ = count_on_board(); }

int ClearingLevel::count_on_board() const {
  int n = 0;
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < board().width(); ++x)
      if (board().at(x, y).cover() == cover_) ++n;
  return n;
}

Lark::Image* ClearingLevel::cover_image() const {
  return cover_ == kCoverWeb ? cell_skin().get_web_image() : cell_skin().get_weed_image();
}

bool ClearingLevel::scores_minimum(const CellIndex& position) {
  return board().at(position.x, position.y).cover() != cover_;
}

bool ClearingLevel::clear_at(BoardManager& board, const CellIndex& position) {
  Cell& cell = board_of(board).at(position.x, position.y);
  if (cell.cover() != cover_) return false;
  if (cover_ == kCoverWeed) play_game_sound("/board/weed_submit");
  cell.set_cover(kCoverNone);
  if (gather_effect_ && progress_) {
    const math::Point2<int> origin = cell_skin().get_board_position();
    const math::Point2<int> place = cell_skin().grid_to_pixel(position.x, position.y);
    const math::Point2<int> icon = progress_->get_icon_center();
    const math::Point2<int> at = progress_->absolute_position();
    const math::Dimensions2<int> size = progress_->get_icon_dim();
    gather_effect_->fly(cover_image(), {origin.x + place.x, origin.y + place.y},
                        {icon.x + at.x - size.width / 2, icon.y + at.y - size.height / 2}, size,
                        [this] { cover_icon_arrived(); });
  } else if (!controls_created()) {
    // Unseen, no icon flies: the cover counts as cleared at once.
    --remaining_;
  }
  return true;
}

void ClearingLevel::on_combination(BoardManager& board, const CellSet& cells) {
  for (const CellIndex& p : cells)
    if (clear_at(board, p)) pending_.insert(p);
}

void ClearingLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  Level::on_cell_removed(board, position);
  // A cover its combination cleared already is only forgotten; a covered cell removed some
  // other way (taken by a comb) loses its cover now.
  if (pending_.erase(position) == 0) clear_at(board, position);
}

void ClearingLevel::cover_icon_arrived() {
  if (!progress_) return;
  --remaining_;
  progress_->inc_removed();
  update_hint();
  update_highlight();
  if (stars_) {
    const math::Point2<int> at = progress_->absolute_position();
    const math::Point2<int> icon = progress_->get_icon_center();
    stars_->explode({at.x + icon.x, at.y + icon.y}, 10, 100, 0.1f, 400);
  }
  play_game_sound("/board/gather_flowers_detonate");
}

void ClearingLevel::update_highlight() {
  if (highlight_ && !highlight_->is_active() && remaining_ < kHighlightBelow)
    highlight_->start(kHighlightPeriod);
}

std::string ClearingLevel::hint_key() const {
  return std::string("root/tooltips/@") + id_ + "_hint";
}

void ClearingLevel::update_hint() {
  hint_left_ = remaining_;
  if (!progress_ || !has_control_skin()) return;
  Lark::Image* image = cover_image();
  if (image != nullptr && cover_ == kCoverWeb && !hint_image_) {
    // The web alone is hard to see on the hint's ground: it lies on a dark square.
    auto dark = boost::make_shared<Lark::MemoryImage>();
    dark->Create(image->GetWidth(), image->GetHeight());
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
  set_text_param(params, L"%left%", remaining_);
  text->set_text(control_text(hint_key(), params));
  boost::shared_ptr<tindra::Control> content =
      hint_image_ ? boost::make_shared<ImageWithTextControl>(hint_image_, 1.0f, text, 5)
                  : boost::make_shared<ImageWithTextControl>(image, 1.0f, text, 5);
  hint_ = control_hint(content);
  progress_->set_tooltip(hint_);
}

void ClearingLevel::update_mode(float dt) {
  if (highlight_) highlight_->update(dt);
  if (stars_) stars_->update(dt);
}

void ClearingLevel::create_visualizers(FlyFlowersEffectLayer& layer) {
  Level::create_visualizers(layer);
  gather_effect_ = boost::make_shared<GatherEffectController>(&layer);
  controllers().add(gather_effect_);
  layer.add_visualizer(gather_effect_);
}

void ClearingLevel::create_mode_controls(GameControl& parent) {
  progress_ = boost::make_shared<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
  progress_->set_total(total_);
  // The flights under way when the level was saved were never counted: the board tells.
  remaining_ = count_on_board();
  progress_->set_removed(total_ - remaining_);
  progress_->set_icon(cover_image());
  if (highlights()) {
    if (cover_ == kCoverWeb)
      highlight_ = std::make_unique<HighlightWebControl>(&parent, board(), cell_skin());
    else
      highlight_ = std::make_unique<HighlightWeedControl>(&parent, board(), cell_skin());
    update_highlight();
  }
  parent.add_child(progress_.get());
  stars_ =
      boost::make_shared<StarExplosionControl>(&parent, "root/main_menu/cursor_menu_star/t", 4);
  update_hint();
}

void ClearingLevel::release_mode_controls() {
  if (progress_) progress_->detach();
  progress_.reset();
  highlight_.reset();
  if (stars_) stars_->detach();
  stars_.reset();
  if (explosion_) explosion_->detach();
  explosion_.reset();
}

void ClearingLevel::start_complete_effect(GameControl& parent, bool failed) {
  if (!failed) {
    play_game_sound("/board/gather_flowers_level_complete");
    if (gather_effect_) gather_effect_->clear();
    if (stars_) stars_->detach();
    stars_.reset();
    explosion_ = boost::make_shared<StarExplosionControl>(&parent, "root/explosion/t", 4);
    math::Point2<int> at{0, 0};
    if (progress_) {
      const math::Point2<int> panel = progress_->absolute_position();
      const math::Point2<int> icon = progress_->get_icon_center();
      at = {panel.x + icon.x, panel.y + icon.y};
    }
    explosion_->explode(at, 100, 300, 0, 800);
  }
  if (progress_) progress_->detach();
  progress_.reset();
}

bool ClearingLevel::update_complete_effect(float dt) {
  if (explosion_ && explosion_->update(dt)) return true;
  if (explosion_) explosion_->detach();
  explosion_.reset();
  return false;
}

std::unique_ptr<screens::Screen> ClearingLevel::show_intro(GameSession& session) {
  if (auto screen = Level::show_intro(session)) return screen;
  if (!tutorial_due(session, id_, intro_shown_)) return nullptr;
  Veil veil;
  fill_dark_veil(veil, kScreenWidth, kScreenHeight);
  cut_out_skin_image(veil, kPanelCut, "root/tutorial/remove_spec_cell_ctrl_fader");
  cut_out(veil);
  return std::make_unique<TutorialSimpleScreen>(session, std::move(veil),
                                                std::string("root/tutorial/@") + id_, kTutorialText,
                                                id_, true, true);
}

void ClearingLevel::cut_out(Veil& veil) {
  if (!board_manager()) return;
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < board().width(); ++x)
      if (board().at(x, y).cover() == kCoverWeed)
        cut_out_cell(veil, *board_manager(), cell_skin(), {x, y});
}

void ClearingLevel::write_counts(io::OStream& out) const {
  write_framed(out);
  out << remaining_ << total_;
  generator().write(out);
}

void ClearingLevel::read_counts(io::IStream& in) {
  read_framed(in);
  int remaining = 0, total = 0;
  in >> remaining >> total;
  generator().read(in);
  if (!in.ok()) return;
  remaining_ = remaining;
  total_ = total;
}

// ---------------------------------------------------------------------------------------------
// Web

ClearWebLevel::ClearWebLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeb, "clear_web") {}

void ClearWebLevel::run_initer() { WebBoardIniter(description(), generator()).init(board()); }

void ClearWebLevel::on_combination(BoardManager& board, const CellSet& cells) {
  const size_t before = pending().size();
  ClearingLevel::on_combination(board, cells);
  if (pending().size() != before) play_game_sound("/board/web_submit");
}

void ClearWebLevel::on_cell_dead(BoardManager& board, const CellIndex& position) {
  clear_at(board, position);
}

void ClearWebLevel::cut_out(Veil& veil) {
  if (board_control()) cut_out_control(veil, *board_control());
}

void ClearWebLevel::write(io::OStream& out) const { write_counts(out); }
void ClearWebLevel::read(io::IStream& in) { read_counts(in); }

// ---------------------------------------------------------------------------------------------
// Weed

ClearWeedLevel::ClearWeedLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeed, "clear_weed") {}

void ClearWeedLevel::run_initer() { WeedBoardIniter(description(), generator()).init(board()); }

void ClearWeedLevel::on_cell_dead(BoardManager& board, const CellIndex& position) {
  clear_at(board, position);
}

void ClearWeedLevel::write(io::OStream& out) const { write_counts(out); }
void ClearWeedLevel::read(io::IStream& in) { read_counts(in); }

// ---------------------------------------------------------------------------------------------
// Fairy

FairyLevel::FairyLevel(GameState& game, const LevelDescription& description)
    : ClearingLevel(game, description, kCoverWeed, "clear_weed_fairy"),
      countdown_(description.time) {}

FairyLevel::~FairyLevel() { release_fairy(); }

void FairyLevel::release_fairy() {
  if (clock_) clock_->detach();
  clock_.reset();
  if (!fairy_) return;
  fairy_->detach();
  game_state().listeners().remove(fairy_.get());
  fairy_.reset();
}

void FairyLevel::run_initer() { FairyBoardIniter(description(), generator()).init(board()); }

int FairyLevel::count_on_board() const {
  int n = 0;
  for (int y = 0; y < board().height(); ++y)
    for (int x = 0; x < board().width(); ++x)
      if (board().at(x, y).flags() & kShapeBewitched) ++n;
  return n;
}

void FairyLevel::init_board() {
  ClearingLevel::init_board();
  bewitched_left_ = total_;
}

bool FairyLevel::is_failed() { return Level::is_failed() || countdown_.is_time_over(); }

void FairyLevel::on_cell_removed(BoardManager& board, const CellIndex& position) {
  if (board_of(board).at(position.x, position.y).flags() & kShapeBewitched) {
    if (bewitched_left_ > 0) --bewitched_left_;
    binds_.drop(position);
  }
  ClearingLevel::on_cell_removed(board, position);
}

void FairyLevel::update_mode(float dt) {
  // Once the last bewitched cell is gone the clock stands still: the win cannot be lost.
  if (bewitched_left_ != 0) {
    countdown_.update(dt);
    if (clock_) clock_->set_time(countdown_.time());
  }
  if (fairy_) fairy_->update(dt);
  if (stars()) stars()->update(dt);
}

void FairyLevel::create_mode_controls(GameControl& parent) {
  fairy_ = std::make_unique<FairyControl>("root/fairy", description().fairy_type, binds_);
  parent.add_child(fairy_.get());
  ClearingLevel::create_mode_controls(parent);
  clock_ = std::make_unique<TimeControl>("root/levels/fairy/time");
  clock_->set_time(countdown_.time());
  parent.add_child(clock_.get());
  game_state().listeners().add(fairy_.get());
}

void FairyLevel::release_mode_controls() {
  ClearingLevel::release_mode_controls();
  release_fairy();
}

void FairyLevel::start_complete_effect(GameControl& parent, bool failed) {
  countdown_.stop();
  if (clock_) clock_->set_visible(false);
  ClearingLevel::start_complete_effect(parent, failed);
}

void FairyLevel::on_board_moved(const math::Point2<int>& position) {
  if (!fairy_) return;
  fairy_->set_visible(true);
  const math::Point2<int> home = fairy_->home_position();
  const math::Point2<int> board = cell_skin().get_board_position();
  fairy_->set_position({home.x + position.x - board.x, home.y + position.y - board.y});
}

void FairyLevel::cut_out(Veil& veil) {
  ClearingLevel::cut_out(veil);
  if (fairy_) cut_out_control(veil, *fairy_);
}

void FairyLevel::write(io::OStream& out) const {
  write_framed(out);
  out << bewitched_left_ << remaining_ << total_ << countdown_.time();
  generator().write(out);
  binds_.write(out);
}

void FairyLevel::read(io::IStream& in) {
  read_framed(in);
  int bewitched = 0, left = 0, total = 0;
  float time = 0;
  in >> bewitched >> left >> total >> time;
  generator().read(in);
  binds_.read(in);
  if (!in.ok()) return;
  bewitched_left_ = bewitched;
  remaining_ = left;
  total_ = total;
  countdown_.set_time(time);
  if (clock_) clock_->set_time(time);
}

}  // namespace vorna::petalis
