#pragma once
// The bouquets panel of a running level: a roll with three buyers. A buyer comes at a random
// time and asks for a bouquet in a balloon; a click makes it order a comb, which the player
// then forms on the board; the formed comb flies to the buyer, who pays its price in points,
// shown in a balloon that a click (or 30 seconds) collects; then the buyer leaves. The panel
// ends itself, fading its roll over one second, once every bouquet of the level is made and
// paid for.
//
// A buyer: absent (its arrive delay runs) -> present (its order delay runs, held while the
// cursor is over it) -> wishing (wish balloon, clickable) -> ordered (comb balloon, clicks
// ignored) -> served (prize balloon, clickable, 30 s) -> absent (delays drawn again). A wish
// whose 20 tries to find a comb fail stays wishing.
//
// Balloons stand above every screen: they are top-level widgets of the framework's widget
// manager, removed by their buyer. A click on a balloon is carried out on the next frame
// through the level's controller list, since the click removes the balloon and its input
// handler.
//
// Buyer-state record (inside the level's record): int32 version 0 (ignored when read); the
// order as a shared object (null allowed: the same object the combs manager holds); string
// prize; int32 prize points; string look; float32 arrive delay; float32 order delay.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/CombsManager.h"
#include "petalis/controls/GameControls.h"
#include "petalis/session/BuyerState.h"
#include "vorna/stream.h"

namespace Lark {
class Image;
class MemoryImage;
class WidgetManager;
}  // namespace Lark

namespace vorna::tindra {
class PropertyControlHolder;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class CellLocks;
class Comb;
class Level;

// The invisible input control laid over a balloon's content: a select press on it runs the
// callback. Its widget joins the widget manager with it and leaves it when it goes.
class BaloonInputHandler : public tindra::Control {
 public:
  BaloonInputHandler(tindra::Tooltip* balloon, Lark::WidgetManager* manager,
                     boost::function<void()> callback);
  ~BaloonInputHandler() override;
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;

 private:
  Lark::WidgetManager* manager_;
  boost::function<void()> callback_;
};

class BouquetsControl : public GameControl {
 public:
  static constexpr int kBuyers = 3;
  static constexpr int kPickTries = 20;
  static constexpr float kPrizeWait = 30.0f;
  static constexpr const char* kLookPrefix = "root/buyers/buyer_";

  // The saved state of one buyer (the level keeps and writes it).
  using BuyerState = petalis::BuyerState;

  // What a tutorial cuts out of its veil and where its balloon points: the buyer's control,
  // its picture and where it shows, and its balloon (null while none is shown).
  struct BuyerView {
    const tindra::Control* control = nullptr;
    const Lark::Image* image = nullptr;
    math::Point2<int> position{0, 0};
    tindra::Tooltip* balloon = nullptr;
  };

  // Which balloon a buyer shows.
  enum class Balloon { none, wish, comb, prize };

  class Buyer : public tindra::Control {
   public:
    Buyer(BouquetsControl& panel, const std::string& name);
    ~Buyer() override;

    void update(float dt);
    void arrive(const std::string& look);
    void on_click();
    void serve();
    BuyerState save_state() const;
    void restore_state(const BuyerState& state);

    bool is_present() const { return !look_.empty(); }
    bool can_arrive() const { return !is_present() && arrive_delay_ <= 0; }
    bool is_waiting_for_order() const { return is_present() && !order_ && prize_.empty(); }
    bool has_prize() const { return !prize_.empty(); }
    const boost::shared_ptr<Comb>& order() const { return order_; }
    tindra::Tooltip* balloon() const { return balloon_.get(); }
    BaloonInputHandler* balloon_input() const { return balloon_input_.get(); }
    Balloon balloon_kind() const { return balloon_kind_; }
    Lark::Image* picture() const { return picture_; }
    const std::string& look() const { return look_; }
    int prize_points() const { return prize_points_; }
    float order_delay() const { return order_delay_; }
    float arrive_delay() const { return arrive_delay_; }
    float prize_left() const { return prize_left_; }
    bool hovered() const { return hover_; }

    boost::shared_ptr<tindra::Tooltip> tooltip() override;
    tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
    tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
    void on_draw(Lark::Graphics* g) override;

   private:
    void show_wish();
    void make_order();
    void show_comb();
    void show_prize();
    void collect_prize();
    // The prize's "+N" floats through the board's submit effects from the middle of the
    // balloon's content towards 75 pixels left of and 20 above it.
    void float_prize() const;
    void reset_delays();
    void hide_balloon();
    // The balloon around a picture, placed left of the buyer; with input, a click on it comes
    // back to on_click on the next frame.
    void show_balloon(Balloon kind, std::unique_ptr<Lark::MemoryImage> picture, bool input);
    std::unique_ptr<Lark::MemoryImage> text_picture(const std::wstring& text) const;
    void place_balloon();

