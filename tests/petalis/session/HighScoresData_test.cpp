// High-score tables: placing, cutting, current entries, defaults, the file and its damage.
#include "petalis/session/HighScoresData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "petalis/session/GamePaths.h"
#include "platform/File.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_bytes_fixture.h"

namespace {

using namespace vorna::petalis;
using stream_test::Bytes;
using testing_support::TempDir;
namespace fs = std::filesystem;

class HighScoresTest : public ::testing::Test {
 protected:
  std::string table_path() const { return dir_.file("profiles/adventure.hs"); }
  // load_with never writes this file, so defaults only count in the test that creates it.
  std::string defaults_path() const { return dir_.file("default_scores.xml"); }
  // A table loaded from the file with those entries (points only, named "p<points>").
  void load_with(HighScoresData& table, const std::vector<int>& points) const {
    Bytes data = Bytes().header().i32(int(points.size()));
    // Each entry is a 0 word, the name, the points and a byte that the golden bytes below show is
    // 1 for a current entry.
    for (int p : points) data.i32(0).text("p" + std::to_string(p)).i32(p).u8(0);
    dir_.write("profiles/adventure.hs", data.str());
    // The read goes through load_from, so damage handling and defaults apply as they would for a
    // real table.
    table.load_from(table_path(), defaults_path(), "adventure");
  }
  static std::vector<int> points(const HighScoresData& table) {
    std::vector<int> out;
    for (const HighScoreEntry& e : table.entries()) out.push_back(e.points);
    return out;
  }

