#pragma once
// The saved state of one buyer beside the board: what the buyer ordered, the prize on offer and
// the buyer's look and waits. The level keeps the buyers' states while its bouquets panel is
// away and writes them with its record.
//
// Record: int32 version (written 0, ignored), the order (a comb reference), string prize, int32
// prize points, string look, float arrive delay, float order delay.
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/stream.h"

namespace vorna::petalis {

class Comb;

struct BuyerState {
  boost::shared_ptr<Comb> order;
  std::string prize;
  int prize_points = 0;
  std::string look;
  float order_delay = 0;
  float arrive_delay = 0;

  void write(io::OStream& out) const;
  // A damaged record fails the stream and leaves the state as it was.
  void read(io::IStream& in);
};

// The buyers' records as the level writes and reads them.
void write_buyer_state(io::OStream& out, const BuyerState& state);
void read_buyer_state(io::IStream& in, BuyerState& state);

}  // namespace vorna::petalis
