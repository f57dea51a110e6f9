#include "petalis/effects/Controller2.h"

namespace vorna::petalis {

void Controller2List::update(float dt) {
  for (auto it = list_.begin(); it != list_.end();) {
    if (!(*it)->is_done()) {
      (*it)->update(dt);
      ++it;
      continue;
    }
    // Take the successor before the done stage goes: it owns it.
    boost::shared_ptr<Controller2> next = (*it)->next();
    if (next)
      *it = std::move(next);
    else
      it = list_.erase(it);
  }
}

void Controller2List::draw(Lark::Graphics* g) {
  for (const boost::shared_ptr<Controller2>& stage : list_) stage->draw(g);
}

}  // namespace vorna::petalis
