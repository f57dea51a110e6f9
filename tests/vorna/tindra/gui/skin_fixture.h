#pragma once
// A main skin for the control and spot tests: the skin file given as text, the standard property
// managers in a temporary folder, and resources served from maps the test fills (images and
// fonts by id, image files by path). The skin is installed for the fixture's lifetime. A test
// of a whole screen can ask for every image it did not declare to be a blank 16 by 16 picture,
// and every font to be one it names.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include "lark/graphics/MemoryImage.h"

#include "support/platform/TempDir.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra::testing {

struct MapSkinResources : SkinResources {
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string& id, bool) override {
    auto found = images.find(id);
    if (found != images.end()) return found->second;
    if (!blank_for_missing) return nullptr;
    for (const std::string& prefix : counted_prefixes) {
      if (id.compare(0, prefix.size(), prefix) == 0) return nullptr;
    }
    auto& blank = blanks[id];
    if (!blank) {
      blank = std::make_unique<Lark::MemoryImage>();
      blank->Create(16, 16);
    }
    return blank.get();
  }
  Lark::Font* GetFont(const std::string& id, bool) override {
    auto found = fonts.find(id);
    return found == fonts.end() ? fallback_font : found->second;
  }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string& path) override {
    auto found = files.find(path);
    return found == files.end() ? nullptr : found->second;
  }

  std::map<std::string, Lark::Image*> images;
  std::map<std::string, Lark::Font*> fonts;
  std::map<std::string, boost::shared_ptr<Lark::Image>> files;
  // Undeclared images are blank pictures; undeclared fonts are this one (when set).
  bool blank_for_missing = false;
  Lark::Font* fallback_font = nullptr;
  // Keys the code counts by asking for numbered ones until one is missing: never blank.
  std::vector<std::string> counted_prefixes;
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> blanks;
};

class SkinFixture {
 public:
  // The skin file's root element's content, for example "<menu position=\"1; 2\"/>".
  explicit SkinFixture(const std::string& skin_content) {
    const std::string path = managers.dir.write(
        "xml/skin.xml", "<?xml version=\"1.0\"?>\n<root>" + skin_content + "</root>\n");
    set_skin_path(path);
    set_language_text_path("");
    set_data_root(managers.dir.file("data") + "/");
    create_skin(&resources);
  }
  ~SkinFixture() {
    destroy_skin();
    set_skin_path("");
    set_data_root("data/");
  }
  SkinFixture(const SkinFixture&) = delete;
  SkinFixture& operator=(const SkinFixture&) = delete;

  testing_support::StandardManagers managers;
  MapSkinResources resources;
};

}  // namespace vorna::tindra::testing
