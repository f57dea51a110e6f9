#pragma once
// Hint and warning balloons that stay until the player dismisses them: a tooltip frame around
// any content, an optional close button (the dagger) in the content's top-right corner, and an
// optional handler that takes a click anywhere on the content as a dismissal. The owner keeps
// the balloon, adds its tooltip control to its screen and removes it when the callback runs.
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace vorna::tindra {
class ImagePushButton;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class TooltipWithDagger {
 public:
  using Callback = boost::function<void()>;

  // Runs the callback for a select press inside the content that no control has handled yet.
  class ContentInputHandler : public tindra::Control {
   public:
    ContentInputHandler(tindra::Control* content, Callback callback);
    tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
    tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;

   private:
    Callback callback_;
    tindra::Control* content_;
  };

  // The dagger is made when its skin path is not empty and the click callback is set: the
  // content widens by the button's width + 5 and the button sits in its top-right corner. The
  // content handler is made when the content callback is set.
  TooltipWithDagger(const std::string& tooltip_path,
                    const boost::shared_ptr<tindra::Control>& content,
                    const std::string& dagger_path, const Callback& click,
                    const Callback& content_click);
  ~TooltipWithDagger();
  TooltipWithDagger(const TooltipWithDagger&) = delete;
  TooltipWithDagger& operator=(const TooltipWithDagger&) = delete;

  tindra::Tooltip& get_control() const { return *tooltip_; }
  const boost::shared_ptr<tindra::Tooltip>& tooltip() const { return tooltip_; }
  tindra::ImagePushButton* dagger() const { return dagger_.get(); }
  ContentInputHandler* content_handler() const { return handler_.get(); }

 private:
  boost::shared_ptr<tindra::Tooltip> tooltip_;
  boost::shared_ptr<tindra::ImagePushButton> dagger_;
  boost::shared_ptr<ContentInputHandler> handler_;
};

// The standard hint: the exclamation mark "root/tutorial/exclamation_mark" beside the text
// (wrapped to 200 pixels, in the font "root/tooltips/tooltip/font") in the balloon
// "root/tooltips/baloon", with the dagger "root/dagger". The dagger and a click on the text both
// run the callback, the owner's dismissal. Missing pictures or the font raise the skin's errors.
boost::shared_ptr<TooltipWithDagger> make_hint_balloon(const std::wstring& text,
                                                       const TooltipWithDagger::Callback& callback);

// Places a balloon of the given size so that its tail points at (x, y): above the point with
// its right edge margin pixels right of it; pushed back into the screen at the right and bottom
// edges; flipped (and placed below or to the right) at the left and top edges. Whatever the
// flips, the balloon ends inside the screen, and one larger than the screen at its top-left.
// `flip_horizontally` and `flip_vertically` are told when the balloon must flip.
struct BalloonPlacement {
  math::Point2<int> position;
  bool flip_horizontally = false;
  bool flip_vertically = false;
};
BalloonPlacement place_balloon(const math::Dimensions2<int>& size, bool flipped_horizontally,
                               bool flipped_vertically, int x, int y, int margin,
                               const math::Dimensions2<int>& screen);
// The same for a tooltip control in the application's window (800 by 600 without one): flips it
// as needed and moves it.
void place_hint_balloon(tindra::Tooltip& balloon, int x, int y, int margin);
// place_balloon for a balloon about a box on the screen (a cell, a button): its tail points at x
// on the box's top edge and the balloon opens above the box; where it has to open downwards,
// its tail points at x on the box's bottom edge instead. The balloon so stands beside what it
// speaks of, never over it.
BalloonPlacement place_balloon_beside(const math::Dimensions2<int>& size, bool flipped_horizontally,
                                      bool flipped_vertically, int x,
                                      const math::Point2<int>& top_left,
                                      const math::Dimensions2<int>& box, int margin,
                                      const math::Dimensions2<int>& screen);
// The same for a tooltip control in the application's window.
void place_hint_balloon_beside(tindra::Tooltip& balloon, int x, const math::Point2<int>& top_left,
                               const math::Dimensions2<int>& box, int margin);

}  // namespace vorna::petalis
