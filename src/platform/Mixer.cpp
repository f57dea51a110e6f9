#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

std::atomic<uint32_t> gMasterVolume{65535};

// Frames mixed per pass of mix(); the scratch buffer holds this many stereo frames.
constexpr size_t kMixChunk = 1024;
constexpr uint64_t kOne = uint64_t(1) << 32;
constexpr size_t kRingMask = Mixer::kStreamRingFrames - 1;
static_assert((Mixer::kStreamRingFrames & kRingMask) == 0, "the ring size is a power of two");

// One frame as two floats in -32768..32767.
template <int Bits, int Channels>
inline void read_frame(const uint8_t* p, float& left, float& right) {
  if constexpr (Bits == 8) {
    left = float((int(p[0]) - 128) * 256);
    right = Channels == 2 ? float((int(p[1]) - 128) * 256) : left;
  } else {
    int16_t s[2];
    std::memcpy(s, p, Channels * 2);
    left = float(s[0]);
    right = Channels == 2 ? float(s[1]) : left;
  }
}

}  // namespace

// The look-ahead limiter on the mixed output. Each frame asks for the gain that brings its
// louder side down to the ceiling (1 when it is below). The lowest gain asked for over the last
// kWindow frames is held, comes back towards 1 slowly, and is averaged over the last kWindow
// frames, while the frames wait kLatencyFrames frames in a delay line. A frame leaves with at
// most the gain it asked for itself, reached by a straight ramp over the frames before it and
// held through it: nothing passes the ceiling and no wave is cut flat. While every gain in the
// window is 1 the frames pass as they came.
class Limiter {
 public:
  Limiter() { std::fill(std::begin(window_), std::end(window_), 1.0f); }

  // Limits `n` stereo frames in place: each comes back as the frame kLatencyFrames before it,
  // with its gain applied.
  void run(float* frames, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      float& left = frames[2 * i];
      float& right = frames[2 * i + 1];
      const float peak = std::max(std::fabs(left), std::fabs(right));
      const float asked = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
      // The lowest gain asked for over the last kWindow frames: a queue of rising gains.
      while (queued_ > 0 && queue_gain_[(first_ + queued_ - 1) & kQueueMask] >= asked) --queued_;
      queue_gain_[(first_ + queued_) & kQueueMask] = asked;
      queue_frame_[(first_ + queued_) & kQueueMask] = frame_;
      ++queued_;
      if (queue_frame_[first_ & kQueueMask] + kWindow <= frame_) {
        ++first_;
        --queued_;
      }
      const float lowest = queue_gain_[first_ & kQueueMask];
      // Held at that, or coming back towards 1 no faster than the release. Once the delay line
      // and the window hold nothing but silence the gain is back at once: nothing it could
      // still turn down is left to hear.
      silent_ = peak == 0.0f ? silent_ + 1 : 0;
      if (silent_ >= kWindow && below_ > 0) {
        std::fill(std::begin(window_), std::end(window_), 1.0f);
        below_ = 0;
        held_ = 1.0f;
      }
      float back = held_ + (1.0f - held_) * kRelease;
      if (back > kReleased) back = 1.0f;
      held_ = std::min(lowest, back);
      // The average of the held gains over the last kWindow frames.
      const float gone = window_[window_at_];
      window_[window_at_] = held_;
      if (++window_at_ == kWindow) window_at_ = 0;
      below_ += int(held_ < 1.0f) - int(gone < 1.0f);
      sum_ += double(held_) - double(gone);
      float gain = 1.0f;
      if (below_ == 0)
        sum_ = double(kWindow);
      else
        gain = float(sum_ / double(kWindow));
      // The frame kLatencyFrames back leaves with that gain; this one takes its place.
      float* slot = delay_ + 2 * (frame_ & (Mixer::kLatencyFrames - 1));
      const float in_left = left, in_right = right;
      left = slot[0] * gain;
      right = slot[1] * gain;
      slot[0] = in_left;
      slot[1] = in_right;
      ++frame_;
    }
  }

 private:
  static constexpr size_t kWindow = Mixer::kLatencyFrames + 1;
  static constexpr size_t kQueueMask = 127;
  static_assert(kWindow <= kQueueMask + 1, "the queue holds a window");
  static_assert((Mixer::kLatencyFrames & (Mixer::kLatencyFrames - 1)) == 0,
                "the delay line's length is a power of two");
  // The release: the gain comes back with a time constant of 50 ms, and is taken as 1 once it
  // is within a hundredth of a decibel.
  static constexpr float kRelease = 1.0f / (0.05f * float(kMixRate));
  static constexpr float kReleased = 0.99885f;

  float queue_gain_[kQueueMask + 1] = {};
  uint64_t queue_frame_[kQueueMask + 1] = {};
  size_t first_ = 0;
  size_t queued_ = 0;
  float held_ = 1.0f;
  size_t silent_ = 0;  // frames of silence in a row
  float window_[kWindow] = {};
  size_t window_at_ = 0;
  int below_ = 0;
  double sum_ = double(kWindow);
  float delay_[2 * Mixer::kLatencyFrames] = {};
  uint64_t frame_ = 0;
};

