#include "vorna/xml/Document.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>

#include <boost/make_shared.hpp>

#include "lark/data/PakFormat.h"
#include "lark/data/XMLParser.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "vorna/File.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/xml/FileSafety.h"
#include "vorna/xml/XmlFileReader.h"

namespace vorna::tindra::xml {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr const char* kLineEnd = "\r\n";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Splits a path at '/' and '\'; empty components are kept.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

NodePtr first_named(const NodeList& list, std::string_view name) {
  for (const NodePtr& n : list)
    if (n->name == name) return n;
  return nullptr;
}

// Reads one node and everything inside it; null at an end tag, the end of the input or an
// error. A text replaces the parent's text.
NodePtr read_node(XmlFileReader& reader, Node* parent, Lark::XMLElement& e) {
  while (reader.next(&e)) {
    switch (e.mKind) {
      case Lark::XMLElement::KIND_START: {
        auto node = boost::make_shared<Node>();
        node->name = platform::wide_to_utf8(e.mValue);
        // The element's attributes come in the order of their code points, which is the byte
        // order of their UTF-8 names: each one goes at the end.
        for (const auto& [name, value] : e.mAttributes)
          node->attributes.emplace_hint(node->attributes.end(), platform::wide_to_utf8(name),
                                        value);
        while (NodePtr child = read_node(reader, node.get(), e))
          node->children.push_back(std::move(child));
        return node;
      }
      case Lark::XMLElement::KIND_TEXT:
        if (parent) parent->value = e.mValue;
        break;
      case Lark::XMLElement::KIND_END: return nullptr;
      default: break;
    }
  }
  return nullptr;
}

void indent(std::string& out, int depth) { out.append(size_t(depth) * 2, ' '); }

// Releases the nodes of the list last first, the children of each before it (again last first):
// the reverse of the order a load allocated them in, so the heap gets its memory back from the
// top down. Released first to last, the frees of a large document keep merging memory that
// lies between blocks still in use, and glibc's allocator sweeps its fast bins again and again
// (the release of a 10 MB document took three times its load). A node held elsewhere keeps
// its children.
void release_last_first(NodeList& list) {
  while (!list.empty()) {
    if (list.back().use_count() == 1) release_last_first(list.back()->children);
    list.pop_back();
  }
}

}  // namespace

std::string escape_value(const std::wstring& value, bool text) {
  std::wstring out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'"': out += L"&quot;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'\'': out += L"&apos;"; break;
      case L'\n': out += L"&cr;"; break;
      // Other whitespace would read back as a space.
      case L'\t': out += L"&#9;"; break;
      case L'\v': out += L"&#11;"; break;
      case L'\f': out += L"&#12;"; break;
      case L'\r': out += L"&#13;"; break;
      case L' ':
        if (text && (i == 0 || i + 1 == value.size() || value[i - 1] == L' '))
          out += L"&nbsp;";
        else
          out += c;
        break;
      default:
        // The other control characters are read only inside quotes, and the two
        // non-characters only without a byte-order mark: references read back everywhere.
        if (c < L' ' || c == 0xFFFE || c == 0xFFFF)
          out += L"&#" + std::to_wstring(unsigned(c)) + L";";
        else
          out += c;
        break;
    }
  }
  return platform::wide_to_utf8(out);
}

namespace {

// The nodes of the list whose names can be written; the others (read from a damaged file, or
// empty) are left out with everything below them, and counted: the file must stay readable.
std::vector<const Node*> writable_nodes(const NodeList& list, int* left_out) {
  std::vector<const Node*> nodes;
  for (const NodePtr& node : list) {
    if (properties::is_writable_xml_name(node->name))
      nodes.push_back(node.get());
    else
      ++*left_out;
  }
  return nodes;
}

// Writes the node and everything below it; names that cannot be written are left out and
// counted, as WritableNodes does.
void write_node(std::string& out, const Node& node, int depth, int* left_out) {
  indent(out, depth);
  out += '<';
  out += node.name;
  const auto writable = [](const Attribute& a) {
    return properties::is_writable_xml_name(a.name());
  };
  const auto written = std::count_if(node.attributes.begin(), node.attributes.end(), writable);
  *left_out += int(node.attributes.size() - size_t(written));
  if (written) {
    out += kLineEnd;
    for (const Attribute& a : node.attributes) {
      if (!writable(a)) continue;
      indent(out, depth + 1);
      out += a.name();
      out += "=\"";
      out += escape_value(a.value(), false);
      out += '"';
      out += kLineEnd;
    }
    indent(out, depth);
  }
  const std::vector<const Node*> children = writable_nodes(node.children, left_out);
  if (children.empty() && node.value.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Node* child : children) {
    out += kLineEnd;
    write_node(out, *child, depth + 1, left_out);
  }
  if (!node.value.empty()) {
    out += kLineEnd;
    indent(out, depth + 1);
    out += escape_value(node.value, true);
  }
  out += kLineEnd;
  indent(out, depth);
  out += "</";
  out += node.name;
  out += '>';
}

}  // namespace

