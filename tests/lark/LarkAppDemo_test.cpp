/*
 * Tests the application's settings store, its command-line switches, the demo file's recording and
 * loading, the playback keys and the developer keys. DemoFixture points the settings store at a
 * temporary folder and prepares an app with a key and a version. The recording tests put records
 * in mDemoBuffer, save them with WriteDemoFile and load them into a second TestApp with
 * LoadDemoFile. That app's reads then return the recorded values instead of live ones. Other tests
 * build a stream bit by bit to check how a record cut short stops the playback, and DeveloperKeys
 * sends key presses through WindowProc and then ReplayDeferredMessages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "lark/AppFolders.h"
#include "lark/LarkAppBase.h"
#include "lark/PerformanceTimer.h"
#include "platform/AudioDevice.h"
#include "platform/SettingsStore.h"
#include "platform/SystemSound.h"
#include "platform/WindowMessages.h"
#include "support/platform/FileFaults.h"
#include "support/platform/PlantedLink.h"
#include "support/platform/SoundFiles.h"
#include "support/vorna/LogCapture.h"

namespace Lark {
namespace {

using lark_test::AppFixture;
using lark_test::ExitCalled;
using lark_test::TestApp;

// An application with its settings store in the fixture's temp folder.
class DemoFixture : public AppFixture {
 protected:
  // The settings store is pointed at the temp folder before anything can read or write a setting,
  // and the destructor clears that folder again when the test ends.
  DemoFixture() {
    platform::set_config_folder(mConfig.path().string());
    mApp.mRegKey = "Kestrova17\\Petalis2";
    mApp.mProductVersion = "1.0.7";
    // A recording left by a test goes to the temp folder, never the current one.
    mApp.mDemoFileName = mData.file("fixture.dmo");
  }
  ~DemoFixture() override { platform::set_config_folder(""); }

  // The -999 start value is what comes back if ReadRegistryInt leaves the value alone, so a
  // missing setting is easy to spot in a failed expectation.
  int ReadInt(TestApp& app, const std::string& name) {
    int value = -999;
    app.ReadRegistryInt(name, &value);
    return value;
  }

  testing_support::TempDir mConfig;
  TestApp mApp;
};

TEST_F(DemoFixture, SettingsSurviveASaveAndALoad) {
  // 0.505 is 50.5 percent; truncated to 50, it loads as 0.5, while 0.3 is a whole 30 percent and
  // loads back exactly.
  mApp.mMusicVolume = 0.505;
  mApp.mSfxVolume = 0.3;
  mApp.mPreferredX = -1;
  mApp.mPreferredY = 40;
  mApp.mWaitForVSync = true;
  mApp.SaveSettings();
  TestApp other;
  other.mRegKey = mApp.mRegKey;
  other.LoadSettings();
  EXPECT_DOUBLE_EQ(other.mMusicVolume, 0.5);  // stored as a truncated percentage
  EXPECT_DOUBLE_EQ(other.mSfxVolume, 0.3);
  EXPECT_EQ(other.mPreferredX, -1);
  EXPECT_EQ(other.mPreferredY, 40);
  EXPECT_TRUE(other.mWaitForVSync);
  // The save marked the last run as ended gracefully. The load is then expected to leave
  // InProgress at 1, so a third load with no save in between reads the last shutdown as not
  // graceful.
  EXPECT_TRUE(other.mLastShutdownWasGraceful);
  EXPECT_EQ(ReadInt(other, "InProgress"), 1);
  TestApp third;
  third.mRegKey = mApp.mRegKey;
  third.LoadSettings();
  EXPECT_FALSE(third.mLastShutdownWasGraceful);  // the run before never saved
}

// A settings file cut short is set aside, and the log says where it went.
TEST_F(DemoFixture, ACutSettingsFileIsReportedOnTheLog) {
  // Saves first so there is a whole settings file to cut; the path written below is the store's
  // file for this key.
  mApp.SaveSettings();
  const std::string path = *platform::settings_file_path(mApp.mRegKey);
  const std::string whole = testing_support::TempDir::read(path);
  mConfig.write("Kestrova17/Petalis2/settings.ini", whole.substr(0, whole.size() / 2));
  testing_support::LogCapture log;
  TestApp other;
  other.mRegKey = mApp.mRegKey;
  other.LoadSettings();
  // The half file must be moved aside under the ".bad" suffix, and the log names that path in
  // single quotes.
  EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
  EXPECT_NE(log.text().find("'" + path + ".bad'"), std::string::npos) << log.text();
}

TEST_F(DemoFixture, ValuesOfAnotherTypeAreIgnoredAndSubKeysAreMade) {
  // A string stored under MusicVolume has the wrong type for the volume, so LoadSettings is
  // expected to keep 0.25.
  ASSERT_TRUE(mApp.WriteRegistryString("MusicVolume", "85"));
  mApp.mMusicVolume = 0.25;
  mApp.LoadSettings();
  EXPECT_DOUBLE_EQ(mApp.mMusicVolume, 0.25);
  // The backslash makes Test3D a section, which is why read_setting finds the value under
  // "Test3D".
  ASSERT_TRUE(mApp.WriteRegistryString("Test3D\\RuntimeError", "device lost"));
  EXPECT_EQ(platform::read_setting("Kestrova17\\Petalis2", "Test3D", "RuntimeError")->bytes,
            "device lost");
  // A value longer than the caller's buffer is not read.
  uint8_t small[4];
  int type = 0;
  int size = 4;
  // "device lost" is 11 bytes and the buffer holds 4, so the read must fail rather than return
  // part of the value.
  EXPECT_FALSE(mApp.ReadRegistryValue("Test3D\\RuntimeError", &type, small, &size));
  // Without a key nothing is read or written.
  TestApp keyless;
  EXPECT_FALSE(keyless.WriteRegistryString("X", "y"));
}

TEST_F(DemoFixture, AFailedWriteReportsFailure) {
  // A plain file named like the key's folder keeps the store from making the folder, so the write
  // reports failure.
  mConfig.write("Kestrova17", "a file where the folder should be");
  EXPECT_FALSE(mApp.WriteRegistryString("DemoJumpTime", "1:30"));
}

TEST_F(DemoFixture, SwitchesOfTheCommandLine) {
  // The quotes keep the space inside the switch, and they are stripped from the stored file name.
  mApp.mCommandLine = "petalis \"-demofile=/tmp/my demos/a.dmo\" -record";
  mApp.ReadCommandLine();
  EXPECT_EQ(mApp.mDemoFileName, "/tmp/my demos/a.dmo");
  EXPECT_TRUE(mApp.mRecording);
  EXPECT_TRUE(mApp.mCommandLineRead);
  // A later -play turns recording off, so the last of the two switches wins.
  mApp.SplitCommandLine("-play -changedir=games -screensaver");
  EXPECT_TRUE(mApp.mPlayingBack);
  EXPECT_FALSE(mApp.mRecording);
  EXPECT_EQ(mApp.mStartFolder, "games");
  EXPECT_TRUE(mApp.mScreenSaverMode);
  // A relative demo file name is placed in the app-data folder.
  mApp.SplitCommandLine("-demofile=rel.dmo");
  EXPECT_EQ(mApp.mDemoFileName, GetAppDataFolder() + "rel.dmo");
}

TEST_F(DemoFixture, AnUnknownSwitchShowsTheBoxAndFails) {
  // The switch error ends the program; TestApp turns the exit into ExitCalled, so FAIL runs only
  // if nothing exits.
  try {
    mApp.SplitCommandLine("-bogus=1");
    FAIL() << "no exit";
  } catch (const ExitCalled& exit) {
    EXPECT_NE(exit.code, 0);
  }
  const auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The box names the switch without its "=1" value.
  EXPECT_EQ(requests[0].text, "Invalid command line parameter: -bogus");
}

TEST_F(DemoFixture, NumberedRecordings) {
  const std::string folder = GetAppDataFolder();
  for (int n : {1, 2, 3}) std::ofstream(folder + "larkapp" + std::to_string(n) + ".dmo") << "x";
  // With larkapp1 to larkapp3 present, -recnum=3 records to the next number, 4, and deletes the
  // oldest, 1, so three recordings are left: 2, 3 and 4.
  mApp.SplitCommandLine("-recnum=3");
  EXPECT_EQ(mApp.mDemoFileName, folder + "larkapp4.dmo");
  EXPECT_FALSE(std::filesystem::exists(folder + "larkapp1.dmo"));
  EXPECT_TRUE(mApp.mRecording);

  std::filesystem::remove(folder + "larkapp2.dmo");
  std::filesystem::remove(folder + "larkapp3.dmo");
  for (int n : {4, 5}) std::ofstream(folder + "larkapp" + std::to_string(n) + ".dmo") << "x";
  // Only larkapp4 and larkapp5 exist now; -playnum=2 is expected to choose larkapp4.
  mApp.SplitCommandLine("-playnum=2");
  EXPECT_EQ(mApp.mDemoFileName, folder + "larkapp4.dmo");

  for (int n : {4, 5}) std::filesystem::remove(folder + "larkapp" + std::to_string(n) + ".dmo");
  // With no numbered files left and no count given, numbering starts again at 1.
  mApp.SplitCommandLine("-recnum");
  EXPECT_EQ(mApp.mDemoFileName, folder + "larkapp1.dmo");
}

// 40 updates have passed since the start, but the 4-bit update delta holds at most 15. So two
// filler records of 15 each (5-bit type 31) come first, and the header record (type 9) carries the
// remaining 10: 15 + 15 + 10 = 40.
TEST_F(DemoFixture, TimingDeltasBridgeLongGapsWithFillers) {
  mApp.mRecording = true;
  mApp.mUpdateCount = 40;
  mApp.RecordDemoHeader(false, 9);
  Buffer& b = mApp.mDemoBuffer;
  for (int filler = 0; filler < 2; ++filler) {
    EXPECT_EQ(b.ReadBits(4, false), 15);
    EXPECT_EQ(b.ReadBits(1, false), 0);
    EXPECT_EQ(b.ReadBits(5, false), 31);
  }
  EXPECT_EQ(b.ReadBits(4, false), 10);
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadBits(5, false), 9);
  EXPECT_TRUE(b.AtEnd());
}

TEST_F(DemoFixture, MouseMovesAreRelativeUpTo31Pixels) {
  mApp.mRecording = true;
  const auto move = [&](int x, int y) {
    mApp.RecordDemoMessage({nullptr, platform::WM_MOUSEMOVE, 0, platform::make_lparam(x, y)});
  };
  move(31, 0);   // relative
  move(63, 31);  // 32 pixels: absolute
  Buffer& b = mApp.mDemoBuffer;
  // Each record opens with a 4-bit update delta, which is skipped here. A 6-bit signed field holds
  // -32 to 31, so a step of 31 fits, while the step of 32 to x=63 falls back to the 12-bit
  // absolute form.
  b.ReadBits(4, false);
  EXPECT_EQ(b.ReadBits(1, false), 1);
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadBits(6, true), 31);
  EXPECT_EQ(b.ReadBits(6, true), 0);
  b.ReadBits(4, false);
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadBits(5, false), 0);
  EXPECT_EQ(b.ReadBits(12, false), 63);
  EXPECT_EQ(b.ReadBits(12, false), 31);
}

// Records every outside read, writes the file, loads it in a second application and replays.
TEST_F(DemoFixture, EveryDataRecordReplays) {
  // Records each kind of outside read: the random seed, a marker, a settings read, a file read
  // that succeeds, one that fails, and a clipboard text.
  mApp.mRecording = true;
  mApp.mRandSeed = 1234;
  mApp.mDemoFileName = mData.file("run.dmo");
  mApp.mDemoMarkerList.emplace_back("level 2", 7);
  const std::string file = mData.write("level.txt", "board data");
  mApp.WriteRegistryString("DemoJumpTime", "0:30");
  mApp.mUpdateCount = 3;
  char jump[16] = {};
  int type = 0;
  int size = sizeof(jump);
  ASSERT_TRUE(
      mApp.ReadRegistryValue("DemoJumpTime", &type, reinterpret_cast<uint8_t*>(jump), &size));
  Buffer read;
  ASSERT_TRUE(mApp.ReadBufferFromFile(file, read));
  EXPECT_FALSE(mApp.ReadBufferFromFile(mData.file("missing.txt"), read));
  std::string pasted = "pasted text";
  mApp.ReplayString(pasted);
  // The update count when the file is written becomes the loaded demo's length, 60.
  mApp.mUpdateCount = 60;
  mApp.WriteDemoFile();

  // The settings and the file change; the replay still sees the recorded ones.
  platform::write_setting("Kestrova17\\Petalis2", "", "DemoJumpTime",
                          platform::SettingValue{1, "9:99"});
  mData.write("level.txt", "changed");
  mData.write("missing.txt", "now here");

  TestApp player;
  player.mRegKey = mApp.mRegKey;
  player.mProductVersion = mApp.mProductVersion;
  player.mPlayingBack = true;
  player.mDemoFileName = mApp.mDemoFileName;
  std::string error;
  ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
  EXPECT_EQ(player.mRandSeed, 1234u);
  EXPECT_EQ(player.mDemoLength, 60);
  ASSERT_EQ(player.mDemoMarkerList.size(), 1u);
  EXPECT_EQ(player.mDemoMarkerList.front(), (std::pair<std::string, int>("level 2", 7)));
  // During playback a write reports success, but the later read still returns the recorded value.
  EXPECT_TRUE(player.WriteRegistryString("DemoJumpTime", "ignored"));
  // The playback reads are made at the recorded update, 3, and in the recorded order.
  player.mUpdateCount = 3;
  char back[16] = {};
  size = sizeof(back);
  ASSERT_TRUE(
      player.ReadRegistryValue("DemoJumpTime", &type, reinterpret_cast<uint8_t*>(back), &size));
  EXPECT_EQ(std::string(back, size), "0:30");
  Buffer replayed;
  ASSERT_TRUE(player.ReadBufferFromFile(file, replayed));
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(replayed.GetDataPtr()), replayed.GetDataLen()),
      "board data");
  // The file now exists, yet the replay repeats the recorded failure.
  EXPECT_FALSE(player.ReadBufferFromFile(mData.file("missing.txt"), replayed));
  std::string live = "live clipboard";
  player.ReplayString(live);
  // The caller's live text is replaced with the recorded clipboard.
  EXPECT_EQ(live, "pasted text");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

// A recording goes to a new file beside the demo file and replaces an older recording of the
// name only once it is whole: a write that fails (a full disk) keeps the older one and is logged,
// and the end of the run says so on the error stream and ends with status 1. A link planted at
// the new file's name is not written through.
TEST_F(DemoFixture, ARecordingReplacesAnOlderOneOnlyOnceWhole) {
  const std::string demo = mData.write("run.dmo", "older recording");
  mApp.mRecording = true;
  mApp.mDemoFileName = demo;
  mApp.mUpdateCount = 5;
  mApp.RecordDemoHeader(false, 9);
  {
    // Writes fail while this object lives, so the write below fails as it would on a full disk.
    const auto full = testing_support::ScopedFileFaults::failing_writes("run.dmo");
    testing_support::LogCapture log;
    EXPECT_FALSE(mApp.WriteDemoFile());
    EXPECT_EQ(testing_support::TempDir::read(demo), "older recording");
    // A failed write must leave neither a partial temp file nor a changed old recording.
    EXPECT_FALSE(std::filesystem::exists(demo + ".tmp"));
    EXPECT_NE(log.text().find("Demo: the recording was not saved to " + demo +
                              ": No space left on device"),
              std::string::npos)
        << log.text();
    testing::internal::CaptureStderr();
    // Finish repeats the failure on stderr and turns it into exit status 1.
    mApp.Finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "test_lark: Demo file not saved: " + demo + ": No space left on device\n");
    EXPECT_EQ(mApp.mExitStatus, 1);
    EXPECT_EQ(testing_support::TempDir::read(demo), "older recording");
  }
  // A link sits at the temp file's name; the write must still succeed without writing through the
  // link into the demo file.
  testing_support::PlantedLink link(demo + ".tmp");
  EXPECT_TRUE(mApp.WriteDemoFile());
  EXPECT_TRUE(link.left_alone(demo));
  TestApp player;
  player.mProductVersion = mApp.mProductVersion;
  player.mPlayingBack = true;
  player.mDemoFileName = demo;
  std::string error;
  EXPECT_TRUE(player.LoadDemoFile(&error)) << error;
  // The length is the update count at writing, 5.
  EXPECT_EQ(player.mDemoLength, 5);
}

TEST_F(DemoFixture, DamagedOrForeignDemosAreRefused) {
  mApp.mRecording = true;
  mApp.mDemoFileName = mData.file("ok.dmo");
  mApp.mUpdateCount = 5;
  mApp.RecordDemoHeader(false, 9);
  mApp.WriteDemoFile();
  const std::string good = testing_support::TempDir::read(mApp.mDemoFileName);

  struct Case {
    std::string bytes;
    std::string error;
  };
  std::string foreign = good;
  // The version string starts at byte 14, so this changes "1.0.7" to "2.0.7".
  foreign[14] = '2';
  std::string hugeMarkers = good;
  // Byte 22 is the highest byte of the marker block's length at 19, which is 14 plus the 5 version
  // bytes. Setting it to 0x7F claims a block far longer than the file.
  hugeMarkers[14 + 5 + 3] = char(0x7F);
  // The marker block of the good file (its length at 19, its count of 0 at 23) replaced.
  const auto withMarkers = [&good](const std::string& block) {
    // Everything up to the length field is kept, and the old 4-byte block (its count of 0 at 23 to
    // 26) is dropped by starting again at 27.
    const uint32_t size = uint32_t(block.size());
    return good.substr(0, 19) + std::string(reinterpret_cast<const char*>(&size), 4) + block +
           good.substr(27);
  };
  // A marker count of 1.
  const std::string one = std::string("\x01\0\0\0", 4);
  // One whole marker: a 2-byte name length of 5, the name, and a 4-byte update of 7, which makes
  // 11 bytes after the count.
  const std::string level = one + std::string("\x05\0level\x07\0\0\0", 11);
  const Case cases[] = {
      {"", "Invalid demo file."},
      {good.substr(0, 3), "Invalid demo file."},
      {std::string("\x78\xEF\xBE\x43", 4) + good.substr(4), "Invalid demo file."},
      {foreign, "This demo file appears to be for '2.0.7'"},
      {good.substr(0, good.size() - 2), "Invalid demo file."},  // no stream left
      {hugeMarkers, "Invalid demo file."},
      // Markers cut by the end of their block: a 12-byte block whose name claims 32,767 bytes,
      // a marker's update, the count itself.
      {withMarkers(one + "\xFF\x7F" + "abcdef"), "Invalid demo file."},
      {withMarkers(level.substr(0, level.size() - 2)), "Invalid demo file."},
      {withMarkers(one.substr(0, 2)), "Invalid demo file."},
  };
  // Every case must fail with its own message, and a fresh player is used each time.
  for (const Case& c : cases) {
    mData.write("bad.dmo", c.bytes);
    TestApp player;
    player.mProductVersion = "1.0.7";
    player.mDemoFileName = mData.file("bad.dmo");
    std::string error;
    EXPECT_FALSE(player.LoadDemoFile(&error));
    EXPECT_EQ(error, c.error);
  }
  {
    // The whole marker loads.
    mData.write("marked.dmo", withMarkers(level));
    TestApp player;
    player.mProductVersion = "1.0.7";
    player.mDemoFileName = mData.file("marked.dmo");
    std::string error;
    ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
    ASSERT_EQ(player.mDemoMarkerList.size(), 1u);
    EXPECT_EQ(player.mDemoMarkerList.front(), std::make_pair(std::string("level"), 7));
  }
  // A missing file gets its own message naming the path.
  TestApp player;
  player.mDemoFileName = mData.file("none.dmo");
  std::string error;
  EXPECT_FALSE(player.LoadDemoFile(&error));
  EXPECT_EQ(error, "Demo file not found: " + player.mDemoFileName);
}

TEST_F(DemoFixture, ARecordedLengthBeyondTheBufferEndsThePlayback) {
  // A settings read whose recorded length exceeds the caller's buffer.
  mApp.mPlayingBack = true;
  Buffer& b = mApp.mDemoBuffer;
  // A hand-built settings-read record: delta 0, flag 0, type 11, and then its fields. The 4000 is
  // the recorded length, far beyond the caller's 8 bytes.
  b.WriteBits(0, 4);
  b.WriteBits(0, 1);
  b.WriteBits(11, 5);
  b.WriteBits(1, 1);
  b.WriteLong(1);
  b.WriteLong(4000);
  for (int i = 0; i < 8; ++i) b.WriteByte('x');
  uint8_t data[8] = {};
  int type = 0;
  int size = 8;
  EXPECT_FALSE(mApp.ReadRegistryValue("DemoJumpTime", &type, data, &size));
  // A refused read leaves the caller's buffer untouched, stops the playback and asks for shutdown
  // with the error box.
  EXPECT_EQ(data[0], 0);
  EXPECT_TRUE(mApp.mPlaybackStopped);
  EXPECT_TRUE(mApp.mShutdownRequested);
  const auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, "Invalid demo file.");

  // A data block cut by the stream's end.
  TestApp other;
  other.mPlayingBack = true;
  Buffer& c = other.mDemoBuffer;
  // A type 18 data block claims 100 bytes, but only one follows.
  c.WriteBits(0, 4);
  c.WriteBits(0, 1);
  c.WriteBits(18, 5);
  c.WriteLong(100);
  c.WriteByte('y');
  Buffer block;
  other.ReplayDataBlock(block);
  EXPECT_EQ(block.GetDataLen(), 0);
  EXPECT_TRUE(other.mPlaybackStopped);
}

TEST_F(DemoFixture, TransferResultsReplayInTheirOrder) {
  struct Case {
    int id;
    int state;
    std::string text;
    std::string replayed;
  };
  const std::vector<Case> cases = {
      {1, 0, "partial", "partial"},
      {1, 2, "not kept", ""},  // the finished state carries no text
      {-7, 255, std::string(40000, 'z'), std::string(32767, 'z')},
  };
  mApp.mRecording = true;
  mApp.mDemoFileName = mData.file("transfers.dmo");
  for (const Case& c : cases) mApp.RecordTransferResult(c.id, c.state, c.text);
  mApp.mUpdateCount = 5;
  mApp.WriteDemoFile();

  TestApp player;
  player.mProductVersion = mApp.mProductVersion;
  player.mPlayingBack = true;
  player.mDemoFileName = mApp.mDemoFileName;
  std::string error;
  ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
  for (const Case& c : cases) {
    int id = 0;
    int state = 0;
    std::string text = "live";
    ASSERT_TRUE(player.ReplayTransferResult(&id, &state, &text));
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(text, c.replayed);
  }
  EXPECT_TRUE(platform::headless_message_box().requests().empty());

  // A result whose text the stream's end cuts ends the playback.
  TestApp cut;
  cut.mPlayingBack = true;
  Buffer& b = cut.mDemoBuffer;
  // A type 17 transfer record whose text the stream's end cuts short.
  b.WriteBits(0, 4);
  b.WriteBits(0, 1);
  b.WriteBits(17, 5);
  b.WriteLong(3);
  b.WriteByte(1);
  b.WriteByte(50);
  b.WriteByte(0);
  b.WriteByte('t');
  int id = 0;
  int state = 0;
  std::string text = "live";
  EXPECT_FALSE(cut.ReplayTransferResult(&id, &state, &text));
  // A failed replay leaves the caller's text as it was.
  EXPECT_EQ(text, "live");
  EXPECT_TRUE(cut.mPlaybackStopped);
}

TEST_F(DemoFixture, PlaybackKeys) {
  // At 10 ms an update, one second is 100 updates.
  mApp.mDemoLength = 100000;
  mApp.mFrameTime = 10;
  mApp.mUpdateCount = 50;
  struct Case {
    int key;
    int target;
  };
  // Each digit key jumps back from the end: '4' by 120 s (12000 updates, giving 88000), '5' by 90
  // s, '6' by 60 s, '7' by 30 s, '8' by 10 s and '9' by 5 s. '0' jumps to the end itself, and 'n'
  // steps one update past 50, to 51.
  const Case jumps[] = {{'0', 100000}, {'4', 88000}, {'5', 91000}, {'6', 94000},
                        {'7', 97000},  {'8', 99000}, {'9', 99500}, {'n', 51}};
  for (const Case& c : jumps) {
    mApp.ProcessDemoKey(c.key);
    EXPECT_EQ(mApp.mDemoJumpTarget, c.target) << char(c.key);
  }
  EXPECT_TRUE(mApp.mStepping);
  // '+' multiplies the speed by 1.5 and '-' divides by 1.5, so two '-' from 1.5 give 1/1.5; '='
  // sets it back to 1.
  mApp.ProcessDemoKey('+');
  EXPECT_DOUBLE_EQ(mApp.mUpdateMultiplier, 1.5);
  mApp.ProcessDemoKey('-');
  mApp.ProcessDemoKey('-');
  EXPECT_DOUBLE_EQ(mApp.mUpdateMultiplier, 1.0 / 1.5);
  mApp.ProcessDemoKey('=');
  EXPECT_DOUBLE_EQ(mApp.mUpdateMultiplier, 1.0);
  mApp.ProcessDemoKey('M');
  EXPECT_TRUE(mApp.mFastForwardToEnd);
  const bool paused = mApp.mPaused;
  // 'p' toggles the pause whatever its state, so only a change is checked.
  mApp.ProcessDemoKey('p');
  EXPECT_NE(mApp.mPaused, paused);
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

using platform::VK_CONTROL;
using platform::VK_MENU;
using platform::VK_SHIFT;

class DeveloperKeys : public lark_test::AppFixture {
 protected:
  DeveloperKeys() { platform::set_config_folder(mConfig.path().string()); }
  ~DeveloperKeys() override { platform::set_config_folder(""); }
  // Presses a key with the given modifiers held, through the window's queue.
  void Press(lark_test::TestApp& app, int key, std::initializer_list<int> held = {}) {
    platform::Window* w = app.mMainWindow.get();
    for (int k : held) app.WindowProc(w, platform::WM_KEYDOWN, uintptr_t(k), 1);
    app.WindowProc(w, platform::WM_KEYDOWN, uintptr_t(key), 1);
    app.WindowProc(w, platform::WM_KEYUP, uintptr_t(key), 1);
    for (int k : held) app.WindowProc(w, platform::WM_KEYUP, uintptr_t(k), 1);
    app.ReplayDeferredMessages(false);
  }
  testing_support::TempDir mConfig;
};

// Ctrl+Alt+D switches the developer keys, with the system's sound, only where the setting allows.
TEST_F(DeveloperKeys, CtrlAltDWorksOnlyWithTheDeveloperSetting) {
  // A null audio device lets sounds play and finish without sound hardware.
  platform::ScopedAudioDeviceKind audio(platform::AudioDeviceKind::null);
  const std::string sound =
      mConfig.write("menu.wav", testing_support::WavFile(std::string(400, '\x80'), 1, 22050, 8));
  for (const bool allowed : {false, true}) {
    lark_test::TestApp app;
    app.mRegKey = "Kestrova17\\DevKeys";
    app.mDeveloperKeysSound = sound;
    if (allowed) {
      // The DeveloperKeys setting goes into the store before Init, so it is there when the app
      // starts.
      const uint8_t one[4] = {1, 0, 0, 0};
      ASSERT_TRUE(app.WriteRegistryValue("DeveloperKeys", 4, one, 4));
    }
    app.Init();
    Press(app, 'D', {VK_CONTROL, VK_MENU});
    EXPECT_EQ(app.mDebugKeysEnabled, allowed);
    EXPECT_EQ(platform::playing_sound_files(), allowed ? 1u : 0u);
    // Rendering 1000 frames plays the short sound through, so nothing is left playing.
    if (const auto device = platform::AudioDevice::open()) device->mixer().render(1000);
    EXPECT_EQ(platform::playing_sound_files(), 0u);
    // F10 changes the step mode only once the developer keys are on.
    Press(app, 0x79);  // F10
    EXPECT_EQ(app.mStepMode, allowed ? 1 : 0);
  }
}

TEST_F(DeveloperKeys, StepSlowMotionOverlayAndProfiler) {
  lark_test::TestApp app;
  app.Init();
  app.mDebugKeysEnabled = true;
  Press(app, 0x79);
  EXPECT_EQ(app.mStepMode, 1);
  Press(app, 0x79, {VK_SHIFT});
  EXPECT_EQ(app.mStepMode, 0);
  // Ctrl+F10 toggles slow motion: 0.25 the first time, 1.0 the second.
  Press(app, 0x79, {VK_CONTROL});
  EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 0.25);
  Press(app, 0x79, {VK_CONTROL});
  EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0);

  // Shift+F3 twice shows the mouse position, a third time the statistics again.
  const int modes[] = {1, 0, 1};
  for (int mode : modes) {
    Press(app, 0x72, {VK_SHIFT});
    EXPECT_EQ(app.mInfoMode, mode);
    EXPECT_TRUE(app.mShowInfoOverlay);
  }
  Press(app, 0x72);
  EXPECT_FALSE(app.mShowInfoOverlay);
  Press(app, platform::VK_F5);
  EXPECT_TRUE(app.mWireframe);

  // Earlier boxes are cleared so the single request counted below is the profiler's report.
  platform::headless_message_box().clear();
  Press(app, 0x71);  // F2 starts the profiler...
  EXPECT_TRUE(Profiler::IsActive());
  // The fake clock moves exactly 40 ms between start and stop, which the report shows as "40.00".
  mClock.advance_ms(40);
  Press(app, 0x71);  // ...and stops it with its report
  EXPECT_FALSE(Profiler::IsActive());
  const auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].caption, "Perf Results");
  // An rfind starting at position 0 can only match at the front, so this checks the text's start.
  EXPECT_EQ(requests[0].text.rfind("Total Time: 40.00\n", 0), 0u) << requests[0].text;
}

}  // namespace
}  // namespace Lark
