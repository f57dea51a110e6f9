/*
 * Serves values, texts and resources for two process-wide skins. The main skin uses the language
 * manager, the resource manifests, the skin XML and the language texts. The properties skin uses
 * the common manager and the properties XML only. A value read looks first in the property tree
 * (the holder's node, then the nodes below it), then in a flat map built from the skin XML, and
 * registers what it found as a property so later reads and the editor see it. An optional recorder
 * notes each read. Images, frame data and 3-D animations are cached per skin under separate
 * recursive locks. A Settings singleton holds the paths, which must be set before create_skin, and
 * the two skin instances.
 */
#include "vorna/tindra/gui/Skin.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/data/PakInterface.h"
#include "lark/data/XMLParser.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/Image.h"
#include "platform/File.h"
#include "vorna/Exception.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/Profiler.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/LoadAnimation.h"
#include "vorna/tindra/base/PathManager.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/xml/ToolkitConfig.h"

namespace vorna::tindra {

namespace {

// Process-wide configuration and the two skin instances. resources_path and data_root have
// defaults; the other paths start empty.
struct Settings {
  std::string skin_path;
  std::string properties_path;
  std::string language_text_path;
  std::string resources_path = "properties/resources.xml";
  std::string extra_resources_path;
  std::string data_root = "data/";
  math::Dimensions2<int> screen{0, 0};
  bool resources_on_demand = false;
  std::unique_ptr<Skin> skin;
  std::unique_ptr<Skin> properties_skin;
  KeyReadRecorder* key_reads = nullptr;
};

Settings& settings() {
  static Settings s;
  return s;
}

// Without an installed recorder, reads are not recorded.
void report_read(KeyReadRecorder::Kind kind, const std::string& key, bool found) {
  if (KeyReadRecorder* recorder = settings().key_reads) recorder->on_read(kind, key, found);
}

// The caches of both skins and group loading.
std::recursive_mutex& image_cache_lock() {
  static std::recursive_mutex m;
  return m;
}
std::recursive_mutex& frame_data_cache_lock() {
  static std::recursive_mutex m;
  return m;
}
std::recursive_mutex& group_loading_lock() {
  static std::recursive_mutex m;
  return m;
}
std::recursive_mutex& animation_cache_lock() {
  static std::recursive_mutex m;
  return m;
}

// The animation loader's mode that reports nothing about missing textures.
constexpr int kSilentAnimationLoad = 2;

// In the archive when the process has one (which also looks at the disk), else on the disk.
bool resource_file_exists(const std::string& path) {
  // An empty path counts as missing before the archive or the disk is asked.
  if (path.empty()) return false;
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Exists(path);
  return platform::path_exists(path);
}

// The frame-data file of an image path, or null when it is missing or damaged.
boost::shared_ptr<AnimationData> frame_data_file(const std::string& image_path) {
  // A missing or damaged frame-data file gives null, and callers then fall back to regular data
  // built from the image.
  auto file = boost::shared_ptr<AnimationOptimizedData>(new AnimationOptimizedData);
  if (!file->load(animation_data_path(image_path))) return nullptr;
  return file;
}

std::string narrow(const std::wstring& text) {
  std::string out;
  to_narrow(text.c_str(), int(text.size()), out);
  return out;
}

std::wstring widen(const std::string& text) {
  std::wstring out;
  to_wide(text.c_str(), int(text.size()), out);
  return out;
}

// Changes only A to Z, so "TRUE" and "True" both become "true" and other bytes stay as they are.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// Up to `most` integers read with stream extraction, each followed by one separator character
// of any kind; answers how many were read.
int skin_numbers(const std::string& text, int* out, int most) {
  // "10;20" reads 10 and 20 and answers 2, and "10; 20" does the same because extraction skips the
  // space. "10" answers 1.
  std::istringstream in(text);
  int count = 0;
  while (count < most) {
    int value = 0;
    if (!(in >> value)) break;
    out[count++] = value;
    char separator = 0;
    in >> separator;
  }
  return count;
}

// Exactly two integers give the pair; anything else (0, 0).
std::pair<int, int> skin_pair(const std::string& text) {
  // Up to three numbers are read so that "1;2;3" is rejected rather than cut down to (1, 2). "1;2"
  // gives (1, 2), and "7" gives (0, 0).
  int n[3] = {};
  return skin_numbers(text, n, 3) == 2 ? std::make_pair(n[0], n[1]) : std::make_pair(0, 0);
}

Lark::Color skin_color(const std::string& text) {
  // Fewer than three numbers give opaque black. "255;0;0" gives alpha 255, and "255;0;0;128" gives
  // alpha 128.
  int n[5] = {};
  const int count = skin_numbers(text, n, 5);
  if (count < 3) return Lark::Color(0, 0, 0, 255);
  return Lark::Color(n[0], n[1], n[2], count > 3 ? n[3] : 255);
}

// The whole text as one decimal number.
bool strict_float(const std::string& text, float& out) {
  // A character filter runs first, then strtof must use the whole text. "1.5" passes; " 2" fails
  // the filter; "1e" passes the filter but strtof stops after "1", so it fails.
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
        c != 'e' && c != 'E')
      return false;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  out = value;
  return true;
}

// Always throws through raise_runtime_error; callers do not continue after it.
[[noreturn]] void report_cast_error(const std::string& path, const std::string& name) {
  const std::string message =
      "Attempt to read incorrect value of parameter '" + name + "' on a path '" + path + "'";
  raise_runtime_error(VORNA_SOURCE_POSITION_IN("report_cast_error"), message.c_str());
}

// The node part and attribute part of a key path ("a/b/@c" gives "a/b" and "c").
bool split_key(const std::string& key_path, std::string& node, std::string& name) {
  // "a/b/@c" gives "a/b" and "c". A key without "/@" is all node, with an empty name and a false
  // answer.
  const size_t at = key_path.rfind("/@");
  if (at == std::string::npos) {
    node = key_path;
    name.clear();
    return false;
  }
  node = key_path.substr(0, at);
  name = key_path.substr(at + 2);
  return true;
}

// The path's segments, compared one by one, give the nodes below a path in depth-first order
// ("a/b" and all below it before "a/b-c").
std::vector<std::string_view> path_segments(std::string_view path) {
  // Splitting matters for order: as whole strings "a/b-c" comes before "a/b/x" because '-' is
  // below '/'. As segments, {"a", "b", "x"} comes before {"a", "b-c"} because "b" is a prefix of
  // "b-c".
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t slash = path.find('/', start);
    out.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

// The property a value read finds: the holder's node's own (or its bases'), else the first of
// its child nodes, depth first, that holds it.
const properties::Property* property_in(const TindraPropertyHolder& holder,
                                        const std::string& name) {
  // Scans the manager's sorted nodes from the first one named "<node>/" until the prefix stops
  // matching. Among the child nodes that own the property, the smallest segment list wins. With
  // "a/b-c" and "a/b/x" both owning it, "a/b-c" is met first but "a/b/x" replaces it.
  const properties::Properties* node = holder.properties();
  if (!node) return nullptr;
  if (const properties::Property* own = node->find_property(name)) return own;
  const properties::PropertyManager* manager = holder.manager();
  if (!manager) return nullptr;
  const std::string prefix = node->name() + "/";
  const properties::Property* found = nullptr;
  std::vector<std::string_view> found_at;
  const auto& nodes = manager->nodes();
  for (auto it = nodes.lower_bound(prefix); it != nodes.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const properties::Property* p = it->second->own_property(name);
    if (!p) continue;
    std::vector<std::string_view> at = path_segments(it->first);
    // Keeps the earlier match unless the new one is strictly earlier by segments.
    if (found && !(at < found_at)) continue;
    found = p;
    found_at = std::move(at);
  }
  return found;
}

template <class Text>
Text substitute_text(Text text, const std::map<Text, Text>& substitutions) {
  // Placeholders are applied in map order, each everywhere in the text. The search resumes after
  // the inserted replacement, so a replacement that contains its own placeholder does not loop. An
  // empty placeholder is skipped because it would match at every position.
  for (const auto& [placeholder, replacement] : substitutions) {
    if (placeholder.empty()) continue;
    size_t at = 0;
    while ((at = text.find(placeholder, at)) != Text::npos) {
      text.replace(at, placeholder.size(), replacement);
      at += replacement.size();
    }
  }
  return text;
}

}  // namespace

std::string substitute(std::string text, const Substitutions& substitutions) {
  return substitute_text(std::move(text), substitutions);
}

std::wstring substitute(std::wstring text, const WideSubstitutions& substitutions) {
  return substitute_text(std::move(text), substitutions);
}

// ("properties/resources.xml", "de") gives "properties/resources_de.xml". A dot only in a
// directory name, as in "dir.v/res", appends instead and gives "dir.v/res_de".
std::string language_manifest_path(const std::string& path, const std::string& language) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + "_" + language;
  return path.substr(0, dot) + "_" + language + path.substr(dot);
}

