/*
 * Builds the weighted table of local bonuses from the level file's "root/bonuses" attributes. Each
 * weight may then be replaced and kept current by a property at "root/bonuses/" plus the name.
 * pick asks the game on every draw which bonuses are enabled, so the candidates follow the game's
 * current state.
 */
#include "petalis/board/LocalBonusGenerator.h"

#include <boost/make_shared.hpp>

#include "petalis/board/BoardGame.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/LevelFilePath.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/xml/Document.h"

namespace vorna::petalis {

std::string local_bonus_path(const std::string& name) { return "root/bonuses/" + name; }

LocalBonusGenerator::LocalBonusGenerator(BoardGame& game)
    : LocalBonusGenerator(game, levels_xml_path()) {}

LocalBonusGenerator::LocalBonusGenerator(BoardGame& game, const std::string& level_file)
    : game_(&game) {
  tindra::xml::Document document;
  if (!document.load(level_file) || !document.complete()) return;
  const tindra::xml::NodePtr table = document.find_node("root/bonuses");
  if (!table) return;
  for (const tindra::xml::Attribute& attribute : table->attributes) {
    auto entry = boost::make_shared<BonusData>();
    // "none" becomes the empty name, but its property path below still uses "none".
    entry->name = attribute.name() == "none" ? std::string() : attribute.name();
    entry->probability = attribute.as_float();
    entry->holder =
        boost::make_shared<tindra::TindraPropertyHolder>(local_bonus_path(attribute.name()), false);
    entry->holder->get_float("probability", entry->probability,
                             properties::make_value_updater(&entry->probability));
    entries_.push_back(entry);
    names_.insert(entry->name);
  }
}

LocalBonusGenerator::~LocalBonusGenerator() = default;

std::string LocalBonusGenerator::pick() const {
  std::vector<const BonusData*> candidates;
  float total = 0;
  for (const auto& entry : entries_) {
    // An empty name is always a candidate; a disabled bonus drops its weight from the total.
    if (entry->name.empty() || game_->is_bonus_enabled(entry->name)) {
      candidates.push_back(entry.get());
      total += entry->probability;
    }
  }
  // With weights none 2 and cut 1, the total is 3; r = 2.4 misses [0, 2) and falls in [2, 3),
  // giving cut.
  const float r = total * rand_float();
  float before = 0;
  for (const BonusData* entry : candidates) {
    if (before <= r && r < before + entry->probability) return entry->name;
    before += entry->probability;
  }
  // Reached when r equals the total, or when there are no candidates and every interval is empty.
  return std::string();
}

}  // namespace vorna::petalis
