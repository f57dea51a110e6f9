// Reference-counted and shared pointers in binary object streams.
#include "vorna/stream_ptr.h"

#include <gtest/gtest.h>

#include <string>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "stream_bytes_fixture.h"
#include "stream_classes_fixture.h"
#include "vorna/stream_operators.h"

namespace {

using stream_test::Bytes;
using stream_test::failure_of;
using stream_test::Leaf;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using stream_test::Node;
using vorna::Ptr;
using vorna::io::Failure;
using vorna::io::Stream;

// Reading with this mask makes a damaged pointer record raise a Failure instead of only setting
// state.
constexpr int kSharedMask = Stream::kSavedDataMask;
// This is the factory name stored in every Leaf record built by hand below.
const std::string kSharedLeaf = Leaf::kTypeName;

// A stored class that counts its live objects.
struct Counted : vorna::io::Object {
  static constexpr const char kTypeName[] = "class stream_test::Counted";
  // Both constructors increase this count and the destructor lowers it. Tests check it to prove
  // that every object a stream made was freed exactly once.
  static inline int alive = 0;
  Counted() { ++alive; }
  // A copy also counts as a live object, so any copy the code makes keeps alive balanced.
  Counted(const Counted&) : vorna::io::Object() { ++alive; }
  ~Counted() override { --alive; }
  void save(vorna::io::OStream& out) const override { out << value; }
  void load(vorna::io::IStream& in) override { in >> value; }
  int value = 0;
};
// Registering Counted lets its records be written and read back by name.
vorna::Factory<Counted> counted_factory;

// The record of a pointer's object followed by its count block: the first occurrence.
Bytes full_ptr(uint32_t object_key, uint32_t block_key, const Bytes& body, bool new_long = true) {
  // The object record comes first: head with object_key, a new Leaf factory reference, the body
  // length and the body. The count block follows under block_key.
  Bytes b;
  b.head(object_key)
      .new_factory(kSharedLeaf)
      .i32(int64_t(body.size()))
      .append(body)
      .head(block_key);
  // When new_long is false, the "long" factory is referred to by id 2. That id follows Leaf's id 1
  // once both names have appeared earlier in the stream.
  if (new_long)
    b.new_factory("long");
  else
    b.i32(2);
  // The block's length 4 is followed by its stored count, which is always 0.
  return b.i32(4).i32(0);
}

TEST(PtrStreams, APairOfPointersIsOneObjectOneRecordAndTwoReferences) {
  Ptr<Leaf> a(new Leaf(5, "five"));
  Ptr<Leaf> b = a;
  MemoryOut out;
  out.stream.write_header();
  out.stream << a << b;
  // The second pointer adds only two 12-byte heads: object key 2 and block key 3.
  const std::string expected =
      Bytes().header().append(full_ptr(2, 3, Bytes().i32(5).text("five"))).head(2).head(3).str();
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_EQ(out.bytes(), stream_test::read_golden("ptr_pair.bin"));
  // The count written to the stream is 0, yet the live count is 2 again once writing is done.
  EXPECT_EQ(a.get_refs()->use_count, 2) << "the count is restored after writing 0";

  MemoryIn in(expected, kSharedMask);
  in.stream.read_header();
  Ptr<Leaf> x, y;
  in.stream >> x >> y;
  ASSERT_NE(x.get(), nullptr);
  EXPECT_EQ(x.get(), y.get());
  EXPECT_EQ(x.get_refs(), y.get_refs());
  // Both pointers share one count block. The use and weak counts are each 2, one for each pointer
  // read.
  EXPECT_EQ(x.get_refs()->use_count, 2);
  EXPECT_EQ(x.get_refs()->weak_count, 2);
  EXPECT_EQ(x->label, "five");
}

TEST(PtrStreams, ANullPointerIsTwoNullHeads) {
  Ptr<Leaf> none;
  MemoryOut out;
  out.stream.write_header();
  out.stream << none;
  // A null Ptr writes a null object head followed by a null block head.
  EXPECT_EQ(out.bytes(), Bytes().header().head(0).head(0).str());
  EXPECT_EQ(out.bytes(), stream_test::read_golden("null_ptr.bin"));

  MemoryIn in(out.bytes(), kSharedMask);
  in.stream.read_header();
  // back starts non-null, so the read is shown to reset it to null.
  Ptr<Leaf> back(new Leaf);
  in.stream >> back;
  EXPECT_EQ(back.get(), nullptr);
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(PtrStreams, AStoredCountIsAlwaysZero) {
  Ptr<Leaf> a(new Leaf(1));
  Ptr<Leaf> b = a, c = a;
  MemoryOut out;
  out.stream << a;
  // The last four bytes are the stored count. They are 0 even though three pointers hold the
  // object, and writing leaves the live counts at 3.
  EXPECT_EQ(out.bytes().substr(out.bytes().size() - 4), Bytes().i32(0).str());
  EXPECT_EQ(a.get_refs()->use_count, 3);
  EXPECT_EQ(a.get_refs()->weak_count, 3);
}

TEST(PtrStreams, ADamagedStoredCountIsNotTaken) {
  // None of these stored counts is used, including a negative one and the largest int. The counts
  // come only from how many pointers were read.
  for (int stored : {5, -3, 0x7FFFFFFF}) {
    const std::string bytes = Bytes()
                                  .head(2)
                                  .new_factory(Counted::kTypeName)
                                  .i32(4)
                                  .i32(1)
                                  .head(3)
                                  .new_factory("long")
                                  .i32(4)
                                  .i32(stored)
                                  .head(2)
                                  .head(3)
                                  .str();
    MemoryIn in(bytes, kSharedMask);
    Ptr<Counted> a, b;
    in.stream >> a >> b;
    ASSERT_NE(a.get(), nullptr) << stored;
    EXPECT_EQ(a.get_refs()->use_count, 2) << stored;
    EXPECT_EQ(a.get_refs()->weak_count, 2) << stored;
    // After a is reset, b still holds the object, so it stays alive. Resetting b then deletes it.
    a.reset();
    EXPECT_EQ(Counted::alive, 1) << stored;
    b.reset();
    EXPECT_EQ(Counted::alive, 0) << stored << ": the last holder deletes the object";
  }
}

// The shared leaf is reached from root, first and second. first is reached from root and from
// second.
TEST(PtrStreams, ATreeWithSharedObjectsKeepsItsSharing) {
  Ptr<Leaf> shared(new Leaf(11, "shared"));
  Ptr<Node> first(new Node), second(new Node), root(new Node);
  first->value = 1;
  first->name = "first";
  first->leaf = shared;
  first->tags = {{"a", 1}};
  second->value = 2;
  second->name = "second";
  second->children = {first};
  second->leaf = shared;
  root->name = "root";
  root->children = {first, second};
  root->leaf = shared;
  root->tags = {{"kind", 7}, {"depth", 2}};

  MemoryOut out;
  out.stream.write_header();
  out.stream << root;
  EXPECT_EQ(out.bytes(), stream_test::read_golden("tree.bin"));

  MemoryIn in(stream_test::read_golden("tree.bin"), kSharedMask);
  in.stream.read_header();
  Ptr<Node> back;
  in.stream >> back;
  ASSERT_NE(back.get(), nullptr);
  ASSERT_EQ(back->children.size(), 2u);
  const Ptr<Node>& f = back->children[0];
  const Ptr<Node>& s = back->children[1];
  EXPECT_EQ(s->children.at(0).get(), f.get());
  EXPECT_EQ(f->leaf.get(), back->leaf.get());
  EXPECT_EQ(s->leaf.get(), back->leaf.get());
  EXPECT_EQ(back->leaf->label, "shared");
  // The shared leaf's use count of 3 is one for each reference read, not a stored value.
  EXPECT_EQ(back->leaf.get_refs()->use_count, 3) << "three pointers were read into it";
  EXPECT_EQ(f.get_refs()->use_count, 2);
  EXPECT_EQ(back->tags.at("kind"), 7);
  EXPECT_EQ(in.stream.state(), 0);
}

TEST(PtrStreams, AnObjectAndItsCountRecordMustBelongTogether) {
  const Bytes leaf_body = Bytes().i32(1).text("");
  Bytes second_leaf;
  // This is a new object under key 4 that reuses factory id 1 (Leaf), with body length 8 (an int
  // and an empty text).
  second_leaf.head(4).i32(1).i32(8).append(leaf_body);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"a known object with a new record",
       full_ptr(2, 3, leaf_body).head(2).head(5).i32(2).i32(4).i32(0).str(),
       "Shared object has a second count record."},
      {"a new object with the record of another",
       full_ptr(2, 3, leaf_body).append(second_leaf).head(3).str(),
       "Count record belongs to another object."},
      {"a known object without its record", full_ptr(2, 3, leaf_body).head(2).head(0).str(),
       "Shared object read without its count record."},
      {"an object key used as a count record", full_ptr(2, 3, leaf_body).head(2).head(2).str(),
       "Invalid object reference (2)."},
      {"a count record used as an object", full_ptr(2, 3, leaf_body).head(3).head(3).str(),
       "Invalid object reference (3)."},
      {"a count block of the wrong size",
       Bytes()
           .head(2)
           .new_factory(kSharedLeaf)
           .i32(8)
           .append(leaf_body)
           .head(3)
           .new_factory("long")
           .i32(8)
           .i32(0)
           .i32(0)
           .str(),
       "Invalid block size (8)."},
  };
  // In each case the object record and its count block do not match. The read raises a Failure
  // whose message starts with the case's text, and second is left null.
  for (const Case& c : cases) {
    MemoryIn in(c.bytes, kSharedMask);
    Ptr<Leaf> first, second;
    const std::string message = failure_of([&] { in.stream >> first >> second; });
    // rfind with position 0 returns 0 only when the message starts with the expected text.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    EXPECT_EQ(second.get(), nullptr) << c.what;
  }
}

