/*
 * Checks configuration values that register a "node/@attribute" key and a default in the shared
 * app_config or user_config table. Each test calls load, which reads a file, then load_values,
 * which fills every registered value and adds any missing key with its default. load_values
 * returns true when a key was added, so the file should be saved again. Values read 0 or false
 * until load_values runs. A value removes its key from the table when it is destroyed.
 */
#include "vorna/xml/ConfigValue.h"

#include <gtest/gtest.h>

#include <string>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/xml/ToolkitConfig.h"

namespace {

using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::tindra::app_config;
using vorna::tindra::ConfigValueReadOnly;
using vorna::tindra::user_config;
using vorna::tindra::UserConfigValue;

// The saved files start with this declaration and use CRLF line ends.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

TEST(ConfigValue, StartUpWithoutAnApplicationFileWritesEveryKeyWithItsDefault) {
  TempDir dir;
  // The default is set before load_values, which writes it as 0.01f in nine digits,
  // "0.00999999978".
  vorna::tindra::set_update_step_default(0.01f);
  // A missing file makes load return false, and load_values then adds every key.
  EXPECT_FALSE(app_config().load(dir.file("config/config.cfg.xml")));
  EXPECT_TRUE(app_config().load_values());
  ASSERT_TRUE(app_config().save(dir.file("config/config.cfg.xml")));
  // Each node's attributes are written one per line, and the last one closes the element.
  EXPECT_EQ(TempDir::read(dir.file("config/config.cfg.xml")),
            kDeclaration +
                "<root>\r\n"
                "  <app\r\n"
                "    dt=\"0.00999999978\"\r\n"
                "    dt_fixed=\"true\"\r\n"
                "    allow_sleep=\"false\"\r\n"
                "    use_visual_property_holders=\"false\"\r\n"
                "    mouse_hover_time=\"-1\"\r\n"
                "    save_window_pos=\"false\"/>\r\n"
                "  <debug\r\n"
                "    can_edit_text=\"false\"\r\n"
                "    create_path_in_language_xml=\"false\"/>\r\n"
                "</root>\r\n");
  EXPECT_EQ(vorna::tindra::update_step_seconds(), 0.01f);
  EXPECT_TRUE(vorna::tindra::update_step_fixed());
  EXPECT_EQ(vorna::tindra::mouse_hover_time(), -1);
  EXPECT_FALSE(vorna::tindra::save_window_pos_enabled());

  // The next start finds every key and changes nothing.
  ASSERT_TRUE(app_config().load(dir.file("config/config.cfg.xml")));
  EXPECT_FALSE(app_config().load_values());
}

TEST(ConfigValue, AMissingKeyIsAddedAndTheFileRewritten) {
  TempDir dir;
  // The file has every key but app/@dt_fixed. allow_sleep is "1", which also reads as true.
  const std::string path =
      dir.write("config.cfg.xml",
                "<root><app dt=\"0.02\" allow_sleep=\"1\" use_visual_property_holders=\"false\" "
                "mouse_hover_time=\"400\" save_window_pos=\"true\"/>"
                "<debug can_edit_text=\"true\" create_path_in_language_xml=\"false\"/></root>");
  ASSERT_TRUE(app_config().load(path));
  EXPECT_TRUE(app_config().load_values());  // "app/@dt_fixed" was missing
  EXPECT_EQ(vorna::tindra::update_step_seconds(), 0.02f);
  EXPECT_TRUE(vorna::tindra::update_step_fixed());
  EXPECT_TRUE(vorna::tindra::allow_sleep_enabled());
  EXPECT_EQ(vorna::tindra::mouse_hover_time(), 400);
  EXPECT_TRUE(vorna::tindra::save_window_pos_enabled());
  // Two values of one key both read the same entry.
  EXPECT_TRUE(vorna::tindra::text_editing_enabled());
  EXPECT_TRUE(vorna::tindra::layout_editor_text_editing_enabled());
  EXPECT_EQ(app_config().find_attribute("app/@dt_fixed")->text(), "true");
  ASSERT_TRUE(app_config().save(path));
  // The added key is written as the last attribute of app.
  EXPECT_NE(TempDir::read(path).find("    dt_fixed=\"true\"/>\r\n"), std::string::npos);
}

TEST(ConfigValue, AMistypedValueUsesItsDefaultInsteadOfFailingEveryStart) {
  TempDir dir;
  LogCapture log;
  // These keys are not in the file as written; the file only holds texts that do not convert.
  ConfigValueReadOnly<int> count("test/@count", 3);
  ConfigValueReadOnly<float> speed("test/@speed", 1.5f);
  ConfigValueReadOnly<bool> flag("test/@flag", true);
  EXPECT_EQ(count.value(), 0);  // 0 until loaded
  ASSERT_TRUE(app_config().load(
      dir.write("c.xml", "<root><test count=\"three\" speed=\"2,5\" flag=\"yes\"/></root>")));
  EXPECT_NO_THROW(app_config().load_values());
  // "three" is not an int and "2,5" is not a float in this syntax, so both fall back to their
  // defaults and each is logged.
  EXPECT_EQ(count.value(), 3);
  EXPECT_EQ(speed.value(), 1.5f);
  EXPECT_FALSE(flag.value());  // any other bool text reads as false, without a warning
  EXPECT_NE(log.text().find("'test/@count' holds \"three\""), std::string::npos);
  EXPECT_NE(log.text().find("'test/@speed' holds \"2,5\""), std::string::npos);
}

TEST(ConfigValue, ADestroyedValueLeavesItsTable) {
  TempDir dir;
  {
    ConfigValueReadOnly<int> gone("test/@gone", 5);
    UserConfigValue<int> gone_too("test/@gone", 5);
  }
  // Loading a missing file and running load_values on both tables would add the key again if the
  // destroyed values were still registered.
  app_config().load(dir.file("missing.xml"));
  user_config().load(dir.file("missing.xml"));
  app_config().load_values();
  user_config().load_values();
  EXPECT_FALSE(app_config().has_key("test/@gone"));
  EXPECT_FALSE(user_config().has_key("test/@gone"));
}

TEST(ConfigValue, UserValuesReadAndWriteTheUserTable) {
  TempDir dir;
  UserConfigValue<float> music("options/@music_volume", 0.85f);
  UserConfigValue<bool> full_screen("options/@full_screen", true);
  UserConfigValue<int> level("options/@level", 4);

  // Before the table is loaded every value reads 0 or false, not its default.
  EXPECT_FALSE(user_config().load(dir.file("missing.xml")));
  EXPECT_EQ(music.get(), 0.0f);
  EXPECT_FALSE(full_screen.get());
  EXPECT_EQ(level.get(), 0);

  EXPECT_TRUE(user_config().load_values());  // always true: the user file is always written
  EXPECT_EQ(music.get(), 0.85f);
  EXPECT_TRUE(full_screen.get());
  EXPECT_EQ(level.get(), 4);

  // set writes into the loaded table, and a bool is stored as "0" here, not as "false".
  full_screen.set(false);  // the key is there: "0"
  music.set(0.5f);
  EXPECT_EQ(user_config().find_attribute("options/@full_screen")->text(), "0");
  ASSERT_TRUE(user_config().save(dir.file("config/config_user.cfg.xml")));

  // Reloading the saved file shows the set values came through the save.
  ASSERT_TRUE(user_config().load(dir.file("config/config_user.cfg.xml")));
  EXPECT_TRUE(user_config().load_values());
  EXPECT_FALSE(full_screen.get());
  EXPECT_EQ(music.get(), 0.5f);
}

TEST(ConfigValue, AMistypedUserValueReadsAsItsDefault) {
  TempDir dir;
  LogCapture log;
  UserConfigValue<int> level("options/@level", 4);
  ASSERT_TRUE(user_config().load(dir.write("u.xml", "<root><options level=\"high\"/></root>")));
  user_config().load_values();
  // The bad text is logged, and get returns the default, not 0.
  EXPECT_EQ(level.get(), 4);
  EXPECT_NE(log.text().find("'options/@level' holds \"high\""), std::string::npos);
  // set replaces the bad text, so get then returns the new value.
  level.set(6);
  EXPECT_EQ(level.get(), 6);
}

}  // namespace
