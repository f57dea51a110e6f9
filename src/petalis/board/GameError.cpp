/*
 * Raises a GameError with the given text, tagged with this function's source position.
 */
#include "petalis/board/GameError.h"

#include "vorna/ErrorInfo.h"

namespace vorna::petalis {

void raise_game_error(const char* message) {
  raise(VORNA_SOURCE_POSITION_IN("vorna::petalis::raise_game_error"), GameError(message));
}

}  // namespace vorna::petalis
