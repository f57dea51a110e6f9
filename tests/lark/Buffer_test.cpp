/*
 * Checks the bit stream of Buffer, where each writer appends at a bit position and the matching
 * reader takes the values back in the same order, along with the Mersenne twister and the timers
 * run on a fake clock. Reads and writes share one byte store with separate read and write bit
 * positions, so tests set mReadBitPos directly to read again from the start. Reading past the data
 * gives zeros and sets mReadPastEnd, which lasts until SetData or Clear.
 */
#include "lark/Buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "lark/MersenneTwister.h"
#include "lark/PerformanceTimer.h"
#include "platform/Clock.h"
#include "vorna/Random.h"

namespace Lark {
namespace {

std::vector<uint8_t> Bytes(const Buffer& b) {
  return std::vector<uint8_t>(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
}

// Bits fill each byte from the low end: 5 takes bits 0-2 (0x05), the low five bits of 0xFF fill
// bits 3-7 (0xFD), and its top three bits give 0x07.
TEST(BufferBits, ByteAfterThreeBitsStraddlesTwoBytes) {
  Buffer b;
  b.WriteBits(5, 3);
  b.WriteByte(0xFF);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFD, 0x07}));
  EXPECT_EQ(b.mDataBitSize, 11);
  EXPECT_EQ(b.ReadBits(3, false), 5);
  EXPECT_EQ(b.ReadByte(), 0xFF);
  EXPECT_TRUE(b.AtEnd());
}

TEST(BufferBits, StringsAreLengthPrefixed) {
  Buffer b;
  b.WriteString("ab");
  // The length is a little-endian 16-bit count placed before the bytes.
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x02, 0x00, 0x61, 0x62}));
  EXPECT_EQ(b.ReadString(), "ab");
  // A negative length reads as empty.
  Buffer negative;
  // The bytes 0x00, 0x80 are the length 0x8000, which as a signed 16-bit value is -32768.
  const uint8_t data[] = {0x00, 0x80, 'x'};
  negative.SetData(data, 3);
  EXPECT_EQ(negative.ReadString(), "");
  // A text longer than a signed 16-bit length can say is cut, so the bytes after it still read
  // as written.
  for (const size_t size : {size_t(32767), size_t(32768), size_t(70000)}) {
    Buffer big;
    big.WriteString(std::string(size, 'q'));
    big.WriteLong(77);
    EXPECT_EQ(big.ReadString(), std::string(std::min<size_t>(size, 32767), 'q')) << size;
    EXPECT_EQ(big.ReadLong(), 77) << size;
  }
}

TEST(BufferBits, SignExtension) {
  Buffer b;
  // Bits are written low first, so the four bits read as 0b1101: 13 unsigned, -3 when bit 3 is the
  // sign.
  for (int bit : {1, 0, 1, 1}) b.WriteBits(bit, 1);
  EXPECT_EQ(b.ReadBits(4, true), -3);
  b.mReadBitPos = 0;
  EXPECT_EQ(b.ReadBits(4, false), 13);
  b.mReadBitPos = 0;
  // Three bits give 0b101 = 5, whose set top bit makes -3.
  EXPECT_EQ(b.ReadBits(3, true), -3);
  b.mReadBitPos = 0;
  EXPECT_EQ(b.ReadBits(2, true), 1);  // the last bit read is 0: nothing to extend
  b.mReadBitPos = 0;
  EXPECT_EQ(b.ReadBits(32, true), 13);  // the rest of the byte reads as zeros, then it ends
}

TEST(BufferBits, ReadingPastTheEndGivesZeros) {
  Buffer empty;
  EXPECT_EQ(empty.ReadByte(), 0);
  EXPECT_EQ(empty.mReadBitPos, 0);
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(empty.GetDataPtr(), nullptr);

  Buffer b;
  b.WriteBits(3, 4);  // one byte holding 4 bits
  b.mReadBitPos = 2;
  // Bits 2-9 are wanted but only one byte exists, so the read gives 0 and the position does not
  // move.
  EXPECT_EQ(b.ReadByte(), 0);  // off a boundary with no second byte
  EXPECT_EQ(b.mReadBitPos, 2);
  // ReadBits instead takes the bits left and advances to the end of the byte, bit 8.
  EXPECT_EQ(b.ReadBits(8, false), 0);  // the last six bits of the byte, zero, then the end
  EXPECT_EQ(b.mReadBitPos, 8);
  EXPECT_EQ(b.ReadLong(), 0);
  EXPECT_EQ(b.ReadString(), "");
}

