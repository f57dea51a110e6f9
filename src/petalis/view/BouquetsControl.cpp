#include "petalis/view/BouquetsControl.h"

#include <algorithm>
#include <iterator>

#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/LevelData.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::petalis {

namespace {
constexpr int kOrderAttempts = 20;
}  // namespace

bool BouquetsControl::Buyer::order(const CombKindTable& table, const std::vector<CellType>& kinds,
                                   std::map<std::string, int>& comb_set, bool described_set,
                                   CombsManager& manager, const CellLocks& places) {
  std::vector<CellList> found;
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
    comb->find_places(places, found);
    if (!found.empty()) continue;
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

// ---------------------------------------------------------------------------------------------
// The control

void BouquetsControl::BuyerState::write(io::OStream& out) const {
  out << 0 << comb << wish << phase << image << gold << timer;
}

void BouquetsControl::BuyerState::read(io::IStream& in) {
  int version = 0;
  BuyerState read;
  in >> version >> read.comb >> read.wish >> read.phase >> read.image >> read.gold >> read.timer;
  if (!in.ok()) return;
  if (read.phase < away || read.phase > paying) {
    fail_record(in, "Buyer: phase " + std::to_string(read.phase) + ".");
    return;
  }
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
  std::vector<int> kinds;
  level.cell_generator().kinds(kinds);
  kinds_.assign(kinds.begin(), kinds.end());
  for (int i = 0; i < kBuyers; ++i) {
    Seat& seat = seats_.emplace_back();
    seat.image = "root/bouquets/buyer_" + std::to_string(i + 1);
    seat.control = std::make_unique<GameControl>(seat.image);
    seat.control->set_position({i * kBuyerStep, 0});
    seat.control->set_size({kBuyerStep - 10, 120});
    seat.control->set_visible(false);
    add_child(seat.control.get());
  }
}

BouquetsControl::~BouquetsControl() {
  for (Seat& seat : seats_) seat.control->detach();
}

void BouquetsControl::send_away(Seat& seat) {
  seat.buyer.clear();
  seat.phase = away;
  seat.gold = 0;
  seat.timer = 0;
  seat.control->set_visible(false);
}

void BouquetsControl::update(float dt) {
  if (stopping_) {
    stop_timer_ += dt;
    return;
  }
  bool someone_waits = false;
  for (Seat& seat : seats_) {
    if (seat.phase == waiting) someone_waits = true;
    if (seat.phase != paying) continue;
    seat.timer -= dt;
    if (seat.timer <= 0) send_away(seat);
  }
  if (someone_waits || !level_->combs().can_add()) return;
  for (Seat& seat : seats_)
    if (seat.phase == away) {
      seat.phase = waiting;
      seat.control->set_visible(true);
      return;
    }
}

bool BouquetsControl::click(int buyer) {
  if (stopping_ || buyer < 0 || buyer >= kBuyers || !level_->board_manager()) return false;
  Seat& seat = seats_[size_t(buyer)];
  if (seat.phase != waiting) return false;
  if (!seat.buyer.order(table_, kinds_, level_->comb_set(), !level_->description().comb_set.empty(),
                        level_->combs(), level_->board_manager()->places()))
    return false;
  seat.phase = ordered;
  return true;
}

void BouquetsControl::stop() {
  stopping_ = true;
  for (Seat& seat : seats_) seat.control->set_visible(false);
}

math::Point2<int> BouquetsControl::buyer_point(const Comb& comb) const {
  for (const Seat& seat : seats_)
    if (seat.buyer.comb().get() == &comb) return view_of(seat).position;
  return absolute_position();
}

void BouquetsControl::take_comb(const boost::shared_ptr<Comb>& comb) {
  for (Seat& seat : seats_) {
    if (seat.buyer.comb() != comb || seat.phase != ordered) continue;
    seat.phase = paying;
    seat.gold = comb->price();
    seat.timer = kPayTime;
    level_->game_state().stat().add_gold(seat.gold);
    if (gold_) gold_->add(view_of(seat).position, seat.gold);
    return;
  }
}

bool BouquetsControl::has_busy_buyer() const {
  return std::any_of(seats_.begin(), seats_.end(), [](const Seat& seat) {
    return seat.phase == ordered || seat.phase == paying;
  });
}

BouquetsControl::BuyerState BouquetsControl::buyer(int i) const {
  const Seat& seat = seats_[size_t(i)];
  return {seat.buyer.comb(), seat.buyer.wished(), seat.phase, seat.image, seat.gold, seat.timer};
}

void BouquetsControl::buyer_states(std::vector<BuyerState>& out) const {
  for (int i = 0; i < kBuyers; ++i) out.push_back(buyer(i));
}

void BouquetsControl::restore_buyers(const std::vector<BuyerState>& states) {
  const auto& active = level_->combs().combs();
  for (size_t i = 0; i < seats_.size() && i < states.size(); ++i) {
    Seat& seat = seats_[i];
    const BuyerState& state = states[i];
    seat.buyer.restore(state.comb, state.wish);
    seat.phase = state.phase;
    seat.image = state.image;
    seat.gold = state.gold;
    seat.timer = state.timer;
    seat.control->set_visible(seat.phase != away);
    // An order the combs manager no longer holds is no order any more.
    if (seat.phase == ordered &&
        std::find(active.begin(), active.end(), state.comb) == active.end())
      send_away(seat);
  }
}

bool BouquetsControl::all_buyers_present() const {
  return std::none_of(seats_.begin(), seats_.end(),
                      [](const Seat& seat) { return seat.phase == away; });
}

bool BouquetsControl::click_buyer_at(const math::Point2<int>& point, BuyerView& out) {
  for (size_t i = 0; i < seats_.size(); ++i) {
    const GameControl& control = *seats_[i].control;
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.size();
    if (!control.visible() || point.x < at.x || point.x >= at.x + size.width || point.y < at.y ||
        point.y >= at.y + size.height)
      continue;
    if (!click(int(i))) return false;
    out = view_of(seats_[i]);
    return true;
  }
  return false;
}

BouquetsControl::BuyerView BouquetsControl::view_of(const Seat& seat) const {
  BuyerView view;
  view.control = seat.control.get();
  view.position = seat.control->absolute_position();
  return view;
}

bool BouquetsControl::buyer_with_comb(BuyerView& out) const {
  for (const Seat& seat : seats_)
    if (seat.phase == ordered) {
      out = view_of(seat);
      return true;
    }
  return false;
}

bool BouquetsControl::buyer_of_comb(const Comb& comb, BuyerView& out) const {
  for (const Seat& seat : seats_)
    if (seat.buyer.comb().get() == &comb) {
      out = view_of(seat);
      return true;
    }
  return false;
}

bool BouquetsControl::buyer_paying_gold(BuyerView& out) const {
  for (const Seat& seat : seats_)
    if (seat.phase == paying) {
      out = view_of(seat);
      return true;
    }
  return false;
}

}  // namespace vorna::petalis
