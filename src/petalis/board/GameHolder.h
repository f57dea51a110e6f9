#pragma once
// The first shared object of every game file. Saved objects that must find their game after
// loading (the combs) hold it and write it as a shared object, so every such reference in one
// file resolves to the one holder of that file. The game state sets the back-pointer, also
// again after reading; the pointer itself is never stored.
//
// Record: int32 0 (read and discarded).
//
// The stored classes of game files are registered with the stream factories, in this order,
// under these names: GameHolder, SmallComb, QuadroComb, PentaComb, LargeComb, CutBonus,
// HealAllIllBonus, HealAllBonus, WhirlBonus (each "class vorna::petalis::" and its name).
#include "vorna/stream.h"

namespace vorna::petalis {

class BoardGame;

class GameHolder : public io::Object {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::GameHolder";
  GameHolder() = default;
  explicit GameHolder(BoardGame* state) : state_(state) {}

  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;

  BoardGame* state() const { return state_; }
  void set_state(BoardGame* state) { state_ = state; }

 private:
  BoardGame* state_ = nullptr;
};

// The registered class names of game files, in registration order.
const char* const* stored_class_names(int& count);

}  // namespace vorna::petalis
