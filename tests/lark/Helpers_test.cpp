/*
 * Tests the Lark helper functions: number parsing and formatting, case and UTF-8/wide conversion,
 * path joining, file and folder operations in a temporary folder, system queries, and the parsers
 * behind live tuning. Most tests are tables of Case rows, each checked in a loop with the input
 * streamed into the failure message so a failing row names itself. Outputs start from a sentinel
 * value, such as 99, 7.0 or "old", so the tests can see what a call writes when it fails. The
 * debug output test installs a capturing sink around a single call and removes it before checking.
 */
#include "lark/Helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Debugger.h"
#include "platform/File.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

// The table shows that hex is read after "0x" or "0X" with no sign, or after a bare "x" only when
// a minus comes first ("-x1F" gives -31, while "x1F" and "-0x10" are refused), and that a lone "-"
// is accepted as 0.
TEST(HelpersText, ParseIntReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"0x1F", true, 31},
      {"0X10", true, 16},
      {"-15", true, -15},
      {"12a", false, 0},
      {"", false, 0},
      {"-", true, 0},
      {"-0x10", false, 0},
      {"-x1F", true, -31},
      {"x1F", false, 0},
      {"1x5", false, 0},
      {"0xff", true, 255},
      {"1.5", false, 0},
      {"2147483647", true, 2147483647},
      {"4294967295", true, -1},  // beyond the int range the value wraps
  };
  for (const Case& c : cases) {
    // Every refused row expects 0 rather than the starting 99, so a failed parse still writes
    // zero. For example, "12a" leaves 0.
    int narrow = 99;
    EXPECT_EQ(ParseInt(std::string(c.text), &narrow), c.ok) << c.text;
    EXPECT_EQ(narrow, c.value) << c.text;
    int wide = 99;
    // The input is widened byte by byte, which is exact for this ASCII text, and the wide overload
    // must agree with the narrow one on both the result and the value.
    const std::string s = c.text;
    EXPECT_EQ(ParseInt(std::wstring(s.begin(), s.end()), &wide), c.ok) << c.text;
    EXPECT_EQ(wide, c.value) << c.text;
  }
}

