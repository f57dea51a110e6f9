#pragma once
// The player bonuses the game knows (a prototype of each) and the names it has enabled.
//
// Record: int32 version (written 0, ignored); the enabled names: int32 count, then each name.
// The prototypes are not stored.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Bonus.h"

namespace vorna::petalis {

class BonusRegistry {
 public:
  // Registers "cut", "whirl" and "heal_all", in this order.
  BonusRegistry();

  bool has(const std::string& name) const { return prototypes_.count(name) != 0; }
  // The registered instance; none for an unknown name.
  boost::shared_ptr<Bonus> prototype(const std::string& name) const;
  void enable(const std::string& name) { enabled_.insert(name); }
  bool is_enabled(const std::string& name) const { return enabled_.count(name) != 0; }
  bool any_enabled() const { return !enabled_.empty(); }
  const std::set<std::string>& enabled() const { return enabled_; }
  const std::vector<std::string>& names() const { return names_; }

  void write(io::OStream& out) const;
  // Replaces the enabled names; a failed stream leaves them as they were.
  void read(io::IStream& in);

 private:
  void add(const boost::shared_ptr<Bonus>& prototype);

  std::set<std::string> enabled_;
  std::map<std::string, boost::shared_ptr<Bonus>> prototypes_;
  std::vector<std::string> names_;
};

}  // namespace vorna::petalis
