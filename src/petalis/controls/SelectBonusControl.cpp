/*
 * Runs a bar of bonus buttons, one for each entry in the Bonuses stock. Each Button looks up its
 * entry by name whenever it draws or handles an event. It shows a charge line and a count inside a
 * target rectangle, and on a click asks the bar to apply the bonus to the whole board or arm it on
 * the board control. The bar rebuilds its buttons when the stock changes size or a unit is used.
 * disable() freezes the buttons and slides the bar right until it leaves the screen, after which
 * it stops rebuilding.
 */
#include "petalis/controls/SelectBonusControl.h"

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/Bonus.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/ActionController.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/RectanglePropertyHolder.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

constexpr const char* kPictures = "root/bonuses/select/";
constexpr int kSlideSpeed = 100;
constexpr int kSelectBonusControlHintWidth = 200;
constexpr int kSelectBonusControlHintGap = 5;
constexpr int kPointingHand = 1;
constexpr int kArrow = 0;

// The cursor is only set when an application exists, so headless runs do nothing here.
void set_cursor(int cursor) {
  if (Lark::gAppBase != nullptr) Lark::gAppBase->SetCursor(cursor);
}

// Falls back to a width of 800 when there is no application.
int application_width() { return Lark::gAppBase != nullptr ? Lark::gAppBase->mWidth : 800; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// A button

SelectBonusControl::Button::Button(SelectBonusControl& bar, const std::string& path,
                                   const std::string& name, int index)
    : bar_(&bar), name_(name), index_(index) {
  // Joins the bar directly as a Control child, so it is drawn and positioned relative to the bar.
  bar.tindra::Control::add_child(this);
  image_ = control_image(kPictures + name);
  disabled_image_ = control_image(kPictures + name + "/disabled");
  font_ = control_font(std::string(kPictures) + "font");
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  target_holder_ = std::make_unique<tindra::RectanglePropertyHolder>(
      path + "/target", tindra::kLangPropertyManagerId);
  // The updaters keep the target fields in step with later changes to the "/target" properties;
  // set_target can also overwrite them.
  target_position_ = target_holder_->get_position(
      "position", {0, 0}, properties::make_value_updater(&target_position_));
  target_dimensions_ = target_holder_->get_dimensions(
      "dimensions", {0, 0}, properties::make_value_updater(&target_dimensions_));
  refresh_count();
}

SelectBonusControl::Button::~Button() = default;

const BonusCharge* SelectBonusControl::Button::entry() const {
  const auto& stock = bar_->bonuses_->stock();
  const auto it = stock.find(name_);
  // Returns null when the stock no longer has this name; callers treat that as a count of 0.
  return it == stock.end() ? nullptr : &it->second;
}

void SelectBonusControl::Button::set_target(const math::Point2<int>& position,
                                            const math::Dimensions2<int>& size) {
  target_position_ = position;
  target_dimensions_ = size;
}

void SelectBonusControl::Button::freeze() {
  frozen_ = true;
  const math::Point2<int> at = absolute_position();
  // Stores the target's offset from the button, so on_draw can move the target along with the
  // sliding bar.
  target_offset_ = {target_position_.x - at.x, target_position_.y - at.y};
}

int SelectBonusControl::Button::charge_row() const {
  const BonusCharge* charge = entry();
  const int h = image_ != nullptr ? image_->GetHeight() : 0;
  // The red line sits at the top of the filled part. With a 40-pixel image and a fraction of 0.25,
  // fill is 10 and the row is 30. No entry puts the line at the bottom row.
  const int fill = int(float(h) * (charge != nullptr ? charge->fraction : 0.0f) + 0.5f);
  return h - fill;
}

void SelectBonusControl::Button::refresh_count() {
  const BonusCharge* charge = entry();
  shown_count_ = charge != nullptr ? charge->count : 0;
  count_text_ = std::to_string(shown_count_);
  // The button's size follows its enabled image.
  if (image_ != nullptr) set_dimensions({image_->GetWidth(), image_->GetHeight()});
}

bool SelectBonusControl::Button::inside_target(const math::Point2<int>& p) const {
  return p.x >= target_position_.x && p.y >= target_position_.y &&
         p.x < target_position_.x + target_dimensions_.width &&
         p.y < target_position_.y + target_dimensions_.height;
}

void SelectBonusControl::Button::on_draw(Lark::Graphics* g) {
  const BonusCharge* charge = entry();
  const int count = charge != nullptr ? charge->count : 0;
  // The disabled picture shows once the count reaches 0.
  Lark::Image* picture = count > 0 ? image_ : disabled_image_;
  if (picture != nullptr) g->DrawImage(picture, 0, 0);
  const int w = image_ != nullptr ? image_->GetWidth() : 0;
  const int row = charge_row();
  const Lark::Color before = g->GetColor();
  g->SetColor(Lark::Color(255, 0, 0, 255));
  g->DrawLine(0, row, w, row);
  g->DrawLine(0, row + 1, w, row + 1);
  g->SetColor(before);
  const math::Point2<int> at = absolute_position();
  // A frozen button moves its target by the stored offset before the count is drawn inside it.
  if (frozen_) target_position_ = {at.x + target_offset_.x, at.y + target_offset_.y};
  // The count is compared on each draw, so stock changes show without an event.
  if (count != shown_count_) refresh_count();
  if (font_ == nullptr) return;
  const std::wstring text(count_text_.begin(), count_text_.end());
  // The text is centred in the target rectangle, and the button's absolute position is subtracted
  // because drawing is relative to the button. The y value adds the ascent to place the baseline.
  const int x = (target_dimensions_.width - font_->TextWidth(text)) / 2 + target_position_.x - at.x;
  const int y = (target_dimensions_.height - font_->GetHeight()) / 2 + target_position_.y - at.y +
                font_->Ascent();
  Lark::Font* font_before = g->GetFont();
  g->SetFont(font_);
  g->SetColor(Lark::Color(0, 0, 0, 255));
  g->DrawString(text, x, y);
  g->SetColor(before);
  g->SetFont(font_before);
}

tindra::events::AcceptResult SelectBonusControl::Button::on_filter_event(
    const tindra::events::Event& e) {
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::CursorEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult SelectBonusControl::Button::on_process_event(
    const tindra::events::Event& e) {
  tindra::events::HandleResult result;
  // Events another control already took are ignored, and so is all input once the button is
  // frozen.
  if (e.processed_by() != nullptr || frozen_) return result;
  const BonusCharge* charge = entry();
  const int count = charge != nullptr ? charge->count : 0;
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    const bool inside = inside_target(move->position());
    // The cursor changes only when the pointer crosses the target's edge, and only for buttons
    // with a count.
    if (inside && !hover_) {
      hover_ = true;
      if (count != 0) set_cursor(kPointingHand);
    } else if (!inside && hover_) {
      hover_ = false;
      if (count != 0) set_cursor(kArrow);
    }
    return result;
  }
  if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
    // A press needs a count and a point inside the target. It is marked handled only when it leads
    // to a click.
    if (count == 0 || !inside_target(press->position())) return result;
    result.set(true);
    click();
  }
  return result;
}

