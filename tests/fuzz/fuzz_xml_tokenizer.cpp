// Any bytes given to the tokenizer end in a clean failure or a sequence of elements.
#include <cstdint>
#include <string>

#include "lark/data/XMLParser.h"

#include "FuzzFiles.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("xml");
  if (!files.write(".xml", data, size)) return 0;

  Lark::XMLParser parser;
  if (!parser.OpenFile(files.path(".xml"))) return 0;
  Lark::XMLElement e;
  size_t elements = 0;
  while (parser.NextElement(&e)) {
    // Every element consumes input, apart from the end tag of a self-closing tag.
    if (++elements > 2 * size + 2) __builtin_trap();
    if (e.mKind < Lark::XMLElement::KIND_START || e.mKind > Lark::XMLElement::KIND_INSTRUCTION)
      __builtin_trap();
  }
  if (parser.Failed() && parser.ErrorText().empty()) __builtin_trap();
  if (parser.LineNumber() < 1) __builtin_trap();
  return 0;
}
