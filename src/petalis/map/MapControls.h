#pragma once
// The controls of the adventure map: a location on the scrolling map, drawn only while it is
// highlighted and opened by a click, and the navigator bar with the player's points and one
// thumbnail per open location. Hovering a thumbnail glides the map to its location and
// highlights it; clicking it opens the location.
//
// A location has two names: its name in the level file ("prehistory"), by which it is opened
// and the thumbnails are ordered, and its map name (the level file's "map" value,
// "fairy_wood"), which names its picture, its place on the map and its tooltip.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class StringSpot;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class GameStat;
class MapScroller;

// The key of every location picture: this prefix followed by the map name.
inline constexpr const char* kLocationPicturePrefix = "root/global_map/locations/";
// The tooltip texts of the locations: this prefix followed by the map name.
inline constexpr const char* kLocationTooltipPrefix = "root/locations/tooltips/@";
inline constexpr const char* kTooltipStyle = "root/tooltips/tooltip";

// One open location on the map: invisible until highlighted, then its picture over the map.
class LocationControl : public tindra::Control {
 public:
  // A control named by the key (its "position" property places it), sized to the skin's image
  // of the key, which must exist.
  LocationControl(tindra::Control* parent, const std::string& map_name, const std::string& key,
                  std::function<void()> click);
  ~LocationControl() override;

  const std::string& get_name() const { return map_name_; }
  void set_highlight(bool on);
  bool highlighted() const { return highlighted_; }
  bool hovered() const { return hovered_; }

  boost::shared_ptr<tindra::Tooltip> tooltip() override;
  // Takes part in every cursor event.
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  // Moves over it highlight it (handled), moves off it end that; a press on it clicks. Nothing
  // for an event another control has handled.
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

 private:
  std::function<void()> click_;
  Lark::Image* image_;
  std::string map_name_;
  bool hovered_ = false;
  bool highlighted_ = false;
};

// The navigator bar: the bar picture, the player's current points and a row of thumbnails,
// one per open location, in the order of the location names.
class MapNavigatorControl : public tindra::Control {
 public:
  using SelectCallback = std::function<void(const std::string& location)>;

  // One thumbnail: entering it starts the map's jump to the location and runs the enter
  // callback; leaving it runs the leave callback (the map stays); a press selects it.
  class PointControl : public tindra::Control {
   public:
    PointControl(tindra::Control* parent, const std::string& location, const std::string& map_name,
                 const math::Point2<int>& map_point, MapScroller* scroller, SelectCallback select,
                 std::function<void()> enter, std::function<void()> leave);
    ~PointControl() override;

    math::Dimensions2<int> image_dimensions() const;
    const std::string& location() const { return location_; }
    const math::Point2<int>& map_point() const { return map_point_; }
    bool hovered() const { return hovered_; }

    boost::shared_ptr<tindra::Tooltip> tooltip() override;
    tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
    tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
    // The picture stretched to the thumbnail's size.
    void on_draw(Lark::Graphics* g) override;

   private:
    MapScroller* scroller_;
    SelectCallback select_;
    std::function<void()> enter_;
    std::function<void()> leave_;
    std::string location_;
    std::string map_name_;
    math::Point2<int> map_point_;
    Lark::Image* image_;
    bool hovered_ = false;
  };

  // A named control at the path, without a parent; the caller adds it where it belongs.
  MapNavigatorControl(const std::string& path, MapScroller* scroller, SelectCallback select,
                      GameStat* stat);
  ~MapNavigatorControl() override;

  // A thumbnail for the location (an earlier one of that name is replaced), then the row is
  // arranged again.
  void add_point(const std::string& location, const std::string& map_name,
                 const math::Point2<int>& map_point, std::function<void()> enter,
                 std::function<void()> leave);
  // From the left of the row, each thumbnail after the other, vertically centred in the row;
  // a picture taller than the row is scaled down to its height, keeping its aspect.
  void arrange_points();
  // The points text and its tooltip from the current points.
  void refresh_points_text();

  // Refreshes the points text when the points changed, then the bar and the text.
  void on_draw(Lark::Graphics* g) override;

  const std::map<std::string, boost::shared_ptr<PointControl>>& points() const { return points_; }
  const math::Point2<int>& loc_pos() const { return loc_pos_; }
  const math::Dimensions2<int>& loc_dim() const { return loc_dim_; }
  const tindra::StringSpot& points_text() const { return *points_text_; }
  tindra::Control& points_tooltip_area() const { return *tooltip_area_; }
  int shown_points() const { return shown_points_; }

 private:
  void place_points_text();

  GameStat* stat_;
  MapScroller* scroller_;
  SelectCallback select_;
  std::map<std::string, boost::shared_ptr<PointControl>> points_;
  Lark::Image* bar_;
  math::Point2<int> loc_pos_;
  math::Dimensions2<int> loc_dim_;
  std::unique_ptr<tindra::StringSpot> points_text_;
  std::unique_ptr<tindra::Control> tooltip_area_;
  int shown_points_ = -1;
  std::string path_;
  Lark::Font* points_font_ = nullptr;
  math::Point2<int> points_position_;
  Lark::Color points_color_{255, 255, 255, 255};
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
  std::unique_ptr<tindra::TindraPropertyHolder> points_holder_;
};

}  // namespace vorna::petalis
