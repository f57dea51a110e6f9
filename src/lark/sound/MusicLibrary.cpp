/*
 * Implements the music library's exported entry points in-process. Each export works on one shared
 * Library state (audio device, channels by handle, global volumes, last error) and plays WAV and
 * Ogg data held in memory through the platform mixer. MusicLibraryTable maps entry-point names to
 * these functions for generation 1 or 2. The generation-2 table is installed at start, and
 * InstallMusicLibrary and ScopedMusicLibrary change which table InstalledMusicLibrary answers.
 * BASS_Init must succeed before streams can be created, and every export records its outcome for
 * BASS_ErrorGetCode.
 */
#include "lark/sound/MusicLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "lark/sound/VorbisDecoder.h"
#include "platform/AudioDevice.h"
#include "platform/Mixer.h"

namespace Lark {

namespace {

// Error codes of BASS_ErrorGetCode.
enum Error : int {
  kOk = 0,
  kErrorMemory = 1,
  kErrorFileOpen = 2,
  kErrorInit = 8,
  kErrorAlready = 14,
  kErrorFormat = 41,
  kErrorHandle = 5,
  kErrorIllegalParam = 20,
  kErrorNotAvailable = 37,
  kErrorDevice = 23,
};

// --- Sources over song bytes in memory ---

struct MemoryBytes {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};

// Reads whole items only, like fread: with 10 bytes left, size 4 and count 10 it copies 2 items (8
// bytes) and answers 2. A zero size answers 0 before it could divide by zero.
size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemoryBytes*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m->size - m->position) / size);
  std::memcpy(out, m->data + m->position, n * size);
  m->position += n * size;
  return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* m = static_cast<MemoryBytes*>(source);
  // Origin 0 is the start, 1 the position and anything else the end. A target outside 0..size
  // answers -1 and leaves the position: size 100, position 40, origin 1 and offset -50 give -10
  // and fail.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m->position) : int64_t(m->size);
  const int64_t to = base + offset;
  if (to < 0 || to > int64_t(m->size)) return -1;
  m->position = size_t(to);
  return 0;
}

long MemoryTell(void* source) { return long(static_cast<MemoryBytes*>(source)->position); }

class OggSource : public platform::StreamSource {
 public:
  OggSource(const uint8_t* data, size_t size) : mBytes{data, size} {}
  bool Open() {
    // The bytes are not the decoder's to close.
    return mDecoder.Open(&mBytes, {MemoryRead, MemorySeek, nullptr, MemoryTell}) &&
           mDecoder.Describe(mFormat, mLength, UINT64_MAX);
  }
  platform::PcmFormat format() const override { return mFormat; }
  size_t read(uint8_t* out, size_t bytes) override { return mDecoder.Decode(out, bytes); }
  // Positions are in decoded bytes and become frames through block_align: with a block_align of 4,
  // byte 4000 is frame 1000.
  bool seek(uint64_t position) override {
    return mDecoder.SeekFrame(position / mFormat.block_align());
  }
  uint64_t length() const override { return mLength; }

 private:
  MemoryBytes mBytes;
  VorbisDecoder mDecoder;
  platform::PcmFormat mFormat;
  uint64_t mLength = 0;
};

