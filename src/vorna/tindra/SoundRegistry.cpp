/*
 * Loads sounds by file name into the application's sound manager, counts their users, keeps
 * playing instances under integer handles, and forwards volume and song calls to the installed
 * host. Every call reaches the sound manager and music interface through g_host, which
 * set_sound_host installs while it replaces the whole registry and points the animation player's
 * sound service at AnimationSounds. That adapter forwards each service call to the free functions
 * below. load_sound adds a use per success and release_sound takes one away, unloading at zero.
 * set_sound_host, load_sound, release_sound, sound_use_count and is_sound_missing run under the
 * recursive lock.
 */
#include "vorna/tindra/SoundRegistry.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "lark/data/PakFile.h"
#include "lark/sound/MusicInterface.h"
#include "lark/sound/SoundManager.h"
#include "vorna/Log.h"
#include "vorna/tindra/a3d/Sounds.h"

namespace vorna::tindra {

namespace {

// loaded counts the successful load_sound calls per id so that release_sound unloads only on the
// last one; missing holds the normalised names that failed, which unforced loads then skip;
// playing holds the instance that stop_sound or the sweep in play_sound_id releases.
struct Registry {
  std::map<int, int> loaded;  // id -> use count
  std::set<std::string> missing;
  std::map<int, Lark::SoundInstance*> playing;  // handle -> instance
  // Handles start at 1 so that 0 can mean "nothing plays"; next_song is the id that the next
  // successful load_music takes.
  int next_handle = 1;
  int next_song = 0;
};

SoundHost* g_host = nullptr;
std::recursive_mutex g_lock;

Registry& registry() {
  static Registry r;
  return r;
}

Lark::SoundManager* manager() { return g_host ? g_host->sound_manager() : nullptr; }
Lark::MusicInterface* music() { return g_host ? g_host->music_interface() : nullptr; }

// Backslash becomes the only separator, so "sounds/click" and "sounds\click" share one key in the
// missing set.
std::string normalised(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The directory part and the file name without its extension, joined by the platform's
// separator.
std::string sound_file_path(const std::string& normalised_name) {
  const size_t slash = normalised_name.rfind('\\');
  std::string dir = slash == std::string::npos ? "" : normalised_name.substr(0, slash);
  std::string file =
      slash == std::string::npos ? normalised_name : normalised_name.substr(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  for (char& c : dir)
    if (c == '\\') c = '/';
  return dir.empty() ? file : dir + "/" + file;
}

// Null for a handle not in playing, so the fade, position and query functions do nothing for
// unknown handles or ones the sweep has released.
Lark::SoundInstance* instance(int handle) {
  auto& playing = registry().playing;
  const auto it = playing.find(handle);
  return it == playing.end() ? nullptr : it->second;
}

// The registry as the animation player's sound service.
class AnimationSounds : public a3d::SoundService {
 public:
  int load_sound(const std::string& name, bool force) override {
    return tindra::load_sound(name, force);
  }
  int play_sound_id(int id, bool loop) override { return tindra::play_sound_id(id, loop); }
  void fade_in_sound(int handle, float speed) override { tindra::fade_in_sound(handle, speed); }
  void fade_out_sound(int handle, bool stop, float speed) override {
    tindra::fade_out_sound(handle, stop, speed);
  }
  void stop_sound(int handle) override { tindra::stop_sound(handle); }
  bool is_playing(int handle) override { return is_sound_playing(handle); }
};

AnimationSounds g_animation_sounds;

// Least significant byte first, the byte order of the RIFF header fields.
void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

// True for an empty path, one that starts with a separator or a drive letter ("C:"), or one with
// any part between separators equal to ".."; "a/../b" is unsafe, "a/..b" is not. The loop runs one
// step past the last separator, so the final part is checked too.
bool unsafe_path(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return true;
  if (path.size() > 1 && path[1] == ':') return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void set_sound_host(SoundHost* host) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_host = host;
  registry() = Registry{};
  a3d::set_sound_service(host ? &g_animation_sounds : nullptr);
}

SoundHost* sound_host() { return g_host; }

bool write_placeholder_sound(const std::string& path) {
  if (unsafe_path(path)) return false;
  // A file already there, in an archive or on disk, is never replaced.
  if (ArchiveFile* existing = PakFileOpen(path.c_str(), "rb")) {
    PakFileClose(existing);
    return false;
  }
  const std::filesystem::path file(path);
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  // The "x" mode opens exclusively and fails if the file appeared after the check above.
  std::FILE* out = std::fopen(path.c_str(), "wbx");
  if (!out) return false;
  // Layout: bytes 0 to 11 are the RIFF header with size 42 (50 minus the 8 bytes of "RIFF" and the
  // size), 12 to 37 the "fmt " chunk of 18 bytes, and 38 to 49 the "data" chunk of 4 bytes, which
  // stay zero as the two silent samples.
  uint8_t bytes[50] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put_le(bytes + 4, 42, 4);
  put_le(bytes + 16, 18, 4);
  put_le(bytes + 20, 1, 2);
  put_le(bytes + 22, 1, 2);
  put_le(bytes + 24, 22050, 4);
  // 44100 bytes per second is 22050 samples times the 2-byte block of one 16-bit channel.
  put_le(bytes + 28, 44100, 4);
  put_le(bytes + 32, 2, 2);
  put_le(bytes + 34, 16, 2);
  put_le(bytes + 36, 0, 2);
  bytes[38] = 'd';
  bytes[39] = 'a';
  bytes[40] = 't';
  bytes[41] = 'a';
  put_le(bytes + 42, 4, 4);
  // The three writes cover 20 + 18 + 12 = 50 bytes, and && stops at the first short write.
  const bool written = std::fwrite(bytes, 1, 20, out) == 20 &&
                       std::fwrite(bytes + 20, 1, 18, out) == 18 &&
                       std::fwrite(bytes + 38, 1, 12, out) == 12;
  const bool closed = std::fclose(out) == 0;
  if (written && closed) return true;
  // The partial file is removed because the existence check would otherwise make every later call
  // return false for this path.
  std::remove(path.c_str());
  return false;
}

int load_sound(const std::string& name, bool force) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Registry& r = registry();
  const std::string key = normalised(name);
  // Only unforced loads skip a known-missing name; forced loads always ask the sound manager.
  if (!force && r.missing.count(key)) return -1;
  Lark::SoundManager* sounds = manager();
  const std::string path = sound_file_path(key);
  int id = sounds ? sounds->LoadSound(path) : -1;
  if (id == -1) {
    if (!force) {
      r.missing.insert(key);
      return -1;
    }
    // The placeholder is written as the expected file plus ".wav" ("sounds/click" writes
    // "sounds/click.wav"). Then the load is tried once more whatever the write returned, so an
    // existing file still gets the second try.
    write_placeholder_sound(path + ".wav");
    id = sounds ? sounds->LoadSound(path) : -1;
    if (id == -1) {
      r.missing.insert(key);
      channel::info().line() << "can't load sound: " << key
                             << " num loaded sources: " << (sounds ? sounds->SoundCount() : 0)
                             << std::endl;
      return -1;
    }
  }
  // Each success adds one use, also for an id loaded before, so every load_sound needs its own
  // release_sound.
  ++r.loaded[id];
  return id;
}

int play_sound(const std::string& name, bool looping, bool force) {
  const int id = load_sound(name, force);
  return id == -1 ? 0 : play_sound_id(id, looping);
}

int play_sound_id(int id, bool looping) {
  Registry& r = registry();
  // Instances that have stopped are released and forgotten first, so their handles become unknown
  // to every handle function.
  for (auto it = r.playing.begin(); it != r.playing.end();) {
    if (it->second->IsPlaying()) {
      ++it;
      continue;
    }
    it->second->Release();
    it = r.playing.erase(it);
  }
  Lark::SoundManager* sounds = manager();
  if (id == -1 || !sounds) return 0;
  Lark::SoundInstance* sound = sounds->CreateInstance(id);
  if (!sound) return 0;
  int handle = r.next_handle;
  // A counter that has reached 0 skips it, keeping 0 free as the "nothing plays" value.
  if (handle == 0) handle = 1;
  r.next_handle = handle + 1;
  sound->Play(looping, false);
  r.playing[handle] = sound;
  return handle;
}

void release_sound(int id) {
  if (id == -1) return;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Registry& r = registry();
  const auto it = r.loaded.find(id);
  if (it == r.loaded.end()) return;
  // Only the release that brings the count to 0 unloads: after two loads, the second release
  // unloads.
  if (--it->second > 0) return;
  r.loaded.erase(it);
  if (Lark::SoundManager* sounds = manager()) sounds->UnloadSound(id);
}

void stop_sound(int handle) {
  auto& playing = registry().playing;
  const auto it = playing.find(handle);
  if (it == playing.end()) return;
  it->second->Stop();
  it->second->Release();
  playing.erase(it);
}

void fade_in_sound(int handle, double speed) {
  if (Lark::SoundInstance* sound = instance(handle)) sound->FadeIn(speed);
}

void fade_out_sound(int handle, bool stop_when_silent, double speed) {
  if (Lark::SoundInstance* sound = instance(handle)) sound->FadeOut(stop_when_silent, speed, false);
}

void set_sound_position(int handle, float seconds) {
  if (Lark::SoundInstance* sound = instance(handle)) sound->SetPosition(seconds);
}

bool is_sound_playing(int handle) {
  Lark::SoundInstance* sound = instance(handle);
  return sound && sound->IsPlaying();
}

double sound_length(int id) {
  Lark::SoundManager* sounds = manager();
  return sounds ? sounds->SoundLength(id) : 0.0;
}

int sound_use_count(int id) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const auto it = registry().loaded.find(id);
  return it == registry().loaded.end() ? 0 : it->second;
}

bool is_sound_missing(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  return registry().missing.count(normalised(name)) != 0;
}

void set_music_volume(int percent) {
  // 75 percent becomes 0.75; the value is not clamped.
  if (g_host) g_host->SetMusicVolume(percent / 100.0);
}

void set_sound_volume(int percent) {
  if (g_host) g_host->SetSfxVolume(percent / 100.0);
}

int load_music(const std::string& file_name) {
  Lark::MusicInterface* songs = music();
  Registry& r = registry();
  // The id is used up only on success, so after a failed load the next load_music gets the same
  // id.
  if (!songs || !songs->LoadSong(r.next_song, file_name)) return -1;
  return r.next_song++;
}

void unload_music(int id) {
  if (Lark::MusicInterface* songs = music()) songs->UnloadSong(id);
}

void play_music(int id, int offset, bool no_loop) {
  if (Lark::MusicInterface* songs = music()) songs->PlaySong(id, offset, no_loop);
}

void music_stop(int id) {
  if (Lark::MusicInterface* songs = music()) songs->StopSong(id);
}

void pause_all_music() {
  if (Lark::MusicInterface* songs = music()) songs->PauseAllSongs();
}

void resume_all_music() {
  if (Lark::MusicInterface* songs = music()) songs->ResumeAllSongs();
}

bool music_is_playing(int id) {
  Lark::MusicInterface* songs = music();
  return songs && songs->IsPlaying(id);
}

}  // namespace vorna::tindra
