#pragma once
// The skin turns key paths ("root/main_menu/play/@position") into what screens and controls are
// built from: values (strings, flags, numbers, positions, sizes, offsets, colours, fonts, file
// paths), displayed texts, images, frame data and 3-D animations.
//
// Values are read from the property tree first (through a TindraPropertyHolder of the skin's
// manager) and only then from the skin file; a value found only in the skin file is copied into
// the property tree on first read, where the property window and the layout editor show it.
// Texts come from the language's strings file. Two skins exist: the main skin (the language
// property manager, the language's skin and strings files, the resource manifests) and the
// properties skin (the common property manager and "xml/properties.xml").
//
// Key paths: element names joined by "/", with "/@" and an attribute name for an attribute.
// The skin file is flattened into a map from "section/element/@attribute" to the value; of
// sibling elements with one name only the last one's attributes remain, and the root
// element's attributes get keys that begin with "/".
//
// Substitutions replace each placeholder (in the map's order) wherever it occurs; the search
// goes on after each inserted replacement, so a replacement that holds its own placeholder is
// inserted once, while a later placeholder inside a replacement is still replaced.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/base/Language.h"
#include "vorna/xml/Document.h"

namespace Lark {
class Image;
class Font;
class ImageFont;
}  // namespace Lark

namespace vorna::tindra::a3d {
class Animation;
class AnimationRender;
}  // namespace vorna::tindra::a3d

namespace vorna::tindra {

class AnimationData;
struct ParticleSystemInfo;

// What the skin needs of the resource manager and the image loader.
// Its operations keep the names of the resource manager's and the application's operations
// they stand for.
class SkinResources {
 public:
  virtual ~SkinResources() = default;
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual bool ReadManifest(const std::string& path) = 0;
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual bool LoadGroup(const std::string& group) = 0;
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual void UnloadGroup(const std::string& group) = 0;
  // The first error recorded since the last reset.
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual std::string ErrorText() const = 0;
  // The image or font under the id: loaded on demand when `load`, else only when loaded
  // already; null when there is none.
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual Lark::Image* GetImage(const std::string& id, bool load) = 0;
  // NOLINTNEXTLINE(readability-identifier-naming): the resource manager's name
  virtual Lark::Font* GetFont(const std::string& id, bool load) = 0;
  // An image file by path (image link first, then the image files); null when none loads.
  // NOLINTNEXTLINE(readability-identifier-naming): the application's image loading
  virtual boost::shared_ptr<Lark::Image> LoadImageFile(const std::string& path) = 0;
};

using Substitutions = std::map<std::string, std::string>;
using WideSubstitutions = std::map<std::wstring, std::wstring>;

class Skin {
 public:
  // The main skin (common false) reads the manifests and its skin and strings files; the
  // properties skin (common true) reads only its skin file.
  Skin(SkinResources* resources, bool common);
  ~Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  // Resources by id. image and font raise "Image resource not found: %s" / "Font resource not
  // found: %s"; the find forms answer null.
  Lark::Image* image(const std::string& id);
  Lark::Image* find_image(const std::string& id);
  Lark::Font* font(const std::string& id);
  Lark::Font* find_font(const std::string& id);
  // Loads a group (nothing with resources on demand); a failure is logged and raised with the
  // resource manager's error text.
  void load_resources(const std::string& group);
  void unload_resources(const std::string& group);

  // Values, property tree first. "path" is a node path, "name" an attribute name.
  std::string get_string(const std::string& path, const std::string& name,
                         const std::string& default_value = std::string());
  bool try_get_string(const std::string& path, const std::string& name, std::string& out);
  // True for "true" in any ASCII letter case.
  bool get_bool(const std::string& path, const std::string& name, bool default_value);
  // The whole text must be one decimal number; otherwise "Attempt to read incorrect value of
  // parameter '<name>' on a path '<path>'" is raised (a skin-file text with a default gives the
  // default instead).
  float get_float(const std::string& path, const std::string& name);
  float get_float(const std::string& path, const std::string& name, float default_value);
  int get_int(const std::string& path, const std::string& name);
  int get_int(const std::string& path, const std::string& name, int default_value);
  math::Point2<int> get_position(const std::string& path);
  math::Dimensions2<int> get_dimensions(const std::string& path);
  math::Vector2<int> get_offset(const std::string& path);
  Lark::Color get_color(const std::string& path);
  // The font named by the attribute "id"; null for an empty id.
  Lark::Font* get_font(const std::string& path);
  // The data root + the attribute "path", substituted (the property keeps its placeholders).
  std::string get_path(const std::string& path);
  std::string get_path(const std::string& path, const Substitutions& substitutions);
  // Whether the attribute exists (the key path must hold "@"); a skin-file value is copied
  // into the property tree.
  bool value_exist(const std::string& key_path);
  bool value_exist(const std::string& path, const std::string& name);

