#pragma once
// The process's working folder and its memory figures.
#include <cstdint>
#include <string>

namespace platform {

// Makes the folder the process's current folder; false when it cannot.
bool change_directory(const std::string& folder);

// The process's resident memory now and at its peak, and the memory the system could still give,
// in bytes; 0 when the system does not say.
int64_t process_memory_bytes();
int64_t peak_process_memory_bytes();
int64_t available_memory_bytes();

}  // namespace platform
