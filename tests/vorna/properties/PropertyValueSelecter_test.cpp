// Value selecters and the registry that keeps them by holder path and property name.
#include "vorna/properties/PropertyValueSelecter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

namespace vorna::tindra {
namespace {

// Collects value_name(i) for each index from 0 up to count() - 1, in order.
std::vector<std::string> values_of(const properties::PropertyValueSelecter& s) {
  std::vector<std::string> values;
  for (int i = 0; i < s.count(); ++i) values.emplace_back(s.value_name(i));
  return values;
}

// Out-of-range indices on either side give null, and a plain PropertyValueSelecter lists no
// values.
TEST(PropertyValueSelecter, ListsAnswerTheirTextsInOrderAndNullOutside) {
  const HorAligmentPropertyValueSelecter align;
  EXPECT_EQ(values_of(align), (std::vector<std::string>{"left", "center", "right"}));
  EXPECT_EQ(values_of(BooleanPropertyValueSelecter()), (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(align.value_name(-1), nullptr);
  EXPECT_EQ(align.value_name(3), nullptr);
  EXPECT_EQ(properties::PropertyValueSelecter().count(), 0);
}

// Lookups need both the whole path and the name to match. A second add under the same key replaces
// the first, and clear removes all entries.
TEST(ValueSelecterRegistry, KeepsOneSelecterPerPathAndName) {
  ValueSelecterRegistry registry;
  auto align = boost::make_shared<HorAligmentPropertyValueSelecter>();
  auto other = boost::make_shared<BooleanPropertyValueSelecter>();
  registry.add("root/menu/play", "align", align);
  EXPECT_EQ(registry.find("root/menu/play", "align"), align.get());
  EXPECT_EQ(registry.find("root/menu/play", "auto_resize_by_content"), nullptr);
  EXPECT_EQ(registry.find("root/menu", "align"), nullptr) << "the path must match whole";
  registry.add("root/menu/play", "align", other);
  EXPECT_EQ(registry.find("root/menu/play", "align"), other.get()) << "replaced";
  registry.clear();
  EXPECT_EQ(registry.find("root/menu/play", "align"), nullptr);
}

// The process-wide registry is null until one is installed, and installing null removes it again;
// this test expects no earlier test to have left one installed.
TEST(ValueSelecterRegistry, NoneUntilInstalled) {
  EXPECT_EQ(value_selecter_registry(), nullptr);
  set_value_selecter_registry(std::make_unique<ValueSelecterRegistry>());
  ASSERT_NE(value_selecter_registry(), nullptr);
  set_value_selecter_registry(nullptr);
  EXPECT_EQ(value_selecter_registry(), nullptr);
}

}  // namespace
}  // namespace vorna::tindra
