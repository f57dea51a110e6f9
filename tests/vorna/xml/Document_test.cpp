#include "vorna/xml/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include <boost/make_shared.hpp>

#include "lark/data/PakInterface.h"
#include "lark/data/pak_fixture.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "vorna/xml/XmlFileReader.h"

namespace {

using testing_support::LogCapture;
using testing_support::TempDir;
using vorna::tindra::xml::Attribute;
using vorna::tindra::xml::Document;
using vorna::tindra::xml::Node;
using vorna::tindra::xml::NodePtr;

const std::string kDocumentDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n\r\n";

// The tree as one line: name[attr=value,...]{text}(children).
std::string Dump(const Node& n);
std::string Dump(const vorna::tindra::xml::NodeList& list) {
  std::string out;
  for (const NodePtr& n : list) out += Dump(*n);
  return out;
}
std::string Dump(const Node& n) {
  std::wstring attrs;
  for (const Attribute& a : n.attributes)
    attrs += std::wstring(a.name().begin(), a.name().end()) + L"=" + a.value() + L",";
  std::string out = n.name;
  if (!attrs.empty()) out += "[" + std::string(attrs.begin(), attrs.end()) + "]";
  if (!n.value.empty()) out += "{" + std::string(n.value.begin(), n.value.end()) + "}";
  if (!n.children.empty()) out += "(" + Dump(n.children) + ")";
  return out;
}

TEST(Document, WritesTheFixedLayout) {
  TempDir dir;
  Document doc;
  doc.set_attribute("root", "v", L"1");
  doc.create_node("root/a")->value = L"hi";
  doc.create_node("root/b");
  doc.set_attribute("leaf", "x", L"2");
  doc.create_node("leaf2");
  ASSERT_TRUE(doc.save(dir.file("out/doc.xml")));  // the folder is created
  EXPECT_EQ(TempDir::read(dir.file("out/doc.xml")), kDocumentDeclaration +
                                                        "<root\r\n"
                                                        "  v=\"1\"\r\n"
                                                        ">\r\n"
                                                        "  <a>\r\n"
                                                        "    hi\r\n"
                                                        "  </a>\r\n"
                                                        "  <b/>\r\n"
                                                        "</root><leaf\r\n"
                                                        "  x=\"2\"\r\n"
                                                        "/><leaf2/>");
}

TEST(Document, FindsOrCreatesNodesByPath) {
  Document doc;
  const NodePtr ab = doc.create_node("a/b");
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(doc.find_node("a/b"), ab);
  EXPECT_EQ(doc.find_node("a\\b"), ab);
  EXPECT_EQ(doc.find_node("a//b"), nullptr);  // an empty component finds nothing
  EXPECT_EQ(doc.find_node("/a/b"), nullptr);
  EXPECT_EQ(doc.find_node("a/b/"), nullptr);
  EXPECT_EQ(doc.find_node("A/b"), nullptr);  // names are case-sensitive
  EXPECT_EQ(doc.create_node("a//b/"), ab);   // but creating skips them
  EXPECT_EQ(doc.create_node("/a\\b"), ab);
  EXPECT_EQ(doc.create_node(""), nullptr);
  EXPECT_EQ(doc.create_node("//"), nullptr);
  EXPECT_EQ(doc.find_node(""), nullptr);

  // A second sibling of the same name is never reached by a path.
  auto twin = boost::make_shared<Node>();
  twin->name = "b";
  doc.find_node("a")->children.push_back(twin);
  EXPECT_EQ(doc.find_node("a/b"), ab);
  doc.create_node("a/c/d");
  EXPECT_EQ(Dump(doc.nodes()), "a(bbc(d))");
}

TEST(Document, NodesKeptElsewhereOutliveTheDocumentWhole) {
  // The document releases its tree when it goes or loads again; a node someone still holds
  // keeps its text, attributes and children, down to the last level.
  TempDir dir;
  const std::string path =
      dir.write("t.xml", "<r><a x=\"1\"><b y=\"2\"><c>deep</c></b><b/></a><d/></r><s/>");
  NodePtr a, c;
  {
    Document doc(path);
    a = doc.find_node("r/a");
    c = doc.find_node("r/a/b/c");
    ASSERT_TRUE(a && c);
    ASSERT_TRUE(doc.load(path));  // the first tree goes while a and c are held
    EXPECT_NE(doc.find_node("r/a"), a);
  }
  ASSERT_EQ(a->children.size(), 2u);
  EXPECT_EQ(a->find_attribute("x")->value(), L"1");
  const NodePtr& b = a->children[0];
  ASSERT_EQ(b->children.size(), 1u);
  EXPECT_EQ(b->children[0], c);
  EXPECT_EQ(b->find_attribute("y")->value(), L"2");
  EXPECT_EQ(c->value, L"deep");
  EXPECT_TRUE(a->children[1]->children.empty());
}

TEST(Document, SetAttributeKeepsAnExistingValue) {
  Document doc;
  std::wstring value = L"unchanged";
  EXPECT_FALSE(doc.get_attribute("n", "x", value));
  doc.set_attribute("n/m", "x", L"first");
  doc.set_attribute("n/m", "x", L"second");
  EXPECT_TRUE(doc.get_attribute("n/m", "x", value));
  EXPECT_EQ(value, L"first");
  value = L"unchanged";
  EXPECT_FALSE(doc.get_attribute("n/m", "y", value));
  EXPECT_FALSE(doc.get_attribute("n/q", "x", value));
  EXPECT_EQ(value, L"unchanged");
  ASSERT_NE(doc.find_node("n/m")->find_attribute("x"), nullptr);
  EXPECT_EQ(doc.find_node("n/m")->find_attribute("y"), nullptr);
}

TEST(Document, ConvertsAttributeValues) {
  struct Case {
    const wchar_t* value;
    int as_int;
    float as_float;
    bool as_bool;
  };
  const Case cases[] = {
      {L"42", 42, 42.0f, false},
      {L"  -7x", -7, -7.0f, false},
      {L"3.75", 3, 3.75f, false},
      {L"1e2", 1, 100.0f, false},
      {L"abc", 0, 0.0f, false},
      {L"", 0, 0.0f, false},
      {L"true", 0, 0.0f, true},
      {L"True", 0, 0.0f, false},
      {L"99999999999", INT_MAX, 99999999999.0f, false},
  };
  for (const Case& c : cases) {
    const Attribute a("a", c.value);
    EXPECT_EQ(a.as_int(), c.as_int) << a.c_str();
    EXPECT_EQ(a.as_float(), c.as_float) << a.c_str();
    EXPECT_EQ(a.as_bool(), c.as_bool) << a.c_str();
  }
}

// Every value survives a save and a load: the markup characters, line feeds, characters
// outside Latin-1 and the spaces of a text.
TEST(Document, ValuesSurviveASaveAndALoad) {
  const std::wstring values[] = {
      L"a & b \"quoted\" <tag> 'apos'",
      L"line one\nline two",
      L"&amp; stays &amp;",
      L"\x43A\x438\x440\x438\x43B\x43B\x438\x446\x430 \x1F338 \xE9\xFC",
      L"  two leading, three   inside, trailing  ",
      L"dir/",
      L"/",
      L"tab\there",
      L"\tlead, trail\r\n",
      L"cr\r\nlf vt\v ff\f  \t mixed",
      L"\"quoted\ttab\" \"\r\"",
      L"x",
      // Control characters (read only between quotes) and the two non-characters (refused
      // where a byte-order mark is read).
      std::wstring(L"\"\0\"", 3),
      L"\"\x01\x08\x0E\x1F\" bare \x1B\x7F",
      L"\xFFFE \xFFFF\xFFFE",
  };
  for (int encoding = 0; encoding < 2; ++encoding) {
    TempDir dir;
    Document doc;
    if (encoding == 1) {
      ASSERT_TRUE(doc.load(dir.write("mark.xml", "\xEF\xBB\xBF<r/>")));
      ASSERT_EQ(doc.encoding(), Document::kEncodingUtf8Mark);
    }
    int i = 0;
    for (const std::wstring& v : values) {
      const std::string path = "r/n" + std::to_string(i++);
      doc.set_attribute(path, "v", v);
      doc.create_node(path)->value = v;
      doc.create_node(path + "/child");  // a node with children and a value
    }
    ASSERT_TRUE(doc.save(dir.file("round.xml")));
    Document back(dir.file("round.xml"));
    EXPECT_EQ(back.encoding(), encoding);
    i = 0;
    for (const std::wstring& v : values) {
      const NodePtr n = back.find_node("r/n" + std::to_string(i++));
      ASSERT_NE(n, nullptr) << i;
      ASSERT_NE(n->find_attribute("v"), nullptr) << i;
      EXPECT_EQ(n->find_attribute("v")->value(), v) << i;
      EXPECT_EQ(n->value, v) << i;
      EXPECT_EQ(Dump(n->children), "child");
    }
  }
}

TEST(Document, EscapesTheMarkupCharacters) {
  TempDir dir;
  Document doc;
  doc.set_attribute("n", "v", L"a&\"<>'\nb\t\r\v\f");
  doc.create_node("t")->value = L" x  y ";
  ASSERT_TRUE(doc.save(dir.file("e.xml")));
  EXPECT_EQ(TempDir::read(dir.file("e.xml")),
            kDocumentDeclaration +
                "<n\r\n  v=\"a&amp;&quot;&lt;&gt;&apos;&cr;b&#9;&#13;&#11;&#12;\"\r\n/>"
                "<t>\r\n  &nbsp;x &nbsp;y&nbsp;\r\n</t>");
}

// Names read from a damaged file can hold what markup cannot. Such a node (with everything
// below it) or attribute is left out and counted, so the saved file loads again.
TEST(Document, LeavesOutNamesThatCannotBeWritten) {
  const char* const unwritable[] = {"",       "a b",  "tab\t", "q\"uote", "ap'os",
                                    "x=y",    "lt<",  "gt>",   "a&b",     "sl/ash",
                                    "back\\", "\x01", "\x7F",  "?pi",     "!x"};
  TempDir dir;
  LogCapture log;
  Document doc;
  doc.set_attribute("root", "ok", L"1");
  doc.create_node("root/good")->value = L"kept";
  const NodePtr hollow = doc.create_node("root/hollow");  // only unwritable nodes below it
  const NodePtr root = doc.find_node("root");
  for (const char* name : unwritable) {
    root->attributes.emplace(name, L"2");
    auto bad = boost::make_shared<Node>();
    bad->name = name;
    bad->children.push_back(boost::make_shared<Node>());
    bad->children.back()->name = "inside";
    root->children.push_back(bad);
    hollow->children.push_back(bad);
  }
  doc.nodes().push_back(root->children.back());
  ASSERT_TRUE(doc.save(dir.file("d.xml")));

  Document back;
  ASSERT_TRUE(back.load(dir.file("d.xml")));
  EXPECT_EQ(Dump(back.nodes()), "root[ok=1,](good{kept}hollow)");
  const std::string text = log.text();
  EXPECT_NE(text.find("46 names in '" + dir.file("d.xml") + "' cannot be written"),
            std::string::npos)
      << text;
}

// A character reference puts a non-character into a name, which is written as it is, and which
// a file with a byte-order mark refuses: such a name is left out like the others, so the saved
// file loads again whole.
TEST(Document, KeepsTheByteOrderMarkOfTheFileItWasLoadedFrom) {
  struct Case {
    const char* what;
    std::string bytes;
    int encoding;
  };
  const Case cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", Document::kEncodingUtf8Mark},
      {"UTF-8 without mark", "<a>\xC3\xA9</a>", Document::kEncodingPlain},
      {"8-bit", "<a>\xE9</a>", Document::kEncodingPlain},
      {"UTF-16", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), Document::kEncodingPlain},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Document doc(dir.write("in.xml", c.bytes));
    EXPECT_EQ(doc.encoding(), c.encoding) << c.what;
    EXPECT_EQ(doc.find_node("a")->value, L"\xE9") << c.what;
    ASSERT_TRUE(doc.save(dir.file("out.xml")));
    const std::string mark = c.encoding == Document::kEncodingUtf8Mark ? "\xEF\xBB\xBF" : "";
    EXPECT_EQ(TempDir::read(dir.file("out.xml")),
              mark + kDocumentDeclaration + "<a>\r\n  \xC3\xA9\r\n</a>")
        << c.what;
  }
  Document fresh;
  EXPECT_EQ(fresh.encoding(), Document::kEncodingPlain);
}

