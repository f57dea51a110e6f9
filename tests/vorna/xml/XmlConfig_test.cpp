/*
 * Tests XmlConfig, a table of attribute texts grouped by element path, through saves and loads of
 * real files in a TempDir. XmlConfigDump flattens table() into "path:name=text" lines so a whole
 * table is compared in one assertion. The cases cover the exact saved layout, escaping, the text
 * that set_bool writes, repeated element paths, texts that do not convert, and damaged files. A
 * damaged file is renamed to ".bad", load still answers true and load_values answers true until
 * the readable part is saved and loaded again. Reads and saves that cannot happen answer false and
 * log their reason.
 */
#include "vorna/xml/XmlConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/platform/TempDir.h"
#include "support/vorna/DamagedXml.h"
#include "support/vorna/LogCapture.h"
#include "vorna/xml/XmlFileReader.h"

namespace {

using testing_support::DamagedXml;
using testing_support::DamagedXmlFiles;
using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::tindra::XmlConfig;

const std::string kConfigDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// The table as "path:name=text" lines in table order.
std::vector<std::string> XmlConfigDump(const XmlConfig& config) {
  std::vector<std::string> lines;
  for (const auto& [path, entries] : config.table())
    for (const XmlConfig::Entry& e : entries)
      lines.push_back(path + ":" + e.name + "=" + e.value.text());
  return lines;
}

// The float 0.01f is stored as 0.0099999997764..., written with nine significant digits so it
// reads back as the same float. Paths come out as a, a/b, app, options, not in the order they were
// set.
TEST(XmlConfig, GoldenFileWithNestedKeysAndEscapedValues) {
  TempDir dir;
  XmlConfig config;
  config.set_float("app/@dt", 0.01f);
  config.set_bool("app/@dt_fixed", true);
  config.set_int("options/@music_volume", 80);
  config.set_bool("a/b/@c", false);
  ASSERT_TRUE(config.save(dir.file("config/config.cfg.xml")));
  // Each line ends with CR-LF; the last attribute closes its tag.
  EXPECT_EQ(TempDir::read(dir.file("config/config.cfg.xml")), kConfigDeclaration +
                                                                  "<root>\r\n"
                                                                  "  <a>\r\n"
                                                                  "    <b\r\n"
                                                                  "      c=\"false\"/>\r\n"
                                                                  "  </a>\r\n"
                                                                  "  <app\r\n"
                                                                  "    dt=\"0.00999999978\"\r\n"
                                                                  "    dt_fixed=\"true\"/>\r\n"
                                                                  "  <options\r\n"
                                                                  "    music_volume=\"80\"/>\r\n"
                                                                  "</root>\r\n");

  // A key of several node components reads back as the same key.
  XmlConfig again;
  ASSERT_TRUE(again.load(dir.file("config/config.cfg.xml")));
  EXPECT_EQ(XmlConfigDump(again),
            (std::vector<std::string>{"a/b:c=false", "app:dt=0.00999999978", "app:dt_fixed=true",
                                      "options:music_volume=80"}));
  EXPECT_FALSE(again.load_values());  // nothing registered, nothing recovered
}

TEST(XmlConfig, ValuesWithMarkupCharactersSurviveASaveAndALoad) {
  TempDir dir;
  // The text holds every character XML escapes, a newline, a double space and a two-byte UTF-8 é;
  // the file spells the newline as &cr;, which load turns into "\n". It must stay the same through
  // a save and a second load.
  const std::string text = "say \"hi\" <b> & 'bye'\nnext  line \xC3\xA9";
  XmlConfig config;
  ASSERT_TRUE(config.load(
      dir.write("c.xml",
                "<root><user n=\"say &quot;hi&quot; &lt;b&gt; &amp; &apos;bye&apos;&cr;next  line "
                "\xC3\xA9\"/></root>")));
  ASSERT_NE(config.find_attribute("user/@n"), nullptr);
  ASSERT_EQ(config.find_attribute("user/@n")->text(), text);
  ASSERT_TRUE(config.save(dir.file("c.xml")));
  XmlConfig again;
  ASSERT_TRUE(again.load(dir.file("c.xml")));
  ASSERT_NE(again.find_attribute("user/@n"), nullptr);
  EXPECT_EQ(again.find_attribute("user/@n")->text(), text);
}

// Replacing an attribute changes its text in place: each of the three names ends with one entry
// holding its last value, and the names keep the order they were added in, so speed follows
// volume.
TEST(XmlConfig, SettingABoolWritesTrueWhenAddedAndOneWhenReplaced) {
  XmlConfig config;
  config.set_bool("options/@full_screen", true);
  EXPECT_EQ(config.find_attribute("options/@full_screen")->text(), "true");
  EXPECT_TRUE(config.get_bool("options/@full_screen"));
  config.set_bool("options/@full_screen", true);
  EXPECT_EQ(config.find_attribute("options/@full_screen")->text(), "1");
  EXPECT_TRUE(config.get_bool("options/@full_screen"));
  config.set_bool("options/@full_screen", false);
  EXPECT_EQ(config.find_attribute("options/@full_screen")->text(), "0");
  EXPECT_FALSE(config.get_bool("options/@full_screen"));
  EXPECT_FALSE(config.get_bool("options/@absent"));

  config.set_int("options/@volume", 3);
  config.set_int("options/@volume", -4);
  config.set_float("options/@speed", 0.25f);
  config.set_float("options/@speed", 1.5f);
  EXPECT_EQ(XmlConfigDump(config),
            (std::vector<std::string>{"options:full_screen=0", "options:volume=-4",
                                      "options:speed=1.5"}));
}

// Both <a> elements add to the one path "a", giving x=1, x=2, y=3; <plain/> has no attributes and
// adds nothing, and the nested a gets the path top/a. Lookups take the first x, and only that one
// is saved, so the reload drops x=2.
TEST(XmlConfig, ElementsOfOnePathCollectTheirAttributesAndTheFirstOfANameWins) {
  TempDir dir;
  XmlConfig config;
  ASSERT_TRUE(config.load(dir.write(
      "c.xml", "<root><a x=\"1\"/><plain/><a x=\"2\" y=\"3\"/><top><a z=\"4\"/></top></root>")));
  EXPECT_EQ(XmlConfigDump(config),
            (std::vector<std::string>{"a:x=1", "a:x=2", "a:y=3", "top/a:z=4"}));
  EXPECT_EQ(config.get_int("a/@x", 0), 1);
  EXPECT_TRUE(config.has_key("top/a/@z"));
  EXPECT_FALSE(config.has_key("plain/@x"));
  // Saving keeps the value that lookups find.
  ASSERT_TRUE(config.save(dir.file("c.xml")));
  ASSERT_TRUE(config.load(dir.file("c.xml")));
  EXPECT_EQ(XmlConfigDump(config), (std::vector<std::string>{"a:x=1", "a:y=3", "top/a:z=4"}));
}

// "4x" and "fast" do not convert, so the defaults 12 and 0.5 come back and each key is logged with
// its text; "7" converts to 7.
TEST(XmlConfig, AnUnconvertibleTextCountsAsAbsentAndIsLogged) {
  TempDir dir;
  LogCapture log;
  XmlConfig config;
  ASSERT_TRUE(config.load(dir.write("c.xml", "<root><app n=\"4x\" f=\"fast\" ok=\"7\"/></root>")));
  EXPECT_EQ(config.get_int("app/@n", 12), 12);
  EXPECT_EQ(config.get_float("app/@f", 0.5f), 0.5f);
  EXPECT_EQ(config.get_int("app/@ok", 12), 7);
  const std::string text = log.text();
  EXPECT_NE(text.find("[vorna.config] warning: 'app/@n' holds \"4x\""), std::string::npos) << text;
  EXPECT_NE(text.find("'app/@f' holds \"fast\""), std::string::npos) << text;
  // The text stays in the table, so the file keeps what the user wrote.
  EXPECT_EQ(config.find_attribute("app/@n")->text(), "4x");
}

// A failed load clears the values set before it, so no stale entries remain.
TEST(XmlConfig, AMissingFileLeavesTheTableEmpty) {
  TempDir dir;
  XmlConfig config;
  config.set_int("a/@b", 1);
  EXPECT_FALSE(config.load(dir.file("missing.xml")));
  EXPECT_TRUE(config.table().empty());
}

// Parsing stops at the mismatched </x>: app and b, read before it, stay in the table, while d
// after it is lost. The file is renamed to ".bad" with its bytes unchanged, and load still answers
// true.
TEST(XmlConfig, ADamagedFileIsSetAsideAndItsReadablePartWrittenBack) {
  TempDir dir;
  const std::string damaged = "<root><app a=\"1\"/><b c=\"2\"></x><d e=\"3\"/></root>";
  const std::string path = dir.write("c.xml", damaged);
  XmlConfig config;
  ASSERT_TRUE(config.load(path));
  EXPECT_EQ(XmlConfigDump(config), (std::vector<std::string>{"app:a=1", "b:c=2"}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(TempDir::read(path + ".bad"), damaged);
  EXPECT_TRUE(config.load_values());  // the caller writes the readable part back
}

// Each damaged case has <a x="1"/> readable before the damage; each must log its own reason, keep
// that entry and leave a ".bad" copy. After saving and loading again the file is whole, so
// load_values answers false.
TEST(XmlConfig, EveryKindOfDamageSetsTheFileAsideWithItsReason) {
  for (const DamagedXml& c : DamagedXmlFiles()) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.write("c.xml", c.bytes);
    XmlConfig config;
    ASSERT_TRUE(config.load(path)) << c.what;
    EXPECT_EQ(XmlConfigDump(config), (std::vector<std::string>{"a:x=1"})) << c.what;
    EXPECT_EQ(TempDir::read(path + ".bad"), c.bytes) << c.what;
    EXPECT_NE(log.text().find("'" + path + "' is damaged (" + c.reason + ")"), std::string::npos)
        << c.what << "\n"
        << log.text();
    EXPECT_TRUE(config.load_values()) << c.what;
    // What is written back loads whole.
    ASSERT_TRUE(config.save(path)) << c.what;
    ASSERT_TRUE(config.load(path)) << c.what;
    EXPECT_FALSE(config.load_values()) << c.what;
    EXPECT_EQ(XmlConfigDump(config), (std::vector<std::string>{"a:x=1"})) << c.what;
  }
}

// The elements are never closed, so the file ends mid-document and is damaged; each level's
// attribute gives its own path, kMaxXmlDepth - 1 in all. The save writes every element closed, so
// the reload is clean, and the deepest key is "e" repeated kMaxXmlDepth - 1 times, whose v is that
// same count.
TEST(XmlConfig, TheDeepestFileItAcceptsSavesAndLoadsWhole) {
  TempDir dir;
  std::string xml = "<root>";
  for (int i = 1; i < vorna::tindra::kMaxXmlDepth; ++i)
    xml += "<e v=\"" + std::to_string(i) + "\">";
  const std::string path = dir.write("c.xml", xml);  // cut: set aside, then written whole
  XmlConfig config;
  ASSERT_TRUE(config.load(path));
  EXPECT_EQ(config.table().size(), size_t(vorna::tindra::kMaxXmlDepth - 1));
  ASSERT_TRUE(config.save(path));
  ASSERT_TRUE(config.load(path));
  EXPECT_FALSE(config.load_values());
  EXPECT_EQ(config.table().size(), size_t(vorna::tindra::kMaxXmlDepth - 1));
  std::string key;
  for (int i = 1; i < vorna::tindra::kMaxXmlDepth; ++i) key += i == 1 ? "e" : "/e";
  EXPECT_EQ(config.get_int(key + "/@v", 0), vorna::tindra::kMaxXmlDepth - 1);
}

// A directory at the path cannot be read: load answers false, clears the table and logs the
// system's reason, and the directory is not renamed aside.
TEST(XmlConfig, APathThatIsNotAFileFailsToLoadWithALogLine) {
  TempDir dir;
  LogCapture log;
  std::filesystem::create_directory(dir.file("c.xml"));
  XmlConfig config;
  config.set_int("a/@b", 1);
  EXPECT_FALSE(config.load(dir.file("c.xml")));
  EXPECT_TRUE(config.table().empty());
  EXPECT_NE(log.text().find("'" + dir.file("c.xml") + "' cannot be read: Is a directory"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("c.xml")));  // not set aside
}

// A directory at path.tmp stops the temporary file from being made, so the save fails without
// touching the old file, and the log names both paths.
TEST(XmlConfig, AFailedSaveAnswersFalseAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("c.xml", "<root><a b=\"1\"/></root>");
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
  XmlConfig config;
  config.set_int("a/@b", 2);
  {
    LogCapture log;
    EXPECT_FALSE(config.save(path));
    EXPECT_NE(log.text().find("'" + path + "' was not saved: '" + path + ".tmp' cannot be created"),
              std::string::npos)
        << log.text();
  }
  EXPECT_EQ(TempDir::read(path), "<root><a b=\"1\"/></root>");
  // A folder in the way of the file's own folder.
  TempDir other;
  other.write("file", "x");
  // Here "file" is a plain file standing where the folder of c.xml would go, so that folder cannot
  // be made and the save answers false.
  EXPECT_FALSE(config.save(other.file("file/c.xml")));
}

}  // namespace
