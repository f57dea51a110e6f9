/*
 * Tests RectanglePropertyHolder, which keeps a position and dimensions under a property path in a
 * property manager: defaults written at construction, stored values kept over defaults, writes
 * reaching value updaters, a move between managers, and registration with a published layout
 * editor. StandardManagers supplies the managers for each test and reads entries back with value,
 * where a missing one reads "(none)".
 */
#include "vorna/tindra/gui/RectanglePropertyHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// The layout editor, published for the object's lifetime.
struct PublishedEditor : TindraVisualHoldersManager {
  // Publishing here and clearing in the destructor tie the editor to this object's scope, so
  // holders made while it lives register with it.
  PublishedEditor() { set_visual_holders_manager(this); }
  ~PublishedEditor() { set_visual_holders_manager(nullptr); }
};

TEST(RectanglePropertyHolder, DefaultsAreStoredAndZeroSizesBecomeFifty) {
  StandardManagers managers;
  // A zero width is stored as 50 while the height 20 is kept; the constructor without sizes stores
  // 50; 50.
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
  // The stored value wins over the (1, 1) default; of its three numbers the first two give (7, 8).
  RectanglePropertyHolder holder("root/panel", {1, 1}, {10, 10}, true);
  EXPECT_EQ(holder.get_position(), math::Point2<int>(7, 8));
  EXPECT_EQ(holder.get_screen_position(), math::Point2<int>(7, 8));

  math::Point2<int> seen;
  // With three numbers stored, seen keeps its default; the later set_position reaches it with (-3,
  // 4).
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
  // Passing the language manager's id moves the entry: it leaves the store that put wrote into and
  // appears in the other, still 11; 12.
  RectanglePropertyHolder holder("root/title", std::string(kLangPropertyManagerId));
  EXPECT_EQ(holder.get_position(), math::Point2<int>(11, 12));
  EXPECT_EQ(StandardManagers::value(false, "root/title", "position"), "11; 12");
  EXPECT_EQ(StandardManagers::value(true, "root/title", "position"), "(none)");
}

TEST(RectanglePropertyHolder, RegistersWithTheLayoutEditorForItsLifetime) {
  StandardManagers managers;
  PublishedEditor editor;
  {
    RectanglePropertyHolder holder("root/a", true);
    RectanglePropertyHolder other("root/b", true);
    // Holders register in construction order; adding one again moves it to the end. Leaving the
    // scope unregisters both, so the list is empty afterwards.
    EXPECT_EQ(editor.holders(), (std::vector<RectanglePropertyHolderBase*>{&holder, &other}));
    editor.add_holder(&holder);
    EXPECT_EQ(editor.holders(), (std::vector<RectanglePropertyHolderBase*>{&other, &holder}))
        << "registered again: on top";
  }
  EXPECT_TRUE(editor.holders().empty());
}

}  // namespace
}  // namespace vorna::tindra
