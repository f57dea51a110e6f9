#pragma once
// Where the game's level file is: the boards, combs and local bonuses read from it.
#include <string>

namespace vorna::petalis {

// The level file, "xml" + "/levels.xml" in the data folder (the archive, then the disk).
const std::string& levels_xml_path();
// Makes levels_xml_path answer another level file (tests and tools); empty restores the game's.
void set_levels_xml_path(const std::string& file);

}  // namespace vorna::petalis
