// The loading screen: a group loaded within a time budget per frame, the progress it reports,
// the completion once loaded, and the error that ends loading.
#include "vorna/tindra/gui/LoadingScreen.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "screens_fixture.h"
#include "support/vorna/LogCapture.h"

namespace vorna::tindra {
namespace {

class LoadingScreenTest : public tindra_test::ScreensFixture {
 protected:
  // A manifest with one group "Level" of `count` images; the names in `missing` are not
  // written.
  void group(int count, const std::vector<int>& missing = {}) {
    std::string text =
        "<ResourceManifest>\n<Resources id=\"Level\">\n<SetDefaults path=\"data/level\" "
        "idprefix=\"\"/>\n";
    for (int i = 0; i < count; ++i) {
      const std::string path = "data/level/" + std::to_string(i) + ".png";
      text += "<Image path=\"" + std::to_string(i) + ".png\" id=\"LEVEL_" + std::to_string(i) +
              "\"/>\n";
      if (std::find(missing.begin(), missing.end(), i) == missing.end())
        write_png(path, 0xFF000000u + uint32_t(i));
    }
    text += "</Resources>\n<Resources id=\"Nothing\">\n</Resources>\n</ResourceManifest>\n";
    dir_.write("data/level.xml", text);
    ASSERT_TRUE(resources_.ReadManifest("data/level.xml")) << resources_.ErrorText();
  }
  // Pushes a loading screen of the group and runs the calculation that shows it.
  LoadingScreen& show(const std::string& name, unsigned int budget_ms) {
    screen_ = std::make_unique<LoadingScreen>(
        system_, name, [this](Lark::Graphics*, float part) { progress_.push_back(part); },
        [this] { ++completions_; }, budget_ms);
    system_.push_screen(screen_.get());
    system_.calculate();
    return *screen_;
  }

  std::unique_ptr<LoadingScreen> screen_;
  std::vector<float> progress_;
  int completions_ = 0;
};

TEST_F(LoadingScreenTest, EmptyGroupIsDoneAtTheFirstCalculationAndCompletesAtTheNext) {
  group(0);
  LoadingScreen& screen = show("Nothing", 5);
  EXPECT_TRUE(screen.started());
  EXPECT_TRUE(screen.done());
  EXPECT_EQ(completions_, 0);
  system_.calculate();
  EXPECT_EQ(completions_, 1);
  system_.calculate();
  EXPECT_EQ(completions_, 2) << "on every calculation until the game leaves the screen";
  screen.draw(nullptr);
  EXPECT_EQ(progress_, std::vector<float>{1.0f}) << "an empty group is all loaded";
}

TEST_F(LoadingScreenTest, BudgetDecidesHowMuchEachFrameLoads) {
  struct Case {
    unsigned int budget_ms;
    uint64_t ms_per_load;
    std::vector<int> loaded_after_each_frame;
  };
  const Case cases[] = {
      {0, 0, {1, 2, 3, 4, 4}},  // at least one a frame, and no more without a budget
      {5, 0, {4}},              // the budget is never used up: done in the same frame
      {5, 2, {3, 4}},           // after 2, 4 ms it goes on; after 6 ms it stops
      {5, 9, {1, 2, 3, 4, 4}},  // one slow resource overruns the budget, once a frame
  };
  group(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "budget " << c.budget_ms << " ms, " << c.ms_per_load << " ms a resource");
    resources_.UnloadGroup("Level");
    resources_.ms_per_load = c.ms_per_load;
    LoadingScreen* screen = &show("Level", c.budget_ms);
    std::vector<int> loaded{resources_.loaded_count()};
    while (!screen->done() && loaded.size() < 10) {
      system_.calculate();
      loaded.push_back(resources_.loaded_count());
    }
    EXPECT_EQ(loaded, c.loaded_after_each_frame);
    system_.pop_all_screens();
    system_.calculate();
  }
}

TEST_F(LoadingScreenTest, ProgressIsTheLoadedPartOfTheGroup) {
  group(160);
  LoadingScreen& screen = show("Level", 0);
  while (resources_.loaded_count() < 40) system_.calculate();
  screen.draw(nullptr);
  ASSERT_EQ(progress_.size(), 1u);
  EXPECT_FLOAT_EQ(progress_[0], 0.25f);
}

TEST_F(LoadingScreenTest, MissingFileEndsLoadingWithTheManagersError) {
  group(3, {1});
  testing_support::LogCapture log;
  show("Level", 0);  // loads the first image
  try {
    system_.calculate();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Can't load resourcesFailed to load image: data/level/1.png");
  }
  EXPECT_NE(log.text().find("Failed to load image: data/level/1.png"), std::string::npos);
  EXPECT_FALSE(screen_->done());
  EXPECT_EQ(completions_, 0);
}

TEST_F(LoadingScreenTest, ShowingItAgainDoesNotRestartLoading) {
  group(2);
  LoadingScreen& screen = show("Level", 5);
  ASSERT_TRUE(screen.done());
  const int counted = resources_.total_count();
  screen.on_show();
  EXPECT_TRUE(screen.done());
  EXPECT_EQ(resources_.total_count(), counted);
}

}  // namespace
}  // namespace vorna::tindra
