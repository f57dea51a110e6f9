/*
 * Builds hint balloons and places them on the screen. TooltipWithDagger wraps a content control in
 * a tooltip frame, can widen the content to hold a close button, and can add a child control that
 * turns a click on the content into the callback. make_hint_balloon assembles the standard
 * exclamation-mark hint. place_balloon computes a position and the flips needed to keep the
 * balloon on screen, and the place_hint_* wrappers apply that result to a live tooltip using the
 * display size.
 */
#include "petalis/effects/TooltipWithDagger.h"

#include <algorithm>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Image.h"
#include "petalis/common/CommonControls.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

TooltipWithDagger::ContentInputHandler::ContentInputHandler(tindra::Control* content,
                                                            Callback callback)
    : callback_(std::move(callback)), content_(content) {}

tindra::events::AcceptResult TooltipWithDagger::ContentInputHandler::on_filter_event(
    const tindra::events::Event& e) {
  tindra::events::AcceptResult result;
  // Only select presses are accepted, so every other event passes on to other controls.
  return result.set(dynamic_cast<const tindra::SelectPressEvent*>(&e) != nullptr);
}

tindra::events::HandleResult TooltipWithDagger::ContentInputHandler::on_process_event(
    const tindra::events::Event& e) {
  tindra::events::HandleResult result;
  const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e);
  // A press already handled by another control (such as the dagger, a sibling inside the content)
  // or one outside the content is ignored.
  if (!press || e.processed_by() || !content_->hit_test(press->position())) return result;
  // The callback may drop the balloon: keep it for the call.
  const Callback callback = callback_;
  result.set(true);
  if (callback) callback();
  return result;
}

TooltipWithDagger::TooltipWithDagger(const std::string& tooltip_path,
                                     const boost::shared_ptr<tindra::Control>& content,
                                     const std::string& dagger_path, const Callback& click,
                                     const Callback& content_click)
    : tooltip_(boost::make_shared<tindra::Tooltip>(tooltip_path, "common_property_manager_id")) {
  // The dagger needs both a skin path and a click callback; with either missing, the content keeps
  // its size.
  if (!dagger_path.empty() && click) {
    dagger_ = boost::make_shared<tindra::ImagePushButton>(content.get(), dagger_path);
    const Lark::Image* image = dagger_->current_image();
    // The button takes the size of its current picture, or keeps its own dimensions when it has
    // none.
    const math::Dimensions2<int> button =
        image ? math::Dimensions2<int>{image->GetWidth(), image->GetHeight()}
              : dagger_->dimensions();
    dagger_->set_dimensions(button);
    const math::Dimensions2<int> old = content->dimensions();
    // For content 200 wide and a 20-wide button, the content becomes 225 wide and the dagger sits
    // at x 205, y 0.
    content->set_dimensions({old.width + button.width + 5, old.height});
    dagger_->set_position({old.width + 5, 0});
    dagger_->set_on_click(click);
  }
  if (content_click) {
    handler_ = boost::make_shared<ContentInputHandler>(content.get(), content_click);
    // As a child of the content, the handler receives the presses that reach the content.
    content->add_child(handler_.get());
  }
  tooltip_->set_content(content);
}

// The content is shared and may outlive the balloon, so the dagger and handler take themselves off
// it here.
TooltipWithDagger::~TooltipWithDagger() {
  if (handler_) handler_->detach();
  if (dagger_) dagger_->detach();
}

boost::shared_ptr<TooltipWithDagger> make_hint_balloon(
    const std::wstring& text, const TooltipWithDagger::Callback& callback) {
  tindra::Skin* skin = tindra::skin();
  // Without a skin, the same error is raised as for a missing exclamation-mark picture.
  if (skin == nullptr)
    throw std::runtime_error("Image resource not found: root/tutorial/exclamation_mark");
  auto spot = boost::make_shared<tindra::TextSpot>();
  spot->set_font(skin->get_font("root/tooltips/tooltip/font"));
  // The text spot is 200 wide, so its text wraps at 200 pixels.
  spot->set_dimensions({200, 0});
  spot->set_text(text);
  auto content = boost::make_shared<ImageWithTextControl>(
      skin->image("root/tutorial/exclamation_mark"), 1.0f, spot, 5);
  // The same callback serves both the dagger and a click on the content.
  return boost::make_shared<TooltipWithDagger>("root/tooltips/baloon", content, "root/dagger",
                                               callback, callback);
}

