/*
 * Tests DescParserW through RecordingParser, a subclass that turns each parsed command into text
 * and records the line on which an error is raised. Each case writes descriptor text to a
 * temporary file and loads it. It then compares the recorded commands, the error text and line,
 * the defines kept, and the results of the typed parameter getters. The line is captured inside
 * Error because mCurrentLineNum is back to 0 once LoadDescriptor returns.
 */
#include "lark/fonts/DescParser.h"

#include <gtest/gtest.h>

#include "support/platform/TempDir.h"

namespace Lark {
namespace {

// Records each command as text and each error with the line of its command.
class RecordingParser : public DescParserW {
 public:
  // Accepts every command, so only syntax and define errors can fail a load.
  bool HandleCommand(const ListDataElement& params) override {
    commands.push_back(ElementToString(&params));
    return true;
  }
  // Reads the line before delegating, so mError is still set by the base behaviour.
  bool Error(const std::wstring& text) override {
    errorLine = mCurrentLineNum;
    return DescParserW::Error(text);
  }
  std::vector<std::wstring> commands;
  // -1 means Error was never called.
  int errorLine = -1;
};

class DescParserTest : public ::testing::Test {
 protected:
  // Overwrites d.txt on each call and loads it into the shared parser.
  bool Load(const std::string& bytes) { return parser.LoadDescriptor(dir.write("d.txt", bytes)); }
  testing_support::TempDir dir;
  RecordingParser parser;
};

TEST_F(DescParserTest, SplitsCommandsIntoTokensAndLists) {
  struct Case {
    std::string text;
    std::vector<std::wstring> commands;
  };
  // '#' starts a comment only at the start of a token, so y#z stays one token. A backslash takes
  // the next character literally, even a quote or comma. Quotes stay in the token text.
  const Case cases[] = {
      {"Cmd a ('x', 'y') (1, 2);", {L"(Cmd, a, ('x', 'y'), (1, 2))"}},
      {"Cmd a\n   b\r\n c", {L"(Cmd, a, b, c)"}},  // the end of the file ends a command
      {"  # Cmd x;\nCmd y#z;", {L"(Cmd, y#z)"}},
      {"Cmd x; # the rest\nCmd y;", {L"(Cmd, x)", L"(Cmd, y)"}},
      {";;  ;", {}},
      {"Cmd (a (b c) d);", {L"(Cmd, (a, (b, c), d))"}},
      {"Cmd 'a;b' \"c'd\";", {L"(Cmd, 'a;b', \"c'd\")"}},
      {"Cmd 'a\\'b' x\\,y;", {L"(Cmd, 'a'b', x,y)"}},
      {"Cmd \xE9;", {L"(Cmd, \u00E9)"}},  // 8-bit text: one character per byte
      // 16-bit text after a byte-order mark, either byte order
      {std::string("\xFF\xFE"
                   "C\0m\0d\0 \0"
                   "A\x01;\0",
                   14),
       {L"(Cmd, \u0141)"}},
      {std::string("\xFE\xFF"
                   "\0C\0m\0d\0 \x01"
                   "A\0;",
                   14),
       {L"(Cmd, \u0141)"}},
  };
  for (const Case& c : cases) {
    // The shared parser keeps recorded commands across loads, so they are cleared for each case.
    parser.commands.clear();
    EXPECT_TRUE(Load(c.text)) << c.text;
    EXPECT_EQ(parser.commands, c.commands) << c.text;
  }
}

TEST_F(DescParserTest, ErrorsNameTheFaultAndTheLineOfTheCommand) {
  struct Case {
    const char* text;
    const wchar_t* error;
    int line;
  };
  const Case cases[] = {
      {"Cmd a(b);", L"Unexpected List Start", 1},
      {"Ok;\n\n  Cmd );", L"Unexpected List End", 3},
      {"Ok;\nCmd 'abc;", L"Unterminated Single Quotes", 2},
      {"Cmd \"x;", L"Unterminated Double Quotes", 1},
      {"Cmd (a;", L"Unterminated List", 1},
      {"# note\n(a) b;", L"Missing Command", 2},
      {"Define x (nope);", L"Unable to Dereference \"nope\"", 1},
      {"Define 1x 2;", L"Invalid Paramater Type", 1},
      {"Define (a) 2;", L"Invalid Paramater Type", 1},
      {"Define a;", L"Invalid Number of Parameters", 1},
  };
  for (const Case& c : cases) {
    // A fresh parser for each case keeps earlier defines and errors out.
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptor(dir.write("e.txt", c.text))) << c.text;
    EXPECT_EQ(p.mError, c.error) << c.text;
    EXPECT_EQ(p.errorLine, c.line) << c.text;
    EXPECT_EQ(p.mCurrentLineNum, 0);
  }
  // A missing file also fails the load.
  EXPECT_FALSE(parser.LoadDescriptor(dir.file("missing.txt")));
}

TEST_F(DescParserTest, ACommandThatFailsStopsTheFileButKeepsWhatCameBefore) {
  // Define a succeeds, the unclosed list in Cmd fails the load, and Define b never runs.
  // FindDefine finds 'a' when asked for "A".
  EXPECT_FALSE(Load("Define a 1; Cmd (; Define b 2;"));
  EXPECT_NE(parser.FindDefine(L"A"), nullptr);
  EXPECT_EQ(parser.FindDefine(L"b"), nullptr);
}

TEST_F(DescParserTest, ListsNestAtMostTheLimit) {
  const auto nested = [](int depth) {
    return "Cmd " + std::string(size_t(depth), '(') + std::string(size_t(depth), ')') + ";";
  };
  // kMaxListDepth nested lists load, and one more level fails at the opening parenthesis past the
  // limit.
  EXPECT_TRUE(Load(nested(DescParserW::kMaxListDepth)));
  EXPECT_FALSE(Load(nested(DescParserW::kMaxListDepth + 1)));
  EXPECT_EQ(parser.mError, L"Unexpected List Start");
  // Defines cannot be stacked into deeper lists either.
  const std::string deep =
      std::string(DescParserW::kMaxListDepth, '(') + std::string(DescParserW::kMaxListDepth, ')');
  // a already holds kMaxListDepth levels, so wrapping it in one more list would make kMaxListDepth
  // + 1 and the second define fails.
  EXPECT_FALSE(Load("Define a " + deep + "; Define b (a);"));
  EXPECT_EQ(parser.mError, L"Unexpected List Start");
}

TEST_F(DescParserTest, DefinesAreCopiedResolvedAndMatchedInAnyCase) {
  // A define takes its value when it is made. two gets one's value 1, and redefining one as 5
  // later leaves two at 1. list is made afterwards, so it holds (5), and its quoted items are
  // unquoted.
  ASSERT_TRUE(
      Load("Define one 1; Define two ONE; Define one 5;"
           "Define list (two 'a''b' \"q\" -3 (One));"));
  EXPECT_EQ(DescParserW::ElementToString(parser.FindDefine(L"TWO")), L"1");
  EXPECT_EQ(DescParserW::ElementToString(parser.FindDefine(L"one")), L"5");
  EXPECT_EQ(DescParserW::ElementToString(parser.FindDefine(L"List")), L"(1, a'b, q, -3, (5))");

  std::wstring text;
  SingleDataElementW named(L"one"), quoted(L"'x''y'");
  EXPECT_TRUE(parser.GetStringParam(&named, text));
  EXPECT_EQ(text, L"5");
  EXPECT_TRUE(parser.GetStringParam(&quoted, text));
  EXPECT_EQ(text, L"x'y");

  std::vector<std::wstring> strings;
  SingleDataElementW list(L"list"), missing(L"nothing");
  // list fails because its last item is a nested list, and no strings come back. missing names no
  // define, so the error quotes the name.
  EXPECT_FALSE(parser.GetStringListParam(&list, strings));  // holds a nested list
  EXPECT_TRUE(strings.empty());
  EXPECT_FALSE(parser.GetStringListParam(&missing, strings));
  EXPECT_EQ(parser.mError, L"Unable to Dereference \"nothing\"");

  // 0x1F is read as 31 and "3." as 3.0. reals holds 1.5, so GetIntListParam rejects it.
  ASSERT_TRUE(Load("Define nums (1 0x1F -2); Define reals (1.5 -2 3.);"));
  std::vector<int> ints;
  std::vector<double> doubles;
  SingleDataElementW nums(L"nums"), reals(L"reals");
  EXPECT_TRUE(parser.GetIntListParam(&nums, ints));
  EXPECT_EQ(ints, (std::vector<int>{1, 31, -2}));
  EXPECT_TRUE(parser.GetDoubleListParam(&reals, doubles));
  EXPECT_EQ(doubles, (std::vector<double>{1.5, -2, 3}));
  EXPECT_FALSE(parser.GetIntListParam(&reals, ints));
}

TEST(DescParserText, UnquoteAndImmediates) {
  EXPECT_EQ(DescParserW::Unquote(L"plain"), L"plain");
  EXPECT_EQ(DescParserW::Unquote(L"'it''s'"), L"it's");
  EXPECT_EQ(DescParserW::Unquote(L"\"a'b\""), L"a'b");
  EXPECT_EQ(DescParserW::Unquote(L"''''"), L"'''");  // one run: all but the first stay
  // A leading digit, sign or quote makes a token an immediate. A leading letter or underscore, or
  // empty text, does not.
  for (const wchar_t* literal : {L"1", L"-x", L"+2", L"'a'", L"\"b\""})
    EXPECT_TRUE(DescParserW::IsImmediate(literal)) << literal;
  for (const wchar_t* name : {L"a1", L"_", L""}) EXPECT_FALSE(DescParserW::IsImmediate(name));
}

}  // namespace
}  // namespace Lark
