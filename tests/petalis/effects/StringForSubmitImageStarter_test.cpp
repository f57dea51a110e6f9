// The rating word of a combination by its number of cells.
#include "petalis/effects/StringForSubmitImageStarter.h"

#include <gtest/gtest.h>

namespace {

TEST(SubmitRatingWord, ByTheNumberOfCells) {
  const struct {
    int cells;
    const char* word;
  } cases[] = {{1, "more_good"},  {3, "more_good"}, {4, "good"},    {5, "more_good"},
               {6, "more_good"},  {7, "perfect"},   {8, "perfect"}, {9, "excellent"},
               {10, "excellent"}, {11, ""},         {12, ""},       {40, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(vorna::petalis::submit_rating_word(c.cells), c.word) << c.cells;
}

}  // namespace
