#pragma once
// The buyers of the bouquets mode. So far only how a buyer orders its comb; the control that
// shows the buyers, pays them and saves them comes with the levels.
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"

namespace vorna::petalis {

class BoardView;
class Comb;
class CombKindTable;
class CombsManager;

class BouquetsControl {
 public:
  class Buyer {
   public:
    // Orders a comb: up to 20 attempts. Each draws a name from the level's comb set (when
    // both it and the description's set are non-empty) and creates that kind, or else picks
    // a kind by weight. An attempt fails on no comb, on a comb equal to an active one, or on
    // a comb whose pattern already lies on the board. The accepted comb lowers its name's
    // count (erased below 1), builds its preview and joins the manager. True when a comb was
    // ordered.
    bool order(const CombKindTable& table, const std::vector<CellType>& kinds,
               std::map<std::string, int>& comb_set, bool described_set, CombsManager& manager,
               const BoardView& view);

    const boost::shared_ptr<Comb>& comb() const { return comb_; }
    // The comb set's name of the ordered comb; empty when it was picked by weight.
    const std::string& wished() const { return wished_; }

   private:
    boost::shared_ptr<Comb> comb_;
    std::string wished_;
  };
};

}  // namespace vorna::petalis
