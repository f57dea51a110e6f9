#pragma once
// The process's working folder and its memory figures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Makes the folder the process's current folder; false when it cannot.
bool change_directory(const std::string& folder);

// The process's resident memory now and at its peak, and the memory the system could still give,
// in bytes; 0 when the system does not say.
int64_t process_memory_bytes();
int64_t peak_process_memory_bytes();
int64_t available_memory_bytes();

// The process's id.
int current_process_id();

// A run of the process's memory.
struct MemoryRange {
  const char* start = nullptr;
  size_t size = 0;
};

// The readable mappings of the program's own file, in address order, adjacent mappings joined
// into one range. Mappings without read access are left out (never touched).
std::vector<MemoryRange> readable_program_ranges();

}  // namespace platform
