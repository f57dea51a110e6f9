/*
 * Tests the settings store against a private config folder: values written by write_setting must
 * read back through read_setting with type and bytes intact, and the shared text file is checked
 * byte for byte. A key's components become folders under the config folder, and a subkey becomes a
 * section of that folder's settings.ini. Writes go through a sibling .tmp file, so a failed write
 * leaves the old file in place. A file that does not parse, including one cut before its end mark,
 * is moved to a .bad copy and reported through the damage callback.
 */
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform/PlantedLink.h"
#include "support/platform/TempDir.h"

namespace platform {
namespace {

// Packs n into four bytes, lowest first, as the number payload: Number(40) gives byte 40 then
// three zero bytes, and Number(0xFFFFFFFF) gives four 0xFF bytes.
SettingValue Number(uint32_t n) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char((n >> (8 * i)) & 0xFF);
  return SettingValue{kSettingNumber, bytes};
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Each test gets its own empty folder, so the settings file always starts absent.
  void SetUp() override { set_config_folder(temp.path().string()); }
  void TearDown() override { set_config_folder(""); }
  // The key Kestrova17\\Petalis2 lands here, the same mapping that settings_file_path is checked
  // for at the end of this file.
  std::string File() const { return temp.file("Kestrova17/Petalis2/settings.ini"); }

  testing_support::TempDir temp;
};

TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAndExactBytes) {
  // Edge cases for the round trip: both ends of the number range, text with an embedded NUL, empty
  // text, binary holding NUL, a number payload of the wrong size and a type number the store has
  // no name for.
  const SettingValue values[] = {
      Number(0),
      Number(0xFFFFFFFFu),
      SettingValue{kSettingText, std::string("1:30\0", 5)},
      SettingValue{kSettingText, "quote \" back \\ line\nend \xC3\xA9 \xFF"},
      SettingValue{kSettingText, ""},
      SettingValue{kSettingBinary, std::string("\0\x01\xFE", 3)},
      SettingValue{kSettingNumber, "ab"},  // a number of the wrong size keeps its bytes
      SettingValue{77, "odd type"},
  };
  int i = 0;
  for (const SettingValue& v : values) {
    const std::string name = "Value" + std::to_string(i++);
    ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", name, v)) << name;
  }
  i = 0;
  for (const SettingValue& v : values) {
    const std::string name = "Value" + std::to_string(i++);
    // Read back with forward slashes after writing with backslashes, so both separators must name
    // the same file.
    EXPECT_EQ(read_setting("Kestrova17/Petalis2", "", name), v) << name;
  }
  // Numbers are stored as type 4 and a decimal value: Value1 is Number(0xFFFFFFFF) and appears as
  // 4294967295.
  EXPECT_NE(testing_support::TempDir::read(File()).find("\"Value1\" = 4:4294967295\n"),
            std::string::npos);
}

TEST_F(SettingsStoreTest, NamesIgnoreCaseAndSubKeysAreSections) {
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "MusicVolume", Number(85)));
  // Differing only in case, this replaces the value but keeps the first spelling, as the exact
  // file text shows.
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "MUSICVOLUME", Number(40)));
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "Test3D", "RuntimeError",
                            SettingValue{kSettingText, "device lost"}));
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "musicvolume"), Number(40));
  // Subkeys match without case too: test3d finds the Test3D section.
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "test3d", "RuntimeError")->bytes, "device lost");
  // A name inside a section is invisible at the top level and in any other section.
  EXPECT_FALSE(read_setting("Kestrova17\\Petalis2", "", "RuntimeError"));
  EXPECT_FALSE(read_setting("Kestrova17\\Petalis2", "Other", "MusicVolume"));
  // Top-level values come before sections; the versioned header and the end mark frame the file,
  // which the damage tests depend on.
  EXPECT_EQ(testing_support::TempDir::read(File()),
            "; settings 2\n"
            "\"MusicVolume\" = 4:40\n"
            "[\"Test3D\"]\n"
            "\"RuntimeError\" = 1:\"device lost\"\n"
            "; end\n");
}

