// Reading animation files from memory: 10, 100 and 1,000 objects, each a 200-triangle mesh with
// one texture and translation, rotation and scale tracks of 50 keys. The texture loader hands
// out one shared image, so the figure measures parsing. The same bytes copied with memcpy give
// the ceiling the ratio is printed against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "lark/graphics/MemoryImage.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/TextureCache.h"

namespace {

using vorna::tindra::a3d::Animation;
using V3 = vorna::math::Vector3<float>;
using Q = vorna::math::Quaternion<float>;

// Evaluated at static initialisation, so vorna::log_close_all_levels() is called before any
// benchmark starts; the bool itself is not read by the code shown.
const bool log_closed = [] {
  vorna::log_close_all_levels();
  return true;
}();

// A texture loader that ignores the requested name and returns the same image on every call, so
// load_textures costs a shared_ptr copy per texture and no image decoding.
class SharedImageLoader : public vorna::tindra::a3d::AnimationLoaderBase {
 public:
  boost::shared_ptr<Lark::Image> load_texture(const std::string&) override { return image_; }

 private:
  // One empty MemoryImage, made with the loader and handed to every object's texture.
  boost::shared_ptr<Lark::Image> image_ = boost::make_shared<Lark::MemoryImage>();
};

// Builds the animation in memory and serialises it, header first, into a string that the read
// benchmark parses back. Each object gets 300 vertices and 600 indices (200 triangles).
std::string make_file(int objects) {
  Animation a;
  for (int i = 0; i < objects; ++i) {
    auto object = boost::make_shared<vorna::tindra::a3d::Object>();
    object->name = "object " + std::to_string(i);
    object->material.map1().set_name("texture.png");
    // Positions (f, sin f, cos f) and texture coordinates that run from 0 to 1 and from 1 to 0
    // across the 300 vertices.
    for (int v = 0; v < 300; ++v) {
      const float f = float(v);
      object->mesh.vertices().push_back(
          {f, std::sin(f), std::cos(f), f / 300, 1 - f / 300, 0xFFFFFFFFu});
    }
    // (t + k * 97) % 300 keeps every index below the 300 vertices and inside uint16_t; for t = 5
    // the triangle is 5, 102, 199.
    for (int t = 0; t < 200; ++t)
      for (int k = 0; k < 3; ++k) object->mesh.indices().push_back(uint16_t((t + k * 97) % 300));
    auto& transformation = object->transformation;
    transformation.translation.reset(new vorna::g::LinearInterpolator<vorna::g::LinearKey<V3>>);
    transformation.rotation.reset(new vorna::g::LinearInterpolator<vorna::g::LinearKey<Q>>);
    transformation.scale.reset(new vorna::g::LinearInterpolator<vorna::g::LinearKey<V3>>);
    // 50 keys at times k / 25, that is 0, 0.04 up to 1.96, all three tracks keyed at the same
    // times.
    for (int k = 0; k < 50; ++k) {
      const float time = float(k) / 25;
      transformation.translation->add_key(V3(time, -time, 0), time);
      transformation.rotation->add_key(Q(0, 0, std::sin(time), std::cos(time)), time);
      transformation.scale->add_key(V3(1, 1 + time, 1), time);
    }
    object->render_mode = vorna::tindra::a3d::Object::kDrawMesh;
    a.objects.push_back(object);
  }
  // The header goes first because the reader calls read_header() before Animation::read.
  std::stringbuf buffer(std::ios::out);
  vorna::io::OStream out(&buffer);
  out.write_header();
  a.write(out);
  out.flush();
  return buffer.str();
}

// Seconds of the fastest of 20 copies of the bytes.
double memcpy_seconds(const std::string& file) {
  std::string copy(file.size(), '\0');
  // Starts far above any real copy, so the first measured copy always replaces it.
  double best = 1e9;
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), file.data(), file.size());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy, whose result is
    // otherwise unused.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_ReadAnimation(benchmark::State& state) {
  // The file and the memcpy figure are produced before the timed loop, so neither counts toward
  // the read rate.
  const std::string file = make_file(int(state.range(0)));
  SharedImageLoader loader;
  const double copy = memcpy_seconds(file);
  // A separate wall-clock total over all iterations, divided by the iteration count below to
  // compare one read with the best copy.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A fresh stringbuf per iteration, built from a copy of the bytes, so every read starts at the
    // first byte.
    std::stringbuf buffer(file, std::ios::in);
    vorna::io::IStream in(&buffer);
    in.read_header();
    Animation a;
    a.read(in);
    a.load_textures(loader, "bench/", 0);
    // A stream error or a wrong object count marks the run as failed instead of reporting a rate
    // for a partial read.
    if (!in.ok() || a.objects.size() != size_t(state.range(0))) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(a.objects.data());
  }
  const double each =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_bytes"] = double(file.size());
  // How many times longer reading takes than copying the same bytes.
  state.counters["x_memcpy"] = each / copy;
}
BENCHMARK(BM_ReadAnimation)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The ceiling: the same bytes copied once.
void BM_MemcpySameBytes(benchmark::State& state) {
  // The same generator and argument as BM_ReadAnimation, so the two byte rates describe identical
  // input.
  const std::string file = make_file(int(state.range(0)));
  std::string copy(file.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_MemcpySameBytes)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
