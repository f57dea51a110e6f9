#pragma once
// Helpers of the property tests: a manager without a file form, a listener and an updater that
// record what they are told.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/PropertyManager.h"

namespace property_testing {

// A manager whose "file" is a function that fills the tree.
class MemoryManager : public vorna::properties::PropertyManager {
 public:
  // Nothing is written at the end (the base would write its binary form).
  ~MemoryManager() override { set_modified(false); }

  bool read_file(const char* file_name) override {
    if (fill) fill(*this, file_name);
    return true;
  }
  bool write_file(const char* file_name) override {
    written.push_back(file_name);
    return write_succeeds;
  }

  // Adds a node with properties ("name", "value" pairs).
  vorna::properties::Properties* node(
      const std::string& path,
      const std::vector<std::pair<std::string, std::string>>& properties = {}) {
    vorna::properties::Properties* n = find_properties(path);
    if (!n) n = create_properties(path);
    for (const auto& [name, value] : properties)
      n->add_property(boost::make_shared<vorna::properties::Property>(name, value));
    return n;
  }

  std::function<void(MemoryManager&, const std::string&)> fill;
  std::vector<std::string> written;
  bool write_succeeds = true;
};

// Records every event as one line.
class EventLog : public vorna::properties::PropertyManagerEvents {
 public:
  void on_properties_added(vorna::properties::Properties* node) override {
    lines.push_back("added " + node->name());
  }
  void on_property_changed(vorna::properties::Property* p) override {
    lines.push_back("changed " + (p->node() ? p->node()->name() : std::string("?")) + "/" +
                    p->name() + "=" + p->value());
  }
  void on_holder_added(vorna::properties::PropertyHolder* h) override {
    lines.push_back("holder+ " + h->path());
  }
  void on_holder_removed(vorna::properties::PropertyHolder* h) override {
    lines.push_back("holder- " + h->path());
  }
  std::vector<std::string> lines;
};

// An updater that appends its tag and every text it receives to a shared list.
class Recorder : public vorna::properties::PropertyValueUpdaterBase {
 public:
  Recorder(std::shared_ptr<std::vector<std::string>> out, std::string tag)
      : out_(std::move(out)), tag_(std::move(tag)) {}
  void update(const std::string& text) override { out_->push_back(tag_ + "=" + text); }

 private:
  std::shared_ptr<std::vector<std::string>> out_;
  std::string tag_;
};

using Calls = std::shared_ptr<std::vector<std::string>>;
inline Calls calls() { return std::make_shared<std::vector<std::string>>(); }
inline vorna::properties::UpdaterPtr recorder(const Calls& out, const std::string& tag) {
  return boost::make_shared<Recorder>(out, tag);
}

}  // namespace property_testing
