#pragma once
// The language id that the game's start-up sets ("en", ...). Empty before it is set.
#include <string>

namespace vorna::tindra {

const std::string& language();
void set_language(const std::string& id);

}  // namespace vorna::tindra