// PCM WAV; 8-bit samples are widened to 16 bits as they are read.
class WavSource : public platform::StreamSource {
 public:
  // Walks the chunks after the 12-byte RIFF header, each with an 8-byte header holding a
  // little-endian length. A length past the end fails, the fmt chunk must precede data with format
  // tag 1 and at least 16 bytes, and odd lengths skip a pad byte. The data chunk's samples are
  // read in place, so the bytes must outlive the source.
  bool Open(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
      return false;
    bool have_format = false;
    for (size_t at = 12; size - at >= 8;) {
      const uint8_t* chunk = data + at;
      const uint32_t length =
          uint32_t(chunk[4] | chunk[5] << 8 | chunk[6] << 16) | uint32_t(chunk[7]) << 24;
      at += 8;
      if (length > size - at) return false;
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        if (length < 16 || (chunk[8] | chunk[9] << 8) != 1) return false;
        // Channels, sample rate and bits per sample sit at offsets 10, 12 and 22 of the chunk,
        // counting its 8-byte header.
        mSourceFormat = {
            uint16_t(chunk[10] | chunk[11] << 8),
            uint32_t(chunk[12] | chunk[13] << 8 | chunk[14] << 16) | uint32_t(chunk[15]) << 24,
            uint16_t(chunk[22] | chunk[23] << 8)};
        if (!mSourceFormat.valid()) return false;
        have_format = true;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        if (!have_format) return false;
        mSamples = data + at;
        mFrames = length / mSourceFormat.block_align();
        return true;
      }
      at += length + (length & 1);
      if (at > size) return false;
    }
    return false;
  }
  platform::PcmFormat format() const override {
    return {mSourceFormat.channels, mSourceFormat.rate, 16};
  }
  // Output is always 16-bit, so a frame out is channels * 2 bytes, and the count is whole frames
  // capped by what remains. 8-bit mono asked for 100 bytes gives 50 frames from 50 input bytes.
  // Unsigned 8-bit samples are centred and scaled: 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  size_t read(uint8_t* out, size_t bytes) override {
    const size_t out_block = size_t(mSourceFormat.channels) * 2;
    const uint64_t n = std::min<uint64_t>(bytes / out_block, mFrames - mPosition);
    const uint8_t* in = mSamples + mPosition * mSourceFormat.block_align();
    if (mSourceFormat.bits == 16) {
      std::memcpy(out, in, size_t(n) * out_block);
    } else {
      for (size_t i = 0; i < n * mSourceFormat.channels; ++i) {
        const int16_t s = int16_t((int(in[i]) - 128) * 256);
        std::memcpy(out + 2 * i, &s, 2);
      }
    }
    mPosition += n;
    return size_t(n) * out_block;
  }
  bool seek(uint64_t position) override {
    const uint64_t frame = position / (size_t(mSourceFormat.channels) * 2);
    if (frame > mFrames) return false;
    mPosition = frame;
    return true;
  }
  uint64_t length() const override { return mFrames * mSourceFormat.channels * 2; }

 private:
  platform::PcmFormat mSourceFormat;
  const uint8_t* mSamples = nullptr;
  uint64_t mFrames = 0;
  uint64_t mPosition = 0;
};

// --- The library's state ---

struct MusicLibraryChannel {
  // volume is 0..100 and pan -100..100, both clamped by ChannelSetAttributes; only the loop bit of
  // flags is read.
  std::unique_ptr<platform::Voice> voice;
  int volume = 100;
  int pan = 0;
  uint32_t flags = 0;
  bool paused = false;
  bool held_by_stop = false;  // paused by BASS_Stop, resumed by BASS_Start
};

// Reset as a whole by BASS_Free. Handles count up from 0x10000 and are not reused until that
// reset.
struct Library {
  bool initialised = false;
  std::shared_ptr<platform::AudioDevice> device;
  std::map<uint32_t, MusicLibraryChannel> channels;
  uint32_t next_handle = 0x10000;
  uint32_t buffer_ms = 500;
  int music_volume = 100;
  int sample_volume = 100;
  int stream_volume = 100;
  int error = kOk;
};

Library& MusicLibraryState() {
  static Library library;
  return library;
}

// Records the error and passes the result through, so an export can record and answer in one
// return; successes call it with kOk.
template <class T>
T Fail(int error, T result) {
  MusicLibraryState().error = error;
  return result;
}

