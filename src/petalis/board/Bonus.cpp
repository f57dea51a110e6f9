/*
 * Implements the player bonuses: how each bonus record is saved and loaded, what cut, whirl and
 * the heal bonuses do to the board, the stock of charges with the pieces each one needs, and the
 * registry of prototypes. apply_to checks every target place first, then plays the bonus's sound
 * and calls the subclass's apply. Bonuses turns gathered pieces into a fraction of a charge,
 * carries whole fractions into the count, and reduces the count again when a charge is used. Its
 * read fills local maps and swaps them in only after both lists have been read, so a failed load
 * leaves the current stock in place.
 */
#include "petalis/board/Bonus.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "petalis/board/BoardHost.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/BonusRegistry.h"
#include "petalis/board/GameEvents.h"
#include "petalis/board/GameSound.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {

namespace {
constexpr int kVersion = 0;
// The smallest stock entry: the name's count, the charge's version, count and fraction, and
// the two null heads of an empty bonus reference.
constexpr int kChargeRecordMin = 4 + 4 + 4 + 4 + 24;
// The smallest progress entry: the name's count and the pieces.
constexpr int kProgressRecordMin = 4 + 4;
}  // namespace

// ---- Bonus ----

void Bonus::save(io::OStream& out) const { out << kVersion << name_; }

void Bonus::load(io::IStream& in) {
  int version = 0;
  std::string name;
  in >> version >> name;
  // If the read fails, the current name is kept.
  if (in.ok()) name_ = name;
}

bool Bonus::apply_to(BoardManager& board, const CellList& cells) {
  // Every place must lie on the board, hold no hole and not be busy; one failing place refuses the
  // whole bonus before any sound or effect.
  for (const CellIndex& p : cells) {
    if (!board.board().contains(p) || board.board().at(p).is_hole() || board.places().is_busy(p))
      return false;
  }
  play_game_sound(sound_id());
  apply(board, cells);
  return true;
}

// Each record writes its own version ahead of the base's version and name, and load reads them
// back in that same order; clone copies the concrete class, so the stock keeps the right type.
#define PETALIS_BONUS_RECORD(Class)          \
  void Class::save(io::OStream& out) const { \
    out << kVersion;                         \
    Bonus::save(out);                        \
  }                                          \
  void Class::load(io::IStream& in) {        \
    int version = 0;                         \
    in >> version;                           \
    Bonus::load(in);                         \
  }                                          \
  boost::shared_ptr<Bonus> Class::clone() const { return boost::make_shared<Class>(*this); }

PETALIS_BONUS_RECORD(CutBonus)
PETALIS_BONUS_RECORD(WhirlBonus)
PETALIS_BONUS_RECORD(HealAllBonus)
PETALIS_BONUS_RECORD(HealAllIllBonus)
#undef PETALIS_BONUS_RECORD

void CutBonus::apply(BoardManager& board, const CellList& cells) {
  GameEventsListenerList& listeners = board.host().board_listeners();
  for (const CellIndex& p : cells) {
    // Each cell is reported to the listeners as a one-cell combination before its fade-out removal
    // starts.
    listeners.combination(board, CellSet{p});
    board.remove_cell(p.x, p.y, BoardAnimator::kFade);
  }
}

void WhirlBonus::apply(BoardManager& board, const CellList& cells) {
  // The whirl is centred on the middle of the rectangle holding the targets' pictures.
  board.host().start_whirl(cells_centre(board, cells));
}

void HealAllBonus::apply(BoardManager& board, const CellList& /*cells*/) {
  board.host().shake_board(board, boost::make_shared<HealAllBuzzCompleteHandler>());
}

void HealAllIllBonus::apply(BoardManager& board, const CellList& /*cells*/) {
  board.host().shake_board(board, boost::make_shared<HealIllBuzzCompleteHandler>());
}

namespace {
// Heals the cell at the position; true when it was dead. Emptied places are left alone, and so
// are dead cells unless `dead_too`.
bool heal(BoardManager& board, const CellIndex& p, bool dead_too) {
  Cell& cell = board.board().at(p);
  const int state = cell.state();
  // The counter is reset on every non-empty cell handled, but the state is set to normal only from
  // ill, or from dead when dead_too. An ill cell with dead_too false therefore becomes normal and
  // returns false.
  if (cell.is_empty() || (!dead_too && state == kStateDead)) return false;
  cell.set_counter(0);
  if (state == kStateIll || (dead_too && state == kStateDead)) {
    cell.set_state(kStateNormal);
    board.cell_changed(p);
  }
  return dead_too && state == kStateDead;
}
}  // namespace

void HealAllBuzzCompleteHandler::on_buzz_complete(BoardManager& board, const CellIndex& p) {
  // The level is told once for each dead cell that was brought back.
  if (heal(board, p, true)) board.host().dead_cell_healed();
}

void HealIllBuzzCompleteHandler::on_buzz_complete(BoardManager& board, const CellIndex& p) {
  heal(board, p, false);
}

// ---- Bonuses ----

Bonuses::Bonuses()
    : settings_(
          boost::make_shared<tindra::TindraPropertyHolder>("root/bonuses/inc_bonuses", false)) {
  for (const auto& [name, fallback] :
       std::vector<std::pair<std::string, int>>{{"cut", 5}, {"heal_all", 10}, {"whirl", 20}}) {
    // A std::map reference stays valid, so the updater can keep this entry in step with the
    // setting; the fallbacks are cut 5, heal_all 10 and whirl 20.
    int& value = needed_[name];
    value = settings_->get_int(name, fallback, properties::make_value_updater(&value));
  }
  // The member's current value serves as the fallback for the setting.
  count_without_penalty_ =
      settings_->get_int("bonus_count_without_penalty", count_without_penalty_,
                         properties::make_value_updater(&count_without_penalty_));
}

