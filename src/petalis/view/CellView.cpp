/*
 * Draws the board's cells. A CellView holds one cell's image, integer or float position, fade,
 * scale and bonus icon, and keeps its lock and falling state either in a shared CellLocks under
 * its place or in counters of its own. BoardView makes one view per cell in row-major order,
 * queues the rotate, remove, fall and arrive animation controllers on its controller list, and
 * draws the views in cell-id order with a silhouette over each marked cell. The free functions
 * build the board frame image from border stamps and a back image masked by the cell centres.
 */
#include "petalis/view/CellView.h"

#include <algorithm>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/Controller.h"
#include "vorna/Log.h"
#include "vorna/Random.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
// Counts every CellView constructed; it never goes down when a view is destroyed.
long views_made = 0;
}  // namespace

long cell_views_made() { return views_made; }

CellView::CellView(Cell* cell, const CellSkin* skin) : cell_(cell), skin_(skin) {
  ++views_made;
  refresh_image();
}

CellView::CellView(Cell* cell, const CellSkin* skin, CellLocks* locks, const CellIndex& place)
    : cell_(cell), skin_(skin), locks_(locks), place_(place) {
  ++views_made;
  refresh_image();
}

CellView::~CellView() = default;

// With shared locks the count is held under place_, so every view of the same place sees the same
// count.
void CellView::lock() {
  if (locks_)
    locks_->lock(place_);
  else
    ++busy_;
}

void CellView::unlock() {
  if (locks_)
    locks_->unlock(place_);
  else
    --busy_;
}

int CellView::busy_count() const { return locks_ ? locks_->hold_count(place_) : busy_; }

void CellView::set_falling(bool on) {
  if (locks_)
    locks_->set_falling(place_, on);
  else
    falling_ = on;
}

bool CellView::is_falling() const { return locks_ ? locks_->is_falling(place_) : falling_; }

// Counted on each call, whether or not an image is found.
void CellView::refresh_image() {
  ++refreshes_;
  image_ = skin_ && cell_ ? skin_->get_image(*cell_) : nullptr;
  // A kind or state no picture exists for (a damaged record) draws nothing; it is told once.
  if (!image_ && skin_ && cell_ && skin_->has_pictures() && !cell_->is_empty() &&
      !(cell_->kind() == kGrassCell && cell_->state() == kStateNormal)) {
    // One flag for the whole program: only the first missing picture is logged.
    static bool told = false;
    if (!told) {
      told = true;
      channel::warning().line() << "A cell of kind " << int(cell_->kind()) << " in state "
                                << cell_->state() << " has no picture; it is not drawn."
                                << std::endl;
    }
  }
}

void CellView::set_position(const math::Point2<int>& p) {
  position_ = p;
  // Both positions are kept in step, and use_float_ picks which one draw uses.
  float_position_ = math::Point2<float>::from_int(p);
  use_float_ = false;
}

void CellView::set_position_f(const math::Point2<float>& p) {
  float_position_ = p;
  position_ = math::Point2<int>::from_float(p);
  use_float_ = true;
}

// Alpha 0 makes draw skip the cell entirely, icon included.
void CellView::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

// A negative scale becomes 0, which draw also skips.
void CellView::set_scale(float scale) { scale_ = std::max(scale, 0.0f); }

namespace {

// Faded and scaled cells are drawn straight onto the target, clipped to the screen.
const Lark::Rect kScreenClip(0, 0, 800, 600);

// A cover outside 0 to 5 (a damaged record) draws no cover; it is told once.
Lark::Image* cover_of(const CellSkin& skin, int cover) {
  if (cover == kCoverNone) return nullptr;
  if (cover < kCoverWeed || cover > kCoverButterfly) {
    static bool told = false;
    if (!told) {
      told = true;
      channel::warning().line() << "A cell has the unknown cover " << cover
                                << "; it is drawn without one." << std::endl;
    }
    return nullptr;
  }
  return skin.get_cover_image(cover);
}

}  // namespace

// Returns whether the icon is still playing, which the board uses to ask for further frames.
bool CellView::update(float dt) {
  if (!icon_) return false;
  icon_->update(dt);
  return icon_->is_playing();
}

