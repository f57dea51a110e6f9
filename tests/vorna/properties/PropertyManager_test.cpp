#include "vorna/properties/PropertyManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// A manager whose file "v1" holds root/a x=1 and root/parent color=red, and whose file "v2"
// holds root/a x=2 and root/parent color=blue.
struct ReloadFixture : testing::Test {
  MemoryManager manager;
  ReloadFixture() {
    manager.fill = [](MemoryManager& m, const std::string& file) {
      const bool v1 = file == "v1";
      m.node("root/a", {{"x", v1 ? "1" : "2"}});
      m.node("root/parent", {{"color", v1 ? "red" : "blue"}});
    };
    manager.load("v1");
  }
};

TEST_F(ReloadFixture, LoadReplacesTheTreeAndClearsTheModifiedFlag) {
  EXPECT_EQ(manager.file_name(), "v1");
  EXPECT_FALSE(manager.is_modified());
  EXPECT_EQ(manager.find_properties("root/a")->own_property("x")->value(), "1");
  manager.node("root/extra");
  manager.load("v2");
  EXPECT_EQ(manager.find_properties("root/extra"), nullptr);
  EXPECT_EQ(manager.find_properties("root/a")->own_property("x")->value(), "2");
  EXPECT_FALSE(manager.is_modified());
}

TEST_F(ReloadFixture, AReloadBindsHoldersAgainAndCallsTheirUpdatersWithTheNewValues) {
  PropertyHolder holder(&manager, "root/a");
  const auto out = calls();
  EXPECT_EQ(holder.get_value("x", "0", recorder(out, "x")), "1");
  EXPECT_EQ(holder.get_value("y", "7", recorder(out, "y")), "7");  // not in the file
  manager.set_modified(false);
  out->clear();

  manager.load("v2");
  ASSERT_EQ(holder.properties(), manager.find_properties("root/a"));
  EXPECT_EQ(*out, (Lines{"x=2", "y=7"}));
  // "y" was asked for but the file lacks it: it is made again, so the file gets it.
  EXPECT_EQ(holder.properties()->own_property("y")->value(), "7");
  EXPECT_TRUE(manager.is_modified());
  out->clear();
  holder.properties()->own_property("x")->set_value("3");
  EXPECT_EQ(*out, Lines{"x=3"});
}

TEST_F(ReloadFixture, AHolderWhosePathTheNewFileLacksGetsANewNode) {
  PropertyHolder holder(&manager, "root/only_in_memory");
  holder.get_value("z", "5");
  manager.load("v2");
  ASSERT_NE(holder.properties(), nullptr);
  EXPECT_EQ(holder.properties(), manager.find_properties("root/only_in_memory"));
  EXPECT_EQ(holder.get_value("z", "6"), "6");  // read without an updater: not carried over
}

TEST_F(ReloadFixture, LinksThroughAParentAreMadeAgain) {
  PropertyHolder child(&manager, "root/a");
  child.set_parent(std::make_shared<PropertyHolder>(&manager, "root/parent"));
  const auto out = calls();
  EXPECT_EQ(child.get_value("color", "none", recorder(out, "child")), "red");
  out->clear();
  manager.load("v2");
  EXPECT_EQ(*out, Lines{"child=blue"});
  Property* color = child.properties()->own_property("color");
  ASSERT_NE(color, nullptr);
  EXPECT_TRUE(color->is_linked());
  out->clear();
  manager.find_properties("root/parent")->own_property("color")->set_value("green");
  EXPECT_EQ(*out, Lines{"child=green"});
}

TEST_F(ReloadFixture, AReloadOfTheParentsManagerEndsLinksFromAnotherManager) {
  MemoryManager other;
  PropertyHolder child(&other, "root/child");
  child.set_parent(std::make_shared<PropertyHolder>(&manager, "root/parent"));
  const auto out = calls();
  EXPECT_EQ(child.get_value("color", "none", recorder(out, "child")), "red");
  manager.load("v2");
  // The old source is gone: the linked copy went with it, and a read makes it again.
  EXPECT_EQ(child.properties()->own_property("color"), nullptr);
  EXPECT_EQ(child.get_value("color", "none"), "blue");
}

TEST(PropertyManager, SaveIfModifiedKeepsTheFlagWhenTheWriteFails) {
  MemoryManager manager;
  manager.node("root/a", {{"x", "1"}});
  EXPECT_TRUE(manager.save_if_modified());  // no file name: nothing to do
  EXPECT_TRUE(manager.written.empty());
  manager.load("file.xml");
  EXPECT_TRUE(manager.save_if_modified());  // not modified
  EXPECT_TRUE(manager.written.empty());

  manager.node("root/b", {{"y", "2"}});
  manager.write_succeeds = false;
  EXPECT_FALSE(manager.save_if_modified());
  EXPECT_TRUE(manager.is_modified());
  manager.write_succeeds = true;
  EXPECT_TRUE(manager.save_if_modified());
  EXPECT_FALSE(manager.is_modified());
  EXPECT_EQ(manager.written, (Lines{"file.xml", "file.xml"}));
}

TEST(PropertyManager, AddingANodeTakesItFromItsManagerOrReplacesOneOfThatPath) {
  MemoryManager first;
  MemoryManager second;
  EventLog events;
  second.add_listener(&events);
  first.node("root/a", {{"x", "1"}});
  PropertyHolder holder(&first, "root/a");
  const std::shared_ptr<Properties> node = first.nodes().at("root/a");
  second.node("root/a", {{"x", "old"}});
  events.lines.clear();

  second.add_properties(node);
  EXPECT_EQ(first.find_properties("root/a"), nullptr);
  EXPECT_EQ(holder.properties(), nullptr);  // its node left the manager
  EXPECT_EQ(second.find_properties("root/a"), node.get());
  EXPECT_EQ(node->manager(), &second);
  EXPECT_EQ(events.lines, Lines{"added root/a"});
  second.remove_listener(&events);
}

TEST(PropertyManager, ClearUnbindsEveryHolder) {
  MemoryManager manager;
  PropertyHolder a(&manager, "root/a");
  PropertyHolder b(&manager, "root/b");
  manager.clear();
  EXPECT_TRUE(manager.nodes().empty());
  EXPECT_EQ(a.properties(), nullptr);
  EXPECT_EQ(b.properties(), nullptr);
}

}  // namespace
