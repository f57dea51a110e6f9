/*
 * Draws a tooltip frame by cutting a skin image into nine pieces (four sides, four corners and the
 * centre). The pieces are rendered as quads of an a3d animation, each stretched to its cell of the
 * tooltip's size. A content control sits inside the padding. Border and padding come from property
 * holders whose updaters only mark the frame or the layout dirty. update_frame, run on draw and by
 * the frame accessors, rebuilds the pieces, lays out content that has moved or resized, rebuilds
 * the mirror matrix and places the pieces, each step only when needed. TextTooltip supplies a
 * StaticText as content and sizes itself around it.
 */
#include "vorna/tindra/gui/Tooltip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/fonts/SysFont.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Profiler.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StaticText.h"
#include "vorna/tindra/gui/WindowSize.h"

namespace vorna::tindra {

namespace {

enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
// Indexed by Side and used as the property keys of each side.
const char* const kSideNames[4] = {"left", "top", "right", "bottom"};

// Borders come from data as floats: one that is not a number counts as 0, and one beyond any
// screen is held to 2^24 pixels, so that it and the sums made of it fit an int.
int tooltip_round_half_up(float v) {
  constexpr float kLargest = 16777216.0f;
  if (std::isnan(v)) return 0;
  // After adding 0.5, int() truncates, so 2.5 gives 3 and 2.4 gives 2.
  return int(std::clamp(v + 0.5f, -kLargest, kLargest));
}

template <class T, class F>
properties::UpdaterPtr tooltip_updater(F f) {
  // Wraps a callback in the updater object the property holder calls when the value changes.
  return boost::make_shared<properties::PropertyValueUpdater<T>>(f);
}

// The frame's own image: a view of the whole skin image (the skin keeps the pixels).
boost::shared_ptr<Lark::Image> view_of(Lark::Image* image) {
  if (image == nullptr) return {};
  auto* pixels = dynamic_cast<Lark::MemoryImage*>(image);
  // An image that is not a MemoryImage is shared with a deleter that does nothing, so the tooltip
  // never deletes the skin's image.
  if (pixels == nullptr) return {image, [](Lark::Image*) {}};
  auto view = boost::make_shared<Lark::Image>();
  view->SetSubImage(pixels, Lark::Rect(0, 0, image->GetWidth(), image->GetHeight()));
  return view;
}

// One piece as an object of the frame animation: a quad of the piece's size about the origin
// showing the piece's part of the image, white and opaque. Both sides draw, since a mirrored
// frame turns the quads over; the texture clamps, so that a filtered piece at the image's edge
// does not take texels from the opposite edge.
boost::shared_ptr<a3d::Object> piece_object(const char* name, const Lark::Rect& piece,
                                            const boost::shared_ptr<Lark::Image>& image) {
  const float iw = float(image->GetWidth());
  const float ih = float(image->GetHeight());
  const float w = float(piece.mWidth);
  const float h = float(piece.mHeight);
  // Texture coordinates are fractions of the image: a piece at x 10, 20 wide, in a 40-wide image
  // spans u from 0.25 to 0.75.
  const float u0 = float(piece.mX) / iw;
  const float v0 = float(piece.mY) / ih;
  const float u1 = float(piece.mX + piece.mWidth) / iw;
  const float v1 = float(piece.mY + piece.mHeight) / ih;
  constexpr uint32_t kWhite = 0xFFFFFFFF;
  const a3d::MeshVertex top_left{-w / 2, -h / 2, 0, u0, v0, kWhite};
  const a3d::MeshVertex top_right{w / 2, -h / 2, 0, u1, v0, kWhite};
  const a3d::MeshVertex bottom_left{-w / 2, h / 2, 0, u0, v1, kWhite};
  const a3d::MeshVertex bottom_right{w / 2, h / 2, 0, u1, v1, kWhite};
  auto object = boost::make_shared<a3d::Object>();
  object->name = name;
  object->render_mode = a3d::Object::kDrawMesh;
  object->mesh.set_vertices(
      {top_left, top_right, bottom_left, top_right, bottom_right, bottom_left});
  // Two triangles cover the quad: top left, bottom left and top right, then top right, bottom left
  // and bottom right.
  object->mesh.set_indices({0, 2, 1, 3, 5, 4});
  a3d::Material& material = object->material;
  material.map1().set_image(image);
  material.map1().set_wrap(false, false);
  material.set_diffuse_color(a3d::RgbaF(1, 1, 1, 1));
  material.set_two_sided(true);
  return object;
}

}  // namespace

// The three dirty flags are independent: frame_dirty forces the pieces to be cut again,
// layout_dirty a new content layout, and placement_dirty new piece transforms. content_position
// and content_size remember the content as last seen, to detect changes.
struct Tooltip::Impl {
  float border[4] = {0, 0, 0, 0};
  int padding[4] = {0, 0, 0, 0};
  boost::shared_ptr<Control> content;
  std::string skin_path;
  bool flipped_horizontally = false;
  bool flipped_vertically = false;
  boost::shared_ptr<Lark::Image> frame;
  std::vector<Piece> pieces;
  boost::shared_ptr<a3d::Animation> animation;
  math::Matrix4 flip;
  bool placement_dirty = true;
  bool frame_dirty = true;
  bool layout_dirty = true;
  std::unique_ptr<TindraPropertyHolder> border_holder;
  std::unique_ptr<TindraPropertyHolder> padding_holder;
  math::Point2<int> content_position;
  math::Dimensions2<int> content_size;

