#pragma once
// Damaged versions of one small XML file that the program writes back:
//   <root><a x="1"/><b y="2"/><c z="3"/></root>
// each broken right after the first element, so a loader that keeps what it read keeps a only.
// The reason is what the loaders' log line gives for it.
#include <string>
#include <vector>

namespace testing_support {

struct DamagedXml {
  const char* what;
  std::string bytes;
  const char* reason;
};

inline std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) out += {char(u & 0xFF), char(u >> 8)};
  return out;
}

inline std::vector<DamagedXml> DamagedXmlFiles() {
  std::string deep = "<root><a x=\"1\"/>";
  for (int i = 0; i < 300; ++i) deep += "<e>";
  for (int i = 0; i < 300; ++i) deep += "</e>";
  deep += "<b y=\"2\"/><c z=\"3\"/></root>";
  return {
      {"a mismatched end tag", "<root><a x=\"1\"/></x><b y=\"2\"/><c z=\"3\"/></root>",
       "line 1: End 'x' Doesn't Match Start 'root'"},
      {"an unpaired UTF-16 surrogate",
       Utf16Le(u"\uFEFF<root><a x=\"1\"/>") + std::string("\x00\xD8", 2) +
           Utf16Le(u"<b y=\"2\"/><c z=\"3\"/></root>"),
       "line 1: Illegal Character"},
      {"a file cut between elements", "<root>\n<a x=\"1\"/>\n",
       "line 3: the file ends inside an element"},
      {"nesting beyond the limit", deep, "line 1: elements nested deeper than 256 levels"},
  };
}

}  // namespace testing_support
