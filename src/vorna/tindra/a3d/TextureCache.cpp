/*
 * Keeps one process-wide map from texture key to image and use count, guarded by one mutex. get
 * counts a use of a cached key, or loads the texture with the lock released and stores it with one
 * use. release takes a use back and erases the entry when none remain, and uses reports the count.
 */
#include "vorna/tindra/a3d/TextureCache.h"

#include <map>
#include <mutex>
#include <ostream>

#include "platform/MessageBox.h"
#include "vorna/tindra/a3d/Log.h"

namespace vorna::tindra::a3d {
namespace {

struct Entry {
  boost::shared_ptr<Lark::Image> image;
  // The number of gets not yet matched by a release; the entry is erased when it drops below 1.
  int uses = 0;
};

struct Entries {
  std::mutex lock;
  std::map<std::string, Entry> map;
};

// Made once on first use; its images go at static destruction.
Entries& entries() {
  static Entries e;
  return e;
}

}  // namespace

std::string TextureCache::strip_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // Only the last dot counts: "a.b.png" gives "a.b", and a name with no dot is kept whole.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

boost::shared_ptr<Lark::Image> TextureCache::get(const std::string& name, const std::string& folder,
                                                 AnimationLoaderBase& loader, int mode) {
  if (name.empty()) return nullptr;
  // The folder is prefixed as given, so "anims/" and "tex.png" give the key "anims/tex".
  const std::string key = folder + strip_extension(name);
  Entries& e = entries();
  {
    std::lock_guard<std::mutex> guard(e.lock);
    const auto found = e.map.find(key);
    if (found != e.map.end()) {
      ++found->second.uses;
      return found->second.image;
    }
  }
  // Loaded outside the lock, so a slow load blocks no other lookup or release.
  boost::shared_ptr<Lark::Image> image = loader.load_texture(key);
  if (!image && (mode == 0 || mode == 1)) {
    const std::string text = "File :" + key + " not found!";
    if (mode == 0) {
      animation_log().line() << text << std::endl;
    } else {
      platform::MessageBoxRequest request;
      request.caption = "Error";
      request.text = text;
      request.buttons = platform::MessageButtons::ok;
      platform::show_message_box(request);
    }
    return nullptr;
  }
  // Another caller may have stored the key while the lock was free: its entry stays and counts
  // this use too, so every get is matched by one release.
  std::lock_guard<std::mutex> guard(e.lock);
  const auto [it, inserted] = e.map.try_emplace(key, Entry{image, 1});
  if (!inserted) ++it->second.uses;
  return it->second.image;
}

void TextureCache::release(const std::string& name, const std::string& folder) {
  const std::string key = folder + strip_extension(name);
  Entries& e = entries();
  std::lock_guard<std::mutex> guard(e.lock);
  const auto found = e.map.find(key);
  if (found == e.map.end()) return;
  if (--found->second.uses < 1) e.map.erase(found);
}

int TextureCache::uses(const std::string& name, const std::string& folder) {
  Entries& e = entries();
  std::lock_guard<std::mutex> guard(e.lock);
  const auto found = e.map.find(folder + strip_extension(name));
  return found == e.map.end() ? -1 : found->second.uses;
}

}  // namespace vorna::tindra::a3d
