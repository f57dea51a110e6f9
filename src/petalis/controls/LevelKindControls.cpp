/*
 * Holds the in-level controls for fairy levels, covered-cell hints, puzzle samples and shot
 * flowers. FairyControl swaps between a looping stand animation and a one-shot fly animation when
 * a bewitched cell is removed, and draws bind pictures from the level's FairyBinds.
 * HighlightCoverControl counts down a period, then plays one short animation per cell with its
 * cover; any click clears them and restarts the count. PuzzleSampleControl draws the target board
 * shrunk and, on completion, moves its flowers to their board cells. GatherShootedFlowerController
 * carries a shot flower along a path to a counter icon, and LevelBoardControl routes shots to the
 * falling flowers.
 */
#include "petalis/controls/LevelKindControls.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/effects/ArriveCellForShootController.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/Random.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

// ---------------------------------------------------------------------------------------------
// The fairy

FairyControl::FairyControl(const std::string& path, std::string type, const FairyBinds& binds)
    : GameControl(path), type_(std::move(type)), binds_(&binds) {
  // The default home is set first so that a headless fairy (no skin, no holder) still sits at a
  // known place and home_ keeps that value.
  set_position(home_);
  tindra::Skin* main = tindra::skin();
  if (main != nullptr) {
    holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
    // The holder has applied the layout at the path by now, so the position read back is the one
    // the layout gives.
    home_ = position();
    stand_ = boost::make_shared<tindra::AnimationSpot>();
    tindra::load_animation_spot(*stand_, "root/fairy/stand/" + type_);
    stand_->set_position(main->get_position("root/fairy/stand"));
    fly_ = boost::make_shared<tindra::AnimationSpot>();
    tindra::load_animation_spot(*fly_, "root/fairy/fly/" + type_);
    fly_->set_position(main->get_position("root/fairy/fly"));
    // One flight per bewitched cell: the flight ends with its last frame.
    fly_->set_loop(false);
    stand_->play();
    // Bind pictures are read as "root/fairy/bind_1" to "bind_<kBinds>", so index i of
    // bind_pictures_ pairs with index i of the binds' shown flags.
    for (int n = 1; n <= kBinds; ++n) {
      const std::string key = "root/fairy/bind_" + std::to_string(n);
      bind_pictures_.push_back({main->image(key), main->get_position(key)});
    }
  }
  set_visible(false);
}

FairyControl::~FairyControl() = default;

void FairyControl::update(float dt) {
  // Counted whether or not there is a skin, so headless runs can read how much time has passed.
  updated_seconds_ += dt;
  if (flying_) {
    if (fly_) fly_->update(dt);
    // A missing fly animation ends the flight on the same update. Otherwise the flight ends when
    // the non-looping fly animation stops by itself, and the stand animation restarts from its
    // first frame.
    if (!fly_ || !fly_->is_playing()) {
      flying_ = false;
      if (fly_) fly_->stop();
      if (stand_) {
        stand_->set_time(0);
        stand_->play();
      }
    }
  } else if (stand_) {
    stand_->update(dt);
  }
  mark_dirty();
}

void FairyControl::on_cell_removed(BoardManager& board, const CellIndex& position) {
  // Only bewitched cells matter. The flags are read from the board at the removed position, so
  // this relies on the cell still being readable there when the event arrives.
  if ((board.board().at(position).flags() & kShapeBewitched) == 0) return;
  // A second bewitched cell during a flight does not restart the fly animation; the current flight
  // runs on.
  if (!flying_) {
    flying_ = true;
    if (stand_) stand_->stop();
    if (fly_) {
      fly_->set_time(0);
      fly_->play();
    }
  }
  // Its bind, if it had one, has gone with it.
  mark_dirty();
}

void FairyControl::on_draw(Lark::Graphics* g) {
  if (stand_ && !flying_) stand_->draw(g);
  if (fly_ && flying_) fly_->draw(g);
  // Drawing stops at the shorter of the two lists, so a missing skin (no pictures) or fewer shown
  // flags never reads past either.
  const std::vector<bool>& shown = binds_->shown();
  for (size_t i = 0; i < bind_pictures_.size() && i < shown.size(); ++i) {
    const BindPicture& bind = bind_pictures_[i];
    if (shown[i] && bind.image != nullptr)
      g->DrawImage(bind.image, bind.position.x, bind.position.y);
  }
}

// ---------------------------------------------------------------------------------------------
// Highlights

