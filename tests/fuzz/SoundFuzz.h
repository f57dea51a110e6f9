#pragma once
// What the sound fuzz targets share: a sound manager on the null audio device and the checks
// every decoded buffer must pass.
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "lark/sound/DSoundManager.h"
#include "platform/AudioDevice.h"

namespace fuzz_support {

inline Lark::DSoundManager& NullDeviceSoundManager() {
  static const int window = 0;
  static Lark::DSoundManager* manager = [] {
    platform::set_audio_device_kind(platform::AudioDeviceKind::null);
    return new Lark::DSoundManager(&window, false);
  }();
  return *manager;
}

// A decoder either loaded a buffer the mixer can play, or left nothing.
inline void CheckDecoded(Lark::DSoundManager& manager, int id, bool loaded) {
  auto buffer = manager.GetBuffer(id);
  if ((buffer != nullptr) != loaded) __builtin_trap();
  if (!buffer) return;
  if (!buffer->format().valid()) __builtin_trap();
  Lark::SoundInstance* instance = manager.CreateInstance(id);
  if (!instance) __builtin_trap();
  instance->ShiftPitch(7);
  instance->Play(false, false);
  manager.Mixer()->render(64);
  instance->Release();
  manager.UnloadSound(id);
}

// Writes the input as a file with the ending and decodes it into an id with the reader.
inline int FuzzDecoder(const char* target, const char* ending,
                       bool (Lark::DSoundManager::*read)(int, const std::string&),
                       const uint8_t* data, size_t size) {
  static FuzzFiles files(target);
  Lark::DSoundManager& manager = NullDeviceSoundManager();
  if (!files.write(ending, data, size)) return 0;
  CheckDecoded(manager, 9, (manager.*read)(9, files.path(ending)));
  return 0;
}

}  // namespace fuzz_support
