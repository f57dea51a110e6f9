/*
 * Checks how ConfigAttribute turns its stored text into numbers and bools, and how assignments
 * turn values back into text. Each number text goes through both the throwing casts and the
 * optional-returning to_int/to_float, and the two paths must agree. Float texts must read back to
 * the same float bit for bit.
 */
#include "vorna/xml/ConfigAttribute.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using vorna::tindra::ConfigAttribute;

// One row of the table: a text, plus what both the int and the float conversions should give for
// it.
struct NumberCase {
  const char* label;
  const char* text;
  std::optional<int> as_int;  // nothing: "Cannot convert value to Int"
  std::optional<float> as_float;
};

// The parameterized suite runs one test per NumberCase row.
class ConfigAttributeNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ConfigAttributeNumbers, ConvertsTheWholeTextOrRaises) {
  const NumberCase& c = GetParam();
  const ConfigAttribute value(c.text);
  // A missing expectation means the cast must throw std::domain_error with exactly this message.
  if (c.as_int) {
    EXPECT_EQ(int(value), *c.as_int);
  } else {
    try {
      (void)int(value);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), "Cannot convert value to Int");
    }
  }
  if (c.as_float) {
    EXPECT_EQ(float(value), *c.as_float);
  } else {
    try {
      (void)float(value);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), "Cannot convert value to float");
    }
  }
  // The optional-returning calls must give nullopt wherever the casts throw, so they are compared
  // with the same expectations.
  EXPECT_EQ(value.to_int(), c.as_int);
  EXPECT_EQ(value.to_float(), c.as_float);
}

// The whole text must parse, so spaces, a trailing letter or a fraction give no int. "2147483648"
// is one past the int maximum, yet 2^31 is exact as a float. The lower limit is written
// -2147483647 - 1 because the literal 2147483648 is not an int, so its negation would not be an
// int either.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigAttributeNumbers,
    testing::Values(NumberCase{"plain", "5", 5, 5.0f},
                    NumberCase{"leading_space", " 5", std::nullopt, std::nullopt},
                    NumberCase{"trailing_space", "5 ", std::nullopt, std::nullopt},
                    NumberCase{"trailing_letter", "5a", std::nullopt, std::nullopt},
                    NumberCase{"minus", "-5", -5, -5.0f}, NumberCase{"plus", "+5", 5, 5.0f},
                    NumberCase{"empty", "", std::nullopt, std::nullopt},
                    NumberCase{"fraction", "0.25", std::nullopt, 0.25f},
                    NumberCase{"exponent", "1e3", std::nullopt, 1000.0f},
                    NumberCase{"int_overflow", "2147483648", std::nullopt, 2147483648.0f},
                    NumberCase{"int_limit", "-2147483648", -2147483647 - 1, -2147483648.0f},
                    NumberCase{"word", "TRUE", std::nullopt, std::nullopt}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The stream's number syntax has no infinity or NaN, and a float out of range does not convert.
TEST(ConfigAttribute, OnlyFiniteFloatTextsConvert) {
  // 1e39 is above the largest float (about 3.4e38), so it is refused just like the infinity and
  // NaN spellings.
  for (const char* text :
       {"inf", "-inf", "+INF", "infinity", "nan", "-nan", "NaN", "nan(1)", "1e39", "-1e39"}) {
    const ConfigAttribute value(text);
    EXPECT_EQ(value.to_float(), std::nullopt) << text;
    EXPECT_THROW((void)float(value), std::domain_error) << text;
  }
}

TEST(ConfigAttribute, TrueOnlyForTrueAndOne) {
  for (const char* text : {"true", "1"}) EXPECT_TRUE(bool(ConfigAttribute(text))) << text;
  for (const char* text : {"TRUE", "True", "yes", "0", "", " true", "2"})
    EXPECT_FALSE(bool(ConfigAttribute(text))) << text;
}

TEST(ConfigAttribute, AssignmentsWriteTheStreamText) {
  ConfigAttribute value;
  EXPECT_EQ((value = true).text(), "true");
  EXPECT_EQ((value = false).text(), "false");
  EXPECT_EQ((value = -17).text(), "-17");
  EXPECT_EQ((value = 0.01f).text(), "0.00999999978");  // nine significant digits
  EXPECT_EQ((value = 0.5f).text(), "0.5");
  EXPECT_EQ((value = 1e-5f).text(), "9.99999975e-06");
  EXPECT_EQ((value = "text").text(), "text");  // a C string is a text, not a bool
  EXPECT_EQ((value = std::string("x y")).text(), "x y");
}

TEST(ConfigAttribute, FloatsReadBackExactly) {
  // Nine significant digits always read back to the same float. 3.4e38f checks a value near the
  // top of the range.
  for (float f : {0.01f, 0.032f, 1.0f / 3.0f, 123456.789f, -1e-7f, 3.4e38f}) {
    ConfigAttribute value;
    value = f;
    EXPECT_EQ(float(value), f) << value.text();
  }
}

}  // namespace
