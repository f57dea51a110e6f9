/*
 * Answers the level file's path: the override set through set_levels_xml_path when it is
 * non-empty, or else the fixed default built on first call.
 */
#include "petalis/board/LevelFilePath.h"

namespace vorna::petalis {
namespace {

std::string& levels_override() {
  static std::string file;
  return file;
}

}  // namespace

const std::string& levels_xml_path() {
  static const std::string path = std::string("xml") + "/levels.xml";
  return levels_override().empty() ? path : levels_override();
}

void set_levels_xml_path(const std::string& file) { levels_override() = file; }

}  // namespace vorna::petalis
