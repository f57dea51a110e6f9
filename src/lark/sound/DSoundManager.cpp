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
    : manager_(manager), source_(std::move(samples)), voice_(std::move(voice)), length_(length) {
  if (voice_) {
    format_ = voice_->format();
    default_frequency_ = voice_->GetFrequency();
  }
  RehupVolume();
}

DSoundInstance::~DSoundInstance() = default;

int32_t DSoundInstance::DeviceVolume(double v) {
  const double level = 9.0 * v + 1.0;
  if (!(level > 0.0)) return platform::kSilentVolume;
  const double hundredths = std::trunc((std::log10(level) - 1.0) * 2333.0);
  if (hundredths < -2000.0) return platform::kSilentVolume;
  return int32_t(std::min(hundredths, 1e6));
}

void DSoundInstance::RehupVolume() {
  if (!voice_) return;
  voice_->SetVolume(DeviceVolume(volume_ * base_volume_ * manager_->effect_volume()));
}

void DSoundInstance::Release() {
  Stop();
  released_ = true;
}

void DSoundInstance::SetInstanceVolume(double volume) {
  base_volume_ = volume;
  RehupVolume();
}

void DSoundInstance::SetInstancePan(int pan) {
  base_pan_ = pan;
  if (voice_) voice_->SetPan(pan + pan_);
}

void DSoundInstance::FadeOut(bool stop_when_faded, double step, bool auto_release) {
  fade_step_ = -step;
  stop_when_faded_ = stop_when_faded;
  auto_release_ = auto_release;
}

void DSoundInstance::FadeIn(double step) {
  volume_ = 0;
  fade_step_ = step;
}

void DSoundInstance::ReleaseWhenDone(bool release) { auto_release_ = release; }

void DSoundInstance::SetPosition(float seconds) {
  if (voice_)
    voice_->SetPosition(uint64_t(std::max(0.0, double(seconds) * format_.bytes_per_second())));
}

float DSoundInstance::GetLength() {
  if (!voice_) return 0;
  return float(length_) / float(format_.bytes_per_second());
}

void DSoundInstance::ShiftPitch(double semitones) {
  if (!voice_) return;
  const double hz = default_frequency_ * std::pow(1.0594630943592953, semitones);
  voice_->SetFrequency(
      uint32_t(std::clamp(hz, double(platform::kMinFrequency), double(platform::kMaxFrequency))));
}

void DSoundInstance::SetVolume(double volume) {
  volume_ = volume;
  RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
  pan_ = pan;
  if (voice_) voice_->SetPan(base_pan_ + pan);
}

bool DSoundInstance::Play(bool looping, bool auto_release) {
  Stop();
  has_played_ = true;
  auto_release_ = auto_release;
  if (!voice_) return false;
  voice_->Play(looping);
  return true;
}

void DSoundInstance::Stop() {
  if (voice_) {
    voice_->Stop();
    voice_->SetPosition(0);
  }
  auto_release_ = false;
}

bool DSoundInstance::IsPlaying() { return has_played_ && voice_ && voice_->IsPlaying(); }

bool DSoundInstance::IsReleased() {
  if (!released_ && auto_release_ && has_played_ && !IsPlaying()) Release();
  return released_;
}

double DSoundInstance::GetVolume() { return volume_; }

void DSoundInstance::Update() {
  if (fade_step_ == 0) return;
  volume_ += fade_step_;
  if (volume_ > base_volume_) {
    volume_ = base_volume_;
    fade_step_ = 0;
  } else if (volume_ < 0) {
    volume_ = 0;
    fade_step_ = 0;
    if (stop_when_faded_) Stop();
  }
  RehupVolume();
}

// --- DSoundManager ---

DSoundManager::DSoundManager(const void* window, bool mp3_option,
                             const std::string& user_data_folder)
    : mp3_option_(mp3_option) {
  base_volumes_.fill(1.0);
  if (window) device_ = platform::AudioDevice::Open();
  cache_folder_ = user_data_folder + "cached";
}

DSoundManager::~DSoundManager() {
  ReleaseInstances();
  for (auto& buffer : buffers_) buffer.reset();
}

bool DSoundManager::IsReady() { return device_ != nullptr; }

int DSoundManager::LoadSound(const std::string& name) {
  std::lock_guard lock(SoundLock());
  for (int id = 0; id < kMaxSounds; ++id) {
    if (file_names_[size_t(id)].empty() || file_names_[size_t(id)] != name) continue;
    // A name whose buffer was released by UnloadAllSounds is loaded again into its id.
    if (!buffers_[size_t(id)] && device_) return LoadSoundInto(id, name) ? id : -1;
    return id;
  }
  for (int id = kMaxSounds - 1; id >= 0; --id)
    if (!buffers_[size_t(id)]) return LoadSoundInto(id, name) ? id : -1;
  return -1;
}

void DSoundManager::UnloadSound(int id) {
  if (!ValidId(id)) return;
  std::lock_guard lock(SoundLock());
  ReleaseBuffer(id);
  file_names_[size_t(id)].clear();
}