void CellView::update_icon() {
  if (!cell_ || cell_->text().empty()) {
    icon_text_.clear();
    icon_.reset();
    icon_holder_.reset();
    return;
  }
  // The icon is rebuilt only when the cell's text changes; the same text keeps the running
  // animation.
  if (cell_->text() == icon_text_) return;
  const std::string path = "root/bonuses/" + cell_->text();
  auto icon = boost::make_shared<tindra::AnimationSpot>();
  tindra::load_animation_spot(*icon, path);
  icon->play();
  // The skin file's offset, when it gives one, is the property's default.
  math::Vector2<int> offset;
  std::string text;
  if (tindra::Skin* skin = tindra::skin(); skin && skin->try_get_string(path, "icon_offset", text))
    offset = tindra::text_to_vector(text);
  // The holder of the icon built before lets go of icon_offset_ first.
  icon_holder_.reset();
  auto holder =
      std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, path);
  // Takes the skin's offset as the default unless the property manager gives another value, and
  // keeps the offset updated through the holder.
  icon_offset_ =
      holder->get_offset("icon_offset", offset, properties::make_value_updater(&icon_offset_));
  icon_holder_ = std::move(holder);
  icon_ = std::move(icon);
  icon_text_ = cell_->text();
  icon_->set_position({position_.x + icon_offset_.x, position_.y + icon_offset_.y});
}

boost::shared_ptr<tindra::AnimationSpot> CellView::take_icon() {
  // After this the view draws no icon until the cell's text changes.
  boost::shared_ptr<tindra::AnimationSpot> icon = std::move(icon_);
  icon_.reset();
  // The name stays: the cell does not grow the icon it has handed over again.
  return icon;
}

void CellView::draw(Lark::Graphics& g) {
  // Returning here also skips update_icon, so an invisible cell builds no icon.
  if (!image_ || alpha_ == 0 || scale_ == 0) return;
  update_icon();
  const int width = image_->GetWidth();
  const int height = image_->GetHeight();
  draw_image(g, image_, width, height);
  if (skin_ && cell_) {
    if (Lark::Image* cover = cover_of(*skin_, cell_->cover())) draw_image(g, cover, width, height);
  }
  if (!icon_) return;
  if (use_float_)
    icon_->set_position_f(float_position_.x + float(icon_offset_.x),
                          float_position_.y + float(icon_offset_.y));
  else
    icon_->set_position({position_.x + icon_offset_.x, position_.y + icon_offset_.y});
  // The icon is placed every frame but hidden while the cell arrives or is removed.
  if (!arriving_ && !removing_) icon_->draw(&g);
}

void CellView::draw_image(Lark::Graphics& g, Lark::Image* image, int width, int height) {
  // For example width 60 at scale 0.5 gives 30 and dx 15, so the half-size image sits in the
  // middle of the cell.
  const int scaled_width = int(float(width) * scale_ + 0.5f);
  const int scaled_height = int(float(height) * scale_ + 0.5f);
  // The scaled rectangle is centred on the unscaled one.
  const int dx = (width - scaled_width) / 2;
  const int dy = (height - scaled_height) / 2;
  const Lark::Rect source(0, 0, width, height);
  if (alpha_ != 1) {
    // For example alpha 0.5 gives a colour alpha of 128.
    const Lark::Color colour(255, 255, 255, int(alpha_ * 255 + 0.5f));
    Lark::Image* target = g.GetDestImage();
    // Drawing straight onto the destination image skips the Graphics translation, so it is added
    // here by hand.
    const float x = (use_float_ ? float_position_.x : float(position_.x)) + g.mTransX;
    const float y = (use_float_ ? float_position_.y : float(position_.y)) + g.mTransY;
    if (scale_ != 1) {
      const Lark::Rect rect(int(x) + dx, int(y) + dy, scaled_width, scaled_height);
      target->StretchBlt(image, rect, source, kScreenClip, colour, Lark::Graphics::DRAWMODE_NORMAL,
                         false);
    } else if (use_float_) {
      target->BltFloat(image, x, y, source, kScreenClip, colour, Lark::Graphics::DRAWMODE_NORMAL);
    } else {
      target->Blt(image, int(x), int(y), source, colour, Lark::Graphics::DRAWMODE_NORMAL);
    }
    return;
  }
  if (scale_ != 1) {
    g.DrawImage(image, position_.x + dx, position_.y + dy, scaled_width, scaled_height);
  } else if (use_float_) {
    g.DrawImageAtFloat(image, float_position_.x, float_position_.y);
  } else {
    g.DrawImage(image, position_.x, position_.y);
  }
}

