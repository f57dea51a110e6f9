#include "lark/data/XmlEntities.h"

#include <string_view>

namespace Lark {
namespace {

// The character of a known entity name, or '&' for any other name.
wchar_t EntityCharacter(std::wstring_view name) {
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
