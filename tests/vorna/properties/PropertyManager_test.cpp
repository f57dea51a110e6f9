/*
 * Tests PropertyManager. Loading replaces the whole tree, binds holders again, replays their
 * updaters and remakes links through parent holders. save_if_modified writes only when there is a
 * file name and a change. Other cases cover taking a node from another manager, clearing, and the
 * binary file form: written through a temporary file, read back, and set aside under a ".bad" name
 * when damaged. The fixture's in-memory manager builds trees through a fill callback and records
 * writes, while the binary tests use the real manager over a temporary folder.
 */
#include "vorna/properties/PropertyManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "support/platform/PlantedLink.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/properties/property_fixture.h"

namespace {

using property_testing::calls;
using property_testing::EventLog;
using property_testing::MemoryManager;
using property_testing::recorder;
using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::properties::Properties;
using vorna::properties::Property;
using vorna::properties::PropertyHolder;

using Lines = std::vector<std::string>;

// A manager whose file "v1" holds root/a x=1 and root/parent color=red, and whose file "v2"
// holds root/a x=2 and root/parent color=blue.
struct ReloadFixture : testing::Test {
  MemoryManager manager;
  ReloadFixture() {
    // load is expected to pass the file name to fill; any name other than "v1" yields the second
    // set of values.
    manager.fill = [](MemoryManager& m, const std::string& file) {
      const bool v1 = file == "v1";
      m.node("root/a", {{"x", v1 ? "1" : "2"}});
      m.node("root/parent", {{"color", v1 ? "red" : "blue"}});
    };
    manager.load("v1");
  }
};

// A load clears the modified flag, and nodes added since the last load do not survive the next
// one.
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

// After the reload the holder is bound to the new node, and its updaters run in registration order
// with the new values.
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
  // Remaking "y" during the reload marks the manager modified again, even though the flag was
  // cleared before.
  EXPECT_TRUE(manager.is_modified());
  out->clear();
  holder.properties()->own_property("x")->set_value("3");
  EXPECT_EQ(*out, Lines{"x=3"});
}

// A holder whose path the new file lacks gets a fresh empty node. "z" was read without an updater,
// so it is not remade, and the read with default "6" answers "6".
TEST_F(ReloadFixture, AHolderWhosePathTheNewFileLacksGetsANewNode) {
  PropertyHolder holder(&manager, "root/only_in_memory");
  holder.get_value("z", "5");
  manager.load("v2");
  ASSERT_NE(holder.properties(), nullptr);
  EXPECT_EQ(holder.properties(), manager.find_properties("root/only_in_memory"));
  EXPECT_EQ(holder.get_value("z", "6"), "6");  // read without an updater: not carried over
}

// The child's "color" is linked again after the reload and follows the new parent node's later
// changes.
TEST_F(ReloadFixture, LinksThroughAParentAreMadeAgain) {
  PropertyHolder child(&manager, "root/a");
  child.set_parent(boost::make_shared<PropertyHolder>(&manager, "root/parent"));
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

// The child lives in another manager. Reloading the parent's manager still erases the child's
// linked copy, and the next read links to the new source, "blue".
TEST_F(ReloadFixture, AReloadOfTheParentsManagerEndsLinksFromAnotherManager) {
  MemoryManager other;
  PropertyHolder child(&other, "root/child");
  child.set_parent(boost::make_shared<PropertyHolder>(&manager, "root/parent"));
  const auto out = calls();
  EXPECT_EQ(child.get_value("color", "none", recorder(out, "child")), "red");
  manager.load("v2");
  // The old source is gone: the linked copy went with it, and a read makes it again.
  EXPECT_EQ(child.properties()->own_property("color"), nullptr);
  EXPECT_EQ(child.get_value("color", "none"), "blue");
}

// With no file name, or with nothing modified, save_if_modified returns true and writes nothing. A
// failed write returns false and keeps the flag set so a later call tries again.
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
  // The failed attempt also logged the name, hence two entries.
  EXPECT_EQ(manager.written, (Lines{"file.xml", "file.xml"}));
}