HighlightCoverControl::HighlightCoverControl(GameControl* parent, const Board& board,
                                             const CellSkin& skin, int cover, std::string prefix)
    : board_(&board), skin_(&skin), cover_(cover), prefix_(std::move(prefix)) {
  // The cover spans the whole board area, so it can see clicks anywhere on the board.
  set_position(skin.get_board_position());
  set_size(skin.get_board_dimensions());
  if (parent) parent->add_child(this);
}

// Detaching in the destructor takes the control out of the parent it joined in the constructor.
HighlightCoverControl::~HighlightCoverControl() { detach(); }

void HighlightCoverControl::start(float period) {
  active_ = true;
  period_ = period;
  // The first highlight comes one full period after start, not at once.
  countdown_ = period;
}

void HighlightCoverControl::update(float dt) {
  if (!active_) return;
  // The countdown runs only while no animation plays, so the next period begins once the last one
  // has finished. If no cell has the cover, highlights_ stays empty and another blink is tried
  // each period.
  if (highlights_.empty()) {
    countdown_ -= dt;
    if (countdown_ > 0) return;
    highlight_cells();
    countdown_ = period_;
    return;
  }
  for (auto it = highlights_.begin(); it != highlights_.end();) {
    if ((*it)->is_playing()) (*it)->update(dt);
    // erase returns the next element, so the iterator only advances by hand when the spot is kept;
    // a spot that finished on this update is removed on the same pass.
    it = (*it)->is_playing() ? std::next(it) : highlights_.erase(it);
  }
  mark_dirty();
}

void HighlightCoverControl::highlight_cells() {
  // The blink and its cell list are recorded even without a skin, so headless logic can still
  // check which cells would have been shown.
  ++blinks_;
  last_blink_.clear();
  const bool drawn = tindra::skin() != nullptr;
  for (int y = 0; y < board_->height(); ++y)
    for (int x = 0; x < board_->width(); ++x) {
      const Cell& cell = board_->at(x, y);
      if (cell.cover() != cover_) continue;
      last_blink_.push_back({x, y});
      if (!drawn) continue;
      auto spot = boost::make_shared<tindra::AnimationSpot>();
      // Picks one of four animation variants, "<prefix>0" to "<prefix>3", for each cell.
      tindra::load_animation_spot(*spot, prefix_ + std::to_string(vorna::rand() % 4));
      // One short play per hesitation.
      spot->set_loop(false);
      spot->set_time(0);
      spot->play();
      const math::Point2<int> at = skin_->grid_to_pixel(x, y);
      const Lark::Image* image = skin_->get_image(cell);
      const math::Dimensions2<int> frame = spot->frame_size();
      // The cell is centred from its skin image when there is one, else from the skin's nominal
      // cell size. For example, a 40-pixel-wide image and an 80-pixel-wide frame put the spot 20 -
      // 40 = -20 pixels left of the cell's corner.
      const int half_w = image ? image->GetWidth() / 2 : skin_->get_cell_dimensions().width / 2;
      const int half_h = image ? image->GetHeight() / 2 : skin_->get_cell_dimensions().height / 2;
      spot->set_position({at.x + half_w - frame.width / 2, at.y + half_h - frame.height / 2});
      highlights_.push_back(std::move(spot));
    }
  // The sound plays only when at least one animation was created, so a headless game or a board
  // with no covered cells stays silent.
  if (!highlights_.empty()) {
    play_game_sound("/board/highlight_cells");
    mark_dirty();
  }
}

tindra::events::AcceptResult HighlightCoverControl::on_filter_event(
    const tindra::events::Event& e) {
  // Only select and context presses are accepted, so pointer moves never clear the hints.
  return tindra::events::AcceptResult().set(
      dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr ||
      dynamic_cast<const tindra::ContextPressEvent*>(&e) != nullptr);
}

tindra::events::HandleResult HighlightCoverControl::on_process_event(
    const tindra::events::Event& /*e*/) {
  // The player acts: the hints go and wait a whole period again; the board still gets the click.
  if (!highlights_.empty()) mark_dirty();
  highlights_.clear();
  countdown_ = period_;
  return tindra::events::HandleResult().set(false);
}

void HighlightCoverControl::on_draw(Lark::Graphics* g) {
  for (const auto& spot : highlights_) spot->draw(g);
}

// ---------------------------------------------------------------------------------------------
// The puzzle's sample

