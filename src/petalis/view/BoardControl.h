#pragma once
// The board widget over the board manager: the parent control of every board animation.
namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class BoardControl {
 public:
  virtual ~BoardControl() = default;
  // The control the board's animations are drawn in; none while nothing is drawn.
  virtual tindra::Control* control() const { return nullptr; }
};

}  // namespace vorna::petalis
