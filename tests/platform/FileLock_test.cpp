// The lock of a folder itself: one holder at a time, through any path to the folder, let go with
// its holder, whatever lies in the folder.
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/SystemError.h"
#include "support/platform/TempDir.h"

namespace {

using platform::FileLock;
namespace fs = std::filesystem;

// A folder's lock is the folder's, reached through any path to it (a link too), and nothing
// planted in it under the name a lock file would have keeps it from being taken. A folder that
// may only be read is locked as well; a path that is no folder is refused.
TEST(FileLock, AFolderIsLockedItselfWhateverLiesInIt) {
  testing_support::TempDir dir;
  const std::string folder = dir.file("data");
  fs::create_directories(folder);
  const std::string victim = dir.write("victim.txt", "keep");
  fs::create_symlink(victim, folder + "/data.lock");
  ASSERT_EQ(mkfifo((folder + "/pipe.lock").c_str(), 0600), 0);
  fs::create_directories(folder + "/folder.lock");
  fs::create_directory_symlink(folder, dir.file("linked-data"));

  FileLock::Outcome outcome = FileLock::Outcome::failed;
  std::unique_ptr<FileLock> first = FileLock::take_folder(folder, &outcome);
  ASSERT_EQ(outcome, FileLock::Outcome::taken);
  ASSERT_NE(first, nullptr);
  for (const std::string& path : {folder, folder + "/", dir.file("linked-data")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileLock::take_folder(path, &outcome), nullptr);
    EXPECT_EQ(outcome, FileLock::Outcome::held);
  }
  first.reset();
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::unique_ptr<FileLock> read_only = FileLock::take_folder(folder, &outcome);
  EXPECT_EQ(outcome, FileLock::Outcome::taken);
  EXPECT_NE(read_only, nullptr);
  read_only.reset();
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(testing_support::TempDir::read(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(folder + "/data.lock"));

  const struct {
    const char* name;
    std::string path;
    int error;
  } refused[] = {
      {"a file", victim, ENOTDIR},
      {"nothing", dir.file("missing"), ENOENT},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    platform::set_last_error(0);
    outcome = FileLock::Outcome::taken;
    EXPECT_EQ(FileLock::take_folder(c.path, &outcome), nullptr);
    EXPECT_EQ(outcome, FileLock::Outcome::failed);
    EXPECT_EQ(platform::last_error(), c.error);
  }
  EXPECT_FALSE(fs::exists(dir.file("missing")));
}

}  // namespace
