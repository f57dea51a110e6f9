// Live tuning: the token scanner over source files, the value forms, markers found in memory
// and in this program, the Alt+R key and the error boxes.
#include "lark/Tunables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "lark/Helpers.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/SystemSound.h"
#include "platform/WindowMessages.h"
#include "support/platform/SoundFiles.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

// Marker records made at run time, one after another in one writable block, as the build lays
// them into the program's data.
class MarkerBlock {
 public:
  // Adds a record for path with the order and line numbers; its index.
  size_t Add(const std::string& path, int order, int line) {
    mOffsets.push_back(mBytes.size());
    const std::string marker = std::string("LARK") + "MODVAL";
    mBytes.push_back(1);
    mBytes.insert(mBytes.end(), 4, 0);
    mBytes.insert(mBytes.end(), marker.begin(), marker.end());
    const std::string descriptor = path + std::to_string(order) + "," + std::to_string(line);
    mBytes.insert(mBytes.end(), descriptor.begin(), descriptor.end());
    mBytes.push_back(0);
    return mOffsets.size() - 1;
  }
  TunableMarker* Marker(size_t index) {
    return reinterpret_cast<TunableMarker*>(mBytes.data() + mOffsets[index]);
  }
  const char* Data() const { return mBytes.data(); }
  size_t Size() const { return mBytes.size(); }

 private:
  std::vector<char> mBytes;
  std::vector<size_t> mOffsets;
};

class Tuning : public ::testing::Test {
 protected:
  Tuning() { platform::headless_message_box().clear(); }
  ~Tuning() override { platform::headless_message_box().clear(); }

  // Writes the source, enters markers {order, line} for it and re-reads it once.
  bool Run(const std::string& source, const std::vector<std::pair<int, int>>& markers) {
    mPath = mDir.write("tuned.cpp", source);
    for (const auto& [order, line] : markers) mBlock.Add(mPath, order, line);
    EXPECT_TRUE(mRegistry.ScanForMarkers(mBlock.Data(), mBlock.Size()));
    for (size_t i = 0; i < markers.size(); ++i) mRegistry.Register(mBlock.Marker(i));
    mRegistry.mNewestTime = 1;  // the program's time: the file is newer
    return mRegistry.Reread();
  }
  const TunableValue& Value(size_t index) { return *mRegistry.ValueOf(mBlock.Marker(index)); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& r : platform::headless_message_box().requests())
      texts.push_back(r.caption + "|" + r.text);
    return texts;
  }

  testing_support::TempDir mDir;
  MarkerBlock mBlock;
  TunableRegistry mRegistry;
  std::string mPath;
};

