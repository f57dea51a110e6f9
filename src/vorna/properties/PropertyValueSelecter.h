#pragma once
// Value selecters offer a property editor the allowed texts of a property ("left", "center",
// "right" for an alignment), and the process-wide registry that keeps them by holder path and
// property name. The registry exists only while the in-game property editor wants it: nothing
// creates it by default, so every lookup then answers none and registering is skipped.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace vorna::properties {

class PropertyValueSelecter {
 public:
  virtual ~PropertyValueSelecter() = default;
  // The number of allowed texts.
  virtual int count() const { return 0; }
  // The allowed text at the index, or null outside 0..count() - 1.
  virtual const char* value_name(int index) const {
    (void)index;
    return nullptr;
  }
};

// A fixed list of texts.
class StringListPropertyValueSelecter : public PropertyValueSelecter {
 public:
  explicit StringListPropertyValueSelecter(std::vector<std::string> values)
      : values_(std::move(values)) {}
  int count() const override { return int(values_.size()); }
  const char* value_name(int index) const override;

 private:
  std::vector<std::string> values_;
};

}  // namespace vorna::properties

namespace vorna::tindra {

// "left", "center", "right".
class HorAligmentPropertyValueSelecter : public properties::StringListPropertyValueSelecter {
 public:
  HorAligmentPropertyValueSelecter();
};

// "true", "false".
class BooleanPropertyValueSelecter : public properties::StringListPropertyValueSelecter {
 public:
  BooleanPropertyValueSelecter();
};

class ValueSelecterRegistry {
 public:
  using SelecterPtr = boost::shared_ptr<properties::PropertyValueSelecter>;

  // Stores the selecter under (holder path, property name), replacing an earlier one.
  void add(const std::string& holder_path, const std::string& name, SelecterPtr selecter);
  // The selecter stored under the pair, or null.
  properties::PropertyValueSelecter* find(const std::string& holder_path,
                                          const std::string& name) const;
  void clear() { selecters_.clear(); }

 private:
  std::map<std::pair<std::string, std::string>, SelecterPtr> selecters_;
};

// The registry of the property editor's selecters, or null when the editor does not keep one.
ValueSelecterRegistry* value_selecter_registry();
// Installs the process's registry (owned from now on); null drops it.
void set_value_selecter_registry(std::unique_ptr<ValueSelecterRegistry> registry);

}  // namespace vorna::tindra
