// The number, path and live-tuning parsers over any text: each answers or refuses, a refusal
// leaves a zero result, and a number that parses formats back to a text that parses the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/Helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::wstring wide = Lark::WidenString(text);

  int value = 0;
  if (Lark::ParseInt(text, &value)) {
    int again = 1;
    if (!Lark::ParseInt(std::to_string(value), &again) || again != value) __builtin_trap();
  } else if (value != 0) {
    __builtin_trap();
  }
  if (!Lark::ParseInt(wide, &value) && value != 0) __builtin_trap();
  double decimal = 1.0;
  if (!Lark::ParseDecimal(wide, &decimal) && decimal != 0.0) __builtin_trap();

  const std::string cut = text.substr(0, text.find('\0'));
  if (!Lark::ParseTunableInt(cut.c_str(), &value) && value != 0) __builtin_trap();
  std::string quoted;
  Lark::ParseQuotedString(cut.c_str(), quoted);
  if (quoted.size() > cut.size()) __builtin_trap();
  std::string pair = text;
  int first = 0;
  int second = 0;
  if (Lark::ParseTrailingIntPair(pair, &first, &second) && pair.size() >= text.size())
    __builtin_trap();

  const size_t half = size / 2;
  const std::string path = Lark::GetPathFrom(text.substr(0, half), text.substr(half));
  if (path.size() > size + 2) __builtin_trap();
  Lark::FileNameOf(text, true);
  Lark::DirectoryOf(text, true);
  Lark::NarrowString(wide);
  if (text.size() >= 2 && text[0] == '.') {
    const char* found = Lark::FindInBlock(".", text.data(), size, text.data() + 1);
    if (found && (found < text.data() || found >= text.data() + size)) __builtin_trap();
  }
  return 0;
}
