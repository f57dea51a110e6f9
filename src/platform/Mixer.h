#pragma once
// The software mixer behind every sound of the program: the stand-in for the sound card's
// buffers and the music library's channels.
//
// A voice plays PCM samples (8-bit unsigned or 16-bit signed, mono or stereo, 100 to 100000
// samples per second) into the 44.1 kHz 16-bit stereo output, resampled by linear
// interpolation. Its volume is in hundredths of a decibel (0 full, -10000 silence, gain
// 10^(v/2000)); its pan attenuates the far side the same way (positive pans to the right).
// Duplicated voices share one block of samples.
//
// A stream voice plays from a StreamSource instead: a ring of decoded frames that
// feed_streams() keeps filled. Decoding never runs on the output thread.
//
// The sum of the voices goes through a look-ahead limiter before it becomes 16-bit: a sum that
// would pass kLimiterCeiling is turned down smoothly (the gain falls over kLatencyFrames frames
// before the loud part, holds through it and comes back over about 50 ms, or at once after
// silence) instead of being cut flat at full scale. A sum that stays below the ceiling passes
// unchanged, sample for sample; either way the output trails the voices by kLatencyFrames
// frames.
//
// Threads: mix() runs on the audio device's thread. It shares the voices' state with the
// main thread under one short lock, never allocates, reads files or waits for anything else.
// feed_streams() runs on the device's feeder thread (or in render() for the null device); it
// holds the feeder lock while it decodes, and the mixer lock only to publish what it decoded.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

inline constexpr uint32_t kMixRate = 44100;
inline constexpr int32_t kSilentVolume = -10000;
inline constexpr int32_t kPanLeft = -10000;
inline constexpr int32_t kPanRight = 10000;
inline constexpr uint32_t kMinFrequency = 100;
inline constexpr uint32_t kMaxFrequency = 100000;
// The highest output level the limiter lets through, about -0.5 dBFS.
inline constexpr float kLimiterCeiling = 30934.0f;

// The layout of PCM samples.
struct PcmFormat {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;

  uint32_t block_align() const { return uint32_t(channels) * bits / 8; }
  uint32_t bytes_per_second() const { return rate * block_align(); }
  // 1 or 2 channels, 8 or 16 bits, kMinFrequency to kMaxFrequency samples per second.
  bool valid() const;
  bool operator==(const PcmFormat&) const = default;
};

// The linear gain of a volume in hundredths of a decibel; 0 at kSilentVolume and below.
double gain_of_volume(int32_t hundredths);

// The process-local master volume, 0..65535, applied to everything the mixers put out. It
// stands in for the system mixer's wave-out volume; the desktop's volume is never touched.
uint32_t master_volume();
void set_master_volume(uint32_t value);

// Samples shared by a buffer and its duplicates. The bytes are not initialised.
class SampleData {
 public:
  // Null for an invalid format or more than kMaxBytes.
  static std::shared_ptr<SampleData> create(const PcmFormat& format, size_t bytes);
  static constexpr size_t kMaxBytes = size_t(256) << 20;

  const PcmFormat& format() const { return format_; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  SampleData(const PcmFormat& format, size_t bytes);
  PcmFormat format_;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_;
};

// Decoded 16-bit frames for a stream voice. Called on the feeder side only.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // 16 bits, 1 or 2 channels.
  virtual PcmFormat format() const = 0;
  // Copies up to `bytes` (whole frames) from the current position; 0 at the end.
  virtual size_t read(uint8_t* out, size_t bytes) = 0;
  // Moves to a byte position of the decoded data; false when it cannot.
  virtual bool seek(uint64_t byte_position) = 0;
  // The decoded length in bytes; 0 when unknown.
  virtual uint64_t length() const = 0;
};

class Mixer;
struct VoiceState;
class Limiter;

// One playing sound. Every operation may be called while the output runs.
class Voice {
 public:
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  const PcmFormat& format() const { return format_; }
  // The sample data's length in bytes (the decoded length of a stream; 0 when unknown).
  uint64_t length() const;

  // Clamped to kSilentVolume..0.
  void set_volume(int32_t hundredths);
  int32_t get_volume() const;
  // Clamped to kPanLeft..kPanRight.
  void set_pan(int32_t pan);
  int32_t get_pan() const;
  // Samples per second, clamped to kMinFrequency..kMaxFrequency.
  void set_frequency(uint32_t hz);
  uint32_t get_frequency() const;

  // Plays from the current position.
  void play(bool looping);
  // Stops where it is; play goes on from there.
  void stop();
  bool is_playing() const;
  bool is_looping() const;
  // The play position in bytes of the source's format.
  uint64_t get_position() const;
  // A position past the end is taken as the end. For a stream this seeks its source.
  bool set_position(uint64_t bytes);

 private:
  friend class Mixer;
  Voice(std::shared_ptr<Mixer> mixer, std::unique_ptr<VoiceState> state, const PcmFormat& format);
  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<VoiceState> state_;
  PcmFormat format_;
};

class Mixer : public std::enable_shared_from_this<Mixer> {
 public:
  // At most this many voices exist at once; creating more fails.
  static constexpr size_t kMaxVoices = 256;
  // Frames of a stream's ring (about 0.74 s at 44.1 kHz).
  static constexpr size_t kStreamRingFrames = 32768;
  // Frames the output trails the voices by: the limiter's look-ahead (about 1.5 ms).
  static constexpr size_t kLatencyFrames = 64;

  static std::shared_ptr<Mixer> create();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A stopped voice over the samples at full volume, centred, at the samples' own rate; null
  // when the samples are null or kMaxVoices exist.
  std::unique_ptr<Voice> create_voice(std::shared_ptr<const SampleData> samples);
  // A stopped voice over a stream; null for a source whose format is not 16-bit 1-2 channel,
  // or when kMaxVoices exist.
  std::unique_ptr<Voice> create_stream(std::unique_ptr<StreamSource> source);
  size_t voice_count() const;

  // Adds every playing voice into `frames` stereo frames, scales them by the master volume and
  // writes them through the limiter to `out` (kLatencyFrames later). The output thread's side.
  void mix(int16_t* out, size_t frames);
  // Decodes ahead for every stream until its ring is full or its source ends.
  void feed_streams();
  // The feeder's wait between two feeds: until a stream needs decoding at once (one was made or
  // moved, its ring holding nothing yet), wake_feeder() is called, or `limit` passes.
  void wait_for_feed(std::chrono::milliseconds limit);
  void wake_feeder();
  // The null device: feeds the streams and mixes `frames` frames into memory.
  std::vector<int16_t> render(size_t frames);

 private:
  friend class Voice;
  Mixer();
  void remove(VoiceState* state);
  std::unique_ptr<Voice> add(std::unique_ptr<VoiceState> state, const PcmFormat& format);
  void feed_stream(VoiceState& s);

  // Held by the feeder while it decodes, and by the main thread around a stream's seek and
  // removal; taken before mutex_ when both are held.
  mutable std::mutex feed_mutex_;
  // Guards the voices' shared state; the output thread's lock.
  mutable std::mutex mutex_;
  std::vector<VoiceState*> voices_;
  std::vector<float> scratch_;
  // The limiter's state, kept from one mix() to the next (under mutex_).
  std::unique_ptr<Limiter> limiter_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool wake_pending_ = false;
};

}  // namespace platform
