#pragma once
// Small controls that several screens use: the trail of stars that follows the cursor, the
// button that opens the in-game menu, the list box with the game's scroll bar, a full-size
// picture that fades in or out, and an image with a text beside it (the usual tooltip content).
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/ListBox.h"
#include "vorna/tindra/gui/ScrollBar.h"

namespace Lark {
class Image;
}

namespace vorna::tindra {
class AnimationSpot;
class PropertyControlHolder;
class StringButton;
class TextSpot;
}  // namespace vorna::tindra

namespace vorna::petalis {

// Little animated stars left behind by the cursor: one every 3 pixels of its path, one each
// update where it rests inside the window, none while it is outside (the path is then
// forgotten). Each star drifts from its start and sinks while its animation plays.
class CursorControl : public tindra::Control {
 public:
  struct TrailStar {
    boost::shared_ptr<tindra::AnimationSpot> spot;
    math::Vector2<float> drift;
    math::Point2<float> start;
    float progress = 0;
  };
  // Where the cursor is in the window now, or nothing while it is outside. The default asks the
  // framework (its last pointer position, the virtual cursor while a demo plays).
  using CursorSource = std::function<std::optional<math::Point2<int>>()>;

  CursorControl();
  ~CursorControl() override;

  // Takes part in every cursor move and records its position without handling it.
  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

  // Steps the stars (dropping those whose animation ended), then follows the recorded path
  // while the cursor is inside the window, else forgets it. Marks only the part of the screen
  // its stars cover, as they were and as they are, to be drawn again; a trail without stars
  // marks nothing.
  void update(float dt);
  void reset_trail();
  void set_cursor_source(CursorSource source) { cursor_ = std::move(source); }

  const std::list<TrailStar>& stars() const { return stars_; }
  const std::list<math::Point2<int>>& positions() const { return positions_; }

 private:
  void follow_positions();
  void spawn_star(const math::Point2<float>& point);
  bool step_star(TrailStar& star, float dt);
  // Marks each star's place on the screen to be drawn again.
  void invalidate_stars();

  std::list<TrailStar> stars_;
  std::list<math::Point2<int>> positions_;
  CursorSource cursor_;
};

// The in-game menu's button over its back picture, laid out at its key path.
class MenuButton : public tindra::Control {
 public:
  // The screens pass their skin path followed by "/menu_button".
  MenuButton(tindra::Control* parent, const std::string& key_path);
  ~MenuButton() override;

  void set_on_click(std::function<void()> click);
  tindra::StringButton& button() const { return *button_; }
  void on_draw(Lark::Graphics* g) override;

 private:
  std::unique_ptr<tindra::StringButton> button_;
  Lark::Image* back_ = nullptr;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

// The toolkit's scroll bar with arrow buttons 30 pixels high and a track 22 pixels shorter.
class ScrollBarControl : public tindra::ScrollBar {
 public:
  explicit ScrollBarControl(const std::string& key_path);
  ~ScrollBarControl() override;

  void attach(tindra::ListBox* list) override;
  // The bar's height - the up button's height - 22.
  int TrackLength() override;
  // Right under the up button while everything fits on a page (no division by zero then).
  int ThumbOffset() override;
};

// The toolkit's list box with a ScrollBarControl named by its skin path + "/scrollbar".
class ListBoxControl : public tindra::ListBox {
 public:
  ListBoxControl(Lark::WidgetContainer* parent, const std::string& skin_path);
  ~ListBoxControl() override;
  boost::shared_ptr<tindra::ScrollBar> create_scrollbar() override;
};

// A full-size picture that fades in or out; it advances only in updates after a drawing (in
// every update while a demo records or plays).
class FadeImageControl : public tindra::Control {
 public:
  FadeImageControl(tindra::Control* parent, const boost::shared_ptr<Lark::Image>& image);
  ~FadeImageControl() override;

  void set_alpha(float alpha);
  float alpha() const { return alpha_; }
  // Alpha change per second; negative fades out.
  void set_speed(float speed) { speed_ = speed; }
  void update(float dt);
  bool is_finished() const { return finished_; }
  void on_draw(Lark::Graphics* g) override;

 private:
  boost::shared_ptr<Lark::Image> image_;
  float alpha_ = 0;
  float speed_ = 1.0f;
  bool finished_ = false;
  bool drawn_ = false;
};

// An image (scaled) with a text beside it, vertically centred on each other, a gap between.
class ImageWithTextControl : public tindra::Control {
 public:
  ImageWithTextControl(Lark::Image* image, float scale,
                       const boost::shared_ptr<tindra::TextSpot>& text, int gap);
  // The control keeps the image alive.
  ImageWithTextControl(const boost::shared_ptr<Lark::Image>& image, float scale,
                       const boost::shared_ptr<tindra::TextSpot>& text, int gap);
  ~ImageWithTextControl() override;

  void on_draw(Lark::Graphics* g) override;
  const tindra::ImageSpot& image_spot() const { return image_; }
  const tindra::TextSpot& text_spot() const { return *text_; }

 private:
  void layout(float scale, int gap);

  tindra::ImageSpot image_;
  boost::shared_ptr<tindra::TextSpot> text_;
  boost::shared_ptr<Lark::Image> image_owner_;
};

}  // namespace vorna::petalis
