#include "vorna/tindra/Utilities.h"

#include <algorithm>
#include <cmath>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/Path.h"
#include "vorna/Profiler.h"
#include "vorna/Random.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/InactiveScreenDrawer.h"
#include "vorna/tindra/gui/ScreenControl.h"

namespace vorna::tindra {

std::string file_extension(const std::string& path) {
  return std::string(split_path(path).extension);
}

std::string file_stem(const std::string& path) { return std::string(split_path(path).name); }

std::string remove_extension(const std::string& path) {
  return path.substr(0, path.size() - split_path(path).extension.size());
}

std::array<Lark::TexturedVertex, 6> transformed_quad(int image_width, int image_height,
                                                     const Lark::Rect& source,
                                                     const math::Matrix4& transform) {
  const auto width = static_cast<float>(image_width);
  const auto height = static_cast<float>(image_height);
  const float u_left = static_cast<float>(source.mX) / width;
  const float u_right = static_cast<float>(source.mX + source.mWidth) / width;
  const float v_top = static_cast<float>(source.mY) / height;
  const float v_bottom = static_cast<float>(source.mY + source.mHeight) / height;
  const auto w = static_cast<float>(source.mWidth);
  const auto h = static_cast<float>(source.mHeight);
  struct Corner {
    float x, y, u, v;
  };
  const Corner corners[6] = {{0, 0, u_left, v_top},    {w, 0, u_right, v_top},
                             {0, h, u_left, v_bottom}, {w, h, u_right, v_bottom},
                             {0, h, u_left, v_bottom}, {w, 0, u_right, v_top}};
  std::array<Lark::TexturedVertex, 6> vertices{};
  for (size_t i = 0; i < vertices.size(); ++i) {
    math::Vector4 p(corners[i].x, corners[i].y, 0.0f, 1.0f);
    p.transform(transform);
    vertices[i] = Lark::TexturedVertex{p.x - 0.5f,   p.y - 0.5f, p.z,  1.0f, corners[i].u,
                                       corners[i].v, 0.0f,       0.0f, 0};
  }
  return vertices;
}

float random_in_range(float a, float b) {
  if (!(b > a)) return a;
  return a + (b - a) * float(vorna::rand() % 101) / 100.0f;
}

void next_power_of_two(uint32_t& value) {
  if (value > (uint32_t(1) << 31)) return;
  uint32_t p = 1;
  while (p < value) p <<= 1;
  value = p;
}

Lark::Color white_with_alpha(float alpha) {
  return Lark::Color(255, 255, 255, int(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
}

namespace {
float fit_scale(float width, float height, float box_width, float box_height) {
  if (width <= 0 || height <= 0) return 0;
  return std::min(box_width / width, box_height / height);
}
}  // namespace

FittedSize<int> fit_size(const math::Dimensions2<int>& size, const math::Dimensions2<int>& box) {
  const float s =
      fit_scale(float(size.width), float(size.height), float(box.width), float(box.height));
  const math::Dimensions2<int> scaled(int(std::lround(float(size.width) * s)),
                                      int(std::lround(float(size.height) * s)));
  return {scaled, {(box.width - scaled.width) / 2, (box.height - scaled.height) / 2}};
}

FittedSize<float> fit_size(const math::Dimensions2<float>& size,
                           const math::Dimensions2<float>& box) {
  const float s = fit_scale(size.width, size.height, box.width, box.height);
  const math::Dimensions2<float> scaled(size.width * s, size.height * s);
  return {scaled, {(box.width - scaled.width) / 2, (box.height - scaled.height) / 2}};
}

void DrawImageTransform3F(Lark::Graphics* g, Lark::Image* image, const Lark::Rect& source,
                          const math::Matrix4& transform) {
  ProfileScope scope("DrawImageTransform3F");
  if (g == nullptr || image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return;
  const std::array<Lark::TexturedVertex, 6> vertices =
      transformed_quad(image->GetWidth(), image->GetHeight(), source, transform);
  g->DrawTrianglesTex(image, vertices.data(), 2);
}

Lark::MemoryImage* create_screen_image(BasicScreen* screen) {
  ProfileScope scope("create_screen_image");
  const math::Dimensions2<int> size = screen->control_dimensions();
  auto* image = new Lark::MemoryImage();
  image->Create(size.width, size.height);
  image->Clear();
  Control* root = screen->control();
  const bool visible = root->is_visible();
  // A root whose drawer covers it stands aside for the drawer's grey copy: for the picture the
  // drawer is hidden, which keeps the copy out and lets the root draw itself. (The drawer takes
  // its own copy before it covers the screen.)
  auto* screen_root = dynamic_cast<ScreenControl*>(root);
  InactiveScreenDrawer* drawer =
      screen_root != nullptr ? screen_root->inactive_drawer().get() : nullptr;
  const bool drawer_shown = drawer != nullptr && drawer->is_visible() && drawer->covers_screen();
  if (drawer_shown) screen_root->hide_inactive_drawer();
  Lark::Graphics g(image);
  g.SetBilinearFilter(false);
  root->set_visible(true);
  root->draw_at(&g, 0, 0);
  root->set_visible(visible);
  if (drawer_shown) screen_root->show_inactive_drawer();
  return image;
}

}  // namespace vorna::tindra
