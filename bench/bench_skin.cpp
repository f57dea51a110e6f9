// The skin and its neighbours: repeat and first reads of skin values against skin files of
// several sizes, texts with substitutions, reading a large frame-data file, and playing
// interface sounds by name with every channel busy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lark/sound/SoundManager.h"
#include "platform/Folders.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/tindra/SoundRegistry.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::tindra;

// One folder for each process, shared by the World files and the frame-data file. BM_LoadFrameData
// removes it as well.
const std::string kFolder =
    platform::temp_folder() + "/petalis-bench-skin-" + std::to_string(::getpid());

// A skin file of `nodes` controls under 20 screens, each with a position and a colour, and a
// strings file with one text.
void write_files(int nodes) {
  std::filesystem::create_directories(kFolder);
  std::ofstream skin(kFolder + "/skin.xml");
  skin << "<root>\n";
  // For example, 500 nodes give 25 controls a screen and 20,000 give 1,000. A remainder below 20
  // is dropped.
  const int per_screen = nodes / 20;
  for (int s = 0; s < 20; ++s) {
    skin << " <screen_" << s << ">\n";
    for (int c = 0; c < per_screen; ++c)
      skin << "  <control_" << c << " position=\"" << c << "; " << s
           << "\" color=\"255; 128; 0\"/>\n";
    skin << " </screen_" << s << ">\n";
  }
  skin << "</root>\n";
  // %points% appears twice, so the text has a key that occurs more than once.
  std::ofstream(kFolder + "/texts.xml")
      << "<root><menu score=\"%name%, you got %points% points, %points% in all\"/></root>";
}

// Fresh, empty property managers and a main skin over the files.
struct World {
  explicit World(int nodes) {
    write_files(nodes);
    // The registry, its two managers and both paths are all in place before create_skin, which is
    // the last step.
    set_property_manager_registry(&registry);
    registry.add(kCommonPropertyManagerId, "");
    registry.add(kLangPropertyManagerId, "");
    set_skin_path(kFolder + "/skin.xml");
    set_language_text_path(kFolder + "/texts.xml");
    create_skin(nullptr);
  }
  ~World() {
    // Teardown reverses the constructor: the skin goes first, then the registry, then the files.
    destroy_skin();
    set_property_manager_registry(nullptr);
    std::filesystem::remove_all(kFolder);
  }
  // As a member, the registry is built before the constructor body and outlives the destructor
  // body, so it spans the skin's whole life.
  PropertyManagerRegistry registry;
};

// Here i % 20 picks the screen and i / 20 % per_screen picks the control. For i = 45 that is
// screen_5/control_2. With 500 nodes, i from 0 to 499 names all 500 controls once. Nodes must be
// at least 20 so per_screen is not zero.
std::string control_path(int i, int nodes) {
  const int per_screen = nodes / 20;
  return "root/screen_" + std::to_string(i % 20) + "/control_" +
         std::to_string(i / 20 % per_screen);
}

