// compose: writes the game's music, composed by code and encoded as Ogg Vorbis.
//
//   compose <folder>
//
// Writes <folder>/data/music/garden_morning.ogg, brook_waltz.ogg and starlight.ogg (the play
// list's songs) and <folder>/data/sounds/sliders/slider.ogg (the options screen's test music).
// Each song is a chord progression with a bass line, soft pads and a melody walking the
// pentatonic scale, played by plucked strings (Karplus-Strong) and a sine pad. Every random
// choice comes from the song's own seeded generator and the Ogg stream serial is fixed, so the
// same program writes the same bytes.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

double note_frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A plucked string: a noise burst circulating through a damped delay line.
void pluck(std::vector<float>& out, double at, int midi, double length, float gain,
           std::mt19937& random) {
  const size_t start = size_t(at * kRate);
  const size_t n = size_t(length * kRate);
  const size_t period = std::max<size_t>(2, size_t(kRate / note_frequency(midi)));
  std::vector<float> line(period);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (float& v : line) v = noise(random);
  for (size_t i = 0; i < n && start + i < out.size(); ++i) {
    const size_t k = i % period;
    const float next = line[(k + 1) % period];
    const float v = line[k];
    line[k] = 0.996f * 0.5f * (v + next);
    const float fade = i + 200 > n ? float(n - i) / 200.0f : 1.0f;
    out[start + i] += gain * v * fade;
  }
}

// A soft sine pad with slow attack and release.
void pad(std::vector<float>& out, double at, int midi, double length, float gain) {
  const size_t start = size_t(at * kRate);
  const size_t n = size_t(length * kRate);
  const double f = note_frequency(midi);
  for (size_t i = 0; i < n && start + i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double env = std::min(1.0, t / 0.3) * std::min(1.0, (length - t) / 0.4);
    const double v = std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
    out[start + i] += float(gain * env * v);
  }
}

struct Song {
  std::string name;
  unsigned seed;
  int root;                              // MIDI note of the key
  double beat;                           // seconds per beat
  int beats_per_bar;                     // 3 or 4
  std::vector<std::vector<int>> chords;  // progression: intervals above the root
  int bars;
};

// The melody runs in phrases of four bars in the form A A B A: a phrase's notes come from a
// generator seeded by the song and the phrase's letter, so a repeated phrase is the same tune.
std::vector<float> compose(const Song& song) {
  std::mt19937 random(song.seed);
  const double bar = song.beat * song.beats_per_bar;
  std::vector<float> out(size_t((song.bars * bar + 2.0) * kRate), 0.0f);
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  constexpr int kPhraseBars = 4;
  constexpr int kForm[] = {0, 0, 1, 0};
  std::mt19937 tune;
  int step = 5;
  for (int b = 0; b < song.bars; ++b) {
    if (b % kPhraseBars == 0) {
      const int letter = kForm[(b / kPhraseBars) % 4];
      tune.seed(song.seed * 31u + unsigned(letter));
      step = 5;
    }
    const std::vector<int>& chord = song.chords[size_t(b) % song.chords.size()];
    const double at = b * bar;
    pluck(out, at, song.root - 12 + chord[0], bar, 0.5f, random);
    for (int note : chord) pad(out, at, song.root + note, bar + 0.3, 0.05f);
    for (int beat = 0; beat < song.beats_per_bar; ++beat) {
      // Arpeggio on every beat, the melody on most of them.
      const int arp = chord[size_t(beat) % chord.size()];
      pluck(out, at + beat * song.beat, song.root + arp, song.beat * 1.5, 0.25f, random);
      if (tune() % 4 != 0) {
        const int move = int(tune() % 5) - 2;
        step = std::clamp(step + move, 0, 9);
        const double offbeat = (tune() % 2 != 0) ? song.beat * 0.5 : 0.0;
        pluck(out, at + beat * song.beat + offbeat, song.root + 12 + scale[step], song.beat * 2,
              0.35f, random);
      }
    }
  }
  // Gentle fade at both ends, then normalise to a peak of -4.4 dBFS: the game plays the songs
  // at half volume under its sounds at full volume, which peak at -8 dBFS.
  float peak = 1e-6f;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kRate;
    const double end = double(out.size()) / kRate - t;
    out[i] *= float(std::min({1.0, t / 1.0, end / 2.0}));
    peak = std::max(peak, std::fabs(out[i]));
  }
  for (float& v : out) v *= 0.6f / peak;
  return out;
}

bool encode(const std::vector<float>& samples, const std::filesystem::path& path, int serial) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, kRate, 0.2f) != 0) {
    std::fclose(file);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "petalis compose");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  bool ok = true;
  auto write_page = [&] {
    ok =
        ok && std::fwrite(page.header, 1, size_t(page.header_len), file) == size_t(page.header_len);
    ok = ok && std::fwrite(page.body, 1, size_t(page.body_len), file) == size_t(page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) write_page();
  constexpr size_t kChunk = 1024;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min(kChunk, samples.size() - done);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = samples[done + i];
      vorbis_analysis_wrote(&dsp, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
          write_page();
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0 && !eos) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) write_page();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compose <folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::vector<Song> songs = {
      {"garden_morning", 11, 60, 0.42, 4, {{0, 4, 7}, {5, 9, 12}, {-3, 0, 4}, {7, 11, 14}}, 48},
      {"brook_waltz", 23, 62, 0.36, 3, {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}}, 64},
      {"starlight", 37, 57, 0.55, 4, {{0, 3, 7}, {-4, 0, 3}, {-7, -3, 0}, {-5, -1, 2}}, 36},
  };
  int serial = 1;
  for (const Song& song : songs) {
    const std::filesystem::path path = root / "data" / "music" / (song.name + ".ogg");
    if (!encode(compose(song), path, serial++)) {
      std::fprintf(stderr, "compose: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  const Song chime{"slider", 5, 72, 0.25, 4, {{0, 4, 7}}, 1};
  const std::filesystem::path slider = root / "data" / "sounds" / "sliders" / "slider.ogg";
  if (!encode(compose(chime), slider, serial)) {
    std::fprintf(stderr, "compose: cannot write %s\n", slider.string().c_str());
    return 1;
  }
  return 0;
}