bool PcmFormat::valid() const {
  return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kMinFrequency &&
         rate <= kMaxFrequency;
}

double gain_of_volume(int32_t hundredths) {
  if (hundredths <= kSilentVolume) return 0.0;
  if (hundredths >= 0) return 1.0;
  return std::pow(10.0, hundredths / 2000.0);
}

uint32_t master_volume() { return gMasterVolume.load(); }
void set_master_volume(uint32_t value) { gMasterVolume.store(std::min<uint32_t>(value, 65535)); }

SampleData::SampleData(const PcmFormat& format, size_t bytes)
    : format_(format), bytes_(new uint8_t[bytes ? bytes : 1]), size_(bytes) {}

std::shared_ptr<SampleData> SampleData::create(const PcmFormat& format, size_t bytes) {
  if (!format.valid() || bytes > kMaxBytes) return nullptr;
  return std::shared_ptr<SampleData>(new SampleData(format, bytes));
}

// The state mix() shares with the main thread (under the mixer lock) and the feeder.
struct VoiceState {
  PcmFormat format;
  uint32_t block = 0;
  // A buffer voice: the samples and their whole frames.
  std::shared_ptr<const SampleData> samples;
  const uint8_t* data = nullptr;
  uint64_t frames = 0;
  // A stream voice: the source (used under the feeder lock), its ring of kStreamRingFrames
  // frames and the absolute number of frames written into it.
  std::unique_ptr<StreamSource> source;
  std::unique_ptr<uint8_t[]> ring;
  uint64_t written = 0;
  bool source_ended = false;
  uint64_t stream_frames = 0;  // the source's length in frames, 0 when unknown

  bool playing = false;
  bool looping = false;
  uint64_t position = 0;  // frames, 32.32 fixed point (absolute for a stream)
  uint64_t step = kOne;
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;
  float gain_left = 1.0f;
  float gain_right = 1.0f;

  bool is_stream() const { return source != nullptr; }
  void update_gains() {
    const double g = gain_of_volume(volume);
    gain_left = float(g * (pan > 0 ? gain_of_volume(-pan) : 1.0));
    gain_right = float(g * (pan < 0 ? gain_of_volume(pan) : 1.0));
  }
  void update_step() { step = (uint64_t(frequency) << 32) / kMixRate; }
};

namespace {

// Mixes a buffer voice into `out` (stereo floats) for `n` frames.
template <int Bits, int Channels>
void mix_buffer(VoiceState& v, float* out, size_t n) {
  const uint64_t frames = v.frames;
  if (frames == 0) {
    v.playing = false;
    return;
  }
  const uint64_t end = frames << 32;
  const uint32_t block = v.block;
  const float gl = v.gain_left, gr = v.gain_right;
  uint64_t pos = v.position;
  for (size_t i = 0; i < n; ++i) {
    if (pos >= end) {
      if (!v.looping) {
        v.playing = false;
        pos = 0;
        break;
      }
      pos %= end;
    }
    const uint64_t index = pos >> 32;
    const uint64_t next = index + 1 < frames ? index + 1 : (v.looping ? 0 : index);
    const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
    float al, ar, bl, br;
    read_frame<Bits, Channels>(v.data + index * block, al, ar);
    read_frame<Bits, Channels>(v.data + next * block, bl, br);
    out[2 * i] += (al + (bl - al) * t) * gl;
    out[2 * i + 1] += (ar + (br - ar) * t) * gr;
    pos += v.step;
  }
  v.position = pos;
}

// Mixes a stream voice from its ring; stops early when the feeder has not caught up.
template <int Channels>
void mix_stream(VoiceState& v, float* out, size_t n) {
  const uint32_t block = v.block;
  const float gl = v.gain_left, gr = v.gain_right;
  const uint8_t* ring = v.ring.get();
  uint64_t pos = v.position;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t index = pos >> 32;
    if (index >= v.written) {
      if (v.source_ended) v.playing = false;
      break;
    }
    uint64_t next = index + 1;
    if (next >= v.written) {
      if (!v.source_ended) break;  // wait for the next frame
      next = index;
    }
    const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
    float al, ar, bl, br;
    read_frame<16, Channels>(ring + (index & kRingMask) * block, al, ar);
    read_frame<16, Channels>(ring + (next & kRingMask) * block, bl, br);
    out[2 * i] += (al + (bl - al) * t) * gl;
    out[2 * i + 1] += (ar + (br - ar) * t) * gr;
    pos += v.step;
  }
  v.position = pos;
}

