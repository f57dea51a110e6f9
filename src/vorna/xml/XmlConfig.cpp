#include "vorna/xml/XmlConfig.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "lark/data/XMLParser.h"
#include "platform/Text.h"
#include "vorna/Log.h"
#include "vorna/xml/Document.h"
#include "vorna/xml/FileSafety.h"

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

}  // namespace

bool XmlConfig::load(const std::string& path) {
  table_.clear();
  recovered_ = false;
  Lark::XMLParser parser;
  if (!parser.OpenFile(path)) return false;
  Lark::XMLElement e;
  while (parser.NextElement(&e)) {
    if (e.mKind != Lark::XMLElement::KIND_START || e.mAttributes.empty()) continue;
    const std::string node_path = without_first_component(platform::wide_to_utf8(e.mPath) + "/" +
                                                          platform::wide_to_utf8(e.mValue));
    std::vector<Entry>& entries = table_[node_path];
    for (const auto& [name, value] : e.mAttributes)
      entries.push_back(
          {platform::wide_to_utf8(name), ConfigAttribute(platform::wide_to_utf8(value))});
  }
  if (parser.Failed()) {
    set_aside_damaged_file(path);
    recovered_ = true;
  }
  return true;
}

bool XmlConfig::save(const std::string& path) const {
  xml::Document doc;
  const xml::NodePtr root = doc.create_node("root");
  int left_out = 0;
  for (const auto& [node_path, entries] : table_) {
    bool writable = true;
    for (size_t start = 0; writable && !node_path.empty();) {
      const size_t slash = node_path.find('/', start);
      writable = is_writable_xml_name(std::string_view(node_path).substr(
          start, slash == std::string::npos ? slash : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    xml::AttributeSet attributes;
    for (const Entry& entry : entries) {
      if (writable && is_writable_xml_name(entry.name))
        attributes.emplace(entry.name, platform::utf8_to_wide(entry.value.text()));
      else
        ++left_out;
    }
    if (attributes.empty()) continue;  // an element without attributes would read as nothing
    const xml::NodePtr node = node_path.empty() ? root : doc.create_node("root/" + node_path);
    node->attributes.merge(attributes);
  }
  if (left_out)
    config_warning().line() << left_out << " keys of '" << path
                            << "' cannot be written and were left out" << std::endl;
  return doc.save(path);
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
  Lark::XMLParser parser;
  if (!parser.OpenFile(path)) return false;
  // Element path (unnumbered) -> the count of elements of that path met so far.
  std::map<std::string, int, std::less<>> counters;
  Lark::XMLElement e;
  while (parser.NextElement(&e)) {
    if (e.mKind == Lark::XMLElement::KIND_END) {
      // Numbering restarts inside the next element of the closed element's path.
      const std::string inside = platform::wide_to_utf8(e.mPath) + "/";
      for (auto it = counters.lower_bound(inside);
           it != counters.end() && it->first.compare(0, inside.size(), inside) == 0;)
        it = counters.erase(it);
      continue;
    }
    if (e.mKind != Lark::XMLElement::KIND_START || e.mAttributes.empty()) continue;
    const std::string element_path =
        platform::wide_to_utf8(e.mPath) + "/" + platform::wide_to_utf8(e.mValue);
    if (element_path.back() == '.') ++counters[element_path];
    std::string numbered;
    for (size_t start = 0;;) {
      const size_t slash = element_path.find('/', start);
      const size_t end = slash == std::string::npos ? element_path.size() : slash;
      numbered.append(element_path, start, end - start);
      if (const auto counter = counters.find(std::string_view(element_path).substr(0, end));
          counter != counters.end()) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05d", counter->second);
        numbered += digits;
      }
      if (slash == std::string::npos) break;
      numbered += '/';
      start = slash + 1;
    }
    numbered += "/@";
    for (const auto& [name, value] : e.mAttributes)
      table_[without_first_component(numbered + platform::wide_to_utf8(name))] =
          ConfigAttribute(platform::wide_to_utf8(value));
  }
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
