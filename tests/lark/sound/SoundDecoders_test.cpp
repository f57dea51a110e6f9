/*
 * Tests the sound manager's decoders and its decode cache. ReadWAV and ReadAU parse files written
 * into the fixture's directory and store the PCM under an id, refusing bad formats, counts and
 * sizes without creating a buffer. LoadSound resolves an extension-less name to a source file,
 * decodes it, and writes a WAV copy under cache/ that records a stamp of its source. A manager
 * built later by MakeManager reads that copy back while the stamp matches, and decodes again when
 * the write time or, for archive entries, the contents change. MuLawSample is checked on its own
 * for all 256 codes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lark/data/PakInterface.h"
#include "lark/sound/DSoundManager.h"
#include "sound_fixture.h"

namespace {

using platform::PcmFormat;
using sound_fixture::SetWriteTime;
using sound_fixture::ShortWav;
using sound_fixture::SoundTest;
using testing_support::AuFile;
using testing_support::OggFile;
using testing_support::PcmBytes;
using testing_support::SineSamples;
using testing_support::WavFile;

using WavReaderTest = SoundTest;

TEST_F(WavReaderTest, FormatsAndCountsAreCheckedBeforeTheBuffer) {
  // 400 bytes of one value: every accepted case must store exactly these bytes as its buffer.
  const std::string pcm(400, '\x11');
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    PcmFormat format;
  };
  // Rates 99 and 100001 are both refused, bracketing the accepted range. The 200-byte cut leaves a
  // data chunk that claims more than the file holds, and the 36-byte cut ends before any data
  // chunk.
  const Case cases[] = {
      {"plain", WavFile(pcm, 2, 44100, 16), true, {2, 44100, 16}},
      {"8-bit", WavFile(pcm, 1, 8000, 8), true, {1, 8000, 8}},
      {"data before fmt takes the defaults",
       WavFile(pcm, 2, 44100, 8, {.data_first = true}),
       true,
       {1, 22050, 16}},
      {"unknown chunk skipped",
       std::string("RIFF\0\0\0\0WAVEjunk\3\0\0\0abc", 23) + WavFile(pcm, 1, 8000, 8).substr(12),
       true,
       {1, 8000, 8}},
      {"float", WavFile(pcm, 1, 8000, 32, {.format_tag = 3}), false, {}},
      {"extensible", WavFile(pcm, 1, 8000, 16, {.format_tag = 0xFFFE}), false, {}},
      {"three channels", WavFile(pcm, 3, 8000, 16), false, {}},
      {"24 bits", WavFile(pcm, 1, 8000, 24), false, {}},
      {"rate 99", WavFile(pcm, 1, 99, 16), false, {}},
      {"rate 100001", WavFile(pcm, 1, 100001, 16), false, {}},
      {"data longer than the file", WavFile(pcm, 1, 8000, 16).substr(0, 200), false, {}},
      {"not RIFF", "RIFX" + WavFile(pcm, 1, 8000, 16).substr(4), false, {}},
      {"no data", WavFile(pcm, 1, 8000, 16).substr(0, 36), false, {}},
  };
  for (const Case& c : cases) {
    Write("t.wav", c.bytes);
    // A refused file must leave no buffer under the id, which the next line checks.
    EXPECT_EQ(manager_->ReadWAV(7, "t.wav"), c.ok) << c.what;
    auto buffer = manager_->GetBuffer(7);
    ASSERT_EQ(buffer != nullptr, c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(buffer->format(), c.format) << c.what;
      EXPECT_EQ(Buffer(7), pcm) << c.what;
    }
    // Unloading keeps id 7 free for the next case.
    manager_->UnloadSound(7);
  }
}

TEST_F(WavReaderTest, ANameWithAnExtensionIsNotFound) {
  Write("a.ogg", OggFile(SineSamples(2000, 440, 22050, 1, 8000), 1, 22050));
  Write("a.wav", ShortWav());
  EXPECT_EQ(manager_->LoadSound("a.ogg"), -1);
  EXPECT_EQ(manager_->LoadSound("a.wav"), -1);
  // Only the bare name resolves; any name that carries an extension returns -1.
  EXPECT_EQ(manager_->LoadSound("a"), 511);
}

TEST(MuLaw, TheRuleForEveryByte) {
  // Magnitudes (sample / 4) at the ends of each segment of the rule, by c = byte | 0x80.
  const std::pair<int, int> anchors[] = {
      {255, 0},    {240, 30},   {239, 32},   {224, 92},   {223, 96},  {208, 216},
      {207, 224},  {192, 464},  {191, 480},  {176, 960},  {175, 992}, {160, 1952},
      {159, 2016}, {144, 3936}, {143, 4064}, {129, 7648}, {128, 7904}};
  for (const auto& [c, m] : anchors) EXPECT_EQ(Lark::MuLawSample(uint8_t(c)), 4 * m) << c;
  int previous = 1 << 20;
  // For each code with the high bit set, the sample is a multiple of 4 and strictly smaller than
  // the previous one. Clearing the high bit gives its negation, so the two loops together cover
  // all 256 codes.
  for (int c = 128; c < 256; ++c) {
    const int positive = Lark::MuLawSample(uint8_t(c));
    EXPECT_EQ(positive % 4, 0) << c;
    EXPECT_LT(positive, previous) << "magnitudes fall as the code rises, " << c;
    EXPECT_EQ(Lark::MuLawSample(uint8_t(c & 0x7F)), -positive) << c;
    previous = positive;
  }
}

TEST_F(WavReaderTest, AuFilesDecodeMuLawAndSignedBytes) {
  std::string all;
  // All 256 byte values under encoding 1 decode to one 16-bit sample each, 512 bytes in all.
  for (int b = 0; b < 256; ++b) all += char(b);
  Write("m.au", AuFile(all, 1, 8000, 1));
  ASSERT_TRUE(manager_->ReadAU(3, "m.au"));
  EXPECT_EQ(manager_->GetBuffer(3)->format(), (PcmFormat{1, 8000, 16}));
  const std::string decoded = Buffer(3);
  ASSERT_EQ(decoded.size(), 512u);
  for (int b = 0; b < 256; ++b) {
    int16_t s;
    std::memcpy(&s, decoded.data() + 2 * b, 2);
    ASSERT_EQ(s, Lark::MuLawSample(uint8_t(b))) << b;
  }

  // 8-bit linear samples are signed; the buffer's 8-bit samples are not.
  Write("l.au", AuFile(std::string("\x00\x7F\x80\xFF", 4), 2, 8000, 2));
  ASSERT_TRUE(manager_->ReadAU(4, "l.au"));
  EXPECT_EQ(manager_->GetBuffer(4)->format(), (PcmFormat{2, 8000, 8}));
  EXPECT_EQ(Buffer(4), std::string("\x80\xFF\x00\x7F", 4));
}

TEST_F(WavReaderTest, DamagedAuFilesAreRefused) {
  const std::string good = AuFile("abcd", 2, 8000, 1);
  std::string offset_beyond = good, size_beyond = good;
  // The header's big-endian fields put the low byte of the data offset at index 7 and that of the
  // data size at index 11.
  offset_beyond[7] = 100;
  size_beyond[11] = 5;
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c :
       {Case{"magic", "xsnd" + good.substr(4)}, Case{"encoding 3", AuFile("abcd", 3, 8000, 1)},
        Case{"offset beyond the file", offset_beyond}, Case{"size beyond the file", size_beyond},
        Case{"no channels", AuFile("abcd", 2, 8000, 0)},
        Case{"three channels", AuFile("abcd", 2, 8000, 3)},
        Case{"rate 50", AuFile("abcd", 2, 50, 1)}, Case{"short", good.substr(0, 20)}}) {
    Write("d.au", c.bytes);
    EXPECT_FALSE(manager_->ReadAU(2, "d.au")) << c.what;
    EXPECT_EQ(manager_->GetBuffer(2), nullptr) << c.what;
  }
  Write("d.au", good);
  // The unchanged file loads, so each refusal above comes from its one change.
  EXPECT_TRUE(manager_->ReadAU(2, "d.au"));
}

using SoundCacheTest = SoundTest;

// 11025 stereo frames at 22050 Hz: half a second at amplitude 9000.
std::string Tone(double hz) { return OggFile(SineSamples(11025, hz, 22050, 2, 9000), 2, 22050); }

TEST_F(SoundCacheTest, OggIsDecodedCachedAndReadBackFromTheCache) {
  Write("snd/tone.ogg", Tone(440));
  // Fixing the write time lets a later rewrite keep the same time.
  SetWriteTime(dir_.file("snd/tone.ogg"), 1600000000);
  ASSERT_EQ(manager_->LoadSound("snd/tone"), 511);
  auto buffer = manager_->GetBuffer(511);
  EXPECT_EQ(buffer->format(), (PcmFormat{2, 22050, 16}));
  // 11025 frames × 2 channels × 2 bytes.
  EXPECT_EQ(buffer->size(), 11025u * 4);
  // Lossy, but the level is the source's.
  double sum = 0;
  for (size_t i = 0; i < buffer->size(); i += 2) {
    int16_t s;
    std::memcpy(&s, buffer->data() + i, 2);
    sum += double(s) * s;
  }
  // The expected RMS is 9000 / sqrt(2) ≈ 6364; decoding is lossy, hence the tolerance of 300.
  EXPECT_NEAR(std::sqrt(sum / double(buffer->size() / 2)), 9000 / std::sqrt(2.0), 300);
  const std::string decoded = Buffer(511);
  ASSERT_TRUE(Exists("cache/snd/tone.wav"));

  // The source is spoilt but keeps its time: the cache answers, byte for byte.
  Write("snd/tone.ogg", "not an ogg file");
  SetWriteTime(dir_.file("snd/tone.ogg"), 1600000000);
  // A fresh manager holds nothing in memory, so the buffer must come from the cache on disk.
  manager_ = MakeManager();
  ASSERT_EQ(manager_->LoadSound("snd/tone"), 511);
  EXPECT_EQ(Buffer(511), decoded);

  // A touched source makes the cache stale: it is decoded again and the cache rewritten.
  Write("snd/tone.ogg", Tone(880));
  // A write time one second later makes the cache stale.
  SetWriteTime(dir_.file("snd/tone.ogg"), 1600000001);
  const std::string old_cache = Read("cache/snd/tone.wav");
  manager_ = MakeManager();
  ASSERT_EQ(manager_->LoadSound("snd/tone"), 511);
  EXPECT_NE(Buffer(511), decoded);
  EXPECT_NE(Read("cache/snd/tone.wav"), old_cache);
  const std::string redecoded = Buffer(511);
  // The rewritten cache is read back and matches what was decoded.
  manager_ = MakeManager();
  ASSERT_EQ(manager_->LoadSound("snd/tone"), 511);
  EXPECT_EQ(Buffer(511), redecoded);
}

TEST_F(SoundCacheTest, TheCacheFileHasItsLayout) {
  Write("gold.au", AuFile(std::string("\x00\x10\xF0", 3), 2, 8000, 1));
  SetWriteTime(dir_.file("gold.au"), 1577836800);  // 2020-01-01
  ASSERT_EQ(manager_->LoadSound("gold"), 511);
  const std::string expected(
      "RIFF\x27\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0"
      "dep \x11\0\0\0\x07\0gold.au\x00\x00\x05\x69\x36\xC0\xD5\x01"
      "xor \x01\0\0\0\x5A"
      "data\x03\0\0\0\xDA\xCA\x2A",
      3 + 36 + 17 + 8 + 9 + 8);
  // Compared byte for byte, so any change to the cache layout fails here.
  EXPECT_EQ(Read("cache/gold.wav"), expected);
}

TEST_F(SoundCacheTest, AChangedArchiveEntryIsDecodedAgain) {
  const auto pack = [&](const std::string& data) {
    return pak_fixture::WriteArchive(dir_, "main.pak", {{"snd\\p.au", AuFile(data, 2, 8000, 1)}});
  };
  std::string stamp_of_abc;
  {
    PakInterface pak;
    ASSERT_TRUE(pak.AddArchive(pack("abc")));
    ASSERT_EQ(manager_->LoadSound("snd/p"), 511);
    EXPECT_EQ(Buffer(511), "\xE1\xE2\xE3");
    const std::string au = AuFile("abc", 2, 8000, 1);
    // An archive entry's stamp is its size in the high 32 bits and the CRC-32 of the whole entry
    // in the low 32. The cache file holds those 8 bytes as they lie in memory.
    const uint64_t stamp = uint64_t(au.size()) << 32 |
                           crc32(0, reinterpret_cast<const Bytef*>(au.data()), uInt(au.size()));
    EXPECT_EQ(Lark::SourceStamp("snd/p.au"), stamp);
    stamp_of_abc = Read("cache/snd/p.wav");
    EXPECT_NE(stamp_of_abc.find(std::string(reinterpret_cast<const char*>(&stamp), 8)),
              std::string::npos);
  }
  {
    // Packed with zero times like the first: only the contents tell them apart.
    PakInterface pak;
    ASSERT_TRUE(pak.AddArchive(pack("abd")));
    // The stamp differs by CRC alone, so the fresh manager decodes the entry again.
    manager_ = MakeManager();
    ASSERT_EQ(manager_->LoadSound("snd/p"), 511);
    EXPECT_EQ(Buffer(511), "\xE1\xE2\xE4");
  }
}

TEST_F(SoundCacheTest, NamesOutsideTheDataAreNotCached) {
  std::filesystem::create_directories(dir_.file("abs"));
  std::filesystem::create_directories(dir_.file("sub"));
  struct Case {
    std::string name, file;
  };
  // All four names load from their files, yet none gets a cache name, and no cache directory is
  // created.
  for (const Case& c : {Case{"sub/../s", "s.au"}, Case{"sub\\..\\t", "t.au"},
                        Case{dir_.file("abs/s"), "abs/s.au"}, Case{"ab", "ab.au"}}) {
    Write(c.file, AuFile("abc", 2, 8000, 1));
    manager_ = MakeManager();
    EXPECT_EQ(manager_->LoadSound(c.name), 511) << c.name;
    EXPECT_EQ(Buffer(511), "\xE1\xE2\xE3") << c.name;
    EXPECT_EQ(manager_->CacheFileName(c.name), "") << c.name;
    EXPECT_FALSE(Exists("cache")) << c.name;
  }
  // Backslashes become slashes and ".wav" is appended to the whole name, keeping "a.b" intact.
  EXPECT_EQ(manager_->CacheFileName("snd\\a.b"), dir_.file("cache") + "/snd/a.b.wav");
}

}  // namespace
