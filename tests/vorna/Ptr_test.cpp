/*
 * Tests vorna::Ptr, a counted pointer that keeps its counts in a separate PtrRefs record:
 * use_count decides when the object is disposed, weak_count when the record itself is destroyed.
 * Objects and LoggingRefs records write their ends into a shared Log, so each test checks whether
 * objects and records go, and in what order. Pointers made from one another by copy, conversion or
 * cast share one record and add to its counts. Moves hand the record over without counting. Reset
 * and assignment take the new holding before they release the old one.
 */
#include "vorna/Ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorna::Ptr;
using vorna::PtrRefs;

// Every object and record of these tests writes its end into one shared log.
using Log = std::vector<std::string>;

// Logs "delete name" when destroyed; the destructor is virtual, so deleting a Special through
// Tracked* logs too.
struct Tracked {
  Tracked(Log& log, std::string name) : log(&log), name(std::move(name)) {}
  virtual ~Tracked() { log->push_back("delete " + name); }
  Log* log;
  std::string name;
};

// A subclass used only for the conversion and cast tests.
struct Special : Tracked {
  using Tracked::Tracked;
};

// A base without a virtual destructor: only the record's deleter can end a Derived properly.
struct PlainBase {
  int value = 7;
};
// Deleted through a PlainBase*, its destructor would not run; the log shows that the record ended
// it as a PlainDerived.
struct PlainDerived : PlainBase {
  explicit PlainDerived(Log& log) : log(&log) {}
  ~PlainDerived() { log->push_back("delete derived"); }
  Log* log;
};

// A record that logs how it ends; the object it owns is a Tracked.
class LoggingRefs : public PtrRefs {
 public:
  // Starts with whatever counts a case needs, not with one and one.
  LoggingRefs(int use, int weak, Tracked* object, Log& log)
      : PtrRefs(use, weak), object(object), log(&log) {}
  ~LoggingRefs() override { log->push_back("destroy record"); }
  // Deletes the owned Tracked and clears the field, so a second dispose deletes nothing.
  void dispose() override {
    log->push_back("dispose");
    delete object;
    object = nullptr;
  }
  Tracked* object;
  Log* log;
};

// Returns the use and weak counts as a pair, for comparison with make_pair.
std::pair<int, int> counts(const PtrRefs* refs) { return {refs->use_count, refs->weak_count}; }

class PtrTest : public testing::Test {
 protected:
  // Plain new; the caller hands the object to a Ptr, which owns it from then on.
  Tracked* make(const std::string& name) { return new Tracked(log, name); }
  Log log;
};

