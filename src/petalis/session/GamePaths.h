#pragma once
// Paths of the game's data files and of the players' files.
#include <string>

#include "petalis/board/LevelFilePath.h"

namespace vorna::petalis {

// The data folder, "xml".
const std::string& data_dir();
// The attribute "path/@folder" of data_dir() + "/publisher.xml": the publisher's part of the
// per-user folder. Empty while the file or the key is missing; the file is read again on each
// call until a value is found, which is then kept for the run.
std::string publisher_folder();
// Forgets the values that publisher_folder and language_id found (tests).
void forget_found_paths();
// The music play list, "data/music/play_list.txt".
const std::string& music_play_list_path();

// The level file (levels_xml_path) is the board's: petalis/board/LevelFilePath.h.

// The folder of the find-pairs layout files: "data/find_pairs/boards" below the working
// folder, or the folder set with set_find_pairs_layouts_dir.
std::string find_pairs_layouts_dir();
// Makes find_pairs_layouts_dir answer another folder (tests and tools work in a folder of their
// own without changing the working folder); an empty text restores the game's.
void set_find_pairs_layouts_dir(const std::string& folder);

// The players' folder: the program's application-data folder + "profiles" (no trailing
// separator), or the folder set with set_profiles_dir.
std::string profiles_dir();
// Makes profiles_dir answer the given folder (tests and tools place the players' files in a
// folder of their own); an empty text restores the real one.
void set_profiles_dir(const std::string& folder);
// profiles_dir() + "/users.id": the list of users.
std::string users_id_path();
// profiles_dir() + "/last_logged_user.dat": the name of the user who logged on last.
std::string last_logged_user_path();
// profiles_dir() + "/" + name + ".hs": the high-score table of a game mode.
std::string high_scores_path(const std::string& name);
// "xml/" + language + "/default_scores_" + language + ".xml": the scores a new table starts with.
std::string default_scores_path(const std::string& language);

}  // namespace vorna::petalis
