#pragma once
// The toolkit's resource manager: the framework's manager with two additions. It loads a group
// one resource at a time while counting how many are done, so a loading screen can spread the
// work over frames; and before it loads a resource file it looks for the player's local copy
// of it (the file's language folder, PathManager::resource_local_path) and takes that one when
// it exists.
#include <string>

#include "lark/resources/ResourceManager.h"

struct ArchiveFile;

namespace Lark {
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {

class ResourceManager : public Lark::ResourceManager {
 public:
  explicit ResourceManager(Lark::LarkAppBase* app);
  ~ResourceManager() override;

  // Begins loading the group a resource at a time: clears the recorded error, counts the
  // group's resources and sets the loaded count to 0.
  void start_group_load(const std::string& group);
  // Loads the next resource of the group: true when one was loaded. At the end of the group it
  // marks the group loaded, counts every resource as loaded and answers false. A resource that
  // fails raises std::runtime_error "Can't load resources" followed by the error text.
  bool load_next();
  int loaded_count() const { return loaded_; }
  int total_count() const { return total_; }

  bool LoadImageEntry(ImageRes* res) override;
  bool LoadFontEntry(FontRes* res) override;
  bool LoadSoundEntry(SoundRes* res) override;

  // Opens a file through the archive when one is published, else from the disk; null when it
  // cannot be opened. The caller closes it with PakFileClose.
  static ArchiveFile* open_file(const std::string& path, const char* mode);
  // Whether the file opens for reading.
  static bool file_exists(const std::string& path);
  // An image from the local copy of the file when there is one, else from the file; owned by
  // the caller, null when neither loads.
  Lark::MemoryImage* load_image_local(const std::string& path);

 private:
  // Points the record at the local copy of its file when that exists.
  static void prefer_local_copy(BaseRes* res);

  int total_ = 0;
  int loaded_ = 0;
};

// Whether a file matches the path on disk; a path whose file name has no extension matches
// the name with any extension ("sounds/click" finds "sounds/click.ogg").
bool pattern_matches(const std::string& path);

}  // namespace vorna::tindra
