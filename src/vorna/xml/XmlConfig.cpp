#include "vorna/xml/XmlConfig.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "lark/data/PakFormat.h"
#include "platform/Text.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/xml/Document.h"
#include "vorna/xml/FileSafety.h"
#include "vorna/xml/XmlFileReader.h"

namespace vorna::tindra {
namespace {

LogChannel& config_warning() {
  static LogChannel channel("vorna.config", kLogWarning, 0);
  return channel;
}

// A key "a/b/@c" is the node path "a/b" and the attribute "c": the attribute is what follows
// the last '@', the node path what comes before the '/' in front of it.
struct SplitKey {
  std::string_view path;
  std::string_view name;
};

SplitKey split_key(std::string_view key) {
  const size_t at = key.rfind('@');
  if (at == std::string_view::npos) return {std::string_view(), key};
  return {key.substr(0, at == 0 ? 0 : at - 1), key.substr(at + 1)};
}

// Everything up to and including the first '/' removed (the file's root element).
std::string without_first_component(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void log_unconvertible(std::string_view key, const ConfigAttribute& value, const char* kind) {
  config_warning().line() << "'" << key << "' holds \"" << value.text() << "\", which is not "
                          << kind << "; the default is used" << std::endl;
}

// One element of a configuration file being written: the first entry of each attribute name at
// its node path, and the elements inside it in the order their paths were met.
struct ConfigElement {
  std::string name;
  std::vector<const XmlConfig::Entry*> entries;
  std::vector<std::unique_ptr<ConfigElement>> children;

  ConfigElement& child(std::string_view child_name) {
    for (const auto& c : children)
      if (c->name == child_name) return *c;
    children.push_back(std::make_unique<ConfigElement>());
    children.back()->name = std::string(child_name);
    return *children.back();
  }
};

// One line per attribute at the depth's indentation, the last one ending with the tag's end.
void write_entries(std::string& out, const ConfigElement& element, int depth, const char* end) {
  for (size_t i = 0; i < element.entries.size(); ++i) {
    const XmlConfig::Entry& entry = *element.entries[i];
    out += "\r\n";
    out.append(size_t(depth) * 2, ' ');
    out += entry.name;
    out += "=\"";
    out += xml::escape_value(platform::utf8_to_wide(entry.value.text()), false);
    out += '"';
  }
  out += end;
  out += "\r\n";
}

// "  <app" and a line per attribute, the last ending with "/>"; an element with elements inside
// closes with its end tag on a line of its own.
void write_element(std::string& out, const ConfigElement& element, int depth) {
  out.append(size_t(depth) * 2, ' ');
  out += '<';
  out += element.name;
  if (element.children.empty()) {
    write_entries(out, element, depth + 1, "/>");
    return;
  }
  if (element.entries.empty())
    out += ">\r\n";
  else
    write_entries(out, element, depth + 1, ">");
  for (const auto& child : element.children) write_element(out, *child, depth + 1);
  out.append(size_t(depth) * 2, ' ');
  out += "</";
  out += element.name;
  out += ">\r\n";
}

}  // namespace

bool XmlConfig::load(const std::string& path) {
  table_.clear();
  recovered_ = false;
  XmlFileReader reader;
  if (!reader.open(path)) return false;
  Lark::XMLElement e;
  while (reader.next(&e)) {
    if (e.mKind != Lark::XMLElement::KIND_START || e.mAttributes.empty()) continue;
    const std::string node_path = without_first_component(platform::wide_to_utf8(e.mPath) + "/" +
                                                          platform::wide_to_utf8(e.mValue));
    std::vector<Entry>& entries = table_[node_path];
    for (const auto& [name, value] : e.mAttributes)
      entries.push_back(
          {platform::wide_to_utf8(name), ConfigAttribute(platform::wide_to_utf8(value))});
  }
  // The file is written back from the table: one that was not read whole is kept aside.
  if (const std::string damage = reader.damage(true); !damage.empty()) {
    properties::set_aside_damaged_file(path, damage);
    recovered_ = true;
  }
  return true;
}

bool XmlConfig::save(const std::string& path) const {
  // The node paths as a tree under the root, so that "a/b" is written as b inside a.
  ConfigElement root;
  int left_out = 0;
  for (const auto& [node_path, entries] : table_) {
    std::vector<std::string_view> names;
    for (size_t start = 0; !node_path.empty();) {
      const size_t slash = node_path.find('/', start);
      names.push_back(std::string_view(node_path).substr(
          start, slash == std::string::npos ? slash : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    const bool writable = std::all_of(names.begin(), names.end(), properties::is_writable_xml_name);
    ConfigElement* element = nullptr;
    for (const Entry& entry : entries) {
      if (!writable || !properties::is_writable_xml_name(entry.name)) {
        ++left_out;
        continue;
      }
      if (!element) {
        element = &root;
        for (std::string_view name : names) element = &element->child(name);
      }
      if (std::none_of(element->entries.begin(), element->entries.end(),
                       [&](const Entry* e) { return e->name == entry.name; }))
        element->entries.push_back(&entry);  // a lookup finds the first entry of a name
    }
  }
  if (left_out)
    config_warning().line() << left_out << " keys of '" << path
                            << "' cannot be written and were left out" << std::endl;

  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root";
  if (root.entries.empty())
    out += ">\r\n";
  else
    write_entries(out, root, 1, ">");
  for (const auto& child : root.children) write_element(out, *child, 1);
  out += "</root>\r\n";
  const std::string disk_path = pak::DiskPath(path);
  vorna::create_directories(disk_path.c_str());
  return properties::write_file_replacing(disk_path, out);
}

const ConfigAttribute* XmlConfig::find_attribute(std::string_view key) const {
  const SplitKey split = split_key(key);
  const auto node = table_.find(split.path);
  if (node == table_.end()) return nullptr;
  for (const Entry& entry : node->second)
    if (entry.name == split.name) return &entry.value;
  return nullptr;
}

ConfigAttribute* XmlConfig::find_or_null(std::string_view key) {
  return const_cast<ConfigAttribute*>(std::as_const(*this).find_attribute(key));
}

void XmlConfig::append(std::string_view key, const ConfigAttribute& value) {
  const SplitKey split = split_key(key);
  auto node = table_.find(split.path);
  if (node == table_.end())
    node = table_.emplace(std::string(split.path), std::vector<Entry>()).first;
  node->second.push_back({std::string(split.name), value});
}

bool XmlConfig::get_bool(std::string_view key) const {
  const ConfigAttribute* value = find_attribute(key);
  return value && bool(*value);
}

int XmlConfig::get_int(std::string_view key, int default_value) const {
  const ConfigAttribute* value = find_attribute(key);
  if (!value) return default_value;
  if (const std::optional<int> number = value->to_int()) return *number;
  log_unconvertible(key, *value, "an integer");
  return default_value;
}

float XmlConfig::get_float(std::string_view key, float default_value) const {
  const ConfigAttribute* value = find_attribute(key);
  if (!value) return default_value;
  if (const std::optional<float> number = value->to_float()) return *number;
  log_unconvertible(key, *value, "a number");
  return default_value;
}

void XmlConfig::set_bool(std::string_view key, bool value) {
  if (ConfigAttribute* present = find_or_null(key))
    *present = value ? "1" : "0";
  else
    append(key, ConfigAttribute() = value);
}

void XmlConfig::set_int(std::string_view key, int value) {
  if (ConfigAttribute* present = find_or_null(key))
    *present = value;
  else
    append(key, ConfigAttribute() = value);
}

void XmlConfig::set_float(std::string_view key, float value) {
  if (ConfigAttribute* present = find_or_null(key))
    *present = value;
  else
    append(key, ConfigAttribute() = value);
}

void XmlConfig::register_value(BasicConfigValue* value) { values_.push_back(value); }

void XmlConfig::unregister_value(BasicConfigValue* value) {
  values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
}

bool XmlConfig::load_values() {
  bool changed = recovered_;
  for (BasicConfigValue* value : values_) changed = value->load() || changed;
  return changed;
}

XmlConfig& app_config() {
  static XmlConfig table;
  return table;
}

XmlConfig& user_config() {
  static XmlConfig table;
  return table;
}

bool XmlKeyTable::load(const std::string& path) {
  table_.clear();
  loaded_ = false;
  XmlFileReader reader;
  if (!reader.open(path)) return false;
  // One frame per open element, and one for the top: the element's numbered path, and the
  // count of elements of each name met inside it so far (the numbers of its numbered
  // children, which restart when it closes).
  struct Frame {
    std::string numbered;
    std::map<std::wstring, int, std::less<>> counters;
  };
  std::vector<Frame> open(1);
  Lark::XMLElement e;
  while (reader.next(&e)) {
    if (e.mKind == Lark::XMLElement::KIND_END) {
      if (open.size() > 1) open.pop_back();
      continue;
    }
    if (e.mKind != Lark::XMLElement::KIND_START) continue;
    Frame& parent = open.back();
    // Only elements with attributes count; the others are not even numbered.
    std::string segment = platform::wide_to_utf8(e.mValue);
    if (!e.mValue.empty() && e.mValue.back() == L'.' && !e.mAttributes.empty())
      ++parent.counters[e.mValue];
    if (const auto counter = parent.counters.find(e.mValue); counter != parent.counters.end()) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%05d", counter->second);
      segment += digits;
    }
    if (!e.mAttributes.empty()) {
      const std::string prefix = without_first_component(parent.numbered + "/" + segment + "/@");
      for (const auto& [name, value] : e.mAttributes)
        table_[prefix + platform::wide_to_utf8(name)] =
            ConfigAttribute(platform::wide_to_utf8(value));
    }
    Frame frame;
    frame.numbered = open.size() > 1 ? parent.numbered + "/" + segment : segment;
    open.push_back(std::move(frame));
  }
  // A data file is only read: what was read before the damage is used.
  if (const std::string damage = reader.damage(false); !damage.empty())
    config_warning().line() << "'" << path << "' cannot be read whole (" << damage
                            << "); what was read before is used" << std::endl;
  loaded_ = true;
  return true;
}

std::string XmlKeyTable::get_string(std::string_view key, const std::string& default_value) const {
  const auto it = table_.find(key);
  return it == table_.end() ? default_value : it->second.text();
}

int XmlKeyTable::get_int(std::string_view key, int default_value) const {
  const auto it = table_.find(key);
  return it == table_.end() ? default_value : int(it->second);
}

}  // namespace vorna::tindra