// ---- the skin ----

Skin::Skin(SkinResources* resources, bool common)
    : common_(common), language_(vorna::tindra::language()), resources_(resources) {
  // The properties skin reads only the properties XML, with no manifests and no texts. The main
  // skin reads the base manifest, then either the extra manifest or the language-specific one
  // (never both), then the skin XML and the language texts.
  if (common) {
    load(settings().properties_path, std::string());
    return;
  }
  if (resources_) {
    resources_->ReadManifest(settings().resources_path);
    if (!settings().extra_resources_path.empty())
      resources_->ReadManifest(settings().extra_resources_path);
    else
      resources_->ReadManifest(language_manifest_path(settings().resources_path, language_));
  }
  load(settings().skin_path, settings().language_text_path);
}

Skin::~Skin() = default;

// Flattens the skin XML into skin_map_. An attribute's key joins the element's path, its value and
// "/@" with the attribute name, and a text element is stored under its path. A file that cannot be
// opened leaves the map unchanged without reporting.
void Skin::load(const std::string& skin_path, const std::string& text_path) {
  if (!skin_path.empty()) {
    Lark::XMLParser parser;
    if (parser.OpenFile(skin_path)) {
      Lark::XMLElement element;
      while (parser.NextElement(&element)) {
        if (element.mKind == Lark::XMLElement::KIND_START && !element.mAttributes.empty()) {
          const std::string prefix = narrow(element.mPath) + "/" + narrow(element.mValue) + "/@";
          for (const auto& [name, value] : element.mAttributes)
            skin_map_[prefix + narrow(name)] = value;
        } else if (element.mKind == Lark::XMLElement::KIND_TEXT) {
          skin_map_[narrow(element.mPath)] = element.mValue;
        }
      }
    }
  }
  if (!text_path.empty()) {
    text_path_ = text_path;
    texts_.load(text_path);
  }
}