  // A padding property's side, swapped while the tooltip is flipped that way.
  int padding_side(int side) const {
    // Left (0) and right (2) swap through 2 − side, and top (1) and bottom (3) through 4 − side,
    // matching the slots that the flip methods swapped.
    if (flipped_horizontally && (side == kLeft || side == kRight)) return 2 - side;
    if (flipped_vertically && (side == kTop || side == kBottom)) return 4 - side;
    return side;
  }
};

Tooltip::Tooltip() : impl_(std::make_unique<Impl>()) {}

Tooltip::Tooltip(const std::string& skin_path, const std::string& manager_id)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.skin_path = skin_path;
  widget()->mNotOpaque = true;
  s.border_holder = std::make_unique<TindraPropertyHolder>(manager_id, skin_path + "/border");
  for (int side = 0; side < 4; ++side) {
    // A later border change only marks the frame dirty; the next update_frame cuts the pieces
    // again.
    s.border[side] = s.border_holder->get_float(kSideNames[side], 0,
                                                tooltip_updater<float>([this, side](float value) {
                                                  impl_->border[side] = value;
                                                  impl_->frame_dirty = true;
                                                }));
  }
  s.padding_holder = std::make_unique<TindraPropertyHolder>(manager_id, skin_path + "/padding");
  for (int side = 0; side < 4; ++side) {
    // Each side's padding defaults to that side's border rounded, so a border of 7.5 gives 8.
    s.padding_holder->get_int(kSideNames[side], tooltip_round_half_up(s.border[side]),
                              tooltip_updater<int>([this, side](int value) {
                                impl_->padding[impl_->padding_side(side)] = value;
                                impl_->layout_dirty = true;
                              }));
  }
  // Without a skin the tooltip has no frame image, and update_frame then builds no animation.
  if (Skin* common = properties_skin()) s.frame = view_of(common->find_image(skin_path));
  update_frame();
}

Tooltip::Tooltip(const std::string& skin_path, const boost::shared_ptr<Control>& content,
                 const std::string& manager_id)
    : Tooltip(skin_path, manager_id) {
  set_content(content);
}

Tooltip::~Tooltip() {
  // A tooltip shown as the popup leaves the widget manager with it.
  hide_popup();
}

bool Tooltip::is_popup() const {
  const Lark::WidgetManager* manager = widget()->mManager;
  // The tooltip counts as the popup only when its manager's popup widget is this very widget.
  return manager != nullptr && manager->mPopupWidget == widget();
}

void Tooltip::hide_popup() {
  if (is_popup()) widget()->mManager->ClearPopup();
}

void Tooltip::set_content(const boost::shared_ptr<Control>& content) {
  // The content is attached before being stored, and lay_out then places it inside the padding.
  if (content) add_child(content.get());
  impl_->content = content;
  lay_out();
}

const boost::shared_ptr<Control>& Tooltip::content() const { return impl_->content; }
int Tooltip::padding_left() const { return impl_->padding[kLeft]; }
int Tooltip::padding_top() const { return impl_->padding[kTop]; }
int Tooltip::padding_right() const { return impl_->padding[kRight]; }
int Tooltip::padding_bottom() const { return impl_->padding[kBottom]; }
float Tooltip::border_left() const { return impl_->border[kLeft]; }
float Tooltip::border_top() const { return impl_->border[kTop]; }
float Tooltip::border_right() const { return impl_->border[kRight]; }
float Tooltip::border_bottom() const { return impl_->border[kBottom]; }
bool Tooltip::is_flipped_horizontally() const { return impl_->flipped_horizontally; }
bool Tooltip::is_flipped_vertically() const { return impl_->flipped_vertically; }

