#pragma once
// The textures of all animations of the process, shared by use count.
//
// A texture is keyed by the folder followed by its name without extension (everything from
// the last "." removed), compared byte by byte. `get` counts one use of the key and loads what
// the cache does not hold through the caller's loader; `release` gives one use back, and the
// last use drops the entry. A texture the loader cannot supply is reported by the caller's
// missing-texture mode:
//
//     0      one line on "animationA3d": "File :" folder name " not found!"; nothing stored
//     1      a message box captioned "Error" with the same text; nothing stored
//     other  no report; the key is stored with a null image, so it is not tried again
//
// Threads: one lock guards the entries; it is never held while a texture loads or a report is
// made. Two callers that miss one key at once both load it; the first store is kept and the
// second counts one more use of it.
#include <string>

#include <boost/shared_ptr.hpp>

namespace Lark {
class Image;
}

namespace vorna::tindra::a3d {

// Where textures come from: the path is the folder followed by the name without extension;
// the loader decides how to find a file for it. Null when no image can be had.
class AnimationLoaderBase {
 public:
  virtual ~AnimationLoaderBase() = default;
  virtual boost::shared_ptr<Lark::Image> load_texture(const std::string& path) = 0;
};

class TextureCache {
 public:
  // The image of the texture, null when it cannot be had. An empty name gives null and touches
  // nothing.
  static boost::shared_ptr<Lark::Image> get(const std::string& name, const std::string& folder,
                                            AnimationLoaderBase& loader, int mode);
  // Gives back one use; an unknown key changes nothing.
  static void release(const std::string& name, const std::string& folder);

  // The uses counted for the key of a name in a folder; -1 when there is no entry.
  static int uses(const std::string& name, const std::string& folder);
  // The name without everything from its last ".".
  static std::string strip_extension(const std::string& name);
};

}  // namespace vorna::tindra::a3d
