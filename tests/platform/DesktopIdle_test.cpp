// The desktop's idle time where no X11 window system shows the windows (the tests' dummy
// driver): the desktop cannot tell, and says why.
#include "platform/DesktopIdle.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Window.h"

namespace {

TEST(DesktopIdleTest, WithoutAnX11WindowSystemTheDesktopCannotTell) {
  ASSERT_TRUE(platform::init_video());
  ASSERT_FALSE(platform::has_real_video()) << "the tests run on the dummy driver";
  platform::DesktopIdle idle;
  idle.idle_ms = 5;
  idle.saver_enabled = true;
  std::string why;
  EXPECT_FALSE(platform::query_desktop_idle(&idle, &why));
  EXPECT_EQ(why, "no X11 window system (dummy)");
  EXPECT_EQ(idle.idle_ms, 0u) << "no answer left from before";
  EXPECT_FALSE(idle.saver_enabled);
}

}  // namespace
