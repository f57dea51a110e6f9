#pragma once
// The tokenizer over one data file, with what every loader of the program's XML files checks:
// nesting is limited (elements deeper than kMaxXmlDepth stop the reading, as a damaged file
// does), a path that exists but cannot be opened is logged, and damage() says why a reading
// ended before the whole file was read.
#include <string>

#include "lark/data/XMLParser.h"

namespace vorna::tindra {

// Elements nested deeper than this make a file damaged: the readers, the writers and the trees
// in memory recurse once per level.
inline constexpr int kMaxXmlDepth = 256;

class XmlFileReader {
 public:
  // Opens the file (from the packed archive or the disk); false when it cannot be opened. A
  // path that names something on the disk that cannot be read as a file (a folder, a file
  // without read permission) is logged with the system's reason; a missing file is not.
  bool open(const std::string& path);
  // The next element; false at the end, on an error, or at a start tag nested deeper than
  // kMaxXmlDepth.
  bool next(Lark::XMLElement* e);
  // The start tags open after the element read last (a start tag counts itself).
  int depth() const { return depth_; }

  // Empty when the reading ended at the end of the file; otherwise the line and the reason
  // ("line 3: Illegal Character"). Start tags still open at the end count only when the whole
  // file is needed (the files the program writes back).
  std::string damage(bool open_tags_count) const;

  const Lark::XMLParser& parser() const { return parser_; }

 private:
  Lark::XMLParser parser_;
  int depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace vorna::tindra
