// Costs of the core library's hot paths: a log line that the level tables filter out (the
// normal case after the start-up silences the log), a line that is written, and reading a
// file through the buffered file stream buffer in binary and in text mode.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Folders.h"
#include "vorna/FileBuf.h"
#include "vorna/Log.h"

namespace {

void BM_FilteredLogLine(benchmark::State& state) {
  vorna::log_reset_levels();
  vorna::log_close_all_levels();
  for (auto _ : state) {
    vorna::channel::io_info().line(5) << "'"
                                      << "file"
                                      << "' file opened." << std::endl;
  }
}
BENCHMARK(BM_FilteredLogLine)->UseRealTime();

std::string temp_file(const char* name) { return platform::temp_folder() + "/vorna-bench-" + name; }

void BM_WrittenLogLine(benchmark::State& state) {
  vorna::log_reset_levels();
  const std::string path = temp_file("log.log");
  vorna::LogFileBuf buffer(false);
  buffer.set_file_name(path, vorna::open_mode::out | vorna::open_mode::trunc);
  vorna::LogStream stream(&buffer);
  vorna::LogChannel channel(stream, vorna::kLogWarning, 0);
  for (auto _ : state) channel.line() << "value " << 42 << "\nsecond line" << std::endl;
  buffer.set_file_name("", 0);
  std::filesystem::remove(path);
}
BENCHMARK(BM_WrittenLogLine)->UseRealTime();

void read_file(benchmark::State& state, int mode, const std::string& content) {
  const std::string path = temp_file("read.bin");
  std::ofstream(path, std::ios::binary) << content;
  for (auto _ : state) {
    vorna::io::FileBuf buf;
    buf.open(path.c_str(), mode);
    char chunk[4096];
    size_t total = 0;
    for (std::streamsize n; (n = buf.sgetn(chunk, sizeof chunk)) > 0;) total += size_t(n);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
  std::filesystem::remove(path);
}

void BM_FileBufReadBinary(benchmark::State& state) {
  read_file(state, vorna::open_mode::in | vorna::open_mode::binary, std::string(1 << 20, 'x'));
}
BENCHMARK(BM_FileBufReadBinary)->UseRealTime();

void BM_FileBufReadText(benchmark::State& state) {
  std::string text;
  while (text.size() < (1u << 20)) text += "a line of the settings file\r\n";
  read_file(state, vorna::open_mode::in, text);
}
BENCHMARK(BM_FileBufReadText)->UseRealTime();

}  // namespace
