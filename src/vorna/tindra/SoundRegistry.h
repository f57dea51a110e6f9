#pragma once
// The sound registry: interface sounds and the sounds of 3-D animations by file name, without
// entries in the resource manifest. A name ("sounds/click", with or without an extension, "/"
// or "\" as separators) is loaded once into a sound id of the application's sound manager and
// its users are counted; playing instances live under small integer handles (1, 2, 3, ...;
// 0 is never handed out). A sound file that is missing can be replaced, when asked with
// `force`, by a short silent WAV file written in its place.
//
// The same functions forward volume changes to the application and song operations to its
// music interface. They reach them through the installed host; without one no sound loads,
// nothing plays and every song operation does nothing.
#include <string>

namespace Lark {
class SoundManager;
class MusicInterface;
}  // namespace Lark

namespace vorna::tindra {

// What the registry needs of the application.
class SoundHost {
 public:
  virtual ~SoundHost() = default;
  virtual Lark::SoundManager* sound_manager() = 0;
  virtual Lark::MusicInterface* music_interface() = 0;
  // Volume factors 0..1. The application's own volume setters implement these two, so they
  // keep the names the framework's application interface fixes.
  // NOLINTNEXTLINE(readability-identifier-naming): the application interface's name
  virtual void SetMusicVolume(double volume) = 0;
  // NOLINTNEXTLINE(readability-identifier-naming): the application interface's name
  virtual void SetSfxVolume(double volume) = 0;
};

// Installs the host (null removes it; the caller keeps it alive while installed) and hands the
// registry to the animation player as its sound service. Installing a host starts a new
// registry: use counts, missing names, handles and song ids begin afresh.
void set_sound_host(SoundHost* host);
SoundHost* sound_host();

// A sound id, or -1. Without force, a name that failed before is not tried again.
int load_sound(const std::string& name, bool force);
// load_sound, then play_sound_id; 0 when nothing plays.
int play_sound(const std::string& name, bool looping, bool force);
// Releases finished instances, then plays the id under a new handle; 0 when nothing plays.
int play_sound_id(int id, bool looping);
// Gives back one use of an id handed out by load_sound; at no uses left the sound is unloaded.
// Ids the registry never handed out are ignored.
void release_sound(int id);
// Stops and releases the instance and forgets the handle; an unknown handle does nothing.
void stop_sound(int handle);
void fade_in_sound(int handle, double speed);
void fade_out_sound(int handle, bool stop_when_silent, double speed);
void set_sound_position(int handle, float seconds);
bool is_sound_playing(int handle);
double sound_length(int id);

// Use count of an id (0 when it has no entry) and whether a name is known missing.
int sound_use_count(int id);
bool is_sound_missing(const std::string& name);

// Percent values of the user configuration.
void set_music_volume(int percent);
void set_sound_volume(int percent);

// Songs. load_music gives the next song id, or -1 (the next id is then not used up).
int load_music(const std::string& file_name);
void unload_music(int id);
void play_music(int id, int offset, bool no_loop);
void music_stop(int id);
void pause_all_music();
void resume_all_music();
bool music_is_playing(int id);

// The placeholder written for a missing sound: one channel of 16-bit PCM at 22050 Hz, two
// silent samples, 50 bytes. False when the path is unsafe (absolute, or with a ".." part),
// when a file already exists there (archive or disk), or when it cannot be written whole (a
// partial file is removed).
bool write_placeholder_sound(const std::string& path);

}  // namespace vorna::tindra