int Attribute::as_int() const {
  const long v = std::wcstol(value_.c_str(), nullptr, 10);
  return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

float Attribute::as_float() const { return float(std::wcstod(value_.c_str(), nullptr)); }

const Attribute* Node::find_attribute(std::string_view attribute_name) const {
  auto it = attributes.find(attribute_name);
  return it == attributes.end() ? nullptr : &*it;
}

Document::Document(const std::string& path) {
  if (!path.empty()) load(path);
}

Document::~Document() { release_last_first(nodes_); }

bool Document::load(const std::string& path) {
  release_last_first(nodes_);
  encoding_ = kEncodingPlain;
  complete_ = false;
  if (path.empty()) return false;
  XmlFileReader reader;
  if (!reader.open(path)) return false;
  if (reader.parser().SelectedReader() == Lark::XMLParser::READER_UTF8)
    encoding_ = kEncodingUtf8Mark;
  Lark::XMLElement element;  // one element serves the whole file
  while (NodePtr node = read_node(reader, nullptr, element)) nodes_.push_back(std::move(node));
  // Elements still open at the end are no error, but the file was not read whole.
  complete_ = reader.damage(true).empty();
  const std::string damage = reader.damage(false);
  if (damage.empty()) return true;
  channel::io_warning().line() << "'" << path << "' cannot be read whole (" << damage
                               << "); what was read before is kept" << std::endl;
  return false;
}

bool Document::save(const std::string& path) const {
  if (path.empty()) return false;
  const std::string disk_path = pak::DiskPath(path);
  vorna::create_directories(disk_path.c_str());
  std::string out;
  if (encoding_ == kEncodingUtf8Mark) out += "\xEF\xBB\xBF";
  out += kDeclaration;
  out += kLineEnd;
  out += kLineEnd;
  int left_out = 0;
  for (const Node* node : writable_nodes(nodes_, &left_out)) write_node(out, *node, 0, &left_out);
  if (left_out)
    channel::io_warning().line() << left_out << " names in '" << path
                                 << "' cannot be written and were left out" << std::endl;
  return properties::write_file_replacing(disk_path, out);
}

NodePtr Document::find_node(std::string_view path) const {
  const NodeList* list = &nodes_;
  NodePtr node;
  for (std::string_view name : path_components(path)) {
    if (name.empty()) return nullptr;
    node = first_named(*list, name);
    if (!node) return nullptr;
    list = &node->children;
  }
  return node;
}

NodePtr Document::create_node(std::string_view path) {
  NodeList* list = &nodes_;
  NodePtr node;
  for (std::string_view name : path_components(path)) {
    if (name.empty()) continue;
    node = first_named(*list, name);
    if (!node) {
      node = boost::make_shared<Node>();
      node->name = std::string(name);
      list->push_back(node);
    }
    list = &node->children;
  }
  return node;
}

bool Document::get_attribute(std::string_view path, std::string_view attribute_name,
                             std::wstring& value) const {
  const NodePtr node = find_node(path);
  const Attribute* a = node ? node->find_attribute(attribute_name) : nullptr;
  if (!a) return false;
  value = a->value();
  return true;
}

void Document::set_attribute(std::string_view path, const std::string& attribute_name,
                             const std::wstring& value) {
  if (const NodePtr node = create_node(path)) node->attributes.emplace(attribute_name, value);
}

}  // namespace vorna::tindra::xml
