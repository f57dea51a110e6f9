/*
 * Builds the clickable parts of the adventure map. One is a location picture that lights up under
 * the cursor and runs a click callback. The other is the navigator bar, with one thumbnail per
 * location and a point count with its tooltip. Both kinds of control accept only cursor events and
 * ignore events that another control has already processed. A hover flag makes highlights,
 * scroller jumps and enter or leave callbacks fire once per entry and exit. The navigator reads
 * its layout and text style from property holders whose updaters re-run arrange_points or
 * place_points_text, so edited values apply at once.
 */
#include "petalis/map/MapControls.h"

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/TextParams.h"
#include "petalis/map/MapAnimations.h"
#include "petalis/session/GameStat.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

using tindra::events::AcceptResult;
using tindra::events::Event;
using tindra::events::HandleResult;

// Shared filter for both controls: any CursorEvent, whether a move or a press, is accepted, and
// every other kind of event is refused.
AcceptResult any_cursor_event(const Event& e) {
  return AcceptResult().set(dynamic_cast<const tindra::CursorEvent*>(&e) != nullptr);
}

// The text comes from the skin under the prefix plus the map name; a location and its thumbnail
// share a map name and so show the same text.
boost::shared_ptr<tindra::Tooltip> location_tooltip(const std::string& map_name) {
  boost::shared_ptr<tindra::TextTooltip> tip = tindra::create_text_tooltip(kTooltipStyle, L"");
  tip->set_text(tindra::skin()->get_text(kLocationTooltipPrefix + map_name));
  return tip;
}

math::Dimensions2<int> size_of(Lark::Image* image) {
  return {image->GetWidth(), image->GetHeight()};
}

}  // namespace

LocationControl::LocationControl(tindra::Control* parent, const std::string& map_name,
                                 const std::string& key, std::function<void()> click)
    : Control(parent, key, tindra::kLangPropertyManagerId),
      click_(std::move(click)),
      image_(tindra::skin()->image(key)),
      map_name_(map_name) {
  // The control takes its skin picture's size, so hit tests cover exactly that rectangle.
  set_dimensions(size_of(image_));
  set_finger_cursor(true);
}

LocationControl::~LocationControl() = default;

void LocationControl::set_highlight(bool on) {
  highlighted_ = on;
  mark_dirty();
}

boost::shared_ptr<tindra::Tooltip> LocationControl::tooltip() {
  return location_tooltip(map_name_);
}

AcceptResult LocationControl::on_filter_event(const Event& e) { return any_cursor_event(e); }

HandleResult LocationControl::on_process_event(const Event& e) {
  HandleResult result;
  // An event already taken by another control changes nothing here, not even the hover state.
  if (e.processed_by() != nullptr) return result;
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    if (hit_test(move->position())) {
      // Only a change of hover state touches the highlight, so repeated moves inside do not mark
      // the control dirty again. Every move inside is still claimed.
      if (!hovered_) {
        hovered_ = true;
        set_highlight(true);
      }
      result.set(true);
    } else if (hovered_) {
      hovered_ = false;
      set_highlight(false);
    }
    return result;
  }
  if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
    if (hit_test(press->position())) {
      result.set(true);
      // A press outside the picture is left for other controls. A press inside is claimed even
      // when no callback is set.
      if (click_) click_();
    }
  }
  return result;
}

void LocationControl::on_draw(Lark::Graphics* g) {
  // Nothing is drawn while not hovered; the picture appears only as the lit state.
  if (highlighted_) g->DrawImage(image_, 0, 0);
}

MapNavigatorControl::PointControl::PointControl(
    tindra::Control* parent, const std::string& location, const std::string& map_name,
    const math::Point2<int>& map_point, MapScroller* scroller, SelectCallback select,
    std::function<void()> enter, std::function<void()> leave)
    : Control(parent, "", tindra::kLangPropertyManagerId),
      scroller_(scroller),
      select_(std::move(select)),
      enter_(std::move(enter)),
      leave_(std::move(leave)),
      location_(location),
      map_name_(map_name),
      map_point_(map_point),
      image_(tindra::skin()->image(kLocationPicturePrefix + map_name)) {
  set_dimensions(size_of(image_));
  set_finger_cursor(true);
}