// A key counts as found when either the property tree or the skin map has it.
void Skin::report_value(const std::string& path, const std::string& name, bool in_tree) const {
  if (settings().key_reads == nullptr) return;
  const std::string key = path + "/@" + name;
  report_read(KeyReadRecorder::Kind::value, key, in_tree || skin_map_.count(key) != 0);
}

void Skin::report_value(const std::string& path, const std::string& name) const {
  if (settings().key_reads == nullptr) return;
  // Builds a temporary holder only to search the tree for the name.
  report_value(path, name, property_in(TindraPropertyHolder(path, common_), name) != nullptr);
}

// Reads the skin map alone, never the property tree.
std::string Skin::skin_value(const std::string& path, const std::string& name,
                             const std::string& default_value) const {
  const auto it = skin_map_.find(path + "/@" + name);
  return it == skin_map_.end() ? default_value : narrow(it->second);
}

// -- resources by id --

Lark::Image* Skin::find_image(const std::string& id) {
  // Without resources the answer is always null. On-demand mode is passed to the resource manager.
  Lark::Image* found =
      resources_ ? resources_->GetImage(id, settings().resources_on_demand) : nullptr;
  report_read(KeyReadRecorder::Kind::image, id, found != nullptr);
  return found;
}

Lark::Image* Skin::image(const std::string& id) {
  // Throws where find_image gives null; ScrollBar relies on this by catching runtime_error.
  Lark::Image* found = find_image(id);
  if (!found) {
    const std::string message = "Image resource not found: " + id;
    raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::Skin::image"), message.c_str());
  }
  return found;
}

Lark::Font* Skin::find_font(const std::string& id) {
  Lark::Font* found =
      resources_ ? resources_->GetFont(id, settings().resources_on_demand) : nullptr;
  report_read(KeyReadRecorder::Kind::font, id, found != nullptr);
  return found;
}

Lark::Font* Skin::font(const std::string& id) {
  Lark::Font* found = find_font(id);
  if (!found) {
    const std::string message = "Font resource not found: " + id;
    raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::Skin::font"), message.c_str());
  }
  return found;
}

