/*
 * Tests PropertyHolder against the in-memory manager from the property fixture. A holder binds to
 * the node at its path and creates that node if it is missing. A typed read writes its default as
 * text when the property is missing, and otherwise parses the stored text. An updater passed to a
 * read is called at once and again on each later change. Further cases cover linking missing
 * properties to a parent holder's properties, switching a base named by a property, holders made
 * for a base of another holder, and what a holder answers once its node, parent or manager is
 * gone.
 */
#include "vorna/properties/PropertyHolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/properties/PropertyText.h"
#include "vorna/properties/property_fixture.h"

namespace {

using property_testing::calls;
using property_testing::EventLog;
using property_testing::MemoryManager;
using property_testing::recorder;
using vorna::properties::Properties;
using vorna::properties::Property;
using vorna::properties::PropertyHolder;

using Lines = std::vector<std::string>;

// A missing node is made when the holder is built, which sets the manager's modified flag, and
// each holder shows up in holders() while it lives.
TEST(PropertyHolder, AHolderForAMissingPathCreatesTheNode) {
  MemoryManager manager;
  EventLog events;
  manager.add_listener(&events);
  {
    PropertyHolder holder(&manager, "root/screen");
    ASSERT_NE(holder.properties(), nullptr);
    EXPECT_EQ(holder.path(), "root/screen");
    EXPECT_EQ(manager.find_properties("root/screen"), holder.properties());
    EXPECT_TRUE(manager.is_modified());
    EXPECT_EQ(manager.holders(), std::vector<PropertyHolder*>{&holder});
    PropertyHolder second(&manager, "root/screen");  // the node is found, not made again
    EXPECT_EQ(second.properties(), holder.properties());
  }
  // The node is announced once, while each of the two holders logs its own registration and its
  // own removal when the inner scope ends.
  EXPECT_EQ(events.lines, (Lines{"added root/screen", "holder+ root/screen", "holder+ root/screen",
                                 "holder- root/screen", "holder- root/screen"}));
  EXPECT_TRUE(manager.holders().empty());
  // events is declared after manager and so is destroyed first, which is why it is taken off the
  // listener list here.
  manager.remove_listener(&events);
}

// One row of the typed-read table. stored_before is put into root/list as "p" before the holder is
// made, read runs one typed getter, result is that getter's answer as text, and stored_after is
// the text the node holds afterwards.
struct TypedCase {
  const char* label;
  std::function<std::string(PropertyHolder&)> read;  // the result as text
  const char* stored_before;                         // nullptr: missing
  const char* result;
  const char* stored_after;
};

class PropertyHolderTypedReads : public testing::TestWithParam<TypedCase> {};

// The node is made before the holder, so the holder binds to the existing node rather than
// creating one.
TEST_P(PropertyHolderTypedReads, WriteTheDefaultAsTextAndReadTheText) {
  const TypedCase& c = GetParam();
  MemoryManager manager;
  Properties* node = manager.node("root/list");
  // A null stored_before leaves "p" missing, so the read under test must create it.
  if (c.stored_before) node->add_property(boost::make_shared<Property>("p", c.stored_before));
  PropertyHolder holder(&manager, "root/list");
  EXPECT_EQ(c.read(holder), c.result);
  // Every row expects "p" to exist after the read: a missing property is written with the default.
  ASSERT_NE(node->own_property("p"), nullptr);
  EXPECT_EQ(node->own_property("p")->value(), c.stored_after);
}

// The Str overloads turn each getter's result into text, so one result column serves int, bool and
// float rows.
std::string Str(int v) { return std::to_string(v); }
std::string Str(bool v) { return v ? "true" : "false"; }
// Expected float texts use the library's own float_text. The rows show six significant digits:
// 0.123456789 becomes "0.123457" and 1234567 becomes "1.23457e+06".
std::string Str(float v) { return vorna::properties::float_text(v); }

// In every row with a stored value, stored_after equals stored_before, so a read never rewrites
// present text. An int read takes a leading number after spaces (" -12px" gives -12), gives 0 when
// the text starts with no number, and clamps "99999999999" to 2147483647. A float read takes "2.5"
// from "2.5 units". Neither "TRUE" nor "1" reads as true. The last lambda names each case by its
// label.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyHolderTypedReads,
    testing::Values(
        TypedCase{"int_missing", [](PropertyHolder& h) { return Str(h.get_int("p", 30)); }, nullptr,
                  "30", "30"},
        TypedCase{"int_present_other_default",
                  [](PropertyHolder& h) { return Str(h.get_int("p", 40)); }, "30", "30", "30"},
        TypedCase{"int_leading_number", [](PropertyHolder& h) { return Str(h.get_int("p", 1)); },
                  " -12px", "-12", " -12px"},
        TypedCase{"int_no_number", [](PropertyHolder& h) { return Str(h.get_int("p", 1)); }, "px12",
                  "0", "px12"},
        TypedCase{"int_huge", [](PropertyHolder& h) { return Str(h.get_int("p", 1)); },
                  "99999999999", "2147483647", "99999999999"},
        TypedCase{"float_missing", [](PropertyHolder& h) { return Str(h.get_float("p", 0.1f)); },
                  nullptr, "0.1", "0.1"},
        TypedCase{"float_six_digits",
                  [](PropertyHolder& h) { return Str(h.get_float("p", 0.123456789f)); }, nullptr,
                  "0.123457", "0.123457"},
        TypedCase{"float_large",
                  [](PropertyHolder& h) { return Str(h.get_float("p", 1234567.0f)); }, nullptr,
                  "1.23457e+06", "1.23457e+06"},
        TypedCase{"float_small", [](PropertyHolder& h) { return Str(h.get_float("p", 1e-5f)); },
                  nullptr, "1e-05", "1e-05"},
        TypedCase{"float_text", [](PropertyHolder& h) { return Str(h.get_float("p", 1.0f)); },
                  "2.5 units", "2.5", "2.5 units"},
        TypedCase{"bool_missing", [](PropertyHolder& h) { return Str(h.get_bool("p", true)); },
                  nullptr, "true", "true"},
        TypedCase{"bool_capitals", [](PropertyHolder& h) { return Str(h.get_bool("p", true)); },
                  "TRUE", "false", "TRUE"},
        TypedCase{"bool_one", [](PropertyHolder& h) { return Str(h.get_bool("p", true)); }, "1",
                  "false", "1"},
        TypedCase{"string_missing", [](PropertyHolder& h) { return h.get_value("p", "hello"); },
                  nullptr, "hello", "hello"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The updater receives the current value during the read itself, then once per registration on
// every set_value.
TEST(PropertyHolder, AnUpdaterIsCalledAtOnceAndOnEveryChange) {
  MemoryManager manager;
  PropertyHolder holder(&manager, "root/a");
  const auto out = calls();
  const auto u = recorder(out, "u");
  EXPECT_EQ(holder.get_value("x", "1", u), "1");
  EXPECT_EQ(*out, Lines{"u=1"});
  holder.get_value("x", "9", u);  // the same updater read twice is registered twice
  // The second read also called u at once with the stored "1", not its default "9". Clearing drops
  // that call so that only change-driven calls are counted.
  out->clear();
  holder.properties()->own_property("x")->set_value("2");
  EXPECT_EQ(*out, (Lines{"u=2", "u=2"}));
}

// Removing the bound node unbinds the holder: its path becomes empty, every getter answers its
// default, and no updater is called or kept.
TEST(PropertyHolder, AnUnboundHolderAnswersDefaultsAndRegistersNothing) {
  MemoryManager manager;
  manager.node("root/a", {{"x", "5"}});
  PropertyHolder holder(&manager, "root/a");
  // The flag is cleared first so that the check below proves the removal itself marked the manager
  // modified.
  manager.set_modified(false);
  manager.remove_properties("root/a");
  EXPECT_TRUE(manager.is_modified());
  EXPECT_EQ(holder.properties(), nullptr);
  EXPECT_EQ(holder.path(), "");
  const auto out = calls();
  EXPECT_EQ(holder.get_value("x", "d", recorder(out, "u")), "d");
  EXPECT_EQ(holder.get_int("x", 3), 3);
  EXPECT_EQ(holder.get_float("x", 0.5f), 0.5f);
  EXPECT_TRUE(holder.get_bool("x", true));
  EXPECT_EQ(holder.inherit("base", "root/b"), nullptr);
  EXPECT_EQ(holder.inherit_or_create("base", "root/b"), nullptr);
  EXPECT_TRUE(out->empty());
  // Even inherit_or_create made no node while the holder was unbound.
  EXPECT_EQ(manager.find_properties("root/b"), nullptr);

  // A holder built with no manager at all behaves the same and answers defaults.
  PropertyHolder no_manager(nullptr, "root/a");
  EXPECT_EQ(no_manager.get_int("x", 8), 8);
}

// A child holder at root/child whose parent holder sits at root/parent.
struct ParentLinkFixture : testing::Test {
  MemoryManager manager;
  // Only the parent's node exists beforehand; the child's node is created by the child holder.
  Properties* parent_node = manager.node("root/parent", {{"color", "1; 2; 3"}});
  boost::shared_ptr<PropertyHolder> parent =
      boost::make_shared<PropertyHolder>(&manager, "root/parent");
  // child is declared after parent, so it is destroyed before the parent holder it points to.
  PropertyHolder child{&manager, "root/child"};
  std::shared_ptr<std::vector<std::string>> out = calls();

  ParentLinkFixture() { child.set_parent(parent); }
  Property* parent_color() { return parent_node->own_property("color"); }
  Property* child_color() { return child.properties()->own_property("color"); }
};

// The missing "color" is created in the child's node with the default as its own value but linked
// to the parent's property. The read therefore returns the parent's value, and the updater follows
// the parent's changes.
TEST_F(ParentLinkFixture, AMissingPropertyIsLinkedToTheParentsAndFollowsIt) {
  EXPECT_EQ(child.get_value("color", "0; 0; 0", recorder(out, "child")), "1; 2; 3");
  ASSERT_NE(child_color(), nullptr);
  EXPECT_EQ(child_color()->own_value(), "0; 0; 0");
  EXPECT_EQ(child_color()->source(), parent_color());
  EXPECT_EQ(child_color()->source_holder(), parent.get());
  EXPECT_TRUE(child_color()->follows_live_source());
  EXPECT_EQ(child.get_value("size", "4"), "4");  // the parent lacks it: not linked
  EXPECT_FALSE(child.properties()->own_property("size")->is_linked());

  out->clear();
  parent_color()->set_value("4; 5; 6");
  EXPECT_EQ(*out, Lines{"child=4; 5; 6"});
  EXPECT_EQ(child.get_value("color", ""), "4; 5; 6");

  // Its own value ends the link for good.
  child_color()->set_value("7; 8; 9");
  EXPECT_FALSE(child_color()->is_linked());
  EXPECT_EQ(*out, (Lines{"child=4; 5; 6", "child=7; 8; 9"}));
  out->clear();
  // Once the link has ended, a change at the parent reaches no child updater and leaves the
  // child's value alone.
  parent_color()->set_value("0; 0; 1");
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(child_color()->value(), "7; 8; 9");
}

// "color" becomes linked and "size" stays plain. Once the parent holder is gone, only the linked
// property is erased from the child's node, and the parent's node keeps its value.
TEST_F(ParentLinkFixture, DestroyingTheParentErasesThePropertiesStillLinkedThroughIt) {
  child.get_value("color", "0");
  child.get_value("size", "4");
  // The child's own share of the parent is dropped first, so that the reset below releases the
  // parent holder.
  child.set_parent(nullptr);
  parent.reset();  // the last holder of the parent
  EXPECT_EQ(child.properties()->own_property("color"), nullptr);
  EXPECT_NE(child.properties()->own_property("size"), nullptr);
  EXPECT_EQ(parent_color()->value(), "1; 2; 3");
  // A later read makes it again, now as a plain property.
  EXPECT_EQ(child.get_value("color", "0"), "0");
}

// make_value_updater writes each new value, parsed as an int, into the pointed-to int. The linked
// "1; 2; 3" yields its leading number, 1. Destroying the holder must drop its registrations, while
// the linked property in root/other keeps following the parent.
TEST_F(ParentLinkFixture, AnUpdaterOfADestroyedChildIsNotCalledAgain) {
  auto temporary = std::make_unique<PropertyHolder>(&manager, "root/other");
  temporary->set_parent(parent);
  auto variable = std::make_unique<int>(0);
  temporary->get_int("color", 0, vorna::properties::make_value_updater(variable.get()));
  EXPECT_EQ(*variable, 1);
  temporary.reset();
  variable.reset();                      // what the updater wrote into is gone too
  parent_color()->set_value("2; 2; 2");  // must not write through the freed pointer
  EXPECT_EQ(manager.find_properties("root/other")->own_property("color")->value(), "2; 2; 2");
}

TEST_F(ParentLinkFixture, ALinkToAPropertyOfTheParentsBaseEndsWhereItWasMade) {
  // The parent's node sees "shadow" only through its base.
  Properties* base = manager.node("root/base", {{"shadow", "on"}});
  // link_base is expected to return the base node it attached to the parent's node.
  ASSERT_EQ(parent_node->link_base("root/base"), base);
  // The parent's node has no own "shadow", yet the child's copy links to the base's property and
  // shows "on".
  EXPECT_EQ(child.get_value("shadow", "off", recorder(out, "child")), "on");
  out->clear();
  base->own_property("shadow")->set_value("dim");
  EXPECT_EQ(*out, Lines{"child=dim"});

  child.properties()->own_property("shadow")->set_value("mine");
  out->clear();
  base->own_property("shadow")->set_value("bright");
  // The link's entry went with the link: the child's updater follows its own value only.
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(child.get_value("shadow", ""), "mine");
}

// Erasing the source property at the parent also removes the child's linked copy, and a later read
// creates a plain property with the default.
TEST_F(ParentLinkFixture, ALinkedPropertyGoesWhenItsSourceIsErased) {
  child.get_value("color", "0", recorder(out, "child"));
  parent_node->erase_property("color");
  EXPECT_EQ(child_color(), nullptr);
  out->clear();
  EXPECT_EQ(child.get_value("color", "0"), "0");
}

// Removing the parent's node unbinds the parent holder and erases every child property linked
// through it.
TEST_F(ParentLinkFixture, RemovingTheParentsNodeEndsTheLinksMadeThroughIt) {
  child.get_value("color", "0", recorder(out, "child"));
  manager.remove_properties("root/parent");
  EXPECT_EQ(parent->properties(), nullptr);
  EXPECT_EQ(child_color(), nullptr);
  EXPECT_EQ(child.get_value("color", "0"), "0");  // the unbound parent supplies nothing
}

// inherit stores a property naming the base path and attaches that node as a base. Setting the
// property to another path switches the base and replays each of the new base's properties to
// their updaters, color then font.
TEST(PropertyHolder, InheritLinksTheNamedBaseAndFollowsItsChanges) {
  MemoryManager manager;
  manager.node("root/styles/plain", {{"color", "1"}, {"font", "small"}});
  manager.node("root/styles/bold", {{"color", "2"}, {"font", "big"}});
  PropertyHolder holder(&manager, "root/button");
  Properties* base = holder.inherit("style", "root/styles/plain");
  ASSERT_EQ(base, manager.find_properties("root/styles/plain"));
  EXPECT_TRUE(holder.properties()->own_property("style")->names_base());
  const auto out = calls();
  EXPECT_EQ(holder.get_value("color", "0", recorder(out, "color")), "1");
  EXPECT_EQ(holder.get_value("font", "", recorder(out, "font")), "small");
  out->clear();

  // A new value switches the base and replays the new base's properties.
  holder.properties()->own_property("style")->set_value("root/styles/bold");
  EXPECT_EQ(holder.properties()->bases(),
            std::vector<Properties*>{manager.find_properties("root/styles/bold")});
  EXPECT_EQ(*out, (Lines{"color=2", "font=big"}));
  EXPECT_EQ(holder.get_value("color", "0"), "2");

  // A path without a node leaves the node without that base.
  holder.properties()->own_property("style")->set_value("root/styles/none");
  EXPECT_TRUE(holder.properties()->bases().empty());
  // The old base no longer lists this node among its dependents.
  EXPECT_TRUE(manager.find_properties("root/styles/bold")->dependents().empty());

  PropertyHolder other(&manager, "root/label");
  // inherit gives null for a path with no node, while inherit_or_create makes the node and
  // attaches it.
  EXPECT_EQ(other.inherit("style", "root/styles/missing"), nullptr);
  Properties* made = other.inherit_or_create("style", "root/styles/missing");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, manager.find_properties("root/styles/missing"));
  EXPECT_EQ(other.properties()->bases(), std::vector<Properties*>{made});
}

// A holder built from a derived holder and a base node answers reads from the base. A missing
// property is also added to the derived node as a plain copy of the default: the base says "1" for
// color, but the derived node gets "0". Updaters are registered at the derived node, so a change
// there fires them.
TEST(PropertyHolder, AHolderMadeForABaseRegistersAtTheDerivedNode) {
  MemoryManager manager;
  Properties* base = manager.node("root/styles/plain", {{"color", "1"}});
  auto derived = std::make_unique<PropertyHolder>(&manager, "root/button");
  PropertyHolder base_holder(&manager, derived.get(), base);
  const auto out = calls();
  EXPECT_EQ(base_holder.get_value("color", "0", recorder(out, "u")), "1");
  EXPECT_EQ(base_holder.get_value("size", "3"), "3");
  // A missing property is added to the derived node too, as a plain copy of the default.
  EXPECT_EQ(derived->properties()->own_property("color")->value(), "0");
  EXPECT_EQ(derived->properties()->own_property("size")->value(), "3");
  // "size" was missing from the base as well, so both nodes get it with the default "3".
  EXPECT_EQ(base->own_property("size")->value(), "3");
  out->clear();
  derived->properties()->own_property("color")->set_value("5");
  EXPECT_EQ(*out, Lines{"u=5"});

  derived.reset();  // the updaters go with the derived holder
  EXPECT_EQ(base_holder.derived(), nullptr);
  out->clear();
  // The node is looked up through the manager, since the derived holder that pointed to it is
  // gone.
  manager.find_properties("root/button")->own_property("color")->set_value("6");
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(base_holder.get_value("color", "0"), "1");  // still bound to the base
}

// When the manager is destroyed first, the holder's manager and properties both become null, and
// reads answer their defaults.
TEST(PropertyHolder, AManagerThatGoesFirstLeavesItsHoldersUnbound) {
  auto manager = std::make_unique<MemoryManager>();
  PropertyHolder holder(manager.get(), "root/a");
  holder.get_value("x", "1");
  manager.reset();
  EXPECT_EQ(holder.manager(), nullptr);
  EXPECT_EQ(holder.properties(), nullptr);
  EXPECT_EQ(holder.get_value("x", "d"), "d");
}

}  // namespace