BalloonPlacement place_balloon(const math::Dimensions2<int>& size, bool flipped_horizontally,
                               bool flipped_vertically, int x, int y, int margin,
                               const math::Dimensions2<int>& screen) {
  BalloonPlacement placement;
  const int w = size.width, h = size.height;
  bool fh = flipped_horizontally, fv = flipped_vertically;
  math::Point2<int> p;
  // Each side flips at most once, so this ends after three rounds.
  for (int round = 0; round < 3; ++round) {
    // A side that is already flipped uses the flipped formula and ends the search, so a flipped
    // balloon is never flipped back. For example, with both sides flipped the top-left is (x -
    // margin, y).
    if (fh || fv) {
      p = fh && fv ? math::Point2<int>{x - margin, y}
          : fh     ? math::Point2<int>{x - margin, y - h}
                   : math::Point2<int>{x + margin - w, y};
      break;
    }
    // Example: a 200 by 100 balloon, point (50, 40), margin 10, screen 800 by 600 gives (-140,
    // -60). Nothing is pushed back, both sides flip, and the next round gives (40, 40).
    p = {x + margin - w, y - h};
    bool corrected = false;
    if (p.x + w > screen.width) {
      p.x = screen.width - w;
      corrected = true;
    }
    if (p.y + h > screen.height) {
      p.y = screen.height - h;
      corrected = true;
    }
    // A push back at the right or bottom ends the search; any remaining overflow at the left or
    // top is left to the final clamp.
    if (corrected) break;
    if (p.x >= 0 && p.y >= 0) break;
    if (p.x < 0 && !fh) {
      fh = true;
      placement.flip_horizontally = !placement.flip_horizontally;
    }
    if (p.y < 0 && !fv) {
      fv = true;
      placement.flip_vertically = !placement.flip_vertically;
    }
  }
  // Whatever the flips gave, the balloon stays on the screen; the top-left wins.
  p.x = std::max(0, std::min(p.x, screen.width - w));
  p.y = std::max(0, std::min(p.y, screen.height - h));
  placement.position = p;
  return placement;
}

BalloonPlacement place_balloon_beside(const math::Dimensions2<int>& size, bool flipped_horizontally,
                                      bool flipped_vertically, int x,
                                      const math::Point2<int>& top_left,
                                      const math::Dimensions2<int>& box, int margin,
                                      const math::Dimensions2<int>& screen) {
  BalloonPlacement placement =
      place_balloon(size, flipped_horizontally, flipped_vertically, x, top_left.y, margin, screen);
  // The balloon opens downwards when its final vertical state is flipped, whether it was already
  // flipped or flips now.
  const bool opens_down = flipped_vertically != placement.flip_vertically;
  if (opens_down) {
    // A flipped balloon is placed at once, without further flips.
    placement.position = place_balloon(size, flipped_horizontally != placement.flip_horizontally,
                                       true, x, top_left.y + box.height, margin, screen)
                             .position;
  }
  return placement;
}

namespace {

math::Dimensions2<int> hint_balloon_screen() {
  // The display's size is used, or 800 by 600 when there is no application.
  return Lark::gAppBase ? math::Dimensions2<int>{Lark::gAppBase->GetDisplayWidth(),
                                                 Lark::gAppBase->GetDisplayHeight()}
                        : math::Dimensions2<int>{800, 600};
}

void apply_placement(tindra::Tooltip& balloon, const BalloonPlacement& placement) {
  // The placement's flips are toggles of the tooltip's current state, matching how place_balloon
  // reports them.
  if (placement.flip_horizontally) balloon.flip_horizontally();
  if (placement.flip_vertically) balloon.flip_vertically();
  balloon.set_position(placement.position);
}

}  // namespace

void place_hint_balloon(tindra::Tooltip& balloon, int x, int y, int margin) {
  apply_placement(
      balloon, place_balloon(balloon.dimensions(), balloon.is_flipped_horizontally(),
                             balloon.is_flipped_vertically(), x, y, margin, hint_balloon_screen()));
}

void place_hint_balloon_beside(tindra::Tooltip& balloon, int x, const math::Point2<int>& top_left,
                               const math::Dimensions2<int>& box, int margin) {
  apply_placement(balloon,
                  place_balloon_beside(balloon.dimensions(), balloon.is_flipped_horizontally(),
                                       balloon.is_flipped_vertically(), x, top_left, box, margin,
                                       hint_balloon_screen()));
}

}  // namespace vorna::petalis