void Skin::load_resources(const std::string& group) {
  // In on-demand mode, or without resources, nothing is loaded here. A failed group load is logged
  // and then thrown as the manager's error text.
  std::lock_guard<std::recursive_mutex> lock(group_loading_lock());
  if (settings().resources_on_demand || !resources_) return;
  if (resources_->LoadGroup(group)) return;
  const std::string text = resources_->ErrorText();
  channel::error().line() << text << std::endl;
  raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::Skin::load_resources"),
                      text.c_str());
}

void Skin::unload_resources(const std::string& group) {
  if (resources_) resources_->UnloadGroup(group);
}

// -- values --

std::string Skin::get_string(const std::string& path, const std::string& name,
                             const std::string& default_value) {
  // A value found in the tree is returned without re-registering. Otherwise the skin map value, or
  // the default, is registered as the holder's property, so even a defaulted read leaves a
  // property behind.
  TindraPropertyHolder holder(path, common_);
  if (const properties::Property* p = property_in(holder, name)) return p->value();
  std::string value = skin_value(path, name, default_value);
  holder.get_value(name, value);
  return value;
}

bool Skin::try_get_string(const std::string& path, const std::string& name, std::string& out) {
  // value_exist also copies a skin map value into the tree, so the get_string that follows finds
  // it there.
  if (!value_exist(path, name)) return false;
  out = get_string(path, name);
  return true;
}

bool Skin::get_bool(const std::string& path, const std::string& name, bool default_value) {
  TindraPropertyHolder holder(path, common_);
  // Anything other than "true" in any case counts as false, so "1" is false. An empty skin value
  // uses the default.
  if (const properties::Property* p = property_in(holder, name))
    return lower_ascii(p->value()) == "true";
  std::string value = skin_value(path, name, std::string());
  if (value.empty()) value = default_value ? "true" : "false";
  holder.get_value(name, value);
  return lower_ascii(value) == "true";
}

float Skin::float_variator_(const std::string& path, const std::string& name, bool has_default,
                            float default_value) {
  // Without a default, a missing or unreadable value throws, and the read is reported. With a
  // default, only an unreadable tree value throws; an unreadable or missing skin value falls back
  // to the default. The result is registered with get_float.
  ProfileScope scope("Skin::float_variator_()");
  TindraPropertyHolder holder(path, common_);
  float result = 0;
  const properties::Property* p = property_in(holder, name);
  if (!has_default) report_value(path, name, p != nullptr);
  if (p != nullptr) {
    if (!strict_float(p->value(), result)) report_cast_error(path, name);
    return result;
  }
  if (!strict_float(skin_value(path, name, std::string()), result)) {
    if (!has_default) report_cast_error(path, name);
    result = default_value;
  }
  holder.get_float(name, result);
  return result;
}

float Skin::get_float(const std::string& path, const std::string& name) {
  return float_variator_(path, name, false, 0.0f);
}

float Skin::get_float(const std::string& path, const std::string& name, float default_value) {
  return float_variator_(path, name, true, default_value);
}

int Skin::get_int(const std::string& path, const std::string& name) {
  // The float is cut toward zero: "2.9" gives 2 and "-2.9" gives -2.
  return int(float_variator_(path, name, false, 0.0f));
}

int Skin::get_int(const std::string& path, const std::string& name, int default_value) {
  return int(float_variator_(path, name, true, float(default_value)));
}

// Position, dimensions, offset and color read the same way: report the read, take the tree's text,
// else parse the skin map value, which yields zeros or black when it is missing, and register the
// result.
math::Point2<int> Skin::get_position(const std::string& path) {
  TindraPropertyHolder holder(path, common_);
  const properties::Property* p = property_in(holder, "position");
  report_value(path, "position", p != nullptr);
  if (p != nullptr) return text_to_point(p->value());
  const auto [x, y] = skin_pair(skin_value(path, "position", std::string()));
  holder.get_position("position", {x, y});
  return {x, y};
}

math::Dimensions2<int> Skin::get_dimensions(const std::string& path) {
  TindraPropertyHolder holder(path, common_);
  const properties::Property* p = property_in(holder, "dimensions");
  report_value(path, "dimensions", p != nullptr);
  if (p != nullptr) return text_to_dimensions(p->value());
  const auto [w, h] = skin_pair(skin_value(path, "dimensions", std::string()));
  holder.get_dimensions("dimensions", {w, h});
  return {w, h};
}

