/*
 * A panel of buyers beside the board who order bouquets (combs), get served when a comb is
 * delivered, and pay points. update ticks each Buyer and lets a free one arrive with an unused
 * look while the combs manager can add combs and fewer buyers are active than combs remain. A
 * buyer waits, shows a wish balloon, and on a click picks an order through pick_order, which
 * registers the comb with the CombsManager. on_comb_delivered turns the order into a prize that is
 * collected on a click or after kPrizeWait. Balloon clicks run deferred through the level's
 * controllers. Buyer states are saved as BuyerState and kept in left_ after stop.
 */
#include "petalis/view/BouquetsControl.h"

#include <algorithm>
#include <iterator>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/CellGenerator.h"
#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/ActionController.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/effects/FloatPointsRenderer.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardPresentation.h"
#include "vorna/Random.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/StaticImage.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

constexpr const char* kBalloonStyle = "root/tooltips/buyer_baloon";
constexpr const char* kBuyerFont = "root/buyers/font";
constexpr const char* kPrizePoints = "points";
// The tooltip text width and the gap between its picture and its text.
constexpr int kHintWidth = 200;
constexpr int kHintGap = 5;

Lark::WidgetManager* widget_manager() {
  // Null while no application object exists.
  return Lark::gAppBase != nullptr ? Lark::gAppBase->mWidgetManager : nullptr;
}

// A fresh random number in [0, 1].
float random_unit() { return float(vorna::rand()) / 32767.0f; }

// At least 1×1, so an empty text still yields an image; the bits are written directly, so every
// pixel is zeroed and the change marked.
std::unique_ptr<Lark::MemoryImage> cleared_image(int width, int height) {
  auto image = std::make_unique<Lark::MemoryImage>();
  image->Create(std::max(1, width), std::max(1, height));
  uint32_t* bits = image->GetBits();
  std::fill(bits, bits + size_t(image->GetWidth()) * size_t(image->GetHeight()), 0u);
  image->MarkBitsChanged();
  return image;
}

// Drawn at the comb's own size.
std::unique_ptr<Lark::MemoryImage> preview_picture(const Comb& comb) {
  auto image = cleared_image(comb.width(), comb.height());
  Lark::Graphics g(image.get());
  comb.draw(g);
  return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The balloon's input

BaloonInputHandler::BaloonInputHandler(tindra::Tooltip* balloon, Lark::WidgetManager* manager,
                                       boost::function<void()> callback)
    : manager_(manager), callback_(std::move(callback)) {
  // The balloon's area is copied once; the handler does not follow later moves.
  if (balloon != nullptr && balloon->content()) {
    set_position(balloon->content()->absolute_position());
    set_dimensions(balloon->content()->dimensions());
  }
  if (manager_ != nullptr) manager_->AddWidget(widget());
}

BaloonInputHandler::~BaloonInputHandler() {
  // Removed only if still registered.
  if (manager_ != nullptr && manager_->HasWidget(widget())) manager_->RemoveWidget(widget());
}

tindra::events::AcceptResult BaloonInputHandler::on_filter_event(const tindra::events::Event& e) {
  // Only select presses are accepted.
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::SelectPressEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult BaloonInputHandler::on_process_event(const tindra::events::Event& e) {
  tindra::events::HandleResult result;
  const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e);
  // Presses already handled or outside the area are ignored; a press inside is reported handled.
  if (e.processed_by() != nullptr || press == nullptr || !hit_test(press->position()))
    return result;
  result.set(true);
  if (callback_) callback_();
  return result;
}

// ---------------------------------------------------------------------------------------------
// A buyer

BouquetsControl::Buyer::Buyer(BouquetsControl& panel, const std::string& name)
    : panel_(&panel), alive_(boost::make_shared<Buyer*>(this)) {
  // alive_ points at this buyer; deferred balloon callbacks hold it weakly to tell whether the
  // buyer still exists.
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, name, false);
  // Assuming random_unit's range, the first order waits 1 to 6 seconds and the arrival 1 to 2.
  order_delay_ = random_unit() * 5 + 1;
  arrive_delay_ = random_unit() + 1;
}

