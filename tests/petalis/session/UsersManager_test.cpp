// Users: the list, the records, who played last, and what a damaged or hostile file does.
#include "petalis/session/UsersManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "petalis/session/PlayerFile.h"
#include "petalis/session/PlayerNotices.h"
#include "support/platform/FileFaults.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using testing_support::TempDir;
namespace fs = std::filesystem;

class UsersTest : public ::testing::Test {
 protected:
  std::string profiles() const { return dir_.path().string() + "/profiles"; }
  std::string folder(int n) const { return profiles() + "/" + std::to_string(n); }
  std::vector<std::string> names(const UsersManager& users) const {
    std::vector<std::string> out;
    for (const UserEntry& e : users.users()) out.push_back(e.name);
    return out;
  }
  // A list file as the given bytes of data.
  void write_index(const Bytes& data) const {
    dir_.write("profiles/users.id", Bytes().header().append(data).str());
  }

  TempDir dir_;
};

TEST_F(UsersTest, FoldersAreNumberedAndNeverReused) {
  {
    UsersManager users(profiles());
    EXPECT_EQ(users.create_user("Ann")->folder(), folder(0));
    EXPECT_EQ(users.create_user("Bob")->folder(), folder(1));
    EXPECT_EQ(users.folder_counter(), 2);
    users.remove_user("Ann");
    EXPECT_FALSE(fs::exists(folder(0)));
    EXPECT_EQ(users.create_user("Cy")->folder(), folder(2));
    EXPECT_EQ(names(users), (std::vector<std::string>{"Bob", "Cy"}));
  }
  // The list comes back from its file.
  UsersManager again(profiles());
  EXPECT_EQ(names(again), (std::vector<std::string>{"Bob", "Cy"}));
  EXPECT_EQ(again.folder_counter(), 3);
  EXPECT_EQ(again.users()[1].file, folder(2) + "/user.dat");
}

TEST_F(UsersTest, RemovingMovesTheLastEntryIntoThePlace) {
  UsersManager users(profiles());
  for (const char* name : {"A", "B", "C"}) users.create_user(name);
  users.remove_user("A");
  EXPECT_EQ(names(users), (std::vector<std::string>{"C", "B"}));
  users.remove_user("nobody");
  EXPECT_EQ(names(users), (std::vector<std::string>{"C", "B"}));
}

TEST_F(UsersTest, RecordsRoundTripWithSortedSets) {
  UsersManager users(profiles());
  boost::shared_ptr<User> ann = users.create_user("Ann");
  EXPECT_TRUE(ann->flag());
  ann->set_flag(false);
  ann->add_shown("zeta");
  ann->add_shown("alpha");
  ann->enable_mode("survival");
  ASSERT_TRUE(users.save_user(*ann));
  boost::shared_ptr<User> read = UsersManager(profiles()).get_user("Ann");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->flag());
  EXPECT_EQ(read->shown_tutorials(), (std::set<std::string>{"alpha", "zeta"}));
  EXPECT_TRUE(read->is_survival_enabled());
  EXPECT_FALSE(users.get_user("Nobody"));
  User stranger;
  stranger.set_name("Nobody");
  EXPECT_FALSE(users.save_user(stranger));
}

TEST_F(UsersTest, SurvivalNeedsTheModeOrTheSetting) {
  User user;
  EXPECT_FALSE(user.is_survival_enabled());
  EXPECT_TRUE(user.enable_mode("survival"));
  EXPECT_FALSE(user.enable_mode("survival"));
  EXPECT_TRUE(user.is_survival_enabled());
}

// A user created but never saved, or whose record is damaged, comes back fresh in the same
// folder: the entry and the saved games stay, and a damaged record is kept aside.
TEST_F(UsersTest, MissingOrDamagedRecordGivesAFreshUserInTheSameFolder) {
  const struct {
    const char* why;
    bool present;
    std::string record;
  } cases[] = {
      {"never saved", false, ""},
      {"truncated", true, Bytes().header().i32(0).text("Ann").str().substr(0, 28)},
      {"not a stream of a user", true, "hello"},
      {"bytes after the record", true,
       Bytes().header().i32(0).text("Ann").text("x").u8(1).i32(0).i32(0).u8(7).str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    const std::string root = dir.path().string() + "/profiles";
    UsersManager users(root);
    boost::shared_ptr<User> ann = users.create_user("Ann");
    ann->add_shown("first_screen");
    dir.write("profiles/0/adventure.game", "game");
    if (c.present) dir.write("profiles/0/user.dat", c.record);
    boost::shared_ptr<User> again = users.get_user("Ann");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->folder(), root + "/0");
    EXPECT_TRUE(again->shown_tutorials().empty());
    EXPECT_EQ(names(users), std::vector<std::string>{"Ann"});
    EXPECT_TRUE(fs::exists(root + "/0/adventure.game"));
    EXPECT_EQ(fs::exists(root + "/0/user.dat.bad"), c.present);
  }
}