// Only a leading minus is taken ("+1" is refused), at most one point is allowed, and there is no
// exponent. "1." and a lone "." parse as 1.0 and 0.0, and each refusal writes 0.0 over the
// starting 7.0.
TEST(HelpersText, ParseDecimalReadsSignedFractions) {
  struct Case {
    const wchar_t* text;
    bool ok;
    double value;
  };
  const Case cases[] = {{L"-2.5", true, -2.5}, {L"1.2.3", false, 0.0}, {L"1e3", false, 0.0},
                        {L"1.", true, 1.0},    {L".", true, 0.0},      {L"", false, 0.0},
                        {L".5", true, 0.5},    {L"+1", false, 0.0},    {L"12.25", true, 12.25}};
  for (const Case& c : cases) {
    double value = 7.0;
    EXPECT_EQ(ParseDecimal(c.text, &value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

TEST(HelpersText, CommaSeparateGroupsThousands) {
  // A comma goes before each group of three digits counted from the right, so 1234567 becomes
  // "1,234,567". A negative value such as -5 gives an empty string.
  const std::pair<int, const wchar_t*> cases[] = {{1234, L"1,234"}, {999, L"999"},
                                                  {1000, L"1,000"}, {0, L"0"},
                                                  {-5, L""},        {1234567, L"1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(CommaSeparate(value), text) << value;
}

TEST(HelpersText, CaseAndConversion) {
  // Only letters change case; digits, '-' and '_' pass through unchanged.
  EXPECT_EQ(Upper(std::string("abc-Z1")), "ABC-Z1");
  EXPECT_EQ(Lower(std::string("ABC-z1")), "abc-z1");
  EXPECT_EQ(Upper(std::wstring(L"tile_a")), L"TILE_A");
  // Valid UTF-8 decodes; a byte that starts no valid sequence is zero-extended.
  EXPECT_EQ(WidenString("a\xC3\xA9z"), L"a\u00E9z");
  // 0xE9 would start a three-byte sequence, but 't' cannot continue it, so 0xE9 stands alone as
  // U+00E9. The final 0xC3 has nothing after it and becomes U+00C3.
  EXPECT_EQ(WidenString("\xE9t\xC3"), std::wstring(L"\u00E9t\u00C3"));
  // The expected value is one wchar_t holding 0x1F338, so a code point above U+FFFF takes one unit
  // here, not a surrogate pair.
  EXPECT_EQ(WidenString("\xF0\x9F\x8C\xB8"), std::wstring(1, wchar_t(0x1F338)));
  // Characters outside Latin-1 survive the round trip; the narrow text is never empty.
  const std::wstring flowers = L"\u82B1 \u00E9 \U0001F338";
  EXPECT_EQ(WidenString(NarrowString(flowers)), flowers);
  // 0x110000 lies one past the largest Unicode code point, yet narrowing it still yields some
  // bytes.
  EXPECT_FALSE(NarrowString(std::wstring(1, wchar_t(0x110000))).empty());
}

TEST(HelpersText, FormatsBeyondTheStackBuffer) {
  EXPECT_EQ(FormatString("%d-%s", 7, "x"), "7-x");
  // The lengths sit on both sides of 160 and 320, plus 5000, and the whole result, brackets
  // included, must match, so the output may not be cut at any of these sizes.
  for (const size_t length : {159u, 160u, 161u, 320u, 321u, 5000u}) {
    const std::string text(length, 'q');
    EXPECT_EQ(FormatString("<%s>", text.c_str()), "<" + text + ">") << length;
    const std::wstring wide(length, L'w');
    EXPECT_EQ(FormatWide(L"<%s>", wide.c_str()), L"<" + wide + L">") << length;
  }
}

TEST(HelpersText, WideFormatsTakeWideTextForPercentS) {
  // In FormatWide, %s and %c take wide arguments while %hs and %S take narrow text. %5.1f prints
  // 2.25 as "  2.2", five columns wide with one decimal.
  EXPECT_EQ(FormatWide(L"%s|%c|%hs|%S|%5.1f|%%|%d", L"wide", L'c', "narrow", "N", 2.25, 42),
            L"wide|c|narrow|N|  2.2|%|42");
  // %ls is wide as well, and %-4s pads "b" on the right to four columns before the '!'.
  EXPECT_EQ(FormatWide(L"%ls %-4s!", L"a", L"b"), L"a b   !");
}

// Appends every piece of text the platform debug output hands to the installed sink, in arrival
// order.
class CapturedDebugOutput : public platform::DebugOutputSink {
 public:
  void write(std::string_view text) override { seen += text; }
  std::string seen;
};

TEST(HelpersText, DebugOutputSendsUtf8) {
  CapturedDebugOutput sink;
  // The sink is a local object, so it is removed right after the one call and is never left
  // installed past this test.
  platform::set_debug_output_sink(&sink);
  DebugOutput(L"%s=%d", L"\u00E9", 3);
  platform::set_debug_output_sink(nullptr);
  // é arrives as the UTF-8 bytes C3 A9, so the wide format result is narrowed to UTF-8 before it
  // reaches the sink.
  EXPECT_EQ(sink.seen, "\xC3\xA9=3");
}

TEST(HelpersPaths, GetPathFromResolvesAgainstTheBase) {
  struct Case {
    const char* relative;
    const char* base;
    const char* expected;
  };
  // A backslash base, or an empty one, gives a result with backslashes, while a base with only '/'
  // keeps '/'. A rooted relative keeps only the base's drive, and a relative with its own drive
  // ignores the base. Trace of "x/../../y" from "a/b": "x" cancels the first "..", the second
  // removes "b", and "a/y" is left.
  const Case cases[] = {
      {"..\\b\\c.txt", "C:\\x\\y\\", "C:\\x\\b\\c.txt"},
      {"a/b", "d:\\", "d:\\a\\b"},
      {"\\root\\f", "C:\\x\\", "C:\\root\\f"},
      {"./a", "x/", "x/a"},
      {"../../a", "x/", "../a"},  // the base is used up after one step
      {"E:\\f", "C:\\anything", "E:\\f"},
      {"a\\b/c", "", "a\\b\\c"},
      {"a.png", "fonts", "fonts/a.png"},
      {"a.png", "data\\fonts", "data\\fonts\\a.png"},
      {"../img/a.png", "data/fonts/", "data/img/a.png"},
      {"x/../../y", "a/b", "a/y"},
      {"../a", "../", "../../a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPathFrom(c.relative, c.base), c.expected) << c.relative << " from " << c.base;
}

TEST(HelpersPaths, FileNamesAndFolders) {
  // The name is the text after the last '/' or '\', and when asked the extension is cut from the
  // last dot. ".hidden" is all extension, so it gives "", and the dot in "a.b/c" lies in a folder,
  // so it is ignored.
  EXPECT_EQ(FileNameOf("C:\\dir/file.txt", true), "file");
  EXPECT_EQ(FileNameOf("C:\\dir/file.txt", false), "file.txt");
  EXPECT_EQ(FileNameOf("noext", true), "noext");
  EXPECT_EQ(FileNameOf("dir\\.hidden", true), "");
  EXPECT_EQ(FileNameOf("a.b/c", true), "c");
  EXPECT_EQ(DirectoryOf("C:\\dir\\f.txt", false), "C:\\dir");
  EXPECT_EQ(DirectoryOf("C:\\dir\\f.txt", true), "C:\\dir\\");
  EXPECT_EQ(DirectoryOf("f.txt", true), "");
  EXPECT_EQ(RemoveTrailingSlash("a/b/"), "a/b");
  EXPECT_EQ(RemoveTrailingSlash("a\\"), "a");
  EXPECT_EQ(RemoveTrailingSlash("a"), "a");
}

TEST(HelpersFiles, MakeDeleteAndFindFolders) {
  testing_support::TempDir temp;
  const std::string root = temp.path().string();
  // Missing levels are created in one call, whatever mix of separators the path uses.
  MakeDirectory(root + "\\one/two\\three");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "one/two/three"));
  temp.write("one/two/f.txt", "x");
  EXPECT_TRUE(FileExists(root + "/one/two/f.txt"));
  // FileExists accepts a wildcard pattern, and a folder counts as existing.
  EXPECT_TRUE(FileExists(root + "/one/two/*.txt"));
  EXPECT_FALSE(FileExists(root + "/one/two/*.dmo"));
  EXPECT_TRUE(FileExists(root + "\\one"));
  // DeleteTree returns false for names that are not there and for a plain file. Only a folder,
  // trailing separator allowed, is removed along with its contents.
  EXPECT_FALSE(DeleteTree("a"));
  EXPECT_FALSE(DeleteTree(root + "/missing"));
  EXPECT_FALSE(DeleteTree(root + "/one/two/f.txt"));
  EXPECT_TRUE(DeleteTree(root + "\\one\\"));
  EXPECT_FALSE(FileExists(root + "/one"));
}

TEST(HelpersFiles, DeleteTreeRemovesALinkButNotItsTarget) {
  testing_support::TempDir temp;
  const std::string kept = temp.write("kept/file.txt", "keep me");
  temp.write("tree/a.txt", "a");
  // The link inside the tree points to a folder outside it. Deleting the tree must remove the link
  // itself and leave "kept/file.txt" intact.
  std::filesystem::create_directory_symlink(temp.path() / "kept", temp.path() / "tree/link");
  EXPECT_TRUE(DeleteTree(temp.file("tree")));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "tree"));
  EXPECT_EQ(testing_support::TempDir::read(kept), "keep me");
}

TEST(HelpersFiles, GetFileDateInSecondsSince1970) {
  testing_support::TempDir temp;
  const std::string file = temp.write("dated.txt", "x");
  // Both access and modification times are set to 10 seconds after the epoch. GetFileDate reports
  // that number, resolves a wildcard to the matching file, and gives 0 for a missing one.
  const timespec times[2] = {{10, 0}, {10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(GetFileDate(file), 10);
  EXPECT_EQ(GetFileDate(temp.file("dat*.txt")), 10);
  EXPECT_EQ(GetFileDate(temp.file("missing")), 0);
}

TEST(HelpersSystem, VersionAnswersAndCurrentFolder) {
  EXPECT_FALSE(IsWin9x());
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_EQ(GetCurDir(), std::filesystem::current_path().string());
  // A relative path becomes the current folder joined with '/'.
  EXPECT_EQ(GetFullPath("a/b"), GetCurDir() + "/a/b");
}

// The search starts at the given pointer but never reads past block + length. With length 13, the
// second "TUNE" at offset 10 would need byte 13, which lies outside, so the result is null.
TEST(HelpersLiveTuning, FindInBlockStaysInsideTheBlock) {
  const char block[] = "abcTUNEdefTUNE";
  const size_t length = sizeof(block) - 1;
  EXPECT_EQ(FindInBlock("TUNE", block, length, block), block + 3);
  EXPECT_EQ(FindInBlock("TUNE", block, length, block + 4), block + 10);
  EXPECT_EQ(FindInBlock("TUNE", block, length - 1, block + 4), nullptr);  // cut by the end
  EXPECT_EQ(FindInBlock("zz", block, length, block), nullptr);
}

TEST(HelpersLiveTuning, TrailingIntPair) {
  struct Case {
    const char* text;
    bool ok;
    const char* rest;
    int first;
    int second;
  };
  // The pair "digits,digits" is read from the end of the text and cut off. The backward scan never
  // stops at the first character, so "x1,2" and "12,34" are refused, and "a1,2,3" yields 2 and 3
  // with "a1," left. A refusal leaves the text and both outputs untouched.
  const Case cases[] = {{"name 12,34", true, "name ", 12, 34},
                        {"xx1,2", true, "xx", 1, 2},
                        {"x1,2", false, "x1,2", 0, 0},  // the first character never stops the scan
                        {"name 12", false, "name 12", 0, 0},
                        {"name ,", false, "name ,", 0, 0},
                        {"12,34", false, "12,34", 0, 0},
                        {"a1,2,3", true, "a1,", 2, 3},
                        {"name ", false, "name ", 0, 0},
                        // numbers beyond the int range are refused, not wrapped
                        {"n 2147483647,1", true, "n ", 2147483647, 1},
                        {"n 2147483648,1", false, "n 2147483648,1", 0, 0},
                        {"n 1,99999999999", false, "n 1,99999999999", 0, 0}};
  for (const Case& c : cases) {
    std::string text = c.text;
    int first = 0;
    int second = 0;
    EXPECT_EQ(ParseTrailingIntPair(text, &first, &second), c.ok) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
  std::string text = "t 5,6";
  // Null output pointers are allowed, and the call still reports the match.
  EXPECT_TRUE(ParseTrailingIntPair(text, nullptr, nullptr));
}

TEST(HelpersLiveTuning, TunableIntsEndAtAParenthesis) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // The number must end right at ')', with no space, and a name is refused. Decimal values must
  // fit an int, while hex may use all 32 bits: "0xFFFFFFFF" gives -1, but "0x100000000" needs 33
  // bits and is refused.
  const Case cases[] = {{"12)", true, 12},
                        {"-0)", true, 0},
                        {"0x1F)", true, 31},
                        {"-7) + 1", true, -7},
                        {"12", false, 0},
                        {"kSize)", false, 0},
                        {"_max)", false, 0},
                        {"1 )", false, 0},
                        {"", false, 0},
                        // out of range: a parse error instead of a wrapped value
                        {"2147483647)", true, 2147483647},
                        {"-2147483648)", true, INT32_MIN},
                        {"2147483648)", false, 0},
                        {"99999999999999999999)", false, 0},
                        {"0xFFFFFFFF)", true, -1},
                        {"0x100000000)", false, 0}};
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(ParseTunableInt(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(HelpersLiveTuning, QuotedStrings) {
  struct Case {
    const char* text;
    bool ok;
    const char* value;
  };
  const Case cases[] = {{"\"plain\" rest", true, "plain"},
                        {"\"a\\\"b\\\\c\\nd\\te\"", true, "a\"b\\c\nd\te"},
                        {"\"\"", true, ""},
                        {"no quote", false, ""},
                        {"\"open", false, nullptr},
                        {"\"bad\\q\"", false, nullptr},
                        {"\"ends\\", false, nullptr}};
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(ParseQuotedString(c.text, out), c.ok) << c.text;
    // Rows whose value is null skip this check. For the others, a refusal must leave out as "old",
    // and a success must set out to the unquoted content.
    if (c.value) {
      EXPECT_EQ(out, c.ok ? c.value : "old") << c.text;
    }
  }
}

}  // namespace
}  // namespace Lark
