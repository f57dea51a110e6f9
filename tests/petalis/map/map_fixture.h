#pragma once
// The adventure map's skin for its tests: the game's application over a skin whose pictures
// are blank images of known sizes (a map of 1600 by 1200, locations of 64 by 64 at the places
// the test puts), the star animations of half a second, and the navigator's layout (its row,
// points text and tooltip area inside the bar at (0, 520)). Texts are
// set with text(); a missing text reads as its key.
#include <map>
#include <memory>
#include <string>

#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "support/vorna/properties/StandardManagers.h"

namespace map_test {

inline constexpr int kMapWidth = 1600;
inline constexpr int kMapHeight = 1200;
inline constexpr int kLocationSize = 64;

class MapFixture : public screens_test::GameScreensFixture {
 public:
  MapFixture() : GameScreensFixture("") {
    // A location whose picture the test does not give has no place on the map.
    skin.resources.counted_prefixes.push_back("root/global_map/locations/");
    put("root/global_map", {{"position", "0; 0"}, {"dimensions", "800; 600"}});
    image("root/global_map/bkg", kMapWidth, kMapHeight);
    location("fairy_wood", 300, 400);
    image("root/global_map/map_navigator/bar", 800, 80);
    image("root/level_icon", 20, 20);
    image("root/talk_icon", 30, 24);
    for (int i = 0; i < 4; ++i) {
      const std::string key = "root/highlight_location/t" + std::to_string(i);
      image(key, 8, 8);
      put(key, {{"play_time", "0.5"}, {"loop", "false"}});
    }
    put("root/global_map/map_navigator", {{"position", "0; 520"}, {"dimensions", "800; 80"}});
    put("root/global_map/map_navigator/locations",
        {{"position", "120; 8"}, {"dimensions", "560; 50"}});
    put("root/global_map/map_navigator/points", {{"position", "60; 28"}});
    put("root/global_map/map_navigator/points_tooltip_area",
        {{"position", "10; 20"}, {"dimensions", "100; 40"}});
    put("root/global_map/locations_hint_baloon", {{"position", "700; 500"}});
    put("root/message_screen/font", {{"id", "font"}});
  }

  // A blank picture under the resource id.
  Lark::MemoryImage* image(const std::string& id, int width, int height) {
    auto& slot = images_[id];
    slot = std::make_unique<Lark::MemoryImage>();
    slot->Create(width, height);
    skin.resources.images[id] = slot.get();
    return slot.get();
  }
  // A location picture of the map name at its top left corner on the map.
  void location(const std::string& map_name, int x, int y, int size = kLocationSize) {
    const std::string key = "root/global_map/locations/" + map_name;
    image(key, size, size);
    put(key, {{"position", std::to_string(x) + "; " + std::to_string(y)}});
  }
  static void put(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& props) {
    testing_support::StandardManagers::put(false, path, props);
  }
  static void text(const std::string& key, const std::wstring& value) {
    vorna::tindra::skin()->set_text(key, value);
  }

 private:
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images_;
};

}  // namespace map_test
