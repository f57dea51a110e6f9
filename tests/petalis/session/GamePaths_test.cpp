// The game's paths: the fixed ones, the players' files under the profiles folder, the two
// values read from data files again and again until they are found, then kept, and the
// find-pairs layouts in a folder given by path.
#include "petalis/session/GamePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "petalis/session/PlayerFile.h"
#include "petalis/session/PropertyFiles.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;

TEST(GamePaths, FixedPathsAndThePlayersFilesUnderTheProfilesFolder) {
  set_profiles_dir("/p/profiles");
  EXPECT_EQ(data_dir(), "xml");
  EXPECT_EQ(levels_xml_path(), "xml/levels.xml");
  EXPECT_EQ(music_play_list_path(), "data/music/play_list.txt");
  EXPECT_EQ(users_id_path(), "/p/profiles/users.id");
  EXPECT_EQ(last_logged_user_path(), "/p/profiles/last_logged_user.dat");
  EXPECT_EQ(high_scores_path("survival"), "/p/profiles/survival.hs");
  EXPECT_EQ(default_scores_path("en"), "xml/en/default_scores_en.xml");
  set_profiles_dir("");
}

TEST(GamePaths, PublisherAndLanguageAreReadUntilFoundThenKept) {
  struct Case {
    const char* name;
    const char* file;
    const char* element;  // the file's element holding the attribute
    const char* attribute;
    std::function<std::string()> read;
  };
  const Case cases[] = {
      {"publisher", "xml/publisher.xml", "path", "folder", [] { return publisher_folder(); }},
      {"language", "xml/language_id.xml", "language", "lang", [] { return language_id(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    testing_support::ScopedCurrentFolder in(dir.path());
    forget_found_paths();
    auto write = [&](const std::string& element, const std::string& value) {
      dir.write(c.file, "<root><" + element + " " + c.attribute + "=\"" + value + "\"/></root>");
    };
    EXPECT_EQ(c.read(), "") << "no file";
    write("other", "x");
    EXPECT_EQ(c.read(), "") << "no key";
    write(c.element, "");
    EXPECT_EQ(c.read(), "") << "an empty value";
    write(c.element, "first");
    EXPECT_EQ(c.read(), "first");
    write(c.element, "second");
    EXPECT_EQ(c.read(), "first") << "a found value is kept for the run";
    std::filesystem::remove(dir.file(c.file));
    EXPECT_EQ(c.read(), "first");
    forget_found_paths();
  }
}

}  // namespace