TEST(PtrStreams, APointerThatRefersToAnObjectStillLoadingFails) {
  // A node whose child list holds the node itself: the reference comes before the node's
  // count record, which would tie the node into a cycle of owners.
  Bytes body;
  // The Node body holds version 1, value 0, name "loop" and a child count of 1. The one child is a
  // reference back to key 2 (the node being loaded) with a new count block under key 3.
  body.i32(1).i32(0).text("loop").i32(1).head(2).head(3).new_factory("long").i32(4).i32(0);
  const std::string bytes =
      Bytes().head(2).new_factory(Node::kTypeName).i32(int64_t(body.size())).append(body).str();
  MemoryIn in(bytes, kSharedMask);
  Ptr<Node> node;
  const std::string message = failure_of([&] { in.stream >> node; });
  EXPECT_EQ(message.rfind("Shared object has a second count record.", 0), 0u) << message;
}

TEST(PtrStreams, AnObjectOfAnotherClassFailsAndIsFreed) {
  Ptr<Counted> counted(new Counted);
  MemoryOut out;
  // The record is written as a Counted, and that object is then freed. The stream must make the
  // only Counted that exists after this point.
  out.stream << counted;
  counted.reset();
  ASSERT_EQ(Counted::alive, 0);

  MemoryIn in(out.bytes(), kSharedMask);
  Ptr<Leaf> wrong;
  // Reading a Counted record into Ptr<Leaf> fails the class check. alive staying 0 shows that the
  // object made for the record is destroyed.
  const std::string message = failure_of([&] { in.stream >> wrong; });
  EXPECT_EQ(message.rfind("Object of an unexpected class.", 0), 0u) << message;
  EXPECT_EQ(Counted::alive, 0);
}

