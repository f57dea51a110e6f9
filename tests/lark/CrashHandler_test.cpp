// The crash handler: the exception names, the report built from a synthetic crash, the state
// file, and a real crash in a child process handed over to a fresh process of this program.
#include "lark/CrashHandler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "lark/CrashReportWindows.h"
#include "platform/Clipboard.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "support/platform/PlantedLink.h"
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

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : mName(name) {
    const char* outer = std::getenv(name);
    mHad = outer != nullptr;
    if (mHad) mKept = outer;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (mHad)
      setenv(mName, mKept.c_str(), 1);
    else
      unsetenv(mName);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* mName;
  bool mHad = false;
  std::string mKept;
};

// crash.txt goes into the crashed program's folder of crash reports, taken from the state file
// only when it lies inside the user's state folder; otherwise into this program's own folder of
// crash reports, never into the working folder.
TEST(CrashHandler, CrashTextGoesOnlyIntoTheStateFolder) {
  TempDir dir;
  const ScopedVariable stateHome("XDG_STATE_HOME", dir.path().string());
  const std::string state = dir.path().string();
  const std::string own = platform::crash_folder() + "/crash.txt";
  ASSERT_EQ(own.rfind(state + "/", 0), 0u) << own;
  struct Case {
    std::string folder;
    std::string path;
  };
  const Case cases[] = {
      {"", own},
      {"/etc", own},
      {state, own},
      {state + "/../elsewhere", own},
      {state + "/A/../../elsewhere", own},
      {state + "-other/A", own},
      {state + "/Studio/Game", state + "/Studio/Game/crash.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(CrashHandler::CrashFilePath(c.folder), c.path);
  }
  EXPECT_TRUE(platform::path_exists(state + "/Studio/Game"));
  EXPECT_FALSE(platform::path_exists(state + "/elsewhere"));
  EXPECT_FALSE(platform::path_exists("crash.txt"));
  // A state folder where no folder can be made: no file at all.
  const std::string file = dir.write("plain", "x");
  const ScopedVariable blocked("XDG_STATE_HOME", file);
  EXPECT_EQ(CrashHandler::CrashFilePath(file + "/Studio/Game"), "");
}

// crash.txt replaces an older report whole, and never through a link planted under its name or
// its temporary file's.
TEST(CrashHandler, TheCrashFileIsNotWrittenThroughAPlantedLink) {
  TempDir dir;
  const std::string path = dir.write("crash.txt", "an older report\r\n");
  for (const std::string& planted : {path, path + ".tmp"}) {
    SCOPED_TRACE(planted);
    std::filesystem::remove(path);
    testing_support::PlantedLink link(planted);
    EXPECT_TRUE(CrashHandler::WriteCrashFile(path, "Exception: Access Violation"));
    EXPECT_EQ(TempDir::read(path), "Exception: Access Violation\r\n");
    EXPECT_TRUE(link.left_alone(path));
  }
}

// The bytes of a state file: the crash state of a SIGSEGV, no modules, no application's part.
std::string StateBytes() {
  platform::CrashState state;
  state.signal = SIGSEGV;
  state.frame_count = 1;
  std::string bytes = "LARKCRSH";
  bytes.append(reinterpret_cast<const char*>(&state), sizeof state);
  bytes.append(4, '\0');
  return bytes;
}

// The same with the application's part: its crash text, no attachment, the product.
std::string StateBytesWithApp(const std::string& appText) {
  std::string bytes = StateBytes();
  const auto put = [&bytes](const std::string& text) {
    const uint32_t size = uint32_t(text.size());
    bytes.append(reinterpret_cast<const char*>(&size), 4);
    bytes += text;
  };
  bytes += "APP1";
  put(appText);
  bytes += '\0';
  put("");
  put("Petalis2");
  put("1.003");
  put("");
  bytes.append(4, '\0');
  return bytes;
}

// The windows of the fresh process in this test: the report is read and closed at once.
class CloseAtOnce : public CrashReportWindows {
 public:
  int ErrorWindow(const std::string&, const std::string&, const std::string& crashFile,
                  bool) override {
    mCrashFile = crashFile;
    return kCloseNow;
  }
  std::string mCrashFile;
  int DetailsWindow(const std::string&, std::string*, bool*) override { return kAbort; }
  int ProgressWindow(const std::string&) override { return kAbort; }
  int FailedBox() override { return kCancel; }
  // A clipboard that records what it is given.
  void CopyToClipboard(const std::string& text) override { mCopied.push_back(text); }
  std::vector<std::string> mCopied;
};

// The report takes only a crash state inside the folder of crash states (the private runtime
// folder here), and removes only that; any other file named on its command line is refused with
// a line on the standard error stream and left as it was.
TEST(CrashHandlerReport, OnlyACrashStateOfItsOwnFolderIsTakenAndRemoved) {
  TempDir runtime;
  TempDir elsewhere;
  TempDir stateHome;
  const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
  const ScopedVariable stateDir("XDG_STATE_HOME", stateHome.path().string());
  ASSERT_EQ(platform::crash_state_folder(), runtime.path().string());
  const std::string notes = elsewhere.write("notes.txt", "my notes");
  const std::string foreign = elsewhere.write("petalis-crash-7.state", StateBytes());
  ASSERT_EQ(symlink(foreign.c_str(), runtime.file("link-crash-8.state").c_str()), 0);
  runtime.write("damaged-crash-9.state", "LARKCRSH cut");
  runtime.write("own-crash-10.state", StateBytes());
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {notes, 1},
      {foreign, 1},
      {runtime.file("link-crash-8.state"), 1},
      {runtime.file("damaged-crash-9.state"), 1},
      {runtime.file("missing-crash-11.state"), 1},
      {runtime.path().string() + "/../" + runtime.path().filename().string() +
           "/own-crash-10.state",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = TempDir::read(c.path);
    CloseAtOnce windows;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CrashHandler::RunReport(c.path, windows), c.status);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.status != 0) {
      EXPECT_EQ(errors, "test_lark: -crashreport: " + c.path +
                            " is not a crash state of this program; left alone\n");
      EXPECT_EQ(TempDir::read(c.path), before);
    } else {
      EXPECT_EQ(errors, "");
      EXPECT_FALSE(platform::path_exists(c.path));
      EXPECT_EQ(windows.mCrashFile, platform::crash_folder() + "/crash.txt");
      EXPECT_EQ(TempDir::read(windows.mCrashFile).rfind("Exception: Access Violation", 0), 0u);
    }
  }
  EXPECT_EQ(TempDir::read(notes), "my notes");
  EXPECT_EQ(TempDir::read(foreign), StateBytes());
}