math::Vector2<int> Skin::get_offset(const std::string& path) {
  TindraPropertyHolder holder(path, common_);
  const properties::Property* p = property_in(holder, "offset");
  report_value(path, "offset", p != nullptr);
  if (p != nullptr) return text_to_vector(p->value());
  const auto [x, y] = skin_pair(skin_value(path, "offset", std::string()));
  holder.get_offset("offset", {x, y});
  return {x, y};
}

Lark::Color Skin::get_color(const std::string& path) {
  TindraPropertyHolder holder(path, common_);
  const properties::Property* p = property_in(holder, "color");
  report_value(path, "color", p != nullptr);
  if (p != nullptr) return text_to_color(p->value());
  const Lark::Color color = skin_color(skin_value(path, "color", std::string()));
  holder.get_color("color", color);
  return color;
}

Lark::Font* Skin::get_font(const std::string& path) {
  // An empty id gives null, while a non-empty id naming no font throws through font().
  report_value(path, "id");
  const std::string id = get_string(path, "id");
  return id.empty() ? nullptr : font(id);
}

std::string Skin::get_path(const std::string& path) { return get_path(path, Substitutions()); }

std::string Skin::get_path(const std::string& path, const Substitutions& substitutions) {
  // The data root is joined to the substituted value: root "data/", value "img/{n}.png" and {n}
  // mapped to "3" give "data/img/3.png". An empty value gives just the root.
  report_value(path, "path");
  return settings().data_root + path_value(path, substitutions);
}

std::string Skin::path_value(const std::string& path, const Substitutions& substitutions,
                             const char* name) {
  return substitute(get_string(path, name), substitutions);
}

bool Skin::value_exist(const std::string& path, const std::string& name) {
  return value_exist(path + "/@" + name);
}

bool Skin::value_exist(const std::string& key_path) {
  ProfileScope scope("Skin::value_exist()");
  // The key must contain '@'. The node is everything before the character just before it, so
  // "a/b/@c" gives node "a/b" and name "c", and "@c" gives an empty node.
  const size_t at = key_path.rfind('@');
  if (at == std::string::npos)
    raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::Skin::value_exist"),
                        "Invalid path at attempt to check up existence of attribute");
  const std::string node_path = at == 0 ? std::string() : key_path.substr(0, at - 1);
  const std::string name = key_path.substr(at + 1);
  move_property(node_path, name, common_);
  // The tree answers first. A key found only in the skin map is then copied into the tree, so
  // every later read of it finds a property.
  if (TindraPropertyManager* manager = standard_property_manager(common_)) {
    const properties::Properties* node = manager->find_properties(node_path);
    if (node && node->find_property(name)) return true;
  }
  const auto it = skin_map_.find(key_path);
  if (it == skin_map_.end()) return false;
  TindraPropertyHolder holder(node_path, common_);
  holder.get_value(name, narrow(it->second));
  return true;
}

// -- texts --

bool Skin::text_lookup(const std::string& key_path, std::wstring& out) const {
  // Looks only in the main texts: a key with "/@" reads an attribute, and any other key reads a
  // node's value.
  std::string node_path;
  std::string name;
  if (!split_key(key_path, node_path, name)) {
    const xml::NodePtr node = texts_.find_node(key_path);
    if (!node) return false;
    out = node->value;
    return true;
  }
  return texts_.get_attribute(node_path, name, out);
}

void Skin::import_second_text(const std::string& key_path) {
  // Copies a text from the second document only when the main texts lack it, so main texts always
  // win. Without a second document nothing happens.
  if (!second_texts_) return;
  std::string node_path;
  std::string name;
  if (!split_key(key_path, node_path, name)) {
    const xml::NodePtr second = second_texts_->find_node(key_path);
    if (second && !texts_.find_node(key_path)) {
      if (const xml::NodePtr node = texts_.create_node(key_path)) node->value = second->value;
    }
    return;
  }
  std::wstring value;
  std::wstring ignored;
  if (second_texts_->get_attribute(node_path, name, value) &&
      !texts_.get_attribute(node_path, name, ignored))
    texts_.set_attribute(node_path, name, value);
}

std::wstring Skin::get_text(const std::string& key_path) {
  return get_text(key_path, WideSubstitutions());
}

