#pragma once
// Loading an animation: the ".a3d" file (archive first, then the disk), its textures through
// the texture cache, and the ".snd" sound list beside it with its sounds resolved to sound ids.
//
// A sound named n in a folder d plays from the variants d/n_0, d/n_1, ... (each with ".wav",
// ".ogg", ".mp3" or ".au"; the first gap ends the list), else from d/n itself when such a file
// exists; a sound with neither is dropped from the list. A name containing "loop" (any case)
// loops and fades in. A path without a folder looks for its sound list and sounds beside the
// program's working folder, with no separator.
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/TextureCache.h"

namespace vorna::tindra::a3d {

// Textures through the application's image loader.
class DefaultAnimationLoader : public AnimationLoaderBase {
 public:
  // The image the application loads for the path (with any of its image extensions); null
  // without an application or when nothing loads.
  boost::shared_ptr<Lark::Image> load_texture(const std::string& path) override;
};

// The animation of the file, ready to play; null when the file does not exist or cannot be
// read whole (a damaged file also writes one line with its path to "animationA3d"). Missing
// textures are reported by `mode` (0 log line, 1 message box, other values nothing).
boost::shared_ptr<Animation> load_animation(const std::string& path);
boost::shared_ptr<Animation> load_animation(const std::string& path, int mode);
boost::shared_ptr<Animation> load_animation(const std::string& path, int mode,
                                            AnimationLoaderBase& loader);

// Resolves the sounds of a list read from `folder`, dropping those that cannot play.
void prepare_sounds(Animation& animation, const std::string& folder);

}  // namespace vorna::tindra::a3d