void DSoundManager::ReleaseBuffer(int id) {
  buffers_[size_t(id)].reset();
  lengths_[size_t(id)] = 0;
}

platform::SampleData* DSoundManager::CreateBuffer(int id, const platform::PcmFormat& format,
                                                  size_t bytes) {
  ReleaseBuffer(id);
  std::shared_ptr<platform::SampleData> buffer = platform::SampleData::Create(format, bytes);
  if (!buffer) return nullptr;
  buffers_[size_t(id)] = buffer;
  lengths_[size_t(id)] = uint32_t(bytes);
  return buffer.get();
}

std::shared_ptr<const platform::SampleData> DSoundManager::GetBuffer(int id) const {
  return ValidId(id) ? buffers_[size_t(id)] : nullptr;
}

float DSoundManager::SoundLength(int id) {
  if (!ValidId(id) || !buffers_[size_t(id)]) return 0;
  return float(lengths_[size_t(id)]) / float(buffers_[size_t(id)]->format().bytes_per_second());
}

void DSoundManager::SetVolume(double volume) {
  effect_volume_ = volume;
  for (auto& channel : channels_)
    if (channel) channel->RehupVolume();
}

bool DSoundManager::SetInstanceVolume(int id, double volume) {
  if (!ValidId(id)) return false;
  base_volumes_[size_t(id)] = volume;
  return true;
}

bool DSoundManager::SetInstancePan(int id, int pan) {
  if (!ValidId(id)) return false;
  base_pans_[size_t(id)] = pan;
  return true;
}

void DSoundManager::ReleaseFreeChannels() {
  const uint32_t now = platform::tick_count();
  if (now - last_sweep_ <= 1000) return;
  last_sweep_ = now;
  for (auto& channel : channels_)
    if (channel && channel->IsReleased()) channel.reset();
}

int DSoundManager::FindFreeChannel() {
  ReleaseFreeChannels();
  for (int i = 0; i < kMaxChannels; ++i)
    if (!channels_[size_t(i)]) return i;
  for (int i = 0; i < kMaxChannels; ++i) {
    if (channels_[size_t(i)]->IsReleased()) {
      channels_[size_t(i)].reset();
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
  if (device_) {
    const std::shared_ptr<platform::SampleData>& buffer = buffers_[size_t(id)];
    if (!buffer) return nullptr;
    std::unique_ptr<platform::Voice> voice = device_->mixer().CreateVoice(buffer);
    if (!voice) {
      vorna::channel::error().line() << "Sound " << id << " ('" << file_names_[size_t(id)]
                                     << "'): the buffer could not be duplicated" << std::endl;
      return nullptr;
    }
    instance =
        std::make_unique<DSoundInstance>(this, buffer, std::move(voice), lengths_[size_t(id)]);
  } else {
    instance = std::make_unique<DSoundInstance>(this, nullptr, nullptr, 0);
  }
  instance->SetInstancePan(base_pans_[size_t(id)]);
  instance->SetInstanceVolume(base_volumes_[size_t(id)]);
  channels_[size_t(channel)] = std::move(instance);
  return channels_[size_t(channel)].get();
}

void DSoundManager::UnloadAllSounds() {
  std::lock_guard lock(SoundLock());
  for (int id = 0; id < kMaxSounds; ++id) ReleaseBuffer(id);
}

void DSoundManager::ReleaseInstances() {
  for (auto& channel : channels_) channel.reset();
}

double DSoundManager::GetMasterVolume() { return platform::master_volume() / 65535.0; }

void DSoundManager::SetMasterVolume(double volume) {
  platform::set_master_volume(uint32_t(std::clamp(volume, 0.0, 1.0) * 65535.0));
}

void DSoundManager::Update() {
  for (auto& channel : channels_)
    if (channel) channel->Update();
}

void DSoundManager::Service() {}

void DSoundManager::SetOwnerWindow(const void*, bool) {
  // The mixer's output does not belong to a window.
}

void DSoundManager::StopAllSounds() {
  for (auto& channel : channels_) {
    if (!channel) continue;
    // Stop clears the auto-release flag; it is put back so the sweep still collects it.
    const bool auto_release = channel->auto_release();
    channel->Stop();
    channel->ReleaseWhenDone(auto_release);
  }
}

int DSoundManager::FreeSoundId() {
  for (int id = 0; id < kMaxSounds; ++id)
    if (!buffers_[size_t(id)]) return id;
  return -1;
}

int DSoundManager::SoundCount() {
  return int(std::count_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return b; }));
}

void DSoundManager::GetChannelCounts(int& total, int& free, int& playing) {
  ReleaseFreeChannels();
  total = kMaxChannels;
  free = 0;
  playing = 0;
  for (auto& channel : channels_) {
    if (!channel)
      ++free;
    else if (channel->IsPlaying())
      ++playing;
  }
}

const std::string& DSoundManager::SoundFileName(int id) {
  return ValidId(id) ? file_names_[size_t(id)] : kNoName;
}

bool DSoundManager::StoreIdSetting(int id, bool flag, double rate) {
  if (!ValidId(id)) return false;
  id_settings_[id] = {flag, -rate};
  return true;
}

}  // namespace Lark
