/*
 * Tests how the game's property files are read and rewritten at start-up. read_language_id takes
 * the lang attribute of a language element. setup_property_files loads files only through the
 * managers the registry holds. StartUpRun registers the managers, loads the files, reads values
 * through holders and removes the managers again; running it twice shows the rewritten files are
 * stable. The registry is global state: it is set before setup and cleared to null afterwards.
 */
#include "petalis/session/PropertyFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/platform/TempDir.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/properties/ValueUpdater.h"

namespace {

using testing_support::TempDir;
using vorna::tindra::kCommonPropertyManagerId;
using vorna::tindra::kLangPropertyManagerId;
using vorna::tindra::PropertyManagerRegistry;
using vorna::tindra::TindraPropertyHolder;

TEST(PropertyFiles, TheLanguageIdComesFromTheLanguageFile) {
  TempDir dir;
  EXPECT_EQ(vorna::petalis::read_language_id(
                dir.write("language_id.xml", "<root><language lang=\"de\"/></root>")),
            "de");
  // A missing file gives an empty id, and so does a lang attribute on an element not named
  // language.
  EXPECT_EQ(vorna::petalis::read_language_id(dir.file("missing.xml")), "");
  EXPECT_EQ(
      vorna::petalis::read_language_id(dir.write("other.xml", "<root><x lang=\"de\"/></root>")),
      "");
}

// What the start-up does with the property files: the toolkit registers both managers (the
// language one without a file), the game loads the language and common files, screens read
// their settings through holders, and the application releases the managers at exit.
void StartUpRun() {
  PropertyManagerRegistry registry;
  vorna::tindra::set_property_manager_registry(&registry);
  registry.add(kCommonPropertyManagerId, "xml/properties.xml");
  // The language manager gets no file name here; setup_property_files gives it the per-language
  // path, as the fr test below checks.
  registry.add(kLangPropertyManagerId, "");
  vorna::petalis::setup_property_files("en");
  {
    TindraPropertyHolder menu("root/main_menu", false);
    int row_height = 0;
    // The updater receives the stored value, so row_height becomes 24 from the language file
    // instead of the default 30.
    menu.get_int("row_height", 30, vorna::properties::make_value_updater(&row_height));
    EXPECT_EQ(row_height, 24);
    // The file's &amp; and &quot; come back as & and ", and the UTF-8 bytes pass through
    // unchanged.
    EXPECT_EQ(menu.get_value("title", "Main menu"), "Hauptmen\xC3\xBC & \"mehr\"");
    EXPECT_EQ(menu.get_value("position", "0; 0"), "10; 20");  // moved from the common file
    TindraPropertyHolder options("root/options", true);
    // speed is in neither file, so the default is returned, and the common file then holds it as
    // "0.25".
    EXPECT_EQ(options.get_float("speed", 0.25f), 0.25f);
    EXPECT_TRUE(options.get_bool("music", true));
    // The second "item." entry in the list is addressed as item.00002.
    TindraPropertyHolder item("root/list/item.00002", true);
    EXPECT_EQ(item.get_value("v", ""), "b");
  }
  // Both managers are removed and the pointer is cleared, so nothing is left pointing at the local
  // registry.
  registry.remove(kCommonPropertyManagerId);
  registry.remove(kLangPropertyManagerId);
  vorna::tindra::set_property_manager_registry(nullptr);
}

TEST(PropertyFiles, AStartUpRunTwiceLeavesTheSameFiles) {
  TempDir dir;
  dir.write("xml/properties.xml",
            "<root><main_menu position=\"10; 20\"/>"
            "<list><item. v=\"a\"/><item. v=\"b\"/></list></root>");
  dir.write("xml/en/properties_en.xml",
            "<root><main_menu row_height=\"24\" "
            "title=\"Hauptmen\xC3\xBC &amp; &quot;mehr&quot;\"/></root>");
  const testing_support::ScopedCurrentFolder in(dir.path());

  StartUpRun();
  const std::string common = TempDir::read("xml/properties.xml");
  const std::string lang = TempDir::read("xml/en/properties_en.xml");
  EXPECT_EQ(common.find("position"), std::string::npos);  // it moved to the language file
  EXPECT_NE(common.find("speed=\"0.25\""), std::string::npos);
  // Saved attributes follow a CRLF and an indent on their own line.
  EXPECT_NE(common.find("<item.\r\n      v=\"b\""), std::string::npos);
  EXPECT_NE(lang.find("position=\"10; 20\""), std::string::npos);

  // The second run must leave both files exactly as the first run left them.
  StartUpRun();
  EXPECT_EQ(TempDir::read("xml/properties.xml"), common);
  EXPECT_EQ(TempDir::read("xml/en/properties_en.xml"), lang);
}

TEST(PropertyFiles, SetupLoadsOnlyTheManagersThatAreRegistered) {
  TempDir dir;
  dir.write("xml/fr/properties_fr.xml", "<root><a x=\"1\"/></root>");
  const testing_support::ScopedCurrentFolder in(dir.path());
  PropertyManagerRegistry registry;
  vorna::tindra::set_property_manager_registry(&registry);
  registry.add(kLangPropertyManagerId, "");
  vorna::petalis::setup_property_files("fr");
  EXPECT_EQ(vorna::tindra::lang_property_manager()->file_name(), "xml/fr/properties_fr.xml");
  EXPECT_NE(vorna::tindra::lang_property_manager()->find_properties("root/a"), nullptr);
  vorna::tindra::set_property_manager_registry(nullptr);
}

}  // namespace