std::wstring Skin::get_text(const std::string& key_path, const WideSubstitutions& substitutions) {
  // Substitutions apply only to a text that was found. When creating is on, an empty entry is made
  // and returned as read, so an attribute key gives its own name, as set_text stores it. Otherwise
  // the key path itself is returned, widened.
  import_second_text(key_path);
  std::wstring text;
  const bool found = text_lookup(key_path, text);
  report_read(KeyReadRecorder::Kind::text, key_path, found);
  if (found) return substitute(std::move(text), substitutions);
  if (create_path_in_language_xml()) {
    set_text(key_path, std::wstring());
    if (text_lookup(key_path, text)) return text;
  }
  return widen(key_path);
}

bool Skin::text_exists(const std::string& key_path) const {
  std::string node_path;
  std::string name;
  const bool attribute = split_key(key_path, node_path, name);
  std::wstring ignored;
  const xml::Document* second = second_texts_.get();
  // A text counts as present when either document holds it; a null second document is skipped.
  for (const xml::Document* d : {&texts_, second}) {
    if (!d) continue;
    if (attribute ? d->get_attribute(node_path, name, ignored) : bool(d->find_node(key_path)))
      return true;
  }
  return false;
}

void Skin::set_text(const std::string& key_path, const std::wstring& text) {
  // An empty key is ignored.
  if (key_path.empty()) return;
  std::string node_path;
  std::string name;
  const bool attribute = split_key(key_path, node_path, name);
  if (!text_exists(key_path)) {
    if (attribute) {
      // A new attribute given empty text stores its own name, so "menu/@title" becomes "title".
      texts_.set_attribute(node_path, name, text.empty() ? widen(name) : text);
      return;
    }
    texts_.create_node(key_path);
  }
  if (!attribute) {
    // A node only the second strings document holds is made in the texts, so the text is kept.
    xml::NodePtr node = texts_.find_node(key_path);
    if (!node) node = texts_.create_node(key_path);
    if (node) node->value = text;
    return;
  }
  // Reached for an attribute that exists in either document. A node missing from the main texts,
  // as when only the second document has it, gets the attribute through set_attribute.
  const xml::NodePtr node = texts_.find_node(node_path);
  if (!node) {
    texts_.set_attribute(node_path, name, text);
    return;
  }
  const auto it = node->attributes.find(name);
  if (it != node->attributes.end()) node->attributes.erase(it);
  node->attributes.insert(xml::Attribute(name, text));
}

void Skin::set_second_text_path(const std::string& path) {
  // Reset first, so a failed load leaves no second document. A path equal to the main texts' path
  // is not loaded as a second copy.
  second_texts_.reset();
  if (path == text_path_) return;
  auto document = std::make_unique<xml::Document>();
  if (document->load(path)) second_texts_ = std::move(document);
}

// Without a text path, nothing is written and the answer is false.
bool Skin::save_texts() const { return !text_path_.empty() && texts_.save(text_path_); }

void Skin::remove_text(const std::string& key_path) {
  // Removes only the first child with the last segment's name. A key without a slash names a
  // top-level node, and a missing parent does nothing.
  const size_t slash = key_path.rfind('/');
  xml::NodeList* list = &texts_.nodes();
  std::string name = key_path;
  if (slash != std::string::npos) {
    const xml::NodePtr parent = texts_.find_node(key_path.substr(0, slash));
    if (!parent) return;
    list = &parent->children;
    name = key_path.substr(slash + 1);
  }
  for (auto it = list->begin(); it != list->end(); ++it) {
    if ((*it)->name != name) continue;
    list->erase(it);
    return;
  }
}

void Skin::remove_text_attribute(const std::string& path, const std::string& name) {
  const xml::NodePtr node = texts_.find_node(path);
  if (!node) return;
  const auto it = node->attributes.find(name);
  if (it != node->attributes.end()) node->attributes.erase(it);
}

// -- files --

boost::shared_ptr<Lark::Image> Skin::get_image(const std::string& path, bool do_not_cache) {
  ProfileScope scope("Skin::get_image");
  std::lock_guard<std::recursive_mutex> lock(image_cache_lock());
  // Cached entries, null ones included, are returned even when do_not_cache is set. The
  // resource-local path is tried first, then the path as given, and the result is stored under the
  // requested path. A missing image stays cached as null until clear_image_cache.
  const auto it = image_cache_.find(path);
  if (it != image_cache_.end()) return it->second;
  boost::shared_ptr<Lark::Image> image;
  if (resources_) {
    image = resources_->LoadImageFile(PathManager::resource_local_path(path));
    if (!image) image = resources_->LoadImageFile(path);
  }
  if (!do_not_cache) image_cache_[path] = image;
  return image;
}

