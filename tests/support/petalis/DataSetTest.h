#pragma once
// The test fixture of the checks that run over the game's own data set, as the build packs it
// into main.pak: the archive published as the process's archive, read from an empty working
// folder so that nothing comes from the disk by accident; the players' files in a folder of
// their own, the built-in level file, no sound, a seeded random stream. make_skins makes the
// main skin and the properties skin the way the game's start-up makes them.
//
// While a test runs, every image, font, text and value the skins are asked for is recorded
// (tindra::set_key_read_recorder); at its end the test fails listing each key the code read
// that the data set lacks, since a key the code needs and the data lacks is a data fault.
// A test that asks for keys on purpose to show they are missing calls expect_missing_keys().
// Every sound the game plays is recorded in place of playing it (set_game_sound_player), and
// the test fails listing each one the data set lacks (as a WAV or an Ogg file).
//
// The data set's folder comes from PETALIS_DATASET_DIR, defined for the test files that use
// this fixture (tools/dataset/CMakeLists.txt); without it every test is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "lark/data/PakFile.h"
#include "lark/data/PakInterface.h"
#include "petalis/board/GameSound.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/PropertyFiles.h"
#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/Random.h"
#include "vorna/tindra/base/Language.h"
#include "vorna/tindra/gui/Skin.h"

namespace testing_support {

#ifdef PETALIS_DATASET_DIR
inline const std::filesystem::path kDataSet = PETALIS_DATASET_DIR;
#else
inline const std::filesystem::path kDataSet;
#endif

// Keys the code asks for knowing they may be absent: a button's input mask (without one the
// whole button takes the pointer), the picture of the name field (without one it paints the
// colours the layout gives it) and the buyers' pictures, which the bouquets panel counts up to
// the first gap (the data check asks for the first one).
inline bool optional_key(const std::string& key) {
  if (key == "root/new_user/edit" || key.rfind("root/buyers/buyer_", 0) == 0) return true;
  const std::string mask = "/input_mask";
  return key.size() > mask.size() && key.compare(key.size() - mask.size(), mask.size(), mask) == 0;
}

// Every key asked for, and of those the ones the data did not hold.
class KeyReads : public vorna::tindra::KeyReadRecorder {
 public:
  void on_read(Kind kind, const std::string& key, bool found) override {
    if (found || optional_key(key)) return;
    static const std::map<Kind, const char*> kinds = {
        {Kind::image, "image"}, {Kind::font, "font"}, {Kind::text, "text"}, {Kind::value, "value"}};
    missing_.insert(key + " (" + kinds.at(kind) + ")");
  }
  const std::set<std::string>& missing() const { return missing_; }
  void clear() { missing_.clear(); }

 private:
  std::set<std::string> missing_;
};

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kDataSet.empty()) GTEST_SKIP() << "the data set is not part of this build";
    const std::filesystem::path archive = kDataSet.parent_path() / "main.pak";
    ASSERT_TRUE(std::filesystem::exists(archive))
        << archive << " is missing: build the target 'dataset'";
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    set_up_ = true;
    previous_recorder_ = vorna::tindra::set_key_read_recorder(&key_reads_);
    ASSERT_TRUE(pak_.AddArchive(archive.string()));
    vorna::petalis::set_profiles_dir(dir_.file("profiles"));
    vorna::petalis::set_levels_xml_path("");
    sound_ = vorna::petalis::set_game_sound_player(
        [this](const std::string& name) { sounds_played_.insert(name); });
    vorna::srand(7);
  }
  void TearDown() override {
    if (!set_up_) return;
    release_skins();
    managers_.reset();
    vorna::tindra::set_key_read_recorder(previous_recorder_);
    vorna::petalis::HighScoresData::release_all();
    vorna::petalis::set_game_sound_player(sound_);
    vorna::petalis::set_profiles_dir("");
    std::filesystem::current_path(previous_dir_);
    std::string listed;
    for (const std::string& key : key_reads_.missing()) listed += "\n  " + key;
    EXPECT_TRUE(!check_keys_ || listed.empty())
        << "keys the code read that the data set lacks:" << listed;
    std::string unheard;
    for (const std::string& name : sounds_played_)
      if (!sound_packed(name)) unheard += "\n  " + name;
    EXPECT_TRUE(unheard.empty()) << "sounds the game played that the data set lacks:" << unheard;
  }

  // The main skin and the properties skin over `resources`, set up as the game's start-up sets
  // them up for an 800 x 600 window, with the groups loaded.
  void make_skins(vorna::tindra::SkinResources* resources,
                  std::initializer_list<const char*> groups) {
    managers_ = std::make_unique<StandardManagers>();
    vorna::petalis::setup_property_files("en");
    vorna::tindra::set_language("en");
    vorna::tindra::set_skin_path("xml/en/skin_en.xml");
    vorna::tindra::set_language_text_path("xml/en/en.xml");
    vorna::tindra::set_resources_path("xml/resource.xml");
    vorna::tindra::set_properties_path("xml/properties.xml");
    vorna::tindra::set_screen_dimensions(800, 600);
    vorna::tindra::create_skin(resources);
    vorna::tindra::create_properties_skin(resources);
    for (const char* group : groups) vorna::tindra::skin()->load_resources(group);
  }
  // Destroys the skins (a test whose skins use resources it owns calls this before releasing
  // them); the end of the test calls it too, and then drops the property managers.
  void release_skins() {
    if (!managers_) return;
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    vorna::tindra::set_language("");
  }
  // For a test that reads keys to show which are missing, and lists them itself.
  void expect_missing_keys() { check_keys_ = false; }

  static bool packed(const std::string& path) {
    ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
    if (!file) return false;
    PakFileClose(file);
    return true;
  }
  // Whether a sound name (a path without its extension) is packed as a WAV or an Ogg file.
  static bool sound_packed(const std::string& name) {
    return head(name + ".wav", 4) == "RIFF" || head(name + ".ogg", 4) == "OggS";
  }
  // The first bytes of a packed file (fewer when it is shorter).
  static std::string head(const std::string& path, size_t n) {
    ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
    if (!file) return {};
    std::string bytes(n, '\0');
    bytes.resize(PakFileRead(bytes.data(), 1, n, file));
    PakFileClose(file);
    return bytes;
  }

  TempDir dir_;
  KeyReads key_reads_;

 private:
  std::filesystem::path previous_dir_;
  PakInterface pak_;
  vorna::petalis::GameSoundPlayer sound_;
  std::set<std::string> sounds_played_;
  vorna::tindra::KeyReadRecorder* previous_recorder_ = nullptr;
  std::unique_ptr<StandardManagers> managers_;
  bool set_up_ = false;
  bool check_keys_ = true;
};

}  // namespace testing_support
