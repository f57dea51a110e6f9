/*
 * Tests the updaters that turn a property's text into a typed value. Both sends one text through
 * PropertyValueUpdater, which calls a setter with the parsed value, and through ValueUpdater,
 * which stores into a variable and then notifies. The parameterised table lists what each form
 * yields, and a rejected text shows up as no setter call and an untouched variable. The remaining
 * tests cover string setters, updaters without a notification, PropertySimpleUpdater, and setters
 * built from empty functions.
 */
#include "vorna/properties/ValueUpdater.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <boost/function.hpp>

namespace {

using Lark::Color;
using vorna::math::Dimensions2;
using vorna::math::Point2;
using vorna::math::Vector2;
using vorna::properties::make_value_updater;
using vorna::properties::PropertySimpleUpdater;
using vorna::properties::PropertyValueUpdater;
using vorna::properties::ValueUpdater;

// One text given to both forms of an updater of one type: what the setter receives (nothing
// when it is not called) and what the variable holds afterwards (nothing when untouched).
struct UpdateCase {
  const char* label;
  // One of the kInt to kSize instantiations of Both.
  std::function<void(const std::string&, std::string* setter, std::string* variable)> run;
  const char* text;
  // nullopt stands for "not called" in setter and "untouched" in variable.
  std::optional<std::string> setter;
  std::optional<std::string> variable;
};

// Floats print with six decimals through std::to_string, so 0.25 shows as "0.250000".
template <class T>
std::string Show(const T& v) {
  if constexpr (std::is_same_v<T, Color>)
    return std::to_string(v.mRed) + "," + std::to_string(v.mGreen) + "," + std::to_string(v.mBlue) +
           "," + std::to_string(v.mAlpha);
  else if constexpr (std::is_same_v<T, Dimensions2<int>>)
    return std::to_string(v.width) + "x" + std::to_string(v.height);
  else if constexpr (std::is_same_v<T, Point2<int>> || std::is_same_v<T, Vector2<int>>)
    return std::to_string(v.x) + "," + std::to_string(v.y);
  else if constexpr (std::is_same_v<T, bool>)
    return v ? "true" : "false";
  else if constexpr (std::is_same_v<T, std::string>)
    return v;
  else
    return std::to_string(v);
}

// Runs the text through PropertyValueUpdater<SetterArg> and ValueUpdater<T>; "untouched" marks a
// variable the updater did not write.
template <class T, class SetterArg>
void Both(const std::string& text, std::string* setter_out, std::string* variable_out) {
  PropertyValueUpdater<SetterArg> setter([&](SetterArg v) { *setter_out = Show<T>(v); });
  setter.update(text);
  // The variable starts as T{}, so an untouched variable is detected by counting notifications
  // rather than by comparing values.
  T variable{};
  // No notification gives "untouched", one gives the stored value, and more than one gives
  // "twice".
  int notified = 0;
  ValueUpdater<T> updater(&variable, [&] { ++notified; });
  updater.update(text);
  *variable_out = notified == 1 ? Show<T>(variable) : (notified == 0 ? "untouched" : "twice");
}

class ValueUpdaters : public testing::TestWithParam<UpdateCase> {};

TEST_P(ValueUpdaters, ConvertTheTextOrIgnoreIt) {
  const UpdateCase& c = GetParam();
  std::string setter = "not called";
  std::string variable;
  c.run(c.text, &setter, &variable);
  EXPECT_EQ(setter, c.setter.value_or("not called"));
  EXPECT_EQ(variable, c.variable.value_or("untouched"));
}

// Scalar types take the setter argument by value, and the compound types take it by const
// reference.
const auto kInt = &Both<int, int>;
const auto kFloat = &Both<float, float>;
const auto kBool = &Both<bool, bool>;
const auto kColor = &Both<Color, const Color&>;
const auto kPoint = &Both<Point2<int>, const Point2<int>&>;
const auto kVector = &Both<Vector2<int>, const Vector2<int>&>;
const auto kSize = &Both<Dimensions2<int>, const Dimensions2<int>&>;

// An int reads the leading digits after spaces, so "42px" gives 42 and "px42" gives 0. A bool is
// true only for the exact text "true". Colour parts keep their low 8 bits, so -1 becomes 255 and
// 256 becomes 0. With five colour numbers the setter gets the first four but the variable stays
// untouched. Points, vectors and sizes need exactly two numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueUpdaters,
    testing::Values(
        UpdateCase{"int_digits_then_letters", kInt, "42px", "42", "42"},
        UpdateCase{"int_letter_first", kInt, "px42", "0", "0"},
        UpdateCase{"int_signed_spaced", kInt, "  -7", "-7", "-7"},
        UpdateCase{"float_quarter", kFloat, "0.25", "0.250000", "0.250000"},
        UpdateCase{"float_no_number", kFloat, "abc", "0.000000", "0.000000"},
        UpdateCase{"bool_true", kBool, "true", "true", "true"},
        UpdateCase{"bool_capitals", kBool, "TRUE", "false", "false"},
        UpdateCase{"bool_one", kBool, "1", "false", "false"},
        UpdateCase{"color_three", kColor, "255; 128; 0", "255,128,0,255", "255,128,0,255"},
        UpdateCase{"color_four", kColor, "1,2,3,4", "1,2,3,4", "1,2,3,4"},
        UpdateCase{"color_low_bits", kColor, "300; -1; 256; 511", "44,255,0,255", "44,255,0,255"},
        UpdateCase{"color_five", kColor, "1;2;3;4;5", "1,2,3,4", std::nullopt},
        UpdateCase{"color_two", kColor, "1;2", std::nullopt, std::nullopt},
        UpdateCase{"color_empty", kColor, "", std::nullopt, std::nullopt},
        UpdateCase{"point_two", kPoint, "3; 4", "3,4", "3,4"},
        UpdateCase{"point_three", kPoint, "1; 2; 3", std::nullopt, std::nullopt},
        // "10 20": the 2 of 20 is taken as the separator, so the list is (10, 0).
        UpdateCase{"point_space_separated", kPoint, "10 20", "10,0", "10,0"},
        UpdateCase{"point_one", kPoint, "3 4", std::nullopt, std::nullopt},
        UpdateCase{"vector_two", kVector, "-5,6", "-5,6", "-5,6"},
        UpdateCase{"size_two", kSize, "640;480", "640x480", "640x480"},
        UpdateCase{"size_double_separator", kSize, "3;;4", std::nullopt, std::nullopt}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// A string setter receives the text unchanged, including its spaces.
TEST(ValueUpdater, AStringSetterGetsTheTextItself) {
  std::string got;
  PropertyValueUpdater<const std::string&> updater([&](const std::string& v) { got = v; });
  updater.update(" any text ");
  EXPECT_EQ(got, " any text ");
}

// make_value_updater with only a pointer stores the value and notifies nothing. A rejected text
// leaves the variable as it was.
TEST(ValueUpdater, WithoutANotificationItOnlyStores) {
  int value = 0;
  const auto updater = make_value_updater(&value);
  updater->update("12");
  EXPECT_EQ(value, 12);
  Point2<int> point(9, 9);
  make_value_updater(&point)->update("1");  // not two numbers: untouched
  EXPECT_EQ(point, Point2<int>(9, 9));
}

// The text is ignored, and every update call notifies once.
TEST(ValueUpdater, ASimpleUpdaterNotifiesWhateverTheText) {
  int count = 0;
  PropertySimpleUpdater updater([&] { ++count; });
  updater.update("");
  updater.update("anything");
  EXPECT_EQ(count, 2);
}

// An empty setter throws boost::bad_function_call only when it is actually called.
TEST(ValueUpdater, EmptyFunctionsThrowWhenCalled) {
  PropertyValueUpdater<float> setter{PropertyValueUpdater<float>::Setter()};
  EXPECT_THROW(setter.update("0.5"), boost::bad_function_call);
  PropertyValueUpdater<const Color&> color{PropertyValueUpdater<const Color&>::Setter()};
  EXPECT_NO_THROW(color.update("1;2"));  // a text that is not accepted calls nothing
  PropertySimpleUpdater simple{boost::function<void()>()};
  EXPECT_THROW(simple.update("x"), boost::bad_function_call);
}

}  // namespace
