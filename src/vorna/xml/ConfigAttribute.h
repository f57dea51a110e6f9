#pragma once
// One configuration value as text, with its conversions to and from bool, int and float.
//
// Numbers are written and read by boost::lexical_cast, the standard stream conversion in the C
// locale. A float is written with 9 significant digits, so it reads back exactly (0.01 is
// written 0.00999999978). Reading takes the whole text: no leading or trailing space, no other
// trailing character; an optional sign; no infinity or NaN. A text that does not convert
// raises std::domain_error ("Cannot convert value to Int", "Cannot convert value to float");
// the to_int / to_float forms answer nothing instead. A text reads as true when it is "true"
// or "1", as false otherwise.
#include <optional>
#include <string>

namespace vorna::tindra {

class ConfigAttribute {
 public:
  ConfigAttribute() = default;
  explicit ConfigAttribute(std::string text) : text_(std::move(text)) {}

  ConfigAttribute& operator=(const std::string& text);
  ConfigAttribute& operator=(const char* text);
  // "true" or "false".
  ConfigAttribute& operator=(bool value);
  ConfigAttribute& operator=(int value);
  ConfigAttribute& operator=(float value);

  explicit operator bool() const { return text_ == "true" || text_ == "1"; }
  explicit operator int() const;
  explicit operator float() const;

  std::optional<int> to_int() const;
  std::optional<float> to_float() const;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vorna::tindra
