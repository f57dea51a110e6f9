#pragma once
// Small stored classes shared by the stream tests and the object-stream fuzz target: a leaf
// with an int and a text, and a node with children, a shared leaf and a table of tags.
#include <map>
#include <string>
#include <vector>

#include "vorna/AbstractFactory.h"
#include "vorna/Ptr.h"
#include "vorna/stream.h"
#include "vorna/stream_operators.h"

namespace stream_test {

// The message of the vorna::io::Failure that a call raises, or "" when it raises none.
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const vorna::io::Failure& e) {
    return e.what();
  }
  return "";
}

struct Leaf : vorna::io::Object {
  static constexpr const char kTypeName[] = "class stream_test::Leaf";

  Leaf() = default;
  explicit Leaf(int v, std::string l = "") : value(v), label(std::move(l)) {}

  void save(vorna::io::OStream& out) const override { out << value << label; }
  void load(vorna::io::IStream& in) override { in >> value >> label; }

  int value = 0;
  std::string label;
};

struct Node : vorna::io::Object {
  static constexpr const char kTypeName[] = "class stream_test::Node";

  void save(vorna::io::OStream& out) const override {
    out << version << value << name << children << leaf << tags;
  }
  void load(vorna::io::IStream& in) override {
    in >> version >> value >> name >> children >> leaf >> tags;
  }

  int version = 1;
  int value = 0;
  std::string name;
  std::vector<vorna::Ptr<Node>> children;
  vorna::Ptr<Leaf> leaf;
  std::map<std::string, int> tags;
};

inline vorna::Factory<Leaf> leaf_factory;
inline vorna::Factory<Node> node_factory;

}  // namespace stream_test