// An entry without a voice counts as missing. Success clears the error, so a caller that finds its
// channel starts from kOk.
MusicLibraryChannel* MusicLibraryFind(uint32_t handle) {
  auto it = MusicLibraryState().channels.find(handle);
  if (it == MusicLibraryState().channels.end() || !it->second.voice)
    return Fail(kErrorHandle, nullptr);
  MusicLibraryState().error = kOk;
  return &it->second;
}

// The gain multiplies the channel volume by the global stream volume and is sent as 2000 *
// log10(gain): 50 and 100 give 0.5 and about -602. A gain of 0 uses kSilentVolume, since the
// logarithm of 0 is not finite.
void ApplyVolume(MusicLibraryChannel& c) {
  const double gain = c.volume / 100.0 * MusicLibraryState().stream_volume / 100.0;
  c.voice->set_volume(gain <= 0 ? platform::kSilentVolume
                                : int32_t(std::lround(2000.0 * std::log10(gain))));
  c.voice->set_pan(c.pan * 100);
}

void ApplyAllVolumes() {
  for (auto& [handle, channel] : MusicLibraryState().channels)
    if (channel.voice) ApplyVolume(channel);
}

// --- Exports ---

bool Init(int device, uint32_t, uint32_t, const void*, const void*) {
  // A device of 0 opens no audio device, so Init succeeds but every later BASS_StreamCreateFile
  // fails with the device error. A second Init without BASS_Free fails.
  Library& l = MusicLibraryState();
  if (l.initialised) return Fail(kErrorAlready, false);
  if (device != 0) {
    l.device = platform::AudioDevice::open();
    if (!l.device) return Fail(kErrorDevice, false);
  }
  l.initialised = true;
  return Fail(kOk, true);
}

bool Init1(int device, uint32_t frequency, uint32_t flags, const void* window) {
  return Init(device, frequency, flags, window, nullptr);
}

// The fresh Library destroys every channel and its voice, drops the device and starts the handles
// over.
bool Free() {
  Library& l = MusicLibraryState();
  if (!l.initialised) return Fail(kErrorInit, false);
  // Everything goes back to its state at start.
  l = Library();
  return Fail(kOk, true);
}

// Only voices that are playing are stopped and marked, so BASS_Start brings back those and not
// ones paused or stopped before.
bool Stop() {
  for (auto& [handle, c] : MusicLibraryState().channels) {
    if (c.voice && c.voice->is_playing()) {
      c.voice->stop();
      c.held_by_stop = true;
    }
  }
  return Fail(kOk, true);
}

bool Start() {
  for (auto& [handle, c] : MusicLibraryState().channels) {
    if (c.held_by_stop && c.voice) c.voice->play((c.flags & kChannelLoop) != 0);
    c.held_by_stop = false;
  }
  return Fail(kOk, true);
}

bool SetGlobalVolumes(int music, int sample, int stream) {
  Library& l = MusicLibraryState();
  l.music_volume = std::clamp(music, 0, 100);
  l.sample_volume = std::clamp(sample, 0, 100);
  l.stream_volume = std::clamp(stream, 0, 100);
  ApplyAllVolumes();
  return Fail(kOk, true);
}

// The output's volume: the process's master volume, 0..100.
bool SetVolume(uint32_t volume) {
  // Example: 50 gives 50 * 65535 / 100 = 32767, which BASS_GetVolume reads back as 49 because both
  // divisions truncate.
  platform::set_master_volume(std::min<uint32_t>(volume, 100) * 65535 / 100);
  return Fail(kOk, true);
}

int32_t GetVolume() { return int32_t(platform::master_volume() * 100 / 65535); }

// On success the value is answered as given, even when the stored volume was capped at 100; an
// unknown option answers uint32_t(-1) with the illegal-parameter error. Only the stream volume is
// reapplied to the voices at once.
uint32_t SetConfig(uint32_t option, uint32_t value) {
  Library& l = MusicLibraryState();
  switch (option) {
    case kConfigBuffer: l.buffer_ms = value; break;
    case kConfigStreamVolume:
      l.stream_volume = int(std::min<uint32_t>(value, 100));
      ApplyAllVolumes();
      break;
    case kConfigMusicVolume: l.music_volume = int(std::min<uint32_t>(value, 100)); break;
    default: return Fail(kErrorIllegalParam, uint32_t(-1));
  }
  MusicLibraryState().error = kOk;
  return value;
}

