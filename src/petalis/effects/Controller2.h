#pragma once
// Chained effect controllers. A Controller2 is one stage of an effect: it runs until it
// finishes, and may name a successor that takes its place in the list when it is done (a
// floating text first grows, then drifts up and fades). A Controller2List runs the chains: the
// running stage of each chain in the order the chains were added.
#include <list>

#include <boost/shared_ptr.hpp>

namespace Lark {
class Graphics;
}

namespace vorna::petalis {

class Controller2 {
 public:
  Controller2() = default;
  virtual ~Controller2() = default;
  Controller2(const Controller2&) = delete;
  Controller2& operator=(const Controller2&) = delete;

  // Advances by dt seconds.
  virtual void update(float dt) = 0;
  virtual void draw(Lark::Graphics* /*g*/) {}

  // The stage that replaces this one once it is done; may be empty.
  void set_next(const boost::shared_ptr<Controller2>& next) { next_ = next; }
  const boost::shared_ptr<Controller2>& next() const { return next_; }
  void finish() { done_ = true; }
  bool is_done() const { return done_; }

 private:
  boost::shared_ptr<Controller2> next_;
  bool done_ = false;
};

class Controller2List {
 public:
  // Updates every running stage in list order. A done stage is replaced in its place by its
  // successor, which is looked at in the same pass (updated when it is not done, replaced again
  // when it is); a done stage without successor leaves the list.
  void update(float dt);
  // Draws every stage in list order.
  void draw(Lark::Graphics* g);
  void add(const boost::shared_ptr<Controller2>& controller) { list_.push_back(controller); }
  bool empty() const { return list_.empty(); }
  const std::list<boost::shared_ptr<Controller2>>& stages() const { return list_; }

 private:
  std::list<boost::shared_ptr<Controller2>> list_;
};

}  // namespace vorna::petalis
