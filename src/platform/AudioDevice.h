#pragma once
// The audio output: one process-wide device that plays a Mixer, shared by everything that
// makes sound and closed when the last user lets go.
//
// The device kind is chosen before the device opens:
//  - sdl: SDL audio at 44.1 kHz, 16-bit stereo; its callback runs the mixer and a feeder thread
//    keeps the streams decoded ahead. Headless runs get SDL's dummy driver.
//  - null: no thread and no clock; nothing plays until a test calls Mixer::render.
//  - unavailable: opening fails, as on a machine without sound.
#include <memory>
#include <string>

#include "platform/Mixer.h"

namespace platform {

enum class AudioDeviceKind { sdl, null, unavailable };

// The kind the next open uses (sdl at start). An open device keeps its kind.
void set_audio_device_kind(AudioDeviceKind kind);
AudioDeviceKind audio_device_kind();

// Sets the kind for the lifetime of this object and restores the previous one afterwards.
class ScopedAudioDeviceKind {
 public:
  explicit ScopedAudioDeviceKind(AudioDeviceKind kind);
  ~ScopedAudioDeviceKind();
  ScopedAudioDeviceKind(const ScopedAudioDeviceKind&) = delete;
  ScopedAudioDeviceKind& operator=(const ScopedAudioDeviceKind&) = delete;

 private:
  AudioDeviceKind previous_;
};

class AudioDevice {
 public:
  // The open device, opened now when there is none; null when it cannot open. The sound
  // system's own reports of a failed open never reach the standard error stream.
  static std::shared_ptr<AudioDevice> open();
  // Why the last open failed.
  static std::string last_open_error();
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Mixer& mixer() { return *mixer_; }
  AudioDeviceKind kind() const { return kind_; }

 protected:
  explicit AudioDevice(AudioDeviceKind kind) : kind_(kind), mixer_(Mixer::create()) {}

 private:
  AudioDeviceKind kind_;
  std::shared_ptr<Mixer> mixer_;
};

}  // namespace platform
