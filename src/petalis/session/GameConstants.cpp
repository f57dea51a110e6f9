#include "petalis/session/GameConstants.h"

#include "vorna/xml/ConfigValue.h"

namespace vorna::petalis {
namespace {

// Read with the application configuration, before the entry point runs.
tindra::ConfigValueReadOnly<bool> survival_switch("debug/@survival_always_enabled", false);

}  // namespace

std::set<std::string>& buyer_pictures_in_use() {
  static std::set<std::string> pictures;
  return pictures;
}

bool survival_always_enabled() { return survival_switch.value(); }

}  // namespace vorna::petalis
