// Matrix products and point transforms, as the animation player runs them per object and draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "vorna/math/Matrix4.h"

namespace {

using vorna::math::Matrix4;
using vorna::math::Vector3;

void BM_Multiply(benchmark::State& state) {
  Matrix4 a({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix4 b({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1});
  for (auto _ : state) {
    // Marking `a` as touched each iteration keeps the compiler from computing the constant product
    // once and hoisting it out of the loop.
    benchmark::DoNotOptimize(a);
    Matrix4 p = vorna::math::multiply(a, b);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Multiply)->UseRealTime();

void BM_TransformPoints(benchmark::State& state) {
  Matrix4 m;
  m.multiply_3x3(vorna::math::rotation_matrix(Vector3<float>(0, 0, 1), 0.3f));
  m.translate(Vector3<float>(10, 20, 30));
  std::vector<Vector3<float>> points(size_t(state.range(0)), Vector3<float>(1, 2, 3));
  for (auto _ : state) {
    for (Vector3<float>& p : points) vorna::math::transform_point(p, m);
    benchmark::DoNotOptimize(points.data());
  }
  // Items are points: state.range(0) is 1024 here, so 1000 iterations report 1,024,000 points and
  // the rate comes out in points per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(1024)->UseRealTime();

void BM_RotationMatrix(benchmark::State& state) {
  Vector3<float> axis(1, 2, 3);
  float angle = 0.5f;
  for (auto _ : state) {
    // Marking the axis and angle as touched forces the rotation to be rebuilt every iteration
    // instead of folded to a constant.
    benchmark::DoNotOptimize(axis);
    benchmark::DoNotOptimize(angle);
    auto r = vorna::math::rotation_matrix(axis, angle);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RotationMatrix)->UseRealTime();

}  // namespace