PuzzleSampleControl::PuzzleSampleControl(const std::string& path, const PuzzleMap& map,
                                         const CellSkin& skin)
    : GameControl(path), map_(&map), skin_(&skin) {
  // Without a skin no layout is read, so the size stays as it was and the scales are left at 1.
  if (tindra::skin() != nullptr)
    holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  const math::Dimensions2<int> board = skin.get_board_dimensions();
  const math::Dimensions2<int> own = size();
  // Scales are only computed when both the board and the control have a non-zero size, which
  // avoids a division by zero. For example, a 320-pixel board in an 80-pixel sample gives 0.25.
  if (board.width > 0 && board.height > 0 && own.width > 0 && own.height > 0) {
    scale_x_ = float(own.width) / float(board.width);
    scale_y_ = float(own.height) / float(board.height);
  }
}

PuzzleSampleControl::~PuzzleSampleControl() = default;

namespace {
// Rounds half up, including for negatives: 2.5 gives 3 and -1.5 gives -1.
int round_half_up(float v) { return int(std::floor(v + 0.5f)); }
}  // namespace

math::Point2<int> PuzzleSampleControl::sample_point(int x, int y) const {
  const math::Point2<int> p = skin_->grid_to_pixel(x, y);
  // offset_ is zero while the sample sits in its own place. After start_completion it holds the
  // sample's old position, so the same point becomes a screen coordinate.
  return {round_half_up(float(p.x) * scale_x_) + offset_.x,
          round_half_up(float(p.y) * scale_y_) + offset_.y};
}

Lark::Image* PuzzleSampleControl::image_of(int value) const {
  // Map values 1 to 8 stand for cell types 0 to 7. Any other value, such as 0, draws nothing.
  if (value < 1 || value > 8) return nullptr;
  return skin_->get_image(CellType(value - 1), kStateNormal);
}

void PuzzleSampleControl::start_completion() {
  completing_ = true;
  progress_ = 0;
  // The old position is kept before the control is moved to the origin and given an 800x600 size,
  // so the flights can start where the sample was drawn and end anywhere on that area.
  offset_ = position();
  set_position({0, 0});
  set_size({800, 600});
  flights_.clear();
  const math::Point2<int> board = skin_->get_board_position();
  for (int y = 0; y < map_->height; ++y)
    for (int x = 0; x < map_->width; ++x) {
      const size_t at = size_t(y) * size_t(map_->width) + size_t(x);
      // Cells beyond the end of a short map are skipped rather than read.
      if (at >= map_->cells.size()) continue;
      Lark::Image* image = image_of(map_->cells[at]);
      if (image == nullptr) continue;
      const math::Point2<int> cell = skin_->grid_to_pixel(x, y);
      // Each flight ends at the cell's grid pixel moved by the board position, in the same
      // full-area coordinates as its start.
      flights_.push_back({image, sample_point(x, y), {cell.x + board.x, cell.y + board.y}});
    }
  mark_dirty();
}

bool PuzzleSampleControl::update_completion(float dt) {
  if (!completing_) return false;
  mark_dirty();
  // Progress moves linearly. With dt = 0.25 it reaches 1 on the fourth update, which returns false
  // and stops the completion.
  progress_ += dt / kCompletionTime;
  if (progress_ >= 1) {
    progress_ = 1;
    completing_ = false;
    return false;
  }
  return true;
}

void PuzzleSampleControl::on_draw(Lark::Graphics* g) {
  // Progress 0 means no completion has started, so the static sample is drawn at its scales. From
  // then on only the flights are drawn, and at progress 1 they stay on their cells at full size.
  if (progress_ == 0) {
    for (int y = 0; y < map_->height; ++y)
      for (int x = 0; x < map_->width; ++x) {
        const size_t at = size_t(y) * size_t(map_->width) + size_t(x);
        Lark::Image* image = at < map_->cells.size() ? image_of(map_->cells[at]) : nullptr;
        if (image == nullptr) continue;
        const math::Point2<int> p = sample_point(x, y);
        g->DrawImage(image, p.x, p.y, round_half_up(float(image->GetWidth()) * scale_x_),
                     round_half_up(float(image->GetHeight()) * scale_y_));
      }
    return;
  }
  // Scale moves from the sample scale to 1. Halfway, a 0.25 scale gives 0.25 + 0.75 * 0.5 = 0.625.
  const float sx = scale_x_ + (1 - scale_x_) * progress_;
  const float sy = scale_y_ + (1 - scale_y_) * progress_;
  for (const Flight& f : flights_) {
    const float x = float(f.start.x) + float(f.target.x - f.start.x) * progress_;
    const float y = float(f.start.y) + float(f.target.y - f.start.y) * progress_;
    g->DrawImage(f.image, round_half_up(x), round_half_up(y),
                 round_half_up(float(f.image->GetWidth()) * sx),
                 round_half_up(float(f.image->GetHeight()) * sy));
  }
}

