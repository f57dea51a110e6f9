#pragma once
// The game's language and its two property files.
#include <string>

namespace vorna::petalis {

// The language id in a language file (its attribute "language/@lang"); empty when the file
// cannot be read or lacks it.
std::string read_language_id(const std::string& path);

// The file that names the language of the data set.
inline constexpr const char* kLanguageIdFile = "xml/language_id.xml";

// The language id of the run, from "xml/language_id.xml": empty while the file or the key is
// missing; the file is read again on each call until an id is found, which is then kept.
const std::string& language_id();
// Forgets the id language_id found (tests).
void forget_language_id();

// Loads the language property manager from "xml/" + L + "/properties_" + L + ".xml" for the
// language L, then the common property manager from "xml/properties.xml". A manager that is not
// registered is skipped. With "app/@use_visual_property_holders" on, a copy of a file that an
// earlier run saved on the disk is read before the archive's.
void setup_property_files(const std::string& language);
// The same for the run's language, language_id().
void setup_property_files();

}  // namespace vorna::petalis
