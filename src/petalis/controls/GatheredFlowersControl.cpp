/*
 * Draws the goal read-outs beside the board: the per-kind flower markers with their rising fills,
 * hints and opening animations, the special-cell counter that reuses the same panel layout, and
 * the minutes-and-seconds clock. Each control reads its images and positions from skin properties
 * at construction and binds them with value updaters, so a later property change moves or restyles
 * the control and marks it dirty. The flower panel keeps one KindState per kind in a map, where
 * add_kind creates it, add_gathered and complete_kind advance it, and on_draw paints it.
 */
#include "petalis/controls/GatheredFlowersControl.h"

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/board/TextParams.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/ControlSkin.h"
#include "petalis/view/CellSkin.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

constexpr const char* kPanelPath = "root/gathered_flowers_control";
constexpr int kGatheredFlowersControlHintWidth = 200;
constexpr int kGatheredFlowersControlHintGap = 5;
constexpr float kHintImageScale = 0.75f;

// Null-safe sizes, so a skin without a fill, back or kind image yields 0 instead of a crash.
int image_width(const Lark::Image* image) { return image != nullptr ? image->GetWidth() : 0; }
int image_height(const Lark::Image* image) { return image != nullptr ? image->GetHeight() : 0; }

// The bottom rows of the fill image, `rows` of them (already within the image), at the marker.
void draw_fill(Lark::Graphics* g, Lark::Image* fill, const math::Point2<int>& marker, int rows) {
  if (fill == nullptr || rows <= 0) return;
  const int w = fill->GetWidth();
  const int h = fill->GetHeight();
  // The source rectangle starts `rows` from the image's bottom and is drawn at the same offset, so
  // the fill rises from the bottom: with h 40 and rows 10, rows 30 to 39 are drawn at marker.y +
  // 30.
  g->DrawImage(fill, marker.x, marker.y + h - rows, Lark::Rect(0, h - rows, w, rows));
}