void SelectBonusControl::Button::click() {
  const BonusCharge* charge = entry();
  if (charge == nullptr || !charge->bonus) return;
  // Whole-board bonuses act at once through the bar; the others wait armed on the board control.
  if (charge->bonus->is_whole_board())
    bar_->apply_whole_board(index_);
  else
    bar_->arm(index_);
}

boost::shared_ptr<tindra::Tooltip> SelectBonusControl::Button::tooltip() {
  // Falls back to the base tooltip unless the button is hovered and a control skin exists.
  if (!hover_ || !has_control_skin()) return tindra::Control::tooltip();
  auto text = boost::make_shared<tindra::TextSpot>();
  text->set_dimensions({kSelectBonusControlHintWidth, 0});
  text->set_font(control_font(kHintFont));
  text->set_text(control_text("root/tooltips/@bonus_desc_" + name_));
  return control_hint(
      boost::make_shared<ImageWithTextControl>(image_, 1.0f, text, kSelectBonusControlHintGap));
}

// ---------------------------------------------------------------------------------------------
// The bar

SelectBonusControl::SelectBonusControl(GameControl* parent, const std::string& path,
                                       Bonuses* bonuses, BoardControl* board, BoardManager* manager,
                                       ControllerList* controllers)
    : GameControl(path),
      bonuses_(bonuses),
      board_(board),
      manager_(manager),
      controllers_(controllers) {
  back_ = control_image(path + "/back");
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  // The control joins its parent before rebuild, which then makes the buttons.
  if (parent != nullptr) parent->add_child(this);
  rebuild();
}

SelectBonusControl::~SelectBonusControl() {
  // Buttons are detached before they are released, so the bar keeps no pointers to them.
  for (const boost::shared_ptr<Button>& button : buttons_) button->detach();
}