// Every read that wants bits beyond the end is noted, a read that ends exactly at the end is
// not, and the note lasts until the bytes are replaced.
TEST(BufferBits, AReadPastTheEndIsNoted) {
  // A long, then two bytes; or a text whose length claims 5 bytes where 4 follow.
  const uint8_t six[] = {5, 0, 0, 0, 'a', 'b'};
  struct Case {
    const char* name;
    int startBit;
    void (*read)(Buffer&);
    bool past;
  };
  // Six bytes are 48 bits: a long and two bytes end at bit 48 exactly, 40+8 ends at 48 and 41+8 at
  // 49; the text's length 5 wants bytes 2-6 of a six-byte buffer; four bytes from bit 24 need bits
  // up to 56.
  const Case cases[] = {
      {"a long and two bytes", 0, [](Buffer& b) { b.ReadLong(), b.ReadByte(), b.ReadByte(); },
       false},
      {"one byte more", 0, [](Buffer& b) { b.ReadLong(), b.ReadLong(); }, true},
      {"bits up to the end", 40, [](Buffer& b) { b.ReadBits(8, false); }, false},
      {"bits across the end", 41, [](Buffer& b) { b.ReadBits(8, false); }, true},
      {"a byte off a boundary at the end", 41, [](Buffer& b) { b.ReadByte(); }, true},
      {"a text cut by the end", 0, [](Buffer& b) { b.ReadString(); }, true},
      {"bytes cut by the end", 24,
       [](Buffer& b) {
         uint8_t out[4];
         b.ReadBytes(out, 4);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b;
    b.SetData(six, 6);
    b.mReadBitPos = c.startBit;
    c.read(b);
    EXPECT_EQ(b.mReadPastEnd, c.past);
  }
  Buffer b;
  b.SetData(six, 6);
  b.ReadString();
  ASSERT_TRUE(b.mReadPastEnd);
  b.SetData(six, 6);
  EXPECT_FALSE(b.mReadPastEnd);
  b.ReadString();
  b.Clear();
  EXPECT_FALSE(b.mReadPastEnd);
}

TEST(BufferBits, EveryWriterRoundTripsAtEveryBitOffset) {
  for (int offset = 0; offset < 8; ++offset) {
    Buffer b;
    // Writing offset bits first puts every later value at that bit offset within a byte, 0 through
    // 7.
    b.WriteBits(0x55, offset);
    b.WriteLong(-123456789);
    b.WriteBoolean(true);
    b.WriteBoolean(false);
    b.WriteString("flower \xC3\xA9");
    const uint8_t raw[] = {0, 1, 0xFE, 0xFF, 0x80};
    b.WriteBytes(raw, 5);
    b.WriteBits(-2, 32);
    b.WriteBits(0x1234, 13);

    Buffer copy;
    copy.SetData(b.GetDataPtr(), b.GetDataLen());
    // Only the low offset bits of 0x55 were written; at offset 0 the mask is 0 and nothing is
    // read.
    EXPECT_EQ(copy.ReadBits(offset, false), 0x55 & ((1 << offset) - 1)) << offset;
    EXPECT_EQ(copy.ReadLong(), -123456789) << offset;
    EXPECT_TRUE(copy.ReadBoolean());
    EXPECT_FALSE(copy.ReadBoolean());
    EXPECT_EQ(copy.ReadString(), "flower \xC3\xA9");
    uint8_t back[5] = {};
    copy.ReadBytes(back, 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(raw, raw + 5));
    // -2 written as 32 bits comes back as -2 even from an unsigned read, since all 32 bits fill
    // the int.
    EXPECT_EQ(copy.ReadBits(32, false), -2);
    EXPECT_EQ(copy.ReadBits(13, false), 0x1234);
    EXPECT_EQ(copy.mReadBitPos, b.mWriteBitPos);
  }
}

TEST(BufferBits, SeededRandomStreamsRoundTrip) {
  vorna::srand(77);
  Buffer b;
  std::vector<std::pair<int, int>> written;
  for (int i = 0; i < 2000; ++i) {
    // Counts run 0 to 32, so reads of zero bits and of a full int are both covered.
    const int count = vorna::rand() % 33;
    const int value = vorna::rand() * 65536 + vorna::rand();
    written.emplace_back(value, count);
    b.WriteBits(value, count);
  }
  for (const auto& [value, count] : written) {
    // Count 32 needs its own mask because shifting 1u by 32 is undefined.
    const uint32_t mask = count == 32 ? ~0u : (1u << count) - 1;
    EXPECT_EQ(uint32_t(b.ReadBits(count, false)), uint32_t(value) & mask);
  }
  EXPECT_TRUE(b.AtEnd());
}

TEST(BufferBits, ClearAndSetData) {
  Buffer b;
  b.WriteLong(1);
  b.ReadByte();
  b.Clear();
  EXPECT_EQ(b.GetDataLen(), 0);
  EXPECT_EQ(b.mReadBitPos, 0);
  EXPECT_EQ(b.mWriteBitPos, 0);
  const uint8_t data[] = {9, 8};
  b.mReadBitPos = 8;
  b.SetData(data, 2);
  EXPECT_EQ(b.mDataBitSize, 16);
  // SetData replaced the bytes but left the read position at bit 8, so the second byte, 8, is
  // read.
  EXPECT_EQ(b.ReadByte(), 8);  // the read position was kept
}

TEST(MersenneTwisterState, SeedingMatchesTheStandardGenerator) {
  for (const uint32_t seed : {1u, 4357u, 5489u, 0xDEADBEEFu}) {
    MersenneTwister mine;
    mine.Seed(seed);
    std::mt19937 standard(seed);
    std::ostringstream state;
    state << standard;
    std::istringstream words(state.str());
    // The text form of std::mt19937 begins with its 624 state words, which must equal the
    // twister's after seeding.
    for (int i = 0; i < 624; ++i) {
      uint32_t word = 0;
      words >> word;
      ASSERT_EQ(mine.mState[i], word) << seed << " word " << i;
    }
    // Index 624 means the next draw first regenerates the state; 2000 draws then match the
    // standard generator.
    EXPECT_EQ(mine.mIndex, 624);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(mine.Next(), standard()) << seed << " draw " << i;
  }
}

TEST(MersenneTwisterState, ZeroSeedsLike4357) {
  MersenneTwister zero;
  zero.Seed(0);
  MersenneTwister other;
  other.Seed(4357);
  EXPECT_TRUE(std::equal(zero.mState, zero.mState + 624, other.mState));
  SeedRandom(99);
  // SeedRandom seeds the shared twister, whose first state word is the seed itself.
  EXPECT_EQ(GetMersenneTwister().mState[0], 99u);
}

TEST(PerformanceTimers, MeasureOnTheInstalledClock) {
  platform::FakeClock clock;
  platform::ScopedClock scoped(clock);
  PerformanceTimer timer;
  EXPECT_EQ(timer.GetDuration(), 0.0);
  timer.Start();
  clock.advance_ms(25);
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 25.0);
  clock.advance_ms(5);
  timer.Stop();
  clock.advance_ms(100);
  // The 100 ms after Stop are not counted: 25 + 5 = 30.
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 30.0);
  EXPECT_EQ(MeasureCpuSpeed(), platform::kCounterFrequency);
}

TEST(PerformanceTimers, ProfilerReportsItsSections) {
  platform::FakeClock clock;
  platform::ScopedClock scoped(clock);
  Profiler::Start(true);
  EXPECT_FALSE(Profiler::IsActive());
  Profiler::Start();
  EXPECT_TRUE(Profiler::IsActive());
  Profiler::BeginSection("draw");
  clock.advance_ms(30);
  Profiler::EndSection("draw");
  Profiler::BeginSection("draw");
  clock.advance_ms(10);
  Profiler::EndSection("draw");
  clock.advance_ms(60);
  Profiler::Stop();
  EXPECT_FALSE(Profiler::IsActive());
  // The total is 30 + 10 + 60 = 100; draw took 40 over two calls, 40% of the total, with an
  // average of 20 and a longest of 30.
  EXPECT_EQ(Profiler::GetReport(),
            "Total Time: 100.00\n"
            "draw (2 calls, %40.00 time): 40.00 (20.00 avg, 30.00 longest)\n");
  // After a new Start(true) and Stop, the report keeps no sections from before.
  Profiler::Start(true);
  Profiler::Stop();
  EXPECT_EQ(Profiler::GetReport(), "Total Time: 0.00\n");
}

}  // namespace
}  // namespace Lark
