#pragma once
// What the animation player asks of the sound registry: loading sounds by name and playing,
// fading and stopping them by handle. The toolkit installs its registry at start-up; until one
// is installed no sound loads and nothing plays.
#include <string>

namespace vorna::tindra::a3d {

class SoundService {
 public:
  virtual ~SoundService() = default;
  // The sound id of the name (a path without extension), loading it when needed; -1 when it
  // cannot be loaded.
  virtual int load_sound(const std::string& name, bool force) = 0;
  // Plays the sound through a new instance; its handle, 0 when nothing plays.
  virtual int play_sound_id(int id, bool loop) = 0;
  virtual void fade_in_sound(int handle, float speed) = 0;
  virtual void fade_out_sound(int handle, bool stop, float speed) = 0;
  virtual void stop_sound(int handle) = 0;
  // Whether the instance of the handle still plays.
  virtual bool is_playing(int handle) = 0;
};

// Installs the service (null removes it); the caller keeps it alive while installed.
void set_sound_service(SoundService* service);
// The installed service, or null.
SoundService* sound_service();

}  // namespace vorna::tindra::a3d
