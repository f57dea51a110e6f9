/*
 * Exercises the keyframe tracks: linear and step interpolation of floats, vectors, quaternions and
 * strings, lookup of the keys around a time, and reading and writing their binary records. Tracks
 * are either built in memory with add_key or read with load from a MemoryIn over bytes assembled
 * by Record. Saved output is compared byte for byte with a Record built to match. Damaged records
 * must leave the stream failed, and the failure text is matched by its prefix.
 */
#include "vorna/g/Interpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../tindra/a3d/record_bytes_fixture.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

using anim_test::Record;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::g::DiscreteInterpolator;
using vorna::g::DiscreteKey;
using vorna::g::LinearInterpolator;
using vorna::g::LinearKey;
using vorna::math::Quaternion;
using vorna::math::Vector3;

using FloatTrack = LinearInterpolator<LinearKey<float>>;
using StepTrack = DiscreteInterpolator<DiscreteKey<float>>;
using V3 = Vector3<float>;
using Q = Quaternion<float>;

// Builds a track from (time, value) pairs in the order given; add_key takes the value first and
// the time second, so each pair is unpacked and passed back swapped.
template <class Track>
Track make(std::initializer_list<std::pair<float, float>> keys) {
  Track t;
  for (auto [time, value] : keys) t.add_key(value, time);
  return t;
}

// Each case probes all three tracks at one time. The linear track blends: at 1.9 it gives 0 + (10
// - 0) × 1.9 / 2 = 9.5. The step track keeps the earlier key's value until the time reaches the
// next key. A single key holds its value at every time, before and after it. Outside the key range
// both two-key tracks clamp to the value of the nearest end key.
TEST(InterpolatorTest, ValuesAtTimes) {
  const auto linear = make<FloatTrack>({{0, 0}, {2, 10}});
  const auto step = make<StepTrack>({{0, 0}, {2, 10}});
  const auto single = make<FloatTrack>({{1, 7}});
  struct Case {
    const char* what;
    float time;
    float linear, step, single;
  };
  const Case cases[] = {
      {"before the first key", -5, 0, 0, 7},
      {"on the first key", 0, 0, 0, 7},
      {"between", 1, 5, 0, 7},
      {"just before the last", 1.9f, 9.5f, 0, 7},
      {"on the last key", 2, 10, 10, 7},
      {"after the last key", 100, 10, 10, 7},
  };
  for (const Case& c : cases) {
    // Only the linear result is computed, so only it is compared within a few float steps; the
    // step and single results are copies of key values and must match exactly.
    EXPECT_FLOAT_EQ(linear.value(c.time), c.linear) << c.what;
    EXPECT_EQ(step.value(c.time), c.step) << c.what;
    EXPECT_EQ(single.value(c.time), c.single) << c.what;
  }
}

// At time 1 of 4 the vectors are a quarter of the way along in every component: y = 10 + (20 - 10)
// / 4 = 12.5 and z = -4 + 8 / 4 = -2.
TEST(InterpolatorTest, VectorsBlendPerComponentAndRotationsTheShortWay) {
  LinearInterpolator<LinearKey<V3>> vectors;
  vectors.add_key(V3(0, 10, -4), 0);
  vectors.add_key(V3(4, 20, 4), 4);
  EXPECT_EQ(vectors.value(1), V3(1, 12.5f, -2));

  LinearInterpolator<LinearKey<Q>> rotations;
  rotations.add_key(Q(0, 0, 0, 1), 0);
  rotations.add_key(Q(0, 0, -0.7071068f, -0.7071068f), 1);  // the quarter turn, negated
  // The second key has both signs flipped, which is the same rotation. The blend must turn it back
  // and take the short arc, so the half-way value keeps a positive w and the z the test gives,
  // instead of passing near zero.
  const Q half = rotations.value(0.5f);
  EXPECT_NEAR(half.z, std::sin(0.3926991f), 1e-6f) << "blended towards the negated key";
  EXPECT_GT(half.w, 0);
}

// A track with no keys yields zero for numbers and the empty string for text, and keys_around
// finds neither neighbour.
TEST(InterpolatorTest, EmptyTracksGiveZero) {
  EXPECT_EQ(FloatTrack().value(3), 0);
  EXPECT_EQ((DiscreteInterpolator<DiscreteKey<std::string>>().value(3)), "");
  const auto around = LinearInterpolator<LinearKey<int>>().keys_around(1);
  EXPECT_EQ(around.lower, nullptr);
  EXPECT_EQ(around.upper, nullptr);
  // A new track reports the widest times until a record is read.
  EXPECT_EQ(FloatTrack().start_time(), std::numeric_limits<float>::max());
  EXPECT_EQ(FloatTrack().end_time(), 1.1754944e-38f);
}

// Keys hold 0, 1 and 2 at times 1, 2 and 3. lower is the last key at or before the time, or the
// first key when the time precedes them all. upper is the next key strictly after it, or null from
// the last key on. At time 2 the key at 2 becomes lower, so the pair is (1, 2); at time 0 only the
// first key is reported.
TEST(InterpolatorTest, KeysAround) {
  LinearInterpolator<LinearKey<int>> t;
  t.add_key(0, 1);
  t.add_key(1, 2);
  t.add_key(2, 3);
  struct Case {
    float time;
    int lower;
    int upper;  // -1: none
  };
  for (const Case& c : {Case{0, 0, -1}, Case{1, 0, 1}, Case{1.5f, 0, 1}, Case{2, 1, 2},
                        Case{3, 2, -1}, Case{9, 2, -1}}) {
    const auto around = t.keys_around(c.time);
    // lower is never null for a non-empty track, so it is asserted before it is dereferenced;
    // upper is checked only where a case expects one.
    ASSERT_NE(around.lower, nullptr);
    EXPECT_EQ(around.lower->value, c.lower) << c.time;
    if (c.upper < 0) {
      EXPECT_EQ(around.upper, nullptr) << c.time;
    } else {
      ASSERT_NE(around.upper, nullptr) << c.time;
      EXPECT_EQ(around.upper->value, c.upper) << c.time;
    }
  }
}