  // Texts: a missing key reads as the key path itself (or, with the configuration's
  // "debug/@create_path_in_language_xml", as the created empty text or attribute name).
  std::wstring get_text(const std::string& key_path);
  std::wstring get_text(const std::string& key_path, const WideSubstitutions& substitutions);
  void set_text(const std::string& key_path, const std::wstring& text);
  bool text_exists(const std::string& key_path) const;
  void set_second_text_path(const std::string& path);
  bool save_texts() const;
  void remove_text(const std::string& key_path);
  void remove_text_attribute(const std::string& path, const std::string& name);

  // Images by file path, cached per path (a failed load as null) unless told not to.
  boost::shared_ptr<Lark::Image> get_image(const std::string& path, bool do_not_cache = false);
  boost::shared_ptr<Lark::Image> load_image(const std::string& path, bool do_not_cache = false) {
    return get_image(path, do_not_cache);
  }
  boost::shared_ptr<Lark::Image> get_image_by_key(const std::string& path,
                                                  bool do_not_cache = false);
  boost::shared_ptr<Lark::Image> get_image_by_key(const std::string& path,
                                                  const Substitutions& substitutions,
                                                  bool do_not_cache = false);
  // Frame data of the image: its "_anim.dat" file, else its grid; cached by the image's path.
  boost::shared_ptr<AnimationData> get_animation_data(Lark::Image* image,
                                                      bool do_not_cache = false);
  // Frame data by image path: a cached entry, else the path's "_anim.dat" file (cached unless
  // told not to), else the grid of the image loaded (uncached) from the path; null when
  // neither the frame-data file nor the image exists.
  boost::shared_ptr<AnimationData> get_animation_data(const std::string& path,
                                                      bool do_not_cache = false);
  // Frame data for an image path of a known size and grid: the path's "_anim.dat" file when
  // it reads, else the regular frames of the grid. Nothing is cached.
  boost::shared_ptr<AnimationData> make_animation_data(const std::string& path,
                                                       std::pair<int, int> size,
                                                       std::pair<int, int> grid) const;
  // A new render of the animation at the data root + the attribute "path" (substituted); an
  // empty value gives a render without an animation. Every call loads the file again, and a
  // missing texture is shown in a message box.
  boost::shared_ptr<a3d::AnimationRender> get_a3d_animation_render(const std::string& path);
  boost::shared_ptr<a3d::AnimationRender> get_a3d_animation_render(
      const std::string& path, const Substitutions& substitutions);
  // The animation of a file, loaded silently (the resource-local path first, then the path
  // itself) and cached per path, a failed load as null, unless told not to.
  boost::shared_ptr<a3d::Animation> get_a3d_animation(const std::string& path,
                                                      bool do_not_cache = false);
  // Particle settings from the file at the data root + the attribute "psi" (substituted; the
  // property keeps its placeholders). False, with `info` untouched, for an empty value; else
  // as load_particle_info (a missing or damaged file is logged and answers false).
  bool get_particle_info(const std::string& path, ParticleSystemInfo& info);
  bool get_particle_info(const std::string& path, const Substitutions& substitutions,
                         ParticleSystemInfo& info);
  void clear_image_cache();
  void clear_animation_cache();

  bool common() const { return common_; }
  const std::string& language() const { return language_; }
  const std::string& text_path() const { return text_path_; }
  // The flattened skin file.
  const std::map<std::string, std::wstring>& skin_map() const { return skin_map_; }
  // Reads the skin file and the strings file (an empty path reads nothing).
  void load(const std::string& skin_path, const std::string& text_path);