// ---------------------------------------------------------------------------------------------
// Shooting

GatherShootedFlowerController::GatherShootedFlowerController(
    const boost::shared_ptr<CellView>& view, const boost::shared_ptr<Cell>& cell,
    std::function<void()> mark_dirty, const math::Point2<int>& target,
    const math::Dimensions2<int>& size)
    : view_(view),
      cell_(cell),
      mark_dirty_(std::move(mark_dirty)),
      target_(target),
      size_(size),
      path_controller_(&path_) {
  // The starting scale and alpha are the view's current values, so the flight continues from
  // however the flower looked when it was shot.
  start_scale_ = view_->get_scale();
  start_alpha_ = view_->get_alpha();
  const Lark::Image* image = view_->get_image();
  const int width = image ? image->GetWidth() : 0;
  // The flower ends at the icon's width. A view with no image, or a zero-width one, keeps a scale
  // of 1.
  end_scale_ = width > 0 ? float(size_.width) / float(width) : 1.0f;
  // A short rise that bends left, then on to the icon's corner, with a wave over long ways.
  const int o = int((1 - start_scale_) * 100 + 0.5f);
  const math::Point2<int> at = view_->get_position();
  for (const math::Point2<int>& p :
       {math::Point2<int>{0, 0}, math::Point2<int>{0, o}, math::Point2<int>{-20, o + o / 2},
        math::Point2<int>{-50, 2 * o}})
    path_.add({p.x + at.x, p.y + at.y});
  // The path ends at the top-left of a rectangle of the given size centred on the target, because
  // the view is placed by its corner.
  const math::Point2<int> end{target_.x - size_.width / 2, target_.y - size_.height / 2};
  const math::Point2<int> last = path_.positions().back();
  const float vx = float(end.x - last.x);
  const float vy = float(end.y - last.y);
  // Only legs longer than 200 pixels get the two extra points, at a quarter and three quarters of
  // the way, moved 50 pixels one way and then the other.
  if (std::sqrt(vx * vx + vy * vy) > 200) {
    path_.add(
        {int(float(last.x) + vx * 0.25f + 0.5f), int(float(last.y) + vy * 0.25f - 50 + 0.5f)});
    path_.add(
        {int(float(last.x) + vx * 0.75f + 0.5f), int(float(last.y) + vy * 0.75f + 50 + 0.5f)});
  }
  path_.add(end);
  // Smaller flowers start slower. At start_scale 0.6 the speed is 350, and update adds
  // kAcceleration * dt to it on each call.
  path_controller_.set_speed(start_scale_ * 500 + 50);
  path_controller_.start(false);
  if (tindra::Skin* main = tindra::skin()) {
    trail_sprite_ = main->image(kTrailSprite);
    particles_ = std::make_unique<tindra::ParticleManager>(0.0f);
    trail_info_ = std::make_unique<tindra::ParticleSystemInfo>();
    tindra::load_particle_info_with_sprite(*trail_info_, kTrailInfo, trail_sprite_);
    landing_info_ = std::make_unique<tindra::ParticleSystemInfo>();
    // The landing burst uses the flower's own image as its sprite.
    tindra::load_particle_info_with_sprite(*landing_info_, kLandingInfo, view_->get_image());
  }
}

GatherShootedFlowerController::~GatherShootedFlowerController() = default;