TEST(PtrRefsTest, ReleaseDisposesAndDestroysByEachCount) {
  // use_count decides the object, weak_count the record. The detached case is a record whose
  // weak side was dropped by another owner: its last release frees the record only.
  struct Case {
    const char* what;
    int use, weak;
    Log expected;
    bool object_left, record_left;
    std::pair<int, int> after;  // counts of a record that is left
  };
  // Release takes one from each count: at use 0 the object is disposed, and at weak 0 the record
  // destroys itself. For example 1 and 2 disposes the object and leaves the record at 0 and 1,
  // while 0 and 0 goes as if it were the last holder.
  const Case cases[] = {
      {"sole holder", 1, 1, {"dispose", "delete a", "destroy record"}, false, false, {}},
      {"shared", 2, 2, {}, true, true, {1, 1}},
      {"detached from its weak side", 2, 1, {"destroy record"}, true, false, {}},
      {"record held longer", 1, 2, {"dispose", "delete a"}, false, true, {0, 1}},
      {"fresh from a stream, never taken",
       0,
       0,
       {"dispose", "delete a", "destroy record"},
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    auto* object = new Tracked(log, "a");
    auto* refs = new LoggingRefs(c.use, c.weak, object, log);
    refs->release();
    EXPECT_EQ(log, c.expected);
    if (c.record_left) {
      EXPECT_EQ(counts(refs), c.after);
      refs->release();  // the last holder goes: whatever is left goes with it
    } else if (c.object_left) {
      delete object;  // now owned elsewhere
    }
  }
}

TEST_F(PtrTest, ResetTakesAnObjectWithANewRecordAndDeletesBothWithTheLastHolder) {
  Ptr<Tracked> p;
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(p.get_refs(), nullptr);
  Tracked* a = make("a");
  // reset with a plain object makes a new record that starts at 1 and 1.
  p.reset(a);
  EXPECT_TRUE(p.points_to(a));
  ASSERT_NE(p.get_refs(), nullptr);
  EXPECT_EQ(counts(p.get_refs()), std::make_pair(1, 1));

  p.reset();
  // The last holder going deletes the object and its record; no LoggingRefs is used here, so only
  // the object logs.
  EXPECT_EQ(log, Log{"delete a"});
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(p.get_refs(), nullptr);
  p.reset();  // an empty pointer releases nothing
  EXPECT_EQ(log, Log{"delete a"});
}

TEST_F(PtrTest, ResetToTheHeldObjectChangesNothing) {
  Ptr<Tracked> p(make("a"));
  Ptr<Tracked> copy = p;
  PtrRefs* refs = p.get_refs();
  Tracked* a = p.get();

  // Offering the object already held changes neither the record nor its counts.
  p.reset(a);
  EXPECT_EQ(p.get_refs(), refs);
  EXPECT_EQ(counts(refs), std::make_pair(2, 2));

  // Even with another record offered, the held object keeps its own record and counts.
  LoggingRefs other(5, 5, nullptr, log);
  // The held object keeps its own record; the offered one is not taken and stays at 5 and 5.
  p.reset(a, &other);
  EXPECT_EQ(p.get_refs(), refs);
  EXPECT_EQ(counts(refs), std::make_pair(2, 2));
  EXPECT_EQ(counts(&other), std::make_pair(5, 5));
  EXPECT_TRUE(log.empty());

  Ptr<Tracked> empty;
  // Resetting an empty pointer to null, with or without a record, leaves it empty and takes no
  // reference.
  empty.reset(nullptr);
  empty.reset(nullptr, &other);
  EXPECT_EQ(empty.get_refs(), nullptr);
  EXPECT_EQ(counts(&other), std::make_pair(5, 5));
}

TEST_F(PtrTest, ResetToAnotherObjectReleasesTheOldOne) {
  Ptr<Tracked> p(make("a"));
  Ptr<Tracked> keeper = p;
  p.reset(make("b"));
  EXPECT_TRUE(log.empty()) << "a is still held by keeper";
  // Each pointer now holds its own object and record alone.
  EXPECT_EQ(counts(keeper.get_refs()), std::make_pair(1, 1));
  EXPECT_EQ(counts(p.get_refs()), std::make_pair(1, 1));

  keeper.reset(make("c"));
  // keeper was the last holder of a.
  EXPECT_EQ(log, Log{"delete a"});
}

TEST_F(PtrTest, CopiesCountOnTheSharedRecord) {
  Ptr<Tracked> first(make("a"));
  PtrRefs* refs = first.get_refs();
  {
    Ptr<Tracked> copy(first);
    EXPECT_EQ(copy.get_refs(), refs);
    EXPECT_EQ(counts(refs), std::make_pair(2, 2));
    // Three copies in the vector add three to each count: 2 + 3 = 5.
    std::vector<Ptr<Tracked>> more(3, copy);
    EXPECT_EQ(counts(refs), std::make_pair(5, 5));
  }
  // The copies left with the scope and gave back their four.
  EXPECT_EQ(counts(refs), std::make_pair(1, 1));
  EXPECT_TRUE(log.empty()) << "the first pointer still holds the object";
  EXPECT_EQ(first->name, "a");
}

TEST_F(PtrTest, AssignmentCountsBeforeItReleases) {
  struct Case {
    const char* what;
    bool same_record;  // the source shares the target's record
    bool empty_source;
  };
  const Case cases[] = {
      {"from a copy of itself", true, false},
      {"from another object", false, false},
      {"from an empty pointer", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Ptr<Tracked> target(make("old"));
    Ptr<Tracked> source;
    // In the same-record case target is copied into source first, so both counts stand at 2 before
    // the assignment.
    if (c.same_record)
      source = target;
    else if (!c.empty_source)
      source.reset(make("new"));

    // For a shared record the added and released holdings cancel, leaving 2 and 2; otherwise the
    // old object is deleted and the source's record gains a holder.
    target = source;
    EXPECT_EQ(target.get(), source.get());
    EXPECT_EQ(target.get_refs(), source.get_refs());
    if (c.same_record) {
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(counts(target.get_refs()), std::make_pair(2, 2));
    } else {
      // target was the only holder of old.
      EXPECT_EQ(log, Log{"delete old"});
      // An empty source makes target empty too, with no record to count.
      if (!c.empty_source) {
        EXPECT_EQ(counts(target.get_refs()), std::make_pair(2, 2));
      }
    }
  }
}

TEST_F(PtrTest, SelfAssignmentKeepsTheObjectAndItsCounts) {
  Ptr<Tracked> p(make("a"));
  Ptr<Tracked>& alias = p;
  // Assigning a pointer to itself, by copy or by move, leaves the counts at 1 and 1 and the object
  // alive.
  p = alias;
  EXPECT_EQ(counts(p.get_refs()), std::make_pair(1, 1));
  p = std::move(alias);
  EXPECT_EQ(counts(p.get_refs()), std::make_pair(1, 1));
  EXPECT_EQ(p->name, "a");
  EXPECT_TRUE(log.empty());
}

TEST_F(PtrTest, MovingHandsTheHoldingOverWithoutCounting) {
  Ptr<Tracked> source(make("a"));
  PtrRefs* refs = source.get_refs();
  // Moving takes the record and leaves the source empty; the counts stay at 1 and 1.
  Ptr<Tracked> moved(std::move(source));
  EXPECT_EQ(source.get(), nullptr);  // NOLINT(bugprone-use-after-move): a moved-from Ptr is empty
  EXPECT_EQ(source.get_refs(), nullptr);
  EXPECT_EQ(moved.get_refs(), refs);
  EXPECT_EQ(counts(refs), std::make_pair(1, 1));

  Ptr<Tracked> target(make("b"));
  // Move assignment releases b, whose only holder was target, and takes a's record with no change
  // in count.
  target = std::move(moved);
  EXPECT_EQ(log, Log{"delete b"});
  EXPECT_EQ(counts(refs), std::make_pair(1, 1));
}

TEST_F(PtrTest, ReadersShareOneGivenRecord) {
  // What a stream reader does: one record made with counts 0 and 0, then every pointer read
  // into it takes it with one add_ref, so the counts equal the pointers that hold it.
  Tracked* a = make("a");
  // Counts start at 0 and 0; the pointers take over refs, and its own final release frees it.
  auto* refs = new LoggingRefs(0, 0, a, log);
  {
    Ptr<Tracked> first;
    // Each reset with the record does one add_ref.
    first.reset(a, refs);
    EXPECT_EQ(counts(refs), std::make_pair(1, 1));
    Ptr<Tracked> second;
    second.reset(a, refs);
    EXPECT_EQ(counts(refs), std::make_pair(2, 2));
    // One holder still remains, so nothing is disposed.
    first.reset();
    EXPECT_TRUE(log.empty());
  }
  // second leaving its scope was the last holder: the object is disposed, then the record is
  // destroyed.
  EXPECT_EQ(log, (Log{"dispose", "delete a", "destroy record"}));
}

TEST_F(PtrTest, ResetWithoutARecordMakesOne) {
  Ptr<Tracked> p;
  // A null record makes reset create one, as reset with only an object does.
  p.reset(make("a"), nullptr);
  ASSERT_NE(p.get_refs(), nullptr);
  EXPECT_EQ(counts(p.get_refs()), std::make_pair(1, 1));
}

TEST_F(PtrTest, ResetToNullWithARecordLeavesThePointerEmpty) {
  LoggingRefs refs(1, 1, nullptr, log);
  Ptr<Tracked> p(make("a"));
  Tracked* none = nullptr;
  // A null object empties the pointer and releases a; the offered record is not taken and keeps 1
  // and 1.
  p.reset(none, &refs);
  EXPECT_EQ(p.get_refs(), nullptr);
  EXPECT_EQ(log, Log{"delete a"});
  EXPECT_EQ(counts(&refs), std::make_pair(1, 1));
}

TEST_F(PtrTest, ConvertsToBaseAndConstPointersSharingTheRecord) {
  Ptr<Special> special(new Special(log, "s"));
  // Converting to a base and then to const shares the one record, which now has three holders.
  Ptr<Tracked> base = special;
  Ptr<const Tracked> constant = base;
  EXPECT_EQ(base.get_refs(), special.get_refs());
  EXPECT_EQ(constant.get_refs(), special.get_refs());
  EXPECT_EQ(counts(special.get_refs()), std::make_pair(3, 3));
  EXPECT_TRUE(constant.points_to(special.get()));

  // The move to base hands special's holding over, so the counts stay at 3.
  Ptr<Tracked> moved_up = std::move(special);
  EXPECT_EQ(counts(base.get_refs()), std::make_pair(3, 3));
  base.reset();
  moved_up.reset();
  EXPECT_TRUE(log.empty());
  constant.reset();
  // constant was the last holder, so only now is s deleted.
  EXPECT_EQ(log, Log{"delete s"});
}

TEST_F(PtrTest, ObjectIsDeletedAsTheTypeItWasTakenAs) {
  {
    // The object was taken as a PlainDerived, so the record deletes it as one even though the
    // pointer is to PlainBase.
    Ptr<PlainBase> base(new PlainDerived(log));
    EXPECT_EQ(base->value, 7);
  }
  {
    Ptr<PlainBase> base;
    // reset takes the object as a PlainDerived in the same way.
    base.reset(new PlainDerived(log));
  }
  {
    Ptr<PlainDerived> derived(new PlainDerived(log));
    Ptr<PlainBase> base = derived;
    // The record made for the PlainDerived stays with base, so base's release still deletes a
    // PlainDerived.
    derived.reset();
  }
  EXPECT_EQ(log, (Log{"delete derived", "delete derived", "delete derived"}));
}

TEST_F(PtrTest, CastsShareTheRecordOrGiveAnEmptyPointer) {
  Ptr<Tracked> base(new Special(log, "s"));
  // A successful dynamic cast shares base's record and adds a holder.
  Ptr<Special> down = vorna::dynamic_ptr_cast<Special>(base);
  EXPECT_TRUE(down.points_to(static_cast<Special*>(base.get())));
  EXPECT_EQ(down.get_refs(), base.get_refs());
  EXPECT_EQ(counts(base.get_refs()), std::make_pair(2, 2));

  Ptr<Tracked> plain(make("t"));
  // A failed cast gives an empty pointer with no record and leaves plain's counts alone.
  Ptr<Special> miss = vorna::dynamic_ptr_cast<Special>(plain);
  EXPECT_EQ(miss.get(), nullptr);
  EXPECT_EQ(miss.get_refs(), nullptr);
  EXPECT_EQ(counts(plain.get_refs()), std::make_pair(1, 1));

  // static_ptr_cast also shares the record, bringing it to 3 holders.
  Ptr<Special> fixed = vorna::static_ptr_cast<Special>(base);
  EXPECT_EQ(counts(base.get_refs()), std::make_pair(3, 3));
  // Casting an empty pointer gives an empty pointer.
  EXPECT_EQ(vorna::dynamic_ptr_cast<Special>(Ptr<Tracked>()).get_refs(), nullptr);

  base.reset();
  down.reset();
  EXPECT_TRUE(log.empty());
  fixed.reset();
  // fixed was the last of the three holders.
  EXPECT_EQ(log, Log{"delete s"});
}

// An object whose destructor clears the pointer that owns it, as a node that unhooks itself.
struct Unhooking {
  // Keeps a reference to the slot rather than a copy, so the destructor sees a slot that is filled
  // after construction.
  explicit Unhooking(Ptr<Unhooking>*& owner) : owner(owner) {}
  ~Unhooking() {
    // Resets whichever Ptr the slot points at when the object ends.
    if (owner) owner->reset();
  }
  Ptr<Unhooking>*& owner;
};

TEST(PtrReentryTest, ObjectDestructorSeesItsOwnerAlreadyEmpty) {
  // The owner is emptied before the release, so the destructor's reset finds nothing left to
  // release; otherwise the record would be released twice.
  Ptr<Unhooking>* owner_slot = nullptr;
  Ptr<Unhooking> owner(new Unhooking(owner_slot));
  // Filled only after construction, because owner did not exist when the object was made.
  owner_slot = &owner;
  // reset empties owner before releasing, so the destructor's owner->reset() finds nothing left.
  owner.reset();
  EXPECT_EQ(owner.get(), nullptr);

  owner.reset(new Unhooking(owner_slot));
  // Assigning an empty Ptr goes the same way: the object ends after owner is already empty.
  owner = Ptr<Unhooking>();
  EXPECT_EQ(owner.get(), nullptr);
  // Cleared so that nothing later reaches back through the slot.
  owner_slot = nullptr;
}

struct ChainNode {
  explicit ChainNode(Log& log, int id) : log(&log), id(id) {}
  ~ChainNode() { log->push_back("delete " + std::to_string(id)); }
  Log* log;
  int id;
  // Owns the next node, so deleting one node releases the next.
  Ptr<ChainNode> next;
};

TEST_F(PtrTest, AChainIsReleasedLinkByLink) {
  Ptr<ChainNode> head(new ChainNode(log, 0));
  ChainNode* tail = head.get();
  for (int i = 1; i < 4; ++i) {
    tail->next.reset(new ChainNode(log, i));
    tail = tail->next.get();
  }
  // A second holder on node 2 stops the chain's release there.
  Ptr<ChainNode> middle = head->next->next;
  head.reset();
  // Deleting 0 released 1, whose only holder it was; 1 then released its hold on 2, which middle
  // still keeps.
  EXPECT_EQ(log, (Log{"delete 0", "delete 1"}));
  middle.reset();
  // middle was the last holder of 2, and 2 was the only holder of 3.
  EXPECT_EQ(log, (Log{"delete 0", "delete 1", "delete 2", "delete 3"}));
}

}  // namespace