MapNavigatorControl::PointControl::~PointControl() = default;

math::Dimensions2<int> MapNavigatorControl::PointControl::image_dimensions() const {
  return size_of(image_);
}

boost::shared_ptr<tindra::Tooltip> MapNavigatorControl::PointControl::tooltip() {
  return location_tooltip(map_name_);
}

AcceptResult MapNavigatorControl::PointControl::on_filter_event(const Event& e) {
  return any_cursor_event(e);
}

HandleResult MapNavigatorControl::PointControl::on_process_event(const Event& e) {
  HandleResult result;
  if (e.processed_by() != nullptr) return result;
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e)) {
    const bool hit = hit_test(move->position());
    // Entering starts a scroller jump to this location's map point, which jump_to clamps, so
    // hovering a thumbnail glides the map there. Here only the entering move is claimed, not later
    // moves inside.
    if (hit && !hovered_) {
      hovered_ = true;
      if (scroller_ != nullptr) scroller_->jump_to(map_point_);
      if (enter_) enter_();
      mark_dirty();
      result.set(true);
    } else if (!hit && hovered_) {
      hovered_ = false;
      if (leave_) leave_();
      mark_dirty();
    }
    return result;
  }
  if (const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e)) {
    if (hit_test(press->position())) {
      result.set(true);
      // The callback receives the location key, not the map name.
      if (select_) select_(location_);
    }
  }
  return result;
}

void MapNavigatorControl::PointControl::on_draw(Lark::Graphics* g) {
  const math::Dimensions2<int> d = dimensions();
  // Drawn stretched to the control's size, which arrange_points may have shrunk below the
  // picture's own size.
  g->DrawImage(image_, 0, 0, d.width, d.height);
}

MapNavigatorControl::MapNavigatorControl(const std::string& path, MapScroller* scroller,
                                         SelectCallback select, GameStat* stat)
    : Control(path, tindra::kLangPropertyManagerId),
      stat_(stat),
      scroller_(scroller),
      select_(std::move(select)),
      bar_(tindra::skin()->image(path + "/bar")),
      points_text_(std::make_unique<tindra::StringSpot>()),
      tooltip_area_(std::make_unique<tindra::Control>(this, path + "/points_tooltip_area",
                                                      tindra::kLangPropertyManagerId)),
      path_(path),
      holder_(std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId, path)),
      points_holder_(std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId,
                                                                    path + "/points")) {
  tindra::Skin* main = tindra::skin();
  const auto arrange = [this] { arrange_points(); };
  // Initial values come from the skin's "locations" entry. Each updater stores the edited value
  // and lays the thumbnails out again.
  loc_pos_ = holder_->get_position("loc_pos", main->get_position(path + "/locations"),
                                   properties::make_value_updater(&loc_pos_, arrange));
  loc_dim_ = holder_->get_dimensions("loc_dim", main->get_dimensions(path + "/locations"),
                                     properties::make_value_updater(&loc_dim_, arrange));
  tindra::Control* area = tooltip_area_.get();
  // These two properties move and size the tooltip area directly, without rearranging anything.
  // The lambdas hold the raw area pointer, which the destructor releases before the holders go.
  holder_->get_position(
      "points_toolotip_pos", area->position(),
      boost::make_shared<properties::PropertyValueUpdater<const math::Point2<int>&>>(
          [area](const math::Point2<int>& p) { area->set_position(p); }));
  holder_->get_dimensions(
      "points_toolotip_dim", area->dimensions(),
      boost::make_shared<properties::PropertyValueUpdater<const math::Dimensions2<int>&>>(
          [area](const math::Dimensions2<int>& d) { area->set_dimensions(d); }));
  // The points text's look; later edits apply at once.
  const auto place = [this] { place_points_text(); };
  points_holder_->get_value("font", "", properties::make_value_updater(&points_font_, place));
  points_position_ = points_holder_->get_position(
      "position", {0, 0}, properties::make_value_updater(&points_position_, place));
  points_color_ = points_holder_->get_color("color", Lark::Color(255, 255, 255, 255),
                                            properties::make_value_updater(&points_color_, place));
}