BouquetsControl::Buyer::~Buyer() { hide_balloon(); }

void BouquetsControl::Buyer::update(float dt) {
  // Away: the arrival delay runs down. Present with no order or prize: the order delay runs down
  // instead.
  if (!is_present()) {
    if (arrive_delay_ > 0) arrive_delay_ -= dt;
  } else if (!order_ && prize_.empty() && order_delay_ > 0) {
    order_delay_ -= dt;
    if (order_delay_ <= 0) {
      // While hovered, the wish is put off one tiny step per frame, so it never appears under the
      // pointer.
      if (hover_)
        order_delay_ = 0.01f;
      else
        show_wish();
    }
  }
  if (!prize_.empty()) {
    prize_left_ -= dt;
    // An uncollected prize is collected when its time runs out.
    if (prize_left_ <= 0) collect_prize();
  }
}

void BouquetsControl::Buyer::arrive(const std::string& look) {
  play_game_sound("/bouquets/wait");
  // Marks the look as used, so pick_look avoids giving it to another buyer.
  panel_->looks_in_use_.insert(look);
  look_ = look;
  picture_ = control_image(look);
  mark_dirty();
}

void BouquetsControl::Buyer::on_click() {
  if (!is_present()) return;
  // A pending prize takes precedence; with an order already placed, a click does nothing.
  if (!prize_.empty())
    collect_prize();
  else if (!order_)
    make_order();
}

void BouquetsControl::Buyer::make_order() {
  // Zero stops update's countdown; if no comb is found the buyer stays without an order, and the
  // next click tries again.
  order_delay_ = 0;
  Level& level = *panel_->level_;
  if (level.board_manager() == nullptr) return;
  std::string name;
  const boost::shared_ptr<Comb> comb = pick_order(
      panel_->table_, panel_->kinds_, level.comb_set(), !level.description().comb_set.empty(),
      level.combs(), level.board_manager()->places(), name);
  if (!comb) return;
  order_ = comb;
  show_comb();
}

void BouquetsControl::Buyer::serve() {
  prize_ = kPrizePoints;
  // The price is read before the order is dropped; without an order the prize is 0.
  prize_points_ = order_ ? order_->price() : 0;
  order_.reset();
  show_prize();
}

void BouquetsControl::Buyer::show_wish() {
  play_game_sound("/bouquets/order");
  hide_balloon();
  show_balloon(Balloon::wish, text_picture(control_text("root/tooltips/@bouquet_order")), true);
}

void BouquetsControl::Buyer::show_comb() {
  play_game_sound("/bouquets/comb");
  hide_balloon();
  // The comb balloon takes no input, so clicks reach the buyer; without a skin there is no
  // picture, and only the kind is recorded.
  show_balloon(Balloon::comb, has_control_skin() ? preview_picture(*order_) : nullptr, false);
}

void BouquetsControl::Buyer::show_prize() {
  // Starts the countdown update uses to collect the prize on its own.
  prize_left_ = kPrizeWait;
  play_game_sound("/bouquets/gold");
  hide_balloon();
  show_balloon(Balloon::prize, text_picture(L"+" + std::to_wstring(prize_points_)), true);
}

void BouquetsControl::Buyer::collect_prize() {
  play_game_sound("/bouquets/gather_gold");
  panel_->looks_in_use_.erase(look_);
  look_.clear();
  picture_ = nullptr;
  if (prize_ == kPrizePoints) {
    panel_->level_->add_points(prize_points_);
    // float_prize reads the balloon's position, so it must run before hide_balloon.
    float_prize();
  }
  prize_.clear();
  prize_points_ = 0;
  reset_delays();
  hide_balloon();
  mark_dirty();
}

