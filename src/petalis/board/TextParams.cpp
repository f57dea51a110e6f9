/*
 * Writes an integer, as decimal wide text, into a substitution map.
 */
#include "petalis/board/TextParams.h"

namespace vorna::petalis {

void set_text_param(tindra::WideSubstitutions& params, const std::wstring& placeholder, int value) {
  params[placeholder] = std::to_wstring(value);
}

}  // namespace vorna::petalis
