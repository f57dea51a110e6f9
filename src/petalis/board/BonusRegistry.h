#pragma once
// The player bonuses the game knows and the names it has enabled. This registry knows no
// bonus class yet: every name is unknown to it, and enabling only records the name.
#include <set>
#include <string>

namespace vorna::petalis {

class BonusRegistry {
 public:
  // Whether a player bonus of that name is registered.
  bool has(const std::string& /*name*/) const { return false; }
  void enable(const std::string& name) { enabled_.insert(name); }
  bool is_enabled(const std::string& name) const { return enabled_.count(name) != 0; }
  const std::set<std::string>& enabled() const { return enabled_; }

 private:
  std::set<std::string> enabled_;
};

}  // namespace vorna::petalis