TEST_F(UsersTest, LostListDoesNotHandOutAnotherPlayersFolder) {
  {
    UsersManager users(profiles());
    users.create_user("Ann");
    users.create_user("Bob");
  }
  fs::remove(profiles() + "/users.id");
  UsersManager users(profiles());
  EXPECT_TRUE(users.users().empty());
  EXPECT_EQ(users.create_user("Cy")->folder(), folder(2));
}

// A damaged list is set aside and the players read before the damage are kept, also for the
// next start: the list is written again with them, and the damaged file stays as it was.
TEST_F(UsersTest, DamagedListKeepsWhatWasReadAndIsSetAside) {
  const std::string ann = folder(0);
  const std::string bob = folder(1);
  const std::string list = Bytes()
                               .header()
                               .i32(5)
                               .i32(2)
                               .text("Ann")
                               .text(ann)
                               .text(ann + "/user.dat")
                               .text("Bob")
                               .text(bob)
                               .text(bob + "/user.dat")
                               .str();
  const struct {
    const char* why;
    std::string list;
    std::vector<std::string> kept;
  } cases[] = {
      {"cut inside its second entry", list.substr(0, list.size() - 5), {"Ann"}},
      {"bytes after its end", list + "x", {"Ann", "Bob"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(profiles());
    fs::create_directories(ann);
    fs::create_directories(bob);
    dir_.write("profiles/users.id", c.list);
    for (const char* start : {"first start", "next start"}) {
      SCOPED_TRACE(start);
      UsersManager users(profiles());
      EXPECT_EQ(names(users), c.kept);
      EXPECT_EQ(users.folder_counter(), 5);
      EXPECT_EQ(TempDir::read(profiles() + "/users.id.bad"), c.list);
      EXPECT_FALSE(fs::exists(profiles() + "/users.id.bad.2"));
    }
  }
}

// The list names folders that removing a user deletes: only numbered folders directly in the
// profiles folder, with their own record, are taken. The others are skipped, not dropped: the
// list saved afterwards still holds them as they were.
TEST_F(UsersTest, EntriesOutsideTheProfileFoldersAreSkippedAndKept) {
  TempDir victim;
  victim.write("keep.txt", "precious");
  fs::create_directories(folder(1));
  fs::create_directory_symlink(victim.path(), folder(7));
  const std::string outside = victim.path().string();
  const struct {
    const char* name;
    std::string folder;
    std::string file;
  } entries[] = {
      {"outside", outside, outside + "/user.dat"},
      {"climbs", profiles() + "/1/..", profiles() + "/1/../user.dat"},
      {"named", profiles() + "/abc", profiles() + "/abc/user.dat"},
      {"other file", folder(1), outside + "/keep.txt"},
      {"link", folder(7), folder(7) + "/user.dat"},
      {"relative link", "7", "7/user.dat"},
      {"relative climb", "../1", "../1/user.dat"},
      {"good", folder(1), folder(1) + "/user.dat"},
      {"same folder again", "1", "1/user.dat"},
  };
  Bytes data;
  data.i32(8).i32(int(std::size(entries)));
  for (const auto& e : entries) data.text(e.name).text(e.folder).text(e.file);
  write_index(data);
  UsersManager users(profiles());
  EXPECT_EQ(names(users), std::vector<std::string>{"good"});
  for (const auto& e : entries) users.remove_user(e.name);
  EXPECT_EQ(TempDir::read(victim.path() / "keep.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(folder(7)));
  // "good" went with its folder; the skipped entries are saved as they were read.
  Bytes kept;
  kept.header().i32(8).i32(int(std::size(entries)) - 1);
  for (const auto& e : entries)
    if (std::string(e.name) != "good") kept.text(e.name).text(e.folder).text(e.file);
  EXPECT_EQ(TempDir::read(profiles() + "/users.id"), kept.str());
}

// The list stores folders by their number, so a profiles folder that moves (a renamed home,
// another data folder, a backup restored elsewhere) keeps its users; a list written before,
// with whole paths, is read by the folders' numbers where those folders exist now. An entry
// that cannot be placed is kept, so the first save of the new run does not lose it.
TEST_F(UsersTest, AMovedProfilesFolderKeepsItsUsers) {
  const std::string before = "/home/old-name/.local/share/Kestrova17/Petalis2/profiles";
  const struct {
    const char* why;
    Bytes list;  // the data of users.id as an earlier run wrote it
  } cases[] = {
      {"list with whole paths, written elsewhere", Bytes()
                                                       .i32(3)
                                                       .i32(3)
                                                       .text("Ann")
                                                       .text(before + "/0")
                                                       .text(before + "/0/user.dat")
                                                       .text("Bob")
                                                       .text(before + "/2")
                                                       .text(before + "/2/user.dat")
                                                       .text("Gone")
                                                       .text(before + "/1")
                                                       .text(before + "/1/user.dat")},
      {"list with numbers", Bytes()
                                .i32(3)
                                .i32(3)
                                .text("Ann")
                                .text("0")
                                .text("0/user.dat")
                                .text("Bob")
                                .text("2")
                                .text("2/user.dat")
                                .text("Gone")
                                .text(before + "/1")
                                .text(before + "/1/user.dat")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    const std::string root = dir.path().string() + "/restored/profiles";
    dir.write("restored/profiles/users.id", Bytes().header().append(c.list).str());
    // The folders came along; that of "Gone" did not.
    for (const char* n : {"0", "2"}) {
      User user;
      user.set_name(n == std::string("0") ? "Ann" : "Bob");
      user.add_shown(std::string("seen") + n);
      dir.write("restored/profiles/" + std::string(n) + "/user.dat",
                player_file_bytes([&user](vorna::io::OStream& out) { user.write(out); }));
    }
    {
      UsersManager users(root);
      EXPECT_EQ(names(users), (std::vector<std::string>{"Ann", "Bob"}));
      const boost::shared_ptr<User> bob = users.get_user("Bob");
      ASSERT_TRUE(bob);
      EXPECT_EQ(bob->folder(), root + "/2");
      EXPECT_TRUE(bob->has_shown("seen2"));
      users.create_user("Cy");  // saves the list
      ASSERT_TRUE(users.save_user(*bob));
    }
    EXPECT_EQ(TempDir::read(root + "/users.id"), Bytes()
                                                     .header()
                                                     .i32(4)
                                                     .i32(4)
                                                     .text("Ann")
                                                     .text("0")
                                                     .text("0/user.dat")
                                                     .text("Bob")
                                                     .text("2")
                                                     .text("2/user.dat")
                                                     .text("Cy")
                                                     .text("3")
                                                     .text("3/user.dat")
                                                     .text("Gone")
                                                     .text(before + "/1")
                                                     .text(before + "/1/user.dat")
                                                     .str());
    // Moved again, now with numbers alone; the folder of "Gone" has turned up meanwhile.
    fs::rename(root, dir.path() / "again");
    fs::create_directories(dir.path() / "again/1");
    UsersManager users((dir.path() / "again").string());
    EXPECT_EQ(names(users), (std::vector<std::string>{"Ann", "Bob", "Cy", "Gone"}));
    EXPECT_TRUE(users.get_user("Bob")->has_shown("seen2"));
    EXPECT_EQ(users.get_user("Gone")->folder(), (dir.path() / "again/1").string());
  }
}

// A record that is a symbolic link is never followed, but its user is not lost: the entry stays
// in the list (skipped, with a log line naming the record) and comes back once the record is a
// file.
TEST_F(UsersTest, ARecordThatIsALinkIsSkippedButKeptInTheList) {
  TempDir victim;
  victim.write("user.dat", "someone else's");
  fs::create_directories(folder(1));
  fs::create_directories(folder(2));
  fs::create_symlink(victim.path() / "user.dat", folder(2) + "/user.dat");
  write_index(Bytes()
                  .i32(3)
                  .i32(2)
                  .text("Ann")
                  .text(folder(1))
                  .text(folder(1) + "/user.dat")
                  .text("Bob")
                  .text(folder(2))
                  .text(folder(2) + "/user.dat"));
  {
    testing_support::LogCapture log;
    UsersManager users(profiles());
    EXPECT_EQ(names(users), std::vector<std::string>{"Ann"});
    EXPECT_EQ(users.get_user("Bob"), nullptr);
    EXPECT_NE(log.text().find("'" + folder(2) + "/user.dat'"), std::string::npos) << log.text();
    users.create_user("Cy");  // saves the list
  }
  EXPECT_EQ(TempDir::read(victim.path() / "user.dat"), "someone else's");
  fs::remove(folder(2) + "/user.dat");
  UsersManager users(profiles());
  EXPECT_EQ(names(users), (std::vector<std::string>{"Ann", "Cy", "Bob"}));
  EXPECT_EQ(users.get_user("Bob")->folder(), folder(2));
}

// A list or a record that may not be opened is not damaged: it is left as it is and not
// written over, so the players it names come back once it can be read again (a new run). The
// refusal is injected, as the file's permissions do not stop a test run as root.
TEST_F(UsersTest, FilesThatCannotBeOpenedAreLeftAsTheyAre) {
  {
    UsersManager users(profiles());
    boost::shared_ptr<User> ann = users.create_user("Ann");
    ann->add_shown("seen");
    users.save_user(*ann);
    users.create_user("Bob");
  }
  const std::string list = TempDir::read(profiles() + "/users.id");
  const std::string record = TempDir::read(folder(0) + "/user.dat");
  player_notices().reset();
  {
    auto refused = testing_support::ScopedFileFaults::refusing_open("/users.id");
    UsersManager users(profiles());
    EXPECT_TRUE(users.users().empty());
    EXPECT_EQ(users.create_user("Cy")->folder(), folder(2)) << "the numbers in use stay theirs";
  }
  {
    auto refused = testing_support::ScopedFileFaults::refusing_open(folder(0) + "/user.dat");
    UsersManager users(profiles());
    boost::shared_ptr<User> ann = users.get_user("Ann");
    ASSERT_TRUE(ann);
    EXPECT_FALSE(ann->has_shown("seen"));
    EXPECT_FALSE(users.save_user(*ann));
  }
  EXPECT_EQ(TempDir::read(profiles() + "/users.id"), list);
  EXPECT_EQ(TempDir::read(folder(0) + "/user.dat"), record);
  EXPECT_FALSE(fs::exists(profiles() + "/users.id.bad"));
  EXPECT_FALSE(fs::exists(folder(0) + "/user.dat.bad"));
  const std::vector<PlayerNotice> notes = player_notices().take();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].file, profiles() + "/users.id");
  EXPECT_EQ(notes[1].file, folder(0) + "/user.dat");

  player_notices().reset();  // the next run
  UsersManager users(profiles());
  EXPECT_EQ(names(users), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_TRUE(users.get_user("Ann")->has_shown("seen"));
}

TEST_F(UsersTest, LastUser) {
  UsersManager users(profiles());
  EXPECT_EQ(users.last_user(), "");
  users.set_last_user("Ann");
  EXPECT_EQ(UsersManager(profiles()).last_user(), "Ann");
  dir_.write("profiles/last_logged_user.dat", "vorna::io::Stream\x02");
  EXPECT_EQ(users.last_user(), "");
}

TEST_F(UsersTest, GoldenBytes) {
  UsersManager users(profiles());
  boost::shared_ptr<User> ann = users.create_user("Ann");
  ann->add_shown("b");
  ann->add_shown("a");
  ann->enable_mode("survival");
  users.save_user(*ann);
  users.set_last_user("Ann");
  // The list and the record name the folder by its number.
  const Bytes index = Bytes().header().i32(1).i32(1).text("Ann").text("0").text("0/user.dat");
  EXPECT_EQ(TempDir::read(profiles() + "/users.id"), index.str());
  const Bytes record =
      Bytes().header().i32(0).text("Ann").text("0").u8(1).i32(2).text("a").text("b").i32(1).text(
          "survival");
  EXPECT_EQ(TempDir::read(folder(0) + "/user.dat"), record.str());
  EXPECT_EQ(TempDir::read(profiles() + "/last_logged_user.dat"),
            Bytes().header().text("Ann").str());
}

TEST_F(UsersTest, FailedWriteKeepsTheOldList) {
  UsersManager users(profiles());
  users.create_user("Ann");
  const std::string before = TempDir::read(profiles() + "/users.id");
  // A folder where the temporary file goes makes the write fail.
  fs::create_directories(profiles() + "/users.id.tmp");
  users.create_user("Bob");
  EXPECT_EQ(TempDir::read(profiles() + "/users.id"), before);
}

}  // namespace
