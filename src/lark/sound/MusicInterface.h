#pragma once
// The music back end: songs by caller-chosen integer id. MusicInterface itself is the silent
// back end (its operations do nothing); BassMusicInterface plays through the music library's
// exports (lark/sound/MusicLibrary.h), which it loads by entry-point name.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lark/sound/MusicLibrary.h"

namespace Lark {

class MusicInterface {
 public:
  virtual ~MusicInterface() = default;
  virtual bool LoadSong(int id, const std::string& file_name);
  // offset: a byte position of a stream (or an order of a module); -1 continues from where
  // the song is.
  virtual void PlaySong(int id, int offset, bool no_loop);
  virtual void StopSong(int id);
  virtual void PauseSong(int id);
  virtual void ResumeSong(int id);
  virtual void StopAllSongs();
  virtual void UnloadSong(int id);
  virtual void UnloadAllSongs();
  virtual void PauseAllSongs();
  virtual void ResumeAllSongs();
  virtual void FadeIn(int id, int offset, double step, bool no_loop);
  virtual void FadeOut(int id, bool stop_when_faded, double step);
  virtual void FadeOutAll(bool stop_when_faded, double step);
  virtual void SetSongVolume(int id, double volume);
  virtual void SetSongVolumeLimit(int id, double limit);
  virtual bool IsPlaying(int id);
  // The volume of all music, 0..1.
  virtual void SetVolume(double volume);
  // A module's amplification.
  virtual void SetSongGain(int id, double gain);
  // One fade step of every song; once per logical update.
  virtual void Update();
};

// Ends the program with a status after a fatal set-up error; tests install one that records.
using ExitHook = std::function<void(int status)>;
// Calls std::exit.
void ExitProgram(int status);

// The loaded music library: its exports by entry point, shared by every back end and released
// with the last one.
// NOLINTNEXTLINE(readability-identifier-naming): the music interface's name for the library
struct BASS_INSTANCE {
  const MusicLibraryExports* module = nullptr;
  bool version2 = false;

  music_api::Init2 BASS_Init2 = nullptr;
  music_api::Init1 BASS_Init1 = nullptr;
  music_api::Call BASS_Free = nullptr;
  music_api::Call BASS_Stop = nullptr;
  music_api::Call BASS_Start = nullptr;
  music_api::SetGlobalVolumes BASS_SetGlobalVolumes = nullptr;
  music_api::SetVolume BASS_SetVolume = nullptr;
  music_api::SetConfig BASS_SetConfig = nullptr;
  music_api::GetConfig BASS_GetConfig = nullptr;
  music_api::OnHandle BASS_ChannelStop = nullptr;
  music_api::ChannelPlay BASS_ChannelPlay = nullptr;
  music_api::OnHandle BASS_ChannelPause = nullptr;
  music_api::ChannelSetAttributes BASS_ChannelSetAttributes = nullptr;
  music_api::ChannelSetPosition BASS_ChannelSetPosition = nullptr;
  music_api::ChannelSetFlags BASS_ChannelSetFlags = nullptr;
  music_api::ChannelIsActive BASS_ChannelIsActive = nullptr;
  music_api::MusicLoad1 BASS_MusicLoad1 = nullptr;
  music_api::MusicLoad2 BASS_MusicLoad2 = nullptr;
  music_api::OnHandle BASS_MusicFree = nullptr;
  music_api::MusicSetAttribute BASS_MusicSetAttribute = nullptr;
  music_api::StreamCreateFile BASS_StreamCreateFile = nullptr;
  music_api::OnHandle BASS_StreamFree = nullptr;
  // Looked up but not called.
  std::map<std::string, MusicEntryPoint> others;
};

// Loads the library on first use and counts the user. A missing library or entry point shows
// its message box ("Error", stop icon) and calls the exit hook with status 1; when the hook
// returns, the answer is null and nothing is counted.
BASS_INSTANCE* AcquireBassInstance(const void* window, const ExitHook& exit);
// Releases one use; the last frees the table.
void ReleaseBassInstance();

class BassMusicInterface : public MusicInterface {
 public:
  explicit BassMusicInterface(const void* window, const ExitHook& exit = ExitProgram);
  ~BassMusicInterface() override;
  BassMusicInterface(const BassMusicInterface&) = delete;
  BassMusicInterface& operator=(const BassMusicInterface&) = delete;

  bool LoadSong(int id, const std::string& file_name) override;
  void PlaySong(int id, int offset, bool no_loop) override;
  void StopSong(int id) override;
  void PauseSong(int id) override;
  void ResumeSong(int id) override;
  void StopAllSongs() override;
  void UnloadSong(int id) override;
  void UnloadAllSongs() override;
  void PauseAllSongs() override;
  void ResumeAllSongs() override;
  void FadeIn(int id, int offset, double step, bool no_loop) override;
  void FadeOut(int id, bool stop_when_faded, double step) override;
  void FadeOutAll(bool stop_when_faded, double step) override;
  void SetSongVolume(int id, double volume) override;
  void SetSongVolumeLimit(int id, double limit) override;
  bool IsPlaying(int id) override;
  void SetVolume(double volume) override;
  void SetSongGain(int id, double gain) override;
  void Update() override;

  struct Song {
    uint32_t module = 0;         // 0 for a stream
    uint32_t stream = 0;         // 0 for a module
    std::vector<uint8_t> bytes;  // a stream's file, played from memory
    double volume = 0;
    double fade_step = 0;
    double volume_limit = 1.0;
    bool flag = false;  // no loop when playing; stop when faded out
    uint32_t Channel() const { return module ? module : stream; }
  };
  // The song of an id, or null.
  const Song* FindSong(int id) const;
  // Null when the library could not be loaded.
  const BASS_INSTANCE* Library() const { return mBass; }

 private:
  Song* Find(int id);
  void ApplyVolume(const Song& song);
  void PlayModule(uint32_t module, int order, uint32_t flags);
  void StopChannel(Song& song);
  void FreeHandles(const Song& song);

  BASS_INSTANCE* mBass = nullptr;
  std::map<int, Song> mSongs;
  int mMaxGen1Volume = 40;
  uint32_t mModuleFlags = 4;
  bool mWarnedNoGlobalVolumes = false;
};

}  // namespace Lark
