// Reads any bytes as the board's records of a saved game, over the game's stored-class
// factories: the holder, the combs manager, the bonus stock, the bonus registry and the born
// ice of a 4 x 3 board, then the fairy's binds, in this order. A read that succeeds must hold
// only sound objects (combs of flower kinds, charges with their bonus, sources on the board,
// binds of the six), and writing what was read and reading that again must give the same
// bytes. No crash and no other exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sstream>
#include <string>

#include <boost/shared_ptr.hpp>

#include "FuzzLog.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/BornIceManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CellRules.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/FairyBinds.h"
#include "petalis/board/GameHolder.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/CellSkin.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;

// A level of a 4 x 3 board that plays nothing.
class QuietLevel : public Level {
 public:
  QuietLevel(GameState& game, const LevelDescription& description)
      : Level(game, description), skin_("", "", {0, 0}, {0, 0}), generator_(description) {}
  const CellSkin& cell_skin() const override { return skin_; }
  const CellPictures& cell_pictures() const override { return skin_; }
  CellGenerator& cell_generator() override { return generator_; }
  const CellOperationRules& cell_rules() const override { return rules_; }
  void init_board() override {}
  bool is_goal_reached() override { return false; }
  // No illness on these boards.
  void on_cell_moved(BoardManager& /*board*/, const CellIndex& /*position*/) override {}

 private:
  CellSkin skin_;
  SimpleCellGenerator generator_;
  SimpleCellOperationRules rules_;
};

struct Records {
  Records()
      : game("adventure", "missing.xml"), level(game, description()), born(level), registry() {}
  static const LevelDescription& description() {
    static const LevelDescription d = [] {
      LevelDescription made;
      made.board.width = 4;
      made.board.height = 3;
      made.board.flags.assign(12, kShapeCell);
      made.combs = 3;
      return made;
    }();
    return d;
  }
  // True when the stream stayed sound.
  bool read(vorna::io::IStream& in) {
    in >> holder;
    level.combs().read(in);
    stock.read(in);
    registry.read(in);
    born.read(in);
    binds.read(in);
    return in.ok();
  }
  void write(vorna::io::OStream& out) {
    out << holder;
    level.combs().write(out);
    stock.write(out);
    registry.write(out);
    born.write(out);
    binds.write(out);
  }

  GameState game;
  QuietLevel level;
  BornIceManager born;
  boost::shared_ptr<GameHolder> holder;
  Bonuses stock;
  BonusRegistry registry;
  FairyBinds binds;
};

std::string written(Records& records) {
  std::stringbuf buffer(std::ios::out);
  vorna::io::OStream out(&buffer);
  out.write_header();
  records.write(out);
  if (!out.ok()) std::abort();
  return buffer.str();
}

bool read_into(Records& records, const std::string& bytes) {
  std::stringbuf buffer(bytes, std::ios::in);
  vorna::io::IStream in(&buffer);
  in.read_header();
  return records.read(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  Records records;
  if (!read_into(records, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const boost::shared_ptr<Comb>& comb : records.level.combs().combs()) {
    if (!comb) std::abort();
    for (CellType kind : comb->kinds())
      if (kind < 0 || kind >= kFlowerKindCount) std::abort();
  }
  for (const auto& [name, charge] : records.stock.stock())
    if (!charge.bonus) std::abort();
  for (const BornIceManager::Source& source : records.born.sources())
    if (!records.level.board().contains(source.position)) std::abort();
  if (records.binds.shown().size() != size_t(FairyBinds::kBinds)) std::abort();
  for (const auto& [cell, bind] : records.binds.binds())
    if (bind < 0 || bind >= FairyBinds::kBinds) std::abort();

  const std::string first = written(records);
  Records again;
  if (!read_into(again, first)) std::abort();
  if (written(again) != first) std::abort();
  return 0;
}
