/*
 * Implements the fixed-list selecters and the process-wide selecter registry. The registry lives
 * in a function-local static pointer that stays empty until set_value_selecter_registry installs
 * one, so value_selecter_registry answers null before that.
 */
#include "vorna/properties/PropertyValueSelecter.h"

namespace vorna::properties {

const char* StringListPropertyValueSelecter::value_name(int index) const {
  // Out-of-range indexes answer null, e.g. index 3 for the three alignment texts; the pointer
  // stays valid only while the selecter lives.
  if (index < 0 || index >= count()) return nullptr;
  return values_[size_t(index)].c_str();
}

}  // namespace vorna::properties

namespace vorna::tindra {

HorAligmentPropertyValueSelecter::HorAligmentPropertyValueSelecter()
    : StringListPropertyValueSelecter({"left", "center", "right"}) {}

BooleanPropertyValueSelecter::BooleanPropertyValueSelecter()
    : StringListPropertyValueSelecter({"true", "false"}) {}

namespace {
std::unique_ptr<ValueSelecterRegistry>& installed_selecter_registry() {
  static std::unique_ptr<ValueSelecterRegistry> registry;
  return registry;
}
}  // namespace

void ValueSelecterRegistry::add(const std::string& holder_path, const std::string& name,
                                SelecterPtr selecter) {
  // Assigning through operator[] replaces any earlier selecter under the same pair and drops this
  // registry's share of it.
  selecters_[{holder_path, name}] = std::move(selecter);
}

properties::PropertyValueSelecter* ValueSelecterRegistry::find(const std::string& holder_path,
                                                               const std::string& name) const {
  const auto it = selecters_.find({holder_path, name});
  return it == selecters_.end() ? nullptr : it->second.get();
}

ValueSelecterRegistry* value_selecter_registry() { return installed_selecter_registry().get(); }

void set_value_selecter_registry(std::unique_ptr<ValueSelecterRegistry> registry) {
  installed_selecter_registry() = std::move(registry);
}

}  // namespace vorna::tindra