TEST_F(SettingsStoreTest, RefusesEscapingKeyComponents) {
  // Rejected keys: empty, a parent component, an empty component from a doubled separator, a dot
  // component and a trailing separator; reading them fails too.
  for (const char* key : {"", "..", "a\\..\\b", "a\\\\b", "./a", "a/"}) {
    EXPECT_FALSE(write_setting(key, "", "X", Number(1))) << key;
    EXPECT_FALSE(read_setting(key, "", "X")) << key;
  }
  EXPECT_FALSE(write_setting("A\\B", "..", "X", Number(1)));
  EXPECT_FALSE(write_setting("A\\B", "", "", Number(1)));
  // Nothing appeared beside the temp folder, so no rejected key escaped it.
  EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "X"));
}

TEST_F(SettingsStoreTest, AFailedWriteReportsFailureAndKeepsTheOldFile) {
  // A file stands where the key's folder should be.
  temp.write("Blocked", "not a folder");
  // The key's folder cannot be made, so the write fails without touching the file in its way.
  EXPECT_FALSE(write_setting("Blocked\\Game", "", "X", Number(1)));
  EXPECT_EQ(testing_support::TempDir::read(temp.file("Blocked")), "not a folder");

  // A folder stands where the temporary file should be: the old file stays as it was.
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "Kept", Number(7)));
  const std::string before = testing_support::TempDir::read(File());
  // A folder at the .tmp name makes the temporary file impossible to create, so the write must
  // fail before the real file is replaced.
  std::filesystem::create_directory(File() + ".tmp");
  EXPECT_FALSE(write_setting("Kestrova17\\Petalis2", "", "New", Number(8)));
  EXPECT_EQ(testing_support::TempDir::read(File()), before);
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "Kept"), Number(7));
}

// A link planted at the temporary file does not make the write overwrite its target, nor does
// the settings file become that link.
TEST_F(SettingsStoreTest, ALinkPlantedAtTheTemporaryFileIsNotWrittenThrough) {
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "Kept", Number(7)));
  // The write must still succeed with this link at its .tmp name, keeping both the old and the new
  // value.
  testing_support::PlantedLink link(File() + ".tmp");
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "New", Number(8)));
  EXPECT_TRUE(link.left_alone(File()));
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "Kept"), Number(7));
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "New"), Number(8));
}

TEST_F(SettingsStoreTest, ADamagedFileIsSetAsideAndDefaultsStay) {
  // Bodies that break the format, among them a stray line, a number past 32 bits, an unclosed
  // quote, empty or parent section names, an empty value name, a non-numeric type and text after a
  // closing quote.
  const char* damaged[] = {
      "\"A\" = 4:1\ngarbage\n",
      "\"A\" = 4:99999999999\n",
      "\"A\" = 4:\"open\n",
      "[\"\"]\n",
      "[\"..\"]\n",
      "\"A\" = 3:#0g\n",
      "\"A\" = 1:\"bad \\q\"\n",
      "\"\" = 4:1\n",
      "\"A\" = x:1\n",
      "\"A\" = 1:\"a\"trailing\n",
  };
  for (const char* lines : damaged) {
    // Header and end mark are present, so only the body makes the file damaged.
    const std::string text = "; settings 2\n" + std::string(lines) + "; end\n";
    temp.write("Kestrova17/Petalis2/settings.ini", text);
    EXPECT_FALSE(read_setting("Kestrova17\\Petalis2", "", "A")) << text;
    EXPECT_FALSE(std::filesystem::exists(File())) << text;
    EXPECT_EQ(testing_support::TempDir::read(File() + ".bad"), text);
    // Removing the copy lets the next round's copy take the plain .bad name again.
    std::filesystem::remove(File() + ".bad");
  }
  // The next write starts afresh beside the set-aside file.
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "B", Number(2)));
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "B"), Number(2));
  // Comments, blank lines and CR-LF line ends read.
  temp.write("Kestrova17/Petalis2/settings.ini",
             "; settings 2\r\n; c\r\n\r\n\"A\" = 4:5\r\n; end\r\n");
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "A"), Number(5));
}

// Reports of the store, as the program's log would receive them.
std::vector<std::string>& Reports() {
  // Shared by every SettingsDamageTest; SetUp clears it so each test sees only its own reports.
  static std::vector<std::string> lines;
  return lines;
}

