#include "platform/AudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

namespace {

std::atomic<AudioDeviceKind> gKind{AudioDeviceKind::sdl};
std::mutex gOpenMutex;
std::weak_ptr<AudioDevice> gOpen;
std::string glast_open_error;  // guarded by gOpenMutex

// The sound system's library reports every failed probe (a machine without a sound card gets a
// dozen lines) on the standard error stream. Its report goes nowhere instead: the failure
// itself reaches the caller. SDL loads the same library by the same name, so the handler set
// here is the one its calls use; without the library there is nothing to quiet.
void ignore_sound_library_report(const char*, int, const char*, int, const char*, ...) {}

void quiet_sound_library() {
  static const bool done = [] {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto* set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&ignore_sound_library_report);
    // The library stays loaded for the rest of the run, so the handler does too.
    return true;
  }();
  (void)done;
}

class NullAudioDevice : public AudioDevice {
 public:
  NullAudioDevice() : AudioDevice(AudioDeviceKind::null) {}
};

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() : AudioDevice(AudioDeviceKind::sdl) {}
  ~SdlAudioDevice() override {
    stop_ = true;
    mixer().wake_feeder();
    if (feeder_.joinable()) feeder_.join();
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool start() {
    quiet_sound_library();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = int(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = &mixer();
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    // Decoded ahead before the output starts, so a stream begins without a gap.
    feeder_ = std::thread([this] { feed(); });
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  static void callback(void* userdata, Uint8* stream, int length) {
    static_cast<Mixer*>(userdata)->mix(reinterpret_cast<int16_t*>(stream), size_t(length) / 4);
  }

  void feed() {
    // A stream's ring holds about 0.74 s: topped up every 200 ms it never runs dry, and the
    // thread wakes a few times a second instead of at every mix. A stream made or moved is fed
    // at once (the mixer wakes the thread).
    constexpr std::chrono::milliseconds kFeedPeriod(200);
    while (!stop_) {
      mixer().feed_streams();
      mixer().wait_for_feed(kFeedPeriod);
    }
  }

  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::thread feeder_;
  std::atomic<bool> stop_{false};
};

}  // namespace

void set_audio_device_kind(AudioDeviceKind kind) { gKind.store(kind); }
AudioDeviceKind audio_device_kind() { return gKind.load(); }

ScopedAudioDeviceKind::ScopedAudioDeviceKind(AudioDeviceKind kind) : previous_(gKind.load()) {
  gKind.store(kind);
}
ScopedAudioDeviceKind::~ScopedAudioDeviceKind() { gKind.store(previous_); }

std::shared_ptr<AudioDevice> AudioDevice::open() {
  std::lock_guard lock(gOpenMutex);
  if (std::shared_ptr<AudioDevice> open = gOpen.lock()) return open;
  std::shared_ptr<AudioDevice> device;
  switch (gKind.load()) {
    case AudioDeviceKind::null: device = std::make_shared<NullAudioDevice>(); break;
    case AudioDeviceKind::sdl: {
      auto sdl = std::make_shared<SdlAudioDevice>();
      if (sdl->start()) {
        device = std::move(sdl);
      } else {
        const char* error = SDL_GetError();
        glast_open_error = error != nullptr && error[0] != '\0' ? error : "no audio device";
      }
      break;
    }
    case AudioDeviceKind::unavailable: glast_open_error = "no audio device"; break;
  }
  gOpen = device;
  return device;
}

std::string AudioDevice::last_open_error() {
  std::lock_guard lock(gOpenMutex);
  return glast_open_error;
}

}  // namespace platform
