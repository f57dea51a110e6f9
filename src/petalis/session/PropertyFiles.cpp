#include "petalis/session/PropertyFiles.h"

#include "platform/File.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/xml/ToolkitConfig.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::petalis {

std::string read_language_id(const std::string& path) {
  tindra::XmlKeyTable table;
  table.load(path);
  return table.get_string("language/@lang", std::string());
}

namespace {

std::string& found_language() {
  static std::string id;
  return id;
}

}  // namespace

const std::string& language_id() {
  std::string& id = found_language();
  if (id.empty()) id = read_language_id(kLanguageIdFile);
  return id;
}

void forget_language_id() { found_language().clear(); }

void setup_property_files() { setup_property_files(language_id()); }

namespace {

// The name a property manager reads and saves its file under. With the developer tools on (the
// layout editor saves its moves this way) the managers save their files to the disk in the
// working folder, but files are looked up in the archive before the disk, so a copy an earlier
// run saved would never be read back: that copy is read by a "./" name, which no archive entry
// has. A player's runs read the archive's file and save nothing.
std::string property_file(const std::string& name) {
  if (!tindra::visual_property_holders_enabled()) return name;
  const std::string on_disk = "./" + name;
  return platform::path_exists(on_disk) ? on_disk : name;
}

}  // namespace

void setup_property_files(const std::string& language) {
  if (tindra::TindraPropertyManager* lang = tindra::lang_property_manager())
    lang->load(property_file("xml/" + language + "/properties_" + language + ".xml"));
  if (tindra::TindraPropertyManager* common = tindra::common_property_manager())
    common->load(property_file("xml/properties.xml"));
}

}  // namespace vorna::petalis