void Tooltip::flip_horizontally() {
  Impl& s = *impl_;
  // The padding swaps along with the frame so the content stays inside the mirrored borders;
  // flipping twice restores both.
  std::swap(s.padding[kLeft], s.padding[kRight]);
  s.flipped_horizontally = !s.flipped_horizontally;
  s.placement_dirty = true;
  if (s.content) lay_out();
}

void Tooltip::flip_vertically() {
  Impl& s = *impl_;
  std::swap(s.padding[kTop], s.padding[kBottom]);
  s.flipped_vertically = !s.flipped_vertically;
  s.placement_dirty = true;
  if (s.content) lay_out();
}

void Tooltip::set_frame_image(const boost::shared_ptr<Lark::Image>& image) {
  // Marking the frame dirty makes update_frame cut the new image into pieces.
  impl_->frame = image;
  impl_->frame_dirty = true;
  update_frame();
}

math::Dimensions2<int> Tooltip::content_size() const {
  const Impl& s = *impl_;
  const math::Dimensions2<int> inner =
      s.content ? s.content->dimensions() : math::Dimensions2<int>();
  // Padding 5 and 5 around content 100 wide gives 110.
  return {s.padding[kLeft] + s.padding[kRight] + inner.width,
          s.padding[kTop] + s.padding[kBottom] + inner.height};
}

void Tooltip::place_at(const math::Point2<int>& point, int gap) {
  const math::Dimensions2<int> size = dimensions();
  // Unflipped, the tooltip ends gap pixels right of the point and sits above it. Flipped
  // horizontally, it starts gap pixels left of it, and flipped vertically it hangs below it. With
  // width 120, gap 8 and x 300, that puts the left edge at 188, or 292 when flipped.
  const int x = impl_->flipped_horizontally ? -gap : gap - size.width;
  const int y = impl_->flipped_vertically ? 0 : -size.height;
  set_position({point.x + x, point.y + y});
}

void Tooltip::lay_out() {
  Impl& s = *impl_;
  if (!s.content) return;
  s.content->set_position({s.padding[kLeft], s.padding[kTop]});
  const math::Dimensions2<int> inner = content_size();
  // The size never drops below the borders, so opposite pieces do not overlap: borders 12 and 12
  // keep the width at least 24.
  set_dimensions(
      {std::max(inner.width, tooltip_round_half_up(s.border[kLeft] + s.border[kRight])),
       std::max(inner.height, tooltip_round_half_up(s.border[kTop] + s.border[kBottom]))});
  s.placement_dirty = true;
  s.layout_dirty = false;
}

