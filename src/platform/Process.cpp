/*
 * Answers questions about the running process on Linux by reading /proc text files: resident, peak
 * and available memory come from "Name: N kB" lines, and the program's own readable mappings come
 * from /proc/self/maps. It can also change the current folder.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Folders.h"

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
    // The name must be followed directly by ':', so a longer field name that merely starts with
    // the wanted one is skipped.
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() ||
        line[name.size()] != ':')
      continue;
    std::istringstream fields(line.substr(name.size() + 1));
    int64_t kilobytes = 0;
    // The first matching line decides: "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616 bytes, and a
    // figure that cannot be read or is negative gives 0 without searching further.
    if (!(fields >> kilobytes) || kilobytes < 0) return 0;
    return kilobytes * 1024;
  }
  return 0;
}
}  // namespace

int64_t process_memory_bytes() { return kilobyte_field("/proc/self/status", "VmRSS"); }
int64_t peak_process_memory_bytes() { return kilobyte_field("/proc/self/status", "VmHWM"); }
int64_t available_memory_bytes() { return kilobyte_field("/proc/meminfo", "MemAvailable"); }

int current_process_id() { return int(::getpid()); }

std::vector<MemoryRange> readable_program_ranges() {
  std::vector<MemoryRange> ranges;
  const std::string program = program_path();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    char perms[8] = {};
    int path_at = 0;
    // The fields are start-end, permissions, then offset, device and inode (skipped); %n stores
    // where the path begins, and path_at stays 0 if the scan stops before reaching it.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &path_at) <
            3 ||
        perms[0] != 'r' || path_at <= 0 || end <= start)
      continue;
    // The whole rest of the line must equal the program's path exactly.
    if (line.compare(size_t(path_at), std::string::npos, program) != 0) continue;
    const char* at = reinterpret_cast<const char*>(uintptr_t(start));
    // The maps file lists mappings in address order, so comparing with the last range is enough to
    // merge: 0x1000-0x2000 then 0x2000-0x3000 become one range of 0x2000 bytes.
    if (!ranges.empty() && ranges.back().start + ranges.back().size == at)
      ranges.back().size += size_t(end - start);
    else
      ranges.push_back(MemoryRange{at, size_t(end - start)});
  }
  return ranges;
}

}  // namespace platform