TEST(Document, LoadsWhatCameBeforeAParseErrorAndAnswersFalse) {
  struct Case {
    std::string xml;
    const char* tree;
    bool complete;  // the whole file was read
    // Empty when the load succeeds; else what the log line names besides the file.
    const char* damage;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- c -->\n<r a=\"1\" b=\"2\">t<x/></r><s/>",
       "r[a=1,b=2,]{t}(x)s", true, ""},
      {"<r>first<x/>second</r>", "r{second}(x)", true, ""},  // the last text run wins
      // Open elements at the end are no error for a document, but it is not whole.
      {"<r><a>", "r(a)", false, ""},
      {"text<r/>", "r", true, ""},
      {"", "", true, ""},
      {"<r><a x=\"1\"/><b>oops</c></b><d/></r>", "r(a[x=1,]b{oops})", false,
       "line 1: End 'c' Doesn't Match Start 'b'"},
      // One bad byte after the UTF-8 mark.
      {"\xEF\xBB\xBF\xFF<r/>", "", false, "line 1: Illegal Character"},
      {"<r>\n<a/>\n<b x=\"1\"\x01/></r>", "r(a)", false, "line 3: Illegal Character"},
      // A name holding a non-character, through a reference or as bytes read without a mark,
      // could be written but never read again: it is refused as it is read.
      {"\xEF\xBB\xBF<a&#xFFFE;/>", "", false, "line 1: Illegal Character"},
      {"\xEF\xBB\xBF<r><k/><b&#65535;c x=\"1\"/><e/></r>", "r(k)", false,
       "line 1: Illegal Character"},
      {"\xEF\xBB\xBF<r y=\"2\" x&#xFFFE;=\"1\"/>", "", false, "line 1: Illegal Character"},
      {"<r><a\xEF\xBF\xBE/><b/></r>", "r", false, "line 1: Illegal Character"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    LogCapture log;
    Document doc;
    const std::string path = dir.write("d.xml", c.xml);
    EXPECT_EQ(doc.load(path), !*c.damage) << c.xml;
    EXPECT_EQ(Dump(doc.nodes()), c.tree) << c.xml;
    EXPECT_EQ(doc.complete(), c.complete) << c.xml;
    if (*c.damage) {
      EXPECT_NE(log.text().find("'" + path + "' cannot be read whole (" + c.damage + ")"),
                std::string::npos)
          << log.text();
    }
  }
}

