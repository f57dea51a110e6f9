/*
 * Checks that a TempDir makes nested folders for a written file and deletes its whole folder when
 * destroyed.
 */
#include <gtest/gtest.h>

#include "support/platform/TempDir.h"

TEST(TempDir, WritesAndRemovesItsFiles) {
  std::filesystem::path where;
  {
    testing_support::TempDir dir;
    where = dir.path();
    dir.write("a/b.txt", "hello");
    EXPECT_EQ(testing_support::TempDir::read(dir.path() / "a/b.txt"), "hello");
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}
