/*
 * Small helpers for the toolkit: path pieces from split_path, random ranges, powers of two,
 * fitting a size into a box, and drawing. transformed_quad builds the two textured triangles that
 * DrawImageTransform3F draws. create_screen_image and create_screen_render_target draw a screen's
 * root control, even a hidden one, into a new memory image or a 1024-square render target.
 * snapshot_widgets and snapshot_widgets_pow2 draw the whole widget manager into a render target
 * through draw_into_target, and capture_screen copies the current screen into an image of the
 * window's size. Images returned by these functions are new and owned by the caller.
 */
#include "vorna/tindra/Utilities.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Exception.h"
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
  // Texture coordinates are the source rectangle over the image size: in an image 256 wide, a
  // source at x 64 and 64 wide gives u from 0.25 to 0.5.
  const float u_left = static_cast<float>(source.mX) / width;
  const float u_right = static_cast<float>(source.mX + source.mWidth) / width;
  const float v_top = static_cast<float>(source.mY) / height;
  const float v_bottom = static_cast<float>(source.mY + source.mHeight) / height;
  const auto w = static_cast<float>(source.mWidth);
  const auto h = static_cast<float>(source.mHeight);
  struct Corner {
    float x, y, u, v;
  };
  // Two triangles, (0,0)(w,0)(0,h) and (w,h)(0,h)(w,0), cover a rectangle of the source's size
  // with its top-left corner at the origin before the transform.
  const Corner corners[6] = {{0, 0, u_left, v_top},    {w, 0, u_right, v_top},
                             {0, h, u_left, v_bottom}, {w, h, u_right, v_bottom},
                             {0, h, u_left, v_bottom}, {w, 0, u_right, v_top}};
  std::array<Lark::TexturedVertex, 6> vertices{};
  for (size_t i = 0; i < vertices.size(); ++i) {
    math::Vector4 p(corners[i].x, corners[i].y, 0.0f, 1.0f);
    p.transform(transform);
    // After the transform, each corner is shifted half a pixel toward the top left.
    vertices[i] = Lark::TexturedVertex{p.x - 0.5f,   p.y - 0.5f, p.z,  1.0f, corners[i].u,
                                       corners[i].v, 0.0f,       0.0f, 0};
  }
  return vertices;
}

float random_in_range(float a, float b) {
  // b equal to a, below a, or NaN on either side gives a.
  if (!(b > a)) return a;
  // rand() % 101 gives 101 steps from 0 to 100, so b itself can come out; a 2, b 4 and a step of
  // 50 give 3.
  return a + (b - a) * float(vorna::rand() % 101) / 100.0f;
}

void next_power_of_two(uint32_t& value) {
  // No 32-bit power of two is at least a value above 2^31, so such a value is left as it is.
  // Otherwise 0 becomes 1, 5 becomes 8 and 8 stays 8.
  if (value > (uint32_t(1) << 31)) return;
  uint32_t p = 1;
  while (p < value) p <<= 1;
  value = p;
}

