#pragma once
// The process's working folder.
#include <string>

namespace platform {

// Makes the folder the process's current folder; false when it cannot.
bool change_directory(const std::string& folder);

}  // namespace platform
