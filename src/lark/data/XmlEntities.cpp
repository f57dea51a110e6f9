#include "lark/data/XmlEntities.h"

#include <string_view>

namespace Lark {
namespace {

struct Entity {
  std::wstring_view name;
  wchar_t character;
};

constexpr Entity kEntities[] = {
    {L"lt", L'<'},    {L"amp", L'&'}, {L"gt", L'>'},   {L"quot", L'"'},
    {L"apos", L'\''}, {L"nbsp", L' '}, {L"cr", L'\n'},
};

}  // namespace

std::wstring DecodeXmlEntities(const std::wstring& text) {
  const size_t first = text.find(L'&');
  if (first == std::wstring::npos) return text;
  std::wstring out(text, 0, first);
  out.reserve(text.size());
  // The next ';' is looked up once per reference and remembered, so a text with many '&' and
  // no ';' is still read once.
  size_t semicolon = text.find(L';', first);
  for (size_t i = first; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'&') {
      out += c;
      continue;
    }
    if (semicolon != std::wstring::npos && semicolon < i) semicolon = text.find(L';', i);
    if (semicolon == std::wstring::npos) {
      out += c;
      continue;
    }
    const std::wstring_view name(text.data() + i + 1, semicolon - i - 1);
    wchar_t replacement = L'&';
    for (const Entity& e : kEntities)
      if (e.name == name) replacement = e.character;
    out += replacement;
    i = semicolon;
  }
  return out;
}

}  // namespace Lark