void mix_voice(VoiceState& v, float* out, size_t n) {
  if (v.is_stream()) {
    if (v.format.channels == 2)
      mix_stream<2>(v, out, n);
    else
      mix_stream<1>(v, out, n);
    return;
  }
  const int kind = v.format.bits * 10 + v.format.channels;
  switch (kind) {
    case 81: mix_buffer<8, 1>(v, out, n); break;
    case 82: mix_buffer<8, 2>(v, out, n); break;
    case 161: mix_buffer<16, 1>(v, out, n); break;
    default: mix_buffer<16, 2>(v, out, n); break;
  }
}

}  // namespace

// --- Voice ---

Voice::Voice(std::shared_ptr<Mixer> mixer, std::unique_ptr<VoiceState> state,
             const PcmFormat& format)
    : mixer_(std::move(mixer)), state_(std::move(state)), format_(format) {}

Voice::~Voice() { mixer_->remove(state_.get()); }

uint64_t Voice::length() const {
  if (state_->is_stream()) return state_->stream_frames * state_->block;
  return state_->samples->size();
}

void Voice::set_volume(int32_t hundredths) {
  std::lock_guard lock(mixer_->mutex_);
  state_->volume = std::clamp(hundredths, kSilentVolume, 0);
  state_->update_gains();
}

int32_t Voice::get_volume() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->volume;
}

void Voice::set_pan(int32_t pan) {
  std::lock_guard lock(mixer_->mutex_);
  state_->pan = std::clamp(pan, kPanLeft, kPanRight);
  state_->update_gains();
}

int32_t Voice::get_pan() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->pan;
}

void Voice::set_frequency(uint32_t hz) {
  std::lock_guard lock(mixer_->mutex_);
  state_->frequency = std::clamp(hz, kMinFrequency, kMaxFrequency);
  state_->update_step();
}

uint32_t Voice::get_frequency() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->frequency;
}

void Voice::play(bool looping) {
  std::lock_guard lock(mixer_->mutex_);
  state_->looping = looping;
  state_->playing = true;
}

void Voice::stop() {
  std::lock_guard lock(mixer_->mutex_);
  state_->playing = false;
}

bool Voice::is_playing() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->playing;
}

bool Voice::is_looping() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->looping;
}

uint64_t Voice::get_position() const {
  std::lock_guard lock(mixer_->mutex_);
  uint64_t frame = state_->position >> 32;
  if (state_->is_stream() && state_->stream_frames) frame %= state_->stream_frames;
  return frame * state_->block;
}

bool Voice::set_position(uint64_t bytes) {
  uint64_t frame = bytes / state_->block;
  if (!state_->is_stream()) {
    std::lock_guard lock(mixer_->mutex_);
    state_->position = std::min(frame, state_->frames) << 32;
    return true;
  }
  bool ok = false;
  {
    std::lock_guard feed(mixer_->feed_mutex_);
    if (state_->stream_frames) frame = std::min(frame, state_->stream_frames);
    ok = state_->source->seek(frame * state_->block);
    std::lock_guard lock(mixer_->mutex_);
    state_->position = frame << 32;
    state_->written = frame;
    state_->source_ended = !ok;
  }
  // Its ring is empty now: decoded again at once.
  mixer_->wake_feeder();
  return ok;
}

// --- Mixer ---

Mixer::Mixer() : scratch_(kMixChunk * 2), limiter_(std::make_unique<Limiter>()) {
  voices_.reserve(kMaxVoices);
}

Mixer::~Mixer() = default;

std::shared_ptr<Mixer> Mixer::create() { return std::shared_ptr<Mixer>(new Mixer()); }

std::unique_ptr<Voice> Mixer::add(std::unique_ptr<VoiceState> state, const PcmFormat& format) {
  state->format = format;
  state->block = format.block_align();
  state->frequency = format.rate;
  state->update_step();
  {
    std::lock_guard lock(mutex_);
    if (voices_.size() >= kMaxVoices) return nullptr;
    voices_.push_back(state.get());
  }
  return std::unique_ptr<Voice>(new Voice(shared_from_this(), std::move(state), format));
}