void GatherShootedFlowerController::update(float dt) {
  if (is_done()) return;
  if (particles_) particles_->update(dt);
  // Landing is checked before the path advances, so the burst spawns on the update after the path
  // finished. It spawns only once, because flying_ is cleared.
  if (path_controller_.is_finished() && flying_) {
    flying_ = false;
    if (particles_)
      particles_->spawn(landing_info_->sprite, *landing_info_, float(target_.x), float(target_.y));
  }
  path_controller_.update(dt);
  path_controller_.set_speed(path_controller_.speed() + kAcceleration * dt);
  const float p = path_controller_.progress();
  // The first half of the path brings alpha and scale up to 1. For example, at p = 0.25 a start
  // scale of 0.6 becomes 0.8.
  if (p < 0.5f) {
    const float t = p / 0.5f;
    view_->set_alpha(start_alpha_ + (1 - start_alpha_) * t);
    view_->set_scale(start_scale_ + (1 - start_scale_) * t);
  } else {
    // The second half shrinks the flower from its full size to the icon's.
    view_->set_alpha(1);
    view_->set_scale(1 + (end_scale_ - 1) * std::min(1.0f, (p - 0.5f) / 0.5f));
  }
  if (flying_) {
    const math::Point2<float>& at = path_controller_.position();
    view_->set_position_f(at);
    if (particles_ && trail_sprite_) {
      const Lark::Image* image = view_->get_image();
      const int half_w = image ? image->GetWidth() / 2 : 0;
      const int half_h = image ? image->GetHeight() / 2 : 0;
      // The trail settings are copied on each update and scaled by the flower's current scale and
      // alpha, so the trail shrinks and fades with it. The particles spawn at the image's centre.
      tindra::ParticleSystemInfo info = *trail_info_;
      const float scale = view_->get_scale();
      const float alpha = view_->get_alpha();
      info.speed_min *= scale;
      info.speed_max *= scale;
      info.size_start *= scale;
      info.size_end *= scale;
      info.color_start.alpha *= alpha;
      info.color_end.alpha *= alpha;
      particles_->spawn(trail_sprite_, info, at.x + float(half_w), at.y + float(half_h));
    }
  }
  // Without particles the controller finishes on the same update that detects the landing; with
  // them, it waits until every particle has died.
  if (!flying_ && !(particles_ && particles_->is_active())) finish();
  if (mark_dirty_) mark_dirty_();
}

void GatherShootedFlowerController::draw(Lark::Graphics& g) {
  if (particles_) particles_->render(&g);
  if (flying_) view_->draw(g);
}

// ---------------------------------------------------------------------------------------------
// The board control's shooting mode

LevelBoardControl::LevelBoardControl(BoardManager& manager)
    : BoardControl(manager), manager_(&manager) {
  // The board's drawing and pointer widget lies on this control, so it moves and shows with
  // it.
  if (tindra::Control* widget = control()) {
    // Control::add_child is called directly to attach the board widget, which then takes this
    // control's origin.
    tindra::Control::add_child(widget);
    widget->set_position({0, 0});
  }
}

LevelBoardControl::~LevelBoardControl() = default;

void LevelBoardControl::update(float dt) {
  updated_seconds_ += dt;
  BoardControl::update(dt);
}

void LevelBoardControl::set_shoot_mode(WantsKind wants_kind, ControllerList& controllers) {
  wants_kind_ = std::move(wants_kind);
  // From now on pointer shots reach shoot with their board point.
  start_shooting([this](const math::Point2<int>& point) { shoot(point); });
  arrival_ = boost::make_shared<ArriveCellForShootController>(*manager_, control());
  // The arrival controller runs in the given list. shoot does nothing until this call has stored
  // both a predicate and a controller.
  controllers.add(arrival_);
}

void LevelBoardControl::shoot(const math::Point2<int>& point) {
  if (!wants_kind_ || !arrival_) return;
  // Finds a falling flower under the point. A miss breaks the combo and plays the empty-shot
  // sound.
  ArriveCellForShootController::FallingFlower* flower = arrival_->find_at(point);
  if (!flower) {
    arrival_->reset_combo();
    play_game_sound("/board/shoot_flowers/empty_shot");
    return;
  }
  // The flower may go while the listeners hear of it: keep what they are given.
  const boost::shared_ptr<Cell> cell = flower->cell;
  flower->fall->finish();
  // The predicate decides whether a shot flower of this kind is gathered. An unwanted hit also
  // breaks the combo.
  const bool wanted = wants_kind_(cell->kind());
  if (wanted)
    arrival_->gather(*flower);
  else
    arrival_->reset_combo();
  play_game_sound(wanted ? "/board/shoot_flowers/shot_and_gather"
                         : "/board/shoot_flowers/shot_not_gather");
  // Listeners hear of every hit, gathered or not, with the cell kept above.
  manager_->host().board_listeners().cell_shot(*manager_, cell);
}

}  // namespace vorna::petalis
