#include "lark/data/XMLParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "lark/data/PakInterface.h"
#include "pak_fixture.h"
#include "platform/Text.h"
#include "support/platform/TempDir.h"

namespace {

using Lark::XMLElement;
using Lark::XMLParser;
using testing_support::TempDir;

// One line per element: <name a=[v]> for a start tag, </name> for an end tag, 'text' for a
// text, ?target|instruction| for a processing instruction; then, when the parser stopped on
// an error, !error@line.
std::string Describe(XMLParser& parser) {
  std::wstring out;
  XMLElement e;
  while (parser.NextElement(&e)) {
    if (!out.empty()) out += L' ';
    switch (e.mKind) {
      case XMLElement::KIND_START:
        out += L"<" + e.mValue;
        for (const auto& [name, value] : e.mAttributes) out += L" " + name + L"=[" + value + L"]";
        out += L">";
        break;
      case XMLElement::KIND_END: out += L"</" + e.mValue + L">"; break;
      case XMLElement::KIND_TEXT: out += L"'" + e.mValue + L"'"; break;
      case XMLElement::KIND_INSTRUCTION:
        out += L"?" + e.mValue + L"|" + e.mInstruction + L"|";
        break;
      default: out += L"#" + std::to_wstring(e.mKind); break;
    }
  }
  if (parser.Failed())
    out += (out.empty() ? L"!" : L" !") + parser.ErrorText() + L"@" +
           std::to_wstring(parser.LineNumber());
  return platform::wide_to_utf8(out);
}

std::string Parse(const std::string& bytes) {
  TempDir dir;
  XMLParser parser;
  if (!parser.OpenFile(dir.write("t.xml", bytes))) return "<cannot open>";
  return Describe(parser);
}

TEST(XMLParser, TokenizesTagsTextsAndInstructions) {
  struct Case {
    const char* xml;
    const char* elements;
  };
  const Case cases[] = {
      // Texts: whitespace runs become one space, the ends are trimmed.
      {"<a>  a   b  </a>", "<a> 'a b' </a>"},
      {"<a>\t\r\n</a>", "<a> </a>"},
      {"<a>\"x<y>  z\"</a>", "<a> '\"x<y>  z\"' </a>"},
      // Attributes.
      {"<a x=\"  sp  \"></a>", "<a x=[  sp  ]> </a>"},
      {"<a x='v'></a>", "<a x=['v']> </a>"},
      {"<a x = \"1\"   y></a>", "<a x=[1] y=[]> </a>"},
      {"<a y=\"2\" x=\"1\" y=\"3\"></a>", "<a x=[1] y=[3]> </a>"},
      {"<a x=\"<>\x01\"></a>", "<a x=[<>\x01]> </a>"},
      {"<a x=\"\" y=\"\"></a>", "<a x=[] y=[]> </a>"},
      // Self-closing tags give a start and an end tag.
      {"<a/>", "<a> </a>"},
      {"<a />", "<a> </a>"},
      {"<a x=\"1\"/>", "<a x=[1]> </a>"},
      {"<a x=\"1\" />", "<a x=[1]> </a>"},
      {"<a x=1/>", "<a x=[1]> </a>"},
      // A flag attribute with no value right before the "/>" still closes the tag.
      {"<a nopal/>", "<a nopal=[]> </a>"},
      {"<a x=\"1\" nopal/>", "<a nopal=[] x=[1]> </a>"},
      // A '/' inside the quotes is part of the value, not the end of the tag.
      {"<a dir=\"dir/\">t</a>", "<a dir=[dir/]> 't' </a>"},
      // Entities in names, values and texts.
      {"<a x=\"&lt;&amp;&quot;\">&quot;hi&quot; &cr;&apos;</a>", "<a x=[<&\"]> '\"hi\" \n'' </a>"},
      // Processing instructions and comments.
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>",
       "?xml| version=\"1.0\" encoding=\"utf-8\"| <a> </a>"},
      {"<?pi?><a/>", "?pi|| <a> </a>"},
      {"<!-- a > b -- c --><a/><!-- x\n-->", "<a> </a>"},
      {"<!--c--><a/>", "<!--c--> <a> </a>"},
      // Open start tags at the end of the input are no error.
      {"<a><b>", "<a> <b>"},
      {"", ""},
      {"   \n ", ""},
      // Errors, with the line they happened on.
      {"<a></b>", "<a> !End 'b' Doesn't Match Start 'a'@1"},
      {"<a><b>\n</a>", "<a> <b> !End 'a' Doesn't Match Start 'b'@2"},
      {"<a>x > y</a>", "<a> !Unexpected '>'@1"},
      {">", "!Unexpected '>'@1"},
      {"</a>", "!Unexpected End@1"},
      {"<a><b<", "<a> !Unexpected '<'@1"},
      {"<a>\n\x01</a>", "<a> !Illegal Character@2"},
      // A name holding a non-character, in any of the ways one can arrive.
      {"<r><a&#xFFFE;/></r>", "<r> !Illegal Character@1"},
      {"<r x&#65534;=\"1\"/>", "!Illegal Character@1"},
      {"<r y=\"2\" x&#xFFFF;=\"1\"></r>", "!Illegal Character@1"},
      {"<a x=\"1\"", "!Unexpected End of File@1"},
      {"<a/>tail", "<a> </a> !Unexpected End of File@1"},
      {"<!-- open", "!Unexpected End of File@1"},
      {"<a>\r\n\r\n</b>", "<a> !End 'b' Doesn't Match Start 'a'@3"},
      // Elements of one kind after another: each has its own attributes, whether its names are
      // those of the element before (in any order), fewer, more, other or given twice.
      {"<r><a x=\"1\" y=\"2\"/><a x=\"3\" y=\"4\"/><a y=\"5\" x=\"6\"/><b x=\"7\"/>"
       "<a x=\"9\" y=\"1&amp;0\" z=\"11\"/><a x=\"12\" y=\"13\" z=\"14\"></a><a x=\"15\"/>"
       "<c p&amp;q=\"1\"/><c p&amp;q=\"2\"/><a x=\"16\" x=\"17\"/><d/><d>t</d><a w=\"18\" "
       "y=\"19\"/>"
       "</r>",
       "<r> <a x=[1] y=[2]> </a> <a x=[3] y=[4]> </a> <a x=[6] y=[5]> </a> <b x=[7]> </b> "
       "<a x=[9] y=[1&0] z=[11]> </a> <a x=[12] y=[13] z=[14]> </a> <a x=[15]> </a> "
       "<c p&q=[1]> </c> <c p&q=[2]> </c> <a x=[17]> </a> <d> </d> <d> 't' </d> "
       "<a w=[18] y=[19]> </a> </r>"},
      {"<r><a x=\"1\" y=\"2\"/><a w=\"3\" y=\"4\"/><a w=\"5\" z=\"6\"/><a z=\"7\" zz=\"8\"/></r>",
       "<r> <a x=[1] y=[2]> </a> <a w=[3] y=[4]> </a> <a w=[5] z=[6]> </a> <a z=[7] zz=[8]> </a> "
       "</r>"},
      {"<r><a x=\"1\"/><a x = \"2\"/><a x=\"3\"/><b x=\"4\">t<c/></b><b x=\"5\"/></r>",
       "<r> <a x=[1]> </a> <a x=[2]> </a> <a x=[3]> </a> <b x=[4]> 't' <c> </c> </b> <b x=[5]> "
       "</b> </r>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.xml), c.elements) << c.xml;
}

TEST(XMLParser, ElementsCarryThePathOfTheirEnclosingTags) {
  TempDir dir;
  XMLParser parser;
  ASSERT_TRUE(parser.OpenFile(dir.write("p.xml", "<r><a><b/>t</a></r>")));
  std::wstring paths;
  XMLElement e;
  while (parser.NextElement(&e)) paths += e.mPath + L";";
  EXPECT_EQ(paths, L";r;r/a;r/a/b;r/a;r/a;r;");
  EXPECT_FALSE(parser.Failed());
  EXPECT_FALSE(parser.TagsOpen());
}

TEST(XMLParser, TellsWhetherTagsWereStillOpenAtTheEnd) {
  struct Case {
    const char* xml;
    bool open;
  };
  const Case cases[] = {
      {"<r><a/></r>", false},
      {"", false},
      {"<r><a/>", true},  // a file cut between elements
      {"<r><a>text</a>", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(dir.write("o.xml", c.xml)));
    XMLElement e;
    while (parser.NextElement(&e)) {
    }
    EXPECT_FALSE(parser.Failed()) << c.xml;
    EXPECT_EQ(parser.TagsOpen(), c.open) << c.xml;
  }
}

TEST(XMLParser, ReportsAFileThatCannotBeOpened) {
  XMLParser parser;
  XMLElement e;
  EXPECT_FALSE(parser.NextElement(&e));  // nothing opened yet: no error
  EXPECT_FALSE(parser.Failed());
  EXPECT_FALSE(parser.OpenFile("no/such/file.xml"));
  EXPECT_TRUE(parser.Failed());
  EXPECT_EQ(parser.ErrorText(), L"Unable to open file no/such/file.xml");
  EXPECT_EQ(parser.LineNumber(), 0);
  EXPECT_FALSE(parser.NextElement(&e));

  // A folder is not a file, though the C library opens it for reading.
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.xml"));
  EXPECT_FALSE(parser.OpenFile(dir.file("folder.xml")));
  EXPECT_TRUE(parser.Failed());
}

TEST(XMLParser, ChoosesTheReaderFromTheByteOrderMark) {
  struct Case {
    const char* what;
    std::string bytes;
    XMLParser::Reader reader;
    const char* elements;
  };
  auto utf16le = [](const std::u16string& s) {
    std::string out;
    for (char16_t u : s) out += {char(u & 0xFF), char(u >> 8)};
    return out;
  };
  auto utf16be = [](const std::u16string& s) {
    std::string out;
    for (char16_t u : s) out += {char(u >> 8), char(u & 0xFF)};
    return out;
  };
  const Case cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF<a x=\"\xC3\xA9\">\xD0\xBA\xF0\x9F\x98\x80</a>",
       XMLParser::READER_UTF8, "<a x=[\xC3\xA9]> '\xD0\xBA\xF0\x9F\x98\x80' </a>"},
      {"UTF-16 little-endian", utf16le(u"\uFEFF<a x=\"\u00E9\">\u043A\U0001F600</a>"),
       XMLParser::READER_UTF16, "<a x=[\xC3\xA9]> '\xD0\xBA\xF0\x9F\x98\x80' </a>"},
      {"UTF-16 big-endian", utf16be(u"\uFEFF<a>\u043A</a>"), XMLParser::READER_UTF16,
       "<a> '\xD0\xBA' </a>"},
      // Without a mark, UTF-8 sequences and single 8-bit bytes both read back as written.
      {"bytes", "<a x=\"\xE9\">\xC3\xA9 \xD0\xBA \xE2\x82 \xC3</a>", XMLParser::READER_BYTES,
       "<a x=[\xC3\xA9]> '\xC3\xA9 \xD0\xBA \xC3\xA2\xC2\x82 \xC3\x83' </a>"},
      {"bytes after a cut sequence", "<a>\xE2\x82\xE2\x82\xAC</a>", XMLParser::READER_BYTES,
       "<a> '\xC3\xA2\xC2\x82\xE2\x82\xAC' </a>"},
      {"bytes: over-long forms stay bytes", "<a>\xC0\xAF\xE0\x80\xAF</a>", XMLParser::READER_BYTES,
       "<a> '\xC3\x80\xC2\xAF\xC3\xA0\xC2\x80\xC2\xAF' </a>"},
      {"a two-byte file", "  ", XMLParser::READER_BYTES, ""},
      // The strict UTF-8 reader stops at a malformed sequence.
      {"UTF-8: illegal between tags", "\xEF\xBB\xBF<a>\xFF</a>", XMLParser::READER_UTF8,
       "<a> !Illegal Character@1"},
      {"UTF-8: illegal inside a tag", "\xEF\xBB\xBF<a x=\"\xC0\x80\"/>", XMLParser::READER_UTF8,
       "!Unexpected End of File@1"},
      {"UTF-8: surrogate", "\xEF\xBB\xBF<a>x\xED\xA0\x80</a>", XMLParser::READER_UTF8,
       "<a> !Unexpected End of File@1"},
      // A surrogate outside a pair is an illegal character, not the end of the input.
      {"UTF-16: lone high surrogate",
       utf16le(u"\uFEFF<a>") + std::string("\x00\xD8x\x00", 4) + utf16le(u"</a>"),
       XMLParser::READER_UTF16, "<a> !Illegal Character@1"},
      {"UTF-16: high surrogate at the end", utf16le(u"\uFEFF<a/>") + std::string("\x00\xD8", 2),
       XMLParser::READER_UTF16, "<a> </a> !Illegal Character@1"},
      {"UTF-16: lone low surrogate",
       utf16le(u"\uFEFF<a>\n") + std::string("\x00\xDC", 2) + utf16le(u"</a>"),
       XMLParser::READER_UTF16, "<a> !Illegal Character@2"},
      // Without a mark, the bytes of an encoded surrogate are not a UTF-8 sequence.
      {"bytes: encoded surrogate", "<a>\xED\xA0\x80</a>", XMLParser::READER_BYTES,
       "<a> '\xC3\xAD\xC2\xA0\xC2\x80' </a>"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(dir.write("e.xml", c.bytes))) << c.what;
    EXPECT_EQ(parser.SelectedReader(), c.reader) << c.what;
    EXPECT_EQ(Describe(parser), c.elements) << c.what;
  }
}

