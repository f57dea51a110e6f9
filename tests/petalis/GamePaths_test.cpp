// Where the game looks for its data files when tests and tools move them.
#include "petalis/GamePaths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/session/PlayerFile.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;

// The find-pairs layouts can live in a folder given by path: read and written there, with the
// working folder left as it is.
TEST(GamePaths, FindPairsLayoutsLiveInTheFolderGiven) {
  testing_support::TempDir dir;
  const std::string folder = dir.file("layouts");
  std::filesystem::create_directories(folder);
  const std::filesystem::path working = std::filesystem::current_path();
  set_find_pairs_layouts_dir(folder);
  EXPECT_EQ(find_pairs_cache_path("pairs", 3), folder + "/pairs_3");
  dir.write("layouts/pairs_3",
            player_file_bytes([](vorna::io::OStream& out) { out << 1 << 2 << 1 << 40 << 50; }));
  {
    FindPairsSkin skin("simple", "pairs", 3, 4, 4);
    EXPECT_TRUE(skin.loaded_from_cache());
    EXPECT_EQ(skin.position(2, 1), (vorna::math::Point2<int>{40, 50}));
    skin.move_position(0, 0, {7, 8});
  }
  EXPECT_EQ(testing_support::TempDir::read(folder + "/pairs_3"),
            player_file_bytes([](vorna::io::OStream& out) {
              out << 2 << 0 << 0 << 7 << 8 << 2 << 1 << 40 << 50;
            }));
  EXPECT_EQ(std::filesystem::current_path(), working);
  set_find_pairs_layouts_dir("");
  EXPECT_EQ(find_pairs_cache_path("pairs", 3), "data/find_pairs/boards/pairs_3");
}

}  // namespace
