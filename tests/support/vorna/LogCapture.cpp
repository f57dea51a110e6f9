/*
 * Silences the program's logging when the test program loads, and for each capture redirects the
 * main log stream to a file in its own temporary folder, restoring silence afterwards.
 */
#include "support/vorna/LogCapture.h"

#include <mutex>

#include "vorna/Log.h"

namespace testing_support {
namespace {

const bool g_log_silenced = [] {
  vorna::log_close_all_levels();
  return true;
}();

void point_main_log_at(const std::string& path, int mode) {
  vorna::LogStream& log = vorna::main_log_stream();
  // The buffer's lock keeps other writers out while pending text goes to the old file and the
  // stream switches to the new one.
  std::lock_guard<std::recursive_mutex> lock(log.buffer()->lock());
  log.flush();
  log.buffer()->set_file_name(path, mode);
  log.clear();
}

}  // namespace

LogCapture::LogCapture() : path_(dir_.file("main.log")) {
  (void)g_log_silenced;
  vorna::log_reset_levels();
  point_main_log_at(path_, vorna::open_mode::out | vorna::open_mode::trunc);
}

LogCapture::~LogCapture() {
  point_main_log_at("", 0);
  vorna::log_reset_levels();
  // Closing every level again returns the process to the silenced state it started in.
  vorna::log_close_all_levels();
}

std::string LogCapture::text() const {
  vorna::LogStream& log = vorna::main_log_stream();
  {
    std::lock_guard<std::recursive_mutex> lock(log.buffer()->lock());
    log.flush();
  }
  return TempDir::read(path_);
}

}  // namespace testing_support
