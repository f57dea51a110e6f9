// The players' files under everyday mishaps: a file that may not be opened, a damaged file, a
// save that fails, and what the player is told of each.
#include "petalis/session/PlayerFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "petalis/session/PlayerNotices.h"
#include "support/platform/FileFaults.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;
using testing_support::ScopedFileFaults;
using testing_support::TempDir;
namespace fs = std::filesystem;

class PlayerFileTest : public ::testing::Test {
 protected:
  PlayerFileTest() { player_notices().reset(); }
  ~PlayerFileTest() override { player_notices().reset(); }

  static std::string bytes_of(int value) {
    return player_file_bytes([value](vorna::io::OStream& out) { out << value; });
  }
  static PlayerFileRead read_int(const std::string& path, int* value) {
    return read_player_file(path, "test file", [value](vorna::io::IStream& in) { in >> *value; });
  }
  static bool write_int(const std::string& path, int value) {
    return write_player_file(path, [value](vorna::io::OStream& out) { out << value; });
  }

  TempDir dir_;
};

// Only a file that was read and failed to parse is damaged and set aside. One that exists but
// may not be opened is left where it is, is not written over for the rest of the run, and the
// player is told once, by its name. The refusal is injected (it holds for a run as root too);
// where the test does not run as root, the file's permissions refuse it as well.
TEST_F(PlayerFileTest, OnlyAFileThatWasReadIsTakenAsDamaged) {
  const bool root = geteuid() == 0;
  const struct {
    const char* why;
    std::string bytes;
    bool refused;  // the open is refused by an injected fault
    bool locked;   // the file's permissions allow nothing
    PlayerFileRead result;
  } cases[] = {
      {"cannot be opened (injected)", bytes_of(7), true, false, PlayerFileRead::unreadable},
      {"cannot be opened (permissions)", bytes_of(7), false, true, PlayerFileRead::unreadable},
      {"cut short", bytes_of(7).substr(0, bytes_of(7).size() - 1), false, false,
       PlayerFileRead::damaged},
      {"not a stream", "hello", false, false, PlayerFileRead::damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.locked && root) continue;  // the permissions do not stop root
    player_notices().reset();
    const std::string path = dir_.write("profiles/0/user.dat", c.bytes);
    std::optional<ScopedFileFaults> faults;
    if (c.refused)
      faults.emplace(platform::FileFaults{
          [&path](const std::string& opened, unsigned) { return opened == path ? EACCES : 0; },
          {}});
    if (c.locked) fs::permissions(path, fs::perms::none);
    int value = 0;
    EXPECT_EQ(read_int(path, &value), c.result);
    const bool unreadable = c.result == PlayerFileRead::unreadable;
    // Read again: the file that may not be opened is still there; the damaged one was moved.
    EXPECT_EQ(read_int(path, &value), unreadable ? c.result : PlayerFileRead::missing);
    EXPECT_EQ(write_int(path, 9), !unreadable);
    faults.reset();
    if (c.locked) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    if (unreadable) {
      EXPECT_EQ(TempDir::read(path), c.bytes) << "left as it was";
      EXPECT_FALSE(fs::exists(path + ".bad"));
      EXPECT_FALSE(write_int(path, 9)) << "not written over for the rest of the run";
      const std::vector<PlayerNotice> notes = player_notices().take();
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].kind, PlayerNotice::Kind::unreadable_file);
      EXPECT_EQ(notes[0].file, path);
      EXPECT_EQ(notes[0].reason, "Permission denied");
    } else {
      EXPECT_EQ(TempDir::read(path + ".bad"), c.bytes) << "set aside";
      EXPECT_EQ(TempDir::read(path), bytes_of(9)) << "the next save writes it again";
      EXPECT_FALSE(player_notices().has_notes());
    }
    // The next run tries again.
    player_notices().reset();
    EXPECT_TRUE(write_int(path, 11));
    EXPECT_EQ(read_int(path, &value), PlayerFileRead::loaded);
    EXPECT_EQ(value, 11);
    fs::remove_all(dir_.path() / "profiles");
  }
}

// A save that fails (a full disk, a folder that may not be written) keeps the old file and
// leaves no temporary file; the player is told once in a run, naming the first file and the
// system's reason, however many saves fail after it.
TEST_F(PlayerFileTest, AFailedSaveKeepsTheOldFileAndIsToldOnceARun) {
  const bool root = geteuid() == 0;
  const struct {
    const char* why;
    bool full_disk;  // else the folder may not be written
    const char* reason;
  } cases[] = {
      {"full disk", true, "No space left on device"},
      {"folder that may not be written", false, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.full_disk && root) continue;  // the permissions do not stop root
    player_notices().reset();
    const std::string folder = dir_.file("profiles");
    const std::string table = dir_.write("profiles/adventure.hs", bytes_of(1));
    const std::string list = dir_.write("profiles/users.id", bytes_of(2));
    std::optional<ScopedFileFaults> faults;
    if (c.full_disk)
      faults.emplace(platform::FileFaults{{}, [&folder](const std::string& path) {
                                            return path.rfind(folder, 0) == 0 ? ENOSPC : 0;
                                          }});
    else
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(write_int(table, 5));
    EXPECT_FALSE(write_int(list, 6));
    EXPECT_FALSE(write_int(table, 7));
    faults.reset();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(TempDir::read(table), bytes_of(1));
    EXPECT_EQ(TempDir::read(list), bytes_of(2));
    EXPECT_FALSE(fs::exists(table + ".tmp"));
    const std::vector<PlayerNotice> notes = player_notices().take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, PlayerNotice::Kind::not_saved);
    EXPECT_EQ(notes[0].file, table);
    EXPECT_EQ(notes[0].reason, c.reason);
    EXPECT_TRUE(write_int(table, 8));
    EXPECT_FALSE(player_notices().has_notes());
    fs::remove_all(folder);
  }
}

}  // namespace