// The rows of a fill `height` high for `done` of `total`: rounded, never outside the image. A
// total of 0 or less counts as done.
int rows_for(int height, int done, int total) {
  if (total <= 0) return height;
  // Rounded to nearest: height 40, 3 of 8 gives 15.0 + 0.5, so 15 rows; 1 of 3 gives 13.33 + 0.5,
  // so 13. The clamp keeps an overshoot (11 of 10) at the full height and a negative count at 0.
  const int rows = int(float(height) * float(done) / float(total) + 0.5f);
  return std::clamp(rows, 0, height);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The markers' holders

GatheredFlowersControl::PointRectPropHolder::PointRectPropHolder(
    const GatheredFlowersControl& owner, const std::string& key, math::Point2<int>& marker,
    const math::Dimensions2<int>& size, const std::function<void()>& moved)
    : RectanglePropertyHolder(key, marker, size, std::string(tindra::kLangPropertyManagerId)),
      owner_(&owner),
      marker_(&marker) {
  // The stored position replaces the marker handed in, and the updater writes each later change
  // into the same marker before calling `moved`.
  marker = TindraPropertyHolder::get_position(tindra::kPositionProperty, marker,
                                              properties::make_value_updater(&marker, moved));
}

math::Point2<int> GatheredFlowersControl::PointRectPropHolder::get_screen_position() {
  // The marker is relative to the panel, so adding the panel's absolute corner gives the screen
  // point the editor needs.
  const math::Point2<int> corner = owner_->absolute_position();
  return {corner.x + marker_->x, corner.y + marker_->y};
}

bool GatheredFlowersControl::PointRectPropHolder::is_editable() {
  return owner_->is_on_top_screen();
}

// ---------------------------------------------------------------------------------------------
// The gathered flowers

GatheredFlowersControl::GatheredFlowersControl(const std::string& path, const CellSkin& skin)
    : GameControl(path), cell_skin_(&skin) {
  back_ = control_image(path + "/back");
  fill_ = control_image(path + "/fill");
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  flowers_dim_ = holder_->get_dimensions("flowers_dim", flowers_dim_,
                                         properties::make_value_updater(&flowers_dim_));
}

GatheredFlowersControl::~GatheredFlowersControl() = default;

void GatheredFlowersControl::add_kind(int kind) {
  if (kinds_.count(kind) != 0) return;
  KindState& state = kinds_[kind];
  // The index is taken after the insertion, so the first kind added gets "p0" and the next "p1";
  // it counts kinds in the order they are added, not by their kind value.
  const std::string key = path() + "/p" + std::to_string(kinds_.size() - 1);
  state.image = cell_skin_->get_image(CellType(kind), 0);
  // This skin position is only the default; the holder below replaces it with the stored
  // "position" property when one exists.
  state.marker = control_position(key);
  // Capturing `state` by reference holds because std::map never moves its nodes, and nothing here
  // erases from kinds_.
  state.marker_holder = boost::make_shared<PointRectPropHolder>(
      *this, key, state.marker,
      math::Dimensions2<int>{image_width(state.image), image_height(state.image)},
      [this, &state] { marker_moved(state); });
  // A kind of which none is needed is complete from the start.
  if (needed_ <= 0)
    finish_kind(state, true);
  else
    refresh_hint(state);
}

bool GatheredFlowersControl::add_gathered(int kind, int count) {
  const auto it = kinds_.find(kind);
  if (it == kinds_.end() || it->second.complete) return false;
  KindState& state = it->second;
  // Count may overshoot the needed count; 8 gathered of 10 plus 3 gives 11, which still finishes
  // the kind, and the fill clamps to full.
  mark_dirty();
  state.gathered += count;
  if (state.gathered >= needed_)
    finish_kind(state, false);
  else
    refresh_hint(state);
  return true;
}

void GatheredFlowersControl::complete_kind(int kind) {
  // For a missing kind add_kind may already complete it (needed count 0 or less); the complete
  // check below then stops it from being counted twice.
  add_kind(kind);
  KindState& state = kinds_[kind];
  if (state.complete) return;
  state.gathered = needed_;
  finish_kind(state, true);
}

void GatheredFlowersControl::finish_kind(KindState& state, bool at_once) {
  // Every caller checks `complete` first, so each kind adds exactly one to completed_, which is
  // what is_complete compares against the number of kinds.
  ++completed_;
  state.complete = true;
  start_open_animation(state, at_once);
  state.hint.reset();
}

void GatheredFlowersControl::show_counts(const std::map<int, int>& gathered) {
  // Map order is ascending kind, so listed kinds take markers p0, p1 and so on in that order. The
  // count is added to what a kind already holds, so this expects a fresh panel.
  for (const auto& [kind, n] : gathered) {
    add_kind(kind);
    if (n < needed_)
      add_gathered(kind, n);
    else
      complete_kind(kind);
  }
  // Kinds 0 to 7 not listed are added after the listed ones and completed at once. With {2: 3, 5:
  // 0}, kind 2 gets p0, kind 5 gets p1, and kinds 0, 1, 3, 4, 6 and 7 get p2 to p7.
  for (int kind = 0; kind < 8; ++kind)
    if (gathered.count(kind) == 0) complete_kind(kind);
}

bool GatheredFlowersControl::is_kind_complete(int kind) const {
  const auto it = kinds_.find(kind);
  return it == kinds_.end() || it->second.complete;
}

int GatheredFlowersControl::get_kind_gathered(int kind) const {
  const auto it = kinds_.find(kind);
  return it == kinds_.end() || it->second.complete ? needed_ : it->second.gathered;
}

bool GatheredFlowersControl::get_kind_target(int kind, math::Point2<int>& point) const {
  const auto it = kinds_.find(kind);
  if (it == kinds_.end()) return false;
  // The middle of the fill image at the marker: marker (100, 20) with a 40 by 40 fill gives (120,
  // 40).
  point = {it->second.marker.x + image_width(fill_) / 2,
           it->second.marker.y + image_height(fill_) / 2};
  return true;
}

void GatheredFlowersControl::update_animations(float dt) {
  for (auto& [kind, state] : kinds_)
    if (state.open && state.open->is_playing()) {
      state.open->update(dt);
      mark_dirty();
    }
}

void GatheredFlowersControl::start_open_animation(KindState& state, bool at_once) {
  // Without a control skin no animation is made, and a complete kind then draws nothing at all.
  if (!has_control_skin()) return;
  state.open = boost::make_shared<tindra::AnimationSpot>();
  tindra::load_animation_spot(*state.open, path() + "/open_anim");
  state.open->play();
  // on_draw draws only this animation for a complete kind, so it must stay visible after its run
  // ends.
  state.open->set_hide_when_finished(false);
  state.open->set_direction(1);  // backward
  // With the run going backward, at_once starts at 0, the end of that run, while a played opening
  // starts from the full play time.
  state.open->set_time(at_once ? 0.0f : state.open->play_time());
  state.open->set_position(state.marker);
}

void GatheredFlowersControl::marker_moved(KindState& state) {
  if (state.hint) state.hint->set_position(state.marker);
  if (state.open) state.open->set_position(state.marker);
  mark_dirty();
}

void GatheredFlowersControl::refresh_hint(KindState& state) {
  // The old hint is always dropped first, so each call rebuilds it with the current count, and a
  // complete kind is left with none.
  state.hint.reset();
  if (state.complete || !has_control_skin()) return;
  state.hint =
      std::make_unique<tindra::Control>(this, std::string(), tindra::kLangPropertyManagerId);
  state.hint->set_position(state.marker);
  // The hint area is the back image's size at the marker.
  state.hint->set_dimensions({image_width(back_), image_height(back_)});
  auto text = boost::make_shared<tindra::TextSpot>();
  text->set_dimensions({kGatheredFlowersControlHintWidth, 0});
  text->set_font(control_font(kHintFont));
  tindra::WideSubstitutions params;
  set_text_param(params, L"%gathered%", state.gathered);
  set_text_param(params, L"%max%", needed_);
  text->set_text(control_text("root/tooltips/@gather_flowers_hint", params));
  state.hint->set_tooltip(control_hint(boost::make_shared<ImageWithTextControl>(
      state.image, kHintImageScale, text, kGatheredFlowersControlHintGap)));
}

int GatheredFlowersControl::fill_rows(int gathered) const {
  return rows_for(image_height(fill_), gathered, needed_);
}

void GatheredFlowersControl::on_draw(Lark::Graphics* g) {
  const int w = image_width(fill_);
  const int h = image_height(fill_);
  for (auto& [kind, state] : kinds_) {
    // A complete kind shows only its opening animation; its kind image and fill are no longer
    // drawn.
    if (state.complete) {
      if (state.open) state.open->draw(g);
      continue;
    }
    const math::Point2<int> centre{state.marker.x + w / 2, state.marker.y + h / 2};
    if (state.image != nullptr)
      g->DrawImage(state.image, centre.x - flowers_dim_.width / 2,
                   centre.y - flowers_dim_.height / 2, flowers_dim_.width, flowers_dim_.height);
    // The fill is drawn after the kind image, so it overlays it.
    draw_fill(g, fill_, state.marker, fill_rows(state.gathered));
  }
}

// ---------------------------------------------------------------------------------------------
// The removed special cells

RemoveSpecCellsProgressControl::RemoveSpecCellsProgressControl(const std::string& path)
    : GameControl(path) {
  // Images and layout come from the gathered-flowers panel path, not from `path`.
  fill_ = control_image(std::string(kPanelPath) + "/fill");
  gag_ = control_image(std::string(kPanelPath) + "/gag");
  panel_holder_ = std::make_unique<tindra::PropertyControlHolder>(this, kPanelPath, false);
  marker_size_ = panel_holder_->get_dimensions("flowers_dim", marker_size_,
                                               properties::make_value_updater(&marker_size_));
  marker0_holder_ = std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId,
                                                                   std::string(kPanelPath) + "/p0");
  marker0_ =
      marker0_holder_->get_position("position", {0, 0}, properties::make_value_updater(&marker0_));
  markers_.assign(kCoveredMarkers, {0, 0});
  for (int i = 0; i < kCoveredMarkers; ++i) {
    auto holder = boost::make_shared<tindra::TindraPropertyHolder>(
        tindra::kLangPropertyManagerId, std::string(kPanelPath) + "/p" + std::to_string(i + 1));
    // markers_ is sized before the loop and never resized, so the reference each updater writes
    // through stays valid.
    math::Point2<int>& marker = markers_[size_t(i)];
    marker = holder->get_position("position", {0, 0}, properties::make_value_updater(&marker));
    marker_holders_.push_back(holder);
  }
}

