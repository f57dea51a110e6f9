#include "vorna/tindra/base/PathManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "support/platform/TempDir.h"
#include "vorna/tindra/base/Language.h"

namespace {

// The paths are computed once per process, so this one test owns the computation. The data
// folder does not exist yet, as on an account that never kept data: it is made, with the
// product's folders, for the user alone.
TEST(PathManager, ComputesThePathsOnceWithTheFirstPostfix) {
  testing_support::TempDir dir;
  setenv("XDG_DATA_HOME", dir.file("data/share").c_str(), 1);
  using vorna::tindra::PathManager;
  PathManager::set_postfix("Kestrova17/Petalis2");
  const std::string user = dir.file("data/share") + "/";
  EXPECT_EQ(PathManager::user_path(), user);
  EXPECT_EQ(PathManager::product_path(), user + "Kestrova17/Petalis2/");
  for (const char* made : {"data", "data/share", "data/share/Kestrova17/Petalis2"}) {
    EXPECT_EQ(
        std::filesystem::status(dir.path() / made).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all)
        << made;
  }
  EXPECT_EQ(PathManager::process_path(), platform::program_folder() + "/");
  EXPECT_EQ(PathManager::product_file_path("profiles/users.id"),
            user + "Kestrova17/Petalis2/profiles/users.id");

  PathManager::set_postfix("Other");
  EXPECT_EQ(PathManager::postfix(), "Other");
  EXPECT_EQ(PathManager::product_path(), user + "Kestrova17/Petalis2/") << "computed once";
  unsetenv("XDG_DATA_HOME");
}

TEST(PathManager, MapsDataPathsToTheLanguageFolder) {
  vorna::tindra::set_language("en");
  struct Case {
    const char* path;
    const char* mapped;
  } cases[] = {
      {"Data/Images/Bg.png", "data/en/images/bg.png"},
      {"data/sounds/click.ogg", "data/en/sounds/click.ogg"},
      {"xml/properties.xml", "xml/properties.xml"},  // no "data": unchanged
      // Only ASCII letters are lowered: UTF-8 and single high bytes stay.
      {"DATA/\xC3\x84/\xC4.PNG", "data/en/\xC3\x84/\xC4.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vorna::tindra::PathManager::resource_local_path(c.path), c.mapped) << c.path;
  vorna::tindra::set_language("");
  EXPECT_EQ(vorna::tindra::language(), "");
}

}  // namespace