TEST(Document, AMissingFileEmptiesTheDocument) {
  TempDir dir;
  Document doc(dir.write("d.xml", "<r/>"));
  ASSERT_EQ(doc.nodes().size(), 1u);
  EXPECT_TRUE(doc.complete());
  EXPECT_FALSE(doc.load(dir.file("missing.xml")));
  EXPECT_TRUE(doc.nodes().empty());
  EXPECT_FALSE(doc.complete());
  doc.create_node("x");
  EXPECT_FALSE(doc.load(""));
  EXPECT_TRUE(doc.nodes().empty());
}

TEST(Document, StopsLoadingAtAnAbsurdNestingDepth) {
  TempDir dir;
  LogCapture log;
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  auto depth_of = [](const Document& doc) {
    int depth = 0;
    for (const Node* n = doc.nodes().empty() ? nullptr : doc.nodes()[0].get(); n;
         n = n->children.empty() ? nullptr : n->children[0].get())
      ++depth;
    return depth;
  };
  Document doc;
  EXPECT_TRUE(doc.load(dir.write("deepest.xml", nested(vorna::tindra::kMaxXmlDepth))));
  EXPECT_EQ(depth_of(doc), vorna::tindra::kMaxXmlDepth);
  EXPECT_TRUE(doc.complete());
  EXPECT_FALSE(doc.load(dir.write("deep.xml", nested(100000))));
  EXPECT_FALSE(doc.complete());
  EXPECT_EQ(depth_of(doc), vorna::tindra::kMaxXmlDepth);
  EXPECT_NE(log.text().find("elements nested deeper than 256 levels"), std::string::npos);
}