void Tooltip::update_frame() {
  Impl& s = *impl_;
  if (s.frame_dirty) build_frame();
  if (!s.animation) return;
  if (s.content) {
    const math::Point2<int> at = s.content->position();
    const math::Dimensions2<int> size = s.content->dimensions();
    // Content that moved or resized itself since the last check triggers a new layout and piece
    // placement.
    if (at != s.content_position || size != s.content_size) {
      s.content_position = at;
      s.content_size = size;
      s.placement_dirty = true;
      s.layout_dirty = true;
    }
    if (s.layout_dirty) lay_out();
  }
  const math::Dimensions2<int> size = dimensions();
  s.flip = math::Matrix4();
  if (s.flipped_horizontally || s.flipped_vertically) {
    // The animation draws its vertices half a pixel up and to the left, so that pixel centres
    // lie on whole coordinates; there the tooltip's centre is ((W - 1) / 2, (H - 1) / 2), and
    // mirroring about it maps the first column onto the last.
    const math::Vector3<float> centre((float(size.width) - 1) / 2, (float(size.height) - 1) / 2, 0);
    // For a width of 100 the centre x is 49.5, so column 0 mirrors onto column 99.
    s.flip = math::translated(-centre, math::Matrix4());
    s.flip.scale(math::Vector4(s.flipped_horizontally ? -1.0f : 1.0f,
                               s.flipped_vertically ? -1.0f : 1.0f, 1, 1));
    s.flip.translate(centre);
  }
  if (!s.placement_dirty) return;
  // The 3 by 3 grid: the borders at the sides, the rest in the middle.
  const int bl = s.pieces[4].source.mWidth;
  const int bt = s.pieces[4].source.mHeight;
  const int br = s.pieces[7].source.mWidth;
  const int bb = s.pieces[7].source.mHeight;
  // Each entry is a start and a length: width 200 with borders 10 and 12 gives {0, 10}, {10, 178}
  // and {188, 12}; the middle never goes below 0.
  const int columns[3][2] = {
      {0, bl}, {bl, std::max(size.width - bl - br, 0)}, {size.width - br, br}};
  const int rows[3][2] = {
      {0, bt}, {bt, std::max(size.height - bt - bb, 0)}, {size.height - bb, bb}};
  // For each piece, in build_frame's order, its column and row in the 3 by 3 grid.
  const int grid[9][2] = {{0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}};
  for (size_t i = 0; i < s.pieces.size(); ++i) {
    Piece& p = s.pieces[i];
    const int* column = columns[grid[i][0]];
    const int* row = rows[grid[i][1]];
    p.cell = {column[0], row[0], column[1], row[1]};
    // A piece of no size keeps scale 1 (it draws nothing).
    p.scale_x = p.source.mWidth > 0 ? float(p.cell.mWidth) / float(p.source.mWidth) : 1.0f;
    p.scale_y = p.source.mHeight > 0 ? float(p.cell.mHeight) / float(p.source.mHeight) : 1.0f;
    // The piece's centre on the cell's centre; the scene's y axis points up.
    g::TransformationController& t = s.animation->objects[i]->transformation;
    // Source size times scale equals the cell size, so this is the cell's centre.
    t.set_translation({float(p.cell.mX) + float(p.source.mWidth) * p.scale_x / 2,
                       -(float(p.cell.mY) + float(p.source.mHeight) * p.scale_y / 2), 0});
    // The y scale is negated along with the y axis, which keeps the image's top row at the top on
    // screen.
    t.set_scale({p.scale_x, -p.scale_y, 1});
    t.set_rotation(math::Quaternion<float>());
  }
  s.animation->objects_changed();
  s.placement_dirty = false;
}

void Tooltip::build_frame() {
  Impl& s = *impl_;
  // The old pieces go before the image is checked, so removing the image leaves no frame at all.
  s.pieces.clear();
  s.animation.reset();
  s.frame_dirty = false;
  s.placement_dirty = true;
  // An image of no pixels frames nothing.
  if (!s.frame || s.frame->GetWidth() <= 0 || s.frame->GetHeight() <= 0) return;
  // Borders beyond the image (or below 0) would cut pieces of negative size.
  const int iw = s.frame->GetWidth();
  const int ih = s.frame->GetHeight();
  // Each pair is clamped in turn: in an image 30 wide, borders 20 and 15 become 20 and 10, leaving
  // a middle 0 wide.
  const int bl = std::clamp(tooltip_round_half_up(s.border[kLeft]), 0, iw);
  const int br = std::clamp(tooltip_round_half_up(s.border[kRight]), 0, iw - bl);
  const int bt = std::clamp(tooltip_round_half_up(s.border[kTop]), 0, ih);
  const int bb = std::clamp(tooltip_round_half_up(s.border[kBottom]), 0, ih - bt);
  const int mw = iw - bl - br;
  const int mh = ih - bt - bb;
  // The order is relied on elsewhere: update_frame reads indexes 4 and 7 and its grid table
  // follows this order, and the objects are added in it, so objects[i] belongs to pieces[i].
  s.pieces = {
      {"left", {0, bt, bl, mh}, {}},
      {"top", {bl, 0, mw, bt}, {}},
      {"right", {iw - br, bt, br, mh}, {}},
      {"bottom", {bl, ih - bb, mw, bb}, {}},
      {"left_top", {0, 0, bl, bt}, {}},
      {"right_top", {iw - br, 0, br, bt}, {}},
      {"left_bottom", {0, ih - bb, bl, bb}, {}},
      {"right_bottom", {iw - br, ih - bb, br, bb}, {}},
      {"center", {bl, bt, mw, mh}, {}},
  };
  s.animation = boost::make_shared<a3d::Animation>();
  for (const Piece& p : s.pieces) s.animation->add_object(piece_object(p.name, p.source, s.frame));
  s.animation->objects_changed();
}

const std::vector<Tooltip::Piece>& Tooltip::frame_pieces() {
  // Brings the pieces up to date before returning them.
  update_frame();
  return impl_->pieces;
}

const boost::shared_ptr<a3d::Animation>& Tooltip::frame_animation() {
  update_frame();
  return impl_->animation;
}

const math::Matrix4& Tooltip::flip_matrix() const { return impl_->flip; }

