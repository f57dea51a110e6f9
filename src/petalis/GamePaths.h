#pragma once
// Paths of the game's data files.
#include <string>

namespace vorna::petalis {

// The level file, "xml" + "/levels.xml" in the data folder (the archive, then the disk).
const std::string& levels_xml_path();

}  // namespace vorna::petalis
