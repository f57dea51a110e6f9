#include "vorna/xml/FileSafety.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lark/data/PakInterface.h"
#include "lark/data/pak_fixture.h"
#include "support/platform/PlantedLink.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace {

using testing_support::TempDir;
using vorna::properties::back_up_file;
using vorna::properties::is_writable_xml_name;
using vorna::properties::set_aside_damaged_file;
namespace fs = std::filesystem;

TEST(FileSafety, WritableNames) {
  // U+FFFD and U+EFBF, near the non-characters in UTF-8, are characters.
  for (const char* name : {"a", "item.", "a.b", "x.00007", "_1", "-", "caf\xC3\xA9", "a:b", "a?",
                           "\xEF\xBF\xBD", "\xEE\xBE\xBF"})
    EXPECT_TRUE(is_writable_xml_name(name)) << name;
  for (const char* name : {"", "a b", "a\tb", "a\nb", "a<b", "a>b", "a&b", "a\"b", "a'b", "a=b",
                           "a/b", "a\\b", "?xml", "!--", "\x7F", "a\xEF\xBF\xBE", "\xEF\xBF\xBFz"})
    EXPECT_FALSE(is_writable_xml_name(name)) << name;
}

// The copy of an earlier damage is the only copy of what was lost then: a second damage gets a
// copy of its own.
TEST(FileSafety, ADamagedFileIsRenamedAsideKeepingAnOlderCopy) {
  TempDir dir;
  const std::string path = dir.write("p.xml", "new damage");
  dir.write("p.xml.bad", "old damage");
  testing_support::LogCapture log;
  EXPECT_TRUE(set_aside_damaged_file(path, "line 1: Illegal Character"));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(TempDir::read(path + ".bad"), "old damage");
  EXPECT_EQ(TempDir::read(path + ".bad.2"), "new damage");
  EXPECT_NE(log.text().find("'" + path + ".bad.2'"), std::string::npos) << log.text();
  EXPECT_FALSE(set_aside_damaged_file(dir.file("missing.xml"), "line 1: Illegal Character"));
}

TEST(FileSafety, ADamagedFileInThePackedArchiveIsLeftAlone) {
  TempDir dir;
  const pak_fixture::ScopedCurrentFolder in(dir.path());
  pak_fixture::WriteArchive(dir, "main.pak",
                            {{"xml\\properties.xml", "<root><a x=\"1\"/><b y=\"2\"></c>"}});
  dir.write("xml/properties.xml", "<root><a x=\"disk\"/></root>");  // not read: the archive wins
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(dir.file("main.pak")));
  vorna::tindra::TindraPropertyManager manager;
  manager.load("xml/properties.xml");
  ASSERT_NE(manager.find_properties("root/a"), nullptr);
  EXPECT_EQ(manager.find_properties("root/a")->own_property("x")->value(), "1");
  EXPECT_EQ(TempDir::read(dir.file("xml/properties.xml")), "<root><a x=\"disk\"/></root>");
  EXPECT_FALSE(fs::exists(dir.file("xml/properties.xml.bad")));
  manager.set_modified(false);
}

TEST(FileSafety, ABackupIsACopyBesideTheFile) {
  TempDir dir;
  EXPECT_TRUE(back_up_file(dir.file("missing.xml")));
  EXPECT_FALSE(fs::exists(dir.file("missing.xml.bak")));
  const std::string path = dir.write("p.xml", "current");
  dir.write("p.xml.bak", "older");
  EXPECT_TRUE(back_up_file(path));
  EXPECT_EQ(TempDir::read(path), "current");
  EXPECT_EQ(TempDir::read(path + ".bak"), "current");
  EXPECT_FALSE(fs::exists(path + ".bak.tmp"));
}

// Links planted at the temporary files of a save and of a backup, and at the backup itself, are
// replaced: their targets keep their bytes and the files written are plain files.
TEST(FileSafety, LinksPlantedAtTheTemporaryFilesAreNotWrittenThrough) {
  TempDir dir;
  const std::string path = dir.write("p.xml", "old");
  {
    testing_support::PlantedLink link(path + ".tmp");
    EXPECT_TRUE(vorna::properties::write_file_replacing(path, "new"));
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_TRUE(link.left_alone(path));
  }
  for (const std::string& planted : {path + ".bak.tmp", path + ".bak"}) {
    SCOPED_TRACE(planted);
    fs::remove(path + ".bak");
    testing_support::PlantedLink link(planted);
    EXPECT_TRUE(back_up_file(path));
    EXPECT_EQ(TempDir::read(path + ".bak"), "new");
    EXPECT_TRUE(link.left_alone(path + ".bak"));
  }
}

}  // namespace
