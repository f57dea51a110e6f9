// Stream operators for containers and value types.
#include "vorna/stream_operators.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "stream_bytes_fixture.h"

namespace {

using stream_test::Bytes;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::io::Failure;
using vorna::io::Stream;

// Kind has int as its underlying type, so a map keyed by it is written with plain int keys.
enum Kind : int { kNone = 0, kOne = 1, kTwo = 2 };

TEST(StreamContainers, GoldenBytesOfVectorsMapsAndSets) {
  MemoryOut out;
  out.stream.write_header();
  out.stream << std::vector<int>{1, 2, 3} << std::map<Kind, int>{{kTwo, 5}, {kOne, 7}}
             << std::vector<std::string>{} << std::set<std::string>{"elm", "ash"};
  EXPECT_EQ(out.bytes(), stream_test::read_golden("containers.bin"));
  // The layout is the header, then the vector as count 3 and 1, 2, 3. The map follows as count 2
  // with its entries in key order (kOne then 7, kTwo then 5), though they were inserted the other
  // way round. The empty vector is a lone count 0, and the set is count 2 with "ash" before "elm"
  // in sorted order.
  EXPECT_EQ(out.bytes(), Bytes()
                             .header()
                             .i32(3)
                             .i32(1)
                             .i32(2)
                             .i32(3)
                             .i32(2)
                             .i32(1)
                             .i32(7)
                             .i32(2)
                             .i32(5)
                             .i32(0)
                             .i32(2)
                             .text("ash")
                             .text("elm")
                             .str());

  MemoryIn in(out.bytes(), Stream::kSavedDataMask);
  in.stream.read_header();
  std::vector<int> ints;
  std::map<Kind, int> kinds;
  // The vector starts with an element, so the read of a zero count is shown to clear it rather
  // than add to it.
  std::vector<std::string> none{"left over"};
  std::set<std::string> names;
  in.stream >> ints >> kinds >> none >> names;
  EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(kinds, (std::map<Kind, int>{{kOne, 7}, {kTwo, 5}}));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(names, (std::set<std::string>{"ash", "elm"}));
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(StreamContainers, ReadersAcceptALeadingMinusTwoAndAnEmptyCount) {
  // The -2 ahead of the count 3 is taken and passed over. The second vector's count 0 is followed
  // directly by 99, which goes to next.
  MemoryIn in(Bytes().i32(-2).i32(3).i32(4).i32(5).i32(6).i32(0).i32(99).str());
  std::vector<int> v, empty{1};
  int next = 0;
  in.stream >> v >> empty >> next;
  EXPECT_EQ(v, (std::vector<int>{4, 5, 6}));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(next, 99) << "an empty vector touches nothing after its count";
}

TEST(StreamContainers, StringMapsKeepTheLastValueOfARepeatedKey) {
  MemoryOut out;
  out.stream << std::map<std::string, int>{{"b", 2}, {"a", 1}};
  // The map is written in key order: count 2, then "a" 1 and "b" 2.
  EXPECT_EQ(out.bytes(), Bytes().i32(2).text("a").i32(1).text("b").i32(2).str());

  // There are three entries with "k" twice. The later value 3 replaces 1, so the map ends with two
  // entries.
  MemoryIn in(Bytes().i32(3).text("k").i32(1).text("j").i32(2).text("k").i32(3).str());
  std::map<std::string, int> m;
  in.stream >> m;
  EXPECT_EQ(m, (std::map<std::string, int>{{"j", 2}, {"k", 3}}));
}

TEST(StreamContainers, FailedReadsKeepWhatCameBefore) {
  // Without the mask: a set keeps the entries before the failure; a vector runs to its count
  // with the elements from the failed one on left default.
  MemoryIn set_in(Bytes().i32(3).text("x").text("y").i32(9).raw("z").str());
  std::set<std::string> set;
  set_in.stream >> set;
  EXPECT_EQ(set, (std::set<std::string>{"x", "y"}));
  EXPECT_FALSE(set_in.stream.ok());

  // The second string has count 5 and no bytes. Its read fails, but the vector still holds two
  // elements, the second one left empty.
  MemoryIn vector_in(Bytes().i32(2).text("p").i32(5).str());
  std::vector<std::string> v;
  vector_in.stream >> v;
  EXPECT_EQ(v, (std::vector<std::string>{"p", ""}));
  EXPECT_FALSE(vector_in.stream.ok());

  // The same bytes under the mask raise a Failure instead of only setting state.
  MemoryIn raising(Bytes().i32(2).text("p").i32(5).str(), Stream::kSavedDataMask);
  EXPECT_THROW(raising.stream >> v, Failure);
}

TEST(StreamContainers, WritingStopsAtTheFirstFailedElement) {
  MemoryOut out;
  // Because eof is already set, the first element's write fails and adds fail. The second element
  // is not tried, so nothing reaches the buffer.
  out.stream.add_state(Stream::eof);
  out.stream << std::vector<int>{1, 2};
  EXPECT_EQ(out.bytes(), "") << "a stream that is not clean writes nothing";
  EXPECT_EQ(out.stream.state(), Stream::eof | Stream::fail);
}

TEST(StreamValues, PlainStructuresAreOneTransferOfTheirBytes) {
  MemoryOut out;
  out.stream << vorna::math::Vector3<float>(1, 2, 3) << vorna::math::Dimensions2<int>(4, 5)
             << vorna::math::Quaternion<float>{};
  // Each structure is one copy of its member bytes: three floats (1.0f is 0x3F800000), two ints,
  // and a default quaternion written as three zero words and then 1.0f.
  EXPECT_EQ(out.bytes(), Bytes()
                             .i32(0x3F800000)
                             .i32(0x40000000)
                             .i32(0x40400000)
                             .i32(4)
                             .i32(5)
                             .i32(0)
                             .i32(0)
                             .i32(0)
                             .i32(0x3F800000)
                             .str());
  MemoryIn in(out.bytes());
  vorna::math::Vector3<float> v;
  vorna::math::Dimensions2<int> d;
  // q starts away from its default, so reading the default back is shown to overwrite every
  // component.
  vorna::math::Quaternion<float> q{1, 1, 1, 0};
  in.stream >> v >> d >> q;
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_EQ(d.height, 5);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.x, 0.0f);
}

}  // namespace
