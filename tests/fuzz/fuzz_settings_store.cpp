// The settings file reader over any bytes: it reads the table or refuses it, and a table it
// reads writes out to a text that reads back, complete, to the same table and the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SettingsTable table;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (table.read(text) == platform::SettingsTable::Read::damaged) {
    if (!table.sections().empty()) __builtin_trap();
    return 0;
  }
  const std::string written = table.write();
  platform::SettingsTable again;
  if (again.read(written) != platform::SettingsTable::Read::complete || again.write() != written)
    __builtin_trap();
  for (const auto& section : table.sections()) {
    for (const auto& entry : section.entries) {
      const platform::SettingValue* found = again.find(section.name, entry.name);
      if (!found || !(*found == entry.value)) __builtin_trap();
    }
  }
  return 0;
}
