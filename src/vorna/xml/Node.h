#pragma once
// The nodes of an XML document: a name, a text, attributes ordered by name and child nodes.
// Names are narrow (UTF-8); values and texts are wide.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace vorna::tindra::xml {

class Attribute {
 public:
  explicit Attribute(std::string name) : name_(std::move(name)) {}
  Attribute(std::string name, std::wstring value)
      : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const { return name_; }
  const std::wstring& value() const { return value_; }
  const wchar_t* c_str() const { return value_.c_str(); }

  // The leading decimal integer after optional whitespace and sign; 0 when there is none.
  // Values beyond the int range are clamped.
  int as_int() const;
  // The leading decimal number, as the C library's wide conversion reads it; 0 when none.
  float as_float() const;
  // True only for the exact text "true".
  bool as_bool() const { return value_ == L"true"; }

 private:
  std::string name_;
  std::wstring value_;
};

// Orders attributes by the bytes of their names; also compares with a bare name.
struct AttributeLess {
  using is_transparent = void;  // NOLINT(readability-identifier-naming): the standard's name
  bool operator()(const Attribute& a, const Attribute& b) const { return a.name() < b.name(); }
  bool operator()(const Attribute& a, std::string_view b) const { return a.name() < b; }
  bool operator()(std::string_view a, const Attribute& b) const { return a < b.name(); }
};

using AttributeSet = std::set<Attribute, AttributeLess>;

class Node;
using NodePtr = boost::shared_ptr<Node>;
using NodeList = std::vector<NodePtr>;

class Node {
 public:
  Node() = default;

  // The attribute of that name, or null.
  const Attribute* find_attribute(std::string_view attribute_name) const;

  std::string name;
  std::wstring value;  // the node's text; empty when it has none
  AttributeSet attributes;
  NodeList children;  // in document order
};

}  // namespace vorna::tindra::xml
