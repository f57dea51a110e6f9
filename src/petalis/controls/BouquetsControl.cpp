/*
 * Runs the buyers of a comb level. update counts down paying buyers and brings at most one away
 * buyer to waiting at a time. click has order() put a fresh comb into the level's combs manager
 * and hands it to the buyer. take_comb turns a delivered order into payment. Buyer states
 * round-trip through BuyerState::write/read and come back through restore_buyers, which drops
 * orders whose comb the manager no longer holds. The BuyerView look-ups answer the first matching
 * buyer in row order.
 */
#include "petalis/controls/BouquetsControl.h"

#include <iterator>

#include "petalis/board/BoardManager.h"
#include "petalis/board/Cell.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::petalis {

void BouquetsControl::BuyerState::write(io::OStream& out) const {
  // The leading 0 is the record's version field; read takes the fields back in exactly this order.
  out << 0 << comb << wish << phase << image << gold << timer;
}

void BouquetsControl::BuyerState::read(io::IStream& in) {
  int version = 0;
  // Fields go into a temporary so that *this stays unchanged when the stream fails or a check
  // rejects the record; it is assigned only after every check passes.
  BuyerState read;
  in >> version >> read.comb >> read.wish >> read.phase >> read.image >> read.gold >> read.timer;
  // A stream already failed leaves the state as it was, without a record failure of its own.
  if (!in.ok()) return;
  // Only the four Phase values, away (0) through paying (3), are accepted.
  if (read.phase < away || read.phase > paying) {
    fail_record(in, "Buyer: phase " + std::to_string(read.phase) + ".");
    return;
  }
  // A buyer that holds an order or pays has a comb; one that waits or is away has none.
  if ((read.phase == ordered || read.phase == paying) != (read.comb != nullptr)) {
    fail_record(in, "Buyer: phase " + std::to_string(read.phase) + " and its comb disagree.");
    return;
  }
  if (read.comb) in.keep_alive().insert(read.comb);
  *this = read;
}

BouquetsControl::BouquetsControl(const std::string& path, Level& level,
                                 const boost::shared_ptr<GetGoldEffectController>& gold)
    : GameControl(path), level_(&level), gold_(gold), table_(level.game_state().holder()) {
  // The generator reports its kinds as ints; kinds_ holds them converted to CellType for the comb
  // table.
  std::vector<int> kinds;
  level.cell_generator().kinds(kinds);
  kinds_.assign(kinds.begin(), kinds.end());
  // Buyer i sits at x = i * 100 with width 90 and height 120, so the three buyers start at x 0,
  // 100 and 200 with image keys buyer_1 to buyer_3.
  for (int i = 0; i < kBuyers; ++i) {
    Buyer& b = buyers_.emplace_back();
    b.state.image = "root/bouquets/buyer_" + std::to_string(i + 1);
    // Each control lives on the heap, so the raw pointer add_child keeps stays valid when buyers_
    // grows.
    b.control = std::make_unique<GameControl>(b.state.image);
    b.control->set_position({i * kBuyerStep, 0});
    b.control->set_size({kBuyerStep - 10, 120});
    b.control->set_visible(false);
    add_child(b.control.get());
  }
}

BouquetsControl::~BouquetsControl() {
  // Each buyer control comes off this control before buyers_ destroys it.
  for (Buyer& b : buyers_) b.control->detach();
}

void BouquetsControl::update(float dt) {
  // Once stopped, update only counts time toward kLeaveTime for is_finished; phases and pay timers
  // freeze.
  if (stopping_) {
    stop_timer_ += dt;
    return;
  }
  bool someone_waits = false;
  for (Buyer& b : buyers_) {
    if (b.state.phase == waiting) someone_waits = true;
    if (b.state.phase != paying) continue;
    b.state.timer -= dt;
    // The aggregate order is comb, wish, phase, image, gold, timer: the buyer goes away with no
    // comb, keeping only its image key.
    if (b.state.timer <= 0) b.state = BuyerState{nullptr, "", away, b.state.image, 0, 0};
  }
  // At most one buyer waits at a time, and none comes while the combs manager cannot take another
  // comb.
  if (someone_waits || !level_->combs().can_add()) return;
  // The first away buyer in row order comes, one per update.
  for (Buyer& b : buyers_)
    if (b.state.phase == away) {
      b.state.phase = waiting;
      return;
    }
}