TEST(Document, APathThatIsNotAFileFailsToLoadWithALogLine) {
  TempDir dir;
  LogCapture log;
  std::filesystem::create_directory(dir.file("folder.xml"));
  Document doc;
  EXPECT_FALSE(doc.load(dir.file("folder.xml")));
  EXPECT_NE(log.text().find("'" + dir.file("folder.xml") + "' cannot be read: "), std::string::npos)
      << log.text();
  // A missing file is an ordinary case (a first start) and is not logged.
  EXPECT_FALSE(doc.load(dir.file("missing.xml")));
  EXPECT_EQ(log.text().find("missing.xml"), std::string::npos);
}

TEST(Document, LoadsFromThePublishedArchive) {
  TempDir dir;
  pak_fixture::ScopedCurrentFolder here(dir.path());
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(pak_fixture::WriteArchive(
      dir, "main.pak", {{"xml\\levels.xml", "<root><l n=\"1\"/></root>"}})));
  Document doc("xml/levels.xml");
  std::wstring n;
  EXPECT_TRUE(doc.get_attribute("root/l", "n", n));
  EXPECT_EQ(n, L"1");
}

TEST(Document, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("keep.xml", "old");
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
  Document doc;
  doc.create_node("new");
  {
    LogCapture log;
    EXPECT_FALSE(doc.save(path));
    EXPECT_NE(
        log.text().find("'" + path + "' was not saved: '" + path + ".tmp' cannot be created: "),
        std::string::npos)
        << log.text();
  }
  EXPECT_EQ(TempDir::read(path), "old");

  std::filesystem::create_directory(dir.file("folder.xml"));  // the rename cannot replace it
  {
    LogCapture log;
    EXPECT_FALSE(doc.save(dir.file("folder.xml")));
    EXPECT_NE(log.text().find("cannot replace the file: Is a directory"), std::string::npos)
        << log.text();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("folder.xml.tmp")));
  EXPECT_FALSE(doc.save(""));

  ASSERT_TRUE(doc.save(dir.file("other.xml")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.xml.tmp")));
}

}  // namespace
