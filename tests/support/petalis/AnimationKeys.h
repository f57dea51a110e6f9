#pragma once
// The animations the game's code loads by key: a picture strip with its "play_time" (and
// "loop") in the properties. The data check loads each from the data set; the screens' test
// skin gives each a play time, so a test of whole screens meets every animation the game has.
#include <string>
#include <vector>

namespace session_test {

inline std::vector<std::string> animation_keys() {
  std::vector<std::string> keys;
  // Strips in four variants, one taken at random.
  for (const char* strip : {"root/explosion/t", "root/gather_effect/t",
                            "root/main_menu/cursor_menu_star/t", "root/highlight_location/t"}) {
    for (int n = 0; n < 4; ++n) keys.push_back(strip + std::to_string(n));
  }
  // A bonus's icon on its cell.
  for (const char* bonus : {"bomb", "sota", "lightning_bolt", "x2", "cut", "whirl", "heal_all"})
    keys.push_back(std::string("root/bonuses/") + bonus);
  for (int n = 0; n < 8; ++n)
    keys.push_back("root/find_pairs_skin/simple/rotate/n" + std::to_string(n));
  for (const char* key :
       {"root/bonuses/lightning_bolt_effect", "root/gathered_flowers_control/open_anim"})
    keys.push_back(key);
  return keys;
}

}  // namespace session_test
