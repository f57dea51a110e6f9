// The crash handler: the exception names, the report built from a synthetic crash, the state
// file, and a real crash in a child process handed over to a fresh process of this program.
#include "lark/CrashHandler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "lark/CrashReportWindows.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

using testing_support::TempDir;

TEST(CrashHandler, ExceptionNamesByCode) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  const Case cases[] = {{0xC0000005, "Access Violation"},
                        {0x00000000, "Wait 0"},
                        {0xC0000094, "Integer Divide by Zero"},
                        {0xC000013A, "Ctrl+C Exit"},
                        {0x80000003, "Breakpoint"},
                        {0xC0000007, nullptr},
                        {0xE0000006, nullptr}};
  for (const Case& c : cases) {
    const char* name = CrashHandler::ExceptionName(c.code);
    EXPECT_STREQ(name, c.name) << std::hex << c.code;
  }
  EXPECT_EQ(CrashHandler::StripFolder("/a/b\\c.exe"), "c.exe");
  EXPECT_EQ(CrashHandler::StripFolder("plain"), "plain");
  EXPECT_EQ(CrashHandler::StripFolder("dir/"), "");
}

// A crash of three frames with fake symbols: the first in a known function with a source line,
// the second unknown, the third named without a line.
CrashInfo SyntheticCrash(int signal, int code) {
  CrashInfo info;
  platform::CrashState& s = info.mState;
  s.signal = signal;
  s.code = code;
  s.address = 0x10;
  s.thread = 0x2A;
  s.frame_count = 3;
  s.frames[0] = reinterpret_cast<void*>(uintptr_t(0x401000));
  s.frames[1] = reinterpret_cast<void*>(uintptr_t(0x500011));
  s.frames[2] = reinterpret_cast<void*>(uintptr_t(0x402021));
  s.register_count = 18;
  for (int i = 0; i < 18; ++i) s.registers[i] = uint64_t(i) << 8;
  info.mHasApp = true;
  info.mAppText = "Product: Petalis2\r\nVersion: 1.003\r\n";
  return info;
}

platform::CodeSymbol FakeSymbol(uint64_t address) {
  platform::CodeSymbol s;
  s.found = true;
  s.module = "/games/petalis";
  s.section = 14;
  s.section_offset = address - 0x400000;
  if (address >= 0x401000 && address < 0x401100) {
    s.function = "board::crash_here()";
    s.offset = address - 0x401000;
    s.file = "/src/board.cpp";
    s.line = 42;
  } else if (address >= 0x402000 && address < 0x402100) {
    s.function = "main";
    s.offset = address - 0x402000;
  } else {
    s.module = "/lib/libc.so.6";
    s.section = 0;
  }
  return s;
}

TEST(CrashHandler, TheReportOfASyntheticCrash) {
  const CrashReportText report =
      CrashHandler::BuildReport(SyntheticCrash(SIGSEGV, 1), FakeSymbol, "Linux 6.1 x86_64");
  EXPECT_EQ(report.mTitle, "Exception at 000E:0000000000001000");
  const std::string& t = report.mText;
  EXPECT_EQ(t.rfind("Exception: Access Violation (code 0xc0000005) at address "
                    "0000000000401000 in thread 2A\r\n",
                    0),
            0u)
      << t;
  const char* lines[] = {
      "Signal: SIGSEGV (11), code 1, fault address 0000000000000010\r\n",
      "Module: petalis\r\nLogical Address: 000E:0000000000001000\r\n\r\n",
      "Call Stack:\r\n0000000000401000 board::crash_here()+0x0\r\n    /src/board.cpp line 42\r\n",
      "0000000000500011 0000:0000000000100010 libc.so.6\r\n",
      "0000000000402021 main+0x21\r\n\r\n",
      "R8:0000000000000000 R9:0000000000000100 R10:0000000000000200 R11:0000000000000300\r\n",
      "RIP:0000000000001000 Flags:0000000000001100\r\n\r\n",
      "System: Linux 6.1 x86_64\r\n\r\nProduct: Petalis2\r\nVersion: 1.003\r\n"};
  for (const char* line : lines) EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  // Every line ends with one CR-LF; no CR stands alone or doubled.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      ASSERT_LT(i + 1, t.size());
      EXPECT_EQ(t[i + 1], '\n') << i;
    }
    if (t[i] == '\n') {
      EXPECT_EQ(t[i - 1], '\r') << i;
    }
  }
  // A signal that has no exception code of its own.
  const CrashReportText other =
      CrashHandler::BuildReport(SyntheticCrash(SIGABRT, 0), FakeSymbol, "x");
  EXPECT_EQ(other.mText.rfind("Unknown exception: (code 0xe0000006) at address", 0), 0u);
}

