#include "vorna/tindra/gui/RectanglePropertyHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/ValueUpdater.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// Records what the toolkit registers with the layout editor.
struct RecordingEditor : VisualHoldersManager {
  RecordingEditor() { set_visual_holders_manager(this); }
  ~RecordingEditor() override { set_visual_holders_manager(nullptr); }
  void add_holder(RectanglePropertyHolderBase* holder) override {
    calls.push_back("add " + holder->path());
    holders.push_back(holder);
  }
  void remove_holder(RectanglePropertyHolderBase* holder) override {
    calls.push_back("remove " + holder->path());
    std::erase(holders, holder);
  }
  std::vector<std::string> calls;
  std::vector<RectanglePropertyHolderBase*> holders;
};

TEST(RectanglePropertyHolder, DefaultsAreStoredAndZeroSizesBecomeFifty) {
  StandardManagers managers;
  RectanglePropertyHolder holder("root/panel", {0, 0}, {0, 20}, true);
  EXPECT_EQ(StandardManagers::value(true, "root/panel", "dimensions"), "50; 20");
  EXPECT_EQ(StandardManagers::value(true, "root/panel", "position"), "0; 0");
  RectanglePropertyHolder plain("root/other", false);
  EXPECT_EQ(StandardManagers::value(false, "root/other", "dimensions"), "50; 50");
  EXPECT_TRUE(plain.is_editable());
}

TEST(RectanglePropertyHolder, KeepsStoredValuesAndWritesThroughUpdaters) {
  StandardManagers managers;
  StandardManagers::put(true, "root/panel", {{"position", "7; 8; 9"}});
  RectanglePropertyHolder holder("root/panel", {1, 1}, {10, 10}, true);
  EXPECT_EQ(holder.get_position(), math::Point2<int>(7, 8));
  EXPECT_EQ(holder.get_screen_position(), math::Point2<int>(7, 8));

  math::Point2<int> seen;
  holder.get_position("position", {}, properties::make_value_updater(&seen));
  EXPECT_EQ(seen, math::Point2<int>()) << "the updater needs exactly two numbers";
  holder.set_position({-3, 4});
  holder.set_dimensions({60, 70});
  EXPECT_EQ(seen, math::Point2<int>(-3, 4));
  EXPECT_EQ(StandardManagers::value(true, "root/panel", "position"), "-3; 4");
  EXPECT_EQ(holder.get_dimensions(), math::Dimensions2<int>(60, 70));
}

TEST(RectanglePropertyHolder, MovesBetweenManagersOnConstruction) {
  StandardManagers managers;
  StandardManagers::put(true, "root/title", {{"position", "11; 12"}});
  RectanglePropertyHolder holder("root/title", std::string(kLangPropertyManagerId));
  EXPECT_EQ(holder.get_position(), math::Point2<int>(11, 12));
  EXPECT_EQ(StandardManagers::value(false, "root/title", "position"), "11; 12");
  EXPECT_EQ(StandardManagers::value(true, "root/title", "position"), "(none)");
}

TEST(RectanglePropertyHolder, RegistersWithTheLayoutEditorForItsLifetime) {
  StandardManagers managers;
  RecordingEditor editor;
  {
    RectanglePropertyHolder holder("root/a", true);
    ASSERT_EQ(editor.holders.size(), 1u);
    EXPECT_EQ(editor.holders[0], &holder);
  }
  EXPECT_TRUE(editor.holders.empty());
  EXPECT_EQ(editor.calls,
            (std::vector<std::string>{"remove root/a", "add root/a", "remove root/a"}));
}

}  // namespace
}  // namespace vorna::tindra
