/*
 * Fakes of the sound manager, sound instance and music interface record each call and hold their
 * state in public fields that tests set and inspect. FakeAudio owns one fake manager and one fake
 * music interface and hands them out through the sound-host interface while it is installed.
 * Instances stay owned by the manager, so pointers to them remain valid until the manager is
 * destroyed.
 */
#pragma once
// A recording sound manager and music interface for the sound registry and the music player.
// The sound manager loads a name when a ".wav" file of that name exists (or the name was
// declared present); the music interface loads the songs it was told exist and plays each
// until the test ends it.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lark/sound/MusicInterface.h"
#include "lark/sound/SoundManager.h"
#include "vorna/tindra/SoundRegistry.h"

namespace testing_support {

// Every query answers from the recorded fields; GetLength is always 1 second and GetVolume always
// 1.
class FakeInstance : public Lark::SoundInstance {
 public:
  void Release() override { released = true; }
  void SetInstanceVolume(double) override {}
  void SetInstancePan(int) override {}
  void FadeOut(bool stop, double step, bool auto_release) override {
    fade_out = {stop, step, auto_release};
  }
  void FadeIn(double step) override { fade_in = step; }
  void ReleaseWhenDone(bool) override {}
  void SetPosition(float seconds) override { position = seconds; }
  float GetLength() override { return 1.0f; }
  void ShiftPitch(double) override {}
  void SetVolume(double) override {}
  void SetPan(int) override {}
  bool Play(bool loop, bool auto_release) override {
    playing = true;
    looping = loop;
    auto_released = auto_release;
    return true;
  }
  void Stop() override { playing = false; }
  bool IsPlaying() override { return playing; }
  bool IsReleased() override { return released; }
  double GetVolume() override { return 1.0; }
  void Update() override {}

  int id = -1;
  bool playing = false;
  bool looping = false;
  bool auto_released = true;
  bool released = false;
  // fade_in, fade_out.step and position stay at -1 until the matching call is made.
  double fade_in = -1;
  struct FadeOutCall {
    bool stop = false;
    double step = -1;
    bool auto_release = true;
  } fade_out;
  float position = -1;
};

class FakeSoundManager : public Lark::SoundManager {
 public:
  bool IsReady() override { return ready; }
  int LoadSound(const std::string& name) override {
    // Every request is recorded, including those that fail.
    loads.push_back(name);
    if (!ready) return -1;
    // When not declared present, the name is tested as a ".wav" file relative to the process's
    // current folder.
    if (!present.count(name) && !std::filesystem::exists(name + ".wav")) return -1;
    const auto it = ids.find(name);
    // A name loaded again gets its first id back, so ids count distinct names from 0.
    if (it != ids.end()) return it->second;
    const int id = next_id++;
    ids[name] = id;
    return id;
  }
  bool LoadSoundInto(int, const std::string&) override { return false; }
  void UnloadSound(int id) override { unloads.push_back(id); }
  float SoundLength(int id) override { return id >= 0 ? 2.5f : 0.0f; }
  void SetVolume(double) override {}
  bool SetInstanceVolume(int, double) override { return true; }
  bool SetInstancePan(int, int) override { return true; }
  Lark::SoundInstance* CreateInstance(int id) override {
    // Instances are never removed, so with 32 channels the 33rd call returns nullptr for the rest
    // of the test.
    if (int(instances.size()) >= channels) return nullptr;
    instances.emplace_back(std::make_unique<FakeInstance>());
    instances.back()->id = id;
    return instances.back().get();
  }
  void UnloadAllSounds() override {}
  void ReleaseInstances() override {}
  double GetMasterVolume() override { return 1.0; }
  void SetMasterVolume(double) override {}
  void Update() override {}
  void Service() override {}
  void SetOwnerWindow(const void*, bool) override {}
  void StopAllSounds() override {}
  // Reports the next id without reserving it, so the next new LoadSound returns the same number.
  int FreeSoundId() override { return next_id; }
  int SoundCount() override { return int(ids.size()); }
  void GetChannelCounts(int& total, int& free, int& playing) override {
    total = channels;
    // Every created instance counts as playing, whatever its own playing flag says.
    free = channels - int(instances.size());
    playing = int(instances.size());
  }
  const std::string& SoundFileName(int) override { return empty_; }

  bool ready = true;
  int channels = 32;
  std::set<std::string> present;
  std::map<std::string, int> ids;
  int next_id = 0;
  std::vector<std::string> loads;
  std::vector<int> unloads;
  std::vector<std::unique_ptr<FakeInstance>> instances;

 private:
  std::string empty_;
};

class FakeMusic : public Lark::MusicInterface {
 public:
  bool LoadSong(int id, const std::string& file_name) override {
    calls.push_back("load " + std::to_string(id) + " " + file_name);
    // The call is recorded before the check; names only gains ids whose file was declared in
    // songs.
    if (!songs.count(file_name)) return false;
    names[id] = file_name;
    return true;
  }
  void UnloadSong(int id) override {
    calls.push_back("unload " + std::to_string(id));
    playing.erase(id);
  }
  void StopSong(int id) override {
    calls.push_back("stop " + std::to_string(id));
    playing.erase(id);
  }
  // std::to_string prints the step with six decimals, so a step of 0.5 is logged as "0.500000".
  void FadeIn(int id, int offset, double step, bool no_loop) override {
    calls.push_back("fade_in " + std::to_string(id) + " " + std::to_string(offset) + " " +
                    std::to_string(step) + (no_loop ? " once" : " loop"));
    playing.insert(id);
  }
  // Only recorded: the id stays in playing until StopSong or UnloadSong removes it.
  void FadeOut(int id, bool stop, double step) override {
    calls.push_back("fade_out " + std::to_string(id) + (stop ? " stop " : " ") +
                    std::to_string(step));
  }
  void PauseAllSongs() override { calls.push_back("pause"); }
  void ResumeAllSongs() override { calls.push_back("resume"); }
  bool IsPlaying(int id) override { return playing.count(id) != 0; }

  std::set<std::string> songs;
  std::map<int, std::string> names;
  std::set<int> playing;
  std::vector<std::string> calls;
};

// Installs itself as the registry's host for its lifetime.
class FakeAudio : public vorna::tindra::SoundHost {
 public:
  // Installed on construction and cleared on destruction, so the registry reaches these fakes only
  // while the object lives.
  FakeAudio() { vorna::tindra::set_sound_host(this); }
  ~FakeAudio() override { vorna::tindra::set_sound_host(nullptr); }
  FakeAudio(const FakeAudio&) = delete;
  FakeAudio& operator=(const FakeAudio&) = delete;

  Lark::SoundManager* sound_manager() override { return &sounds; }
  Lark::MusicInterface* music_interface() override { return &music; }
  void SetMusicVolume(double volume) override { music_volume = volume; }
  void SetSfxVolume(double volume) override { sfx_volume = volume; }

  FakeSoundManager sounds;
  FakeMusic music;
  double music_volume = -1;
  double sfx_volume = -1;
};

}  // namespace testing_support