// The report goes on the clipboard once, as crash.txt holds it, when the crashed program's
// application sent its part; without that part nothing is copied.
TEST(CrashHandlerReport, TheReportGoesOnTheClipboardWhenTheApplicationSentItsPart) {
  TempDir runtime;
  TempDir stateHome;
  const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
  const ScopedVariable stateDir("XDG_STATE_HOME", stateHome.path().string());
  struct Case {
    std::string state;
    bool copied;
  };
  const Case cases[] = {
      {StateBytes(), false},
      {StateBytesWithApp("Product: Petalis2\r\nVersion: 1.003\r\n"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied);
    CloseAtOnce windows;
    EXPECT_EQ(CrashHandler::RunReport(runtime.write("petalis-crash-20.state", c.state), windows),
              0);
    const std::string written = TempDir::read(windows.mCrashFile);
    if (!c.copied) {
      EXPECT_TRUE(windows.mCopied.empty());
      continue;
    }
    ASSERT_EQ(windows.mCopied.size(), 1u);
    EXPECT_EQ(windows.mCopied[0] + "\r\n", written);
    EXPECT_NE(windows.mCopied[0].find("Product: Petalis2\r\nVersion: 1.003\r\n"),
              std::string::npos);
  }
}

// Without a window system (the dummy driver is none) the report process writes crash.txt, says
// where on the standard error stream and ends, instead of waiting on a window no one sees; the
// clipboard, which it has none of, is left alone.
TEST(CrashHandlerReport, WithoutAWindowSystemTheReportIsWrittenAndNamed) {
  TempDir runtime;
  TempDir stateHome;
  const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
  const ScopedVariable stateDir("XDG_STATE_HOME", stateHome.path().string());
  const std::string state = runtime.write("petalis-crash-12.state", StateBytesWithApp("App"));
  platform::set_clipboard_text("the player's own text");
  testing::internal::CaptureStderr();
  EXPECT_EQ(CrashHandler::RunReportProcess(state), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string crashFile = platform::crash_folder() + "/crash.txt";
  EXPECT_EQ(errors, "test_lark: crash report written to " + crashFile + "\n");
  EXPECT_EQ(TempDir::read(crashFile).rfind("Exception: Access Violation", 0), 0u);
  EXPECT_FALSE(platform::path_exists(state));
  EXPECT_EQ(platform::clipboard_text(), "the player's own text") << "no window system, no copy";
  // A refused state writes nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CrashHandler::RunReportProcess(runtime.write("notes.txt", "x")), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("left alone"), std::string::npos);
  EXPECT_EQ(TempDir::read(runtime.file("notes.txt")), "x");
}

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
  TempDir runtime;
  const std::string demo = work.file("crash.dmo");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(work.path().c_str()) != 0) _exit(98);
    // crash.txt goes to the program's folder of crash reports, under the user's state folder;
    // the state file to the private runtime folder.
    setenv("XDG_STATE_HOME", work.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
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
  // The state went through the private folder, and the report removed it.
  EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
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

// A link planted under the state file's name after start-up is not written through: the crash
// leaves its target as it was.
TEST_F(CrashHandlerChild, ALinkPlantedAsTheStateFileIsNotWrittenThrough) {
  TempDir runtime;
  TempDir elsewhere;
  const std::string target = elsewhere.write("precious.txt", "precious");
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    if (!CrashHandler::Install()) _exit(97);
    CrashHandler::SetHandover({});  // no fresh process
    if (CrashHandler::StatePath().rfind(runtime.path().string() + "/", 0) != 0) _exit(96);
    if (symlink(target.c_str(), CrashHandler::StatePath().c_str()) != 0) _exit(95);
    CrashHere();
    _exit(99);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(TempDir::read(target), "precious");
}

}  // namespace
}  // namespace Lark
