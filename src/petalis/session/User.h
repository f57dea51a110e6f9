#pragma once
// A player's profile: the name, the profile folder, the tutorials the player has seen and the
// game modes completed locations unlocked.
//
// Record ("user.dat"): int32 version (written 0, ignored), string name, string folder,
// bool flag, set of strings shown tutorials, set of strings enabled modes.
#include <set>
#include <string>

#include "vorna/stream.h"

namespace vorna::petalis {

class User {
 public:
  User() = default;

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::string& folder() const { return folder_; }
  void set_folder(const std::string& folder) { folder_ = folder; }
  // True for a new user; kept with the record.
  bool flag() const { return flag_; }
  void set_flag(bool flag) { flag_ = flag; }

  // The tutorials this user has seen, by id.
  bool has_shown(const std::string& id) const { return shown_tutorials_.count(id) != 0; }
  void add_shown(const std::string& id) { shown_tutorials_.insert(id); }
  const std::set<std::string>& shown_tutorials() const { return shown_tutorials_; }

  // The game modes unlocked for this user ("survival"); adding answers whether it was new.
  bool enable_mode(const std::string& mode) { return enabled_modes_.insert(mode).second; }
  bool is_mode_enabled(const std::string& mode) const { return enabled_modes_.count(mode) != 0; }
  const std::set<std::string>& enabled_modes() const { return enabled_modes_; }
  // Survival is open when the read-only setting "debug/@survival_always_enabled" (default
  // false) is set or the mode was unlocked.
  bool is_survival_enabled() const;

  // The tutorial id of a local bonus's hint.
  static std::string bonus_hint_id(const std::string& bonus) { return "bonus_hint_" + bonus; }

  void write(io::OStream& out) const;
  // Leaves the user as it was when the stream fails.
  void read(io::IStream& in);

 private:
  std::string name_;
  std::string folder_;
  bool flag_ = true;
  std::set<std::string> shown_tutorials_;
  std::set<std::string> enabled_modes_;
};

}  // namespace vorna::petalis