    BouquetsControl* panel_;
    Lark::Image* picture_ = nullptr;
    std::string look_;
    boost::shared_ptr<Comb> order_;
    std::string prize_;
    int prize_points_ = 0;
    float order_delay_ = 0;
    float arrive_delay_ = 0;
    bool hover_ = false;
    float prize_left_ = 0;
    Balloon balloon_kind_ = Balloon::none;
    boost::shared_ptr<tindra::Tooltip> balloon_;
    std::unique_ptr<Lark::MemoryImage> balloon_picture_;
    std::unique_ptr<BaloonInputHandler> balloon_input_;
    // Dropped with the buyer: a deferred balloon click finds the buyer gone.
    boost::shared_ptr<Buyer*> alive_;
    std::unique_ptr<tindra::PropertyControlHolder> holder_;
  };

  // A skin without the first buyer picture ("root/buyers/buyer_0") refuses the panel with the
  // skin's resource-not-found error naming it. The level passes "root/bouquets".
  BouquetsControl(const std::string& path, Level& level,
                  const boost::shared_ptr<GetGoldEffectController>& gold);
  ~BouquetsControl() override;

  void update(float dt);
  // Sends the buyers away (their balloons go) and starts the fade; their states are kept for
  // save_buyers, and a comb delivered afterwards serves its buyer's kept state.
  void stop();
  bool is_stopped() const { return stopped_; }
  bool is_finished() const { return finished_; }
  float fade() const { return fade_; }
  // The centre of the buyer who ordered that very comb (screen coordinates); (0, 0) for none.
  math::Point2<int> buyer_centre(const boost::shared_ptr<Comb>& comb) const;
  // The buyer who ordered that very comb is served.
  void on_comb_delivered(const boost::shared_ptr<Comb>& comb);
  bool any_buyer_present() const;
  bool all_buyers_present() const;
  int active_buyers() const { return active_buyers_; }
  // The first buyer under the point is clicked; false when none is.
  bool click_buyer_at(const math::Point2<int>& point, BuyerView& out);
  // A click on buyer i (the bots' way in): true when it holds an order afterwards.
  bool click(int buyer);
  bool find_buyer_with_order(BuyerView& out) const;
  bool find_buyer_with_comb(const boost::shared_ptr<Comb>& comb, BuyerView& out) const;
  bool find_buyer_with_prize(BuyerView& out) const;
  void save_buyers(std::vector<BuyerState>& out) const;
  void restore_buyers(const std::vector<BuyerState>& states);

  Buyer& buyer(int i) const { return *buyers_.at(size_t(i)); }
  void on_draw(Lark::Graphics* g) override;

  // Up to kPickTries combs, each named from the remaining comb set (when both it and the
  // description's set are non-empty) or drawn by weight; the first that exists, equals no
  // active comb and has no place on the board is taken: its name's count drops (the name goes
  // at 0), it builds its preview and joins the combs manager. `name` is the name used (empty
  // when drawn by weight). None after kPickTries misses.
  static boost::shared_ptr<Comb> pick_order(const CombKindTable& table,
                                            const std::vector<CellType>& kinds,
                                            std::map<std::string, int>& comb_set,
                                            bool described_set, CombsManager& manager,
                                            const CellLocks& places, std::string& name);
  // The buyer pictures of the skin: "root/buyers/buyer_0", "_1", ... up to the first gap. The
  // panel counts them when it is made.
  static int count_looks();
  // A picture key not in use, in up to 20 random tries; else "root/buyers/buyer_0".
  std::string pick_look() const;
  const std::set<std::string>& looks_in_use() const { return looks_in_use_; }

 private:
  BuyerView view_of(const Buyer& buyer) const;
  void defer(boost::function<void()> action);

  Level* level_;
  boost::shared_ptr<GetGoldEffectController> gold_;
  CombKindTable table_;
  std::vector<CellType> kinds_;
  Lark::Image* roll_ = nullptr;
  int looks_ = 0;
  std::vector<boost::shared_ptr<Buyer>> buyers_;
  std::set<std::string> looks_in_use_;
  // The buyers' states when stop sent them away.
  std::vector<BuyerState> left_;
  int active_buyers_ = 0;
  bool stopped_ = false;
  bool finished_ = false;
  float fade_ = 1.0f;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

}  // namespace vorna::petalis