Lark::Color white_with_alpha(float alpha) {
  // Clamped, then rounded to the nearest step: 0.5 gives 127.5 + 0.5, so 128; 1.5 gives 255.
  return Lark::Color(255, 255, 255, int(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
}

namespace {
float fit_scale(float width, float height, float box_width, float box_height) {
  // An empty or negative size gives scale 0, so the fitted size is 0x0 and sits at the middle of
  // the box.
  if (width <= 0 || height <= 0) return 0;
  return std::min(box_width / width, box_height / height);
}
}  // namespace

FittedSize<int> fit_size(const math::Dimensions2<int>& size, const math::Dimensions2<int>& box) {
  // The smaller ratio keeps the aspect and fits both sides: 200x100 in a 100x100 box gives 0.5,
  // size 100x50 and offset (0, 25); integer halving puts an odd leftover pixel right or below.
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
  // Nothing is drawn for a null target, a null image or an image without area; transformed_quad
  // would also divide by the zero size.
  if (g == nullptr || image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return;
  const std::array<Lark::TexturedVertex, 6> vertices =
      transformed_quad(image->GetWidth(), image->GetHeight(), source, transform);
  g->DrawTrianglesTex(image, vertices.data(), 2);
}

// Sized by control_dimensions; the root is drawn at 0,0, whatever its position on the screen.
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
  // Made visible only for the draw and restored after, so a hidden screen still gives a picture.
  root->set_visible(true);
  root->draw_at(&g, 0, 0);
  root->set_visible(visible);
  if (drawer_shown) screen_root->show_inactive_drawer();
  return image;
}

namespace {

// A target of the size with the draw run between begin_draw and end_draw; null without a device.
template <class Draw>
Lark::RTImage* draw_into_target(Lark::D3DInterface* d3d, int width, int height,
                                const math::Dimensions2<int>& viewport, const Draw& draw) {
  // Checked before anything is created, so null means nothing was allocated.
  if (d3d == nullptr || d3d->GetDevice() == nullptr || width <= 0 || height <= 0) return nullptr;
  // Held by unique_ptr while drawing, so the caller takes ownership only after end_draw.
  auto target = std::make_unique<Lark::RTImage>(Lark::gAppBase, d3d);
  target->Create(width, height);
  target->begin_draw();
  // The viewport can be smaller than the target: the power-of-two snapshot draws the window-sized
  // area into the target's top-left part.
  target->SetViewport(0, 0, viewport.width, viewport.height, 0, 1);
  Lark::Graphics g(target.get());
  draw(g);
  target->end_draw();
  return target.release();
}

Lark::D3DInterface* application_d3d() { return Lark::ApplicationD3DInterface(Lark::gAppBase); }

}  // namespace

Lark::RTImage* create_screen_render_target(BasicScreen* screen, Lark::D3DInterface* d3d) {
  ProfileScope scope("create_screen_render_target");
  // The side is fixed whatever the screen's size, and the root is drawn at its own position, so
  // anything past 1024 in either direction falls outside the target.
  constexpr int kSide = 1024;
  return draw_into_target(d3d, kSide, kSide, {kSide, kSide}, [screen](Lark::Graphics& g) {
    // Also while the screen is hidden, as for create_screen_image.
    Control* root = screen->control();
    const bool visible = root->is_visible();
    root->set_visible(true);
    root->draw_at(&g, root->position().x, root->position().y);
    root->set_visible(visible);
  });
}

Lark::RTImage* create_screen_render_target(BasicScreen* screen) {
  return create_screen_render_target(screen, application_d3d());
}

Lark::RTImage* snapshot_widgets(Lark::WidgetManager& manager, Lark::D3DInterface* d3d) {
  const math::Dimensions2<int> window(manager.mWidth, manager.mHeight);
  return draw_into_target(d3d, window.width, window.height, window,
                          [&manager](Lark::Graphics& g) { manager.DrawInto(&g); });
}

Lark::RTImage* snapshot_widgets_pow2(Lark::WidgetManager& manager, Lark::D3DInterface* d3d) {
  // Negative sizes are clamped to 0, which next_power_of_two turns into 1. An 800x600 window gives
  // a 1024x1024 target with an 800x600 viewport.
  uint32_t width = uint32_t(std::max(manager.mWidth, 0));
  uint32_t height = uint32_t(std::max(manager.mHeight, 0));
  next_power_of_two(width);
  next_power_of_two(height);
  return draw_into_target(d3d, int(width), int(height), {manager.mWidth, manager.mHeight},
                          [&manager](Lark::Graphics& g) { manager.DrawInto(&g); });
}

void capture_screen(Lark::Image* destination) {
  Lark::LarkAppBase* app = Lark::gAppBase;
  Lark::WidgetManager* manager = app != nullptr ? app->mWidgetManager : nullptr;
  // Throws unless an application with a widget manager exists and the destination matches the
  // manager's size exactly.
  if (destination == nullptr || manager == nullptr || destination->GetWidth() != manager->mWidth ||
      destination->GetHeight() != manager->mHeight) {
    raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::capture_screen"),
                        "Attempt to capture the screen in the invalid size of the image");
  }
  Lark::Graphics g(destination);
  Lark::DDInterface* dd = app->mDDInterface;
  // Software drawing reads the screen buffer directly. When GetBits returns null nothing is drawn,
  // and the render-target path is not tried.
  if (dd != nullptr && dd->GetScreenImage() != nullptr && !app->IsHardwareDrawing()) {
    Lark::DDImage* screen_image = dd->GetScreenImage();
    bool read = false;
    {
      ProfileScope bits("dd_image.GetBits()");
      read = screen_image->GetBits() != nullptr;
    }
    if (read) {
      ProfileScope draw("g.DrawImage(&dd_image, 0, 0)");
      g.DrawImage(screen_image, 0, 0);
    }
    return;
  }
  // Otherwise the widgets are drawn again into a power-of-two snapshot, freed on return; without a
  // device the destination is left as it was.
  std::unique_ptr<Lark::RTImage> snapshot(snapshot_widgets_pow2(*manager, application_d3d()));
  if (!snapshot) return;
  Lark::MemoryImage copy;
  // The snapshot can be larger than the destination; drawn at 0,0, its window-sized top-left part
  // lines up with the destination.
  copy.SetBits(snapshot->GetBits(), snapshot->GetWidth(), snapshot->GetHeight());
  g.DrawImage(&copy, 0, 0);
}

}  // namespace vorna::tindra
