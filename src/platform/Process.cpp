#include "platform/Process.h"

#include <unistd.h>

namespace platform {

bool change_directory(const std::string& folder) {
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

}  // namespace platform
