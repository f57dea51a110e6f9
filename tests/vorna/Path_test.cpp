// Paths, folder trees, the folder search, the file finder and text conversion.
#include "vorna/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "support/platform/HeldFile.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

namespace fs = std::filesystem;
namespace om = vorna::open_mode;
using testing_support::TempDir;

struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
  const char* extension;
};

// Both separators split folders, and the last dot starts the extension. A name that starts with a
// dot is all extension, a trailing separator leaves the name empty, and a path at the root gets an
// empty folder.
TEST(SplitPath, FolderNameExtension) {
  const SplitCase cases[] = {
      {"a/b.c/d", "a/b.c", "d", ""},
      {".cfg", "", "", ".cfg"},
      {"C:\\game\\run.exe", "C:\\game", "run", ".exe"},
      {"run.log.ini", "", "run.log", ".ini"},
      {"dir/", "dir", "", ""},
      {"/x.log", "", "x", ".log"},
      {"", "", "", ""},
      {"mixed\\sep/file", "mixed\\sep", "file", ""},
  };
  for (const SplitCase& c : cases) {
    vorna::PathParts p = vorna::split_path(c.path);
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(SplitInts, ReadsIntegersEachFollowedByOneSeparator) {
  // Reading stops at the first text that is not an integer and keeps what came before it; an
  // integer too large for int empties the result.
  struct Case {
    const char* text;
    std::vector<int> ints;
  } cases[] = {
      {"1,2,3", {1, 2, 3}},
      {"1 2 3", {1, 3}},
      {"1,x,3", {1}},
      {"255; 128; 0; 255", {255, 128, 0, 255}},
      {" -4 , +5", {-4, 5}},
      {"", {}},
      {"x", {}},
      {"7", {7}},
      {"99999999999,1", {}},
  };
  // out starts non-empty, so each call shows that it replaces the vector rather than appending to
  // it.
  std::vector<int> out = {42};
  for (const Case& c : cases) {
    vorna::split_ints(out, c.text);
    EXPECT_EQ(out, c.ints) << c.text;
  }
  // A null text empties the output.
  vorna::split_ints(out, nullptr);
  EXPECT_TRUE(out.empty());
}

TEST(PathString, NeverGrowsPast260) {
  // 250 characters leave room for only ten more before the 260 limit.
  vorna::PathString p(std::string(250, 'a').c_str());
  // Seventeen characters are offered and ten kept: "/012345678" brings the size to exactly 260,
  // and the rest is dropped.
  p.append("/0123456789abcdef");
  EXPECT_EQ(p.size(), 260);
  EXPECT_EQ(p.str(), std::string(250, 'a') + "/012345678");
  // The search looks only before the position given, so from size() it finds the '/' at 250, and
  // from 250 it finds nothing.
  EXPECT_EQ(p.find_last_of("/\\", p.size()), 250);
  EXPECT_EQ(p.find_last_of("/\\", 250), -1) << "only before the position";
  // An erase count past the end stops at the end.
  p.erase(250, 1000);
  EXPECT_EQ(p.size(), 250);
  p.assign("abc");
  p.erase(1, 1);
  EXPECT_STREQ(p.c_str(), "ac");
  vorna::PathString q("x");
  q.append(p);
  EXPECT_STREQ(q.c_str(), "xac");
}

TEST(CreateDirectories, CreatesOnlyTheFolderPart) {
  TempDir dir;
  const std::string root = dir.path().string();
  // The last component is a file name unless a separator follows it, so only x and y are made;
  // backslashes work as separators.
  EXPECT_TRUE(vorna::create_directories((root + "\\x\\y\\file.txt").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/x/y"));
  EXPECT_FALSE(fs::exists(root + "/x/y/file.txt"));

  EXPECT_TRUE(vorna::create_directories((root + "/p/q/").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/p/q"));

  // Components are made in order, "." and ".." included, so both a/b and a/c exist afterwards.
  EXPECT_TRUE(vorna::create_directories((root + "/a/./b/../c/f").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/a/b"));
  EXPECT_TRUE(fs::is_directory(root + "/a/c"));

  dir.write("blocker", "a file");
  // A file in the way makes the creation fail.
  EXPECT_FALSE(vorna::create_directories((root + "/blocker/sub/").c_str()));
  // A path of only leading separators and a bare file name both count as success.
  EXPECT_TRUE(vorna::create_directories("//server"));
  EXPECT_TRUE(vorna::create_directories("no_folder_part.txt"));
}

TEST(RemoveDirectoryTree, RemovesTheTreeButNothingALinkPointsTo) {
  TempDir dir;
  dir.write("outside/keep.txt", "precious");
  dir.write("profiles/player/user.dat", "u");
  dir.write("profiles/player/cached/a.snd", "s");
  // A link inside the tree points at a folder outside it.
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "profiles/player/evil");
  // A trailing backslash is accepted; the link is removed as a link, not followed, so keep.txt
  // survives.
  EXPECT_TRUE(vorna::remove_directory_tree((dir.file("profiles/player") + "\\").c_str()));
  EXPECT_FALSE(fs::exists(dir.path() / "profiles/player"));
  // Only the named folder goes; its parent stays.
  EXPECT_TRUE(fs::exists(dir.path() / "profiles"));
  EXPECT_EQ(TempDir::read(dir.path() / "outside/keep.txt"), "precious");

  // An empty path and a missing folder both fail.
  EXPECT_FALSE(vorna::remove_directory_tree(""));
  EXPECT_FALSE(vorna::remove_directory_tree(dir.file("missing").c_str()));
}

// The folder search runs over fixture folders: the program's folder, the data folder
// ($XDG_DATA_HOME) and the temporary folder ($TMPDIR) are placed in a temp folder, each
// present, missing or blocked by a file as a case needs.
enum class Place { missing, folder, file };

struct SearchCase {
  const char* label;
  int mode;
  Place own, program, data, temp;
  bool data_subfolder_exists;
  bool bare_name;      // "game.log" instead of a path into the folder "own"
  const char* opened;  // relative to the fixture root; "./" for the current folder; "" fails
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.label; }

class UsualFolders : public testing::TestWithParam<SearchCase> {
 protected:
  // The search case changes the process's working folder, so it is saved here to be put back.
  void SetUp() override { cwd_ = fs::current_path(); }
  // Restores every process-wide setting a case changes, so later tests see the usual folders.
  void TearDown() override {
    fs::current_path(cwd_);
    platform::set_program_folder("");
    unsetenv("XDG_DATA_HOME");
    unsetenv("TMPDIR");
  }
  // missing makes nothing, folder makes the folder, and file puts a plain file at that name so
  // that no folder can be made there.
  static void make(const TempDir& dir, const char* name, Place p) {
    if (p == Place::folder) fs::create_directories(dir.path() / name);
    if (p == Place::file) dir.write(name, "in the way");
  }
  fs::path cwd_;
};

TEST_P(UsualFolders, TriesThePlacesInOrder) {
  const SearchCase& c = GetParam();
  testing_support::LogCapture log;  // the search logs; keep that out of the build folder
  TempDir dir;
  make(dir, "own", c.own);
  make(dir, "program", c.program);
  make(dir, "data", c.data);
  make(dir, "tmp", c.temp);
  // Only some cases prepare data/game; otherwise a writer must make it.
  if (c.data_subfolder_exists) fs::create_directories(dir.path() / "data/game");
  // For reading, game.log is put in every existing place, so a failed open shows that the search
  // never looked there.
  if (c.mode & om::in) {
    for (const char* where : {"own", "program", "data/game", "tmp"})
      if (fs::is_directory(dir.path() / where)) dir.write(std::string(where) + "/game.log", "x");
  }
  platform::set_program_folder(dir.file("program"));
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  fs::create_directories(dir.path() / "cwd");
  // The current folder is the last fallback, and an empty cwd folder keeps that case apart from
  // the others.
  fs::current_path(dir.path() / "cwd");

  vorna::File file;
  const std::string path = c.bare_name ? "game.log" : dir.file("own/game.log");
  const bool opened = vorna::open_in_usual_folders(file, path.c_str(), c.mode);
  // An empty expected path marks a case where opening must fail.
  EXPECT_EQ(opened, *c.opened != '\0');
  if (!opened) return;
  // "./" stands for the current folder, which the search reports as a relative path.
  const std::string expected = std::string(c.opened) == "./" ? "./game.log" : dir.file(c.opened);
  EXPECT_EQ(file.path(), expected);
}

// Writing cases empty any file they open.
constexpr int kWrite = om::out | om::trunc;
constexpr auto M = Place::missing;
constexpr auto F = Place::folder;
constexpr auto X = Place::file;

// Writing tries the given folder, then the program folder, then a game folder under the data
// folder (made if needed), then the temporary folder, then the current folder, skipping places
// that are missing or blocked. A bare name skips its own folder. Reading a path with a folder
// tries only that folder, and reading a bare name tries only the program folder.
INSTANTIATE_TEST_SUITE_P(
    Order, UsualFolders,
    testing::Values(
        SearchCase{"own_folder_first", kWrite, F, F, F, F, false, false, "own/game.log"},
        SearchCase{"then_program_folder", kWrite, M, F, F, F, false, false, "program/game.log"},
        SearchCase{"then_data_subfolder", kWrite, M, M, F, F, false, false, "data/game/game.log"},
        SearchCase{"existing_data_subfolder_is_used", kWrite, M, M, F, F, true, false,
                   "data/game/game.log"},
        SearchCase{"then_temp_folder", kWrite, M, M, X, F, false, false, "tmp/game.log"},
        SearchCase{"then_current_folder", kWrite, M, M, X, M, false, false, "./"},
        SearchCase{"bare_name_starts_in_program_folder", kWrite, F, F, F, F, false, true,
                   "program/game.log"},
        SearchCase{"reading_tries_own_folder", om::in, F, F, F, F, false, false, "own/game.log"},
        SearchCase{"reading_with_a_folder_tries_nothing_else", om::in, M, F, F, F, true, false, ""},
        SearchCase{"reading_bare_name_in_program_folder", om::in, F, F, F, F, true, true,
                   "program/game.log"},
        SearchCase{"reading_bare_name_stops_after_program_folder", om::in, F, M, F, F, true, true,
                   ""}),
    [](const testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.label); });

TEST(UsualFolderNames, HeldFileGivesTheNextNameExistingFileIsMovedAside) {
  testing_support::LogCapture log;
  TempDir dir;
  const std::string held = dir.write("run.log", "held");
  // Both run.log and run_1.log are held, so neither can be moved aside or reused.
  testing_support::HeldByOtherProcess other(held);
  ASSERT_TRUE(other.held());
  dir.write("run_1.log", "held too");
  testing_support::HeldByOtherProcess other_too(dir.file("run_1.log"));
  ASSERT_TRUE(other_too.held());

  vorna::File file;
  ASSERT_TRUE(vorna::open_in_usual_folders(file, held.c_str(), kWrite));
  // The next free name after the held ones is run_2.log.
  EXPECT_EQ(file.path(), dir.file("run_2.log"));
  EXPECT_EQ(TempDir::read(held), "held");
  // A held file is not moved aside to its .prev name.
  EXPECT_FALSE(fs::exists(dir.file("run.prev.log")));
  // The log line shows the search retried after a held name.
  EXPECT_NE(log.text().find("[] can't create unique file, trying again\n"), std::string::npos);

  vorna::File again;
  // file is still open, so a second search into it fails.
  EXPECT_FALSE(vorna::open_in_usual_folders(file, held.c_str(), kWrite)) << "already open";
  file.close();
  const std::string free_log = dir.write("free.log", "last run");
  // An existing file that nobody holds is moved to its .prev name, and the path itself is reused.
  ASSERT_TRUE(vorna::open_in_usual_folders(again, free_log.c_str(), kWrite));
  EXPECT_EQ(again.path(), free_log);
  EXPECT_EQ(TempDir::read(dir.file("free.prev.log")), "last run");
}

TEST(FileFinder, IteratesAcceptedMatches) {
  TempDir dir;
  dir.write("levels/a.xml", "");
  dir.write("levels/b.xml", "");
  dir.write("levels/c.png", "");
  fs::create_directories(dir.path() / "levels/sub.xml");
  auto names = [&](int flags) {
    std::vector<std::string> out;
    vorna::FileFinder finder(dir.file("levels/*.xml"), flags);
    // Walks from current() to the shared end() sentinel, collecting the full path of each accepted
    // match.
    for (auto e = finder.current(); e != vorna::FileFinder::end(); ++e) out.push_back(e.path());
    return out;
  };
  const std::string base = dir.file("levels/");
  // The *.xml pattern matches both files and the folder sub.xml; the flags choose which kinds are
  // kept, and 3 keeps all three.
  EXPECT_EQ(names(vorna::FileFinder::kFiles),
            (std::vector<std::string>{base + "a.xml", base + "b.xml"}));
  EXPECT_EQ(names(vorna::FileFinder::kFolders), (std::vector<std::string>{base + "sub.xml"}));
  EXPECT_EQ(names(3).size(), 3u);

  vorna::FileFinder none(dir.file("levels/*.ogg"), 3);
  // No match and a missing folder both start at end().
  EXPECT_TRUE(none.current() == vorna::FileFinder::end());
  vorna::FileFinder missing(dir.file("nowhere/*"), 3);
  EXPECT_TRUE(missing.current() == vorna::FileFinder::end());
}

TEST(TextConversion, NarrowAndWide) {
  std::string narrow = "unchanged";
  // An empty input gives -1 and leaves the output alone.
  EXPECT_EQ(vorna::to_narrow(L"", narrow), -1);
  EXPECT_EQ(narrow, "unchanged") << "an empty result leaves the output alone";
  // Returns the bytes written: "Bl" 2, ü 2, "te " 3 and the flower 4, so 11.
  EXPECT_EQ(vorna::to_narrow(L"Bl\u00fcte \U0001F33C", narrow), 11);
  EXPECT_EQ(narrow, "Bl\xc3\xbcte \xf0\x9f\x8c\xbc");
  // Converts only the first 2 characters given.
  EXPECT_EQ(vorna::to_narrow(L"abc", 2, narrow, 1252), 2);
  EXPECT_EQ(narrow, "ab") << "UTF-8 whatever the code page";

  std::wstring wide = L"unchanged";
  EXPECT_EQ(vorna::to_wide("", 0, wide), -1);
  EXPECT_EQ(wide, L"unchanged");
  // A length of -1 reads up to the NUL; the result is 7 wide characters, one per code point with
  // this platform's wchar_t.
  EXPECT_EQ(vorna::to_wide("Bl\xc3\xbcte \xf0\x9f\x8c\xbc", -1, wide), 7);
  EXPECT_EQ(wide, L"Bl\u00fcte \U0001F33C");
}

TEST(SpecialFolders, ComeFromThePlatform) {
  TempDir dir;
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // app_data_path follows XDG_DATA_HOME.
  EXPECT_EQ(vorna::app_data_path().str(), dir.path().string());
  // Folder id 35 resolves to the same data folder here, and 5 to nothing.
  EXPECT_EQ(vorna::special_folder_path(35).str(), dir.path().string());
  EXPECT_TRUE(vorna::special_folder_path(5).empty());
  // An account that never kept data lacks the folder: it is made, for the user alone, never
  // answered as the root or the working folder.
  setenv("XDG_DATA_HOME", dir.file("missing/share").c_str(), 1);
  EXPECT_EQ(vorna::app_data_path().str(), dir.file("missing/share"));
  // The folder that was made has owner-only permissions.
  EXPECT_EQ(fs::status(dir.path() / "missing/share").permissions() & fs::perms::all,
            fs::perms::owner_all);
  dir.write("file", "in the way");
  setenv("XDG_DATA_HOME", dir.file("file/share").c_str(), 1);
  {
    testing_support::LogCapture log;
    // A file blocks the folder, so the result is empty; the capture keeps the logged failure out
    // of the output.
    EXPECT_TRUE(vorna::app_data_path().empty()) << "a folder that cannot be made";
  }
  unsetenv("XDG_DATA_HOME");

  setenv("TMPDIR", "/var/tmp", 1);
  vorna::PathString temp;
  // temp_path appends a separator and returns the length: "/var/tmp/" is 9.
  EXPECT_EQ(vorna::temp_path(temp), 9);
  EXPECT_STREQ(temp.c_str(), "/var/tmp/");
  unsetenv("TMPDIR");

  vorna::PathString module;
  // module_file_path returns a positive length and matches the platform's program path.
  EXPECT_GT(vorna::module_file_path(module), 0);
  EXPECT_EQ(module.str(), platform::program_path());
}

}  // namespace