void Tooltip::on_draw(Lark::Graphics* g) {
  ProfileScope scope("Tooltip::on_draw");
  update_frame();
  Impl& s = *impl_;
  if (!s.animation) return;
  // The animation leaves its tint in the context; the content draws with the colour it had.
  const Lark::Color colour = g->GetColor();
  // The pieces draw through the mirror matrix with a white tint, keeping the image's own colours.
  s.animation->render(*g, s.flip, 0, Lark::Color(255, 255, 255, 255), -1, -1);
  g->SetColor(colour);
}

// ---- TextTooltip

namespace {

// The key a text names, when it is plain ASCII; empty otherwise.
std::string as_key(const std::wstring& text) {
  // For example, L"menu.ok" gives "menu.ok"; any character of 0 or below, or of 128 or above,
  // gives an empty key.
  std::string key;
  for (wchar_t c : text) {
    if (c <= 0 || c >= 128) return {};
    key += char(c);
  }
  return key;
}

}  // namespace

TextTooltip::TextTooltip(const std::string& skin_path, const std::wstring& text)
    : Tooltip(skin_path, kCommonPropertyManagerId), text_(boost::make_shared<StaticText>()) {
  text_->set_position({padding_left(), padding_top()});
  Skin* main = skin();
  std::wstring shown = text;
  if (main != nullptr) {
    const std::string key = as_key(text);
    // An empty text takes the skin's text at "<skin path>/text"; an ASCII text naming a skin text
    // is replaced by that text; any other text is shown as given.
    if (text.empty())
      shown = main->get_text(skin_path + "/text");
    else if (!key.empty() && main->text_exists(key))
      shown = main->get_text(key);
    Lark::Font* font = nullptr;
    try {
      font = main->font(skin_path + "/font");
    } catch (const std::runtime_error&) {
      font = nullptr;
    }
    if (font == nullptr) {
      fallback_font_ = std::make_unique<Lark::SysFont>("SansSerif", 14);
      font = fallback_font_.get();
    }
    text_->set_font(font);
    text_->set_color(main->get_color(skin_path + "/text"));
  }
  text_->set_text(shown);
  lay_out_text();
}

TextTooltip::~TextTooltip() = default;

events::AcceptResult TextTooltip::on_filter_event(const events::Event& e) {
  // Only select presses are accepted for processing.
  return events::AcceptResult().set(dynamic_cast<const SelectPressEvent*>(&e) != nullptr);
}

events::HandleResult TextTooltip::on_process_event(const events::Event& e) {
  events::HandleResult handled;
  const auto* press = dynamic_cast<const SelectPressEvent*>(&e);
  // A click fires only when no other control has processed the press, the press hits the tooltip
  // and a callback is set.
  if (press != nullptr && e.processed_by() == nullptr && hit_test(press->position()) && on_click_) {
    handled.set(true);
    on_click_();
  }
  return handled;
}

void TextTooltip::set_text(const std::wstring& text) {
  text_->set_text(text);
  lay_out_text();
}

void TextTooltip::set_max_width(int width) {
  max_width_ = width;
  lay_out_text();
}

void TextTooltip::set_padding(int left, int top, int right, int bottom) {
  text_padding_[0] = left;
  text_padding_[1] = top;
  text_padding_[2] = right;
  text_padding_[3] = bottom;
  lay_out_text();
}

void TextTooltip::lay_out_text() {
  // Without a maximum width the text gets a third of the application's width, e.g. 640 of 1920.
  const int width = max_width_ != 0 ? max_width_ : application_width() / 3;
  text_->set_dimensions({width, 0});
  text_->fit_to_text();
  // set_content runs Tooltip::lay_out, which places the text at the frame padding only, so the
  // position is set again below with the text padding added.
  set_content(text_);
  const math::Dimensions2<int> size = text_->dimensions();
  text_->set_position({padding_left() + text_padding_[0], padding_top() + text_padding_[1]});
  // For example, frame padding 8, text padding 4 and text 200 wide give 8 + 4 + 200 + 4 + 8 = 224.
  set_dimensions(
      {padding_left() + text_padding_[0] + size.width + padding_right() + text_padding_[2],
       padding_top() + text_padding_[1] + size.height + padding_bottom() + text_padding_[3]});
}

boost::shared_ptr<TextTooltip> create_text_tooltip(const std::string& skin_path,
                                                   const std::wstring& text) {
  return boost::make_shared<TextTooltip>(skin_path, text);
}

}  // namespace vorna::tindra
