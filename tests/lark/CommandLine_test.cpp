/*
 * Checks how a command line splits into switch names and values, passed in order to a callback,
 * and how arguments joined with quotes split back whole.
 */
#include "lark/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Lark {
namespace {

using Switches = std::vector<std::pair<std::string, std::string>>;

// Collects each name and value the splitter hands over, in the order they come.
Switches Split(const std::string& text) {
  Switches out;
  SplitCommandLine(text, [&](const std::string& name, const std::string& value) {
    out.emplace_back(name, value);
  });
  return out;
}

TEST(CommandLineSplit, TokensNamesAndValues) {
  struct Case {
    const char* text;
    Switches expected;
  };
  const Case cases[] = {
      {"", {}},
      {"-record", {{"-record", ""}}},
      {"-record  -play", {{"-record", ""}, {"-play", ""}}},
      {"-recnum=3", {{"-recnum", "3"}}},
      {"-demofile=\"/tmp/my demos/a.dmo\"", {{"-demofile", "/tmp/my demos/a.dmo"}}},
      // A closing quote ends the token; an opening one does not.
      {"\"-a b\"-c", {{"-a b", ""}, {"-c", ""}}},
      {"-a\"=x\" -b", {{"-a", "x"}, {"-b", ""}}},
      // '=' is dropped wherever it stands; later ones do not split the value.
      {"-x=a=b", {{"-x", "ab"}}},
      {"=v -y", {{"-y", ""}}},  // a token without a name is skipped
      {"\"unclosed -z", {{"unclosed -z", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.expected) << c.text;
}

TEST(CommandLineSplit, ArgumentsAreJoinedSoTheyComeBackWhole) {
  const char* argv[] = {"/opt/my game/petalis", "-demofile=/tmp/a b.dmo", "-record"};
  // Arguments with a space are wrapped in quotes and the rest are kept bare, joined with single
  // spaces.
  const std::string line = JoinCommandLine(3, argv);
  EXPECT_EQ(line, "\"/opt/my game/petalis\" \"-demofile=/tmp/a b.dmo\" -record");
  // CommandLineArguments drops the first token, the program path, quotes included.
  EXPECT_EQ(CommandLineArguments(line), "\"-demofile=/tmp/a b.dmo\" -record");
  EXPECT_EQ(Split(CommandLineArguments(line)),
            (Switches{{"-demofile", "/tmp/a b.dmo"}, {"-record", ""}}));
  EXPECT_EQ(CommandLineArguments("petalis"), "");
  // A program path whose quote never closes leaves no arguments.
  EXPECT_EQ(CommandLineArguments("\"no closing quote -play"), "");
  EXPECT_EQ(CommandLineArguments("petalis -play"), "-play");
}

}  // namespace
}  // namespace Lark
