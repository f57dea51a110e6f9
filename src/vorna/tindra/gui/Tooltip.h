#pragma once
// A tooltip: a control that frames a content control. A control hands its tooltip out through
// Control::tooltip(); the screen system shows it as the widget manager's popup when the cursor
// rests on the control and places it above the cursor (ScreenSystem::place_tooltip).
//
// The frame is cut from the skin image whose resource id is the tooltip's skin path into nine
// pieces by the border widths (properties "left", "top", "right", "bottom" at the skin path +
// "/border"): the corners keep their size, the edges and the centre stretch to fill the
// tooltip. The content sits inside paddings (at the skin path + "/padding"; by default the
// borders rounded). Flipping mirrors the frame about the tooltip's centre and swaps the
// paddings, so the frame's pointer side faces the other way. Borders are clamped to the frame
// image.
//
// The frame is a small animation of nine textured quads, one object per piece named after it,
// each placed and scaled into its cell by its transformation's base values and drawn at time 0
// in opaque white through a mirror matrix.
//
// TextTooltip frames a static text taken from the language texts (or given literally), with a
// click callback.
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/Rect.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::tindra {

namespace a3d {
class Animation;
}

class StaticText;

class Tooltip : public Control {
 public:
  // A tooltip without frame, paddings or content.
  Tooltip();
  // Frame, borders and paddings from the skin path, properties in the manager with the id.
  Tooltip(const std::string& skin_path, const std::string& manager_id);
  Tooltip(const std::string& skin_path, const boost::shared_ptr<Control>& content,
          const std::string& manager_id);
  ~Tooltip() override;

  // Called when the screen system takes the tooltip down; nothing in the base.
  virtual void on_hidden() {}
  // Builds the frame when needed, follows the content, and draws the frame.
  void on_draw(Lark::Graphics* g) override;

  // What the screen system subtracts when it places the tooltip; (0, 0) unless set.
  const math::Point2<int>& offset() const { return offset_; }
  void set_offset(const math::Point2<int>& offset) { offset_ = offset; }

  // Makes the content a child and lays it out.
  void set_content(const boost::shared_ptr<Control>& content);
  const boost::shared_ptr<Control>& content() const;
  int padding_left() const;
  int padding_top() const;
  int padding_right() const;
  int padding_bottom() const;
  float border_left() const;
  float border_top() const;
  float border_right() const;
  float border_bottom() const;
  void flip_horizontally();
  void flip_vertically();
  bool is_flipped_horizontally() const;
  bool is_flipped_vertically() const;
  // Another frame image (null: none); the frame is rebuilt.
  void set_frame_image(const boost::shared_ptr<Lark::Image>& image);
  // (padding left + right + content width, padding top + bottom + content height).
  math::Dimensions2<int> content_size() const;
  // Puts an unflipped tooltip above and to the left of the point, `gap` pixels aside.
  void place_at(const math::Point2<int>& point, int gap);
  // Whether the tooltip is shown as its widget manager's popup; hide_popup takes it away then.
  bool is_popup() const;
  void hide_popup();

  // One piece of the frame: its rectangle in the frame image and the cell it fills in the
  // tooltip (before flipping). Order: left, top, right, bottom, left_top, right_top,
  // left_bottom, right_bottom, center.
  struct Piece {
    const char* name;
    Lark::Rect source;
    Lark::Rect cell;
    float scale_x = 1;
    float scale_y = 1;
  };
  // The pieces as the next draw places them (built, followed and placed first); empty without
  // a frame image.
  const std::vector<Piece>& frame_pieces();
  // The frame's animation as the next draw renders it (built, followed and placed first), and
  // the matrix it is drawn through. Empty without a frame image.
  const boost::shared_ptr<a3d::Animation>& frame_animation();
  const math::Matrix4& flip_matrix() const;

 protected:
  // Content position and tooltip size from the paddings and the borders.
  void lay_out();

 private:
  struct Impl;
  // Cuts the pieces by the borders and makes the animation of their quads.
  void build_frame();
  void update_frame();

  math::Point2<int> offset_;
  std::unique_ptr<Impl> impl_;
};

class TextTooltip : public Tooltip {
 public:
  // An empty text takes the skin's text at skin path + "/text"; a text that names a language
  // text key takes that text; any other text is shown as it is.
  TextTooltip(const std::string& skin_path, const std::wstring& text);
  ~TextTooltip() override;

  // Takes part in every select press; a press on the tooltip that nothing handled yet runs the
  // click callback (when set) and is handled.
  events::AcceptResult on_filter_event(const events::Event& e) override;
  events::HandleResult on_process_event(const events::Event& e) override;

  void set_text(const std::wstring& text);
  // 0: a third of the application's width.
  void set_max_width(int width);
  void set_padding(int left, int top, int right, int bottom);
  void set_click_callback(const boost::function<void()>& callback) { on_click_ = callback; }
  StaticText& text() const { return *text_; }

 private:
  void lay_out_text();

  boost::shared_ptr<StaticText> text_;
  int text_padding_[4] = {0, 0, 0, 0};
  int max_width_ = 0;
  std::unique_ptr<Lark::Font> fallback_font_;
  boost::function<void()> on_click_;
};

boost::shared_ptr<TextTooltip> create_text_tooltip(const std::string& skin_path,
                                                   const std::wstring& text);

}  // namespace vorna::tindra
