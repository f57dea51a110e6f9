/*
 * Builds the paths of the game's data and profile files. The level file, the find-pairs layouts
 * folder and the profiles folder each have a function-local static override that its setter fills
 * and that wins over the default while it is not empty. Every profile path is built on
 * profiles_dir, so one override moves them all.
 */
#include "petalis/GamePaths.h"

#include "lark/AppFolders.h"

namespace vorna::petalis {
namespace {

std::string& profiles_override() {
  static std::string folder;
  return folder;
}

std::string& levels_override() {
  static std::string file;
  return file;
}

std::string& layouts_override() {
  static std::string folder;
  return folder;
}

}  // namespace

const std::string& levels_xml_path() {
  static const std::string path = std::string("xml") + "/levels.xml";
  // An empty override counts as none, so setting "" brings back the default path.
  return levels_override().empty() ? path : levels_override();
}

void set_levels_xml_path(const std::string& file) { levels_override() = file; }

std::string find_pairs_layouts_dir() {
  return layouts_override().empty() ? "data/find_pairs/boards" : layouts_override();
}

void set_find_pairs_layouts_dir(const std::string& folder) { layouts_override() = folder; }

std::string profiles_dir() {
  if (!profiles_override().empty()) return profiles_override();
  // No separator is added here between the app-data folder's text and "profiles".
  return Lark::GetAppDataFolder() + "profiles";
}

void set_profiles_dir(const std::string& folder) { profiles_override() = folder; }

std::string users_id_path() { return profiles_dir() + "/users.id"; }

std::string last_logged_user_path() { return profiles_dir() + "/last_logged_user.dat"; }

std::string high_scores_path(const std::string& name) {
  // For example, the name "player1" gives profiles_dir() + "/player1.hs".
  return profiles_dir() + "/" + name + ".hs";
}

std::string default_scores_path(const std::string& language) {
  return "xml/" + language + "/default_scores_" + language + ".xml";
}

}  // namespace vorna::petalis
