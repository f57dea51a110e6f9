// Copying, releasing and creating reference-counted pointers.
#include <benchmark/benchmark.h>

#include <vector>

#include "vorna/Ptr.h"

namespace {

struct Payload {
  int value = 0;
};

void BM_CopyAndRelease(benchmark::State& state) {
  // The pointer is made once, outside the loop, so each iteration times only copying it into
  // `copy` and releasing that copy at the end of the loop body.
  vorna::Ptr<Payload> source(new Payload);
  for (auto _ : state) {
    vorna::Ptr<Payload> copy = source;
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CopyAndRelease)->UseRealTime();

void BM_CreateAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration allocates a new Payload and releases it when `p` leaves scope, so creation
    // and destruction are timed together.
    vorna::Ptr<Payload> p(new Payload);
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_CreateAndRelease)->UseRealTime();

void BM_GrowVector(benchmark::State& state) {
  vorna::Ptr<Payload> source(new Payload);
  for (auto _ : state) {
    std::vector<vorna::Ptr<Payload>> v;
    // The vector starts empty each iteration, so its reallocations as it grows to range(0) copies
    // are part of the timing.
    for (int i = 0; i < state.range(0); ++i) v.push_back(source);
    benchmark::DoNotOptimize(v.data());
  }
  // With Arg(1000), each iteration counts 1000 items.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GrowVector)->Arg(1000)->UseRealTime();

}  // namespace
