#pragma once
// Small scenes built in memory, and a destination image that records each triangle draw with
// the context state it was made with.
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/tindra/a3d/Animation.h"

namespace anim_test {

namespace a3d = vorna::tindra::a3d;

// A texture of the size with every pixel the colour.
inline boost::shared_ptr<Lark::MemoryImage> texture(int w, int h, uint32_t argb = 0xFFFFFFFF) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(w, h);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < w * h; ++i) bits[i] = argb;
  return image;
}

// A static mesh of `quads` squares side by side from (x, y), each `size` wide, at depth z,
// drawn with the image; white, opaque.
inline boost::shared_ptr<a3d::Object> quad_object(float x, float y, float size, float z,
                                                  const boost::shared_ptr<Lark::Image>& image,
                                                  int quads = 1) {
  auto object = boost::make_shared<a3d::Object>();
  a3d::VertexList vertices;
  a3d::IndexList indices;
  for (int q = 0; q < quads; ++q) {
    const float left = x + float(q) * size;
    const auto base = uint16_t(vertices.size());
    vertices.push_back({left, y, z, 0, 0, 0});
    vertices.push_back({left + size, y, z, 1, 0, 0});
    vertices.push_back({left, y + size, z, 0, 1, 0});
    vertices.push_back({left + size, y + size, z, 1, 1, 0});
    for (int i : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(base + i));
  }
  object->mesh.set_vertices(vertices);
  object->mesh.set_indices(indices);
  object->render_mode = a3d::Object::kDrawMesh;
  object->material.set_diffuse_color(a3d::RgbaF(1, 1, 1, 1));
  object->material.map1().set_image(image);
  return object;
}

// A mesh of n triangles, all the same, inside (0, 0)-(10, 10).
inline boost::shared_ptr<a3d::Object> triangles_object(
    int n, const boost::shared_ptr<Lark::Image>& image) {
  auto object = quad_object(0, 0, 10, 0, image);
  a3d::IndexList indices;
  for (int i = 0; i < n; ++i)
    for (int k : {0, 1, 2}) indices.push_back(uint16_t(k));
  object->mesh.set_indices(indices);
  return object;
}

// One recorded triangle draw.
struct Draw {
  Lark::Image* texture = nullptr;
  int triangles = 0;
  Lark::Color colour;
  int mode = 0;
  bool three_d = false;
  Lark::GraphicsState state;
  std::vector<Lark::TexturedVertex> vertices;
};

class DrawRecorder : public Lark::Image {
 public:
  DrawRecorder(int width, int height) {
    mWidth = width;
    mHeight = height;
  }
  void BltTexturedTriangles(Lark::Image* tex, const Lark::TexturedVertex* v, int count,
                            const Lark::Rect&, const Lark::Color& colour, int mode, float, float,
                            bool) override {
    record(tex, v, count, colour, mode, false);
  }
  void BltTexturedTriangles3D(Lark::Image* tex, const std::vector<Lark::TexturedVertex>& v,
                              int count, const Lark::Rect&, const Lark::Color& colour, int mode,
                              float, float, bool) override {
    record(tex, v.data(), count, colour, mode, true);
  }

  std::vector<Draw> draws;

 private:
  void record(Lark::Image* tex, const Lark::TexturedVertex* v, int count, const Lark::Color& colour,
              int mode, bool three_d) {
    Draw d;
    d.texture = tex;
    d.triangles = count;
    d.colour = colour;
    d.mode = mode;
    d.three_d = three_d;
    d.state = *mLastContext;
    d.vertices.assign(v, v + 3 * count);
    draws.push_back(d);
  }
};

}  // namespace anim_test
