/*
 * Tests for folder helpers: wildcard matching, sorted folder listing, tree and single-folder
 * removal, creating private folders, and the special folders read from XDG-style environment
 * variables and the program's own path. Several tests change HOME, XDG_DATA_HOME, XDG_STATE_HOME,
 * XDG_RUNTIME_DIR and TMPDIR in this process and set each one they rely on before reading it. The
 * crash-state test restores XDG_RUNTIME_DIR to its earlier value at the end. Filesystem tests each
 * work inside their own TempDir.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/SystemError.h"
#include "support/platform/TempDir.h"

namespace {

struct Wildcard {
  const char* name;
  const char* mask;
  bool matches;
};

// Lets gtest print a failing parameter as "name ~ mask" instead of raw bytes.
void PrintTo(const Wildcard& c, std::ostream* os) { *os << c.name << " ~ " << c.mask; }

class PlatformWildcard : public testing::TestWithParam<Wildcard> {};

TEST_P(PlatformWildcard, MatchesLikeWindows) {
  const Wildcard& c = GetParam();
  EXPECT_EQ(platform::matches_wildcard(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformWildcard,
    testing::Values(Wildcard{"board.xml", "*.xml", true}, Wildcard{"board.xml", "*.png", false},
                    Wildcard{"BOARD.XML", "*.xml", true}, Wildcard{"board.xml", "B?ARD.*", true},
                    Wildcard{"board", "*.*", true}, Wildcard{"board", "board.*", true},
                    Wildcard{"boards", "board.*", false}, Wildcard{"", "*", true},
                    Wildcard{"a", "?", true}, Wildcard{"", "?", false}, Wildcard{"ab", "?", false},
                    Wildcard{"\xc3\xa9t\xc3\xa9", "?t?", true},  // one ? per character
                    Wildcard{"a.b.c", "*.c", true}, Wildcard{"abcabd", "*abd", true},
                    Wildcard{"abc", "a*c*", true}, Wildcard{"abc", "a*d", false}));

TEST(PlatformFolders, ListsMatchingEntriesSortedWithoutDots) {
  testing_support::TempDir dir;
  dir.write("b.xml", "12345");
  dir.write("a.xml", "1");
  dir.write("c.png", "");
  std::filesystem::create_directory(dir.path() / "sub.xml");
  // The four entries are two .xml files, one .png and one folder; "." and ".." are not listed.
  auto all = platform::list_folder(dir.file("*"));
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 4u);
  auto xml = platform::list_folder(dir.file("*.xml"));
  ASSERT_TRUE(xml);
  ASSERT_EQ(xml->size(), 3u);
  // Entries come back sorted by name, not in creation order (b.xml was written before a.xml).
  EXPECT_EQ((*xml)[0].name, "a.xml");
  EXPECT_EQ((*xml)[1].name, "b.xml");
  EXPECT_EQ((*xml)[1].size, 5u);
  EXPECT_FALSE((*xml)[1].is_folder);
  EXPECT_EQ((*xml)[2].name, "sub.xml");
  EXPECT_TRUE((*xml)[2].is_folder);
  // A missing folder gives an empty result with ENOENT instead of an empty list.
  EXPECT_FALSE(platform::list_folder(dir.file("missing/*")));
  EXPECT_EQ(platform::last_error(), ENOENT);
}

TEST(PlatformFolders, RemoveTreeNeverFollowsALinkOutOfTheTree) {
  testing_support::TempDir dir;
  dir.write("outside/keep.txt", "precious");
  dir.write("tree/a.txt", "a");
  dir.write("tree/sub/b.txt", "b");
  dir.write("tree/sub/deeper/c.txt", "c");
  auto outside = dir.path() / "outside";
  // The tree holds a link to a folder outside it, a link to a file outside it and a dangling link;
  // only the links may go.
  std::filesystem::create_directory_symlink(outside, dir.path() / "tree/sub/link_to_folder");
  std::filesystem::create_symlink(outside / "keep.txt", dir.path() / "tree/link_to_file");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "tree/dangling");

  // A trailing slash on the tree's path is accepted.
  EXPECT_TRUE(platform::remove_tree(dir.file("tree") + "/"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tree"));
  EXPECT_EQ(testing_support::TempDir::read(outside / "keep.txt"), "precious");
}

TEST(PlatformFolders, RemoveTreeRefusesALinkAsTheTree) {
  testing_support::TempDir dir;
  dir.write("outside/keep.txt", "precious");
  std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "link");
  // With or without a trailing slash, a link given as the tree is refused, and both the link and
  // its target stay.
  EXPECT_FALSE(platform::remove_tree(dir.file("link")));
  EXPECT_FALSE(platform::remove_tree(dir.file("link") + "/"));
  EXPECT_EQ(testing_support::TempDir::read(dir.path() / "outside/keep.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
}

TEST(PlatformFolders, RemoveTreeReportsWhatItCouldNotRemove) {
  // Root ignores folder permissions, so the locked file would be deleted and the test could not
  // fail as it means to.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  testing_support::TempDir dir;
  dir.write("tree/locked/f.txt", "f");
  dir.write("tree/free.txt", "x");
  // Without write permission on locked, f.txt cannot be removed from it.
  std::filesystem::permissions(dir.path() / "tree/locked", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The call reports failure but still removes everything it can, such as free.txt.
  EXPECT_FALSE(platform::remove_tree(dir.file("tree")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tree/free.txt")) << "the walk goes on";
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tree/locked/f.txt"));
}

TEST(PlatformFolders, CreateAndRemoveOneFolder) {
  testing_support::TempDir dir;
  EXPECT_TRUE(platform::create_folder(dir.file("x")));
  // A second create on the same name fails with EEXIST.
  EXPECT_FALSE(platform::create_folder(dir.file("x")));
  EXPECT_EQ(platform::last_error(), EEXIST);
  dir.write("x/f", "");
  // A folder that still holds a file is not removed; it goes once the file is gone.
  EXPECT_FALSE(platform::remove_folder(dir.file("x")));
  std::filesystem::remove(dir.path() / "x/f");
  EXPECT_TRUE(platform::remove_folder(dir.file("x")));
}

// The folders of one user's files: every folder made on the way gets mode 0700, the folders that
// exist stay as they are, and something that is not a folder in the way fails the call.
TEST(PlatformFolders, PrivateFoldersAreMadeForTheUserAlone) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  // home starts with mode 0750 so that the test can tell it was left as it was.
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_TRUE(platform::create_private_folders((home / ".local/share/Kestrova17").string()));
  for (const char* made : {".local", ".local/share", ".local/share/Kestrova17"})
    EXPECT_EQ(mode(home / made), fs::perms::owner_all) << made;
  EXPECT_EQ(mode(home), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // The path exists already and ends in a slash, and the call still succeeds.
  EXPECT_TRUE(platform::create_private_folders((home / ".local/share/").string()))
      << "made already";
  dir.write("home/file", "in the way");
  // A file at the path fails with ENOTDIR; a path below a file and an empty path fail too.
  EXPECT_FALSE(platform::create_private_folders((home / "file").string()));
  EXPECT_EQ(platform::last_error(), ENOTDIR);
  EXPECT_FALSE(platform::create_private_folders((home / "file/below").string()));
  EXPECT_FALSE(platform::create_private_folders(""));
}

TEST(PlatformFolders, SpecialFoldersFollowTheEnvironment) {
  setenv("XDG_DATA_HOME", "/data/home/", 1);
  // The trailing slash is dropped from the variable's value.
  EXPECT_EQ(platform::app_data_folder(), "/data/home");
  // A relative XDG_DATA_HOME is ignored as if unset, so HOME/.local/share is used.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(platform::app_data_folder(), "/home/player/.local/share");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::app_data_folder(), "/home/player/.local/share");
  setenv("TMPDIR", "/var/tmp/", 1);
  // TMPDIR loses its trailing slash; when TMPDIR is unset, /tmp is used.
  EXPECT_EQ(platform::temp_folder(), "/var/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(platform::temp_folder(), "/tmp");
}

// Crash reports go to the user's state folder, under the application's names once it has set
// them; a sub-folder that could climb out of the state folder is refused.
TEST(PlatformFolders, CrashReportsGoToTheStateFolderUnderTheApplicationsNames) {
  setenv("HOME", "/home/player", 1);
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(platform::state_folder(), "/home/player/.local/state");
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  EXPECT_EQ(platform::state_folder(), "/home/player/.local/state");
  setenv("XDG_STATE_HOME", "/state/", 1);
  EXPECT_EQ(platform::state_folder(), "/state");

  // Before any sub-folder is set, the folder is named after the program, here the test binary.
  EXPECT_EQ(platform::crash_folder(), "/state/test_platform") << "the program's name at first";
  struct Case {
    const char* sub;
    bool taken;
    const char* folder;
  };
  const Case cases[] = {
      {"Kestrova17\\Petalis2", true, "/state/Kestrova17/Petalis2"},
      {"Company/Product", true, "/state/Company/Product"},
      {"../Product", false, "/state/Company/Product"},
      {"Company/./Product", false, "/state/Company/Product"},
      {"/etc", false, "/state/Company/Product"},
      {"Company//Product", false, "/state/Company/Product"},
      {"", false, "/state/Company/Product"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(platform::set_crash_subfolder(c.sub), c.taken);
    EXPECT_EQ(platform::crash_folder(), c.folder);
  }
  // XDG_STATE_HOME is unset again so that later tests see the default.
  unsetenv("XDG_STATE_HOME");
}

// Crash states go to the user's private runtime folder when it is one no one else may write
// into, else to a folder of the state folder.
TEST(PlatformFolders, CrashStatesGoToAPrivateFolder) {
  testing_support::TempDir dir;
  // The outer value is saved here and put back at the end.
  const char* outer = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = outer != nullptr ? outer : "";
  setenv("XDG_STATE_HOME", "/state", 1);
  const std::string fallback = "/state/test_platform/crash-states";
  const std::string runtime = dir.file("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::create_directory_symlink(runtime, dir.file("link"));
  struct Case {
    const char* name;
    std::string variable;  // empty: unset
    mode_t mode;
    std::string folder;
  };
  const Case cases[] = {
      {"private", runtime, 0700, runtime},
      {"readable by others", runtime + "/", 0755, runtime},
      {"writable by the group", runtime, 0770, fallback},
      {"writable by anyone", runtime, 0777, fallback},
      {"a link to it", dir.file("link"), 0700, fallback},
      {"relative", "runtime", 0700, fallback},
      {"missing", dir.file("missing"), 0700, fallback},
      {"unset", "", 0700, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is set before each case, so each case sees exactly its own mode.
    chmod(runtime.c_str(), c.mode);
    if (c.variable.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", c.variable.c_str(), 1);
    EXPECT_EQ(platform::crash_state_folder(), c.folder);
  }
  // Mode 0700 is restored so that TempDir can clean up, and the outer variable is put back as it
  // was.
  chmod(runtime.c_str(), 0700);
  if (outer != nullptr)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_STATE_HOME");
}

TEST(PlatformFolders, ProgramFolderHoldsTheProgram) {
  std::string program = platform::program_path();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(std::filesystem::path(program).parent_path().string(), platform::program_folder());
  // program_path names the same file as /proc/self/exe, and program_folder is exactly its parent.
  EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
}

}  // namespace
