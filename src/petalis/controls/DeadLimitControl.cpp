/*
 * GameStatControl rebuilds its text and hint lazily in on_draw, whenever the stat's points differ
 * from the last value shown; shown_points_ starting at -1 makes the first draw of any other value
 * refresh. DeadLimitControl reads its layout properties once, each with an updater that places and
 * refreshes it again when that property changes, and rebuilds its number and hint on every
 * add_dead and remove_dead.
 */
#include "petalis/controls/DeadLimitControl.h"

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/TextParams.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/session/GameStat.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

std::wstring decimal(int n) { return std::to_wstring(n); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The points

GameStatControl::GameStatControl(const std::string& path, GameStat& stat)
    : GameControl(path), stat_(&stat) {
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  // The hint area is a named control of its own: its place and size come from the files.
  hint_area_ = std::make_unique<tindra::Control>(this, path + "/points_tooltip_area",
                                                 tindra::kLangPropertyManagerId);
}

GameStatControl::~GameStatControl() = default;

void GameStatControl::refresh() {
  shown_points_ = stat_->points();
  // The font key comes from the property; an empty key gives a null font through
  // find_control_font.
  text_.set_font(find_control_font(holder_->get_value("points_font", "")));
  text_.set_color(holder_->get_color("points_color", Lark::Color(255, 255, 255, 255)));
  text_.set_text(decimal(shown_points_));
  const math::Point2<int> at = control_position(path() + "/points_text");
  const math::Dimensions2<int> size = text_.text_dimensions();
  // The text is centred horizontally on the skin point with its top at that point: at.x = 200 and
  // width 40 give x = 180.
  text_.set_position({at.x - size.width / 2, at.y});
  text_.set_dimensions(size);
  tindra::WideSubstitutions params;
  set_text_param(params, L"%points%", shown_points_);
  // Without a skin the tooltip is null, so the hint area shows none.
  hint_area_->set_tooltip(control_text_hint(control_text("root/tooltips/@points_hint", params)));
}

void GameStatControl::on_draw(Lark::Graphics* g) {
  // Text and hint are rebuilt only when the points changed since the last draw.
  if (stat_->points() != shown_points_) refresh();
  text_.draw(g);
}

// ---------------------------------------------------------------------------------------------
// The dead-cell limit

DeadLimitControl::DeadLimitControl(const std::string& path, int limit, int current)
    : GameControl(path), limit_(limit), current_(current > limit ? limit : current) {
  // The constructor's list has already clamped current_ to limit_: limit 10 with current 12 starts
  // at 10.
  spider_ = control_image(path + "/spider");
  number_.set_font(control_font(path + "/font"));
  number_.set_centered();
  hint_area_ =
      std::make_unique<tindra::Control>(this, std::string(), tindra::kLangPropertyManagerId);
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  // Each property updater writes its new value into the field, then calls this to re-place the
  // hint area and rebuild the number.
  const auto again = [this] {
    place();
    refresh();
  };
  // Each get_ call answers the current value, with the given default when the property is absent,
  // and registers the updater for later changes.
  hint_position_ = holder_->get_position("tooltip_pos", {0, 0},
                                         properties::make_value_updater(&hint_position_, again));
  hint_dimensions_ = holder_->get_dimensions(
      "tooltip_dim", {0, 0}, properties::make_value_updater(&hint_dimensions_, again));
  number_position_ = holder_->get_position(
      "numbers_pos", {0, 0}, properties::make_value_updater(&number_position_, again));
  number_color_ = holder_->get_color("numbers_color", Lark::Color(255, 255, 255, 255),
                                     properties::make_value_updater(&number_color_, again));
  // The values just read are applied once here.
  place();
  refresh();
}

DeadLimitControl::~DeadLimitControl() = default;

void DeadLimitControl::place() {
  hint_area_->set_position(hint_position_);
  hint_area_->set_dimensions(hint_dimensions_);
}

void DeadLimitControl::add_dead() {
  // The count saturates at the limit (limit 3, current 3 stays 3), yet the number and hint are
  // still rebuilt and the control is redrawn.
  if (current_ < limit_) ++current_;
  refresh();
  mark_dirty();
}

void DeadLimitControl::remove_dead() {
  --current_;
  refresh();
  mark_dirty();
}

void DeadLimitControl::refresh() {
  number_.set_position(number_position_);
  number_.set_color(number_color_);
  // The number shows the cells left: limit 10 and current 7 show "3".
  number_.set_text(decimal(limit_ - current_));
  number_.set_dimensions(number_.text_dimensions());
  tindra::WideSubstitutions params;
  set_text_param(params, L"%total%", limit_);
  set_text_param(params, L"%current%", current_);
  set_text_param(params, L"%left%", limit_ - current_);
  // The text is kept for hint_text() as well as set on the tooltip.
  hint_text_ = control_text("root/tooltips/@dead_limit_hint", params);
  hint_area_->set_tooltip(control_text_hint(hint_text_));
}

void DeadLimitControl::on_draw(Lark::Graphics* g) {
  // The spider is drawn at the control's origin when the skin had it.
  if (spider_ != nullptr) g->DrawImage(spider_, 0, 0);
  number_.draw(g);
}

}  // namespace vorna::petalis
