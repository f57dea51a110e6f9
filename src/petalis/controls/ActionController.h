#pragma once
// A one-shot controller that runs its action on its first update and is then done. Controls
// put it in the level's controller list to do, on the next frame, work that must not run
// inside their own input handling (taking a bonus unit, a balloon click that removes the
// balloon).
#include <utility>

#include <boost/function.hpp>

#include "petalis/view/Controller.h"

namespace vorna::petalis {

class ActionController : public Controller {
 public:
  explicit ActionController(boost::function<void()> action) : action_(std::move(action)) {}
  void update(float /*dt*/) override {
    if (is_done()) return;
    finish();
    if (action_) action_();
  }

 private:
  boost::function<void()> action_;
};

}  // namespace vorna::petalis