TEST(PropertyManager, AddingANodeTakesItFromItsManagerOrReplacesOneOfThatPath) {
  MemoryManager first;
  MemoryManager second;
  EventLog events;
  second.add_listener(&events);
  first.node("root/a", {{"x", "1"}});
  PropertyHolder holder(&first, "root/a");
  // The shared_ptr copy keeps the node alive while it moves between managers.
  const boost::shared_ptr<Properties> node = first.nodes().at("root/a");
  second.node("root/a", {{"x", "old"}});
  events.lines.clear();

  // The node comes out of first, whose holder becomes unbound, and replaces second's node at the
  // same path. second's listener sees only one "added".
  second.add_properties(node);
  EXPECT_EQ(first.find_properties("root/a"), nullptr);
  EXPECT_EQ(holder.properties(), nullptr);  // its node left the manager
  EXPECT_EQ(second.find_properties("root/a"), node.get());
  EXPECT_EQ(node->manager(), &second);
  EXPECT_EQ(events.lines, Lines{"added root/a"});
  second.remove_listener(&events);
}

// clear empties the tree and unbinds every holder, not just those at one path.
TEST(PropertyManager, ClearUnbindsEveryHolder) {
  MemoryManager manager;
  PropertyHolder a(&manager, "root/a");
  PropertyHolder b(&manager, "root/b");
  manager.clear();
  EXPECT_TRUE(manager.nodes().empty());
  EXPECT_EQ(a.properties(), nullptr);
  EXPECT_EQ(b.properties(), nullptr);
}

// The stream's form of an int32 and of a string.
std::string Int(int32_t v) {
  // Each int is four bytes, lowest byte first. Int(1) is bytes 01 00 00 00, and Int(-3), taken
  // through uint32_t, is FD FF FF FF.
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
  return out;
}
// A string is its length as an Int followed by its bytes, so "x" becomes Int(1) + "x".
std::string PropertyManagerStr(const std::string& s) { return Int(int32_t(s.size())) + s; }

// One line per node, "path: name=value ...". The expected dumps show nodes in path order and
// properties in the order they were added.
Lines PropertyManagerDump(const vorna::properties::PropertyManager& manager) {
  Lines lines;
  for (const auto& [path, node] : manager.nodes()) {
    std::string line = path + ":";
    for (const Property* p : node->property_list()) line += " " + p->name() + "=" + p->value();
    lines.push_back(line);
  }
  return lines;
}

TEST(PropertyManager, TheBinaryFormRoundTrips) {
  TempDir dir;
  const std::string path = dir.file("sub/props.bin");
  {
    vorna::properties::PropertyManager manager;
    // Loading a path with no file leaves the tree empty but sets the file name that the saves
    // below write to.
    manager.load(path);
    manager.create_properties("root/b")->add_property(boost::make_shared<Property>("z", ""));
    Properties* a = manager.create_properties("root/a");
    a->add_property(boost::make_shared<Property>("y", "2"));
    a->add_property(boost::make_shared<Property>("x", "1"));
    PropertyHolder child(&manager, "root/c");
    child.set_parent(boost::make_shared<PropertyHolder>(&manager, "root/a"));
    child.get_value("x", "0");  // linked: the file gets the value it shows
    EXPECT_TRUE(manager.save_if_modified());
    // root/c holds one property, x, with the linked value "1" rather than the default "0".
    EXPECT_NE(TempDir::read(path).find(PropertyManagerStr("root/c") + Int(1) +
                                       PropertyManagerStr("x") + PropertyManagerStr("1")),
              std::string::npos);
    // A node added after the save makes the tree modified again, so the destructor's write
    // includes root/d.
    manager.create_properties("root/d");
  }  // the destructor writes the modified tree again (the link ended with its parent holder)
  // After the header come ints, then each node: its path, its property count, and name/value
  // pairs. The Int(4) just before root/a matches the four nodes that follow. root/c now has zero
  // properties, since its linked x went with the parent holder.
  EXPECT_EQ(TempDir::read(path),
            "vorna::io::Stream" + Int(2) + Int(0) + Int(4) +  //
                PropertyManagerStr("root/a") + Int(2) + PropertyManagerStr("y") +
                PropertyManagerStr("2") + PropertyManagerStr("x") + PropertyManagerStr("1") +
                PropertyManagerStr("root/b") + Int(1) + PropertyManagerStr("z") +
                PropertyManagerStr("") +  //
                PropertyManagerStr("root/c") + Int(0) + PropertyManagerStr("root/d") + Int(0));
  // The temporary file used for writing is not left behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  vorna::properties::PropertyManager again;
  EventLog events;
  again.add_listener(&events);
  again.load(path);
  EXPECT_EQ(PropertyManagerDump(again),
            (Lines{"root/a: y=2 x=1", "root/b: z=", "root/c:", "root/d:"}));
  // Reading the file back yields the same tree, not modified and owned by the new manager.
  EXPECT_TRUE(events.lines.empty());  // nodes read from the binary form are not announced
  EXPECT_FALSE(again.is_modified());
  EXPECT_EQ(again.find_properties("root/a")->manager(), &again);
  again.remove_listener(&events);
}

