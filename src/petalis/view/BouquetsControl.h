#pragma once
// The buyers of a level with combs: three buyers in a row, each ordering one comb when the
// player clicks it while it waits, and paying the comb's price when it is delivered.
//
// A buyer's life: away; waiting (it comes while the level's combs manager can take a comb and
// no other buyer waits); ordered (it holds a comb); paying (kPayTime seconds, its gold goes to
// the game); then away again. stop sends every buyer away and finishes the control after
// kLeaveTime seconds.
//
// Buyer-state record (inside the level's record): int32 0; the ordered comb as a shared
// object (empty when none); string wished comb name; int32 phase; string image key; int32
// gold; float timer. A phase outside 0-3, or a phase that disagrees with the comb (a buyer
// holds a comb exactly while it has ordered or pays), fails the stream.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/CombsManager.h"
#include "petalis/controls/GameControls.h"
#include "vorna/stream.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class CellLocks;
class Comb;
class Level;

class BouquetsControl : public GameControl {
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
               const CellLocks& places);

    const boost::shared_ptr<Comb>& comb() const { return comb_; }
    // The comb set's name of the ordered comb; empty when it was picked by weight.
    const std::string& wished() const { return wished_; }
    // The order of a stored buyer; clear forgets the order.
    void restore(const boost::shared_ptr<Comb>& comb, const std::string& wished) {
      comb_ = comb;
      wished_ = wished;
    }
    void clear() { restore(nullptr, std::string()); }

   private:
    boost::shared_ptr<Comb> comb_;
    std::string wished_;
  };

  static constexpr int kBuyers = 3;
  static constexpr int kBuyerStep = 100;
  static constexpr float kPayTime = 1.0f;
  static constexpr float kLeaveTime = 1.0f;

  enum Phase : int { away = 0, waiting = 1, ordered = 2, paying = 3 };

  struct BuyerState {
    boost::shared_ptr<Comb> comb;
    std::string wish;
    int phase = away;
    std::string image;
    int gold = 0;
    float timer = 0;

    void write(io::OStream& out) const;
    void read(io::IStream& in);
  };

  // What the tutorials cut out of their veil: the buyer's control, its image, where it shows.
  struct BuyerView {
    const GameControl* control = nullptr;
    const Lark::Image* image = nullptr;
    math::Point2<int> position{0, 0};
  };

  // Takes the comb kinds and the generator's kinds of the level.
  BouquetsControl(const std::string& path, Level& level,
                  const boost::shared_ptr<GetGoldEffectController>& gold);
  ~BouquetsControl() override;

  void update(float dt);
  // The player clicks buyer i: a waiting buyer orders a comb; true when it got one.
  bool click(int buyer);
  // Sends the buyers away; the control finishes kLeaveTime seconds later.
  void stop();
  bool is_finished() const { return stopping_ && stop_timer_ >= kLeaveTime; }
  // The screen point of the buyer that ordered the comb; the control's own when none did.
  math::Point2<int> buyer_point(const Comb& comb) const;
  // The delivered comb goes to its buyer, who pays.
  void take_comb(const boost::shared_ptr<Comb>& comb);
  // A buyer holds an order or is paying.
  bool has_busy_buyer() const;
  void buyer_states(std::vector<BuyerState>& out) const;
  void restore_buyers(const std::vector<BuyerState>& states);
  bool buyer_with_comb(BuyerView& out) const;
  bool buyer_of_comb(const Comb& comb, BuyerView& out) const;
  bool buyer_paying_gold(BuyerView& out) const;
  BuyerState buyer(int i) const;
  // No buyer is away.
  bool all_buyers_present() const;
  // A click at a screen point: the shown buyer whose control holds it is clicked (click); true,
  // with that buyer's view, when it took an order.
  bool click_buyer_at(const math::Point2<int>& point, BuyerView& out);

 private:
  struct Seat {
    Buyer buyer;
    int phase = away;
    std::string image;
    int gold = 0;
    float timer = 0;
    std::unique_ptr<GameControl> control;
  };
  void send_away(Seat& seat);
  BuyerView view_of(const Seat& seat) const;

  Level* level_;
  boost::shared_ptr<GetGoldEffectController> gold_;
  CombKindTable table_;
  std::vector<CellType> kinds_;
  std::vector<Seat> seats_;
  bool stopping_ = false;
  float stop_timer_ = 0;
};

}  // namespace vorna::petalis