TEST_F(Tuning, TheScannerFindsTokensOutsideStringsAndComments) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::pair<int, int>> markers;  // {order, line}
    std::vector<int> values;                   // integer per marker; -1: never set
  };
  const Case cases[] = {
      {"plain", "int a = LARK_M(5);\n", {{1, 1}}, {5}},
      {"two on a line", "f(M(1), M2(2));\n", {{3, 1}, {4, 1}}, {1, 2}},
      {"order decides", "f(M(1), M2(2));\n", {{9, 1}, {4, 1}}, {2, 1}},
      {"NM( is no token", "x = NM(5);\n", {{1, 1}}, {-1}},
      {"first column", "M(5)\n", {{1, 1}}, {-1}},
      {"digit before M", "x = 2M(5);\n", {{1, 1}}, {5}},
      {"M in a string", "s = \"M(1)\"; y = M(6);\n", {{1, 1}}, {6}},
      {"escaped quote", "s = \"a\\\"M(1)\"; y = M(6);\n", {{1, 1}}, {6}},
      {"line comment", "x; // M(1)\nM9(2) + _M(3);\n", {{1, 1}, {2, 2}}, {-1, 3}},
      {"comment carried on", "// c \\\ny = _M(4);\nz = _M(5);\n", {{1, 2}, {2, 3}}, {-1, 5}},
      {"block comment", "/* _M(1)\n _M(2) */ _M(3);\n", {{1, 1}, {2, 2}}, {-1, 3}},
      {"slash after a comment", "/**/ /_M(7);\n", {{1, 1}}, {7}},
      {"string carried on", "s = \"ab\\\ncd\"; _M(4);\n", {{1, 2}}, {4}},
      {"CR-LF lines", "a = _M(5);\r\nb = _M(6);\r\n", {{1, 1}, {2, 2}}, {5, 6}},
      {"no token on the line", "a = 1;\nb = _M(6);\n", {{1, 1}, {2, 2}}, {-1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mBlock = MarkerBlock();
    mRegistry = TunableRegistry();
    EXPECT_TRUE(Run(c.source, c.markers));
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
    for (size_t i = 0; i < c.values.size(); ++i) {
      const TunableValue& v = Value(i);
      EXPECT_EQ(v.mSet, c.values[i] != -1) << i;
      if (c.values[i] != -1) {
        EXPECT_EQ(v.mInteger, c.values[i]) << i;
      }
    }
  }
}

TEST_F(Tuning, ValueForms) {
  struct Case {
    const char* text;
    bool ok;
    int integer;
    double real;
    const char* words;
  };
  const Case cases[] = {
      {"5", true, 5, 0.0, ""},
      {"2.5f", true, 0, 2.5, ""},
      {"2.5", true, 0, 2.5, ""},
      {".5", true, 0, 0.5, ""},
      {"0x1F", true, 31, 0.0, ""},
      {"-7", true, -7, 0.0, ""},
      {"\"a\\tb\"", true, 0, 0.0, "a\tb"},
      {"-0x10", false, 0, 0.0, ""},
      {" 5", false, 0, 0.0, ""},
      {"5 ", false, 0, 0.0, ""},
      {"LIMIT", false, 0, 0.0, ""},
      {"\"a\\qb\"", false, 0, 0.0, ""},
      {"2147483648", true, 0, 2147483648.0, ""},  // beyond an int: read as a real
      {"0x100000000", false, 0, 0.0, ""},
      {"1e5", false, 0, 0.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    mBlock = MarkerBlock();
    mRegistry = TunableRegistry();
    platform::headless_message_box().clear();
    EXPECT_EQ(Run(std::string("x = _M(") + c.text + ");\n", {{1, 1}}), c.ok);
    const TunableValue& v = Value(0);
    EXPECT_EQ(v.mSet, c.ok);
    if (!c.ok) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], "MODVAL ERROR|ERROR in " + mPath + " on line 1.  Parsing Error.");
      continue;
    }
    EXPECT_EQ(v.mInteger, c.integer);
    EXPECT_EQ(v.mReal, c.real);
    EXPECT_EQ(v.mText, c.words);
  }
  // A real too large for a double is refused, not taken as infinity.
  double out = 1.0;
  EXPECT_FALSE(ParseDouble((std::string(400, '9') + ")").c_str(), &out));
  EXPECT_EQ(out, 0.0);
}

TEST_F(Tuning, ErrorsStopTheRunWithTheirBox) {
  struct Case {
    std::string source;
    std::string text;
  };
  const Case cases[] = {
      {"s = \"open\n", " on line 1: Error parsing quotes"},
      {"s = \"ab\\\n\n", " on line 2: Error parsing quotes"},
      {"x;\n/* never closed\n", " on line 2: Error parsing c comment"},
      {"x;\n// carried \\", " on line 2: Error parsing c++ comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    mBlock = MarkerBlock();
    mRegistry = TunableRegistry();
    platform::headless_message_box().clear();
    EXPECT_FALSE(Run(c.source, {{1, 1}}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "MODVAL ERROR|ERROR in " + mPath + c.text);
  }
  // A flagged file that is gone.
  mBlock = MarkerBlock();
  mRegistry = TunableRegistry();
  platform::headless_message_box().clear();
  mBlock.Add(mDir.file("gone.cpp"), 1, 1);
  mRegistry.ScanForMarkers(mBlock.Data(), mBlock.Size());
  mRegistry.Register(mBlock.Marker(0));
  mRegistry.mNewestTime = 1;
  EXPECT_FALSE(mRegistry.Reread());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"MODVAL ERROR!|ERROR: Unable to open " +
                                              mDir.file("gone.cpp") + " for reparsing."});
}

TEST_F(Tuning, AnUnchangedFileIsReadAgainWithAWarning) {
  EXPECT_TRUE(Run("a = _M(5);\n", {{1, 1}}));
  mDir.write("tuned.cpp", "a = _M(8);\n");
  mRegistry.mNewestTime = INT64_MAX / 2;  // nothing is newer now
  EXPECT_FALSE(mRegistry.Reread());
  EXPECT_EQ(Value(0).mInteger, 8);  // rewritten all the same
  EXPECT_EQ(
      Boxes(),
      std::vector<std::string>{
          "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  " + mPath});
}

