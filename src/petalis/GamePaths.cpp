#include "petalis/GamePaths.h"

namespace vorna::petalis {

const std::string& levels_xml_path() {
  static const std::string path = std::string("xml") + "/levels.xml";
  return path;
}

}  // namespace vorna::petalis
