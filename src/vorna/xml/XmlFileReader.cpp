/*
 * Wraps the tokenizer with a depth count: next() adds one per start tag and takes one per end tag,
 * refuses a start tag past kMaxXmlDepth and latches too_deep_ so every later call stops too;
 * open() resets that state, and damage() turns whichever stop happened into a line-numbered
 * reason.
 */
#include "vorna/xml/XmlFileReader.h"

#include <cerrno>

#include "lark/data/PakFormat.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "vorna/Log.h"

namespace vorna::tindra {

bool XmlFileReader::open(const std::string& path) {
  depth_ = 0;
  too_deep_ = false;
  // Cleared before opening and read back at once, so the logged reason belongs to this failure.
  errno = 0;
  if (parser_.OpenFile(path)) return true;
  const int error = errno;
  if (platform::path_exists(pak::DiskPath(path)))
    channel::io_warning().line() << "'" << path
                                 << "' cannot be read: " << platform::error_text(error)
                                 << std::endl;
  return false;
}

bool XmlFileReader::next(Lark::XMLElement* e) {
  if (too_deep_) return false;
  if (!parser_.NextElement(e)) return false;
  if (e->mKind == Lark::XMLElement::KIND_START) {
    if (depth_ >= kMaxXmlDepth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
  } else if (e->mKind == Lark::XMLElement::KIND_END) {
    --depth_;
  }
  return true;
}

std::string XmlFileReader::damage(bool open_tags_count) const {
  const std::string line = "line " + std::to_string(parser_.LineNumber()) + ": ";
  // A parse error is checked first, so it is the reason given when a parse error and the depth
  // limit both apply.
  if (parser_.Failed()) return line + platform::wide_to_utf8(parser_.ErrorText());
  if (too_deep_)
    return line + "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
  if (open_tags_count && parser_.TagsOpen()) return line + "the file ends inside an element";
  return std::string();
}

}  // namespace vorna::tindra
