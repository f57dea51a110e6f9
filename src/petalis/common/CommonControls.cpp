/*
 * Implements shared widgets: a cursor trail of animated stars, the in-game menu button, a list box
 * with a custom scroll track, a fading full-size image, and an image laid out beside a text. The
 * trail records every position event; update turns the recorded path into stars, steps them, and
 * marks their screen area for redrawing. The fade advances only between draws while draw pacing is
 * followed.
 */
#include "petalis/common/CommonControls.h"

#include <algorithm>
#include <cmath>

#include "lark/Color.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/session/GameConstants.h"
#include "vorna/Random.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/Input.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ControlPropertyHolder.h"
#include "vorna/tindra/gui/DrawPacedSteps.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

// A digit from 0 to 3 is appended to this key to pick one of four star animations.
constexpr const char* kStarKey = "root/main_menu/cursor_menu_star/t";
// One star every this many pixels of the cursor's path.
constexpr int kStarSpacing = 3;
constexpr int kScrollButtonHeight = 30;
constexpr int kTrackShortening = 22;

// The framework's pointer: the last position its widgets were given (the virtual cursor while a
// demo plays), while the pointer is in the window.
std::optional<math::Point2<int>> framework_cursor() {
  // With no application, no widget manager, or the pointer outside the window, there is no cursor.
  Lark::LarkAppBase* app = Lark::gAppBase;
  if (app == nullptr || app->mWidgetManager == nullptr || !app->mMouseIn) return std::nullopt;
  return math::Point2<int>(app->mWidgetManager->mLastPointerX, app->mWidgetManager->mLastPointerY);
}

// Places the spot so that its frame is centred on the point.
void centre_spot(tindra::AnimationSpot& spot, float x, float y) {
  // For example, a 16 x 16 frame centred on (100, 50) is placed at (92, 42).
  const math::Dimensions2<int> frame = spot.frame_size();
  spot.set_position_f(x - static_cast<float>(frame.width) / 2.0f,
                      y - static_cast<float>(frame.height) / 2.0f);
}

}  // namespace

CursorControl::CursorControl() : cursor_(&framework_cursor) {}

CursorControl::~CursorControl() = default;

