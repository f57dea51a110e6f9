#pragma once
// The numbers the skin's texts show in place of their placeholders ("%points%", "%left%"): a
// map from placeholder to wide text, handed to the skin's text lookup with substitutions.
#include <string>

#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

// Stores the value as decimal wide text under the placeholder (its "%" signs included),
// replacing what was stored there.
void set_text_param(tindra::WideSubstitutions& params, const std::wstring& placeholder, int value);

}  // namespace vorna::petalis