// Without shared locks the view makes and owns its own, and locks_ points at them.
BoardView::BoardView(Board* board, CellLocks* locks, const CellSkin* skin)
    : board_(board),
      own_locks_(locks ? nullptr : std::make_unique<CellLocks>(*board)),
      locks_(locks ? locks : own_locks_.get()),
      skin_(skin) {
  views_.reserve(size_t(board->width()) * size_t(board->height()));
  for (int y = 0; y < board->height(); ++y)
    for (int x = 0; x < board->width(); ++x) {
      // Views are stored row-major, matching index_of.
      auto view = boost::make_shared<CellView>(&board->at(x, y), skin, locks_, CellIndex(x, y));
      if (skin) view->set_position(skin->grid_to_pixel(x, y));
      views_.push_back(std::move(view));
    }
}

BoardView::BoardView(Board* board, const CellSkin* skin) : BoardView(board, nullptr, skin) {}

// Throws std::out_of_range off the board; on a board 8 wide, (3, 2) is index 19.
size_t BoardView::index_of(int x, int y) const {
  if (!board_->contains(x, y)) throw std::out_of_range("BoardView::at");
  return size_t(x) + size_t(y) * size_t(board_->width());
}

CellView& BoardView::at(int x, int y) const { return *views_.at(index_of(x, y)); }

const boost::shared_ptr<CellView>& BoardView::view_ptr(const CellIndex& p) const {
  return views_.at(index_of(p.x, p.y));
}

void BoardView::rotate(const CellList& cells, Done done) {
  // Without a controller list nothing is animated and done is never called.
  if (!controllers_) return;
  controllers_->add(boost::make_shared<SwapCellController>(
      this, cells, parent_, [done = std::move(done)](const CellList&) { done(); }));
}

void BoardView::remove(const CellIndex& position, int kind, Done done) {
  if (!controllers_) return;
  controllers_->add(boost::make_shared<RemoveCellController>(
      this, position, kind, parent_, [this, done = std::move(done)](const CellIndex& p) {
        // The removed cell's view is made fully opaque again before the caller is told.
        at(p).set_alpha(1);
        done();
      }));
}

void BoardView::fall(const CellIndex& from, const CellIndex& to, Done done) {
  if (!controllers_) return;
  controllers_->add(boost::make_shared<FallCellController>(
      this, from, to, parent_,
      [done = std::move(done)](const CellIndex&, const CellIndex&) { done(); }));
}

void BoardView::arrive(const CellIndex& position, Done done) {
  if (!controllers_) return;
  controllers_->add(boost::make_shared<ArriveCellController>(
      this, position, parent_, [this, done = std::move(done)](const CellIndex& p) {
        // The arriving cell's view is back at full size before the caller is told.
        at(p).set_scale(1);
        done();
      }));
}

void BoardView::cell_changed(const CellIndex& position) { at(position).refresh_image(); }

// Unlike cell_changed this also puts the view back on its cell's grid position, after a move has
// shifted it.
void BoardView::cell_placed(const CellIndex& position) {
  CellView& view = at(position);
  view.refresh_image();
  if (skin_) view.set_position(skin_->grid_to_pixel(position.x, position.y));
}

bool BoardView::update(float dt) {
  bool playing = false;
  // The update comes before the ||, so every view is updated even once one reports playing.
  for (const boost::shared_ptr<CellView>& view : views_) playing = view->update(dt) || playing;
  return playing;
}

void BoardView::draw(Lark::Graphics& g) const {
  std::vector<CellView*> order;
  order.reserve(views_.size());
  for (const boost::shared_ptr<CellView>& view : views_) order.push_back(view.get());
  // Stable, so views whose cells have equal ids keep row-major order.
  std::stable_sort(order.begin(), order.end(), [](const CellView* a, const CellView* b) {
    return a->get_cell()->id() < b->get_cell()->id();
  });
  for (CellView* view : order) {
    view->draw(g);
    const Cell& cell = *view->get_cell();
    if (!cell.mark() || !skin_) continue;
    // The silhouette is drawn at the view's current position, over the cell and its cover.
    if (Lark::Image* overlay = skin_->get_state_overlay(cell))
      g.DrawImage(overlay, view->get_x(), view->get_y());
  }
}

void BoardView::lock(const CellList& cells) const {
  for (const CellIndex& p : cells) at(p).lock();
}

void BoardView::unlock(const CellList& cells) const {
  for (const CellIndex& p : cells) at(p).unlock();
}

}  // namespace vorna::petalis