boost::shared_ptr<Lark::Image> Skin::get_image_by_key(const std::string& path, bool do_not_cache) {
  return get_image(get_path(path), do_not_cache);
}

boost::shared_ptr<Lark::Image> Skin::get_image_by_key(const std::string& path,
                                                      const Substitutions& substitutions,
                                                      bool do_not_cache) {
  return get_image(get_path(path, substitutions), do_not_cache);
}

boost::shared_ptr<AnimationData> Skin::get_animation_data(Lark::Image* image, bool do_not_cache) {
  std::lock_guard<std::recursive_mutex> lock(frame_data_cache_lock());
  // An image without a file path gets fresh regular data that is never cached. Otherwise a
  // frame-data file beside the image is preferred over regular data.
  if (!image) return nullptr;
  const std::string& path = image->mFilePath;
  if (path.empty()) return boost::shared_ptr<AnimationData>(new AnimationRegularData(image));
  const auto it = animation_data_cache_.find(path);
  if (it != animation_data_cache_.end()) return it->second;
  boost::shared_ptr<AnimationData> data = frame_data_file(path);
  if (!data) data.reset(new AnimationRegularData(image));
  if (!do_not_cache) animation_data_cache_[path] = data;
  return data;
}

boost::shared_ptr<AnimationData> Skin::get_animation_data(const std::string& path,
                                                          bool do_not_cache) {
  std::lock_guard<std::recursive_mutex> lock(frame_data_cache_lock());
  // On a cache miss with no frame-data file, the image is loaded uncached and the image overload
  // decides, caching under the image's file path.
  const auto it = animation_data_cache_.find(path);
  if (it != animation_data_cache_.end()) return it->second;
  if (boost::shared_ptr<AnimationData> data = frame_data_file(path)) {
    if (!do_not_cache) animation_data_cache_[path] = data;
    return data;
  }
  const boost::shared_ptr<Lark::Image> image = get_image(path, true);
  return get_animation_data(image.get(), do_not_cache);
}

boost::shared_ptr<AnimationData> Skin::make_animation_data(const std::string& path,
                                                           std::pair<int, int> size,
                                                           std::pair<int, int> grid) const {
  // Nothing is cached here; size and grid are used only when no frame-data file exists.
  if (boost::shared_ptr<AnimationData> data = frame_data_file(path)) return data;
  return boost::shared_ptr<AnimationData>(new AnimationRegularData(size, grid));
}

boost::shared_ptr<a3d::AnimationRender> Skin::get_a3d_animation_render(const std::string& path) {
  return get_a3d_animation_render(path, Substitutions());
}

boost::shared_ptr<a3d::AnimationRender> Skin::get_a3d_animation_render(
    const std::string& path, const Substitutions& substitutions) {
  // Always gives a render, empty when the key has no path value, so callers test has_animation.
  auto render = boost::make_shared<a3d::AnimationRender>();
  const std::string value = path_value(path, substitutions);
  if (!value.empty()) render->set_animation(a3d::load_animation(settings().data_root + value));
  return render;
}

boost::shared_ptr<a3d::Animation> Skin::get_a3d_animation(const std::string& path,
                                                          bool do_not_cache) {
  std::lock_guard<std::recursive_mutex> lock(animation_cache_lock());
  // A failed load is cached as null too, unless do_not_cache is set. The path as given is tried
  // again only when it differs from the local one.
  const auto it = animation_cache_.find(path);
  if (it != animation_cache_.end()) return it->second;
  const std::string local = PathManager::resource_local_path(path);
  boost::shared_ptr<a3d::Animation> animation = a3d::load_animation(local, kSilentAnimationLoad);
  if (!animation && local != path) animation = a3d::load_animation(path, kSilentAnimationLoad);
  if (!do_not_cache) animation_cache_[path] = animation;
  return animation;
}

bool Skin::get_particle_info(const std::string& path, ParticleSystemInfo& info) {
  return get_particle_info(path, Substitutions(), info);
}

bool Skin::get_particle_info(const std::string& path, const Substitutions& substitutions,
                             ParticleSystemInfo& info) {
  // Reads the "psi" attribute instead of "path". The answer is false when it is empty or the file
  // fails to load.
  const std::string value = path_value(path, substitutions, "psi");
  return !value.empty() && load_particle_info(info, settings().data_root + value);
}

