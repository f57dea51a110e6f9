// A find-pairs layout file over any bytes: the skin takes only places of spots its grid has,
// never more entries than the bytes can hold, keeps the default place of every spot the file
// does not name. (Writing is left to the unit tests: each write waits for the disk.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/findpairs/FindPairsControl.h"
#include "petalis/session/GamePaths.h"

namespace {

using vorna::math::Point2;
using vorna::petalis::FindPairsSkin;

constexpr int kWidth = 4;
constexpr int kHeight = 3;
const Point2<int> kDefault{-77, -77};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  // The layout file lies in the target's own folder, emptied for each input; the working folder
  // stays as it is (libFuzzer's corpus paths may be relative to it).
  static fuzz_support::FuzzProfiles folder("find_pairs_layout");
  folder.reset_with("l_0", data, size);
  vorna::petalis::set_find_pairs_layouts_dir(folder.folder());
  int named = 0;
  {
    FindPairsSkin skin("simple", "l", 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        skin.set_default_position(x, y, kDefault);
        if (skin.position(x, y) != kDefault) ++named;
      }
    if (size_t(named) * 16 > size) __builtin_trap();
    if (named > 0 && !skin.loaded_from_cache()) __builtin_trap();
    // Places outside the grid are never taken.
    if (skin.position(kWidth, 0) != Point2<int>{0, 0}) __builtin_trap();
    if (skin.position(-1, 0) != Point2<int>{0, 0}) __builtin_trap();
  }
  return 0;
}