TEST(CrashHandler, StateFilesAreCheckedBeforeUse) {
  TempDir dir;
  const std::string path = dir.file("state");
  CrashInfo info;
  EXPECT_FALSE(CrashHandler::ReadState(dir.file("missing"), &info));
  dir.write("state", "LARKCRSH short");
  EXPECT_FALSE(CrashHandler::ReadState(path, &info));
  // The crash state alone (the application's part did not come): read, without the part.
  platform::CrashState state;
  state.signal = SIGSEGV;
  state.frame_count = 1;
  std::string bytes = "LARKCRSH";
  bytes.append(reinterpret_cast<const char*>(&state), sizeof state);
  bytes.append(4, '\0');
  dir.write("state", bytes);
  ASSERT_TRUE(CrashHandler::ReadState(path, &info));
  EXPECT_EQ(info.mState.signal, SIGSEGV);
  EXPECT_FALSE(info.mHasApp);
  // A frame count out of range is damage.
  state.frame_count = platform::kMaxCrashFrames + 1;
  bytes = "LARKCRSH";
  bytes.append(reinterpret_cast<const char*>(&state), sizeof state);
  bytes.append(4, '\0');
  dir.write("state", bytes);
  EXPECT_FALSE(CrashHandler::ReadState(path, &info));
}

// crash.txt goes into the crashed program's folder of crash reports, taken from the state file
// only when it lies inside the user's state folder; otherwise into the working folder.
TEST(CrashHandler, CrashTextGoesOnlyIntoTheStateFolder) {
  TempDir dir;
  const char* previous = std::getenv("XDG_STATE_HOME");
  const std::string kept = previous ? previous : "";
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  const std::string state = dir.path().string();
  struct Case {
    std::string folder;
    std::string path;
  };
  const Case cases[] = {
      {"", "crash.txt"},
      {"/etc", "crash.txt"},
      {state, "crash.txt"},
      {state + "/../elsewhere", "crash.txt"},
      {state + "/A/../../elsewhere", "crash.txt"},
      {state + "-other/A", "crash.txt"},
      {state + "/Studio/Game", state + "/Studio/Game/crash.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(CrashHandler::CrashFilePath(c.folder), c.path);
  }
  EXPECT_TRUE(platform::path_exists(state + "/Studio/Game"));
  EXPECT_FALSE(platform::path_exists(state + "/elsewhere"));
  if (previous)
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
}

// The windows of the fresh process in this test: the report is read and closed at once.
class CloseAtOnce : public CrashReportWindows {
 public:
  int ErrorWindow(const std::string&, const std::string&, bool) override { return kCloseNow; }
  int DetailsWindow(const std::string&, std::string*, bool*) override { return kAbort; }
  int ProgressWindow(const std::string&) override { return kAbort; }
  int FailedBox() override { return kCancel; }
};

// Run only as the fresh process of the crash below (its command line names this test).
TEST(CrashHandlerReport, DISABLED_FreshProcess) {
  std::string state;
  for (const std::string& argument : ::testing::internal::GetArgvs())
    if (argument.rfind("-crashreport=", 0) == 0) state = argument.substr(13);
  ASSERT_FALSE(state.empty());
  CloseAtOnce windows;
  const int status = CrashHandler::RunReport(state, windows);
  std::ofstream("report.done") << status;
}

[[gnu::noinline]] void CrashHere() {
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
  asm volatile("");
}

class CrashHandlerChild : public lark_test::AppFixture {};

TEST_F(CrashHandlerChild, ACrashWritesCrashTxtInAFreshProcessAndClosesTheDemo) {
  TempDir work;
  const std::string demo = work.file("crash.dmo");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(work.path().c_str()) != 0) _exit(98);
    // crash.txt goes to the program's folder of crash reports, under the user's state folder.
    setenv("XDG_STATE_HOME", work.path().c_str(), 1);
    if (!platform::set_crash_subfolder("Studio/Game")) _exit(96);
    lark_test::TestApp app;
    app.mRecording = true;
    app.mDemoFileName = demo;
    app.RecordDemoHeader(false, 9);
    app.mUpdateCount = 3;
    CrashHandler::SetHandover({platform::program_path(),
                               "--gtest_filter=CrashHandlerReport.DISABLED_FreshProcess",
                               "--gtest_also_run_disabled_tests"});
    if (!CrashHandler::Install()) _exit(97);
    CrashHere();
    _exit(99);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  }

  // The fresh process runs on its own; it has a minute (the names come from a large program).
  const std::string done = work.file("report.done");
  for (int i = 0; i < 600 && !platform::path_exists(done); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(platform::path_exists(done)) << "the fresh process wrote no report";
  EXPECT_EQ(TempDir::read(done), "0");
  EXPECT_FALSE(platform::path_exists(work.file("crash.txt")));
  const std::string report = TempDir::read(work.file("Studio/Game/crash.txt"));
  EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u)
      << report;
  EXPECT_NE(report.find("CrashHere()+0x"), std::string::npos) << report;
  EXPECT_NE(report.find("CrashHandler_test.cpp line "), std::string::npos) << report;
  EXPECT_EQ(report.find("\r\r"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");

  // The demo was closed with its end record and saved.
  lark_test::TestApp player;
  player.mPlayingBack = true;
  player.mDemoFileName = demo;
  std::string error;
  ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
  player.ReadDemoRecordHeader();
  EXPECT_EQ(player.mDemoCmdNum, 9);
  player.mDemoNeedsCommand = true;
  player.mUpdateCount = 3;
  EXPECT_TRUE(player.ReadDemoRecordHeader());
  EXPECT_FALSE(player.mDemoIsShortCmd);
  EXPECT_EQ(player.mDemoCmdNum, 31);
}

}  // namespace
}  // namespace Lark
