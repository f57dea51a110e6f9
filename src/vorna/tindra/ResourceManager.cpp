/*
 * Extends the framework's resource manager with stepwise group loading and a lookup for local
 * copies. start_group_load resets the error state and both counters and must come before
 * load_next. load_next then loads one entry per call. Before the framework loads an image, font or
 * sound entry, the entry's path is switched to the PathManager local copy when that copy is found.
 * load_image_local does the same for a single image.
 */
#include "vorna/tindra/ResourceManager.h"

#include "lark/LarkAppBase.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/ErrorInfo.h"
#include "vorna/Exception.h"
#include "vorna/Path.h"
#include "vorna/Profiler.h"
#include "vorna/tindra/base/PathManager.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

ResourceManager::ResourceManager(Lark::LarkAppBase* app) : Lark::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

void ResourceManager::start_group_load(const std::string& group) {
  mError.clear();
  mHasFailed = false;
  mCurResGroupList = nullptr;
  BeginGroupLoad(group);
  loaded_ = 0;
  // Counts the whole group, including resources already loaded, so loaded_ may stay below it until
  // the end.
  total_ = GetNumResources(group);
}

bool ResourceManager::load_next() {
  ProfileScope scope("ResourceManager::load_next()");
  if (resources_on_demand()) {
    // With on-demand resources nothing loads here; the group is reported complete in one call.
    loaded_ = total_;
    return true;
  }
  if (LoadNextEntry()) {
    ++loaded_;
    return true;
  }
  if (!HadError()) {
    SetGroupLoaded(mCurResGroup);
    // Resources loaded before this group load began (shared with another group, or the whole
    // group loaded earlier) were never counted: the group is complete all the same.
    loaded_ = total_;
    return false;
  }
  const std::string message = "Can't load resources" + ErrorText();
  raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::ResourceManager::load_next"),
                      message.c_str());
}

bool pattern_matches(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t separator = path.find_last_of("\\/");
  // A dot counts only after the last slash or backslash: "data.v2/click" has no extension and
  // becomes "data.v2/click.*".
  const bool has_extension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const std::string pattern = has_extension ? path : path + ".*";
  return FileFinder(pattern, FileFinder::kFiles).current().valid();
}

ArchiveFile* ResourceManager::open_file(const std::string& path, const char* mode) {
  return PakFileOpen(path.c_str(), mode);
}

bool ResourceManager::file_exists(const std::string& path) {
  // Opened only to test; the file is closed at once.
  ArchiveFile* file = open_file(path, "r");
  if (file == nullptr) return false;
  PakFileClose(file);
  return true;
}

void ResourceManager::prefer_local_copy(BaseRes* res) {
  const std::string local = PathManager::resource_local_path(res->mPath);
  // A path with no local variant is left as it is, without touching the disk.
  if (local == res->mPath) return;
  // The wildcard match comes first, so an extensionless local path counts when any file with that
  // stem exists.
  if (pattern_matches(local) || file_exists(local)) res->mPath = local;
}

bool ResourceManager::LoadImageEntry(ImageRes* res) {
  prefer_local_copy(res);
  return Lark::ResourceManager::LoadImageEntry(res);
}

bool ResourceManager::LoadFontEntry(FontRes* res) {
  prefer_local_copy(res);
  return Lark::ResourceManager::LoadFontEntry(res);
}

bool ResourceManager::LoadSoundEntry(SoundRes* res) {
  prefer_local_copy(res);
  return Lark::ResourceManager::LoadSoundEntry(res);
}

Lark::MemoryImage* ResourceManager::load_image_local(const std::string& path) {
  if (mApp == nullptr) return nullptr;
  const std::string local = PathManager::resource_local_path(path);
  if (local != path) {
    // When the local copy fails to load, the original path is tried.
    if (Lark::MemoryImage* image = mApp->GetImage(local, true)) return image;
  }
  return mApp->GetImage(path, true);
}

}  // namespace vorna::tindra