TEST(PropertyManager, ADamagedBinaryFileIsSetAsideAndTheTreeStaysEmpty) {
  TempDir dir;
  const std::string whole = "vorna::io::Stream" + Int(2) + Int(0) + Int(2) +
                            PropertyManagerStr("root/a") + Int(1) + PropertyManagerStr("x") +
                            PropertyManagerStr("1") + PropertyManagerStr("root/b") + Int(1) +
                            PropertyManagerStr("y");
  // Three damaged inputs. The first ends after root/b's property name with no value. The second
  // gives -3 where the node count goes. The third claims 1<<30 (1073741824) properties for node
  // "a", with none following.
  for (const std::string& damaged :
       {whole, std::string("vorna::io::Stream") + Int(2) + Int(0) + Int(-3),
        std::string("vorna::io::Stream") + Int(2) + Int(0) + Int(1) + PropertyManagerStr("a") +
            Int(1 << 30)}) {
    const std::string path = dir.write("props.bin", damaged);
    vorna::properties::PropertyManager manager;
    manager.load(path);
    EXPECT_TRUE(manager.nodes().empty());
    // Each damaged file is renamed to path + ".bad" with its bytes unchanged, and the tree stays
    // empty.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(TempDir::read(path + ".bad"), damaged);
    std::filesystem::remove(path + ".bad");  // each case sets its file aside under that name
  }
}

TEST(PropertyManager, AFailedBinaryWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("props.bin", "old");
  // A directory sitting at the temporary name makes the write fail before the real file is
  // touched.
  std::filesystem::create_directory(path + ".tmp");
  vorna::properties::PropertyManager manager;
  manager.create_properties("root/a")->add_property(boost::make_shared<Property>("x", "1"));
  {
    LogCapture log;
    EXPECT_FALSE(manager.write_file(path.c_str()));
    // The log names the file as not saved; the streamed log text is printed if the check fails.
    EXPECT_NE(log.text().find("'" + path + "' was not saved: "), std::string::npos) << log.text();
  }
  EXPECT_EQ(TempDir::read(path), "old");

  // The rename cannot replace a folder: the reason is the system's.
  std::filesystem::remove(path + ".tmp");
  // Here the target itself is a directory, so the write reaches the rename and fails with the
  // system's message, then removes its temporary file.
  std::filesystem::create_directory(dir.file("folder.bin"));
  LogCapture log;
  EXPECT_FALSE(manager.write_file(dir.file("folder.bin").c_str()));
  EXPECT_NE(log.text().find("cannot replace the file: Is a directory"), std::string::npos)
      << log.text();
  EXPECT_FALSE(std::filesystem::exists(dir.file("folder.bin.tmp")));
}

TEST(PropertyManager, ALinkPlantedAtTheTemporaryFileIsNotWrittenThrough) {
  TempDir dir;
  const std::string path = dir.write("props.bin", "old");
  // A link is already placed at the temporary name. The write still succeeds, the link's target is
  // left as it was, and the real file reloads with the new tree.
  testing_support::PlantedLink link(path + ".tmp");
  vorna::properties::PropertyManager manager;
  manager.create_properties("root/a")->add_property(boost::make_shared<Property>("x", "1"));
  EXPECT_TRUE(manager.write_file(path.c_str()));
  EXPECT_TRUE(link.left_alone(path));
  vorna::properties::PropertyManager again;
  again.load(path);
  EXPECT_EQ(PropertyManagerDump(again), (Lines{"root/a: x=1"}));
}

}  // namespace
