/*
 * Implements the mixer-backed sound manager and its instances. The manager keeps, per sound id, a
 * buffer, file name, byte length, base volume and base pan, plus a fixed table of channels that
 * own instances. CreateInstance takes a free channel (sweeping finished instances first),
 * duplicates the id's buffer into a voice and applies the id's base pan and volume. Every volume
 * change goes through RehupVolume, which multiplies instance, base and manager volume and converts
 * the product to device units. Without a device, instances hold no voice and stay silent.
 */
#include "lark/sound/DSoundManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Clock.h"
#include "vorna/Log.h"

namespace Lark {

namespace {

// Guards the id table in LoadSound, UnloadSound and UnloadAllSounds; re-entrant, since
// LoadSound holds it while LoadSoundInto unloads the id.
std::recursive_mutex& SoundLock() {
  static std::recursive_mutex lock;
  return lock;
}

const std::string kNoName;

}  // namespace

// --- DSoundInstance ---

DSoundInstance::DSoundInstance(DSoundManager* manager,
                               std::shared_ptr<const platform::SampleData> samples,
                               std::unique_ptr<platform::Voice> voice, uint32_t length)
    : mManager(manager), mSource(std::move(samples)), mVoice(std::move(voice)), mLength(length) {
  if (mVoice) {
    mFormat = mVoice->format();
    mDefaultFrequency = mVoice->get_frequency();
  }
  RehupVolume();
}

DSoundInstance::~DSoundInstance() = default;

// Worked values: v=1 gives level 10, log10 1, so 0 (full volume); v=0.5 gives level 5.5,
// (0.7404-1)x2333 = -605.7, truncated to -605; v=0 gives -2333, below -2000, so silence. The
// negated test also silences NaN and any v at or below -1/9.
int32_t DSoundInstance::DeviceVolume(double v) {
  const double level = 9.0 * v + 1.0;
  if (!(level > 0.0)) return platform::kSilentVolume;
  const double hundredths = std::trunc((std::log10(level) - 1.0) * 2333.0);
  if (hundredths < -2000.0) return platform::kSilentVolume;
  return int32_t(std::min(hundredths, 1e6));
}

// Called after any change to instance, base or manager volume, so the voice always reflects their
// current product; does nothing for a silent instance.
void DSoundInstance::RehupVolume() {
  if (!mVoice) return;
  mVoice->set_volume(DeviceVolume(mVolume * mBaseVolume * mManager->EffectVolume()));
}

void DSoundInstance::Release() {
  Stop();
  mReleased = true;
}

void DSoundInstance::SetInstanceVolume(double volume) {
  mBaseVolume = volume;
  RehupVolume();
}

// The voice's pan is the sum of the base pan and the instance pan; each setter stores only its own
// part and sends the sum.
void DSoundInstance::SetInstancePan(int pan) {
  mBasePan = pan;
  if (mVoice) mVoice->set_pan(pan + mPan);
}

// The step is stored negated, so each Update lowers the volume until it reaches 0.
void DSoundInstance::FadeOut(bool stop_when_faded, double step, bool auto_release) {
  mFadeStep = -step;
  mStopWhenFaded = stop_when_faded;
  mAutoRelease = auto_release;
}

// Each Update then raises the volume by step until it reaches the base volume.
void DSoundInstance::FadeIn(double step) {
  mVolume = 0;
  mFadeStep = step;
}

void DSoundInstance::ReleaseWhenDone(bool release) { mAutoRelease = release; }

// Seconds become a byte offset; at 176400 bytes per second, 0.5 s is byte 88200. Negative times
// clamp to 0.
void DSoundInstance::SetPosition(float seconds) {
  if (mVoice)
    mVoice->set_position(uint64_t(std::max(0.0, double(seconds) * mFormat.bytes_per_second())));
}

float DSoundInstance::GetLength() {
  if (!mVoice) return 0;
  return float(mLength) / float(mFormat.bytes_per_second());
}

// 1.0594630943592953 is the twelfth root of 2, one equal-tempered semitone. The shift is taken
// from the voice's starting frequency, so calls do not add up: 12 semitones from 44100 Hz gives
// 88200, then clamped to the device's range.
void DSoundInstance::ShiftPitch(double semitones) {
  if (!mVoice) return;
  const double hz = mDefaultFrequency * std::pow(1.0594630943592953, semitones);
  mVoice->set_frequency(
      uint32_t(std::clamp(hz, double(platform::kMinFrequency), double(platform::kMaxFrequency))));
}

void DSoundInstance::SetVolume(double volume) {
  mVolume = volume;
  RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
  mPan = pan;
  if (mVoice) mVoice->set_pan(mBasePan + pan);
}

// Stop rewinds and clears auto-release, so auto_release must be set after it. mHasPlayed is set
// even when there is no voice, so IsReleased can still collect the instance.
bool DSoundInstance::Play(bool looping, bool auto_release) {
  Stop();
  mHasPlayed = true;
  mAutoRelease = auto_release;
  if (!mVoice) return false;
  mVoice->play(looping);
  return true;
}

void DSoundInstance::Stop() {
  if (mVoice) {
    mVoice->stop();
    mVoice->set_position(0);
  }
  mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() { return mHasPlayed && mVoice && mVoice->is_playing(); }

// Releases an auto-release instance lazily, once it has played and stopped; the channel sweeps
// rely on this to find finished sounds.
bool DSoundInstance::IsReleased() {
  if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
  return mReleased;
}

double DSoundInstance::GetVolume() { return mVolume; }

// A fade ends by clamping: upward at the base volume, downward at 0, where the instance stops only
// if FadeOut asked for it.
void DSoundInstance::Update() {
  if (mFadeStep == 0) return;
  mVolume += mFadeStep;
  if (mVolume > mBaseVolume) {
    mVolume = mBaseVolume;
    mFadeStep = 0;
  } else if (mVolume < 0) {
    mVolume = 0;
    mFadeStep = 0;
    if (mStopWhenFaded) Stop();
  }
  RehupVolume();
}

// --- DSoundManager ---

DSoundManager::DSoundManager(const void* window, bool mp3_option,
                             const std::string& user_data_folder)
    : mP3Option(mp3_option) {
  mBaseVolumes.fill(1.0);
  // Without a window there is no device, and the manager stays silent (IsReady is false).
  if (window) mDevice = platform::AudioDevice::open();
  // Without a user's data folder nothing is cached.
  if (!user_data_folder.empty()) mCacheFolder = user_data_folder + "cached";
}

DSoundManager::~DSoundManager() {
  ReleaseInstances();
  for (auto& buffer : mBuffers) buffer.reset();
}

bool DSoundManager::IsReady() { return mDevice != nullptr; }

// Ids that already carry the name are checked first; empty names never match, so unloaded ids are
// skipped. A new name takes the highest id without a buffer, searching downward.
int DSoundManager::LoadSound(const std::string& name) {
  std::lock_guard lock(SoundLock());
  for (int id = 0; id < kMaxSounds; ++id) {
    if (mFileNames[size_t(id)].empty() || mFileNames[size_t(id)] != name) continue;
    // A name whose buffer was released by UnloadAllSounds is loaded again into its id.
    if (!mBuffers[size_t(id)] && mDevice) return LoadSoundInto(id, name) ? id : -1;
    return id;
  }
  for (int id = kMaxSounds - 1; id >= 0; --id)
    if (!mBuffers[size_t(id)]) return LoadSoundInto(id, name) ? id : -1;
  return -1;
}

// Clearing the name makes the id's slot unknown to LoadSound's name search; UnloadAllSounds keeps
// names instead.
void DSoundManager::UnloadSound(int id) {
  if (!ValidId(id)) return;
  std::lock_guard lock(SoundLock());
  ReleaseBuffer(id);
  mFileNames[size_t(id)].clear();
}

void DSoundManager::ReleaseBuffer(int id) {
  mBuffers[size_t(id)].reset();
  mLengths[size_t(id)] = 0;
}

// The old buffer is released first, so if creation fails the id is left empty with length 0.
platform::SampleData* DSoundManager::CreateBuffer(int id, const platform::PcmFormat& format,
                                                  size_t bytes) {
  ReleaseBuffer(id);
  std::shared_ptr<platform::SampleData> buffer = platform::SampleData::create(format, bytes);
  if (!buffer) return nullptr;
  mBuffers[size_t(id)] = buffer;
  mLengths[size_t(id)] = uint32_t(bytes);
  return buffer.get();
}

std::shared_ptr<const platform::SampleData> DSoundManager::GetBuffer(int id) const {
  return ValidId(id) ? mBuffers[size_t(id)] : nullptr;
}

float DSoundManager::SoundLength(int id) {
  if (!ValidId(id) || !mBuffers[size_t(id)]) return 0;
  return float(mLengths[size_t(id)]) / float(mBuffers[size_t(id)]->format().bytes_per_second());
}

// Live instances read the manager volume in RehupVolume, so each is reapplied here.
void DSoundManager::SetVolume(double volume) {
  mEffectVolume = volume;
  for (auto& channel : mChannels)
    if (channel) channel->RehupVolume();
}

// Applied only when CreateInstance makes an instance; existing instances keep their base volume.
bool DSoundManager::SetInstanceVolume(int id, double volume) {
  if (!ValidId(id)) return false;
  mBaseVolumes[size_t(id)] = volume;
  return true;
}

bool DSoundManager::SetInstancePan(int id, int pan) {
  if (!ValidId(id)) return false;
  mBasePans[size_t(id)] = pan;
  return true;
}

void DSoundManager::ReleaseFreeChannels() {
  const uint32_t now = platform::tick_count();
  // Sweeps at most once per 1000 ticks; the unsigned subtraction still gives the right gap when
  // the tick counter wraps.
  if (now - mLastSweep <= 1000) return;
  mLastSweep = now;
  for (auto& channel : mChannels)
    if (channel && channel->IsReleased()) channel.reset();
}

// An empty slot is preferred. If none is empty, every slot holds an instance, and each is asked
// directly whether it is released, bypassing the sweep's time limit. Returns -1 when all are busy.
int DSoundManager::FindFreeChannel() {
  ReleaseFreeChannels();
  for (int i = 0; i < kMaxChannels; ++i)
    if (!mChannels[size_t(i)]) return i;
  for (int i = 0; i < kMaxChannels; ++i) {
    if (mChannels[size_t(i)]->IsReleased()) {
      mChannels[size_t(i)].reset();
      return i;
    }
  }
  return -1;
}

SoundInstance* DSoundManager::CreateInstance(int id) {
  if (!ValidId(id)) return nullptr;
  const int channel = FindFreeChannel();
  if (channel < 0) return nullptr;
  std::unique_ptr<DSoundInstance> instance;
  // Without a device, an instance with no voice is made even for an id that holds no sound.
  if (mDevice) {
    const std::shared_ptr<platform::SampleData>& buffer = mBuffers[size_t(id)];
    if (!buffer) return nullptr;
    std::unique_ptr<platform::Voice> voice = mDevice->mixer().create_voice(buffer);
    if (!voice) {
      vorna::channel::error().line() << "Sound " << id << " ('" << mFileNames[size_t(id)]
                                     << "'): the buffer could not be duplicated" << std::endl;
      return nullptr;
    }
    instance =
        std::make_unique<DSoundInstance>(this, buffer, std::move(voice), mLengths[size_t(id)]);
  } else {
    instance = std::make_unique<DSoundInstance>(this, nullptr, nullptr, 0);
  }
  instance->SetInstancePan(mBasePans[size_t(id)]);
  instance->SetInstanceVolume(mBaseVolumes[size_t(id)]);
  mChannels[size_t(channel)] = std::move(instance);
  return mChannels[size_t(channel)].get();
}

void DSoundManager::UnloadAllSounds() {
  std::lock_guard lock(SoundLock());
  // File names are kept, so a later LoadSound of the same name decodes it again into the same id.
  for (int id = 0; id < kMaxSounds; ++id) ReleaseBuffer(id);
}

void DSoundManager::ReleaseInstances() {
  for (auto& channel : mChannels) channel.reset();
}

// The platform master volume spans 0..65535 and is scaled to 0..1 here; SetMasterVolume clamps and
// scales back.
double DSoundManager::GetMasterVolume() { return platform::master_volume() / 65535.0; }

void DSoundManager::SetMasterVolume(double volume) {
  platform::set_master_volume(uint32_t(std::clamp(volume, 0.0, 1.0) * 65535.0));
}

void DSoundManager::Update() {
  for (auto& channel : mChannels)
    if (channel) channel->Update();
}

void DSoundManager::Service() {}

void DSoundManager::SetOwnerWindow(const void*, bool) {
  // The mixer's output does not belong to a window.
}

void DSoundManager::StopAllSounds() {
  for (auto& channel : mChannels) {
    if (!channel) continue;
    // Stop clears the auto-release flag; it is put back so the sweep still collects it.
    const bool auto_release = channel->AutoRelease();
    channel->Stop();
    channel->ReleaseWhenDone(auto_release);
  }
}

// Searches upward, the opposite direction from LoadSound's choice of a new id.
int DSoundManager::FreeSoundId() {
  for (int id = 0; id < kMaxSounds; ++id)
    if (!mBuffers[size_t(id)]) return id;
  return -1;
}

// Counts ids holding a buffer; names whose buffers were released by UnloadAllSounds are not
// counted.
int DSoundManager::SoundCount() {
  return int(std::count_if(mBuffers.begin(), mBuffers.end(), [](const auto& b) { return b; }));
}

void DSoundManager::GetChannelCounts(int& total, int& free, int& playing) {
  // The sweep runs first so that finished instances count as free. An instance that is neither
  // playing nor released counts as neither free nor playing.
  ReleaseFreeChannels();
  total = kMaxChannels;
  free = 0;
  playing = 0;
  for (auto& channel : mChannels) {
    if (!channel)
      ++free;
    else if (channel->IsPlaying())
      ++playing;
  }
}

const std::string& DSoundManager::SoundFileName(int id) {
  return ValidId(id) ? mFileNames[size_t(id)] : kNoName;
}

bool DSoundManager::StoreIdSetting(int id, bool flag, double rate) {
  if (!ValidId(id)) return false;
  // The rate is stored negated.
  mIdSettings[id] = {flag, -rate};
  return true;
}

}  // namespace Lark