 private:
  // Tells the key-read recorder, if any, of a value read without a fallback.
  void report_value(const std::string& path, const std::string& name, bool in_tree) const;
  void report_value(const std::string& path, const std::string& name) const;
  std::string skin_value(const std::string& path, const std::string& name,
                         const std::string& default_value) const;
  // The attribute with the substitutions applied (the property keeps its placeholders).
  std::string path_value(const std::string& path, const Substitutions& substitutions,
                         const char* name = "path");
  // NOLINTNEXTLINE(readability-identifier-naming): the skin's own name for its float reads
  float float_variator_(const std::string& path, const std::string& name, bool has_default,
                        float default_value);
  bool text_lookup(const std::string& key_path, std::wstring& out) const;
  void import_second_text(const std::string& key_path);

  bool common_;
  std::string text_path_;
  std::map<std::string, std::wstring> skin_map_;
  xml::Document texts_;
  std::unique_ptr<xml::Document> second_texts_;
  std::string language_;
  SkinResources* resources_;
  std::map<std::string, boost::shared_ptr<Lark::Image>> image_cache_;
  std::map<std::string, boost::shared_ptr<AnimationData>> animation_data_cache_;
  std::map<std::string, boost::shared_ptr<a3d::Animation>> animation_cache_;
};

// A watch on what the skins are asked for, for the data checks: with a recorder installed,
// every image and font asked for by id, every text asked for by key and every value read
// without a fallback (a position, size, offset, colour, font id, file path, or a number read
// without a default) is reported with its key and whether the data held it. A value is
// reported by its key path ("path/@name"). Probes that ask whether something exists
// (text_exists, value_exist, try_get_string) are not reads. Nothing is installed in the game,
// and the lookups then report nothing. Main thread only.
class KeyReadRecorder {
 public:
  enum class Kind { image, font, text, value };
  virtual ~KeyReadRecorder() = default;
  virtual void on_read(Kind kind, const std::string& key, bool found) = 0;
};
// The installed recorder, or null; the caller keeps it alive while it is installed. Answers the
// one it replaces.
KeyReadRecorder* set_key_read_recorder(KeyReadRecorder* recorder);

// The two skins.
Skin* skin();
Skin* properties_skin();
// Makes the main skin from the current settings (reading the manifest and its language
// variant), installs it and deletes the one it replaces; the second form then loads the group.
void create_skin(SkinResources* resources);
void create_skin(SkinResources* resources, const std::string& group);
void create_properties_skin(SkinResources* resources);
void create_properties_skin(SkinResources* resources, const std::string& group);
void destroy_skin();
void destroy_properties_skin();

// Process-wide settings, set by the start-up before the skins are made.
void set_skin_path(const std::string& path);
const std::string& skin_path();
void set_properties_path(const std::string& path);
const std::string& properties_path();
void set_language_text_path(const std::string& path);
const std::string& language_text_path();
// Default "properties/resources.xml".
void set_resources_path(const std::string& path);
const std::string& resources_path();
void set_extra_resources_path(const std::string& path);
const std::string& extra_resources_path();
// Default "data/"; a "/" is appended unless the text ends in "/" or "\".
void set_data_root(const std::string& root);
const std::string& data_root();
void set_screen_dimensions(int width, int height);
math::Dimensions2<int> screen_dimensions();
void set_resources_on_demand(bool on_demand);
bool resources_on_demand();

// The image font of a descriptor file: the resource-local form of the path when that file
// exists (the archive, then the disk), else the path itself when it exists, made with the
// application's image loader. Empty for an empty path, a file that exists in neither form, or
// a descriptor that does not load whole (logged with the font's error).
boost::shared_ptr<Lark::ImageFont> load_image_font(const std::string& path);

// The language variant of a manifest path: "_" + language before the extension of the file
// name ("xml/resource.xml" gives "xml/resource_xx.xml"), appended when it has none.
std::string language_manifest_path(const std::string& path, const std::string& language);
// Applies the substitutions (see the top of this file).
std::string substitute(std::string text, const Substitutions& substitutions);
std::wstring substitute(std::wstring text, const WideSubstitutions& substitutions);

}  // namespace vorna::tindra

namespace vorna::properties {
enum class UpdateTarget;
// Fonts and images of property texts: the main skin's find_font / find_image of the text (null
// for an unknown id or without a main skin). Every text is accepted.
bool convert_property_text(const std::string& text, Lark::Font*& out, UpdateTarget target);
bool convert_property_text(const std::string& text, Lark::Image*& out, UpdateTarget target);
}  // namespace vorna::properties