void BouquetsControl::Buyer::float_prize() const {
  BoardPresentation* shown = panel_->level_->board_presentation();
  const tindra::Control* content = balloon_ ? balloon_->content().get() : nullptr;
  if (shown == nullptr || content == nullptr) return;
  const math::Point2<int> at = content->absolute_position();
  const math::Dimensions2<int> size = content->dimensions();
  const math::Point2<int> from{at.x + size.width / 2, at.y + size.height / 2};
  // The points float from the balloon centre to 75 pixels left and 20 up.
  const math::Point2<int> to{from.x - 75, from.y - 20};
  shown->submit_effects().float_image(shown->float_points_renderer().render(prize_points_), from,
                                      &to, float_points_text(prize_points_));
}

void BouquetsControl::Buyer::reset_delays() {
  order_delay_ = random_unit() * 5 + 1;
  // After leaving, a buyer waits 5 to 10 seconds before arriving again and 1 to 6 before ordering.
  arrive_delay_ = random_unit() * 5 + 5;
}

std::unique_ptr<Lark::MemoryImage> BouquetsControl::Buyer::text_picture(
    const std::wstring& text) const {
  if (!has_control_skin()) return nullptr;
  Lark::Font* font = control_font(kBuyerFont);
  // Sized to the text's width and the font's height; drawing at the ascent puts the glyph tops at
  // row 0.
  auto image = cleared_image(font->TextWidth(text), font->GetHeight());
  Lark::Graphics g(image.get());
  g.SetFont(font);
  g.SetColor(Lark::Color(255, 255, 255, 255));
  g.DrawString(text, 0, font->Ascent());
  return image;
}

void BouquetsControl::Buyer::show_balloon(Balloon kind, std::unique_ptr<Lark::MemoryImage> picture,
                                          bool input) {
  // The kind is kept even when there is no picture and so no balloon.
  balloon_kind_ = kind;
  if (!picture) return;
  balloon_picture_ = std::move(picture);
  auto content = boost::make_shared<tindra::StaticImage>();
  content->set_image(balloon_picture_.get());
  balloon_ =
      boost::make_shared<tindra::Tooltip>(kBalloonStyle, content, tindra::kCommonPropertyManagerId);
  place_balloon();
  Lark::WidgetManager* manager = widget_manager();
  if (manager != nullptr) manager->AddWidget(balloon_->widget());
  if (!input) return;
  // The click removes this balloon and its handler: it is carried out on the next frame.
  const boost::weak_ptr<Buyer*> alive = alive_;
  BouquetsControl* panel = panel_;
  // The weak pointer lets a buyer destroyed before the deferred action runs be skipped.
  balloon_input_ = std::make_unique<BaloonInputHandler>(balloon_.get(), manager, [panel, alive] {
    panel->defer([alive] {
      if (const boost::shared_ptr<Buyer*> buyer = alive.lock()) (*buyer)->on_click();
    });
  });
}

void BouquetsControl::Buyer::place_balloon() {
  if (!balloon_) return;
  const math::Point2<int> at = absolute_position();
  const math::Dimensions2<int> size = dimensions();
  const math::Dimensions2<int> balloon = balloon_->dimensions();
  // The balloon sits left of the buyer, overlapping by half its right border: buyer at x 300,
  // balloon 120 wide, border 10 gives x 185.
  balloon_->set_position({at.x - balloon.width + int(balloon_->border_right() / 2),
                          at.y + size.width / 2 - balloon.height});
}

void BouquetsControl::Buyer::hide_balloon() {
  balloon_kind_ = Balloon::none;
  if (!balloon_) return;
  Lark::WidgetManager* manager = widget_manager();
  if (manager != nullptr && manager->HasWidget(balloon_->widget()))
    manager->RemoveWidget(balloon_->widget());
  // The handler goes before the balloon whose area it covers.
  balloon_input_.reset();
  balloon_.reset();
  balloon_picture_.reset();
}