tindra::events::AcceptResult CursorControl::on_filter_event(const tindra::events::Event& e) {
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::PositionEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult CursorControl::on_process_event(const tindra::events::Event& e) {
  if (const auto* move = dynamic_cast<const tindra::PositionEvent*>(&e))
    positions_.push_back(move->position());
  return tindra::events::HandleResult();
}

void CursorControl::on_draw(Lark::Graphics* g) {
  for (TrailStar& star : stars_) star.spot->draw(g);
}

void CursorControl::update(float dt) {
  // The trail changes the screen only where its stars are and were (they move, and the last
  // one must be erased): that part is drawn again, the rest of the screen is left as it is.
  invalidate_stars();
  // Old stars are stepped before new ones spawn, so a new star takes its first step in the next
  // update.
  for (auto it = stars_.begin(); it != stars_.end();) {
    if (step_star(*it, dt))
      ++it;
    else
      it = stars_.erase(it);
  }
  const std::optional<math::Point2<int>> cursor = cursor_ ? cursor_() : std::nullopt;
  const Lark::LarkAppBase* app = Lark::gAppBase;
  // Without an application the window counts as 0 x 0, so no cursor is inside and the path is
  // cleared.
  const int width = app != nullptr ? app->mWidth : 0;
  const int height = app != nullptr ? app->mHeight : 0;
  if (cursor && cursor->x >= 0 && cursor->y >= 0 && cursor->x < width && cursor->y < height)
    follow_positions();
  else
    positions_.clear();
  // Marking a second time, after the changes, covers the stars' new places; the first call covered
  // the old ones.
  invalidate_stars();
}

void CursorControl::invalidate_stars() {
  if (stars_.empty()) return;
  Lark::LarkAppBase* app = Lark::gAppBase;
  if (app == nullptr || app->mWidgetManager == nullptr) {
    // Without a widget manager the whole control is redrawn instead.
    mark_dirty();
    return;
  }
  const math::Point2<int> origin = absolute_position();
  for (const TrailStar& star : stars_) {
    const math::Point2<float> at = star.spot->position_f();
    const math::Dimensions2<int> frame = star.spot->frame_size();
    // A star at a fractional place is drawn filtered: it may touch one more pixel each way.
    const int left = static_cast<int>(std::floor(at.x)) - 1;
    const int top = static_cast<int>(std::floor(at.y)) - 1;
    // The span from floor - 1 to floor + width + 1 is width + 3 pixels: a 16-wide star at x 10.4
    // marks pixels 9 to 27.
    app->mWidgetManager->InvalidateArea(
        Lark::Rect(origin.x + left, origin.y + top, frame.width + 3, frame.height + 3));
  }
}

void CursorControl::reset_trail() {
  positions_.clear();
  stars_.clear();
}

void CursorControl::follow_positions() {
  // A single recorded position means no move since the last update. The loop below always leaves
  // the newest position in the list, so a resting cursor keeps it at exactly one.
  if (positions_.size() == 1) {
    // A cursor at rest sparkles: a new star where it rests, every update.
    const math::Point2<int>& p = positions_.front();
    spawn_star({static_cast<float>(p.x), static_cast<float>(p.y)});
    return;
  }
  while (positions_.size() > 1) {
    const math::Point2<int> from = positions_.front();
    positions_.pop_front();
    const math::Point2<int>& to = positions_.front();
    const float vx = static_cast<float>(to.x - from.x);
    const float vy = static_cast<float>(to.y - from.y);
    const int length = static_cast<int>(std::sqrt(vx * vx + vy * vy) + 0.5f);
    // Stars fall at 0, 3, 6, ... along the segment: from (0, 0) to (10, 0) gives four, at x 0, 3,
    // 6 and 9. The end point is left to the next segment's start, and a zero-length step gives
    // none.
    for (int i = 0; i < length; i += kStarSpacing) {
      const float t = static_cast<float>(i) / static_cast<float>(length);
      spawn_star({static_cast<float>(from.x) + vx * t, static_cast<float>(from.y) + vy * t});
    }
  }
}

void CursorControl::spawn_star(const math::Point2<float>& point) {
  TrailStar star;
  star.spot = boost::shared_ptr<tindra::AnimationSpot>(new tindra::AnimationSpot());
  tindra::load_animation_spot(*star.spot, kStarKey + std::to_string(vorna::rand() % 4));
  star.spot->play();
  centre_spot(*star.spot, point.x, point.y);
  star.start = point;
  // The drift starts between -50 and 49 on each axis.
  const int dx = vorna::rand() % 100 - 50;
  const int dy = vorna::rand() % 100 - 50;
  star.drift = {static_cast<float>(dx), static_cast<float>(dy)};
  star.progress = 0;
  stars_.push_back(std::move(star));
}

bool CursorControl::step_star(TrailStar& star, float dt) {
  star.spot->update(dt);
  if (star.progress < 1.0f) {
    // Progress reaches 1 after one second of dt and then stops, so the star stops moving but keeps
    // animating.
    star.progress = std::min(star.progress + dt, 1.0f);
    // The drift grows by kCursorTrailDrift times dt each update, so it acts like an acceleration.
    star.drift += kCursorTrailDrift.scaled(dt, dt);
    centre_spot(*star.spot, star.start.x + star.drift.x * star.progress,
                star.start.y + star.drift.y * star.progress);
  }
  // update drops the star once its animation stops playing.
  return star.spot->is_playing();
}

MenuButton::MenuButton(tindra::Control* parent, const std::string& key_path)
    : Control(parent, "", tindra::kLangPropertyManagerId) {
  // The button's path is the key path + "/menu", styled with the normal button style.
  button_ =
      std::make_unique<tindra::StringButton>(this, key_path + "/menu", "root/button_styles/normal");
  holder_ = std::make_unique<tindra::PropertyControlHolder>(this, key_path, false);
  tindra::Skin* main = tindra::skin();
  // find_image may return none; on_draw then draws no back picture.
  back_ = main->find_image(key_path + "/menu_back");
  button_->set_label(main->get_text("root/buttons/menu/@label"));
  button_->use_own_cursor();
  button_->set_tooltip(tindra::create_text_tooltip(
      "root/tooltips/tooltip", main->get_text("root/tooltips/@game_menu_button")));
}

MenuButton::~MenuButton() = default;

void MenuButton::set_on_click(std::function<void()> click) {
  button_->set_on_click(std::move(click));
}

void MenuButton::on_draw(Lark::Graphics* g) {
  if (back_ != nullptr) g->DrawImage(back_, 0, 0);
}

ScrollBarControl::ScrollBarControl(const std::string& key_path) : ScrollBar(key_path) {}

ScrollBarControl::~ScrollBarControl() = default;

void ScrollBarControl::attach(tindra::ListBox* list) {
  ScrollBar::attach(list);
  // The height is set after the base attach, so the fixed 30 is what the track and thumb below
  // use.
  mUpButton->mHeight = kScrollButtonHeight;
}

// For example, a 200-high bar with a 30-high up button has a 148-pixel track.
int ScrollBarControl::TrackLength() { return mHeight - mUpButton->mHeight - kTrackShortening; }

int ScrollBarControl::ThumbOffset() {
  // A list that fits on its page (maximum up to the page size) has nothing to scroll.
  if (mMaxValue <= mPageSize) return mUpButton->mHeight;
  // With track 148 and thumb 40 the room is 108. With max 100, page 20 and value 40, the thumb
  // sits 108 × 40 / 80 = 54 below the up button, at 84.
  const double room = static_cast<double>(TrackLength() - ThumbLength());
  return static_cast<int>(room * mValue / (mMaxValue - mPageSize) + 0.5) + mUpButton->mHeight;
}

ListBoxControl::ListBoxControl(Lark::WidgetContainer* parent, const std::string& skin_path)
    : ListBox(parent, skin_path) {}

ListBoxControl::~ListBoxControl() = default;

boost::shared_ptr<tindra::ScrollBar> ListBoxControl::create_scrollbar() {
  return boost::shared_ptr<tindra::ScrollBar>(new ScrollBarControl(skin_path() + "/scrollbar"));
}

FadeImageControl::FadeImageControl(tindra::Control* parent,
                                   const boost::shared_ptr<Lark::Image>& image)
    : Control(parent, "", tindra::kLangPropertyManagerId), image_(image) {
  // The control is placed at the parent's origin and sized to it; without a parent no size is set
  // here.
  set_position({0, 0});
  if (parent != nullptr) set_dimensions(parent->dimensions());
}

FadeImageControl::~FadeImageControl() = default;

void FadeImageControl::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

void FadeImageControl::update(float dt) {
  // When pacing follows draws, drawn_ (set by on_draw and cleared here) makes each step wait for a
  // draw in between.
  if (!drawn_ && tindra::DrawPacedSteps::follows_draws()) return;
  drawn_ = false;
  alpha_ += speed_ * dt;
  // Either end finishes the fade, and nothing here clears finished_ again. For example, at speed
  // -2, alpha 0.15 goes to -0.05 in 0.1 s and is held at 0.
  if (alpha_ <= 0.0f) {
    alpha_ = 0.0f;
    finished_ = true;
  } else if (alpha_ >= 1.0f) {
    alpha_ = 1.0f;
    finished_ = true;
  }
  mark_dirty();
}

void FadeImageControl::on_draw(Lark::Graphics* g) {
  drawn_ = true;
  if (!image_) return;
  // Alpha 0..1 becomes 0..255, rounded: 0.5 gives 128.
  const int alpha = static_cast<int>(alpha_ * 255.0f + 0.5f);
  // At the target's own origin, without the context's offset.
  g->GetDestImage()->Blt(image_.get(), 0, 0,
                         Lark::Rect(0, 0, image_->GetWidth(), image_->GetHeight()),
                         Lark::Color(255, 255, 255, alpha), 0);
}

ImageWithTextControl::ImageWithTextControl(Lark::Image* image, float scale,
                                           const boost::shared_ptr<tindra::TextSpot>& text, int gap)
    : text_(text) {
  image_.set_image(image);
  layout(scale, gap);
}

ImageWithTextControl::ImageWithTextControl(const boost::shared_ptr<Lark::Image>& image, float scale,
                                           const boost::shared_ptr<tindra::TextSpot>& text, int gap)
    : text_(text), image_owner_(image) {
  // image_owner_ keeps the shared image alive, so the raw pointer handed to the spot stays valid.
  image_.set_image(image.get());
  layout(scale, gap);
}

ImageWithTextControl::~ImageWithTextControl() = default;

void ImageWithTextControl::layout(float scale, int gap) {
  image_.set_scale(scale);
  image_.set_dimensions(image_.image_dimensions());
  text_->fit_to_text();
  const math::Dimensions2<int> own = image_.image_dimensions();
  // The scaled size is rounded: a 40 x 20 image at 0.5 becomes 20 x 10.
  const int iw = static_cast<int>(scale * static_cast<float>(own.width) + 0.5f);
  const int ih = static_cast<int>(scale * static_cast<float>(own.height) + 0.5f);
  const int tw = text_->dimensions().width;
  const int th = text_->dimensions().height;
  // The shorter of the two moves down by half the difference. A 20 x 10 image beside 60 x 16 text
  // goes down 3 while the text stays at 0; with gap 4 the text starts at x 24 and the control is
  // 84 x 16.
  const int image_down = th < ih ? 0 : (th - ih) / 2;
  const int text_down = th < ih ? (ih - th) / 2 : 0;
  image_.set_position({0, image_down});
  text_->set_position({gap + iw, text_down});
  set_dimensions({gap + iw + tw, std::max(ih, th)});
}

void ImageWithTextControl::on_draw(Lark::Graphics* g) {
  image_.draw(g);
  text_->draw(g);
}

}  // namespace vorna::petalis
