/*
 * Loads an animation file through a PakIFStream, then its textures through the given loader, then
 * an optional sound list named after the file with ".snd". Files are looked for in the archive
 * when FindPakInterface returns one, else on the disk. prepare_sounds turns each listed sound into
 * sound ids by probing numbered variant files, then the bare name, and drops entries that have
 * neither.
 */
#include "vorna/tindra/a3d/LoadAnimation.h"

#include <locale>
#include <ostream>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/data/PakInterface.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/File.h"
#include "vorna/Path.h"
#include "vorna/tindra/a3d/Log.h"
#include "vorna/tindra/a3d/Sounds.h"
#include "vorna/xml/PakIFStream.h"

namespace vorna::tindra::a3d {
namespace {

// Tried in this order for each base name; a base counts as present as soon as one of them exists.
constexpr const char* kSoundExtensions[] = {".wav", ".ogg", ".mp3", ".au"};

// In the archive when the process has one, else on the disk.
bool file_exists(const std::string& path) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Exists(path);
  return platform::path_exists(path);
}

bool sound_file_exists(const std::string& base) {
  for (const char* extension : kSoundExtensions)
    if (file_exists(base + extension)) return true;
  return false;
}

std::string join(const std::string& folder, const std::string& name) {
  // An empty folder adds no separator: ("", "a") gives "a", ("d", "a") gives "d/a".
  return folder.empty() ? name : folder + "/" + name;
}

bool stream_failed(const io::Stream& stream) {
  // Only the bad and fail bits count here.
  return (stream.state() & (io::Stream::bad | io::Stream::fail)) != 0;
}

}  // namespace

boost::shared_ptr<Lark::Image> DefaultAnimationLoader::load_texture(const std::string& path) {
  if (!Lark::gAppBase) return nullptr;
  // The shared pointer owns the returned image from here on.
  return boost::shared_ptr<Lark::Image>(Lark::gAppBase->GetImage(path, true));
}

boost::shared_ptr<Animation> load_animation(const std::string& path) {
  return load_animation(path, 1);
}

boost::shared_ptr<Animation> load_animation(const std::string& path, int mode) {
  DefaultAnimationLoader loader;
  return load_animation(path, mode, loader);
}

boost::shared_ptr<Animation> load_animation(const std::string& path, int mode,
                                            AnimationLoaderBase& loader) {
  if (!file_exists(path)) return nullptr;
  const PathParts parts = split_path(path);
  const std::string folder(parts.folder);
  auto animation = boost::make_shared<Animation>();
  {
    // Scoped so that the animation file is closed before textures and sounds are opened.
    PakIFStream in(path.c_str());
    if (!in.is_open()) return nullptr;
    animation->read(in);
    if (stream_failed(in)) {
      animation_log().line() << "Animation not loaded, the file is damaged: " << path << std::endl;
      return nullptr;
    }
  }
  // The folder gets a trailing slash because Map::load joins folder and name with no separator of
  // its own.
  animation->load_textures(loader, folder.empty() ? std::string() : folder + "/", mode);

  PakIFStream sounds(join(folder, std::string(parts.name) + ".snd").c_str());
  // A missing sound list is not an error: the animation returns without reading or preparing any
  // sounds.
  if (!sounds.is_open()) return animation;
  animation->read_sounds(sounds);
  sounds.close();
  prepare_sounds(*animation, folder);
  return animation;
}

void prepare_sounds(Animation& animation, const std::string& folder) {
  SoundService* service = sound_service();
  auto& list = animation.sounds;
  for (auto it = list.begin(); it != list.end();) {
    Animation::SoundInfo& s = **it;
    // Lowered with the global locale, so "Loop_1" and "LOOP" both match.
    if (boost::algorithm::to_lower_copy(s.name, std::locale()).find("loop") != std::string::npos) {
      s.fade_in = true;
      s.loop = true;
    }
    // For "hit" in "d" this tries d/hit_0, d/hit_1, ... and stops at the first number with no
    // file. A file that fails to load, or any file when there is no sound service, adds no id but
    // does not stop the probe.
    for (int n = 0;; ++n) {
      const std::string base = join(folder, s.name + "_" + std::to_string(n));
      if (!sound_file_exists(base)) break;
      const int id = service ? service->load_sound(base, true) : -1;
      if (id != -1) s.variants.push_back(id);
    }
    // The bare name is tried only when no numbered variant gave an id.
    if (s.variants.empty()) {
      const std::string base = join(folder, s.name);
      if (sound_file_exists(base)) {
        const int id = service ? service->load_sound(base, true) : -1;
        if (id != -1) s.variants.push_back(id);
      }
    }
    // Erasing returns the next iterator, so the loop advances only when the entry is kept.
    if (s.variants.empty())
      it = list.erase(it);
    else
      ++it;
  }
}

}  // namespace vorna::tindra::a3d
