#pragma once
// The sound manager over the program's software mixer (platform/Mixer.h).
//
// Each id holds one decoded sound (the id's buffer); an instance is a voice duplicating it, so
// every instance of an id shares its samples. Sounds are decoded from ".wav", ".ogg" and ".au"
// files read through the archive-aware file functions; decoded Ogg and AU sounds are written
// to a cache of plain PCM files that later runs read instead (see LoadSoundInto).
//
// A manager whose device cannot open (or that is given no window) is silent: loads succeed
// without loading and every instance is silent.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "lark/sound/SoundManager.h"
#include "platform/AudioDevice.h"
#include "platform/Mixer.h"

namespace Lark {

class DSoundManager;

class DSoundInstance : public SoundInstance {
 public:
  // A silent instance when samples is null. `voice` is the duplicate made by the manager.
  DSoundInstance(DSoundManager* manager, std::shared_ptr<const platform::SampleData> samples,
                 std::unique_ptr<platform::Voice> voice, uint32_t length);
  ~DSoundInstance() override;

  void Release() override;
  void SetInstanceVolume(double volume) override;
  void SetInstancePan(int pan) override;
  void FadeOut(bool stop_when_faded, double step, bool auto_release) override;
  void FadeIn(double step) override;
  void ReleaseWhenDone(bool release) override;
  void SetPosition(float seconds) override;
  float GetLength() override;
  void ShiftPitch(double semitones) override;
  void SetVolume(double volume) override;
  void SetPan(int pan) override;
  bool Play(bool looping, bool auto_release) override;
  void Stop() override;
  bool IsPlaying() override;
  bool IsReleased() override;
  double GetVolume() override;
  void Update() override;

  // The device volume of a volume factor, in hundredths of a decibel: (log10(9v + 1) - 1) x
  // 2333, truncated; below -2000 (and for a factor below 0) silence.
  static int32_t DeviceVolume(double v);
  // Applies instance volume x base volume x the manager's volume to the voice.
  void RehupVolume();
  bool AutoRelease() const { return mAutoRelease; }
  // The voice, null for a silent instance.
  platform::Voice* Voice() const { return mVoice.get(); }

 private:
  DSoundManager* mManager;
  std::shared_ptr<const platform::SampleData> mSource;
  std::unique_ptr<platform::Voice> mVoice;
  bool mAutoRelease = false;
  bool mHasPlayed = false;
  bool mReleased = false;
  bool mStopWhenFaded = false;
  double mFadeStep = 0;
  int mBasePan = 0;
  double mBaseVolume = 1.0;
  int mPan = 0;
  double mVolume = 1.0;
  uint32_t mDefaultFrequency = 44100;
  platform::PcmFormat mFormat;
  uint32_t mLength = 0;
};

class DSoundManager : public SoundManager {
 public:
  // Opens the audio device when a window is given; the option of mp3 sound effects is kept
  // but never used. The cache folder is user_data_folder (ending in a separator) + "cached".
  DSoundManager(const void* window, bool mp3_option, const std::string& user_data_folder = "");
  ~DSoundManager() override;
  DSoundManager(const DSoundManager&) = delete;
  DSoundManager& operator=(const DSoundManager&) = delete;

  bool IsReady() override;
  int LoadSound(const std::string& name) override;
  bool LoadSoundInto(int id, const std::string& name) override;
  void UnloadSound(int id) override;
  float SoundLength(int id) override;
  void SetVolume(double volume) override;
  bool SetInstanceVolume(int id, double volume) override;
  bool SetInstancePan(int id, int pan) override;
  SoundInstance* CreateInstance(int id) override;
  void UnloadAllSounds() override;
  void ReleaseInstances() override;
  double GetMasterVolume() override;
  void SetMasterVolume(double volume) override;
  void Update() override;
  void Service() override;
  void SetOwnerWindow(const void* window, bool is_windowed) override;
  void StopAllSounds() override;
  int FreeSoundId() override;
  int SoundCount() override;
  void GetChannelCounts(int& total, int& free, int& playing) override;
  const std::string& SoundFileName(int id) override;
  // Keeps a (flag, rate) setting of an id; nothing reads it. False for ids outside 0..511.
  virtual bool StoreIdSetting(int id, bool flag, double rate);

  // Decoders: each fills the id's buffer from a file; false on any failure.
  bool ReadWAV(int id, const std::string& file);
  bool ReadOGG(int id, const std::string& file);
  bool ReadAU(int id, const std::string& file);
  // Writes the id's buffer as a cache file naming its source; false on any failure.
  bool WriteSoundCache(int id, const std::string& cache_file, const std::string& source);
  void SetCacheFolder(const std::string& folder) { mCacheFolder = folder; }
  const std::string& GetCacheFolder() const { return mCacheFolder; }
  // The cache file of a sound name: the cache folder, '/', the name with '/' separators and
  // ".wav". Empty for names that are not cached: absolute ones (up to 2 characters, a leading
  // separator or a drive letter) and any with a ".." component; empty for every name without a
  // cache folder.
  std::string CacheFileName(const std::string& name) const;

  // The id's buffer (null when the id is free or out of range).
  std::shared_ptr<const platform::SampleData> GetBuffer(int id) const;
  // The mixer, null for a silent manager.
  platform::Mixer* Mixer() const { return mDevice ? &mDevice->mixer() : nullptr; }
  double EffectVolume() const { return mEffectVolume; }

 private:
  static bool ValidId(int id) { return id >= 0 && id < kMaxSounds; }
  // A new buffer of the format and length in the id; null when it cannot be made.
  platform::SampleData* CreateBuffer(int id, const platform::PcmFormat& format, size_t bytes);
  void ReleaseBuffer(int id);
  int FindFreeChannel();
  void ReleaseFreeChannels();

  std::array<std::shared_ptr<platform::SampleData>, kMaxSounds> mBuffers;
  std::array<std::string, kMaxSounds> mFileNames;
  std::array<uint32_t, kMaxSounds> mLengths{};
  std::array<double, kMaxSounds> mBaseVolumes;
  std::array<int, kMaxSounds> mBasePans{};
  std::array<std::unique_ptr<DSoundInstance>, kMaxChannels> mChannels;
  double mEffectVolume = 1.0;
  uint32_t mLastSweep = 0;
  std::map<int, std::pair<bool, double>> mIdSettings;
  std::shared_ptr<platform::AudioDevice> mDevice;
  bool mP3Option;
  std::string mCacheFolder;
};

// The last-write time of a file on disk as a Windows file time (100 ns since 1601); false and
// time 0 when it cannot be found.
bool GetFileWriteTime(const std::string& name, uint64_t& time);

// What a cache file records of its source: for a name packed in the archive, its length in the
// high 32 bits and the CRC-32 of its bytes in the low ones; otherwise the disk file's last-write
// time (0 when there is none).
uint64_t SourceStamp(const std::string& name);

// The 16-bit sample of an 8-bit mu-law byte.
int16_t MuLawSample(uint8_t byte);

}  // namespace Lark
