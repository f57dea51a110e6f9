#include "platform/Process.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform {

bool change_directory(const std::string& folder) {
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

namespace {
// The figure of a "Name:   1234 kB" line of a /proc file, in bytes; 0 when there is none.
int64_t kilobyte_field(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() ||
        line[name.size()] != ':')
      continue;
    std::istringstream fields(line.substr(name.size() + 1));
    int64_t kilobytes = 0;
    if (!(fields >> kilobytes) || kilobytes < 0) return 0;
    return kilobytes * 1024;
  }
  return 0;
}
}  // namespace

int64_t process_memory_bytes() { return kilobyte_field("/proc/self/status", "VmRSS"); }
int64_t peak_process_memory_bytes() { return kilobyte_field("/proc/self/status", "VmHWM"); }
int64_t available_memory_bytes() { return kilobyte_field("/proc/meminfo", "MemAvailable"); }

}  // namespace platform