uint32_t GetConfig(uint32_t option) {
  const Library& l = MusicLibraryState();
  switch (option) {
    case kConfigBuffer: return l.buffer_ms;
    case kConfigStreamVolume: return uint32_t(l.stream_volume);
    case kConfigMusicVolume: return uint32_t(l.music_volume);
    default: return Fail(kErrorIllegalParam, uint32_t(-1));
  }
}

uint32_t GetVersion() { return 0x02000000; }

int ErrorGetCode() { return MusicLibraryState().error; }

// Clearing both marks makes BASS_ChannelIsActive report stopped and keeps BASS_Start from
// replaying the channel.
bool ChannelStop(uint32_t handle) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  c->voice->stop();
  c->paused = false;
  c->held_by_stop = false;
  return true;
}

bool ChannelPlay(uint32_t handle, bool restart) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  if (restart) c->voice->set_position(0);
  c->voice->play((c->flags & kChannelLoop) != 0);
  c->paused = false;
  return true;
}

// A voice that is not playing cannot be paused and answers the not-available error; pausing stops
// the voice and marks it paused.
bool ChannelPause(uint32_t handle) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  if (!c->voice->is_playing()) return Fail(kErrorNotAvailable, false);
  c->voice->stop();
  c->paused = true;
  return true;
}

// An unknown handle reads as stopped. A voice held by BASS_Stop counts as paused, like one paused
// by BASS_ChannelPause.
uint32_t ChannelIsActive(uint32_t handle) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return kChannelStopped;
  if (c->voice->is_playing()) return kChannelPlaying;
  return c->paused || c->held_by_stop ? kChannelPaused : kChannelStopped;
}

// -1 leaves the frequency and volume as they are, -101 the pan; a frequency of 0 is the
// source's own.
bool ChannelSetAttributes(uint32_t handle, int frequency, int volume, int pan) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  if (frequency == 0)
    c->voice->set_frequency(c->voice->format().rate);
  else if (frequency > 0)
    c->voice->set_frequency(uint32_t(frequency));
  if (volume != -1) c->volume = std::clamp(volume, 0, 100);
  if (pan != -101) c->pan = std::clamp(pan, -100, 100);
  ApplyVolume(*c);
  return true;
}

bool ChannelSetPosition(uint32_t handle, uint64_t position) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  return c->voice->set_position(position) ? true : Fail(kErrorIllegalParam, false);
}

uint64_t ChannelGetPosition(uint32_t handle) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  return c ? c->voice->get_position() : uint64_t(-1);
}

uint64_t ChannelGetLength(uint32_t handle) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  return c ? c->voice->length() : uint64_t(-1);
}

bool ChannelSetFlags(uint32_t handle, uint32_t flags) {
  MusicLibraryChannel* c = MusicLibraryFind(handle);
  if (!c) return false;
  c->flags = flags;
  if (c->voice->is_playing()) c->voice->play((flags & kChannelLoop) != 0);
  return true;
}

