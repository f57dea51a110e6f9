// The effect layers: registration order and what they keep.
#include "petalis/effects/FlyFlowersEffectLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"

namespace {

using vorna::petalis::FlyFlowersEffectLayer;
using vorna::petalis::FlyFlowersVisualizer;

// Records its name on each draw and ignores the graphics, so the log shows the order in which the
// layer draws.
class Logged : public FlyFlowersVisualizer {
 public:
  Logged(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void draw(Lark::Graphics& /*g*/) override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(FlyFlowersEffectLayer, DrawsItsVisualizersInTheOrderTheyCame) {
  std::vector<std::string> log;
  FlyFlowersEffectLayer layer;
  EXPECT_TRUE(layer.is_empty());
  Logged first("first", &log);
  layer.add_visualizer(&first);
  auto kept = boost::make_shared<Logged>("kept", &log);
  // The layer accepts both a raw pointer and a shared pointer as visualizers.
  layer.add_visualizer(kept);
  // An effect that draws itself elsewhere is only kept alive.
  layer.add_visualizer(boost::make_shared<int>(7));
  EXPECT_FALSE(layer.is_empty());
  // The shared int is kept but is not a visualizer, so only first and kept are counted and drawn.
  EXPECT_EQ(layer.visualizers().size(), 2u);
  Lark::Graphics g;
  layer.on_draw(&g);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "kept"}));
}

}  // namespace