Bonuses::~Bonuses() = default;

int Bonuses::needed(const std::string& name) const {
  const auto it = stock_.find(name);
  // A name with no stock entry needs 1. Otherwise needed = setting + max(0, count + 1 -
  // count_without_penalty), clamped to 1..INT32_MAX. For example, base 5, count 3 and 2 without
  // penalty give 5 + 2 = 7.
  if (it == stock_.end()) return 1;
  const auto setting = needed_.find(name);
  const int64_t base = setting == needed_.end() ? 0 : setting->second;
  const int64_t penalty =
      std::max<int64_t>(0, int64_t(it->second.count) + 1 - count_without_penalty_);
  return int(std::clamp<int64_t>(base + penalty, 1, INT32_MAX));
}

int Bonuses::progress(const std::string& name) const {
  const auto it = progress_.find(name);
  return it == progress_.end() ? 0 : it->second;
}

BonusCharge& Bonuses::record(const Bonus& bonus) {
  auto it = stock_.find(bonus.name());
  if (it == stock_.end()) it = stock_.emplace(bonus.name(), BonusCharge{0, 0, bonus.clone()}).first;
  return it->second;
}

void Bonuses::add_charge(const Bonus& bonus) {
  const int n = needed(bonus.name());
  int& pieces = progress_[bonus.name()];
  // With n = 5, the fifth piece gives a fraction of 1.0: the count rises by one, the fraction
  // drops to 0 and the pieces to 0.
  if (pieces < INT32_MAX) ++pieces;
  set_fraction(bonus, float(pieces) / float(n));
  // The remainder, as repeated subtraction would leave it.
  if (pieces >= n) pieces %= n;
}

void Bonuses::set_fraction(const Bonus& bonus, float value) {
  BonusCharge& charge = record(bonus);
  // A non-finite value counts as 0; the whole part moves into the count, capped at 1e9 per call
  // and at INT32_MAX in total, and the fraction keeps the rest.
  charge.fraction = std::isfinite(value) ? value : 0;
  if (charge.fraction >= 1) {
    const float whole = std::floor(charge.fraction);
    const int64_t count = int64_t(charge.count) + int64_t(std::min(whole, 1.0e9f));
    charge.count = int(std::min<int64_t>(count, INT32_MAX));
    charge.fraction -= whole;
  }
}

// Creates the entry, with a clone of the bonus, if it does not exist yet.
void Bonuses::add_count(const Bonus& bonus, int n) { record(bonus).count += n; }

void Bonuses::use(const Bonus& bonus, int n) {
  const auto it = stock_.find(bonus.name());
  // Using a bonus with no stock entry changes nothing; the needed count may have changed, so
  // leftover pieces at or above it are reduced modulo it.
  if (it == stock_.end()) return;
  it->second.count -= n;
  const int need = needed(bonus.name());
  const auto progress = progress_.find(bonus.name());
  if (progress != progress_.end() && progress->second >= need) progress->second %= need;
}

void Bonuses::write(io::OStream& out) const {
  // Layout: the version and the entry count, then per entry its name, version, count, fraction and
  // bonus, and then the progress map.
  out << kVersion << int(stock_.size());
  for (const auto& [name, charge] : stock_) {
    out << name << kVersion << charge.count << charge.fraction << charge.bonus;
  }
  out << progress_;
}

void Bonuses::read(io::IStream& in) {
  int version = 0;
  in >> version;
  int count = 0;
  if (!read_list_count(in, count, kChargeRecordMin, "Bonuses")) return;
  std::map<std::string, BonusCharge> stock;
  for (int i = 0; i < count; ++i) {
    std::string name;
    int charge_version = 0;
    BonusCharge charge;
    in >> name >> charge_version >> charge.count >> charge.fraction >> charge.bonus;
    if (!in.ok()) return;
    // A charge with no bonus fails the whole record.
    if (!charge.bonus) {
      fail_record(in, "Bonuses: the charge of \"" + name + "\" holds no bonus.");
      return;
    }
    stock[name] = charge;
  }
  if (!read_list_count(in, count, kProgressRecordMin, "Bonuses")) return;
  std::map<std::string, int> progress;
  for (int i = 0; i < count; ++i) {
    std::string name;
    int pieces = 0;
    in >> name >> pieces;
    if (!in.ok()) return;
    progress[name] = pieces;
  }
  // Both lists were read completely, so only now do they replace the current ones.
  stock_.swap(stock);
  progress_.swap(progress);
}

// ---- BonusRegistry ----

BonusRegistry::BonusRegistry() {
  add(CutBonus().clone());
  add(WhirlBonus().clone());
  add(HealAllBonus().clone());
}

void BonusRegistry::add(const boost::shared_ptr<Bonus>& prototype) {
  // The name list follows the order of adding; a second prototype of a name replaces the first in
  // the map, and its name is appended again.
  prototypes_[prototype->name()] = prototype;
  names_.push_back(prototype->name());
}

boost::shared_ptr<Bonus> BonusRegistry::prototype(const std::string& name) const {
  const auto it = prototypes_.find(name);
  // An unknown name gives a null pointer.
  return it == prototypes_.end() ? nullptr : it->second;
}

void BonusRegistry::write(io::OStream& out) const { out << kVersion << enabled_; }

void BonusRegistry::read(io::IStream& in) {
  int version = 0;
  std::set<std::string> enabled;
  in >> version >> enabled;
  // The enabled set is replaced only when the whole read succeeded.
  if (in.ok()) enabled_.swap(enabled);
}

}  // namespace vorna::petalis
