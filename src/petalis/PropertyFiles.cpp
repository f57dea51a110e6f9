/*
 * Reads the game's language id from xml/language_id.xml under the key language/@lang and keeps it
 * in a function-local static. It then loads that language's property file into the language
 * property manager and the common file into the common one, skipping any manager that is null.
 */
#include "petalis/PropertyFiles.h"

#include "vorna/properties/TindraPropertyManager.h"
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
  // An empty id counts as not read yet, so a file without the key is read again on every call.
  if (id.empty()) id = read_language_id("xml/language_id.xml");
  return id;
}

void forget_language_id() { found_language().clear(); }

void setup_property_files() { setup_property_files(language_id()); }

void setup_property_files(const std::string& language) {
  if (tindra::TindraPropertyManager* lang = tindra::lang_property_manager())
    lang->load("xml/" + language + "/properties_" + language + ".xml");
  if (tindra::TindraPropertyManager* common = tindra::common_property_manager())
    common->load("xml/properties.xml");
}

}  // namespace vorna::petalis
