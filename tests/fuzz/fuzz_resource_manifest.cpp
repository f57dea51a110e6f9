// Any bytes read as a resource manifest: the reader records its records or its first error,
// and every group then loads (images and fonts that are missing fail with an error text).
#include <cstdint>
#include <string>

#include "lark/LarkAppBase.h"
#include "lark/resources/ResourceManager.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("resource_manifest");
  if (!files.write(".xml", data, size)) return 0;
  Lark::LarkAppBase app;
  Lark::ResourceManager manager(&app);
  manager.ReadManifest(files.path(".xml"));
  manager.GetNumResources("");
  // Only program-made and '!' images load without files; system fonts would search the
  // installed faces, which is slow, so only the image side is loaded.
  for (auto& [group, list] : manager.mResGroupMap) {
    manager.BeginGroupLoad(group);
    for (auto* res : list)
      if (res->mType == Lark::ResourceManager::kImage) manager.GetImage(res->mId);
    manager.UnloadGroup(group);
  }
  return 0;
}