// Only sources in memory are taken, and file plus offset is read in place, so the caller's bytes
// must outlive the channel. Data starting with OggS is decoded as Ogg; anything else must parse as
// WAV.
uint32_t StreamCreateFile(bool memory, const void* file, uint32_t offset, uint32_t length,
                          uint32_t flags) {
  Library& l = MusicLibraryState();
  if (!l.initialised) return Fail(kErrorInit, 0u);
  if (!l.device) return Fail(kErrorDevice, 0u);
  if (!memory || !file) return Fail(kErrorFileOpen, 0u);
  const uint8_t* data = static_cast<const uint8_t*>(file) + offset;
  std::unique_ptr<platform::StreamSource> source;
  if (length >= 4 && std::memcmp(data, "OggS", 4) == 0) {
    auto ogg = std::make_unique<OggSource>(data, length);
    if (ogg->Open()) source = std::move(ogg);
  } else {
    auto wav = std::make_unique<WavSource>();
    if (wav->Open(data, length)) source = std::move(wav);
  }
  if (!source) return Fail(kErrorFormat, 0u);
  std::unique_ptr<platform::Voice> voice = l.device->mixer().create_stream(std::move(source));
  if (!voice) return Fail(kErrorMemory, 0u);
  const uint32_t handle = l.next_handle++;
  MusicLibraryChannel& c = l.channels[handle];
  c.voice = std::move(voice);
  c.flags = flags;
  ApplyVolume(c);
  MusicLibraryState().error = kOk;
  return handle;
}

bool StreamFree(uint32_t handle) {
  if (!MusicLibraryFind(handle)) return false;
  MusicLibraryState().channels.erase(handle);
  return true;
}

// Tracker modules are not played by this library.
uint32_t MusicLoad2(bool, const void*, uint32_t, uint32_t, uint32_t, uint32_t) {
  // Every module load fails with the format error, so no module handle exists and BASS_MusicFree
  // and BASS_MusicSetAttribute answer the handle error.
  return Fail(kErrorFormat, 0u);
}
uint32_t MusicLoad1(bool memory, const void* file, uint32_t offset, uint32_t length,
                    uint32_t flags) {
  return MusicLoad2(memory, file, offset, length, flags, 0);
}
bool MusicFree(uint32_t) { return Fail(kErrorHandle, false); }
bool MusicSetAttribute(uint32_t, uint32_t, uint32_t) { return Fail(kErrorHandle, false); }

// What this library does not provide: samples, effects, syncs, slides, levels, sample data,
// plug-ins, module orders. These answer 0 (false, no handle) with the not-available error.
uint32_t NotAvailable() { return Fail(kErrorNotAvailable, 0u); }

// Casts any function to the common entry type; a user must cast it back to the function's own
// signature before calling, as Loader::Required does.
template <class F>
MusicEntryPoint MusicLibraryEntry(F function) {
  return reinterpret_cast<MusicEntryPoint>(function);
}

}  // namespace

