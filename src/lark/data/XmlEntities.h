#pragma once
// Decoding of the entity references in XML names, values and texts.
#include <string>

namespace Lark {

// Replaces each "&name;" by its character: lt <, amp &, gt >, quot ", apos ', nbsp a plain
// space, cr a line feed, and "#n" / "#xh" the character of that decimal or hexadecimal number
// (0 to 10FFFF, no surrogate; the writers use them for whitespace that a text must keep and for
// the control characters that only quotes let through). An
// unknown name leaves the '&' alone in place of the whole reference;
// an '&' with no ';' after it stays as it is. Decoding is one pass: "&amp;lt;" gives "&lt;".
std::wstring DecodeXmlEntities(const std::wstring& text);
// The same, in place: the decoded text is never longer.
void DecodeXmlEntitiesInPlace(std::wstring& text);

}  // namespace Lark
