#pragma once
// What the sound fuzz targets share: a sound manager on the null audio device and the checks
// every decoded buffer must pass.
#include <cstdlib>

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
  manager.mixer()->Render(64);
  instance->Release();
  manager.UnloadSound(id);
}

}  // namespace fuzz_support
