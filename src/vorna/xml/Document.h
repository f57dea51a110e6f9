#pragma once
// An XML document in memory: a list of top-level nodes, read from a file through the
// framework's tokenizer (so from the packed archive or the disk), queried and extended by
// slash-separated paths ("root/menu/play"; '\' counts as '/'), and written back with a fixed
// layout.
//
// Writing: UTF-8 always, with the byte-order mark for a document read from a file that had
// one (encoding 1); lines end with CR-LF; values and texts are escaped so that every value,
// whatever its characters, reads back unchanged. Names are written as they are, so an element
// or attribute whose name could not be read back (is_writable_xml_name, as a damaged file may
// give) is left out with everything below it, and the count of such names is logged. The file
// is written to a temporary file beside it and renamed over the old one only when everything
// was written.
#include <string>
#include <string_view>

#include "vorna/xml/Node.h"

namespace vorna::tindra::xml {

class Document {
 public:
  // The file has no byte-order mark / the file starts with the UTF-8 byte-order mark.
  static constexpr int kEncodingPlain = 0;
  static constexpr int kEncodingUtf8Mark = 1;

  // An empty document; a non-empty path is loaded at once (test the contents afterwards).
  explicit Document(const std::string& path = std::string());
  ~Document();

  NodeList& nodes() { return nodes_; }
  const NodeList& nodes() const { return nodes_; }
  int encoding() const { return encoding_; }

  // Replaces the tree by the file's contents. False for an empty path or a file that cannot be
  // opened (the document is then empty), and for a file that holds a parse error or elements
  // nested deeper than kMaxXmlDepth: what was read before stays, and the file, the line and
  // the reason are logged. A file that ends with elements still open is read as it is.
  bool load(const std::string& path);
  // Whether the last load read the whole file: false after a parse error, after nodes nested
  // too deeply, for a file that ends with elements still open, and for a file that could not
  // be opened.
  bool complete() const { return complete_; }
  // Writes the document, creating the missing folders of the path. False when nothing could be
  // written (logged with the system's reason); an existing file is then left as it was.
  bool save(const std::string& path) const;

  // The node at the path, or empty. Each component selects the first node of that name; an
  // empty component (a leading, trailing or doubled '/') finds nothing.
  NodePtr find_node(std::string_view path) const;
  // The node at the path, created with its missing ancestors (appended after their siblings).
  // Empty components are skipped; empty for a path without names.
  NodePtr create_node(std::string_view path);
  // Copies the attribute's value; false (value unchanged) when the node or attribute is
  // missing.
  bool get_attribute(std::string_view path, std::string_view attribute_name,
                     std::wstring& value) const;
  // Creates the node when missing and adds the attribute when the node lacks it. An existing
  // attribute keeps its value.
  void set_attribute(std::string_view path, const std::string& attribute_name,
                     const std::wstring& value);

 private:
  NodeList nodes_;
  int encoding_ = kEncodingPlain;
  bool complete_ = false;
};

// A value escaped so that the tokenizer gives it back unchanged, as UTF-8. In a text (outside
// quotes) the tokenizer trims whitespace and joins runs of it, so a space at either end or
// after another space is written as a reference too.
std::string escape_value(const std::wstring& value, bool text);

}  // namespace vorna::tindra::xml
