// Drawing an animation: moving it to a new time and rendering it every frame, for a scene of
// 2,000 triangles (20 objects of 100 triangles with power-of-two textures) that covers half of
// an 800 by 600 screen. Into a destination that draws nothing (the player's own work alone),
// in software into an 800 by 600 memory image, and on the 3-D display (headless OpenGL) by
// render paths 0 and 1, each frame presented. The counter "draws" is the triangle draws per
// frame the batching gives; on OpenGL it is the device's draw calls per frame.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

namespace a3d = vorna::tindra::a3d;

// Counts triangle draws and draws nothing.
class CountingImage : public Lark::Image {
 public:
  CountingImage(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  void BltTexturedTriangles(Lark::Image*, const Lark::TexturedVertex*, int, const Lark::Rect&,
                            const Lark::Color&, int, float, float, bool) override {
    ++draws;
  }
  long draws = 0;
};

boost::shared_ptr<Lark::MemoryImage> texture(int size, uint32_t argb) {
  auto image = boost::make_shared<Lark::MemoryImage>();
  image->Create(size, size);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < size * size; ++i) bits[i] = argb ^ uint32_t(i * 2654435761u & 0x00FFFFFF);
  return image;
}

// 20 objects in a 5 by 4 grid over the left half of the screen, each a 10 by 5 grid of quads
// (100 triangles); four textures, one per row, so that each row is one batch; the objects turn a
// little with time.
a3d::Animation scene() {
  a3d::Animation a;
  boost::shared_ptr<Lark::MemoryImage> textures[4] = {
      texture(64, 0xFF102030), texture(64, 0xFF405060), texture(128, 0xFF708090),
      texture(32, 0xFFA0B0C0)};
  for (int o = 0; o < 20; ++o) {
    auto object = boost::make_shared<a3d::Object>();
    const float ox = float(o % 5) * 80, oy = -float(o / 5) * 150;
    a3d::VertexList vertices;
    a3d::IndexList indices;
    for (int y = 0; y <= 5; ++y)
      for (int x = 0; x <= 10; ++x)
        vertices.push_back(
            {ox + float(x) * 8, oy - float(y) * 30, 0, float(x) / 10, float(y) / 5, 0});
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 10; ++x) {
        const auto i = uint16_t(y * 11 + x);
        for (uint16_t k : {i, uint16_t(i + 1), uint16_t(i + 11), uint16_t(i + 11), uint16_t(i + 1),
                           uint16_t(i + 12)})
          indices.push_back(k);
      }
    object->mesh.set_vertices(vertices);
    object->mesh.set_indices(indices);
    object->render_mode = a3d::Object::kDrawMesh;
    object->material.set_diffuse_color(a3d::RgbaF(1, 1, 1, 1));
    object->material.map1().set_image(textures[o / 5]);
    auto track =
        vorna::Ptr<vorna::g::LinearInterpolator<vorna::g::LinearKey<vorna::math::Vector3<float>>>>(
            new vorna::g::LinearInterpolator<vorna::g::LinearKey<vorna::math::Vector3<float>>>);
    track->add_key(vorna::math::Vector3<float>(0, 0, 0), 0);
    track->add_key(vorna::math::Vector3<float>(4, -4, 0), 1);
    object->transformation.translation = track;
    a.add_object(object);
  }
  return a;
}

void draw_frames(benchmark::State& state, Lark::Image& destination) {
  a3d::Animation a = scene();
  Lark::Graphics g(&destination);
  const Lark::Color white(255, 255, 255, 255);
  vorna::math::Matrix4 m;
  float t = 0;
  for (auto _ : state) {
    t += 0.001f;
    a.set_time(t);
    a.render(g, m, t, white);
  }
}

void BM_DrawIntoRecordingContext(benchmark::State& state) {
  CountingImage destination(800, 600);
  draw_frames(state, destination);
  state.counters["draws"] = double(destination.draws) / double(state.iterations());
}
BENCHMARK(BM_DrawIntoRecordingContext)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawInSoftware(benchmark::State& state) {
  Lark::MemoryImage destination;
  destination.Create(800, 600);
  destination.GetBits();
  draw_frames(state, destination);
}
BENCHMARK(BM_DrawInSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawOnOpenGL(benchmark::State& state) {
  if (!platform::gpu::Direct3D::headless_available()) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  Lark::LarkAppBase app;
  app.mDisplayIs3D = true;  // path 1 draws through the device only on the 3-D display
  Lark::D3DInterface display;
  display.mWaitForVSync = false;
  if (!display.Init(nullptr, 800, 600, true)) {
    state.SkipWithError("no device");
    return;
  }
  // The screen: an image whose draws go to the device's back buffer.
  Lark::D3DImage screen(nullptr, &display);
  screen.mWidth = 800;
  screen.mHeight = 600;
  a3d::Animation a = scene();
  a.render_path = static_cast<unsigned char>(state.range(0));
  Lark::Graphics g(&screen);
  const Lark::Color white(255, 255, 255, 255);
  vorna::math::Matrix4 m;
  float t = 0;
  const uint64_t draws = display.GetDevice()->draw_calls();
  for (auto _ : state) {
    t += 0.001f;
    a.set_time(t);
    a.render(g, m, t, white);
    display.Flush();
  }
  state.counters["draws"] = static_cast<double>(display.GetDevice()->draw_calls() - draws) /
                            static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawOnOpenGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
