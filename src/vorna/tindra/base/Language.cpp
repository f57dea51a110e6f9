#include "vorna/tindra/base/Language.h"

namespace vorna::tindra {
namespace {

std::string& storage() {
  static std::string id;  // built on first use
  return id;
}

}  // namespace

const std::string& language() { return storage(); }

void set_language(const std::string& id) { storage() = id; }

}  // namespace vorna::tindra