BouquetsControl::BuyerState BouquetsControl::Buyer::save_state() const {
  return {order_, prize_, prize_points_, look_, order_delay_, arrive_delay_};
}

void BouquetsControl::Buyer::restore_state(const BuyerState& state) {
  picture_ = nullptr;
  // Old balloon and picture go first; a stored look is marked in use again.
  hide_balloon();
  order_ = state.order;
  prize_ = state.prize;
  prize_points_ = state.prize_points;
  look_ = state.look;
  order_delay_ = state.order_delay;
  arrive_delay_ = state.arrive_delay;
  if (!look_.empty()) {
    panel_->looks_in_use_.insert(look_);
    picture_ = control_image(look_);
  }
  if (!is_present()) return;
  // An order wins over a prize; the wish shows only once its delay has run out.
  if (order_)
    show_comb();
  else if (!prize_.empty())
    show_prize();
  else if (order_delay_ <= 0)
    show_wish();
}

boost::shared_ptr<tindra::Tooltip> BouquetsControl::Buyer::tooltip() {
  // No hint while away, while a prize waits, or without a skin.
  if (!is_present() || !prize_.empty() || !has_control_skin()) return nullptr;
  auto text = boost::make_shared<tindra::TextSpot>();
  text->set_dimensions({kHintWidth, 0});
  text->set_font(control_font(kHintFont));
  boost::shared_ptr<tindra::Control> content;
  if (order_) {
    text->set_text(control_text("root/tooltips/@bouquet_comb_hint"));
    content = boost::make_shared<ImageWithTextControl>(
        boost::shared_ptr<Lark::Image>(preview_picture(*order_)), 0.75f, text, kHintGap);
  } else {
    text->set_text(control_text("root/tooltips/@bouquet_order_hint"));
    content = boost::make_shared<ImageWithTextControl>(picture_, 0.85f, text, kHintGap);
  }
  return control_hint(content);
}

tindra::events::AcceptResult BouquetsControl::Buyer::on_filter_event(
    const tindra::events::Event& e) {
  // Every cursor event is accepted; only clicks may be reported handled.
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::CursorEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult BouquetsControl::Buyer::on_process_event(
    const tindra::events::Event& e) {
  tindra::events::HandleResult result;
  if (e.processed_by() != nullptr) return result;
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    // Hover follows the pointer without claiming the event.
    hover_ = hit_test(move->position());
  } else if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
    if (is_present() && hit_test(press->position())) {
      result.set(true);
      on_click();
    }
  }
  return result;
}

