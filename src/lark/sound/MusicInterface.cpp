/*
 * Plays songs kept under caller-chosen ids through the music library's entry points, while
 * MusicInterface's own operations do nothing. AcquireBassInstance fills one shared BASS_INSTANCE
 * by looking each entry point up by name in the installed export table, through Loader and Build.
 * It counts the table's users and frees it with the last ReleaseBassInstance; a missing entry
 * shows a fatal box and calls the exit hook. BassMusicInterface acquires that table, initialises
 * and starts the library, and keeps each song's stream or module handle in mSongs. Fades only
 * record a step per song, so Update must run regularly to move and apply the volumes.
 */
#include "lark/sound/MusicInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <boost/algorithm/string/case_conv.hpp>

#include "lark/data/PakFile.h"
#include "platform/MessageBox.h"
#include "platform/Mixer.h"
#include "vorna/Log.h"

namespace Lark {

// --- The silent back end ---

bool MusicInterface::LoadSong(int, const std::string&) { return false; }
void MusicInterface::PlaySong(int, int, bool) {}
void MusicInterface::StopSong(int) {}
void MusicInterface::PauseSong(int) {}
void MusicInterface::ResumeSong(int) {}
void MusicInterface::StopAllSongs() {}
void MusicInterface::UnloadSong(int) {}
void MusicInterface::UnloadAllSongs() {}
void MusicInterface::PauseAllSongs() {}
void MusicInterface::ResumeAllSongs() {}
void MusicInterface::FadeIn(int, int, double, bool) {}
void MusicInterface::FadeOut(int, bool, double) {}
void MusicInterface::FadeOutAll(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SetSongVolumeLimit(int, double) {}
bool MusicInterface::IsPlaying(int) { return false; }
void MusicInterface::SetVolume(double) {}
void MusicInterface::SetSongGain(int, double) {}
void MusicInterface::Update() {}

void ExitProgram(int status) { std::exit(status); }

// --- Loading the library ---

namespace {

// Used only to build error messages; the entry points themselves come from the export table that
// InstalledMusicLibrary returns, not from a file of this name.
constexpr char kLibraryName[] = "bass.dll";

// The one table shared by every BassMusicInterface, and its count of users; they are null and 0
// while no interface holds it.
BASS_INSTANCE* gInstance = nullptr;
int gUses = 0;

// A value truncated toward zero into lo..hi (NaN gives lo).
int Truncated(double v, int lo, int hi) {
  // Written as a negated test so that NaN, for which every comparison is false, takes this branch
  // before reaching int(v).
  if (!(v >= lo)) return lo;
  return v >= hi ? hi : int(v);
}

// The exit hook runs after the box is dismissed; when the hook returns instead of ending the
// program, the caller must still report failure itself.
void FatalBox(const void* window, const std::string& text, const ExitHook& exit) {
  platform::MessageBoxRequest box;
  box.caption = "Error";
  box.text = text;
  box.icon = platform::MessageIcon::stop;
  box.owner = window;
  platform::show_message_box(box);
  exit(1);
}

// Looks entry points up by name in one export table. The first missing required entry shows its
// box and latches mFailed; after that every Required call returns false without another box, so
// one load shows at most one message.
class Loader {
 public:
  Loader(const MusicLibraryExports& module, const void* window, const ExitHook& exit)
      : mModule(module), mWindow(window), mExit(exit) {}

  MusicEntryPoint Optional(const char* name) const {
    auto it = mModule.find(name);
    return it == mModule.end() ? nullptr : it->second;
  }
  // False after the box and the exit hook when the entry point is missing.
  template <class F>
  bool Required(const char* name, F& out) {
    if (mFailed) return false;
    const MusicEntryPoint entry = Optional(name);
    if (!entry) {
      FatalBox(mWindow, std::string(name) + " function not found in " + kLibraryName, mExit);
      mFailed = true;
      return false;
    }
    out = reinterpret_cast<F>(entry);
    return true;
  }
  bool Unused(const char* name, BASS_INSTANCE& b) {
    MusicEntryPoint entry = nullptr;
    if (!Required(name, entry)) return false;
    b.others[name] = entry;
    return true;
  }
  bool Failed() const { return mFailed; }

 private:
  const MusicLibraryExports& mModule;
  const void* mWindow;
  const ExitHook& mExit;
  bool mFailed = false;
};

// Version 2 is recognised by the presence of BASS_SetConfig, and for it the five-argument
// BASS_Init and six-argument BASS_MusicLoad are taken. For example the table from
// MusicLibraryTable(2) exports BASS_SetConfig, so version2 is true. Required calls after a failure
// do nothing, so Failed is checked only at the end of each group.
bool Build(BASS_INSTANCE& b, Loader& l, const void* window, const ExitHook& exit) {
  b.version2 = l.Optional("BASS_SetConfig") != nullptr;
  if (b.version2 ? !l.Required("BASS_Init", b.BASS_Init2) : !l.Required("BASS_Init", b.BASS_Init1))
    return false;
  l.Required("BASS_Free", b.BASS_Free);
  l.Required("BASS_Stop", b.BASS_Stop);
  l.Required("BASS_Start", b.BASS_Start);
  if (l.Failed()) return false;
  // These two are optional one by one, but at least one must exist; SetVolume falls back to a
  // single warning when only BASS_SetVolume is there.
  b.BASS_SetGlobalVolumes =
      reinterpret_cast<music_api::SetGlobalVolumes>(l.Optional("BASS_SetGlobalVolumes"));
  b.BASS_SetVolume = reinterpret_cast<music_api::SetVolume>(l.Optional("BASS_SetVolume"));
  if (!b.BASS_SetGlobalVolumes && !b.BASS_SetVolume) {
    FatalBox(
        window,
        std::string("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in ") + kLibraryName,
        exit);
    return false;
  }
  b.BASS_SetConfig = reinterpret_cast<music_api::SetConfig>(l.Optional("BASS_SetConfig"));
  b.BASS_GetConfig = reinterpret_cast<music_api::GetConfig>(l.Optional("BASS_GetConfig"));
  for (const char* name : {"BASS_GetVolume", "BASS_GetInfo", "BASS_GetVersion"}) l.Unused(name, b);
  l.Required("BASS_ChannelStop", b.BASS_ChannelStop);
  l.Required("BASS_ChannelPlay", b.BASS_ChannelPlay);
  l.Required("BASS_ChannelPause", b.BASS_ChannelPause);
  l.Required("BASS_ChannelSetAttributes", b.BASS_ChannelSetAttributes);
  l.Required("BASS_ChannelSetPosition", b.BASS_ChannelSetPosition);
  l.Required("BASS_ChannelSetFlags", b.BASS_ChannelSetFlags);
  l.Required("BASS_ChannelIsActive", b.BASS_ChannelIsActive);
  for (const char* name :
       {"BASS_ChannelGetAttributes", "BASS_ChannelGetPosition", "BASS_ChannelSlideAttributes",
        "BASS_ChannelIsSliding", "BASS_ChannelGetLevel", "BASS_ChannelSetSync",
        "BASS_ChannelRemoveSync", "BASS_ChannelGetData", "BASS_FXSetParameters",
        "BASS_FXGetParameters", "BASS_ChannelSetFX", "BASS_ChannelRemoveFX"})
    l.Unused(name, b);
  if (b.version2)
    l.Required("BASS_MusicLoad", b.BASS_MusicLoad2);
  else
    l.Required("BASS_MusicLoad", b.BASS_MusicLoad1);
  l.Required("BASS_MusicFree", b.BASS_MusicFree);
  l.Required("BASS_MusicSetAttribute", b.BASS_MusicSetAttribute);
  for (const char* name :
       {"BASS_MusicGetAttribute", "BASS_MusicGetOrders", "BASS_MusicGetOrderPosition"})
    l.Unused(name, b);
  l.Required("BASS_StreamCreateFile", b.BASS_StreamCreateFile);
  l.Required("BASS_StreamFree", b.BASS_StreamFree);
  for (const char* name :
       {"BASS_SampleLoad", "BASS_SampleFree", "BASS_SampleSetInfo", "BASS_SampleGetInfo",
        "BASS_SampleGetChannel", "BASS_SampleStop", "BASS_ErrorGetCode"})
    l.Unused(name, b);
  if (l.Failed()) return false;
  if (b.version2)
    for (const char* name : {"BASS_PluginLoad", "BASS_ChannelGetLength", "BASS_ChannelPreBuf"})
      if (MusicEntryPoint entry = l.Optional(name)) b.others[name] = entry;
  return true;
}

}  // namespace

// Later calls hand back the same table and count one more user; their window and exit hook are not
// used.
BASS_INSTANCE* AcquireBassInstance(const void* window, const ExitHook& exit) {
  if (gInstance) {
    ++gUses;
    return gInstance;
  }
  const MusicLibraryExports* module = InstalledMusicLibrary();
  if (!module) {
    FatalBox(window, std::string("Can't find ") + kLibraryName, exit);
    return nullptr;
  }
  // Held in a unique_ptr so that a failed Build frees the half-filled table; only a complete one
  // is published in gInstance.
  auto instance = std::make_unique<BASS_INSTANCE>();
  instance->module = module;
  Loader loader(*module, window, exit);
  if (!Build(*instance, loader, window, exit)) return nullptr;
  gInstance = instance.release();
  gUses = 1;
  return gInstance;
}

void ReleaseBassInstance() {
  if (gUses > 0 && --gUses == 0) {
    delete gInstance;
    gInstance = nullptr;
  }
}

// --- BassMusicInterface ---

BassMusicInterface::BassMusicInterface(const void* window, const ExitHook& exit) {
  mBass = AcquireBassInstance(window, exit);
  if (!mBass) return;
  // Starting the library may change the output volume; it is put back.
  const uint32_t saved_volume = platform::master_volume();
  if (mBass->version2) {
    mBass->BASS_Init2(1, 44100, 0, window, nullptr);
    mBass->BASS_SetConfig(kConfigBuffer, 2000);
  } else {
    mBass->BASS_Init1(-1, 44100, 0, window);
  }
  platform::set_master_volume(saved_volume);
  mBass->BASS_Start();
  mMaxGen1Volume = 40;
  mModuleFlags = mBass->version2 ? 516 : 4;
}

BassMusicInterface::~BassMusicInterface() {
  if (!mBass) return;
  mBass->BASS_Stop();
  mBass->BASS_Free();
  mSongs.clear();
  ReleaseBassInstance();
}

// Null when no library was loaded, which makes every per-id operation a no-op in that case.
BassMusicInterface::Song* BassMusicInterface::Find(int id) {
  if (!mBass) return nullptr;
  auto it = mSongs.find(id);
  return it == mSongs.end() ? nullptr : &it->second;
}

const BassMusicInterface::Song* BassMusicInterface::FindSong(int id) const {
  auto it = mSongs.find(id);
  return it == mSongs.end() ? nullptr : &it->second;
}

// Volume 0..1 becomes 0..100: 0.755 gives 75 and 1.2 gives 100. The -1 and -101 leave the
// channel's frequency and pan unchanged.
void BassMusicInterface::ApplyVolume(const Song& song) {
  mBass->BASS_ChannelSetAttributes(song.Channel(), -1, Truncated(song.volume * 100, 0, 100), -101);
}

void BassMusicInterface::StopChannel(Song& song) {
  song.volume = 0;
  mBass->BASS_ChannelStop(song.Channel());
}

void BassMusicInterface::FreeHandles(const Song& song) {
  if (song.stream)
    mBass->BASS_StreamFree(song.stream);
  else
    mBass->BASS_MusicFree(song.module);
}

bool BassMusicInterface::LoadSong(int id, const std::string& file_name) {
  if (!mBass) return false;
  // The extension is the text after the last dot, lowered: "Theme.OGG" gives "ogg". A name without
  // a dot gives an empty extension, which is then loaded as a module.
  const size_t dot = file_name.rfind('.');
  const std::string extension = boost::algorithm::to_lower_copy(
      dot == std::string::npos ? std::string() : file_name.substr(dot + 1), std::locale::classic());

  ArchiveFile* f = PakFileOpen(file_name.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  // The size is read by seeking with origin 2 and asking the position, then origin 0 returns to
  // the start; any failing step, or a negative size, leaves read false.
  bool read = PakFileSeek(f, 0, 2) == 0;
  const int32_t size = read ? PakFileTell(f) : -1;
  read = size >= 0 && PakFileSeek(f, 0, 0) == 0;
  if (read) {
    bytes.resize(size_t(size));
    read = PakFileRead(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  PakFileClose(f);
  if (!read) return false;

  Song song;
  if (extension == "wav" || extension == "ogg" || extension == "mp3") {
    song.stream = mBass->BASS_StreamCreateFile(true, bytes.data(), 0, uint32_t(bytes.size()), 0);
    if (!song.stream) return false;
    // The stream is played from this memory, so the buffer is kept with the song; moving a vector
    // keeps its storage, so the pointer handed to the library still refers to it.
    song.bytes = std::move(bytes);
  } else {
    song.module =
        mBass->version2
            ? mBass->BASS_MusicLoad2(true, bytes.data(), 0, uint32_t(bytes.size()), mModuleFlags, 0)
            : mBass->BASS_MusicLoad1(true, bytes.data(), 0, uint32_t(bytes.size()), mModuleFlags);
    if (!song.module) return false;
  }
  if (mSongs.count(id)) {
    // The song already under the id stays; the new one is not kept.
    FreeHandles(song);
    return true;
  }
  mSongs.emplace(id, std::move(song));
  return true;
}

// Stops the module, moves it to the given order and plays it with new flags. The position packs
// the order into the low 16 bits with the top bit set, then sign-extends it: order 3 gives
// 0x80000003, and as 64 bits 0xFFFFFFFF80000003.
void BassMusicInterface::PlayModule(uint32_t module, int order, uint32_t flags) {
  mBass->BASS_ChannelStop(module);
  const uint32_t low = 0x80000000u | (uint32_t(order) & 0xFFFF);
  mBass->BASS_ChannelSetPosition(module, uint64_t(int64_t(int32_t(low))));
  mBass->BASS_ChannelSetFlags(module, flags);
  mBass->BASS_ChannelPlay(module, false);
}

// Starts at the song's volume_limit with any fade cancelled; the volume is applied before the
// channel is stopped and replayed.
void BassMusicInterface::PlaySong(int id, int offset, bool no_loop) {
  Song* song = Find(id);
  if (!song) return;
  song->volume = song->volume_limit;
  song->flag = no_loop;
  song->fade_step = 0;
  ApplyVolume(*song);
  mBass->BASS_ChannelStop(song->Channel());
  const uint32_t loop = no_loop ? 0 : kChannelLoop;
  if (song->module) {
    PlayModule(song->module, offset, mBass->version2 ? 0x8200 | loop : loop);
    return;
  }
  mBass->BASS_ChannelSetFlags(song->stream, loop);
  // With offset -1 the stream continues where it is, 0 restarts it, and a positive offset restarts
  // and then moves to that byte, so 500 plays from byte 500.
  mBass->BASS_ChannelPlay(song->stream, offset != -1);
  if (offset > 0) mBass->BASS_ChannelSetPosition(song->stream, uint64_t(offset));
}

// Unlike PlaySong the current volume is kept, so after StopSong (volume 0) the song starts silent
// and each Update raises it by step until volume_limit.
void BassMusicInterface::FadeIn(int id, int offset, double step, bool no_loop) {
  Song* song = Find(id);
  if (!song) return;
  song->fade_step = step;
  song->flag = no_loop;
  mBass->BASS_ChannelStop(song->Channel());
  ApplyVolume(*song);
  const uint32_t loop = no_loop ? 0 : kChannelLoop;
  if (song->module) {
    if (offset == -1)
      mBass->BASS_ChannelPlay(song->module, true);
    else
      PlayModule(song->module, offset, mBass->version2 ? 0x200 | loop : loop);
    return;
  }
  mBass->BASS_ChannelSetFlags(song->stream, loop);
  mBass->BASS_ChannelPlay(song->stream, offset != -1);
  if (offset > 0) mBass->BASS_ChannelSetPosition(song->stream, uint64_t(offset));
}

void BassMusicInterface::StopSong(int id) {
  if (Song* song = Find(id)) StopChannel(*song);
}

void BassMusicInterface::PauseSong(int id) {
  if (Song* song = Find(id)) mBass->BASS_ChannelPause(song->Channel());
}

void BassMusicInterface::ResumeSong(int id) {
  if (Song* song = Find(id)) mBass->BASS_ChannelPlay(song->Channel(), false);
}

void BassMusicInterface::StopAllSongs() {
  if (!mBass) return;
  for (auto& [id, song] : mSongs) StopChannel(song);
}

void BassMusicInterface::UnloadSong(int id) {
  Song* song = Find(id);
  if (!song) return;
  StopChannel(*song);
  FreeHandles(*song);
  mSongs.erase(id);
}

void BassMusicInterface::UnloadAllSongs() {
  if (!mBass) return;
  StopAllSongs();
  for (auto& [id, song] : mSongs) FreeHandles(song);
  mSongs.clear();
}

void BassMusicInterface::PauseAllSongs() {
  if (!mBass) return;
  for (auto& [id, song] : mSongs)
    if (mBass->BASS_ChannelIsActive(song.Channel()) == kChannelPlaying)
      mBass->BASS_ChannelPause(song.Channel());
}

void BassMusicInterface::ResumeAllSongs() {
  if (!mBass) return;
  for (auto& [id, song] : mSongs)
    if (mBass->BASS_ChannelIsActive(song.Channel()) == kChannelPaused)
      mBass->BASS_ChannelPlay(song.Channel(), false);
}

// Only records a negative step and the stop choice; nothing audible changes until Update applies
// them.
void BassMusicInterface::FadeOut(int id, bool stop_when_faded, double step) {
  if (Song* song = Find(id)) {
    song->fade_step = -step;
    song->flag = stop_when_faded;
  }
}

void BassMusicInterface::FadeOutAll(bool stop_when_faded, double step) {
  if (!mBass) return;
  for (auto& [id, song] : mSongs) {
    song.fade_step = -step;
    song.flag = stop_when_faded;
  }
}

void BassMusicInterface::SetSongVolume(int id, double volume) {
  if (Song* song = Find(id)) {
    song->volume = volume;
    ApplyVolume(*song);
  }
}

// A lower limit pulls the volume down at once (limit 0.5 with volume 0.8 gives 0.5); a higher
// limit does not raise it.
void BassMusicInterface::SetSongVolumeLimit(int id, double limit) {
  if (Song* song = Find(id)) {
    song->volume_limit = limit;
    song->volume = std::min(song->volume, limit);
    ApplyVolume(*song);
  }
}

bool BassMusicInterface::IsPlaying(int id) {
  const Song* song = Find(id);
  return song && mBass->BASS_ChannelIsActive(song->Channel()) == kChannelPlaying;
}

void BassMusicInterface::SetVolume(double volume) {
  if (!mBass) return;
  // Version 2 sets the music and stream volumes through SetConfig as a percent: 0.5 gives 50.
  if (mBass->version2) {
    const uint32_t percent = uint32_t(Truncated(volume * 100, 0, 100));
    mBass->BASS_SetConfig(kConfigMusicVolume, percent);
    mBass->BASS_SetConfig(kConfigStreamVolume, percent);
  } else if (mBass->BASS_SetGlobalVolumes) {
    // Version 1 scales by mMaxGen1Volume: with 40 and volume 0.5 all three global volumes become
    // 20, and volume 1 gives at most 40.
    const int n = Truncated(mMaxGen1Volume * volume, 0, 100);
    mBass->BASS_SetGlobalVolumes(n, n, n);
  } else if (!mWarnedNoGlobalVolumes) {
    // The library offers only its output volume, which is the player's system volume.
    mWarnedNoGlobalVolumes = true;
    vorna::channel::warning().line() << "The music library has no global volumes; the music "
                                        "volume stays as it is"
                                     << std::endl;
  }
}

void BassMusicInterface::SetSongGain(int id, double gain) {
  // Gain 1.5 gives 150; negative or NaN gains give 0, and the top is capped at 1 << 30.
  if (Song* song = Find(id))
    mBass->BASS_MusicSetAttribute(song->Channel(), 0, uint32_t(Truncated(gain * 100, 0, 1 << 30)));
}

// Moves each fading song one step and clamps it: volume 0.95 with step 0.1 and limit 1 reaches
// 1.05, is set to 1 and the fade ends. Fading down, 0.05 with step -0.1 ends at 0 and stops the
// channel when flag is set; landing exactly on 0 is not below 0, so that fade ends one update
// later.
void BassMusicInterface::Update() {
  if (!mBass) return;
  for (auto& [id, song] : mSongs) {
    if (song.fade_step == 0) continue;
    song.volume += song.fade_step;
    if (song.volume > song.volume_limit) {
      song.volume = song.volume_limit;
      song.fade_step = 0;
    } else if (song.volume < 0) {
      song.volume = 0;
      song.fade_step = 0;
      if (song.flag) mBass->BASS_ChannelStop(song.Channel());
    }
    ApplyVolume(song);
  }
}

}  // namespace Lark