// Old buttons are detached and dropped. New ones are numbered in the stock's iteration order, so
// index i is both the "/b<i>" layout path and the slot in buttons_.
void SelectBonusControl::rebuild() {
  for (const boost::shared_ptr<Button>& button : buttons_) button->detach();
  buttons_.clear();
  if (bonuses_ == nullptr) return;
  buttons_.reserve(bonuses_->stock().size());
  int i = 0;
  for (const auto& [name, charge] : bonuses_->stock()) {
    buttons_.push_back(
        boost::make_shared<Button>(*this, path() + "/b" + std::to_string(i), name, i));
    ++i;
  }
  mark_dirty();
}

void SelectBonusControl::on_bonus_used(int index) {
  // Indexes outside the current buttons are ignored.
  if (index < 0 || size_t(index) >= buttons_.size()) return;
  const BonusCharge* charge = buttons_[size_t(index)]->entry();
  if (charge != nullptr && charge->bonus) bonuses_->use(*charge->bonus, 1);
  // The rebuild follows any change in the stock, for example an entry that went after its last
  // unit.
  rebuild();
}

bool SelectBonusControl::is_board_idle() const {
  if (manager_ == nullptr) return true;
  const Board& board = manager_->board();
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x)
      if (!board.at(x, y).is_empty() && manager_->places().is_busy({x, y})) return false;
  return true;
}

void SelectBonusControl::apply_whole_board(int index) {
  if (!is_board_idle() || manager_ == nullptr) return;
  const BonusCharge* charge = buttons_[size_t(index)]->entry();
  // A whole-board bonus gets an empty cell list.
  charge->bonus->apply_to(*manager_, CellList{});
  // The unit is taken by an ActionController added to the controller list. Without a list it is
  // taken at once.
  const auto take = boost::make_shared<ActionController>([this, index] { on_bonus_used(index); });
  if (controllers_ != nullptr)
    controllers_->add(take);
  else
    on_bonus_used(index);
}

void SelectBonusControl::arm(int index) {
  const BonusCharge* charge = buttons_[size_t(index)]->entry();
  // The board control takes the unit when the bonus takes effect; the button reads the stock.
  if (board_ != nullptr) board_->arm_bonus(charge->bonus, bonuses_);
}

void SelectBonusControl::disable() {
  // Freezing makes the buttons ignore input and keep their targets fixed to the moving bar.
  sliding_ = true;
  for (const boost::shared_ptr<Button>& button : buttons_) button->freeze();
}

void SelectBonusControl::update(float dt) {
  // A bonus met for the first time while the bar is shown gets its button.
  if (!sliding_ && !done_ && bonuses_ != nullptr && bonuses_->stock().size() != buttons_.size())
    rebuild();
  if (!sliding_) return;
  const math::Point2<int> at = position();
  // With dt = 0.016 the bar moves 1.6 + 0.5, rounded down to 2 pixels.
  set_position({at.x + int(float(kSlideSpeed) * dt + 0.5f), at.y});
  // The test uses the position from before this move, so the bar stops one update after passing
  // the right edge.
  if (at.x >= application_width()) {
    done_ = true;
    sliding_ = false;
  }
}

math::Point2<int> SelectBonusControl::bonus_target(const std::string& name) const {
  for (const boost::shared_ptr<Button>& button : buttons_)
    if (button->bonus_name() == name)
      return {button->target_position().x + button->target_dimensions().width / 2,
              button->target_position().y + button->target_dimensions().height / 2};
  return {0, 0};
}

bool SelectBonusControl::has_button(const std::string& name) const {
  for (const boost::shared_ptr<Button>& button : buttons_)
    if (button->bonus_name() == name) return true;
  return false;
}

tindra::events::AcceptResult SelectBonusControl::on_filter_event(const tindra::events::Event& e) {
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::PositionEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult SelectBonusControl::on_process_event(const tindra::events::Event& e) {
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    const bool over = hit_test(move->position());
    // Leaving the bar resets the cursor to the arrow; entering only records the hover.
    if (hover_ && !over) {
      hover_ = false;
      set_cursor(kArrow);
    } else if (!hover_ && over) {
      hover_ = true;
    }
  }
  // The default result is returned, so moves are not reported as handled.
  return tindra::events::HandleResult();
}

void SelectBonusControl::on_draw(Lark::Graphics* g) {
  if (back_ != nullptr) g->DrawImage(back_, 0, 0);
}

}  // namespace vorna::petalis
