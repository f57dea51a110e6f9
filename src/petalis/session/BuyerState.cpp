/*
 * Writes one buyer's record with a leading 0 version and reads it back in the same field order.
 * Reading goes into a copy, so a failed stream leaves this buyer unchanged.
 */
#include "petalis/session/BuyerState.h"

#include "petalis/board/Comb.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::petalis {

void BuyerState::write(io::OStream& out) const {
  out << 0 << order << prize << prize_points << look << arrive_delay << order_delay;
}

void BuyerState::read(io::IStream& in) {
  int version = 0;
  BuyerState read;
  in >> version >> read.order >> read.prize >> read.prize_points >> read.look >>
      read.arrive_delay >> read.order_delay;
  if (!in.ok()) return;
  // A non-null order comb is passed to the stream's keep_alive set before the state takes it over.
  if (read.order) in.keep_alive().insert(read.order);
  *this = read;
}

void write_buyer_state(io::OStream& out, const BuyerState& state) { state.write(out); }

void read_buyer_state(io::IStream& in, BuyerState& state) { state.read(in); }

}  // namespace vorna::petalis
