#pragma once
// Small helpers of the toolkit: file-path pieces, drawing an image through a 4 x 4 transform,
// and a screen's picture taken into an image.
#include <array>
#include <string>

#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"
#include "vorna/math/Matrix4.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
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

// The screen's root control and everything on it drawn at (0, 0) into a new image of the
// control's size (owned by the caller), also while the screen is hidden; the control's
// visibility is left as it was. The screen's grey copy is not part of its picture.
Lark::MemoryImage* create_screen_image(BasicScreen* screen);

}  // namespace vorna::tindra
