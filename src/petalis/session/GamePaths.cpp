/*
 * Answers fixed data paths, and per-user paths built on the profiles folder. Three function-local
 * statics hold the two folder overrides and the publisher folder once found. They are created on
 * first use and shared by every call.
 */
#include "petalis/session/GamePaths.h"

#include "lark/AppFolders.h"
#include "petalis/session/PropertyFiles.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::petalis {
namespace {

std::string& profiles_override() {
  static std::string folder;
  return folder;
}

std::string& found_publisher() {
  static std::string folder;
  return folder;
}

std::string& layouts_override() {
  static std::string folder;
  return folder;
}

}  // namespace

const std::string& data_dir() {
  static const std::string dir = "xml";
  return dir;
}

std::string publisher_folder() {
  std::string& found = found_publisher();
  // Only an empty cache leads to a read, so a file whose key holds an empty value is read again on
  // every call.
  if (found.empty()) {
    tindra::XmlKeyTable table;
    if (table.load(data_dir() + "/publisher.xml"))
      found = table.get_string("path/@folder", std::string());
  }
  return found;
}

void forget_found_paths() {
  found_publisher().clear();
  forget_language_id();
}

const std::string& music_play_list_path() {
  static const std::string path = "data/music/play_list.txt";
  return path;
}

std::string find_pairs_layouts_dir() {
  // An override set to an empty text falls back to the game's folder.
  return layouts_override().empty() ? "data/find_pairs/boards" : layouts_override();
}

void set_find_pairs_layouts_dir(const std::string& folder) { layouts_override() = folder; }

std::string profiles_dir() {
  if (!profiles_override().empty()) return profiles_override();
  // No separator is inserted between the application-data folder and "profiles".
  return Lark::GetAppDataFolder() + "profiles";
}

void set_profiles_dir(const std::string& folder) { profiles_override() = folder; }

std::string users_id_path() { return profiles_dir() + "/users.id"; }

std::string last_logged_user_path() { return profiles_dir() + "/last_logged_user.dat"; }

std::string high_scores_path(const std::string& name) {
  return profiles_dir() + "/" + name + ".hs";
}

std::string default_scores_path(const std::string& language) {
  return "xml/" + language + "/default_scores_" + language + ".xml";
}

}  // namespace vorna::petalis
