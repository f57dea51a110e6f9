// Any bytes given to the tokenizer end in a clean failure or a sequence of elements.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lark/data/XMLParser.h"
#include "platform/Folders.h"

namespace {

struct TempFile {
  std::string path = platform::temp_folder() + "/petalis-fuzz-xml-" + std::to_string(::getpid());
  ~TempFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFile file;
  std::FILE* out = std::fopen(file.path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  Lark::XMLParser parser;
  if (!parser.OpenFile(file.path)) return 0;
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