namespace vorna::petalis {

// Copies each source pixel whose alpha is higher than the target's, so overlapping stamps join
// without their alphas adding up.
void stamp_max_alpha(Lark::MemoryImage& target, Lark::MemoryImage& source, int x, int y) {
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  const int target_width = target.GetWidth();
  const int target_height = target.GetHeight();
  const uint32_t* from = source.GetBits();
  uint32_t* to = target.GetBits();
  if (!from || !to) return;
  // Negative offsets start inside the source: y = -3 starts at source row 3; rows and columns past
  // the target's edge are left out.
  for (int row = std::max(0, -y); row < height && y + row < target_height; ++row) {
    const uint32_t* s = from + size_t(row) * size_t(width);
    uint32_t* t = to + size_t(y + row) * size_t(target_width);
    for (int col = std::max(0, -x); col < width && x + col < target_width; ++col) {
      if ((t[x + col] >> 24) < (s[col] >> 24)) t[x + col] = s[col];
    }
  }
  target.MarkBitsChanged();
}

void mask_alpha(Lark::MemoryImage& image, Lark::MemoryImage& mask) {
  uint32_t* bits = image.GetBits();
  const uint32_t* cover = mask.GetBits();
  if (!bits || !cover) return;
  const int width = std::min(image.GetWidth(), mask.GetWidth());
  const int height = std::min(image.GetHeight(), mask.GetHeight());
  for (int y = 0; y < height; ++y) {
    uint32_t* row = bits + size_t(y) * size_t(image.GetWidth());
    const uint32_t* mask_row = cover + size_t(y) * size_t(mask.GetWidth());
    for (int x = 0; x < width; ++x)
      row[x] = (row[x] & 0x00FFFFFFu) | (row[x] & mask_row[x] & 0xFF000000u);
  }
  image.MarkBitsChanged();
}

namespace {

// A private copy of a skin image as a memory image.
std::unique_ptr<Lark::MemoryImage> scratch_copy(Lark::Image* image) {
  auto copy = std::make_unique<Lark::MemoryImage>();
  copy->Create(image->GetWidth(), image->GetHeight());
  copy->Clear();
  Lark::Graphics g(copy.get());
  g.DrawImage(image, 0, 0);
  return copy;
}

}  // namespace

// Clears the target, then stamps a random border variant under each cell that is not a hole, and
// lays over them a random back image cut to the cells' centre shapes.
void draw_board_frame(Lark::MemoryImage& target, const Board& board, const CellSkin& skin) {
  target.Clear();
  // Without a skin there is nothing to draw, and no random draw is spent.
  tindra::Skin* main = tindra::skin();
  if (!main) return;
  // Picks one of four border and centre variants; a second draw below picks one of two backs.
  const int variant = vorna::rand() % 4;
  Lark::Image* border = main->image("root/border_and_shadow_" + std::to_string(variant));
  Lark::Image* centre = main->image("root/center_" + std::to_string(variant));
  const std::unique_ptr<Lark::MemoryImage> stamp = scratch_copy(border);
  const math::Point2<int> origin = skin.get_board_position();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      if (board.at(x, y).is_hole()) continue;
      const math::Point2<int> p = skin.grid_to_pixel(x, y);
      // Each border stamp lies 5 pixels up and left of its cell's board-relative place.
      stamp_max_alpha(target, *stamp, origin.x + p.x - 5, origin.y + p.y - 5);
    }
  }
  const int back_variant = vorna::rand() % 2;
  const std::unique_ptr<Lark::MemoryImage> back =
      scratch_copy(main->image("root/board_back_" + std::to_string(back_variant)));
  Lark::MemoryImage mask;
  mask.Create(back->GetWidth(), back->GetHeight());
  mask.Clear();
  {
    Lark::Graphics g(&mask);
    for (int y = 0; y < board.height(); ++y) {
      for (int x = 0; x < board.width(); ++x) {
        if (board.at(x, y).is_hole()) continue;
        const math::Point2<int> p = skin.grid_to_pixel(x, y);
        // The centres go in at board-relative places, in the back image's own coordinates.
        g.DrawImage(centre, p.x, p.y);
      }
    }
  }
  mask_alpha(*back, mask);
  Lark::Graphics g(&target);
  // The back is placed 5 pixels up and left of the board's origin, so the masked shape lands on
  // the target there.
  g.DrawImage(back.get(), origin.x - 5, origin.y - 5);
}

}  // namespace vorna::petalis
