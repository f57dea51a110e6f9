/*
 * Checks the property tree that a MemoryManager builds from paths. A node has its own properties
 * plus base nodes that are searched after them. PropertyHolder.get_value with a recorder registers
 * an updater, and the recorder appends "tag=value" to a shared list whenever the value changes. A
 * listener added to the manager logs each change it hears, and the manager's modified flag is
 * checked around each edit. Each test finishes its setup, then clears the modified flag and the
 * recorded calls, so only the edit under test counts.
 */
#include "vorna/properties/Properties.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/vorna/LogCapture.h"
#include "vorna/properties/property_fixture.h"

namespace {

using property_testing::calls;
using property_testing::EventLog;
using property_testing::MemoryManager;
using property_testing::recorder;
using testing_support::LogCapture;
using vorna::properties::Properties;
using vorna::properties::Property;
using vorna::properties::PropertyHolder;

using Lines = std::vector<std::string>;

// Listening begins and the flag is cleared only after get_value, so registering the updater is not
// counted as a change.
TEST(Properties, SettingTheShownTextChangesNothing) {
  MemoryManager manager;
  manager.node("root/a", {{"x", "1"}});
  PropertyHolder holder(&manager, "root/a");
  const auto out = calls();
  holder.get_value("x", "0", recorder(out, "u"));
  EventLog events;
  manager.add_listener(&events);
  manager.set_modified(false);
  out->clear();

  // The new text equals the stored "1", so no updater, listener or flag reacts.
  manager.find_properties("root/a")->own_property("x")->set_value("1");
  EXPECT_TRUE(out->empty());
  EXPECT_TRUE(events.lines.empty());
  EXPECT_FALSE(manager.is_modified());

  manager.find_properties("root/a")->own_property("x")->set_value("2");
  EXPECT_EQ(*out, Lines{"u=2"});
  EXPECT_EQ(events.lines, Lines{"changed root/a/x=2"});
  EXPECT_TRUE(manager.is_modified());
  manager.remove_listener(&events);
}

// first is linked after second but created before it, and bases() still lists it first.
TEST(Properties, LookupTakesTheOwnPropertyThenTheBasesDepthFirstInCreationOrder) {
  MemoryManager manager;
  Properties* first = manager.node("root/first", {{"x", "first"}});
  Properties* deeper = manager.node("root/deeper", {{"y", "deeper"}});
  Properties* second = manager.node("root/second", {{"x", "second"}, {"y", "second"}});
  Properties* node = manager.node("root/node", {{"own", "node"}});
  ASSERT_EQ(first->link_base("root/deeper"), deeper);
  ASSERT_EQ(node->link_base("root/second"), second);
  ASSERT_EQ(node->link_base("root/first"), first);
  EXPECT_EQ(node->link_base("root/first"), first);                      // already a base
  EXPECT_EQ(node->bases(), (std::vector<Properties*>{first, second}));  // creation order
  EXPECT_EQ(first->dependents(), std::vector<Properties*>{node});

  // The own properties come first, then each base's own properties and bases in turn.
  EXPECT_EQ(node->find_property("x")->value(), "first");
  // The first base's own bases are searched before the second base.
  EXPECT_EQ(node->find_property("y")->value(), "deeper");
  EXPECT_EQ(node->find_property("own")->value(), "node");
  EXPECT_EQ(node->find_property("none"), nullptr);
  // own_property ignores bases, so x, which node only sees through first, is null here.
  EXPECT_EQ(node->own_property("x"), nullptr);
  EXPECT_EQ(node->link_base("root/absent"), nullptr);

  // Erasing a name the node only sees through a base changes nothing.
  manager.set_modified(false);
  node->erase_property("x");
  EXPECT_EQ(first->own_property("x")->value(), "first");
  EXPECT_FALSE(manager.is_modified());

  // Unlinking returns the base only once and removes node from its dependents, so x then comes
  // from second.
  EXPECT_EQ(node->unlink_base("root/first"), first);
  EXPECT_EQ(node->unlink_base("root/first"), nullptr);
  EXPECT_TRUE(first->dependents().empty());
  EXPECT_EQ(node->find_property("x")->value(), "second");
}

// c already reaches a through b, so making c a base of a would close a loop. The link is refused
// and logged.
TEST(Properties, ABaseThatWouldMakeACircleIsRefused) {
  MemoryManager manager;
  Properties* a = manager.node("a", {{"v", "1"}});
  Properties* b = manager.node("b");
  Properties* c = manager.node("c");
  ASSERT_EQ(b->link_base("a"), a);
  ASSERT_EQ(c->link_base("b"), b);
  {
    LogCapture log;
    EXPECT_EQ(a->link_base("c"), nullptr);
    EXPECT_NE(log.text().find("'c' is not made a base of 'a'"), std::string::npos) << log.text();
  }
  // Linking a node to itself is refused in the same way. With no loop, a lookup for a missing name
  // comes to an end and returns null.
  EXPECT_EQ(a->link_base("a"), nullptr);
  EXPECT_TRUE(a->bases().empty());
  EXPECT_EQ(a->find_property("missing"), nullptr);  // and lookups end
}

TEST(Properties, AChangeOfABaseReachesTheUpdatersOfItsDependents) {
  MemoryManager manager;
  Properties* base = manager.node("root/base", {{"x", "1"}});
  manager.node("root/plain");
  manager.node("root/override", {{"x", "mine"}});
  manager.find_properties("root/plain")->link_base("root/base");
  manager.find_properties("root/override")->link_base("root/base");
  PropertyHolder plain(&manager, "root/plain");
  PropertyHolder override_holder(&manager, "root/override");
  const auto out = calls();
  // The third argument registers the recorder as an updater. The call also returns the value
  // found, own or inherited.
  EXPECT_EQ(plain.get_value("x", "0", recorder(out, "plain")), "1");
  EXPECT_EQ(override_holder.get_value("x", "0", recorder(out, "override")), "mine");
  EventLog events;
  manager.add_listener(&events);
  out->clear();

  base->own_property("x")->set_value("2");
  // The overriding node's updaters hear the base's value too.
  EXPECT_EQ(*out, (Lines{"plain=2", "override=2"}));
  // The manager hears the change once for every node it reached.
  EXPECT_EQ(events.lines,
            (Lines{"changed root/base/x=2", "changed root/base/x=2", "changed root/base/x=2"}));
  // The override keeps its own "mine" for reads, even though its updater heard "2".
  EXPECT_EQ(override_holder.get_value("x", "0"), "mine");
  manager.remove_listener(&events);
}

// Updaters run in the order their holders were made, not by address, and those of one holder run
// in the order they were registered.
TEST(Properties, UpdatersRunInTheOrderTheirHoldersWereCreated) {
  MemoryManager manager;
  manager.node("root/a", {{"x", "1"}});
  // The holder at the higher address is made first.
  std::optional<PropertyHolder> slots[2];
  slots[1].emplace(&manager, "root/a");
  slots[0].emplace(&manager, "root/a");
  const auto out = calls();
  // "second" and "first" name the holders' creation order, while the slot index is the reverse.
  slots[0]->get_value("x", "", recorder(out, "second"));
  slots[1]->get_value("x", "", recorder(out, "first"));
  slots[1]->get_value("x", "", recorder(out, "first.b"));
  out->clear();
  manager.find_properties("root/a")->own_property("x")->set_value("2");
  EXPECT_EQ(*out, (Lines{"first=2", "first.b=2", "second=2"}));
}

TEST(Properties, ErasingAPropertyDropsItsUpdatersAndMarksTheManager) {
  MemoryManager manager;
  Properties* node = manager.node("root/a", {{"y", "2"}});
  const auto x = boost::make_shared<Property>("x", "1");
  // add_property ties the property to its node. Erasing it below breaks that tie.
  node->add_property(x);
  EXPECT_EQ(x->node(), node);
  PropertyHolder holder(&manager, "root/a");
  const auto out = calls();
  holder.get_value("x", "", recorder(out, "x"));
  manager.set_modified(false);
  out->clear();

  node->erase_property("x");
  EXPECT_EQ(x->node(), nullptr);
  EXPECT_TRUE(manager.is_modified());
  ASSERT_EQ(node->property_list().size(), 1u);
  EXPECT_EQ(node->property_list()[0]->name(), "y");
  x->set_value("3");  // an erased property changes alone
  EXPECT_TRUE(out->empty());

  // A new property of the name does not reach the dropped updater.
  node->add_property(boost::make_shared<Property>("x", "4"));
  node->own_property("x")->set_value("5");
  EXPECT_TRUE(out->empty());
}

}  // namespace