void Skin::clear_image_cache() {
  std::lock_guard<std::recursive_mutex> lock(image_cache_lock());
  image_cache_.clear();
}

void Skin::clear_animation_cache() {
  std::lock_guard<std::recursive_mutex> lock(animation_cache_lock());
  animation_cache_.clear();
}

// ---- instances and settings ----

boost::shared_ptr<Lark::ImageFont> load_image_font(const std::string& path) {
  if (path.empty()) return nullptr;
  // The resource-local file is tried first, then the path as given. A font whose data did not
  // initialise is logged and gives null.
  std::string file = PathManager::resource_local_path(path);
  if (!resource_file_exists(file)) file = path;
  if (!resource_file_exists(file)) return nullptr;
  auto font = boost::make_shared<Lark::ImageFont>(Lark::gAppBase, file);
  if (font->mFontData->mInitialized) return font;
  channel::error().line() << "Image font not loaded: " << file << ": "
                          << narrow(font->mFontData->mError) << std::endl;
  return nullptr;
}

Skin* skin() { return settings().skin.get(); }
Skin* properties_skin() { return settings().properties_skin.get(); }

void create_skin(SkinResources* resources) {
  // After the swap, made holds the old skin, which is destroyed at return while skin() already
  // gives the new one.
  auto made = std::make_unique<Skin>(resources, false);
  settings().skin.swap(made);
}

void create_skin(SkinResources* resources, const std::string& group) {
  // The group load throws on failure, except in on-demand mode, where it does nothing.
  create_skin(resources);
  skin()->load_resources(group);
}

void create_properties_skin(SkinResources* resources) {
  auto made = std::make_unique<Skin>(resources, true);
  settings().properties_skin.swap(made);
}

void create_properties_skin(SkinResources* resources, const std::string& group) {
  create_properties_skin(resources);
  properties_skin()->load_resources(group);
}

void destroy_skin() { settings().skin.reset(); }

KeyReadRecorder* set_key_read_recorder(KeyReadRecorder* recorder) {
  // Returns the recorder it replaces, so a caller can put it back.
  KeyReadRecorder* previous = settings().key_reads;
  settings().key_reads = recorder;
  return previous;
}
void destroy_properties_skin() { settings().properties_skin.reset(); }

void set_skin_path(const std::string& path) { settings().skin_path = path; }
const std::string& skin_path() { return settings().skin_path; }
void set_properties_path(const std::string& path) { settings().properties_path = path; }
const std::string& properties_path() { return settings().properties_path; }
void set_language_text_path(const std::string& path) { settings().language_text_path = path; }
const std::string& language_text_path() { return settings().language_text_path; }
void set_resources_path(const std::string& path) { settings().resources_path = path; }
const std::string& resources_path() { return settings().resources_path; }
void set_extra_resources_path(const std::string& path) { settings().extra_resources_path = path; }
const std::string& extra_resources_path() { return settings().extra_resources_path; }

void set_data_root(const std::string& root) {
  std::string value = root;
  // "assets" becomes "assets/", "assets\\" stays as it is, and an empty root stays empty.
  if (!value.empty() && value.back() != '/' && value.back() != '\\') value += '/';
  settings().data_root = value;
}

const std::string& data_root() { return settings().data_root; }
// ScreenControl centres screens against these dimensions.
void set_screen_dimensions(int width, int height) { settings().screen = {width, height}; }
math::Dimensions2<int> screen_dimensions() { return settings().screen; }
void set_resources_on_demand(bool on_demand) { settings().resources_on_demand = on_demand; }
bool resources_on_demand() { return settings().resources_on_demand; }

}  // namespace vorna::tindra

namespace vorna::properties {

// Always answers true. A missing font, or no main skin, gives a null out.
bool convert_property_text(const std::string& text, Lark::Font*& out, UpdateTarget target) {
  (void)target;
  tindra::Skin* main = tindra::skin();
  out = main ? main->find_font(text) : nullptr;
  return true;
}

bool convert_property_text(const std::string& text, Lark::Image*& out, UpdateTarget target) {
  (void)target;
  tindra::Skin* main = tindra::skin();
  out = main ? main->find_image(text) : nullptr;
  return true;
}

}  // namespace vorna::properties
