#pragma once
// Player bonuses: tools the player earns piece by piece and spends on the board. "cut" removes
// the cells of a selection, "whirl" sends a whirl across the board from the selection,
// "heal_all" heals every ill and dead cell; "heal_all_ill" heals every ill cell and is never
// offered, but a saved game may hold it.
//
// Bonuses is the player's stock with fractional charges (BonusRegistry.h holds the bonuses
// the game knows and those it has enabled).
//
// Records (every one begins with its int32 version, written 0 and ignored on reading):
//     Bonus        version, name
//     each class   version, then the Bonus record (stored by class name through the factories)
//     Bonuses      version; stock: count, then per entry the name and the charge record
//                  (version, count, float32 fraction, the bonus as a shared object); progress:
//                  count, then per entry the name and an int32
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BuzzCompleteHandler.h"
#include "petalis/board/Cell.h"
#include "vorna/stream.h"

namespace vorna::tindra {
class TindraPropertyHolder;
}

namespace vorna::petalis {

class BoardManager;

class Bonus : public io::Object {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::Bonus";
  ~Bonus() override = default;
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;

  const std::string& name() const { return name_; }
  // The id of the sound played when the bonus is applied (play_game_sound): "/bonuses/" + name.
  std::string sound_id() const { return "/bonuses/" + name_; }
  // True: the bonus acts on the whole board at once; false: it needs a selection.
  virtual bool is_whole_board() const = 0;
  virtual boost::shared_ptr<Bonus> clone() const = 0;

  // False, with no effect, when a target cell's view is busy or a target is a hole (or off
  // the board). Otherwise plays its sound (sound_id), applies the effect and answers true. A
  // whole-board bonus is applied with no cells.
  bool apply_to(BoardManager& board, const CellList& cells);

 protected:
  explicit Bonus(std::string name) : name_(std::move(name)) {}
  Bonus(const Bonus&) = default;
  Bonus& operator=(const Bonus&) = default;
  virtual void apply(BoardManager& board, const CellList& cells) = 0;

 private:
  std::string name_;
};

// Removes the cells: each is told to the listeners as a one-cell combination, then removed
// with the fading removal.
class CutBonus : public Bonus {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::CutBonus";
  CutBonus() : Bonus("cut") {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  bool is_whole_board() const override { return false; }
  boost::shared_ptr<Bonus> clone() const override;

 protected:
  void apply(BoardManager& board, const CellList& cells) override;
};

// Starts the level's whirl at the centre of the cells.
class WhirlBonus : public Bonus {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::WhirlBonus";
  WhirlBonus() : Bonus("whirl") {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  bool is_whole_board() const override { return false; }
  boost::shared_ptr<Bonus> clone() const override;

 protected:
  void apply(BoardManager& board, const CellList& cells) override;
};

// Shakes the whole board and heals every ill and dead cell.
class HealAllBonus : public Bonus {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::HealAllBonus";
  HealAllBonus() : Bonus("heal_all") {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  bool is_whole_board() const override { return true; }
  boost::shared_ptr<Bonus> clone() const override;

 protected:
  void apply(BoardManager& board, const CellList& cells) override;
};

// Shakes the whole board and heals every ill cell.
class HealAllIllBonus : public Bonus {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::HealAllIllBonus";
  HealAllIllBonus() : Bonus("heal_all_ill") {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  bool is_whole_board() const override { return true; }
  boost::shared_ptr<Bonus> clone() const override;

 protected:
  void apply(BoardManager& board, const CellList& cells) override;
};

// The end of a cell's shake under heal all: every counter back to 0; an ill or dead cell
// turns normal with a fresh image, and a healed dead cell is taken off the level's dead
// count. An emptied place (its removed cell's state lingers until a new cell arrives) is
// left alone.
class HealAllBuzzCompleteHandler : public BuzzCompleteHandler {
 public:
  void on_buzz_complete(BoardManager& board, const CellIndex& position) override;
};

// The same for heal all ill: dead cells stay dead.
class HealIllBuzzCompleteHandler : public BuzzCompleteHandler {
 public:
  void on_buzz_complete(BoardManager& board, const CellIndex& position) override;
};

// One bonus of the stock.
struct BonusCharge {
  int count = 0;       // whole charges
  float fraction = 0;  // the share of the next charge, in [0, 1)
  boost::shared_ptr<Bonus> bonus;
};

class Bonuses {
 public:
  // Binds the pieces per charge and the penalty threshold to the language property node
  // "root/bonuses/inc_bonuses" ("cut" 5, "heal_all" 10, "whirl" 20,
  // "bonus_count_without_penalty" 10 when absent).
  Bonuses();
  ~Bonuses();
  Bonuses(const Bonuses&) = delete;
  Bonuses& operator=(const Bonuses&) = delete;

  // Pieces the next charge needs: 1 without a record; else the setting plus
  // max(0, count + 1 - threshold), at least 1.
  int needed(const std::string& name) const;
  // One piece arrived.
  void add_charge(const Bonus& bonus);
  // Sets (not adds) the shown share of the next charge, carrying whole charges into the count;
  // makes the record when there is none.
  void set_fraction(const Bonus& bonus, float value);
  void add_count(const Bonus& bonus, int n);
  // Spends n charges.
  void use(const Bonus& bonus, int n);

  const std::map<std::string, BonusCharge>& stock() const { return stock_; }
  int progress(const std::string& name) const;

  void write(io::OStream& out) const;
  // Replaces the stock and the progress; a failed or damaged record leaves both as they were
  // (a charge without its bonus fails the stream).
  void read(io::IStream& in);

 private:
  BonusCharge& record(const Bonus& bonus);

  std::map<std::string, BonusCharge> stock_;
  std::map<std::string, int> needed_;
  std::map<std::string, int> progress_;
  int count_without_penalty_ = 10;
  boost::shared_ptr<tindra::TindraPropertyHolder> settings_;
};

}  // namespace vorna::petalis
