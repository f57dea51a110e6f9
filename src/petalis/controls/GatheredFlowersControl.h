#pragma once
// The goal read-outs beside the board:
// - GatheredFlowersControl, the flower kinds to gather: one marker per kind, whose fill rises
//   from the bottom as flowers of the kind arrive and which opens when the kind is complete;
// - RemoveSpecCellsProgressControl, the same panel reduced to one counter of cleared special
//   cells, the other places covered;
// - TimeControl, the count-down clock in minutes and seconds; the level counts the time down
//   (Countdown) and the clock shows what it is given.
// Marker and text positions are relative to the control's own corner.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "petalis/controls/GameControls.h"
#include "vorna/tindra/gui/RectanglePropertyHolder.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class AnimationSpot;
class PropertyControlHolder;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class CellSkin;

class GatheredFlowersControl : public GameControl {
 public:
  // A marker's place for the property window and the layout editor: "position" at the marker's
  // key is bound to the marker (a change moves it), the frame is the kind image's size (stored
  // as "dimensions", not bound), on screen at the panel's corner plus the marker, and it may be
  // picked while the panel is on the top screen.
  class PointRectPropHolder : public tindra::RectanglePropertyHolder {
   public:
    // The marker takes the stored place at once; `moved` runs whenever the property sets it.
    PointRectPropHolder(const GatheredFlowersControl& owner, const std::string& key,
                        math::Point2<int>& marker, const math::Dimensions2<int>& size,
                        const std::function<void()>& moved);

    math::Point2<int> get_screen_position() override;
    bool is_editable() override;

   private:
    const GatheredFlowersControl* owner_;
    const math::Point2<int>* marker_;
  };

  struct KindState {
    math::Point2<int> marker{0, 0};
    Lark::Image* image = nullptr;
    int gathered = 0;
    bool complete = false;
    // Present while the kind is incomplete (and a skin gives it its hint).
    std::unique_ptr<tindra::Control> hint;
    // Present once the kind is complete, when a skin gives the animation.
    boost::shared_ptr<tindra::AnimationSpot> open;
    boost::shared_ptr<PointRectPropHolder> marker_holder;
  };

  // The creators pass "root/gathered_flowers_control". The images "<path>/back" and
  // "<path>/fill"; the properties "position", "dimensions" and "flowers_dim".
  GatheredFlowersControl(const std::string& path, const CellSkin& skin);
  ~GatheredFlowersControl() override;

  // Called once, before any kind is added.
  void set_needed_count(int n) { needed_ = n; }
  // Marker N (the N-th kind added) lies at the skin position "<path>/p<N>". With a needed count
  // of 0 or less the kind is complete at once.
  void add_kind(int kind);
  // False, changing nothing, for a kind not in the panel or complete already.
  bool add_gathered(int kind, int count);
  // Completes the kind at once (added first when missing); for the kinds not to gather and
  // those a continued game completed.
  void complete_kind(int kind);
  // Shows a level's counts (kind -> gathered so far); the other kinds of the eight show as
  // complete.
  void show_counts(const std::map<int, int>& gathered);
  bool is_complete() const { return completed_ >= int(kinds_.size()); }
  // True for a kind not in the panel.
  bool is_kind_complete(int kind) const;
  // The needed count for a kind not in the panel or complete.
  int get_kind_gathered(int kind) const;
  int get_needed_count() const { return needed_; }
  // Where flying flowers of the kind end (relative to the control); false for a kind not in
  // the panel, the point unchanged.
  bool get_kind_target(int kind, math::Point2<int>& point) const;
  const math::Dimensions2<int>& get_flowers_dim() const { return flowers_dim_; }
  void update_animations(float dt);

  void on_draw(Lark::Graphics* g) override;
  const std::map<int, KindState>& kinds() const { return kinds_; }

 private:
  // Counts the kind complete, opens its marker (played, or at once) and drops its hint.
  void finish_kind(KindState& state, bool at_once);
  void start_open_animation(KindState& state, bool at_once);
  void refresh_hint(KindState& state);
  // The marker moved: its hint area and open animation follow, and the panel is drawn again.
  void marker_moved(KindState& state);
  int fill_rows(int gathered) const;

  const CellSkin* cell_skin_;
  int needed_ = 0;
  int completed_ = 0;
  std::map<int, KindState> kinds_;
  math::Dimensions2<int> flowers_dim_{0, 0};
  Lark::Image* back_ = nullptr;
  Lark::Image* fill_ = nullptr;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

class RemoveSpecCellsProgressControl : public GameControl {
 public:
  static constexpr int kCoveredMarkers = 7;
  // The creators pass "root/remove_spec_cell_progress"; the layout is the gathered-flowers
  // panel's ("root/gathered_flowers_control" and its markers).
  explicit RemoveSpecCellsProgressControl(const std::string& path);
  ~RemoveSpecCellsProgressControl() override;

  void set_icon(Lark::Image* icon) { icon_ = icon; }
  void set_total(int n) { total_ = n; }
  void set_removed(int n);
  void inc_removed();
  int total() const { return total_; }
  int removed() const { return removed_; }
  // The middle of the counter (relative to the control): where the flying cells end.
  math::Point2<int> get_icon_center() const;
  const math::Dimensions2<int>& get_icon_dim() const { return marker_size_; }

  void on_draw(Lark::Graphics* g) override;

 private:
  Lark::Image* icon_ = nullptr;
  Lark::Image* fill_ = nullptr;
  Lark::Image* gag_ = nullptr;
  int total_ = 0;
  int removed_ = 0;
  math::Point2<int> marker0_{0, 0};
  math::Dimensions2<int> marker_size_{0, 0};
  std::vector<math::Point2<int>> markers_;
  std::unique_ptr<tindra::PropertyControlHolder> panel_holder_;
  std::unique_ptr<tindra::TindraPropertyHolder> marker0_holder_;
  std::vector<boost::shared_ptr<tindra::TindraPropertyHolder>> marker_holders_;
};

class TimeControl : public GameControl {
 public:
  // The creators pass "root/levels/<kind>/time". Properties at the path: "time_text_color",
  // "time_text_font", "time_text_position", "back_image".
  explicit TimeControl(const std::string& path);
  ~TimeControl() override;

  // Shows the seconds; the text changes only when the whole seconds do.
  void set_time(float seconds);
  float get_time() const { return time_; }
  // The shown time: whole minutes, ":", two-digit whole seconds ("1:05" for 65.9 s).
  std::string text() const;

  void on_draw(Lark::Graphics* g) override;

 private:
  void refresh_text();

  float time_ = 0;
  tindra::StringSpot text_;
  int shown_minutes_ = -1;
  int shown_seconds_ = -1;
  Lark::Image* back_ = nullptr;
  Lark::Color color_{0, 0, 0, 255};
  std::string font_id_;
  std::string back_id_;
  math::Point2<int> text_position_{0, 0};
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

}  // namespace vorna::petalis