void BouquetsControl::Buyer::on_draw(Lark::Graphics* g) {
  if (picture_ != nullptr) g->DrawImage(picture_, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// The panel

int BouquetsControl::count_looks() {
  tindra::Skin* skin = tindra::skin();
  if (skin == nullptr) return 0;
  int count = 0;
  while (skin->find_image(kLookPrefix + std::to_string(count)) != nullptr) ++count;
  return count;
}

std::string BouquetsControl::pick_look() const {
  // Tries kPickTries random looks for a free one; otherwise look 0, even if in use or absent.
  for (int i = 0; i < kPickTries && looks_ > 0; ++i) {
    std::string key = kLookPrefix + std::to_string(vorna::rand() % looks_);
    if (looks_in_use_.count(key) == 0) return key;
  }
  return std::string(kLookPrefix) + "0";
}

BouquetsControl::BouquetsControl(const std::string& path, Level& level,
                                 const boost::shared_ptr<GetGoldEffectController>& gold)
    : GameControl(path), level_(&level), gold_(gold), table_(level.game_state().holder()) {
  // Without a single buyer picture no buyer could ever show: refuse the panel.
  looks_ = count_looks();
  if (has_control_skin() && looks_ == 0) control_image(std::string(kLookPrefix) + "0");
  std::vector<int> kinds;
  level.cell_generator().kinds(kinds);
  // The generator's int kinds are copied as CellType values.
  kinds_.assign(kinds.begin(), kinds.end());
  roll_ = control_image(path + "/roll");
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  // Buyers are named buyer_1 up to kBuyers under the panel path, each a child control.
  for (int i = 1; i <= kBuyers; ++i) {
    auto buyer = boost::make_shared<Buyer>(*this, path + "/buyer_" + std::to_string(i));
    tindra::Control::add_child(buyer.get());
    buyers_.push_back(buyer);
  }
}

BouquetsControl::~BouquetsControl() {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_) buyer->detach();
}

void BouquetsControl::defer(boost::function<void()> action) {
  // The action runs as an ActionController in the level's list, outside the event that asked for
  // it.
  level_->controllers().add(boost::make_shared<ActionController>(std::move(action)));
}

void BouquetsControl::update(float dt) {
  // After stop only the roll fades, redrawn each frame until fade_ reaches 0 and the panel is
  // finished.
  if (stopped_) {
    mark_dirty();
    fade_ -= dt;
    if (fade_ <= 0) {
      fade_ = 0;
      finished_ = true;
    }
    return;
  }
  CombsManager& combs = level_->combs();
  bool present = false;
  for (const boost::shared_ptr<Buyer>& buyer : buyers_) {
    buyer->update(dt);
    present = present || buyer->is_present();
    // Arrivals are capped by the combs still to come, so no buyer waits for a comb that cannot be
    // added.
    if (buyer->can_arrive() && combs.can_add() && active_buyers_ < combs.remaining()) {
      ++active_buyers_;
      buyer->arrive(pick_look());
    }
  }
  const bool gold_flying = gold_ && !gold_->has_no_flight();
  // The panel stops once no buyer is present, no comb can be added or remains, and no gold is in
  // flight.
  if (!present && !combs.can_add() && !gold_flying && combs.empty()) stopped_ = true;
}

void BouquetsControl::stop() {
  // The buyers' states outlive them: a game saved after the level was left keeps its orders.
  if (!buyers_.empty()) save_buyers(left_);
  for (const boost::shared_ptr<Buyer>& buyer : buyers_) buyer->detach();
  buyers_.clear();
  stopped_ = true;
}

math::Point2<int> BouquetsControl::buyer_centre(const boost::shared_ptr<Comb>& comb) const {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->order() && buyer->order() == comb) {
      const math::Point2<int> at = buyer->absolute_position();
      const math::Dimensions2<int> size = buyer->dimensions();
      return {at.x + size.width / 2, at.y + size.height / 2};
    }
  // (0, 0) when no buyer holds that comb.
  return {0, 0};
}

void BouquetsControl::on_comb_delivered(const boost::shared_ptr<Comb>& comb) {
  // After stop the buyers are gone: their kept states are served.
  for (BuyerState& state : left_)
    if (buyers_.empty() && state.order && state.order == comb) {
      state.prize = kPrizePoints;
      state.prize_points = comb->price();
      state.order.reset();
      return;
    }
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->order() && buyer->order() == comb) {
      buyer->serve();
      // A served buyer no longer counts against the remaining combs.
      --active_buyers_;
      return;
    }
}

bool BouquetsControl::any_buyer_present() const {
  return std::any_of(buyers_.begin(), buyers_.end(),
                     [](const boost::shared_ptr<Buyer>& b) { return b->is_present(); });
}

bool BouquetsControl::all_buyers_present() const {
  return std::all_of(buyers_.begin(), buyers_.end(),
                     [](const boost::shared_ptr<Buyer>& b) { return b->is_present(); });
}

BouquetsControl::BuyerView BouquetsControl::view_of(const Buyer& buyer) const {
  BuyerView view;
  view.control = &buyer;
  view.image = buyer.picture();
  view.position = buyer.absolute_position();
  view.balloon = buyer.balloon();
  return view;
}

bool BouquetsControl::click_buyer_at(const math::Point2<int>& point, BuyerView& out) {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->hit_test(point)) {
      buyer->on_click();
      out = view_of(*buyer);
      return true;
    }
  return false;
}

