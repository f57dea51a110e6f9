// The numbers of the skin's texts: stored as decimal wide text under their placeholders and
// shown by the skin's substitution.
#include "petalis/board/TextParams.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using vorna::petalis::set_text_param;
using vorna::tindra::WideSubstitutions;

TEST(TextParams, NumbersAreShownInDecimalAndALaterValueReplacesAnEarlier) {
  struct Case {
    int value;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {0, L"0 left"},
      {-3, L"-3 left"},
      {1000, L"1000 left"},
      {INT_MAX, L"2147483647 left"},
      {INT_MIN, L"-2147483648 left"},
  };
  for (const Case& c : cases) {
    WideSubstitutions params;
    set_text_param(params, L"%left%", c.value);
    EXPECT_EQ(vorna::tindra::substitute(L"%left% left", params), c.shown) << c.value;
  }
  WideSubstitutions params;
  set_text_param(params, L"%total%", 12);
  set_text_param(params, L"%left%", 5);
  set_text_param(params, L"%left%", 4);
  EXPECT_EQ(params.size(), 2u);
  EXPECT_EQ(vorna::tindra::substitute(L"%left% of %total%", params), L"4 of 12");
}

}  // namespace
