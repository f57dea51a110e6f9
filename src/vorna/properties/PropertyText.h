#pragma once
// The text forms of typed property values. Property values are text everywhere; the typed reads
// of holders and the value updaters convert with these.
#include <string>

namespace vorna::properties {

// The leading integer as the C library's atoi reads it (leading whitespace, an optional sign,
// digits); 0 when the text does not start with a number. Values beyond the int range are
// clamped.
int leading_int(const std::string& text);
// The leading number as the C library's atof reads it, narrowed to float; 0 when none.
float leading_float(const std::string& text);
// Only the exact text "true" is true.
inline bool text_is_true(const std::string& text) { return text == "true"; }

// Decimal text.
std::string int_text(int value);
// As a standard output stream writes a float by default: six significant digits, exponent
// notation when the decimal exponent is below -4 or at least 6, trailing zeros dropped.
std::string float_text(float value);
inline std::string bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace vorna::properties
