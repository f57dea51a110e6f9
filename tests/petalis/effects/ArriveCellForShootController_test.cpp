// The shoot-flowers stream: depth, batches, hit order, combos, rising scores and the end.
#include "petalis/effects/ArriveCellForShootController.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <boost/make_shared.hpp>

#include "petalis/view/CellView.h"
#include "support/petalis/BoardMove.h"
#include "vorna/Random.h"

namespace {

using namespace vorna::petalis;
using board_test::Move;
using board_test::script;

TEST(ShootStream, DepthGivesTheAlpha) {
  const struct {
    float depth, alpha;
  } cases[] = {{0.2f, 0.2f}, {0.3f, 0.3f}, {0.399f, 0.399f}, {0.4f, 0.8f}, {0.7f, 0.9f}, {1, 1}};
  for (const auto& c : cases) EXPECT_NEAR(depth_alpha(c.depth), c.alpha, 1e-5f) << c.depth;
}

class StreamTest : public ::testing::Test {
 protected:
  StreamTest() : move_("1 2\n 3 4", script({}, 2)) {
    vorna::srand(11);
    move_.level().skin().set_cell_geometry({40, 40}, {0, 0});
    stream_ = boost::make_shared<ArriveCellForShootController>(move_.manager(), nullptr);
    move_.level().controllers().add(stream_);
  }
  // A flower far above the sky, where none of the stream's can be.
  ArriveCellForShootController::FallingFlower* place(float depth, int kind = 1) {
    return stream_->add_flower(boost::make_shared<Cell>(CellType(kind), kStateNormal), {100, -2000},
                               depth);
  }
  void frame(float dt = 0.01f) { move_.level().controllers().update(dt); }

  Move move_;
  boost::shared_ptr<ArriveCellForShootController> stream_;
};

TEST_F(StreamTest, TheSkyIsFullBeforeTheLevelShowsAndBatchesOfThreeFollowEveryHalfSecond) {
  // Five seconds of stream: ten batches, some flowers already gone below their depth line.
  EXPECT_GT(stream_->flowers().size(), 15u);
  for (const auto& f : stream_->flowers()) {
    const float s = f.view->get_scale();
    EXPECT_GT(s, 0.19f);
    EXPECT_LE(s, 1.0f);
    EXPECT_NEAR(f.view->get_alpha() <= depth_alpha(s) ? 0 : 1, 0, 0) << "a flower only fades";
  }
  // The list goes from the farthest to the nearest.
  for (size_t i = 1; i < stream_->flowers().size(); ++i)
    EXPECT_LE(stream_->flowers()[i - 1].view->get_scale(), stream_->flowers()[i].view->get_scale());
  // The next batch: three new flowers from y = -75 (their fall runs in the frame they arrive)
  // within x 50..749, at most half a second away.
  std::set<const CellView*> before;
  for (const auto& f : stream_->flowers()) before.insert(f.view.get());
  std::vector<const CellView*> fresh;
  int frames = 0;
  for (; frames < 60 && fresh.empty(); ++frames) {
    frame();
    for (const auto& f : stream_->flowers())
      if (!before.count(f.view.get())) fresh.push_back(f.view.get());
  }
  EXPECT_EQ(fresh.size(), 3u);
  EXPECT_LE(frames, 51);
  for (const CellView* view : fresh) {
    EXPECT_GE(view->get_x(), 50);
    EXPECT_LE(view->get_x(), 749);
    EXPECT_LE(view->get_y(), -73);
  }
}

TEST_F(StreamTest, AShotHitsTheFarthestOfOverlappingFlowersAndOnlyFallingOnes) {
  place(0.9f);
  auto* near_one = place(0.5f);
  ASSERT_NE(near_one, nullptr);
  const CellView* smaller = near_one->view.get();
  // Both centred on (120, -1980); the 0.5 flower covers 110..129.
  ArriveCellForShootController::FallingFlower* hit = stream_->find_at({120, -1980});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->view.get(), smaller);
  // Outside the small one but inside the large one.
  hit = stream_->find_at({104, -1995});
  ASSERT_NE(hit, nullptr);
  EXPECT_NEAR(hit->view->get_scale(), 0.9f, 1e-6f);
  hit->fall->finish();
  EXPECT_EQ(stream_->find_at({104, -1995}), nullptr) << "a shot flower is hit no more";
  EXPECT_EQ(stream_->find_at({100, -1500}), nullptr);
}

TEST_F(StreamTest, CombosScoreFiveTenFifteenAndAMissStartsAgain) {
  const struct {
    bool gathered;
    int points;  // of the gathered one
  } shots[] = {{true, 5}, {true, 10}, {true, 15}, {false, 0}, {true, 5}, {true, 10}};
  int total = 0;
  for (const auto& shot : shots) {
    auto* flower = place(1);
    flower->fall->finish();
    if (!shot.gathered) {
      stream_->reset_combo();
      continue;
    }
    stream_->gather(*flower);
    total += shot.points;
    EXPECT_EQ(flower->score->points, shot.points);
    EXPECT_EQ(move_.level().stat().points(), total);
    EXPECT_EQ(move_.game().stat().points(), total);
  }
}

TEST_F(StreamTest, AGatheredScoreRisesAPixelAnUpdateAndGoesAfterAHundred) {
  // A flower record stays where it is until the stream's list changes.
  auto* missed = place(1, 2);
  const CellView* missed_view = missed->view.get();
  missed->fall->finish();
  auto* shot = place(0.5f, 1);
  const CellView* gathered_view = shot->view.get();
  shot->fall->finish();
  stream_->gather(*shot);
  stream_->stop_arrivals();
  const ArriveCellForShootController::FloatPoints score = *shot->score;
  EXPECT_EQ(score.start_y, -2000 + 20);
  EXPECT_EQ(score.full_size_y, score.start_y - 50);
  auto find = [this](const CellView* view) {
    for (const auto& f : stream_->flowers())
      if (f.view.get() == view) return &f;
    return static_cast<const ArriveCellForShootController::FallingFlower*>(nullptr);
  };
  frame();
  EXPECT_EQ(find(missed_view), nullptr) << "shot but not gathered: gone at the next update";
  ASSERT_NE(find(gathered_view), nullptr);
  EXPECT_EQ(find(gathered_view)->score->position.y, score.start_y - 1);
  for (int i = 0; i < 24; ++i) frame();
  EXPECT_NEAR(find(gathered_view)->score->scale, 0.75f, 1e-5f) << "half way to full size";
  for (int i = 0; i < 74; ++i) frame();
  ASSERT_NE(find(gathered_view), nullptr);
  EXPECT_EQ(find(gathered_view)->score->scale, 1);
  frame();
  EXPECT_EQ(find(gathered_view), nullptr) << "100 pixels up after 100 updates";
}

TEST_F(StreamTest, AfterTheArrivalsStopTheSkyEmptiesAsTheFlowersFade) {
  stream_->stop_arrivals();
  EXPECT_EQ(place(1), nullptr) << "no flower after the end";
  int frames = 0;
  while (stream_->fade_remaining(0.01f) && frames < 1000) {
    frame();
    ++frames;
  }
  // Every flower had faded within a second (alpha at most 1, losing 1 a second).
  EXPECT_LE(frames, 101);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(stream_->flowers().empty());
}

}  // namespace