bool BouquetsControl::click(int buyer) {
  if (buyer < 0 || size_t(buyer) >= buyers_.size()) return false;
  buyers_[size_t(buyer)]->on_click();
  // True when, after the click, the buyer holds an order.
  return buyers_[size_t(buyer)]->order() != nullptr;
}

bool BouquetsControl::find_buyer_with_order(BuyerView& out) const {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->order()) {
      out = view_of(*buyer);
      return true;
    }
  return false;
}

bool BouquetsControl::find_buyer_with_comb(const boost::shared_ptr<Comb>& comb,
                                           BuyerView& out) const {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->order() && buyer->order() == comb) {
      out = view_of(*buyer);
      return true;
    }
  return false;
}

bool BouquetsControl::find_buyer_with_prize(BuyerView& out) const {
  for (const boost::shared_ptr<Buyer>& buyer : buyers_)
    if (buyer->has_prize()) {
      out = view_of(*buyer);
      return true;
    }
  return false;
}

void BouquetsControl::save_buyers(std::vector<BuyerState>& out) const {
  out.clear();
  if (buyers_.empty()) {
    // After stop the kept states are returned as they are.
    out = left_;
    return;
  }
  for (const boost::shared_ptr<Buyer>& buyer : buyers_) out.push_back(buyer->save_state());
}

void BouquetsControl::restore_buyers(const std::vector<BuyerState>& states) {
  active_buyers_ = 0;
  // Pairs buyers and states up to the shorter list and rebuilds the active count from them.
  for (size_t i = 0; i < buyers_.size() && i < states.size(); ++i) {
    buyers_[i]->restore_state(states[i]);
    if (buyers_[i]->is_waiting_for_order() || states[i].order) ++active_buyers_;
  }
}

void BouquetsControl::on_draw(Lark::Graphics* g) {
  if (roll_ == nullptr) return;
  // Full opacity draws plainly; otherwise the alpha is fade_ × 255 rounded, so 0.5 gives 128, and
  // the old colour and tint are restored.
  if (fade_ == 1.0f) {
    g->DrawImage(roll_, 0, 0);
    return;
  }
  const bool colorize = g->GetTintImages();
  const Lark::Color before = g->GetColor();
  g->SetTintImages(true);
  g->SetColor(Lark::Color(255, 255, 255, int(fade_ * 255 + 0.5f)));
  g->DrawImage(roll_, 0, 0);
  g->SetColor(before);
  g->SetTintImages(colorize);
}

boost::shared_ptr<Comb> BouquetsControl::pick_order(const CombKindTable& table,
                                                    const std::vector<CellType>& kinds,
                                                    std::map<std::string, int>& comb_set,
                                                    bool described_set, CombsManager& manager,
                                                    const CellLocks& places, std::string& name) {
  std::vector<CellList> found;
  // With a described set, a random name is drawn and its comb made; otherwise the table picks one.
  for (int attempt = 0; attempt < kPickTries; ++attempt) {
    name.clear();
    if (described_set && !comb_set.empty()) {
      auto it = comb_set.begin();
      std::advance(it, size_t(vorna::rand()) % comb_set.size());
      name = it->first;
    }
    boost::shared_ptr<Comb> comb = name.empty() ? table.pick(kinds) : table.create(name, kinds);
    if (!comb || manager.contains_equal(*comb)) continue;
    comb->find_places(places, found);
    // A comb already placeable on the board is refused, so an order never starts out complete.
    if (!found.empty()) continue;
    if (!name.empty()) {
      const auto it = comb_set.find(name);
      // The name's count drops by one: 2 leaves 1, while 1 removes the name.
      if (--it->second < 1) comb_set.erase(it);
    }
    comb->make_preview();
    manager.add(comb);
    return comb;
  }
  // After kPickTries failures the name is cleared and no comb is returned.
  name.clear();
  return nullptr;
}

}  // namespace vorna::petalis
