#pragma once
// Small helpers of the toolkit: file-path pieces, drawing an image through a 4 x 4 transform,
// and a screen's picture taken into an image.
#include <array>
#include <cstdint>
#include <string>

#include "lark/Color.h"
#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class D3DInterface;
class Graphics;
class Image;
class MemoryImage;
class RTImage;
class WidgetManager;
}  // namespace Lark

namespace vorna::tindra {

class BasicScreen;

// The extension of the file name, dot included ("data\images\logo.png" gives ".png"); empty
// when the name has none.
std::string file_extension(const std::string& path);
// The file name without folder and extension ("logo").
std::string file_stem(const std::string& path);
// The path without the extension of its file name ("data\images\logo").
std::string remove_extension(const std::string& path);

// The two triangles that DrawImageTransform3F draws: the source rectangle's corners at
// (0, 0)..(width, height), each taken through the transform as a row vector and moved by half
// a pixel up and left onto the pixel centres.
std::array<Lark::TexturedVertex, 6> transformed_quad(int image_width, int image_height,
                                                     const Lark::Rect& source,
                                                     const math::Matrix4& transform);
// Draws the source rectangle of the image through the transform with the context's state.
// NOLINTNEXTLINE(readability-identifier-naming): the toolkit's established name
void DrawImageTransform3F(Lark::Graphics* g, Lark::Image* image, const Lark::Rect& source,
                          const math::Matrix4& transform);

// a + (b - a) x (rand() % 101) / 100 with the game's generator when b > a; else a.
float random_in_range(float a, float b);
// In place: the smallest power of two not below the value; values above 2^31 stay as they are.
void next_power_of_two(uint32_t& value);
// Opaque white but for the alpha: a (clamped to 0..1) x 255, rounded.
Lark::Color white_with_alpha(float alpha);

// A size scaled to fit a box, keeping its proportions, and the offset that centres it there.
template <class T>
struct FittedSize {
  math::Dimensions2<T> size;
  math::Point2<T> offset;
};
// Scaled by min(box width / width, box height / height); the int form rounds each side to the
// nearest integer before centring. An empty size stays empty, centred in the box.
FittedSize<int> fit_size(const math::Dimensions2<int>& size, const math::Dimensions2<int>& box);
FittedSize<float> fit_size(const math::Dimensions2<float>& size,
                           const math::Dimensions2<float>& box);

// The screen's root control and everything on it drawn at (0, 0) into a new image of the
// control's size (owned by the caller), also while the screen is hidden; the control's
// visibility is left as it was. The screen's grey copy is not part of its picture.
Lark::MemoryImage* create_screen_image(BasicScreen* screen);

// Pictures taken on the 3-D display: render-target images owned by the caller, null when the
// display has no device. The forms without a display take the application's.
// The screen's root control drawn at its own position into a 1024 by 1024 target.
Lark::RTImage* create_screen_render_target(BasicScreen* screen, Lark::D3DInterface* d3d);
Lark::RTImage* create_screen_render_target(BasicScreen* screen);
// The whole widget tree drawn into a target of the window's size, or of the smallest powers of
// two not below the window's sides (the viewport then the window's size).
Lark::RTImage* snapshot_widgets(Lark::WidgetManager& manager, Lark::D3DInterface* d3d);
Lark::RTImage* snapshot_widgets_pow2(Lark::WidgetManager& manager, Lark::D3DInterface* d3d);
// What the window shows, drawn into the destination at (0, 0): the 2-D display's screen image
// when there is one, else the widget tree drawn on the 3-D display. A destination of another
// size than the window raises "Attempt to capture the screen in the invalid size of the image".
void capture_screen(Lark::Image* destination);

}  // namespace vorna::tindra
