#pragma once
// The sound-effect interface: decoded sounds in numbered ids (0 to 511) and playing instances
// of them in 32 channels. DSoundManager (lark/sound/DSoundManager.h) is the implementation.
#include <string>

namespace Lark {

// One playing sound. The manager owns it; a caller keeps its pointer until it calls Release or
// lets auto-release end it.
class SoundInstance {
 public:
  virtual ~SoundInstance() = default;
  // Stops the sound and marks the instance for collection.
  virtual void Release() = 0;
  virtual void SetInstanceVolume(double volume) = 0;
  virtual void SetInstancePan(int pan) = 0;
  // Starts a fade toward silence of `step` per update.
  virtual void FadeOut(bool stop_when_faded, double step, bool auto_release) = 0;
  // Starts a fade from silence to the base volume of `step` per update.
  virtual void FadeIn(double step) = 0;
  virtual void ReleaseWhenDone(bool release) = 0;
  virtual void SetPosition(float seconds) = 0;
  // The sound's length in seconds.
  virtual float GetLength() = 0;
  // Shifts the frequency by semitones.
  virtual void ShiftPitch(double semitones) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void SetPan(int pan) = 0;
  virtual bool Play(bool looping, bool auto_release) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  // Whether the instance is finished with (released, or auto-released after playing).
  virtual bool IsReleased() = 0;
  virtual double GetVolume() = 0;
  // One fade step.
  virtual void Update() = 0;
};

class SoundManager {
 public:
  static constexpr int kMaxSounds = 512;
  static constexpr int kMaxChannels = 32;

  virtual ~SoundManager() = default;
  // True when the manager has an output device.
  virtual bool IsReady() = 0;
  // The id already holding that name, else a new one loaded from it; -1 on failure.
  virtual int LoadSound(const std::string& name) = 0;
  virtual bool LoadSoundInto(int id, const std::string& name) = 0;
  virtual void UnloadSound(int id) = 0;
  // Seconds; 0 for an id without a sound.
  virtual float SoundLength(int id) = 0;
  // The volume factor of every sound.
  virtual void SetVolume(double volume) = 0;
  // The id's base volume and pan, given to every new instance of it.
  virtual bool SetInstanceVolume(int id, double volume) = 0;
  virtual bool SetInstancePan(int id, int pan) = 0;
  // A new instance in a free channel, or null.
  virtual SoundInstance* CreateInstance(int id) = 0;
  virtual void UnloadAllSounds() = 0;
  virtual void ReleaseInstances() = 0;
  // The output's master volume, 0..1.
  virtual double GetMasterVolume() = 0;
  virtual void SetMasterVolume(double volume) = 0;
  // One fade step of every instance; once per logical update.
  virtual void Update() = 0;
  // A hook for managers that need regular servicing; nothing by default.
  virtual void Service() = 0;
  virtual void SetOwnerWindow(const void* window, bool is_windowed) = 0;
  virtual void StopAllSounds() = 0;
  // The lowest id without a sound, or -1.
  virtual int FreeSoundId() = 0;
  virtual int SoundCount() = 0;
  virtual void GetChannelCounts(int& total, int& free, int& playing) = 0;
  // The name last loaded into the id.
  virtual const std::string& SoundFileName(int id) = 0;
};

}  // namespace Lark
