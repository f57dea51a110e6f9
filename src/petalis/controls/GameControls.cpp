/*
 * GameControl mirrors the toolkit's parent link in its own parent_ and children_, so that a level
 * can list a control's game-control children in the order added; add_child and detach keep both
 * views in step. BackBoardControl renders the board frame once, at construction, and then only
 * copies that image.
 */
#include "petalis/controls/GameControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/view/CellView.h"
#include "vorna/Random.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

// ---------------------------------------------------------------------------------------------
// GameControl

GameControl::~GameControl() {
  // The control leaves its parent, and its children lose their link to it, so that no parent_ is
  // left pointing at a destroyed control.
  detach();
  for (GameControl* child : children_) child->parent_ = nullptr;
}

void GameControl::add_child(GameControl* child) {
  // Detaching first keeps a child from appearing in two children lists.
  child->detach();
  child->parent_ = this;
  children_.push_back(child);
  tindra::Control::add_child(child);
}

BackBoardControl::BackBoardControl(const std::string& path, const Board& board,
                                   const CellSkin& skin)
    : GameControl(path), board_(&board), skin_(&skin) {
  // Without a skin there is no property holder and no frame.
  if (tindra::skin() == nullptr) return;
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  const math::Dimensions2<int> size = dimensions();
  // A control with no width or height gets no frame image, and on_draw draws nothing.
  if (size.width <= 0 || size.height <= 0) return;
  frame_ = std::make_unique<Lark::MemoryImage>();
  frame_->Create(size.width, size.height);
  draw_board_frame(*frame_, board, skin);
}

BackBoardControl::~BackBoardControl() = default;

void BackBoardControl::on_draw(Lark::Graphics* g) {
  if (frame_) g->DrawImage(frame_.get(), 0, 0);
}

void GameControl::detach() {
  if (!parent_) return;
  // Every entry of this control leaves the parent's list.
  std::erase(parent_->children_, this);
  parent_ = nullptr;
  tindra::Control::detach();
}

}  // namespace vorna::petalis
