// The stored records of combs and the combs manager, built by hand byte for byte: the game's
// holder is written once, before any comb, and every comb refers back to it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "petalis/board/Comb.h"
#include "petalis/board/CombsManager.h"
#include "petalis/board/GameHolder.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_operators.h"

namespace {

using namespace vorna::petalis;
using boost::make_shared;
using stream_test::Bytes;
using vorna::io::Stream;

// Game data is read with this mask, so a failed read raises Failure.
constexpr int kMask = Stream::kSavedDataMask;

// The first occurrence of a shared object: its record (a new factory or a known one) and its
// count block ("long" is the second factory of every stream here).
Bytes first_object(uint32_t key, const std::string& factory, int known_factory, const Bytes& body) {
  // Layout: the object's key, then either the number of a known factory or a new factory
  // declaration, then the body's size and the body itself. After that comes the count block under
  // key + 1, which has the same size-then-body form with a four-byte body of 0.
  Bytes b;
  b.head(key);
  if (known_factory)
    b.i32(known_factory);
  else
    b.new_factory(factory);
  b.i32(int64_t(body.size())).append(body).head(key + 1);
  // Key 2 is the first object of every stream here, so its count block declares the "long"
  // factory. Every later object refers back to that factory as number 2.
  if (key == 2)
    b.new_factory("long");
  else
    b.i32(2);
  return b.i32(4).i32(0);
}

// A back-reference to the holder's key 2 and its count's key 3, with no body, because the holder
// has already been written.
Bytes holder_ref() { return Bytes().head(2).head(3); }

// A comb body: a leading 0, each kind, then the reference to the shared holder.
Bytes comb_body(std::initializer_list<int> kinds) {
  Bytes b;
  b.i32(0);
  for (int kind : kinds) b.i32(kind);
  return b.append(holder_ref());
}

// Keys rise by two per object, one for the object and one for its count: holder 2, combs 4 to 10.
// The manager then writes a 0, the count 4, a reference pair for each comb and the remaining count
// 5.
TEST(CombRecords, EveryClassWithTheHolderWrittenOnce) {
  const auto holder = make_shared<GameHolder>();
  GameEventsListenerList listeners;
  CombsManager manager(listeners, 5);
  const std::vector<boost::shared_ptr<Comb>> combs{
      make_shared<SmallComb>(3, holder), make_shared<QuadroComb>(1, 2, holder),
      make_shared<PentaComb>(4, 5, holder), make_shared<LargeComb>(6, 7, 0, holder)};
  for (const auto& comb : combs) manager.add(comb);

  const std::string expected =
      Bytes()
          .header()
          .append(first_object(2, GameHolder::kTypeName, 0, Bytes().i32(0)))
          .append(first_object(4, SmallComb::kTypeName, 0, comb_body({3})))
          .append(first_object(6, QuadroComb::kTypeName, 0, comb_body({1, 2})))
          .append(first_object(8, PentaComb::kTypeName, 0, comb_body({4, 5})))
          .append(first_object(10, LargeComb::kTypeName, 0, comb_body({6, 7, 0})))
          .i32(0)
          .i32(4)
          .head(4)
          .head(5)
          .head(6)
          .head(7)
          .head(8)
          .head(9)
          .head(10)
          .head(11)
          .i32(5)
          .str();
  stream_test::MemoryOut out;
  out.stream.write_header();
  out.stream << holder;
  for (const auto& comb : combs) out.stream << comb;
  manager.write(out.stream);
  EXPECT_EQ(out.bytes(), expected);

  stream_test::MemoryIn in(expected, kMask);
  in.stream.read_header();
  boost::shared_ptr<GameHolder> holder_back;
  in.stream >> holder_back;
  std::vector<boost::shared_ptr<Comb>> combs_back(4);
  for (auto& comb : combs_back) in.stream >> comb;
  // The manager starts at 0 remaining, so the 5 can only come from the record.
  CombsManager manager_back(listeners, 0);
  manager_back.read(in.stream);
  ASSERT_TRUE(in.stream.ok());
  // The manager's list must hold the very objects read just before it, not fresh copies.
  EXPECT_EQ(manager_back.combs(), combs_back) << "the same objects, shared";
  EXPECT_EQ(manager_back.remaining(), 5);
  for (size_t i = 0; i < combs.size(); ++i) {
    EXPECT_TRUE(combs_back[i]->equals(*combs[i])) << i;
    // Each comb's holder must be the single holder read first, shared by pointer.
    EXPECT_EQ(combs_back[i]->holder(), holder_back) << i;
  }
  stream_test::MemoryOut again;
  again.stream.write_header();
  again.stream << holder_back;
  for (const auto& comb : combs_back) again.stream << comb;
  manager_back.write(again.stream);
  // Writing the read-back objects again must give byte-for-byte the same stream.
  EXPECT_EQ(again.bytes(), expected);
}

// Only the comb is written here, so the holder's first occurrence is inside the comb's body.
TEST(CombRecords, ACombKeepsItsHolderAliveThroughTheStream) {
  // A comb read before anything else holds the holder: the stream keeps it while it lives.
  const auto holder = make_shared<GameHolder>();
  stream_test::MemoryOut out;
  out.stream.write_header();
  out.stream << boost::shared_ptr<Comb>(make_shared<SmallComb>(2, holder));
  stream_test::MemoryIn in(out.bytes(), kMask);
  in.stream.read_header();
  boost::shared_ptr<Comb> comb;
  in.stream >> comb;
  ASSERT_NE(comb, nullptr);
  EXPECT_NE(comb->holder(), nullptr);
}

TEST(CombRecords, DamagedRecordsFailTheStream) {
  struct Case {
    Bytes bytes;
    const char* why;
  };
  const Bytes holder = first_object(2, GameHolder::kTypeName, 0, Bytes().i32(0));
  // Three bodies the comb readers must refuse: kind 9, a negative kind, and a class name no
  // factory knows.
  const Case cases[] = {
      {Bytes().header().append(holder).append(
           first_object(4, SmallComb::kTypeName, 0, comb_body({9}))),
       "the empty kind"},
      {Bytes().header().append(holder).append(
           first_object(4, QuadroComb::kTypeName, 0, comb_body({1, -1}))),
       "a negative kind"},
      {Bytes().header().append(holder).append(
           first_object(4, "class vorna::petalis::HugeComb", 0, comb_body({1}))),
       "an unknown class"},
  };
  // Game files are read with the saved-data mask: a skipped unknown class raises too.
  for (const Case& c : cases) {
    stream_test::MemoryIn in(c.bytes.str(), kMask);
    in.stream.read_header();
    boost::shared_ptr<GameHolder> holder_back;
    boost::shared_ptr<Comb> comb;
    EXPECT_THROW(in.stream >> holder_back >> comb, vorna::io::Failure) << c.why;
  }
  // A manager whose list holds the holder rather than a comb.
  stream_test::MemoryIn in(Bytes().header().i32(0).i32(1).append(holder).i32(1).str());
  in.stream.read_header();
  GameEventsListenerList listeners;
  CombsManager manager(listeners, 3);
  manager.read(in.stream);
  EXPECT_FALSE(in.stream.ok());
  EXPECT_EQ(manager.remaining(), 3) << "left as it was";
  // An empty comb in the list.
  stream_test::MemoryIn empty(Bytes().header().i32(0).i32(1).head(0).head(0).i32(1).str());
  empty.stream.read_header();
  manager.read(empty.stream);
  EXPECT_FALSE(empty.stream.ok());
}

// stored_class_names returns the array and sets count. Every name must also be registered with
// AbstractFactory.
TEST(CombRecords, TheStoredClassNamesInTheirOrder) {
  int count = 0;
  const char* const* names = stored_class_names(count);
  const std::vector<std::string> expected{
      "class vorna::petalis::GameHolder",      "class vorna::petalis::SmallComb",
      "class vorna::petalis::QuadroComb",      "class vorna::petalis::PentaComb",
      "class vorna::petalis::LargeComb",       "class vorna::petalis::CutBonus",
      "class vorna::petalis::HealAllIllBonus", "class vorna::petalis::HealAllBonus",
      "class vorna::petalis::WhirlBonus"};
  EXPECT_EQ(std::vector<std::string>(names, names + count), expected);
  for (const std::string& name : expected)
    EXPECT_NE(vorna::AbstractFactory::find(name), nullptr) << name;
}

}  // namespace