void BM_RepeatRead(benchmark::State& state) {
  World world(500);
  const std::string path = control_path(7, 500);
  // This untimed read comes before the loop, so every timed read is a repeat of an already read
  // key.
  skin()->get_position(path);
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(skin()->get_position(path));
  // Each item is one get_position call.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RepeatRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// 500 keys read for the first time: each migrates from the skin file into the property tree.
void BM_FirstReads(benchmark::State& state) {
  const int nodes = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // A new World for each iteration makes every timed read a first read. Building it with timing
    // paused keeps the file writing out of the measure.
    auto world = std::make_unique<World>(nodes);
    state.ResumeTiming();
    for (int i = 0; i < 500; ++i)
      benchmark::DoNotOptimize(skin()->get_position(control_path(i, nodes)));
    state.PauseTiming();
    // The old World is destroyed before the next one is made, because both use kFolder and the one
    // main skin.
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_FirstReads)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_TextWithSubstitutions(benchmark::State& state) {
  World world(500);
  const WideSubstitutions subs{{L"%name%", L"Player"}, {L"%points%", L"1200"}};
  // The path names the score attribute of the menu element in texts.xml.
  for (auto _ : state) benchmark::DoNotOptimize(skin()->get_text("root/menu/@score", subs));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextWithSubstitutions)->UseRealTime();

void BM_LoadFrameData(benchmark::State& state) {
  std::filesystem::create_directories(kFolder);
  const std::string path = kFolder + "/strip_anim.dat";
  AnimationOptimizedData written;
  written.set_frame_size(64, 64);
  for (int i = 0; i < 1000; ++i) written.add_frame({i % 3, i % 5, i * 64, 0, i * 64 + 60, 62});
  // The file is written once before the loop, and each iteration loads it into a fresh object.
  written.save(path);
  for (auto _ : state) {
    AnimationOptimizedData data;
    benchmark::DoNotOptimize(data.load(path));
  }
  std::filesystem::remove_all(kFolder);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LoadFrameData)->UseRealTime();

// A sound manager whose 32 channels are all busy: every play asks for an instance, gets none.
struct BusySounds : Lark::SoundManager, SoundHost {
  struct Busy : Lark::SoundInstance {
    void Release() override {}
    void SetInstanceVolume(double) override {}
    void SetInstancePan(int) override {}
    void FadeOut(bool, double, bool) override {}
    void FadeIn(double) override {}
    void ReleaseWhenDone(bool) override {}
    void SetPosition(float) override {}
    float GetLength() override { return 1; }
    void ShiftPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    bool Play(bool, bool) override { return true; }
    void Stop() override {}
    bool IsPlaying() override { return true; }
    bool IsReleased() override { return false; }
    double GetVolume() override { return 1; }
    void Update() override {}
  };
  // This is the pool CreateInstance hands out in order; used counts how many have gone.
  Busy channels[32];
  int used = 0;
  bool IsReady() override { return true; }
  int LoadSound(const std::string&) override { return 3; }
  bool LoadSoundInto(int, const std::string&) override { return true; }
  void UnloadSound(int) override {}
  float SoundLength(int) override { return 1; }
  void SetVolume(double) override {}
  bool SetInstanceVolume(int, double) override { return true; }
  bool SetInstancePan(int, int) override { return true; }
  Lark::SoundInstance* CreateInstance(int) override {
    // After 32 instances have been handed out, every further request gets nullptr.
    return used < 32 ? &channels[used++] : nullptr;
  }
  void UnloadAllSounds() override {}
  void ReleaseInstances() override {}
  double GetMasterVolume() override { return 1; }
  void SetMasterVolume(double) override {}
  void Update() override {}
  void Service() override {}
  void SetOwnerWindow(const void*, bool) override {}
  void StopAllSounds() override {}
  int FreeSoundId() override { return 4; }
  int SoundCount() override { return 1; }
  // The counts report 32 in total, 32 - used free and used playing.
  void GetChannelCounts(int& t, int& f, int& p) override { t = 32, f = 32 - used, p = used; }
  // A reference to a member string, valid as long as the object lives.
  const std::string& SoundFileName(int) override { return name; }
  // The host and the manager are the same object.
  Lark::SoundManager* sound_manager() override { return this; }
  Lark::MusicInterface* music_interface() override { return nullptr; }
  void SetMusicVolume(double) override {}
  void SetSfxVolume(double) override {}
  std::string name;
};

void BM_PlaySoundBusy(benchmark::State& state) {
  BusySounds sounds;
  set_sound_host(&sounds);
  // These 32 untimed plays come before the loop. If each takes one instance, used reaches 32 and
  // the timed plays meet a full pool.
  for (int i = 0; i < 32; ++i) play_sound("sounds/click", true, false);
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i)
      benchmark::DoNotOptimize(play_sound("sounds/click", false, true));
  // The host is cleared before the local BusySounds goes out of scope, since the registry was
  // given its address.
  set_sound_host(nullptr);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlaySoundBusy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
