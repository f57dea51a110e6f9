#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/xml/XmlConfig.h"
#include "vorna/xml/XmlFileReader.h"

namespace {

using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::tindra::XmlKeyTable;

std::vector<std::string> Keys(const XmlKeyTable& table) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : table.table()) keys.push_back(key + "=" + value.text());
  return keys;
}

TEST(XmlKeyTable, NumbersRepeatedElementsWhoseNamesEndWithADot) {
  TempDir dir;
  XmlKeyTable table;
  ASSERT_TRUE(table.load(dir.write("t.xml",
                                   "<root>\n"
                                   "  <item. a=\"1\"/>\n"
                                   "  <item. a=\"2\"><sub b=\"x\"/></item.>\n"
                                   "  <item. a=\"3\"/>\n"
                                   "  <plain c=\"1\"/><plain c=\"2\"/>\n"
                                   "  <group><empty.><inner d=\"4\"/></empty.></group>\n"
                                   "</root>")));
  EXPECT_TRUE(table.loaded());
  // Repeated names without the dot overwrite each other; an element without attributes is not
  // numbered and gives no key.
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"group/empty./inner/@d=4", "item.00001/@a=1",
                                                   "item.00002/@a=2", "item.00002/sub/@b=x",
                                                   "item.00003/@a=3", "plain/@c=2"}));
}

TEST(XmlKeyTable, NumberingRestartsInsideEachEnclosingElement) {
  TempDir dir;
  XmlKeyTable table;
  ASSERT_TRUE(table.load(dir.write("t.xml",
                                   "<root>"
                                   "<group. n=\"1\"><p. v=\"a\"/><p. v=\"b\"/></group.>"
                                   "<group. n=\"2\"><p. v=\"c\"/></group.>"
                                   "</root>")));
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"group.00001/@n=1", "group.00001/p.00001/@v=a",
                                                   "group.00001/p.00002/@v=b", "group.00002/@n=2",
                                                   "group.00002/p.00001/@v=c"}));
}

TEST(XmlKeyTable, ClosingAnElementKeepsTheCountOfASiblingThatSharesItsPrefix) {
  TempDir dir;
  XmlKeyTable table;
  // Closing "a" must not restart the numbering of "ab.", whose path merely starts the same.
  ASSERT_TRUE(
      table.load(dir.write("t.xml", "<root><ab. v=\"1\"/><a x=\"0\"/><ab. v=\"2\"/></root>")));
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"a/@x=0", "ab.00001/@v=1", "ab.00002/@v=2"}));
}

TEST(XmlKeyTable, KeysOfTheRootAndOfElementsInsideAnUncountedNumberedElement) {
  struct Case {
    const char* xml;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      // The root's own attributes keep its name.
      {"<root v=\"0\"><a x=\"1\"/></root>", {"a/@x=1", "root/@v=0"}},
      // Numbered elements at the top.
      {"<r. v=\"1\"/><r. v=\"2\"><a x=\"3\"/></r.>", {"a/@x=3", "r.00001/@v=1", "r.00002/@v=2"}},
      // An element without attributes is not counted but carries the count of its name so far.
      {"<root><x. a=\"1\"/><x.><y b=\"2\"/></x.></root>", {"x.00001/@a=1", "x.00001/y/@b=2"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    XmlKeyTable table;
    ASSERT_TRUE(table.load(dir.write("t.xml", c.xml))) << c.xml;
    EXPECT_EQ(Keys(table), c.keys) << c.xml;
  }
}

TEST(XmlKeyTable, DeepNestingIsCutAtTheLimitAndLogged) {
  TempDir dir;
  LogCapture log;
  // Each level a numbered element with an attribute: every key is as long as its depth.
  std::string xml;
  for (int i = 0; i < 10000; ++i) xml += "<e. a=\"1\">";
  XmlKeyTable table;
  ASSERT_TRUE(table.load(dir.write("deep.xml", xml)));
  EXPECT_TRUE(table.loaded());
  EXPECT_EQ(table.table().size(), size_t(vorna::tindra::kMaxXmlDepth - 1));
  std::string deepest = "e.00001";
  for (int i = 2; i < vorna::tindra::kMaxXmlDepth; ++i) deepest += "/e.00001";
  EXPECT_TRUE(table.has_key(deepest + "/@a"));
  EXPECT_NE(log.text().find("elements nested deeper than 256 levels"), std::string::npos)
      << log.text();
  EXPECT_FALSE(TempDir::read(dir.file("deep.xml")).empty());  // a data file stays where it is
}

TEST(XmlKeyTable, TypedReads) {
  TempDir dir;
  XmlKeyTable table;
  ASSERT_TRUE(
      table.load(dir.write("t.xml", "<root><language lang=\"en\" n=\"42\" bad=\"4x\"/></root>")));
  EXPECT_TRUE(table.has_key("language/@lang"));
  EXPECT_FALSE(table.has_key("language/@missing"));
  EXPECT_EQ(table.get_string("language/@lang", "de"), "en");
  EXPECT_EQ(table.get_string("language/@missing", "de"), "de");
  EXPECT_EQ(table.get_int("language/@n", 0), 42);
  EXPECT_EQ(table.get_int("language/@missing", 7), 7);
  EXPECT_THROW(table.get_int("language/@bad", 0), std::domain_error);
}

TEST(XmlKeyTable, MissingAndBrokenFiles) {
  TempDir dir;
  XmlKeyTable table;
  ASSERT_TRUE(table.load(dir.write("ok.xml", "<root><a x=\"1\"/></root>")));
  EXPECT_FALSE(table.load(dir.file("missing.xml")));
  EXPECT_FALSE(table.loaded());
  EXPECT_TRUE(table.table().empty());
  // A parse error keeps what came before it; the data file itself is left where it is.
  ASSERT_TRUE(table.load(dir.write("broken.xml", "<root><a x=\"1\"/><b y=\"2\"></c></root>")));
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"a/@x=1", "b/@y=2"}));
  EXPECT_FALSE(TempDir::read(dir.file("broken.xml")).empty());
}

}  // namespace
