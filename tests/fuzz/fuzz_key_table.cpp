// Any bytes load into a key table: the reading ends, keeps what came before any damage, and
// every key it made reads back.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/xml/XmlConfig.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("keys");
  if (!files.write(".xml", data, size)) return 0;

  vorna::tindra::XmlKeyTable table;
  if (!table.load(files.path(".xml")) || !table.loaded()) __builtin_trap();
  // Every key comes from an attribute of the file.
  if (table.table().size() > size) __builtin_trap();
  for (const auto& [key, value] : table.table()) {
    if (!table.has_key(key) || table.get_string(key, "") != value.text()) __builtin_trap();
    try {
      table.get_int(key, 0);
    } catch (const std::domain_error&) {
    }
  }
  return 0;
}