TEST(PtrStreams, AnObjectWhoseClassHasNoFactoryCannotBeWritten) {
  // This subclass has no factory, so writing a pointer to it raises FactoryExc and no record is
  // written.
  struct Unregistered : Leaf {};
  Ptr<Leaf> p(new Unregistered);
  MemoryOut out;
  EXPECT_THROW(out.stream << p, vorna::FactoryExc);
}

TEST(PtrStreams, APointerAfterASkippedObjectReadsAsNull) {
  // A record of a class this program does not know, then a second pointer to it.
  const std::string bytes = Bytes()
                                .head(2)
                                .new_factory("class stream_test::Gone")
                                .i32(3)
                                .raw("abc")
                                .head(3)
                                .new_factory("long")
                                .i32(4)
                                .i32(0)
                                .head(2)
                                .head(3)
                                .str();
  MemoryIn in(bytes);
  Ptr<Leaf> a, b;
  // The unknown class is skipped by its body length of 3, which leaves the stream marked skipped.
  in.stream >> a;
  EXPECT_EQ(in.stream.state(), Stream::skipped);
  // The second reference to the skipped key reads as null and adds no failure.
  in.stream >> b;
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(b.get(), nullptr);
  EXPECT_EQ(in.stream.state(), Stream::skipped);
}

TEST(SharedPtrStreams, SharedOwnersWriteOneRecordAndReadBackAsOneOwnerGroup) {
  ASSERT_EQ(Counted::alive, 0);
  std::string bytes;
  {
    auto one = boost::make_shared<Counted>();
    one->value = 42;
    boost::shared_ptr<Counted> two = one;
    MemoryOut out;
    out.stream << one << two;
    bytes = out.bytes();
    // one, two and a bridge held by the stream make three owners until out is destroyed.
    EXPECT_EQ(one.use_count(), 3) << "the stream's bridge holds one more while it lives";
  }
  EXPECT_EQ(Counted::alive, 0) << "the written object went with its shared owners";
  // The total is 110 bytes with no header. The first record is head 12, factory id and name count
  // 8, name 26, length 4 and value 4. Its count block is head 12, "long" reference 12, length 4
  // and count 4. The second pointer adds two 12-byte heads.
  EXPECT_EQ(bytes.size(), size_t(12 + 8 + 26 + 4 + 4 + 12 + 12 + 4 + 4 + 12 + 12));

  boost::shared_ptr<Counted> x, y;
  {
    MemoryIn in(bytes, kSharedMask);
    in.stream >> x >> y;
    EXPECT_EQ(x.get(), y.get());
  }
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->value, 42);
  // Once the stream is gone, x and y are the only two owners of one group.
  EXPECT_EQ(x.use_count(), 2) << "one owner group, alive after the stream";
  EXPECT_EQ(Counted::alive, 1);
  x.reset();
  // y still owns the object after x is reset.
  EXPECT_EQ(Counted::alive, 1);
  y.reset();
  EXPECT_EQ(Counted::alive, 0);
}

TEST(KeepAlive, TheStreamHoldsWhatAReaderHandsItUntilItCloses) {
  auto kept = boost::make_shared<Counted>();
  boost::weak_ptr<Counted> watch = kept;
  {
    MemoryIn in("");
    // keep_alive holds the object after the last outside owner lets go. Closing the stream
    // releases it.
    in.stream.keep_alive().insert(kept);
    kept.reset();
    EXPECT_FALSE(watch.expired());
    in.stream.close();
    EXPECT_TRUE(watch.expired());
  }
}

}  // namespace
