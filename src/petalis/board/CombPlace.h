#pragma once
// A place on the board where an active comb lies.
#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

class Comb;

struct CombPlace {
  CellList cells;  // in the comb's pattern order
  boost::shared_ptr<Comb> comb;
};

}  // namespace vorna::petalis