TEST(XMLParser, ReadsFilesFromThePublishedArchive) {
  TempDir dir;
  pak_fixture::ScopedCurrentFolder here(dir.path());
  dir.write("xml/a.xml", "<disk/>");
  PakInterface pak;
  ASSERT_TRUE(pak.AddArchive(pak_fixture::WriteArchive(
      dir, "main.pak", {{"xml\\a.xml", "\xEF\xBB\xBF<packed>\r\n\xC3\xA9\r\n</wrong>"}})));
  XMLParser parser;
  ASSERT_TRUE(parser.OpenFile("xml/a.xml"));
  EXPECT_EQ(parser.SelectedReader(), XMLParser::READER_UTF8);
  EXPECT_EQ(Describe(parser), "<packed> '\xC3\xA9' !End 'wrong' Doesn't Match Start 'packed'@3");
  EXPECT_EQ(parser.FileName(), "xml/a.xml");
}

}  // namespace

namespace {

// The file is read in blocks of 64 KiB, and a tag or text that lies whole in a block is read at
// once: each piece gives the same elements, attributes, errors and line numbers whether it lies
// in one block or across the end of one.
TEST(XMLParser, PiecesReadTheSameAcrossTheEndOfABlock) {
  const char* const pieces[] = {
      "<a x=\"1\" y=\"two words\"/>",
      "<a\r\n  x=\"1\"\r\n  label=\"Play &quot;now&quot; &amp; win\"\r\n/>",
      "<a x=\"1\" x=\"2\"></a>",
      "<a x=\"\" y=\"/\"/>",
      "<a x=\"1\"/ >",
      "<a x = \"1\">text</a>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=\"line\none\">  some   text\r\n  here  </a>",
      "<a\n x=\"line\none\"\n/>\n</b>",
      "<a b=\"\x01\"/>",
      "<a&amp;b c&lt;=\"&gt;\"/>",
      "<a></b>",
      "<a>x</a ></a>",
      "<a/><b />",
      "<a x=\"caf\xC3\xA9\"/>",
      "<a x=\"1\"",
      "<a x=\"1\" y=\"2\"/><a y=\"3\" x=\"4\"/><a x=\"5\"/><a x=\"6\" z=\"&amp;\"/>",
  };
  TempDir dir;
  auto parse = [&](const std::string& bytes) {
    XMLParser parser;
    EXPECT_TRUE(parser.OpenFile(dir.write("t.xml", bytes)));
    return Describe(parser);
  };
  for (const char* piece : pieces) {
    const std::string whole = std::string("<r>") + piece + "</r>";
    const std::string expected = parse(whole);
    const size_t length = std::strlen(piece);
    for (size_t cut : {size_t(1), size_t(2), size_t(5), length / 2, length - 1, length + 2}) {
      // Whitespace before the root leaves the first `cut` bytes of the piece in the first
      // block; it adds one line, which the line numbers of errors are moved back by.
      const std::string padding(65536 - 3 - cut - 1, ' ');
      std::string described = parse(padding + "\n" + whole);
      const size_t at = described.rfind('@');
      if (at != std::string::npos)
        described =
            described.substr(0, at + 1) + std::to_string(std::stoi(described.substr(at + 1)) - 1);
      ASSERT_EQ(described, expected) << piece << " cut " << cut;
    }
  }
}

}  // namespace
