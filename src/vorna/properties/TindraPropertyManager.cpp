#include "vorna/properties/TindraPropertyManager.h"

#include <cstdio>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/data/PakFormat.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "vorna/Log.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/xml/Document.h"
#include "vorna/xml/FileSafety.h"
#include "vorna/xml/XmlFileReader.h"

namespace vorna::tindra {
namespace {

using properties::Properties;
using properties::Property;

LogChannel& properties_warning() {
  static LogChannel channel("vorna.properties", kLogWarning, 0);
  return channel;
}

LogChannel& properties_error() {
  static LogChannel channel("vorna.properties", kLogError, 0);
  return channel;
}

// One element of the file being written: a path segment, the node at that path (if any) and
// the segments below it in byte order.
struct SaveEntry {
  const Properties* node = nullptr;
  std::map<std::string, std::unique_ptr<SaveEntry>> children;
};

// The element name of a segment: a number that the loader appended is dropped again.
std::string element_name(const std::string& segment, const std::string& path,
                         const std::set<std::string, std::less<>>& numbered) {
  if (!numbered.count(path)) return segment;
  size_t end = segment.size();
  while (end > 0 && segment[end - 1] >= '0' && segment[end - 1] <= '9') --end;
  return segment.substr(0, end);
}

// Turns the entries into document nodes; an entry with an empty segment is not written, nor is
// anything below it, and an element with neither attributes nor elements below it is left out.
// Names that cannot be written (read from a damaged file) are left out and counted.
void add_elements(const std::map<std::string, std::unique_ptr<SaveEntry>>& entries,
                  const std::string& parent_path,
                  const std::set<std::string, std::less<>>& numbered, xml::NodeList& out,
                  int* left_out) {
  for (const auto& [segment, entry] : entries) {
    if (segment.empty()) continue;
    const std::string path = parent_path.empty() ? segment : parent_path + "/" + segment;
    auto element = boost::make_shared<xml::Node>();
    element->name = element_name(segment, path, numbered);
    if (!properties::is_writable_xml_name(element->name)) {
      ++*left_out;
      continue;
    }
    if (entry->node) {
      for (const Property* p : entry->node->property_list()) {
        if (p->is_suppressed() || p->follows_live_source()) continue;
        if (properties::is_writable_xml_name(p->name()))
          element->attributes.emplace(p->name(), platform::utf8_to_wide(p->value()));
        else
          ++*left_out;
      }
    }
    add_elements(entry->children, path, numbered, element->children, left_out);
    if (!element->attributes.empty() || !element->children.empty())
      out.push_back(std::move(element));
  }
}

PropertyManagerRegistry*& installed_manager_registry() {
  static PropertyManagerRegistry* registry = nullptr;
  return registry;
}

}  // namespace

TindraPropertyManager::~TindraPropertyManager() {
  if (saved_) save_if_modified();
  // A failed save has been reported; the base must not write its own form over the file.
  set_modified(false);
}

bool TindraPropertyManager::read_file(const char* file_name) {
  numbered_.clear();
  XmlFileReader reader;
  if (!reader.open(file_name)) return true;
  std::map<std::string, int, std::less<>> counters;  // path -> elements of it met so far
  std::vector<std::string> open;                     // paths of the open elements
  Lark::XMLElement e;
  while (reader.next(&e)) {
    if (e.mKind == Lark::XMLElement::KIND_END) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (e.mKind != Lark::XMLElement::KIND_START) continue;
    const std::string name = platform::wide_to_utf8(e.mValue);
    std::string path = open.empty() ? name : open.back() + "/" + name;
    if (!path.empty() && path.back() == '.') {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%05d", ++counters[path]);
      path += digits;
      numbered_.insert(path);
    }
    if (!e.mAttributes.empty() && !find_properties(path)) {
      Properties* node = create_properties(path);
      for (const auto& [attribute, value] : e.mAttributes)
        node->add_property(boost::make_shared<Property>(platform::wide_to_utf8(attribute),
                                                        platform::wide_to_utf8(value)));
    }
    open.push_back(std::move(path));
  }
  // The file is written back from the tree: one that was not read whole is kept aside.
  const std::string damage = reader.damage(true);
  if (damage.empty()) return true;
  properties::set_aside_damaged_file(file_name, damage);
  return false;
}

bool TindraPropertyManager::write_file(const char* file_name) {
  SaveEntry root;
  for (const auto& [path, node] : nodes()) {
    if (node->is_transient() || node->property_list().empty()) continue;
    SaveEntry* entry = &root;
    for (size_t start = 0;;) {
      const size_t slash = path.find('/', start);
      std::unique_ptr<SaveEntry>& child =
          entry->children[path.substr(start, slash == std::string::npos ? slash : slash - start)];
      if (!child) child = std::make_unique<SaveEntry>();
      entry = child.get();
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    entry->node = node.get();
  }
  xml::Document doc;
  int left_out = 0;
  add_elements(root.children, std::string(), numbered_, doc.nodes(), &left_out);
  if (left_out)
    properties_warning().line() << left_out << " names in the properties of '" << file_name
                                << "' cannot be written and were left out" << std::endl;

  // The new file is complete beside the old one before the old one is kept as the backup and
  // replaced, so a failure at any step leaves the file and its backup as they were.
  const std::string disk_path = pak::DiskPath(file_name);
  const std::string written = disk_path + ".new";
  if (doc.save(written)) {
    properties::back_up_file(disk_path);
    if (platform::move_file(written, disk_path, true)) return true;
    channel::io_error().line() << "'" << written << "' cannot replace '" << file_name
                               << "': " << platform::error_text(platform::last_error())
                               << std::endl;
    platform::delete_file(written);
  }
  properties_error().line() << "Properties was not saved: " << file_name << std::endl;
  platform::MessageBoxRequest box;
  box.caption = "Error";
  box.text = std::string("Properties was not saved: ") + file_name;
  box.icon = platform::MessageIcon::information;
  platform::show_message_box(box);
  return false;
}

PropertyManagerRegistry::~PropertyManagerRegistry() {
  // One at a time, so that a manager's save sees the registry as it was.
  while (!managers_.empty()) managers_.erase(managers_.begin());
}

TindraPropertyManager* PropertyManagerRegistry::add(const std::string& id,
                                                    const std::string& file_name) {
  // The manager held before saves first, so the new one reads what it wrote.
  remove(id);
  auto manager = std::make_unique<TindraPropertyManager>();
  manager->load(file_name);
  TindraPropertyManager* raw = manager.get();
  managers_.emplace(id, std::move(manager));
  return raw;
}

TindraPropertyManager* PropertyManagerRegistry::find(std::string_view id) const {
  const auto it = managers_.find(id);
  return it == managers_.end() ? nullptr : it->second.get();
}

void PropertyManagerRegistry::managers(std::vector<properties::PropertyManager*>& out) const {
  for (const auto& [id, manager] : managers_) out.push_back(manager.get());
}

void PropertyManagerRegistry::remove(const std::string& id) {
  const auto it = managers_.find(id);
  if (it == managers_.end()) return;
  const std::unique_ptr<TindraPropertyManager> manager = std::move(it->second);
  managers_.erase(it);
}

void set_property_manager_registry(PropertyManagerRegistry* registry) {
  installed_manager_registry() = registry;
}

PropertyManagerRegistry* property_manager_registry() { return installed_manager_registry(); }

TindraPropertyManager* property_manager(std::string_view id) {
  PropertyManagerRegistry* registry = installed_manager_registry();
  return registry ? registry->find(id) : nullptr;
}

TindraPropertyManager* common_property_manager() {
  return property_manager(kCommonPropertyManagerId);
}

TindraPropertyManager* lang_property_manager() { return property_manager(kLangPropertyManagerId); }

TindraPropertyManager* standard_property_manager(bool common) {
  return common ? common_property_manager() : lang_property_manager();
}

void move_property(const std::string& path, const std::string& name, bool into_common) {
  TindraPropertyManager* source = standard_property_manager(!into_common);
  TindraPropertyManager* target = standard_property_manager(into_common);
  if (!source || !target || source == target) return;
  Properties* node = source->find_properties(path);
  if (!node) return;
  const Property* p = node->find_property(name);
  if (!p) return;
  const std::string value = p->value();
  node->erase_property(name);
  if (node->property_list().empty()) source->remove_properties(path);
  Properties* target_node = target->find_properties(path);
  if (!target_node) target_node = target->create_properties(path);
  if (!target_node->find_property(name))
    target_node->add_property(boost::make_shared<Property>(name, value));
}

}  // namespace vorna::tindra
