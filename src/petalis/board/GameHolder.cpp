// The game holder and the factories of the classes stored in game files. The factories live
// in this file, in their fixed order, so that whatever keeps a game state keeps them too.
#include "petalis/board/GameHolder.h"

#include "petalis/board/Bonus.h"
#include "petalis/board/Comb.h"
#include "vorna/AbstractFactory.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

namespace {

Factory<GameHolder> game_holder_factory;
Factory<SmallComb> small_comb_factory;
Factory<QuadroComb> quadro_comb_factory;
Factory<PentaComb> penta_comb_factory;
Factory<LargeComb> large_comb_factory;
Factory<CutBonus> cut_bonus_factory;
Factory<HealAllIllBonus> heal_all_ill_bonus_factory;
Factory<HealAllBonus> heal_all_bonus_factory;
Factory<WhirlBonus> whirl_bonus_factory;

const char* const kStoredClassNames[] = {
    GameHolder::kTypeName,      SmallComb::kTypeName,    QuadroComb::kTypeName,
    PentaComb::kTypeName,       LargeComb::kTypeName,    CutBonus::kTypeName,
    HealAllIllBonus::kTypeName, HealAllBonus::kTypeName, WhirlBonus::kTypeName};

}  // namespace

void GameHolder::save(io::OStream& out) const { out << 0; }

void GameHolder::load(io::IStream& in) {
  int ignored = 0;
  in >> ignored;
}

const char* const* stored_class_names(int& count) {
  count = int(std::size(kStoredClassNames));
  return kStoredClassNames;
}

}  // namespace vorna::petalis