TEST_F(Tuning, TheScanKeepsInsideItsRange) {
  MarkerBlock block;
  block.Add("/src/a.cpp", 1, 10);
  block.Add("/src/a.cpp", 1, 12);  // the same order number replaces the first
  block.Add("/src/b.cpp", 2, 3);
  block.Add("no numbers", 0, 0);
  TunableRegistry registry;
  // The last byte (the terminator) left out: the last record's descriptor runs past the range.
  ASSERT_TRUE(registry.ScanForMarkers(block.Data(), block.Size() - 1));
  const TunableFiles& files = registry.Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("/src/a.cpp").mMarkers.at(1).second, 12);
  EXPECT_EQ(files.at("/src/b.cpp").mMarkers.at(2).second, 3);
  EXPECT_FALSE(files.at("/src/a.cpp").mReread);
  // Nothing registered: the re-read parses nothing.
  platform::headless_message_box().clear();
  registry.mNewestTime = 1;
  EXPECT_FALSE(registry.Reread());
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  "
                         "none"});
}

int CompiledIn() { return LARK_M(17); }

class TuningKeys : public lark_test::AppFixture {
 protected:
  ~TuningKeys() override { SetTuningEnabled(false); }
  testing_support::TempDir mSounds;
  lark_test::TestApp mApp;
};

// A marker compiled into this program is found in its memory, and Alt+R re-reads this file.
TEST_F(TuningKeys, AltRRereadsTheMarkersOfThisProgram) {
  SetTuningEnabled(false);
  EXPECT_EQ(CompiledIn(), 17);
  EXPECT_FALSE(RereadTunables());  // off: no box, nothing read
  EXPECT_TRUE(platform::headless_message_box().requests().empty());

  mApp.Init();  // goes to the start folder
  mApp.mDebugKeysEnabled = true;
  // The build may name this file relative to its own folder: the re-read opens it from a folder
  // as deep below the source folder.
  std::string folder = VORNA_SOURCE_DIR;
  const std::string self = __FILE__;
  if (self.rfind("../../", 0) == 0 && self.rfind("../../../", 0) != 0) {
    folder += "/tests/lark";
  } else if (self.rfind("../", 0) == 0 && self.rfind("../../", 0) != 0) {
    folder += "/tests";
  } else if (self.rfind("..", 0) == 0) {
    GTEST_SKIP() << "this file's name: " << self;
  }
  const std::string before = GetCurDir();
  ASSERT_TRUE(platform::change_directory(folder));

  SetTuningEnabled(true);
  EXPECT_EQ(CompiledIn(), 17);  // registers this file
  mApp.mWidgetManager->mKeyDown[platform::VK_MENU] = true;
  mApp.OnDebugKey('R');
  // This file is older than the program: the warning, and the key table cleared.
  const auto boxes = platform::headless_message_box().requests();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "MODVAL WARNING!") << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(__FILE__), std::string::npos) << boxes[0].text;
  EXPECT_FALSE(mApp.mWidgetManager->IsKeyDown(platform::VK_MENU));
  const TunableFiles& files = TheTunables().Files();
  ASSERT_EQ(files.count(__FILE__), 1u);
  EXPECT_TRUE(files.at(__FILE__).mReread);
  EXPECT_EQ(CompiledIn(), 17);  // now the value read from this line
  bool read = false;
  for (const auto& [order, marker] : files.at(__FILE__).mMarkers)
    read = read || TheTunables().ValueOf(marker.first)->mSet;
  EXPECT_TRUE(read);

  // Once this file is newer than the last re-read, Alt+R reads it without a box, with the
  // developer keys' sound, and the keys stay held.
  platform::headless_message_box().clear();
  mApp.mDeveloperKeysSound =
      mSounds.write("menu.wav", testing_support::WavFile(std::string(400, '\x80'), 1, 22050, 8));
  TheTunables().mNewestTime = 1;
  mApp.mWidgetManager->mKeyDown[platform::VK_MENU] = true;
  mApp.OnDebugKey('R');
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
  EXPECT_EQ(platform::playing_sound_files(), 1u);
  EXPECT_TRUE(mApp.mWidgetManager->IsKeyDown(platform::VK_MENU));
  if (const auto device = platform::AudioDevice::open()) device->mixer().render(1000);
  EXPECT_EQ(platform::playing_sound_files(), 0u);
  platform::change_directory(before);
}

}  // namespace
}  // namespace Lark
