#pragma once
// Two small read-outs of a running level: the game's points (GameStatControl) and the dead
// cells the player may still have before the level is lost (DeadLimitControl, the spider with
// its number). Each has a hint area, a child control whose tooltip explains the number.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "petalis/controls/GameControls.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class PropertyControlHolder;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class GameStat;

// The points, centred on the skin position "<path>/points_text", in the font whose key the
// property "points_font" holds and the colour "points_color". The hint area is the child named
// "<path>/points_tooltip_area"; its text is "root/tooltips/@points_hint" with "%points%".
class GameStatControl : public GameControl {
 public:
  GameStatControl(const std::string& path, GameStat& stat);
  ~GameStatControl() override;

  // Refreshes when the points changed since the last draw, then draws them.
  void on_draw(Lark::Graphics* g) override;

  GameStat& stat() const { return *stat_; }
  int shown_points() const { return shown_points_; }
  const tindra::StringSpot& points_text() const { return text_; }
  tindra::Control& hint_area() { return *hint_area_; }

 private:
  void refresh();

  GameStat* stat_;
  tindra::StringSpot text_;
  std::unique_ptr<tindra::Control> hint_area_;
  int shown_points_ = -1;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

// The spider image "<path>/spider" and the number limit - current in the font "<path>/font",
// centred on the property "numbers_pos" in the colour "numbers_color". The hint area (child
// "<path>/tooltip_area", placed by "tooltip_pos" and "tooltip_dim") explains the limit with
// "root/tooltips/@dead_limit_hint" and "%total%", "%current%", "%left%".
class DeadLimitControl : public GameControl {
 public:
  // A current count above the limit starts at the limit.
  DeadLimitControl(const std::string& path, int limit, int current);
  ~DeadLimitControl() override;

  // One more dead cell, never past the limit.
  void add_dead();
  // One dead cell less; the level calls it only for cells it counted.
  void remove_dead();
  bool is_limit_reached() const { return current_ == limit_; }
  int limit() const { return limit_; }
  int count() const { return current_; }

  void on_draw(Lark::Graphics* g) override;
  const tindra::StringSpot& number() const { return number_; }
  tindra::Control& hint_area() { return *hint_area_; }
  // The hint's text as last built.
  const std::wstring& hint_text() const { return hint_text_; }

 private:
  void refresh();
  void place();

  std::unique_ptr<tindra::Control> hint_area_;
  Lark::Image* spider_ = nullptr;
  tindra::StringSpot number_;
  int limit_;
  int current_;
  std::wstring hint_text_;
  math::Point2<int> hint_position_{0, 0};
  math::Dimensions2<int> hint_dimensions_{0, 0};
  math::Point2<int> number_position_{0, 0};
  Lark::Color number_color_{255, 255, 255, 255};
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

}  // namespace vorna::petalis
