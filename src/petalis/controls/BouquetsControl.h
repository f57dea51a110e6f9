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
// gold; float timer. A phase outside 0-3, or an object that is not a comb, fails the stream.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/CombsManager.h"
#include "petalis/controls/GameControls.h"
#include "vorna/stream.h"

namespace vorna::petalis {

class Level;

class BouquetsControl : public GameControl {
 public:
  static constexpr int kBuyers = 3;
  static constexpr int kBuyerStep = 100;
  static constexpr float kPayTime = 1.0f;
  static constexpr float kLeaveTime = 1.0f;
  static constexpr int kOrderAttempts = 20;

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
  const BuyerState& buyer(int i) const { return buyers_[size_t(i)].state; }

 private:
  struct Buyer {
    BuyerState state;
    std::unique_ptr<GameControl> control;
  };
  boost::shared_ptr<Comb> order();
  BuyerView view_of(const Buyer& buyer) const;

  Level* level_;
  boost::shared_ptr<GetGoldEffectController> gold_;
  CombKindTable table_;
  std::vector<CellType> kinds_;
  std::vector<Buyer> buyers_;
  bool stopping_ = false;
  float stop_timer_ = 0;
};

}  // namespace vorna::petalis
