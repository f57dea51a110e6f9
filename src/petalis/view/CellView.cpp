#include "petalis/view/CellView.h"

#include <algorithm>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "petalis/view/CellSkin.h"
#include "petalis/view/Controller.h"

namespace vorna::petalis {

CellView::CellView(Cell* cell, const CellSkin* skin) : cell_(cell), skin_(skin) { refresh_image(); }

CellView::CellView(Cell* cell, const CellSkin* skin, CellLocks* locks, const CellIndex& place)
    : cell_(cell), skin_(skin), locks_(locks), place_(place) {
  refresh_image();
}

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

void CellView::refresh_image() {
  ++refreshes_;
  image_ = skin_ && cell_ ? skin_->get_image(*cell_) : nullptr;
}

void CellView::set_position(const math::Point2<int>& p) {
  position_ = p;
  float_position_ = math::Point2<float>::from_int(p);
  use_float_ = false;
}

void CellView::set_position_f(const math::Point2<float>& p) {
  float_position_ = p;
  position_ = math::Point2<int>::from_float(p);
  use_float_ = true;
}

void CellView::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

void CellView::set_scale(float scale) { scale_ = std::max(scale, 0.0f); }

BoardView::BoardView(Board* board, CellLocks* locks, const CellSkin* skin)
    : board_(board),
      own_locks_(locks ? nullptr : std::make_unique<CellLocks>(*board)),
      locks_(locks ? locks : own_locks_.get()),
      skin_(skin) {
  views_.reserve(size_t(board->width()) * size_t(board->height()));
  for (int y = 0; y < board->height(); ++y)
    for (int x = 0; x < board->width(); ++x) {
      auto view = boost::make_shared<CellView>(&board->at(x, y), skin, locks_, CellIndex(x, y));
      if (skin) view->set_position(skin->grid_to_pixel(x, y));
      views_.push_back(std::move(view));
    }
}

BoardView::BoardView(Board* board, const CellSkin* skin) : BoardView(board, nullptr, skin) {}

size_t BoardView::index_of(int x, int y) const {
  if (!board_->contains(x, y)) throw std::out_of_range("BoardView::at");
  return size_t(x) + size_t(y) * size_t(board_->width());
}

CellView& BoardView::at(int x, int y) const { return *views_.at(index_of(x, y)); }

const boost::shared_ptr<CellView>& BoardView::view_ptr(const CellIndex& p) const {
  return views_.at(index_of(p.x, p.y));
}

void BoardView::rotate(const CellList& cells, Done done) {
  if (!controllers_) return;
  controllers_->add(boost::make_shared<SwapCellController>(
      this, cells, parent_, [done = std::move(done)](const CellList&) { done(); }));
}

void BoardView::remove(const CellIndex& position, int kind, Done done) {
  if (!controllers_) return;
  controllers_->add(boost::make_shared<RemoveCellController>(
      this, position, kind, parent_, [this, done = std::move(done)](const CellIndex& p) {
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
        at(p).set_scale(1);
        done();
      }));
}

void BoardView::cell_changed(const CellIndex& position) { at(position).refresh_image(); }

void BoardView::cell_placed(const CellIndex& position) {
  CellView& view = at(position);
  view.refresh_image();
  if (skin_) view.set_position(skin_->grid_to_pixel(position.x, position.y));
}

void BoardView::lock(const CellList& cells) const {
  for (const CellIndex& p : cells) at(p).lock();
}

void BoardView::unlock(const CellList& cells) const {
  for (const CellIndex& p : cells) at(p).unlock();
}

}  // namespace vorna::petalis