// The same keys are written under each marker and with none; every form must consume the whole
// record and give the same start, end and keys.
TEST(InterpolatorTest, LinearRecordFormsReadTheSameKeys) {
  struct Case {
    const char* what;
    uint32_t marker;
  };
  for (const Case& c :
       {Case{"0xFFFFFF01", 0xFFFFFF01u}, Case{"0xFFFFFF00", 0xFFFFFF00u}, Case{"no marker", 0}}) {
    Record r;
    r.linear(c.marker, 0.5f, 4, {{1, 0.5f}, {3, 4}, {9, 4}});  // the second key at 4 is dropped
    MemoryIn in(r.str());
    FloatTrack track;
    track.load(in.stream);
    EXPECT_TRUE(in.stream.ok()) << c.what;
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    EXPECT_EQ(track.start_time(), 0.5f) << c.what;
    EXPECT_EQ(track.end_time(), 4) << c.what;
    // Two keys share time 4, and loading keeps only the first. The track therefore holds value 1
    // at 0.5 and value 3 at 4, and value(4) is 3, not 9.
    ASSERT_EQ(track.key_count(), 2) << c.what;
    EXPECT_EQ(track.value(4), 3) << c.what << ": of two keys at one time the first stays";
  }
}

// The byte before the discrete record's times is read and discarded, so any value there yields the
// same track. The step holds 5 up to 1.9 and switches to 6 exactly at time 2.
TEST(InterpolatorTest, DiscreteRecordIgnoresItsLeadByte) {
  for (int lead : {0, 1, 0xFF}) {
    Record r;
    r.discrete(lead, 0, 2, {{5, 0}, {6, 2}});
    MemoryIn in(r.str());
    StepTrack track;
    track.load(in.stream);
    EXPECT_TRUE(in.stream.ok());
    EXPECT_EQ(track.value(1.9f), 5);
    EXPECT_EQ(track.value(2), 6);
  }
}

// A track built only with add_key never had its times set, so save writes the new-track start and
// end times seen in EmptyTracksGiveZero after the 0xFFFFFF01 marker, followed by the keys.
TEST(InterpolatorTest, SaveWritesTheRecordsAndReadsBack) {
  const auto linear = make<FloatTrack>({{0.25f, 1}, {1, 2}});
  MemoryOut out;
  linear.save(out.stream);
  Record expected;
  expected.linear(0xFFFFFF01u, std::numeric_limits<float>::max(), 1.1754944e-38f,
                  {{1, 0.25f}, {2, 1}});
  EXPECT_EQ(out.bytes(), expected.str());

  DiscreteInterpolator<DiscreteKey<std::string>> names;
  names.set_times(0, 3);
  names.add_key("camera_1", 0);
  names.add_key("camera_2", 3);
  MemoryOut text_out;
  names.save(text_out.stream);
  Record text;
  // The expected layout is a lead byte of 0, the two times, a 32-bit key count, and then each key
  // as its text followed by its time.
  text.u8(0).floats({0, 3}).i32(2).text("camera_1").f32(0).text("camera_2").f32(3);
  EXPECT_EQ(text_out.bytes(), text.str());
  // Reading the saved bytes back must give the same steps: camera_1 until just before 3, and
  // camera_2 from 3 on.
  MemoryIn in(text.str());
  DiscreteInterpolator<DiscreteKey<std::string>> back;
  back.load(in.stream);
  EXPECT_EQ(back.value(2.9f), "camera_1");
  EXPECT_EQ(back.value(3), "camera_2");
}

// Each record is loaded with kSavedDataMask, and failure_of collects the message load fails with;
// every case must leave the stream not ok. A count of a million exceeds the bytes that follow, and
// a negative count is refused. The short key has only one float after its count, and its message
// is not checked.
TEST(InterpolatorTest, DamagedRecordsFailTheStream) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"a key time that is not a number",
       Record().linear(0xFFFFFF01u, 0, 1, {{1, std::nanf("")}}).str(), "Key time is not a number."},
      {"a count beyond the data", Record().i32(0xFFFFFF01u).floats({0, 1}).i32(1000000).str(),
       "Invalid count (1000000)."},
      {"a negative count", Record().i32(0xFFFFFF01u).floats({0, 1}).i32(-7).str(),
       "Invalid count (-7)."},
      {"a short key", Record().i32(0xFFFFFF01u).floats({0, 1}).i32(1).f32(1).str(), ""},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes, vorna::io::Stream::kSavedDataMask);
    FloatTrack track;
    const std::string message = stream_test::failure_of([&] { track.load(in.stream); });
    EXPECT_FALSE(in.stream.ok()) << c.what;
    if (*c.message) {
      // rfind at position 0 tests that the message starts with the expected text, so detail after
      // it is allowed; an empty expected message skips the check.
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    }
  }
}

}  // namespace