class SettingsDamageTest : public SettingsStoreTest {
 protected:
  // The collector is registered after the base SetUp and removed before the base TearDown, so no
  // report reaches a later test.
  void SetUp() override {
    SettingsStoreTest::SetUp();
    Reports().clear();
    set_settings_damage_report([](std::string_view line) { Reports().emplace_back(line); });
  }
  void TearDown() override {
    set_settings_damage_report(nullptr);
    SettingsStoreTest::TearDown();
  }
};

// A file cut anywhere, also right after a complete value line or inside the first comment, is
// damage: set aside whole and reported, never read as a shorter complete file.
TEST_F(SettingsDamageTest, AFileCutAnywhereIsSetAsideAndReported) {
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "A", Number(1)));
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "Test3D", "B",
                            SettingValue{kSettingText, "device lost"}));
  ASSERT_TRUE(write_setting("Kestrova17\\Petalis2", "", "C", Number(3)));
  const std::string whole = testing_support::TempDir::read(File());
  // cut runs from 0 to one short of the whole size, so the empty file and every prefix, down to
  // one lacking only the final newline, must be refused.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string text = whole.substr(0, cut);
    temp.write("Kestrova17/Petalis2/settings.ini", text);
    Reports().clear();
    EXPECT_FALSE(read_setting("Kestrova17\\Petalis2", "", "A")) << cut;
    EXPECT_FALSE(std::filesystem::exists(File())) << cut;
    EXPECT_EQ(testing_support::TempDir::read(File() + ".bad"), text) << cut;
    // Exactly one report per damaged read, and it names the .bad path.
    ASSERT_EQ(Reports().size(), 1u) << cut;
    EXPECT_NE(Reports()[0].find(File() + ".bad"), std::string::npos) << Reports()[0];
    std::filesystem::remove(File() + ".bad");
  }
  // The uncut file still reads without a report, so the failures above come from the cuts alone.
  temp.write("Kestrova17/Petalis2/settings.ini", whole);
  Reports().clear();
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "C"), Number(3));
  EXPECT_TRUE(Reports().empty());
}

// Files written before the end mark existed load once, and are then rewritten with it.
TEST_F(SettingsDamageTest, AnOlderFileLoadsAndIsRewrittenWithItsEndMark) {
  // An older header without the version and with no end mark is accepted, not treated as damage.
  temp.write("Kestrova17/Petalis2/settings.ini",
             "; settings\n\"MusicVolume\" = 4:85\n[\"Test3D\"]\n\"RuntimeError\" = 1:\"x\"\n");
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "MusicVolume"), Number(85));
  // The read itself rewrote the file in the current form.
  EXPECT_EQ(testing_support::TempDir::read(File()),
            "; settings 2\n\"MusicVolume\" = 4:85\n[\"Test3D\"]\n\"RuntimeError\" = 1:\"x\"\n"
            "; end\n");
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "Test3D", "RuntimeError")->bytes, "x");
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(std::filesystem::exists(File() + ".bad"));
}

// A second damage does not overwrite the copy of the first.
TEST_F(SettingsDamageTest, EachDamageKeepsItsOwnCopy) {
  // Neither text has the end mark, so both are damage.
  const std::string first = "; settings 2\n\"A\" = 4:1\n";
  const std::string second = "; settings 2\n\"A\" = 4:2\n";
  temp.write("Kestrova17/Petalis2/settings.ini", first);
  EXPECT_FALSE(read_setting("Kestrova17\\Petalis2", "", "A"));
  temp.write("Kestrova17/Petalis2/settings.ini", second);
  // The write meets the second damaged file, sets it aside as .bad.2 because .bad is taken, then
  // writes a fresh file.
  EXPECT_TRUE(write_setting("Kestrova17\\Petalis2", "", "A", Number(3)));
  EXPECT_EQ(testing_support::TempDir::read(File() + ".bad"), first);
  EXPECT_EQ(testing_support::TempDir::read(File() + ".bad.2"), second);
  EXPECT_EQ(read_setting("Kestrova17\\Petalis2", "", "A"), Number(3));
  EXPECT_EQ(Reports().size(), 2u);
}

TEST(SettingsFolder, FollowsTheConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied now, because the setenv calls below may invalidate the string getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(config_folder(), "/cfg");
  // The key's backslash becomes a folder separator under the config home.
  EXPECT_EQ(settings_file_path("A\\B"), "/cfg/A/B/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  // A relative config home is not used as given.
  EXPECT_NE(config_folder(), "relative");
  if (saved)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace platform
