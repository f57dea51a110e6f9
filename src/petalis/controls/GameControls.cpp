#include "petalis/controls/GameControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "petalis/board/CellGenerator.h"
#include "vorna/Random.h"

namespace vorna::petalis {

// ---------------------------------------------------------------------------------------------
// GameControl

GameControl::~GameControl() {
  detach();
  for (GameControl* child : children_) child->parent_ = nullptr;
}

void GameControl::add_child(GameControl* child) {
  child->detach();
  child->parent_ = this;
  children_.push_back(child);
  tindra::Control::add_child(child);
}

void GameControl::detach() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
  tindra::Control::detach();
}

}  // namespace vorna::petalis
