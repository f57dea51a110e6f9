/*
 * Checks texts for error codes and that the code kept by set_last_error stays apart from errno.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace {

TEST(PlatformSystemError, TextsAndThreadLocalCode) {
  EXPECT_EQ(platform::error_text(ENOENT), "No such file or directory");
  EXPECT_EQ(platform::error_text(99999), "");
  platform::set_last_error(EACCES);
  EXPECT_EQ(platform::last_error(), EACCES);
  errno = ENOENT;  // unrelated library calls leave the code alone
  EXPECT_EQ(platform::last_error(), EACCES);
  // capture_errno reports errno itself, here ENOENT, not the stored EACCES.
  EXPECT_EQ(platform::capture_errno(), ENOENT);
  platform::set_last_error(0);
}

}  // namespace
