#include "petalis/view/BouquetsControl.h"

#include <iterator>

#include "petalis/board/CombsManager.h"
#include "vorna/Random.h"

namespace vorna::petalis {

namespace {
constexpr int kOrderAttempts = 20;
}  // namespace

bool BouquetsControl::Buyer::order(const CombKindTable& table, const std::vector<CellType>& kinds,
                                   std::map<std::string, int>& comb_set, bool described_set,
                                   CombsManager& manager, const BoardView& view) {
  std::vector<CellList> places;
  for (int attempt = 0; attempt < kOrderAttempts; ++attempt) {
    std::string name;
    if (described_set && !comb_set.empty()) {
      auto it = comb_set.begin();
      std::advance(it, size_t(vorna::rand()) % comb_set.size());
      name = it->first;
    }
    const boost::shared_ptr<Comb> comb =
        name.empty() ? table.pick(kinds) : table.create(name, kinds);
    if (!comb || manager.contains_equal(*comb)) continue;
    comb->find_places(view, places);
    if (!places.empty()) continue;
    if (!name.empty()) {
      const auto it = comb_set.find(name);
      if (--it->second < 1) comb_set.erase(it);
    }
    comb->make_preview();
    manager.add(comb);
    comb_ = comb;
    wished_ = name;
    return true;
  }
  return false;
}

}  // namespace vorna::petalis
