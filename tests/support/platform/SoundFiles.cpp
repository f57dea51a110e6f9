/*
 * Builds sound data in memory. Sine samples are rounded to 16-bit integers and turned into
 * little-endian bytes, then wrapped in a hand-built WAV or AU header or encoded to Ogg Vorbis
 * through libvorbis. The WAV and AU writers only lay header fields around the given bytes and
 * check none of them.
 */
#include "support/platform/SoundFiles.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testing_support {

namespace {

// Little-endian: 0x1234 gives the bytes 0x34 then 0x12, and bits above 16 are dropped.
void Put16(std::string& out, uint32_t v) { out += {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Big-endian, as AU headers are: 24 gives 00 00 00 18.
void PutBe32(std::string& out, uint32_t v) {
  out += {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

}  // namespace

std::vector<int16_t> SineSamples(size_t frames, double hz, uint32_t rate, int channels,
                                 double amplitude) {
  std::vector<int16_t> out;
  out.reserve(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i) {
    // The phase is computed from the frame index each time, so no error builds up; with rate 8000
    // and hz 1000, frame 2 gives sin(pi/2), the full amplitude.
    const double s = amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate);
    for (int c = 0; c < channels; ++c) out.push_back(int16_t(std::lround(s)));
  }
  return out;
}

std::string PcmBytes(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t s : samples) Put16(out, uint16_t(s));
  return out;
}

std::string WavFile(const std::string& data, uint16_t channels, uint32_t rate, uint16_t bits,
                    WavLayout layout) {
  std::string fmt = "fmt ";
  Put32(fmt, 16);
  Put16(fmt, layout.format_tag);
  Put16(fmt, channels);
  Put32(fmt, rate);
  // Byte rate and block align: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
  Put32(fmt, rate * channels * bits / 8);
  Put16(fmt, uint32_t(channels * bits / 8));
  Put16(fmt, bits);
  std::string chunk = "data";
  Put32(chunk, uint32_t(data.size()));
  chunk += data;
  std::string out = "RIFF";
  // The size counts "WAVE" and both chunks with their 8-byte headers: 100 data bytes give 4 + 24 +
  // 108 = 136.
  Put32(out, uint32_t(4 + fmt.size() + chunk.size()));
  out += "WAVE";
  out += layout.data_first ? chunk + fmt : fmt + chunk;
  return out;
}

std::string AuFile(const std::string& data, uint32_t encoding, uint32_t rate, uint32_t channels) {
  std::string out = ".snd";
  // The header is six 4-byte words, so the data begins at offset 24.
  PutBe32(out, 24);
  PutBe32(out, uint32_t(data.size()));
  PutBe32(out, encoding);
  PutBe32(out, rate);
  PutBe32(out, channels);
  return out + data;
}

std::string OggFile(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                    float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, long(rate), quality) != 0)
    throw std::runtime_error("the encoder refuses the format");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x5EED);

  std::string out;
  ogg_page page;
  const auto flush_pages = [&](bool all) {
    while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // The three header packets are flushed onto their own pages before any audio page, as Vorbis
  // streams require.
  flush_pages(true);

  const size_t frames = samples.size() / size_t(channels);
  constexpr size_t kPiece = 4096;
  // n starts at 1 only to enter the loop; the last pass has n == 0, and writing 0 frames tells the
  // encoder the input ended so it emits the final packets.
  for (size_t at = 0, n = 1; n > 0; at += n) {
    n = std::min(kPiece, frames - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = samples[(at + i) * size_t(channels) + size_t(c)] / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp, int(n));  // 0 marks the end
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        // pageout emits only full pages; the forced flush after the loop writes out the rest.
        flush_pages(false);
      }
    }
  }
  flush_pages(true);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace testing_support
