/*
 * Implements the skin's resource interface by passing manifests, groups, error text, images and
 * fonts to the application's resource manager, and image files by path to the application. The
 * load flag picks between a lookup that loads the resource and one that only returns what is
 * already loaded.
 */
#include "vorna/tindra/gui/SkinResourceAdapter.h"

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ResourceManager.h"

namespace vorna::tindra {

SkinResourceAdapter::SkinResourceAdapter(Lark::ResourceManager* manager, Lark::LarkAppBase* app)
    : manager_(manager), app_(app) {}

bool SkinResourceAdapter::ReadManifest(const std::string& path) {
  return manager_->ReadManifest(path);
}

bool SkinResourceAdapter::LoadGroup(const std::string& group) { return manager_->LoadGroup(group); }

void SkinResourceAdapter::UnloadGroup(const std::string& group) { manager_->UnloadGroup(group); }

std::string SkinResourceAdapter::ErrorText() const { return manager_->ErrorText(); }

Lark::Image* SkinResourceAdapter::GetImage(const std::string& id, bool load) {
  // The handle is a copy: the manager's record keeps the image after it goes.
  const Lark::SharedImageHandle handle =
      load ? manager_->GetImage(id) : manager_->ImageIfLoaded(id);
  // The raw pointer is taken from the handle before the handle goes out of scope, so it is valid
  // only while the manager's record holds the image.
  return handle.GetImage();
}

Lark::Font* SkinResourceAdapter::GetFont(const std::string& id, bool load) {
  return load ? manager_->GetFont(id) : manager_->FontIfLoaded(id);
}

boost::shared_ptr<Lark::Image> SkinResourceAdapter::LoadImageFile(const std::string& path) {
  // Without an application no file can be read, and the caller gets an empty pointer.
  if (app_ == nullptr) return nullptr;
  // The shared pointer takes ownership of what the application returns and deletes it when the
  // last copy goes.
  return boost::shared_ptr<Lark::Image>(app_->GetImage(path, true));
}

}  // namespace vorna::tindra
