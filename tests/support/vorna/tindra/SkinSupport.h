#pragma once
// Both skins over empty skin files, the two property managers in a temporary folder, and a
// resource manager whose images and fonts a test declares by id. Image files load from disk as
// 64 by 32 images. Values a test wants from the skins go into the property trees
// (StandardManagers::put): the main skin reads the language tree, the properties skin the
// common one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/Helpers.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/MemoryImage.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/tindra/gui/Skin.h"

namespace testing_support {

class FakeSkinResources : public vorna::tindra::SkinResources {
 public:
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string& group) override {
    calls.push_back("load " + group);
    return true;
  }
  void UnloadGroup(const std::string& group) override { calls.push_back("unload " + group); }
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string& id, bool) override {
    auto it = images.find(id);
    return it == images.end() ? nullptr : it->second.get();
  }
  Lark::Font* GetFont(const std::string& id, bool) override {
    auto it = fonts.find(id);
    return it == fonts.end() ? nullptr : it->second;
  }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string& path) override {
    if (!Lark::FileExists(path)) return nullptr;
    calls.push_back("file " + path);
    auto made = boost::make_shared<Lark::MemoryImage>();
    made->Create(64, 32);
    made->mFilePath = path;
    return made;
  }

  // A resource image of the size, every pixel the colour.
  Lark::MemoryImage* add_image(const std::string& id, int width, int height,
                               uint32_t argb = 0xFFFFFFFFu) {
    auto image = std::make_unique<Lark::MemoryImage>();
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < width * height; ++i) bits[i] = argb;
    image->MarkBitsChanged();
    Lark::MemoryImage* raw = image.get();
    images[id] = std::move(image);
    return raw;
  }

  std::vector<std::string> calls;
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images;
  std::map<std::string, Lark::Font*> fonts;
};

struct SkinFixture {
  SkinFixture() {
    vorna::tindra::set_skin_path("");
    vorna::tindra::set_properties_path("");
    vorna::tindra::set_language_text_path("");
    vorna::tindra::set_data_root(managers.dir.path().string() + "/");
    vorna::tindra::set_screen_dimensions(800, 600);
    vorna::tindra::create_skin(&resources);
    vorna::tindra::create_properties_skin(&resources);
  }
  ~SkinFixture() {
    vorna::tindra::destroy_skin();
    vorna::tindra::destroy_properties_skin();
    vorna::tindra::set_data_root("data/");
  }
  SkinFixture(const SkinFixture&) = delete;
  SkinFixture& operator=(const SkinFixture&) = delete;

  StandardManagers managers;
  FakeSkinResources resources;
};

}  // namespace testing_support