  TempDir dir_;
};

TEST_F(HighScoresTest, InsertPlacesAfterEqualScoresAndCutsToTen) {
  const std::vector<int> ten = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
  const struct {
    const char* why;
    std::vector<int> table;
    int points;
    int index;
    std::vector<int> after;
  } cases[] = {
      {"into an empty table", {}, 5, 0, {5}},
      {"after an equal score", {900, 700, 500, 300}, 500, 3, {900, 700, 500, 500, 300}},
      {"below a full table", ten, 5, -1, ten},
      {"equal to the last of a full table", ten, 10, -1, ten},
      {"at the last place", ten, 15, 9, {100, 90, 80, 70, 60, 50, 40, 30, 20, 15}},
      {"at the top", ten, 500, 0, {500, 100, 90, 80, 70, 60, 50, 40, 30, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HighScoresData table;
    load_with(table, c.table);
    // insert returns the place taken, or -1 when the score is not kept.
    EXPECT_EQ(table.insert({"new", c.points, false}), c.index);
    EXPECT_EQ(points(table), c.after);
    if (c.index >= 0) {
      EXPECT_EQ(table.entry(c.index).name, "new");
    }
    // Every insertion is saved.
    HighScoresData again;
    // Even a rejected score rewrites the file, and a second table read from it matches the first.
    again.load_from(table_path(), defaults_path(), "adventure");
    EXPECT_EQ(points(again), c.after);
  }
}

TEST_F(HighScoresTest, CurrentEntryIsReplacedOrdinaryEntriesStay) {
  HighScoresData table;
  load_with(table, {});
  table.insert({"Ann", 300, false});
  table.insert({"Ann", 200, true});
  // Ann's current 200 is replaced by the new current 100 at index 1 instead of being kept as a
  // second entry.
  EXPECT_EQ(table.insert({"Ann", 100, true}), 1);
  EXPECT_EQ(table.size(), 2);
  EXPECT_FALSE(table.entry(0).current);
  EXPECT_TRUE(table.entry(1).current);
  // An ordinary entry also replaces the current one.
  table.insert({"Bob", 50, true});
  // Ann's ordinary 400 goes on top and her current 100 is removed, while Bob's current 50 stays.
  EXPECT_EQ(table.insert({"Ann", 400, false}), 0);
  EXPECT_EQ(points(table), (std::vector<int>{400, 300, 50}));
  // Once Bob's entry is no longer current, his next current score is added instead of replacing
  // it.
  table.clear_current("Bob");
  EXPECT_FALSE(table.entry(2).current);
  table.insert({"Bob", 10, true});
  EXPECT_EQ(points(table), (std::vector<int>{400, 300, 50, 10}));
}

TEST_F(HighScoresTest, FullTableWithCurrentEntryDropsItBeforePlacing) {
  HighScoresData table;
  load_with(table, {100, 90, 80, 70, 60, 50, 40, 30, 20});
  table.insert({"Ann", 10, true});
  // Ann's current 10 is dropped first, so 5 finds room at index 9; without that a full table would
  // refuse it.
  EXPECT_EQ(table.insert({"Ann", 5, false}), 9);
  EXPECT_EQ(table.size(), 10);
}

TEST_F(HighScoresTest, ElevenEntriesAreReadAndCutByTheNextInsert) {
  HighScoresData table;
  load_with(table, {110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  // An eleventh entry in the file is read as is; only the next insert cuts the table to ten.
  EXPECT_EQ(table.size(), 11);
  table.insert({"x", 1, false});
  EXPECT_EQ(table.size(), 10);
}

// Defaults come only from the game's own section: entries missing a name or points are skipped,
// and the rest are sorted by points, so "High" 200 comes before "Low" 10.
TEST_F(HighScoresTest, DefaultsFillAMissingOrDamagedTable) {
  dir_.write("default_scores.xml",
             "<root><scores><adventure>"
             "<a name=\"Low\" points=\"10\"/><b name=\"NoPoints\"/><c points=\"5\"/>"
             "<d name=\"High\" points=\"200\"/>"
             "</adventure><survival><a name=\"S\" points=\"1\"/></survival></scores></root>");
  const struct {
    const char* why;
    bool present;
    std::string file;
  } cases[] = {
      {"missing", false, ""},
      {"truncated", true, Bytes().header().i32(2).i32(0).text("A").str()},
      {"count beyond the data", true, Bytes().header().i32(100000000).str()},
      {"negative count", true, Bytes().header().i32(-5).str()},
      {"bytes after the table", true, Bytes().header().i32(0).u8(1).str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Both files are removed so that each case starts with neither the table nor an earlier .bad
    // copy.
    fs::remove(table_path());
    fs::remove(table_path() + ".bad");
    if (c.present) dir_.write("profiles/adventure.hs", c.file);
    HighScoresData table;
    table.load_from(table_path(), defaults_path(), "adventure");
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.entry(0).name, "High");
    EXPECT_EQ(table.entry(1).points, 10);
    // In each case the table is rebuilt from the defaults and written back.
    EXPECT_TRUE(fs::exists(table_path()));
    if (c.present) {
      // A damaged file is kept byte for byte beside the table as .bad.
      EXPECT_EQ(TempDir::read(table_path() + ".bad"), c.file);
    }
  }
  HighScoresData none;
  // With no table file and no defaults file, the table stays empty.
  none.load_from(table_path() + "x", dir_.file("no_such.xml"), "adventure");
  EXPECT_EQ(none.size(), 0);
}

TEST_F(HighScoresTest, GoldenBytesAndMinusTwoCount) {
  HighScoresData table;
  load_with(table, {});
  table.insert({"Ann", 300, false});
  table.insert({"Bob", 100, true});
  const Bytes golden =
      Bytes().header().i32(2).i32(0).text("Ann").i32(300).u8(0).i32(0).text("Bob").i32(100).u8(1);
  EXPECT_EQ(TempDir::read(table_path()), golden.str());
  // A count of -2 is followed by the real count, here 1, and then the entries.
  dir_.write("profiles/adventure.hs",
             Bytes().header().i32(-2).i32(1).i32(0).text("Cy").i32(7).u8(0).str());
  HighScoresData read;
  read.load_from(table_path(), defaults_path(), "adventure");
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read.entry(0).name, "Cy");
}

TEST_F(HighScoresTest, FailedWriteKeepsTheOldFileAndTheTable) {
  HighScoresData table;
  load_with(table, {50});
  const std::string before = TempDir::read(table_path());
  // A directory at the .tmp path makes the save fail.
  fs::create_directories(table_path() + ".tmp");
  EXPECT_EQ(table.insert({"x", 60, false}), 0);
  EXPECT_EQ(points(table), (std::vector<int>{60, 50}));
  // The failed save still leaves the new score in memory, and the old file is not touched.
  EXPECT_EQ(TempDir::read(table_path()), before);
  fs::remove(table_path() + ".tmp");
}

// The tables of get live until the program ends and then save once, whatever the order in which
// the statics go: a static made before the first table (a benchmark's folder, say) that lets the
// tables go in its destructor finds nothing left to save, one made after them saves them itself.
// Each case runs in a fresh process, which ends with status 0 only when each table was saved once
// at exit.
int high_scores_saves_at_exit = 0;
bool high_scores_exiting = false;

// Made first, so gone last: answers for the process (and removes its folder).
struct HighScoresExitCheck {
  // _exit ends the process at once, without the remaining destructors and handlers, so status 0
  // means exactly one .hs save happened at exit and any other count n gives 10 + n.
  ~HighScoresExitCheck() {
    std::error_code error;
    fs::remove_all(folder, error);
    _exit(high_scores_saves_at_exit == 1 ? 0 : 10 + high_scores_saves_at_exit);
  }
  // The child stops in _exit before the fixture's TempDir is destroyed, so the folder is removed
  // here.
  fs::path folder;
};

struct HighScoresReleasedAtExit {
  ~HighScoresReleasedAtExit() { HighScoresData::release_all(); }
};

TEST_F(HighScoresTest, TablesSaveOnceAtExitWhateverTheOrderOfTheStatics) {
  // With the "threadsafe" style each child re-runs the test binary, so its statics start fresh in
  // every case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool made_before_the_tables : {true, false}) {
    SCOPED_TRACE(made_before_the_tables ? "released by an earlier static"
                                        : "released by a later static");
    EXPECT_EXIT(
        {
          static HighScoresExitCheck check;
          check.folder = dir_.path();
          platform::set_file_faults({{}, [](const std::string& path) {
                                       // Only saves of .hs files made after the flag is set at
                                       // exit are counted, so the save done by the insert itself
                                       // is not counted.
                                       if (high_scores_exiting &&
                                           path.find(".hs") != std::string::npos)
                                         ++high_scores_saves_at_exit;
                                       return 0;
                                     }});
          set_profiles_dir(dir_.file("profiles"));
          if (made_before_the_tables) {
            static HighScoresReleasedAtExit early;
          }
          HighScoresData::get("adventure").insert({"Ann", 10, true});
          if (!made_before_the_tables) {
            static HighScoresReleasedAtExit late;
          }
          high_scores_exiting = true;
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
