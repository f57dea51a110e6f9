#include "lark/data/XmlEntities.h"

#include <cstdint>
#include <string_view>

namespace Lark {
namespace {

// The character of a character reference's digits ("#9", "#x1F338"), or '&' when they are
// not a number of a character.
wchar_t NumberedCharacter(std::wstring_view digits) {
  int base = 10;
  if (!digits.empty() && digits[0] == L'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 8) return L'&';
  uint32_t value = 0;
  for (const wchar_t c : digits) {
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = int(c - L'0');
    if (base == 16 && c >= L'a' && c <= L'f') digit = int(c - L'a') + 10;
    if (base == 16 && c >= L'A' && c <= L'F') digit = int(c - L'A') + 10;
    if (digit < 0) return L'&';
    value = value * uint32_t(base) + uint32_t(digit);
  }
  // Zero is a character too: the writer's form of a NUL that was read between quotes.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return L'&';
  return wchar_t(value);
}

// The character of a known entity name or a character reference, or '&' for any other name.
wchar_t EntityCharacter(std::wstring_view name) {
  if (!name.empty() && name[0] == L'#') return NumberedCharacter(name.substr(1));
  switch (name.size()) {
    case 2:
      if (name == L"lt") return L'<';
      if (name == L"gt") return L'>';
      if (name == L"cr") return L'\n';
      break;
    case 3:
      if (name == L"amp") return L'&';
      break;
    case 4:
      if (name == L"quot") return L'"';
      if (name == L"apos") return L'\'';
      if (name == L"nbsp") return L' ';
      break;
    default: break;
  }
  return L'&';
}

}  // namespace

void DecodeXmlEntitiesInPlace(std::wstring& text) {
  const size_t first = text.find(L'&');
  if (first == std::wstring::npos) return;
  // Each character is written at or before the place it was read from, so what is still to be
  // read is never overwritten. The next ';' is looked up once per reference and remembered, so
  // a text with many '&' and no ';' is still read once.
  size_t semicolon = text.find(L';', first);
  size_t out = first;
  for (size_t i = first; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'&') {
      text[out++] = c;
      continue;
    }
    if (semicolon != std::wstring::npos && semicolon < i) semicolon = text.find(L';', i);
    if (semicolon == std::wstring::npos) {
      text[out++] = c;
      continue;
    }
    text[out++] = EntityCharacter(std::wstring_view(text.data() + i + 1, semicolon - i - 1));
    i = semicolon;
  }
  text.resize(out);
}

std::wstring DecodeXmlEntities(const std::wstring& text) {
  std::wstring out = text;
  DecodeXmlEntitiesInPlace(out);
  return out;
}

}  // namespace Lark
