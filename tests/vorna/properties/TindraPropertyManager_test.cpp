/*
 * Tests the XML-file form of the property manager: loading a file into a tree of path-named nodes,
 * saving only when modified, and the exact text a save writes. Each test writes its input into a
 * TempDir, loads it with TindraPropertyManager, and checks the tree through DumpManager or the
 * bytes on disk. A save happens on save_if_modified and also when the manager is destroyed while
 * still modified, so several tests close a scope just to get the file written. Damaged, read-only,
 * blocked and missing files are covered along with the backup copy and the names that cannot be
 * written.
 */
#include "vorna/properties/TindraPropertyManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "platform/MessageBox.h"
#include "support/platform/TempDir.h"
#include "support/vorna/DamagedXml.h"
#include "support/vorna/LogCapture.h"
#include "vorna/properties/PropertyHolder.h"

namespace {

using testing_support::DamagedXml;
using testing_support::DamagedXmlFiles;
using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::properties::Properties;
using vorna::properties::Property;
using vorna::properties::PropertyHolder;
using vorna::tindra::TindraPropertyManager;

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Every saved file starts with this declaration followed by an empty line, and the saved text uses
// CRLF line ends throughout.
const std::string kTindraPropertyManagerDeclaration =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n\r\n";

// The tree as one line per node: "path: name=value ..." in path order, properties in order.
Lines DumpManager(const vorna::properties::PropertyManager& manager) {
  Lines lines;
  // Nodes come out in the order nodes() gives them, and the tests expect sorted path order, so
  // "root/a.b" comes before "root/list/item.00001".
  for (const auto& [path, node] : manager.nodes()) {
    std::string line = path + ":";
    for (const Property* p : node->property_list()) line += " " + p->name() + "=" + p->value();
    lines.push_back(line);
  }
  return lines;
}

// On load, the sibling elements named "item." get successive five-digit numbers (item.00001 to
// item.00003), while "x.00007" keeps its number and "a.b" is left as it is. The two <same>
// elements share one path, and only the first one's properties survive.
const char* const kSource =
    "<?xml version=\"1.0\"?>\n"
    "<root>\n"
    "  <options music=\"0.5\" sound=\"0.7\">\n"
    "    <panel x=\"1\"/>\n"
    "  </options>\n"
    "  <list>\n"
    "    <item. v=\"a\"/>\n"
    "    <item. v=\"b\"><sub w=\"1\"/></item.>\n"
    "    <item. v=\"c\"/>\n"
    "  </list>\n"
    "  <a.b c=\"d\"/>\n"
    "  <same k=\"1\"/>\n"
    "  <same k=\"2\" l=\"3\"/>\n"
    "  <x.00007 y=\"z\"/>\n"
    "</root>\n";

// The save sorts nodes by path, puts each attribute on its own line, closes a childless element
// with "/>" and writes numbered names back as "item.". The second <same> element's l=3 is lost.
TEST(TindraPropertyManager, GoldenFileWithNumberedElementsRoundTrips) {
  TempDir dir;
  const std::string path = dir.write("xml/properties.xml", kSource);
  Lines loaded;
  {
    TindraPropertyManager manager;
    manager.load(path);
    loaded = DumpManager(manager);
    EXPECT_EQ(loaded, (Lines{"root/a.b: c=d", "root/list/item.00001: v=a",
                             "root/list/item.00002: v=b", "root/list/item.00002/sub: w=1",
                             "root/list/item.00003: v=c", "root/options: music=0.5 sound=0.7",
                             "root/options/panel: x=1", "root/same: k=1", "root/x.00007: y=z"}));
    // Loading alone leaves the modified flag clear.
    EXPECT_FALSE(manager.is_modified());
    PropertyHolder holder(&manager, "root/options");
    // Because "title" is missing, get_value adds it with this default. The default holds a quote,
    // angle brackets, an ampersand and a newline, so it exercises escaping, which writes the
    // newline as "&cr;".
    holder.get_value("title", "He said \"hi\" <&>\nbye");
    EXPECT_TRUE(manager.save_if_modified());
    EXPECT_FALSE(manager.is_modified());
  }
  EXPECT_EQ(TempDir::read(path), kTindraPropertyManagerDeclaration +
                                     "<root>\r\n"
                                     "  <a.b\r\n"
                                     "    c=\"d\"\r\n"
                                     "  />\r\n"
                                     "  <list>\r\n"
                                     "    <item.\r\n"
                                     "      v=\"a\"\r\n"
                                     "    />\r\n"
                                     "    <item.\r\n"
                                     "      v=\"b\"\r\n"
                                     "    >\r\n"
                                     "      <sub\r\n"
                                     "        w=\"1\"\r\n"
                                     "      />\r\n"
                                     "    </item.>\r\n"
                                     "    <item.\r\n"
                                     "      v=\"c\"\r\n"
                                     "    />\r\n"
                                     "  </list>\r\n"
                                     "  <options\r\n"
                                     "    music=\"0.5\"\r\n"
                                     "    sound=\"0.7\"\r\n"
                                     "    title=\"He said &quot;hi&quot; &lt;&amp;&gt;&cr;bye\"\r\n"
                                     "  >\r\n"
                                     "    <panel\r\n"
                                     "      x=\"1\"\r\n"
                                     "    />\r\n"
                                     "  </options>\r\n"
                                     "  <same\r\n"
                                     "    k=\"1\"\r\n"
                                     "  />\r\n"
                                     "  <x.00007\r\n"
                                     "    y=\"z\"\r\n"
                                     "  />\r\n"
                                     "</root>");

  // Reading the saved file back undoes the escapes and numbers the items again, so the tree
  // matches the first load.
  TindraPropertyManager again;
  again.load(path);
  // Index 5 is the "root/options" line of the sorted dump, which now ends with the added title.
  loaded[5] = "root/options: music=0.5 sound=0.7 title=He said \"hi\" <&>\nbye";
  EXPECT_EQ(DumpManager(again), loaded);
}

// The destructor writes the file. Left out are a node with no properties, a node marked transient,
// a transient property, a property reached through a parent holder and a path starting with "/".
// "quiet" still appears, but only to hold its child.
TEST(TindraPropertyManager, WhatIsNotWritten) {
  TempDir dir;
  // No file exists at this path yet, so load starts from an empty tree.
  const std::string path = dir.file("p.xml");
  {
    TindraPropertyManager manager;
    manager.load(path);
    manager.create_properties("root/empty");
    Properties* hidden = manager.create_properties("root/hidden");
    hidden->add_property(boost::make_shared<Property>("a", "1"));
    hidden->set_transient(true);
    Properties* quiet = manager.create_properties("root/quiet");
    quiet->add_property(boost::make_shared<Property>("a", "1"));
    quiet->own_property("a")->set_transient(true);
    Properties* below = manager.create_properties("root/quiet/below");
    below->add_property(boost::make_shared<Property>("b", "2"));
    manager.create_properties("root/source")->add_property(boost::make_shared<Property>("c", "3"));
    // A property linked to a live source is written at the source only.
    auto parent = boost::make_shared<PropertyHolder>(&manager, "root/source");
    PropertyHolder child(&manager, "root/linked");
    child.set_parent(parent);
    // "c" is found through the parent at root/source, so it is written there only. "d" exists in
    // neither node, so it is created under root/linked.
    child.get_value("c", "0");
    child.get_value("d", "4");
    manager.create_properties("/leading")->add_property(boost::make_shared<Property>("e", "5"));
  }
  EXPECT_EQ(TempDir::read(path), kTindraPropertyManagerDeclaration +
                                     "<root>\r\n"
                                     "  <linked\r\n"
                                     "    d=\"4\"\r\n"
                                     "  />\r\n"
                                     "  <quiet>\r\n"
                                     "    <below\r\n"
                                     "      b=\"2\"\r\n"
                                     "    />\r\n"
                                     "  </quiet>\r\n"
                                     "  <source\r\n"
                                     "    c=\"3\"\r\n"
                                     "  />\r\n"
                                     "</root>");
}

// The first save creates the missing folders and makes no .bak because nothing existed before it.
// The second save keeps the previous contents as p.xml.bak.
TEST(TindraPropertyManager, SavesKeepThePreviousFileAsBackup) {
  TempDir dir;
  const std::string path = dir.file("deep/folder/p.xml");
  TindraPropertyManager manager;
  manager.load(path);
  manager.create_properties("root/a")->add_property(boost::make_shared<Property>("x", "1"));
  ASSERT_TRUE(manager.save_if_modified());  // the folders are made; there is nothing to keep
  EXPECT_FALSE(fs::exists(path + ".bak"));
  const std::string first = TempDir::read(path);

  manager.find_properties("root/a")->own_property("x")->set_value("2");
  ASSERT_TRUE(manager.save_if_modified());
  EXPECT_EQ(TempDir::read(path + ".bak"), first);
  EXPECT_NE(TempDir::read(path), first);
  // The folder holds only the file and its backup afterwards, with no temporary file left behind.
  for (const auto& entry : fs::directory_iterator(dir.file("deep/folder")))
    EXPECT_TRUE(entry.path().filename() == "p.xml" || entry.path().filename() == "p.xml.bak")
        << entry.path();
}

// The save succeeds on a file with no write permission, and the file ends up writable by its
// owner.
TEST(TindraPropertyManager, AReadOnlyFileIsReplacedAndLeftWritable) {
  TempDir dir;
  const std::string path = dir.write("p.xml", "<root><a x=\"1\"/></root>");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TindraPropertyManager manager;
  manager.load(path);
  manager.find_properties("root/a")->own_property("x")->set_value("2");
  ASSERT_TRUE(manager.save_if_modified());
  EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(TempDir::read(path).find("x=\"2\""), std::string::npos);
}

// A directory at "p.xml.new.tmp" blocks writing the new file. save_if_modified returns false,
// keeps the flag set, leaves both existing files unchanged and shows one message.
TEST(TindraPropertyManager, AFailedSaveKeepsTheFilesAndTheModifiedFlagAndSaysSo) {
  TempDir dir;
  const std::string path = dir.write("p.xml", "<root><a x=\"1\"/></root>");
  dir.write("p.xml.bak", "older");
  fs::create_directory(path + ".new.tmp");  // the new file cannot be written
  // The headless message box only records requests, so clearing it first makes the count cover
  // this test alone.
  platform::headless_message_box().clear();
  {
    TindraPropertyManager manager;
    manager.load(path);
    manager.find_properties("root/a")->own_property("x")->set_value("2");
    EXPECT_FALSE(manager.save_if_modified());
    EXPECT_TRUE(manager.is_modified());
    EXPECT_EQ(TempDir::read(path), "<root><a x=\"1\"/></root>");
    EXPECT_EQ(TempDir::read(path + ".bak"), "older");
    const auto requests = platform::headless_message_box().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Error");
    EXPECT_EQ(requests[0].text, "Properties was not saved: " + path);
    EXPECT_EQ(requests[0].icon, platform::MessageIcon::information);

    // With the blocker removed, the destructor's save succeeds and turns the old p.xml into the
    // backup, replacing "older".
    fs::remove(path + ".new.tmp");
  }  // the destructor saves what is still modified
  EXPECT_NE(TempDir::read(path).find("x=\"2\""), std::string::npos);
  EXPECT_EQ(TempDir::read(path + ".bak"), "<root><a x=\"1\"/></root>");
  platform::headless_message_box().clear();
}

// Reading stops at the mismatched "</c>" and keeps a and b but not d. The original bytes are
// copied to p.xml.bad and the flag is set, so the destructor writes the partial tree back as a
// well-formed file.
TEST(TindraPropertyManager, ADamagedFileIsSetAsideAndWhatWasReadIsWrittenBack) {
  TempDir dir;
  const std::string damaged = "<root><a x=\"1\"/><b y=\"2\"></c><d z=\"3\"/></root>";
  const std::string path = dir.write("p.xml", damaged);
  {
    TindraPropertyManager manager;
    manager.load(path);
    EXPECT_EQ(DumpManager(manager), (Lines{"root/a: x=1", "root/b: y=2"}));
    EXPECT_TRUE(manager.is_modified());
    EXPECT_EQ(TempDir::read(path + ".bad"), damaged);
  }
  TindraPropertyManager again;
  again.load(path);
  EXPECT_EQ(DumpManager(again), (Lines{"root/a: x=1", "root/b: y=2"}));
  EXPECT_FALSE(again.is_modified());
}

// For each case in DamagedXmlFiles, the tree holds only "root/a: x=1", the bytes go to .bad and
// the log names the path and the case's reason.
TEST(TindraPropertyManager, EveryKindOfDamageSetsTheFileAsideWithItsReason) {
  for (const DamagedXml& c : DamagedXmlFiles()) {
    TempDir dir;
    const std::string path = dir.write("p.xml", c.bytes);
    {
      LogCapture log;
      TindraPropertyManager manager;
      manager.load(path);
      EXPECT_EQ(DumpManager(manager), (Lines{"root/a: x=1"})) << c.what;
      EXPECT_TRUE(manager.is_modified()) << c.what;
      EXPECT_EQ(TempDir::read(path + ".bad"), c.bytes) << c.what;
      EXPECT_NE(log.text().find("'" + path + "' is damaged (" + c.reason + ")"), std::string::npos)
          << c.what << "\n"
          << log.text();
    }
    TindraPropertyManager again;
    again.load(path);
    EXPECT_EQ(DumpManager(again), (Lines{"root/a: x=1"})) << c.what;
    EXPECT_FALSE(again.is_modified()) << c.what;
  }
}

// A missing file gives an empty, unmodified tree. After load(""), save_if_modified reports success
// yet creates nothing in the folder.
TEST(TindraPropertyManager, AMissingFileGivesAnEmptyTreeAndAnEmptyNameSavesNothing) {
  TempDir dir;
  TindraPropertyManager manager;
  manager.load(dir.file("missing.xml"));
  EXPECT_TRUE(manager.nodes().empty());
  EXPECT_FALSE(manager.is_modified());
  manager.load("");
  manager.create_properties("root/a")->add_property(boost::make_shared<Property>("x", "1"));
  EXPECT_TRUE(manager.save_if_modified());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// With 300 nested open elements, reading stops at a depth limit after 256 nodes, and the file is
// set aside as damaged.
TEST(TindraPropertyManager, DeepNestingEndsTheReadingLikeAnError) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "<e a=\"1\">";
  const std::string path = dir.write("deep.xml", text);
  TindraPropertyManager manager;
  manager.load(path);
  EXPECT_EQ(manager.nodes().size(), 256u);
  EXPECT_TRUE(fs::exists(path + ".bad"));
  // Clearing the flag keeps the destructor from writing the partial tree.
  manager.set_modified(false);
}

// A property named "bad name" and a node named "bad<node" are dropped. The node's child is dropped
// with it, even though "child" itself is a valid name.
TEST(TindraPropertyManager, NamesThatCannotBeWrittenAreLeftOut) {
  TempDir dir;
  const std::string path = dir.file("p.xml");
  {
    TindraPropertyManager manager;
    manager.load(path);
    Properties* good = manager.create_properties("root/good");
    good->add_property(boost::make_shared<Property>("x", "1"));
    good->add_property(boost::make_shared<Property>("bad name", "2"));
    manager.create_properties("root/bad<node")
        ->add_property(boost::make_shared<Property>("y", "3"));
    manager.create_properties("root/bad<node/child")
        ->add_property(boost::make_shared<Property>("z", "4"));
  }
  TindraPropertyManager again;
  again.load(path);
  EXPECT_EQ(DumpManager(again), Lines{"root/good: x=1"});
}

}  // namespace