RemoveSpecCellsProgressControl::~RemoveSpecCellsProgressControl() = default;

void RemoveSpecCellsProgressControl::set_removed(int n) {
  removed_ = n;
  mark_dirty();
}

void RemoveSpecCellsProgressControl::inc_removed() {
  ++removed_;
  mark_dirty();
}

math::Point2<int> RemoveSpecCellsProgressControl::get_icon_center() const {
  return {marker0_.x + image_width(fill_) / 2, marker0_.y + image_height(fill_) / 2};
}

void RemoveSpecCellsProgressControl::on_draw(Lark::Graphics* g) {
  const int w = image_width(fill_);
  const int h = image_height(fill_);
  if (icon_ != nullptr) {
    g->DrawImage(icon_, marker0_.x + w / 2 - marker_size_.width / 2,
                 marker0_.y + h / 2 - marker_size_.height / 2, marker_size_.width,
                 marker_size_.height);
  } else if (gag_ != nullptr) {
    // Without an icon, the first marker is covered like the others.
    g->DrawImage(gag_, marker0_.x, marker0_.y);
  }
  // The check matters because rows_for treats a total of 0 as done and would draw a full fill.
  if (total_ > 0) draw_fill(g, fill_, marker0_, rows_for(h, removed_, total_));
  if (gag_ != nullptr)
    for (const math::Point2<int>& marker : markers_) g->DrawImage(gag_, marker.x, marker.y);
}

