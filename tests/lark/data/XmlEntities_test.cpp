#include "lark/data/XmlEntities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecodeXmlEntities, ReplacesKnownReferencesAndDropsUnknownNames) {
  struct Case {
    const wchar_t* text;
    std::wstring decoded;
  };
  const Case cases[] = {
      {L"a &lt; b", L"a < b"},
      {L"&lt;&amp;&gt;&quot;&apos;", L"<&>\"'"},
      {L"&cr;", L"\n"},
      {L"x&nbsp;&nbsp;y", L"x  y"},
      {L"AT&T", L"AT&T"},       // no ';' after the '&'
      {L"A & B; C", L"A & C"},  // an unknown name leaves the '&' alone
      {L"&unknown;x", L"&x"},
      {L"&;", L"&"},
      {L"&amp;lt;", L"&lt;"},  // one pass
      {L"&LT;", L"&"},         // names are case-sensitive
      {L"&&lt;", L"&"},        // the reference runs from the first '&'
      {L"&&&", L"&&&"},
      {L"tail &", L"tail &"},
      {L"", L""},
      {L"\x41A&gt;\x1F600", L"\x41A>\x1F600"},
      // Character references, decimal and hexadecimal.
      {L"a&#9;b&#13;&#11;&#12;", L"a\tb\r\v\f"},
      {L"&#x1F338;&#X41;&#xe9;", L"\x1F338&\xE9"},  // the 'x' is lower case
      {L"&#xD800;&#x110000;&#123456789;&#;&#x;&#9a;", L"&&&&&&"},
      {L"&#0;&#x0;&#1;&#31;", std::wstring(L"\0\0\x01\x1F", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(Lark::DecodeXmlEntities(c.text), c.decoded) << c.text;
}

}  // namespace