boost::shared_ptr<Comb> BouquetsControl::order() {
  std::map<std::string, int>& comb_set = level_->comb_set();
  CombsManager& combs = level_->combs();
  for (int attempt = 0; attempt < kOrderAttempts; ++attempt) {
    std::string name;
    // A named comb is drawn only when both the level's remaining comb_set counts and its
    // description's comb_set are non-empty; otherwise the table picks one from the level's kinds.
    if (!comb_set.empty() && !level_->description().comb_set.empty()) {
      auto it = comb_set.begin();
      std::advance(it, vorna::rand() % int(comb_set.size()));
      name = it->first;
    }
    boost::shared_ptr<Comb> comb = name.empty() ? table_.pick(kinds_) : table_.create(name, kinds_);
    // A candidate is refused when it is null or equal to a comb already active, and again when the
    // board already has a place for it.
    if (!comb || combs.contains_equal(*comb)) continue;
    if (BoardManager* board = level_->board_manager()) {
      std::vector<CellList> places;
      comb->find_places(board->view(), places);
      if (!places.empty()) continue;
    }
    // A name's count drops only for an accepted order: {"rose": 2} becomes 1 after one order and
    // is erased after the next.
    if (!name.empty()) {
      const auto it = comb_set.find(name);
      if (--it->second < 1) comb_set.erase(it);
    }
    comb->make_preview();
    combs.add(comb);
    return comb;
  }
  // After kOrderAttempts refusals there is no order, and the buyer stays waiting.
  return nullptr;
}

bool BouquetsControl::click(int buyer) {
  // Clicks are ignored while stopping and for indices outside 0 to kBuyers - 1.
  if (stopping_ || buyer < 0 || buyer >= kBuyers) return false;
  Buyer& b = buyers_[size_t(buyer)];
  if (b.state.phase != waiting) return false;
  boost::shared_ptr<Comb> comb = order();
  if (!comb) return false;
  b.state.comb = comb;
  b.state.phase = ordered;
  return true;
}

void BouquetsControl::stop() {
  stopping_ = true;
  // Only the controls are hidden; phases keep their values, since update no longer advances them.
  for (Buyer& b : buyers_) b.control->set_visible(false);
}

math::Point2<int> BouquetsControl::buyer_point(const Comb& comb) const {
  // The buyer is matched by the comb's address, in any phase.
  for (const Buyer& b : buyers_)
    if (b.state.comb.get() == &comb) return view_of(b).position;
  return absolute_position();
}

void BouquetsControl::take_comb(const boost::shared_ptr<Comb>& comb) {
  for (Buyer& b : buyers_) {
    // Only the buyer holding this very shared comb and still in ordered pays; any other comb
    // changes nothing.
    if (b.state.comb != comb || b.state.phase != ordered) continue;
    b.state.phase = paying;
    b.state.gold = comb->price();
    b.state.timer = kPayTime;
    // The gold counts at once; the paying phase only keeps the buyer on screen for kPayTime before
    // update sends it away.
    level_->game_state().stat().add_gold(b.state.gold);
    if (gold_) gold_->add(view_of(b).position, b.state.gold);
    return;
  }
}

bool BouquetsControl::has_busy_buyer() const {
  for (const Buyer& b : buyers_)
    if (b.state.phase == ordered || b.state.phase == paying) return true;
  return false;
}

void BouquetsControl::buyer_states(std::vector<BuyerState>& out) const {
  // States are appended, one per buyer in row order; out is not cleared first.
  for (const Buyer& b : buyers_) out.push_back(b.state);
}

void BouquetsControl::restore_buyers(const std::vector<BuyerState>& states) {
  // States pair with buyers by index; whatever lies past the shorter of the two is ignored, and
  // buyers without a state keep theirs.
  for (size_t i = 0; i < buyers_.size() && i < states.size(); ++i) {
    buyers_[i].state = states[i];
    // An order the combs manager lost (a comb delivered meanwhile) is no order any more.
    if (buyers_[i].state.phase == ordered) {
      const auto& active = level_->combs().combs();
      if (std::find(active.begin(), active.end(), buyers_[i].state.comb) == active.end())
        buyers_[i].state = BuyerState{nullptr, "", away, buyers_[i].state.image, 0, 0};
    }
  }
}

BouquetsControl::BuyerView BouquetsControl::view_of(const Buyer& buyer) const {
  BuyerView view;
  view.control = buyer.control.get();
  // The position is the buyer control's absolute screen position; image stays null.
  view.position = buyer.control->absolute_position();
  return view;
}

bool BouquetsControl::buyer_with_comb(BuyerView& out) const {
  for (const Buyer& b : buyers_)
    if (b.state.phase == ordered) {
      out = view_of(b);
      return true;
    }
  return false;
}

bool BouquetsControl::buyer_of_comb(const Comb& comb, BuyerView& out) const {
  for (const Buyer& b : buyers_)
    if (b.state.comb.get() == &comb) {
      out = view_of(b);
      return true;
    }
  return false;
}

bool BouquetsControl::buyer_paying_gold(BuyerView& out) const {
  for (const Buyer& b : buyers_)
    if (b.state.phase == paying) {
      out = view_of(b);
      return true;
    }
  return false;
}

}  // namespace vorna::petalis
