// The demo recorder over a one-hour recording (360,000 updates of 10 ms, a mouse move every 2
// updates, a click every 200): writing the records and the file, loading it, and playing it
// through as fast-forward does. The bit buffer's rates and text formatting alongside; the buffer
// is compared with memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lark/Buffer.h"
#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"

namespace {

constexpr int kUpdates = 360000;

std::string DemoPath() { return platform::temp_folder() + "/bench_demo_hour.dmo"; }

// Records the hour into the application's demo buffer.
void RecordHour(Lark::LarkAppBase& app) {
  app.mRecording = true;
  app.mDemoBuffer.Clear();
  app.mLastDemoUpdateCnt = 0;
  app.mDemoMouseX = app.mDemoMouseY = 0;
  for (int update = 0; update < kUpdates; update += 2) {
    app.mUpdateCount = update;
    const int x = 100 + (update / 2) % 200;
    const int y = 100 + (update / 4) % 150;
    app.RecordDemoMessage({nullptr, platform::WM_MOUSEMOVE, 0, platform::make_lparam(x, y)});
    if (update % 200 == 0) {
      app.RecordDemoMessage({nullptr, platform::WM_LBUTTONDOWN, 1, platform::make_lparam(x, y)});
      app.RecordDemoMessage({nullptr, platform::WM_LBUTTONUP, 0, platform::make_lparam(x, y)});
    }
  }
  app.mUpdateCount = kUpdates;
}

void BM_DemoRecordAndWrite(benchmark::State& state) {
  Lark::LarkAppBase app;
  app.mDemoFileName = DemoPath();
  for (auto _ : state) {
    RecordHour(app);
    app.WriteDemoFile();
  }
  state.counters["bytes"] = double(app.mDemoBuffer.GetDataLen());
  app.mRecording = false;
}
BENCHMARK(BM_DemoRecordAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hour recorded and written to its file, the application no longer recording.
void WriteHourFile(Lark::LarkAppBase& app) {
  app.mDemoFileName = DemoPath();
  RecordHour(app);
  app.WriteDemoFile();
  app.mRecording = false;
}

void BM_DemoLoad(benchmark::State& state) {
  Lark::LarkAppBase app;
  WriteHourFile(app);
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(app.LoadDemoFile(&error));
}
BENCHMARK(BM_DemoLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every update of the hour back to back, the records applied to the widget tree.
void BM_DemoPlayThrough(benchmark::State& state) {
  Lark::LarkAppBase app;
  WriteHourFile(app);
  std::string error;
  for (auto _ : state) {
    app.mPlayingBack = true;
    app.LoadDemoFile(&error);
    app.mDemoMouseX = app.mDemoMouseY = 0;
    for (int update = 0; update <= kUpdates; ++update) {
      app.mUpdateCount = update;
      app.StepDemoPlayback();
    }
  }
  app.mPlayingBack = false;
}
BENCHMARK(BM_DemoPlayThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<uint8_t> Block() {
  std::vector<uint8_t> bytes(1 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131);
  return bytes;
}

// Bytes written and read at an odd bit offset, against memcpy of the same megabyte.
void BM_BufferBytes(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Block();
  std::vector<uint8_t> back(bytes.size());
  for (auto _ : state) {
    Lark::Buffer buffer;
    buffer.WriteBits(1, 3);
    buffer.WriteBytes(bytes.data(), int(bytes.size()));
    buffer.ReadBits(3, false);
    buffer.ReadBytes(back.data(), int(back.size()));
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BufferBytes)->UseRealTime();

void BM_BufferBytesMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Block();
  std::vector<uint8_t> middle;
  std::vector<uint8_t> back(bytes.size());
  for (auto _ : state) {
    middle.assign(bytes.begin(), bytes.end());
    std::memcpy(back.data(), middle.data(), back.size());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BufferBytesMemcpy)->UseRealTime();

void BM_BufferBits(benchmark::State& state) {
  for (auto _ : state) {
    Lark::Buffer buffer;
    for (int i = 0; i < 100000; ++i) buffer.WriteBits(i, 6);
    int sum = 0;
    for (int i = 0; i < 100000; ++i) sum += buffer.ReadBits(6, true);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100000 * 6 / 8);
}
BENCHMARK(BM_BufferBits)->UseRealTime();

void BM_FormatShort(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Lark::FormatString("%s (%d calls)", "draw", 42));
}
BENCHMARK(BM_FormatShort)->UseRealTime();

void BM_FormatLong(benchmark::State& state) {
  const std::string text(2000, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(Lark::FormatString("<%s>", text.c_str()));
}
BENCHMARK(BM_FormatLong)->UseRealTime();

}  // namespace
