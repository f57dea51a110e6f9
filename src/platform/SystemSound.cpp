#include "platform/SystemSound.h"

#include <SDL.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Mixer.h"

namespace platform {

namespace {

// The sounds still playing and the device they play on, which is let go with the last of them.
struct Playing {
  std::mutex mutex;
  std::shared_ptr<AudioDevice> device;
  std::vector<std::unique_ptr<Voice>> voices;

  // Forgets the sounds that ended; called with the mutex held.
  void sweep() {
    std::erase_if(voices, [](const std::unique_ptr<Voice>& v) { return !v->is_playing(); });
    if (voices.empty()) device.reset();
  }
};

Playing& playing() {
  static Playing* p = new Playing;  // never destroyed: a sound may still play at exit
  return *p;
}

// The samples of a WAV file's bytes (the source is closed here); null when they are no PCM
// WAV file the mixer plays.
std::shared_ptr<SampleData> read_wav(SDL_RWops* source) {
  if (source == nullptr) return nullptr;
  SDL_AudioSpec spec;
  Uint8* bytes = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &spec, &bytes, &length) == nullptr) return nullptr;
  std::shared_ptr<SampleData> samples;
  if (spec.format == AUDIO_U8 || spec.format == AUDIO_S16LSB) {
    const PcmFormat format{uint16_t(spec.channels), uint32_t(spec.freq),
                           uint16_t(spec.format == AUDIO_U8 ? 8 : 16)};
    const size_t whole = format.valid() ? length - length % format.block_align() : 0;
    if (whole > 0) samples = SampleData::create(format, whole);
    if (samples) std::memcpy(samples->data(), bytes, whole);
  }
  SDL_FreeWAV(bytes);
  return samples;
}

// Starts the samples on the process's device.
bool play_samples(const std::shared_ptr<SampleData>& samples) {
  if (!samples) return false;
  Playing& p = playing();
  std::lock_guard<std::mutex> guard(p.mutex);
  p.sweep();
  std::shared_ptr<AudioDevice> device = p.device ? p.device : AudioDevice::open();
  if (!device) return false;
  std::unique_ptr<Voice> voice = device->mixer().create_voice(samples);
  if (!voice) return false;
  voice->play(false);
  p.device = std::move(device);
  p.voices.push_back(std::move(voice));
  return true;
}

}  // namespace

bool play_sound_file(const std::string& path) {
  return play_samples(read_wav(SDL_RWFromFile(path.c_str(), "rb")));
}

bool play_sound_data(const void* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size > size_t(std::numeric_limits<int>::max())) return false;
  return play_samples(read_wav(SDL_RWFromConstMem(bytes, int(size))));
}

size_t playing_sound_files() {
  Playing& p = playing();
  std::lock_guard<std::mutex> guard(p.mutex);
  p.sweep();
  return p.voices.size();
}

}  // namespace platform