std::unique_ptr<Voice> Mixer::create_voice(std::shared_ptr<const SampleData> samples) {
  if (!samples) return nullptr;
  auto state = std::make_unique<VoiceState>();
  state->data = samples->data();
  state->frames = samples->size() / samples->format().block_align();
  const PcmFormat format = samples->format();
  state->samples = std::move(samples);
  return add(std::move(state), format);
}

std::unique_ptr<Voice> Mixer::create_stream(std::unique_ptr<StreamSource> source) {
  if (!source) return nullptr;
  const PcmFormat format = source->format();
  if (!format.valid() || format.bits != 16) return nullptr;
  auto state = std::make_unique<VoiceState>();
  state->ring.reset(new uint8_t[kStreamRingFrames * format.block_align()]);
  state->stream_frames = source->length() / format.block_align();
  state->source = std::move(source);
  std::unique_ptr<Voice> voice;
  {
    std::lock_guard feed(feed_mutex_);
    voice = add(std::move(state), format);
  }
  // Decoded ahead at once, so that it begins without a gap.
  if (voice) wake_feeder();
  return voice;
}

void Mixer::remove(VoiceState* state) {
  std::lock_guard feed(feed_mutex_);
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), state), voices_.end());
}

size_t Mixer::voice_count() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::mix(int16_t* out, size_t frames) {
  const float master = float(master_volume()) / 65535.0f;
  std::lock_guard lock(mutex_);
  while (frames > 0) {
    const size_t n = std::min(frames, kMixChunk);
    std::fill(scratch_.begin(), scratch_.begin() + ptrdiff_t(2 * n), 0.0f);
    for (VoiceState* v : voices_)
      if (v->playing) mix_voice(*v, scratch_.data(), n);
    for (size_t i = 0; i < 2 * n; ++i) scratch_[i] *= master;
    limiter_->run(scratch_.data(), n);
    // The limiter keeps every sample within the ceiling; the clamp only guards the conversion.
    for (size_t i = 0; i < 2 * n; ++i)
      out[i] = int16_t(std::clamp(std::lrint(scratch_[i]), -32768L, 32767L));
    out += 2 * n;
    frames -= n;
  }
}

void Mixer::feed_stream(VoiceState& s) {
  const uint32_t block = s.block;
  uint64_t read_frame, written;
  {
    std::lock_guard lock(mutex_);
    if (s.source_ended) return;
    read_frame = s.position >> 32;
    written = s.written;
  }
  // Only the feeder writes the ring, and only the frames the mixer has already passed.
  uint64_t free_frames = kStreamRingFrames - (written > read_frame ? written - read_frame : 0);
  bool ended = false;
  bool rewound = false;
  while (free_frames > 0 && !ended) {
    const uint64_t at = written & kRingMask;
    const uint64_t run = std::min<uint64_t>(free_frames, kStreamRingFrames - at);
    const size_t got = s.source->read(s.ring.get() + at * block, size_t(run * block)) / block;
    if (got == 0) {
      bool looping;
      {
        std::lock_guard lock(mutex_);
        looping = s.looping;
      }
      // A looping stream starts again from the beginning; a source that gives nothing even
      // then has ended.
      if (looping && !rewound && s.source->seek(0)) {
        rewound = true;
        continue;
      }
      ended = true;
      break;
    }
    rewound = false;
    written += got;
    free_frames -= got;
  }
  std::lock_guard lock(mutex_);
  s.written = written;
  s.source_ended = ended;
}

void Mixer::feed_streams() {
  std::lock_guard feed(feed_mutex_);
  std::vector<VoiceState*> streams;
  {
    std::lock_guard lock(mutex_);
    for (VoiceState* v : voices_)
      if (v->is_stream()) streams.push_back(v);
  }
  for (VoiceState* s : streams) feed_stream(*s);
}

void Mixer::wait_for_feed(std::chrono::milliseconds limit) {
  std::unique_lock lock(wake_mutex_);
  wake_.wait_for(lock, limit, [this] { return wake_pending_; });
  wake_pending_ = false;
}

void Mixer::wake_feeder() {
  {
    std::lock_guard lock(wake_mutex_);
    wake_pending_ = true;
  }
  wake_.notify_all();
}

std::vector<int16_t> Mixer::render(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  size_t done = 0;
  // Feeds between pieces no longer than a ring, so a stream never runs dry in memory.
  while (done < frames) {
    feed_streams();
    const size_t n = std::min(frames - done, kStreamRingFrames / 4);
    mix(out.data() + 2 * done, n);
    done += n;
  }
  return out;
}

}  // namespace platform
