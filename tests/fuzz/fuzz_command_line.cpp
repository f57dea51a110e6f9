// The command-line split over any text: every switch it reports has a name, and the names and
// values together never hold more characters than the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  Lark::SplitCommandLine(Lark::CommandLineArguments(text),
                         [&](const std::string& name, const std::string& value) {
                           if (name.empty()) __builtin_trap();
                           total += name.size() + value.size();
                         });
  if (total > size) __builtin_trap();
  return 0;
}
