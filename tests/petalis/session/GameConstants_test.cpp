// The tutorial ids a player has seen are kept with the player: recorded ids survive the user
// file, ids never recorded stay unseen, and recording one twice changes nothing.
#include "petalis/session/GameConstants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/platform/TempDir.h"

namespace {

using namespace vorna::petalis;

TEST(TutorialIds, AreDistinctAndTheRecordedOnesSurviveTheUserFile) {
  const std::set<std::string> distinct(tutorial::kAll.begin(), tutorial::kAll.end());
  EXPECT_EQ(distinct.size(), tutorial::kAll.size());

  testing_support::TempDir dir;
  const std::string profiles = dir.path().string() + "/profiles";
  {
    UsersManager users(profiles);
    boost::shared_ptr<User> ann = users.create_user("Ann");
    // Every other id is recorded, one of them twice, plus a bonus hint formed at run time.
    for (size_t i = 0; i < tutorial::kAll.size(); i += 2) ann->add_shown(tutorial::kAll[i]);
    ann->add_shown(tutorial::kAll[0]);
    ann->add_shown(User::bonus_hint_id("flower_bomb"));
    ASSERT_TRUE(users.save_user(*ann));
  }
  UsersManager again(profiles);
  boost::shared_ptr<User> ann = again.get_user("Ann");
  ASSERT_TRUE(ann);
  for (size_t i = 0; i < tutorial::kAll.size(); ++i) {
    SCOPED_TRACE(tutorial::kAll[i]);
    EXPECT_EQ(ann->has_shown(tutorial::kAll[i]), i % 2 == 0);
  }
  EXPECT_TRUE(ann->has_shown(std::string(tutorial::kBonusHintPrefix) + "flower_bomb"));
  EXPECT_EQ(ann->shown_tutorials().size(), tutorial::kAll.size() / 2 + 1);
}

}  // namespace