// Generation 2 adds the five-argument BASS_Init, the six-argument BASS_MusicLoad, and the config,
// length, plug-in and pre-buffer entries; any lower generation gets the older BASS_Init and
// BASS_MusicLoad. The presence of BASS_SetConfig is what BassMusicInterface uses to tell the two
// apart.
MusicLibraryExports MusicLibraryTable(int generation) {
  MusicLibraryExports t = {
      {"BASS_Free", MusicLibraryEntry(&Free)},
      {"BASS_Stop", MusicLibraryEntry(&Stop)},
      {"BASS_Start", MusicLibraryEntry(&Start)},
      {"BASS_SetGlobalVolumes", MusicLibraryEntry(&SetGlobalVolumes)},
      {"BASS_SetVolume", MusicLibraryEntry(&SetVolume)},
      {"BASS_GetVolume", MusicLibraryEntry(&GetVolume)},
      {"BASS_GetVersion", MusicLibraryEntry(&GetVersion)},
      {"BASS_ErrorGetCode", MusicLibraryEntry(&ErrorGetCode)},
      {"BASS_ChannelStop", MusicLibraryEntry(&ChannelStop)},
      {"BASS_ChannelPlay", MusicLibraryEntry(&ChannelPlay)},
      {"BASS_ChannelPause", MusicLibraryEntry(&ChannelPause)},
      {"BASS_ChannelSetAttributes", MusicLibraryEntry(&ChannelSetAttributes)},
      {"BASS_ChannelSetPosition", MusicLibraryEntry(&ChannelSetPosition)},
      {"BASS_ChannelGetPosition", MusicLibraryEntry(&ChannelGetPosition)},
      {"BASS_ChannelSetFlags", MusicLibraryEntry(&ChannelSetFlags)},
      {"BASS_ChannelIsActive", MusicLibraryEntry(&ChannelIsActive)},
      {"BASS_MusicFree", MusicLibraryEntry(&MusicFree)},
      {"BASS_MusicSetAttribute", MusicLibraryEntry(&MusicSetAttribute)},
      {"BASS_StreamCreateFile", MusicLibraryEntry(&StreamCreateFile)},
      {"BASS_StreamFree", MusicLibraryEntry(&StreamFree)},
  };
  // One function serves every unavailable entry whatever its signature, answering 0 with the
  // not-available error.
  for (const char* name :
       {"BASS_GetInfo",           "BASS_ChannelGetAttributes", "BASS_ChannelSlideAttributes",
        "BASS_ChannelIsSliding",  "BASS_ChannelGetLevel",      "BASS_ChannelSetSync",
        "BASS_ChannelRemoveSync", "BASS_ChannelGetData",       "BASS_FXSetParameters",
        "BASS_FXGetParameters",   "BASS_ChannelSetFX",         "BASS_ChannelRemoveFX",
        "BASS_MusicGetAttribute", "BASS_MusicGetOrders",       "BASS_MusicGetOrderPosition",
        "BASS_SampleLoad",        "BASS_SampleFree",           "BASS_SampleSetInfo",
        "BASS_SampleGetInfo",     "BASS_SampleGetChannel",     "BASS_SampleStop"})
    t[name] = MusicLibraryEntry(&NotAvailable);
  if (generation >= 2) {
    t["BASS_Init"] = MusicLibraryEntry(&Init);
    t["BASS_MusicLoad"] = MusicLibraryEntry(&MusicLoad2);
    t["BASS_SetConfig"] = MusicLibraryEntry(&SetConfig);
    t["BASS_GetConfig"] = MusicLibraryEntry(&GetConfig);
    t["BASS_ChannelGetLength"] = MusicLibraryEntry(&ChannelGetLength);
    t["BASS_PluginLoad"] = MusicLibraryEntry(&NotAvailable);
    t["BASS_ChannelPreBuf"] = MusicLibraryEntry(&NotAvailable);
  } else {
    t["BASS_Init"] = MusicLibraryEntry(&Init1);
    t["BASS_MusicLoad"] = MusicLibraryEntry(&MusicLoad1);
  }
  return t;
}

namespace {
const MusicLibraryExports& BuiltIn() {
  static const MusicLibraryExports table = MusicLibraryTable(2);
  return table;
}
const MusicLibraryExports* gInstalled = &BuiltIn();
}  // namespace

const MusicLibraryExports* InstalledMusicLibrary() { return gInstalled; }
void InstallMusicLibrary(const MusicLibraryExports* exports) { gInstalled = exports; }

// Remembers the table installed before it and puts it back when destroyed, so nested scopes unwind
// in reverse order.
ScopedMusicLibrary::ScopedMusicLibrary(const MusicLibraryExports* exports) : mPrevious(gInstalled) {
  gInstalled = exports;
}
ScopedMusicLibrary::~ScopedMusicLibrary() { gInstalled = mPrevious; }

namespace music_library {
size_t ChannelCount() { return MusicLibraryState().channels.size(); }
int StreamVolume() { return MusicLibraryState().stream_volume; }
// Unlike MusicLibraryFind, these accessors leave the recorded error untouched; an unknown handle
// gives null.
platform::Voice* ChannelVoice(uint32_t handle) {
  auto it = MusicLibraryState().channels.find(handle);
  return it == MusicLibraryState().channels.end() ? nullptr : it->second.voice.get();
}
}  // namespace music_library

}  // namespace Lark
