#pragma once
// The skin's view of the application's resource manager: manifests, groups, resources by id and
// image files by path, as the skin asks for them (SkinResources).
#include <string>

#include "vorna/tindra/gui/Skin.h"

namespace Lark {
class LarkAppBase;
class ResourceManager;
}  // namespace Lark

namespace vorna::tindra {

class SkinResourceAdapter : public SkinResources {
 public:
  // Neither is owned; both outlive the adapter. Image files load through the application.
  SkinResourceAdapter(Lark::ResourceManager* manager, Lark::LarkAppBase* app);

  bool ReadManifest(const std::string& path) override;
  bool LoadGroup(const std::string& group) override;
  void UnloadGroup(const std::string& group) override;
  std::string ErrorText() const override;
  // The image stays the manager's: it lives while its record keeps it loaded.
  Lark::Image* GetImage(const std::string& id, bool load) override;
  Lark::Font* GetFont(const std::string& id, bool load) override;
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string& path) override;

 private:
  Lark::ResourceManager* manager_;
  Lark::LarkAppBase* app_;
};

}  // namespace vorna::tindra
