#pragma once
// The program's own music library: streams decoded from song bytes in memory (Ogg Vorbis and
// PCM WAV) and played as channels of the software mixer. Tracker modules and other formats are
// refused.
//
// The library is reached only through its exports, a table of functions by entry-point name,
// which the music interface loads as it would load a library file. Two generations exist: the
// second has the configuration calls and its own argument lists for BASS_Init and
// BASS_MusicLoad. Tests install tables with names removed to reach the missing-function paths.
//
// Channels are numbered handles. A channel's volume is 0..100 and is scaled by the global
// stream volume (configuration option 5, or the third global volume of generation 1); its
// pan is -100..100; flag 4 makes it loop. BASS_ChannelIsActive answers 0 stopped, 1 playing,
// 3 paused. Everything runs on the main thread.
#include <cstdint>
#include <map>
#include <string>

namespace platform {
class Voice;
}

namespace Lark {

using MusicEntryPoint = void (*)();
using MusicLibraryExports = std::map<std::string, MusicEntryPoint>;

// The signatures of the exports the music interface calls.
namespace music_api {
using Init2 = bool (*)(int device, uint32_t frequency, uint32_t flags, const void* window,
                       const void* class_id);
using Init1 = bool (*)(int device, uint32_t frequency, uint32_t flags, const void* window);
using Call = bool (*)();  // BASS_Free, BASS_Stop, BASS_Start
using SetGlobalVolumes = bool (*)(int music, int sample, int stream);
using SetVolume = bool (*)(uint32_t volume);
using SetConfig = uint32_t (*)(uint32_t option, uint32_t value);
using GetConfig = uint32_t (*)(uint32_t option);
using OnHandle = bool (*)(uint32_t handle);  // stop, pause, free
using ChannelPlay = bool (*)(uint32_t handle, bool restart);
using ChannelSetAttributes = bool (*)(uint32_t handle, int frequency, int volume, int pan);
using ChannelSetPosition = bool (*)(uint32_t handle, uint64_t position);
using ChannelSetFlags = bool (*)(uint32_t handle, uint32_t flags);
using ChannelIsActive = uint32_t (*)(uint32_t handle);
using MusicLoad1 = uint32_t (*)(bool memory, const void* file, uint32_t offset, uint32_t length,
                                uint32_t flags);
using MusicLoad2 = uint32_t (*)(bool memory, const void* file, uint32_t offset, uint32_t length,
                                uint32_t flags, uint32_t frequency);
using MusicSetAttribute = bool (*)(uint32_t handle, uint32_t attribute, uint32_t value);
using StreamCreateFile = uint32_t (*)(bool memory, const void* file, uint32_t offset,
                                      uint32_t length, uint32_t flags);
using ErrorGetCode = int (*)();
}  // namespace music_api

// Channel states of BASS_ChannelIsActive.
inline constexpr uint32_t kChannelStopped = 0;
inline constexpr uint32_t kChannelPlaying = 1;
inline constexpr uint32_t kChannelPaused = 3;
// Channel flag: play in a loop.
inline constexpr uint32_t kChannelLoop = 4;
// Configuration options.
inline constexpr uint32_t kConfigBuffer = 0;
inline constexpr uint32_t kConfigStreamVolume = 5;
inline constexpr uint32_t kConfigMusicVolume = 6;

// The library's exports of a generation (1 or 2).
MusicLibraryExports MusicLibraryTable(int generation);

// The exports the music interface loads; null when there is no library. At start the full
// table of generation 2.
const MusicLibraryExports* InstalledMusicLibrary();
// Installs a table (not owned), or null for none.
void InstallMusicLibrary(const MusicLibraryExports* exports);

class ScopedMusicLibrary {
 public:
  explicit ScopedMusicLibrary(const MusicLibraryExports* exports);
  ~ScopedMusicLibrary();
  ScopedMusicLibrary(const ScopedMusicLibrary&) = delete;
  ScopedMusicLibrary& operator=(const ScopedMusicLibrary&) = delete;

 private:
  const MusicLibraryExports* mPrevious;
};

// The library's state, for tests.
namespace music_library {
// Channels that exist (streams and modules).
size_t ChannelCount();
// The global stream volume, 0..100.
int StreamVolume();
// The mixer voice of a channel; null when there is none.
platform::Voice* ChannelVoice(uint32_t handle);
}  // namespace music_library

}  // namespace Lark
