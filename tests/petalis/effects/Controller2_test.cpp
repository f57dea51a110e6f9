// Chained effect stages: replacement in place within one pass, removal, drawing order.
#include "petalis/effects/Controller2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

namespace {

using vorna::petalis::Controller2;
using vorna::petalis::Controller2List;

// A stage that logs its updates and draws, and finishes after `updates` updates.
class Stage : public Controller2 {
 public:
  Stage(std::string name, int updates, std::vector<std::string>* log)
      : name_(std::move(name)), left_(updates), log_(log) {}
  void update(float /*dt*/) override {
    log_->push_back("update " + name_);
    if (--left_ <= 0) finish();
  }
  void draw(Lark::Graphics* /*g*/) override { log_->push_back("draw " + name_); }

 private:
  std::string name_;
  int left_;
  std::vector<std::string>* log_;
};

TEST(Controller2List, ADoneStageIsReplacedByItsSuccessorInTheSamePass) {
  std::vector<std::string> log;
  Controller2List list;
  auto a = boost::make_shared<Stage>("a", 1, &log);
  auto b = boost::make_shared<Stage>("b", 1, &log);
  auto c = boost::make_shared<Stage>("c", 2, &log);
  // b is done before it ever runs: the pass that replaces a goes straight on to c.
  b->finish();
  a->set_next(b);
  b->set_next(c);
  auto other = boost::make_shared<Stage>("other", 10, &log);
  list.add(a);
  list.add(other);

  list.update(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update other"}));
  log.clear();
  list.update(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"update c", "update other"}));
  // c keeps a's place ahead of the chain added after it.
  log.clear();
  list.draw(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"draw c", "draw other"}));
  list.update(0.01f);
  ASSERT_TRUE(c->is_done());
  // A done stage without successor leaves at the next pass.
  list.update(0.01f);
  log.clear();
  list.draw(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"draw other"}));
}

TEST(Controller2List, EmptyOnceEveryChainHasEnded) {
  std::vector<std::string> log;
  Controller2List list;
  EXPECT_TRUE(list.empty());
  auto a = boost::make_shared<Stage>("a", 1, &log);
  a->set_next(boost::make_shared<Stage>("b", 1, &log));
  list.add(a);
  int passes = 0;
  while (!list.empty() && passes < 10) {
    list.update(0.01f);
    ++passes;
  }
  // a runs, b replaces it and runs, b leaves.
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b"}));
}

}  // namespace
