// Reads any bytes as a saved find-pairs game: the grid record, then the game record, as the
// level reads them. Whatever the input, a record either loads whole or leaves its target as it
// was: no crash, no other exception, no allocation beyond the input's size; a loaded grid holds
// width x height spots with kinds 0-8 and states 0-1, and the found spots are spots of it. The
// rules then run on whatever loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sstream>
#include <string>

#include "FuzzLog.h"
#include "petalis/session/FindPairsGame.h"

namespace {

using vorna::petalis::FindPairsGame;
using vorna::petalis::FindPairsSpot;
using vorna::petalis::FindPairsSpotGrid;

bool sound(const FindPairsSpotGrid& grid, const FindPairsGame& game) {
  if (int64_t(grid.spots().size()) != int64_t(grid.width()) * grid.height()) return false;
  for (const auto& spot : grid.spots())
    if (spot->kind < 0 || spot->kind > 8 || spot->state < 0 || spot->state > 1) return false;
  for (const FindPairsSpot* spot : game.found())
    if (grid.index_of(spot) < 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  std::stringbuf buffer(std::string(reinterpret_cast<const char*>(data), size), std::ios::in);
  vorna::io::IStream in(&buffer);
  in.read_header();

  FindPairsSpotGrid grid;
  grid.init(2, 1);
  FindPairsGame game(&grid);
  const auto before = grid.spots();
  grid.read(in);
  if (!in.ok() && grid.spots() != before) std::abort();
  if (in.ok()) game.read(in);
  if (!sound(grid, game)) std::abort();

  // Play on the loaded board: every spot clicked and reported in turn.
  game.set_open_callback([](FindPairsSpot*) {});
  game.set_close_callback([](FindPairsSpot*) {});
  game.set_submit_callback([](FindPairsSpot*) {});
  for (const auto& spot : grid.spots()) {
    game.click(spot.get());
    game.open_done(spot.get());
    game.update(0.5f);
    for (const auto& other : grid.spots()) game.close_done(other.get());
  }
  if (!sound(grid, game)) std::abort();
  return 0;
}