// ---------------------------------------------------------------------------------------------
// The clock

TimeControl::TimeControl(const std::string& path) : GameControl(path) {
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, path, false);
  color_ =
      holder_->get_color("time_text_color", color_, properties::make_value_updater(&color_, [this] {
                           text_.set_color(color_);
                           mark_dirty();
                         }));
  font_id_ =
      holder_->get_value("time_text_font", "", properties::make_value_updater(&font_id_, [this] {
                           text_.set_font(find_control_font(font_id_));
                           mark_dirty();
                         }));
  text_position_ = holder_->get_position("time_text_position", text_position_,
                                         properties::make_value_updater(&text_position_, [this] {
                                           text_.set_position(text_position_);
                                           mark_dirty();
                                         }));
  back_id_ = holder_->get_value("back_image", "", properties::make_value_updater(&back_id_, [this] {
                                  back_ = find_control_image(back_id_);
                                  mark_dirty();
                                }));
  // The values just read are applied here so the first draw already uses them.
  text_.set_color(color_);
  text_.set_font(find_control_font(font_id_));
  text_.set_position(text_position_);
  back_ = find_control_image(back_id_);
}

TimeControl::~TimeControl() = default;

void TimeControl::set_time(float seconds) {
  time_ = seconds;
  refresh_text();
}

void TimeControl::refresh_text() {
  const double time = double(time_);
  const int minutes = int(time / 60);
  // 65.9 s gives int(65.9 / 60) = 1 minute and int(65.9 - 60) = 5 seconds, shown as "1:05".
  const int seconds = int(time - 60.0 * minutes);
  // The shown fields start at -1, so the first call always sets the text; later calls within the
  // same whole second change nothing.
  if (minutes == shown_minutes_ && seconds == shown_seconds_) return;
  shown_minutes_ = minutes;
  shown_seconds_ = seconds;
  text_.set_text(std::to_wstring(minutes) + L":" + (seconds < 10 ? L"0" : L"") +
                 std::to_wstring(seconds));
  // The text area is resized to fit the new string.
  text_.set_dimensions(text_.text_dimensions());
  mark_dirty();
}

std::string TimeControl::text() const {
  const std::wstring& text = text_.text();
  // Each wide character is narrowed one to one, which holds for the digits and colon this text
  // contains.
  return std::string(text.begin(), text.end());
}

void TimeControl::on_draw(Lark::Graphics* g) {
  // The background sits at the control's corner, under the text.
  if (back_ != nullptr) g->DrawImage(back_, 0, 0);
  text_.draw(g);
}

}  // namespace vorna::petalis
