#pragma once
// The exception of the game's failed lookups ("Location not exist", "Level not exist",
// "Unknown selection dir", ...): its message is exactly the fixed text.
#include "vorna/Exception.h"

namespace vorna::petalis {

class GameError : public Exception {
 public:
  explicit GameError(const char* message) noexcept : Exception(message) {}
};

// Reports and throws a GameError with the text.
[[noreturn]] void raise_game_error(const char* message);

}  // namespace vorna::petalis