MapNavigatorControl::~MapNavigatorControl() {
  // The thumbnails and the tooltip area leave before the holders that move them.
  points_.clear();
  tooltip_area_.reset();
}

void MapNavigatorControl::add_point(const std::string& location, const std::string& map_name,
                                    const math::Point2<int>& map_point, std::function<void()> enter,
                                    std::function<void()> leave) {
  // Adding the same location key again replaces its thumbnail; every thumbnail is then placed
  // again.
  points_[location] = boost::make_shared<PointControl>(
      this, location, map_name, map_point, scroller_, select_, std::move(enter), std::move(leave));
  arrange_points();
}

void MapNavigatorControl::arrange_points() {
  // Thumbnails go left to right without gaps from loc_pos_, in the container's order. A picture
  // taller than the row is scaled to the row height: a row of 40 and a 100 by 80 picture give r =
  // 0.5, so 50 by 40. Shorter pictures keep their size and are centred vertically, so one 20 high
  // sits 10 pixels down.
  int x = loc_pos_.x;
  const int row = loc_dim_.height;
  for (auto& [name, point] : points_) {
    math::Dimensions2<int> size = point->image_dimensions();
    if (size.height > row) {
      const float r = static_cast<float>(row) / static_cast<float>(size.height);
      size = {static_cast<int>(static_cast<float>(size.width) * r + 0.5f),
              static_cast<int>(static_cast<float>(size.height) * r + 0.5f)};
    }
    point->set_dimensions(size);
    point->set_position({x, loc_pos_.y + (row - size.height) / 2});
    x += size.width;
  }
}

void MapNavigatorControl::refresh_points_text() {
  // Without a stat, the count shown is 0.
  shown_points_ = stat_ != nullptr ? stat_->points() : 0;
  const std::wstring digits = std::to_wstring(shown_points_);
  points_text_->set_text(digits);
  place_points_text();
  boost::shared_ptr<tindra::TextTooltip> tip = tindra::create_text_tooltip(kTooltipStyle, L"");
  tindra::WideSubstitutions params;
  // The tooltip is rebuilt on each refresh with %points% replaced by the current count.
  set_text_param(params, L"%points%", shown_points_);
  tip->set_text(tindra::skin()->get_text("root/tooltips/@points_hint", params));
  tooltip_area_->set_tooltip(tip);
}

void MapNavigatorControl::place_points_text() {
  points_text_->set_font(points_font_);
  points_text_->set_color(points_color_);
  // Measured after the font is set, so the size fits the current text. Example: a centre of 200
  // and a width of 60 put the left edge at 170.
  const math::Dimensions2<int> size = points_text_->text_dimensions();
  points_text_->set_dimensions(size);
  // The property gives the text's horizontal centre.
  points_text_->set_position({points_position_.x - size.width / 2, points_position_.y});
  mark_dirty();
}

void MapNavigatorControl::on_draw(Lark::Graphics* g) {
  // The text is rebuilt lazily during drawing when the stat's points differ from the shown value.
  // A negative shown value also forces a rebuild.
  if (stat_ != nullptr && stat_->points() != shown_points_) refresh_points_text();
  if (shown_points_ < 0) refresh_points_text();
  // The bar is drawn first, at the control's origin, so the points text lies on top of it.
  g->DrawImage(bar_, 0, 0);
  points_text_->draw(g);
}

}  // namespace vorna::petalis
