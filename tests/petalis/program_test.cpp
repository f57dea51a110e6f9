// The program itself over a small data set: a second copy wakes the first and leaves, the end of
// the session (SIGTERM) ends the first cleanly, without its data it ends at once with a failure
// status, and what a newcomer meets first: the switches, the messages on the standard error
// stream, a run without a window system, a quiet terminal and a crash report. The termination
// signals at every moment of the start-up and during the fatal error box, a demo recorded up to a
// SIGTERM, the crash report's window on a real X server and a start without a runtime folder on
// an X server of its own are suites of their own (they run beside the others).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lark/data/pak_fixture.h"
#include "platform/GpuDevice.h"
#include "support/petalis/StartUpFiles.h"
#include "support/platform/FileStates.h"
#include "support/platform/TempDir.h"

// Last: its names (Window, Display, Success, ...) are macros and plain words.
#include <X11/Xlib.h>

namespace {

// Whether the game's data set is built beside the program (main.pak), so a run can go on past
// its start-up.
#ifdef PETALIS_DATASET_DIR
constexpr bool kWithDataSet = true;
#else
constexpr bool kWithDataSet = false;
#endif

class Program {
 public:
  // The game's data lies in `folder` (the program's -changedir switch; none: the game's own data
  // set beside the program). videoDriver: the SDL
  // video driver; none leaves it to SDL (and leaves out DISPLAY and WAYLAND_DISPLAY, as on a
  // machine without a window system). The standard output and error streams go to files in the
  // data folder.
  // `user`, when given, replaces the user's folders of the environment (HOME, the XDG folders
  // and TMPDIR, which otherwise all lie in `data` and `runtime`). With `errorsToClosedPipe` the
  // standard error stream is a pipe whose reader has gone (Errors() is then empty).
  Program(const std::string& runtime, const std::string& data, const std::string& folder,
          const std::optional<std::string>& videoDriver = std::string("dummy"),
          const std::vector<std::string>& arguments = {}, const std::string& audioDriver = "dummy",
          const std::optional<std::vector<std::string>>& user = std::nullopt,
          const std::vector<std::string>& moreEnvironment = {}, bool errorsToClosedPipe = false)
      : out_(data + "/stdout.txt"), err_(data + "/stderr.txt") {
    std::vector<std::string> env = moreEnvironment;
    env.push_back("SDL_AUDIODRIVER=" + audioDriver);
    const std::vector<std::string> folders = user.value_or(std::vector<std::string>{
        "XDG_RUNTIME_DIR=" + runtime, "XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + data,
        "XDG_STATE_HOME=" + data + "/state", "TMPDIR=" + data, "HOME=" + data});
    env.insert(env.end(), folders.begin(), folders.end());
    if (videoDriver) env.push_back("SDL_VIDEODRIVER=" + *videoDriver);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "PATH"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = PETALIS_PROGRAM;
    std::vector<std::string> args;
    if (!folder.empty()) args.push_back("-changedir=" + folder);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int pipeEnds[2] = {-1, -1};
    if (errorsToClosedPipe && pipe2(pipeEnds, O_CLOEXEC) == 0) {
      close(pipeEnds[0]);
      posix_spawn_file_actions_adddup2(&files, pipeEnds[1], 2);
    } else {
      posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // The program starts with the termination signals and SIGPIPE at their defaults, however
    // this test was started (a background job ignores SIGINT), and none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    started_ =
        posix_spawn(&pid_, program.c_str(), &files, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  }
  ~Program() {
    if (started_ && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return started_; }
  // The exit status (128 + the signal for a process ended by one), or -1 when it has not ended
  // within the time.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Signal(int signal) { kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  // Whether the process handles the signal by now (its table of caught signals says so).
  bool Catches(int signal) const {
    const std::string status =
        testing_support::TempDir::read("/proc/" + std::to_string(pid_) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
    return (caught >> (signal - 1)) & 1;
  }
  std::string Output() const { return testing_support::TempDir::read(out_); }
  std::string Errors() const { return testing_support::TempDir::read(err_); }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::string out_;
  std::string err_;
};

TEST(Program, SecondCopyLeavesAtOnceAndTheFirstEndsCleanlyOnSigterm) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  Program first(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(first.started());
  // The first copy listens once its start-up has taken the lock.
  const std::string socket = runtime.file("Petalis2Mutex.sock");
  for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(socket));

  Program second(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 0);
  // The first copy goes on running its loop.
  EXPECT_EQ(first.Wait(std::chrono::milliseconds(200)), -1);

  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(std::chrono::seconds(20)), 0) << first.Errors();
  EXPECT_FALSE(std::filesystem::exists(socket));
}

// The user's folders of a start (as Program sets them when it is not told otherwise): all in
// `data`, but for the runtime folder. A second start on the same data passes them, so that its
// own output goes to another folder.
std::vector<std::string> UserFolders(const std::string& runtime, const std::string& data) {
  return {"XDG_RUNTIME_DIR=" + runtime,        "XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + data,
          "XDG_STATE_HOME=" + data + "/state", "TMPDIR=" + data,        "HOME=" + data};
}

// Waits for the single-instance socket of a start in the runtime folder: the start-up has gone
// past its settings.
bool Listens(const testing_support::TempDir& runtime) {
  const std::string socket = runtime.file("Petalis2Mutex.sock");
  for (int i = 0; i < 2000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(socket);
}

// Waits until a game started with the runtime folder has come up, then holds it still, so that
// every write seen in its data folder from then on is another start's. `before` is that folder's
// files as they were then.
testing::AssertionResult HoldStillOnceUp(Program& game, const testing_support::TempDir& runtime,
                                         const testing_support::TempDir& data,
                                         testing_support::FileStates* before) {
  if (!Listens(runtime)) return testing::AssertionFailure() << "never came up: " << game.Errors();
  game.Signal(SIGSTOP);
  *before = testing_support::files_under(data.path());
  return testing::AssertionSuccess();
}

// Lets a held game go on and ends it as a desktop would (SIGTERM): its exit status.
int ResumeAndEnd(Program& game) {
  game.Signal(SIGCONT);
  game.Signal(SIGTERM);
  return game.Wait(std::chrono::seconds(30));
}

// A second start hands over to the first and leaves before it has written anything: the
// settings and the user configuration it would have read and written back stay as the first
// copy left them. (The first copy is held still meanwhile, so that every write seen is the
// second's.)
TEST(Program, ASecondStartHandsOverAndLeavesEveryFileAsItWas) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir secondOutput;
  Program first(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(first.started());
  testing_support::FileStates before;
  ASSERT_TRUE(HoldStillOnceUp(first, runtime, data, &before));
  ASSERT_EQ(before.count(data.file("Kestrova17/Petalis2/settings.ini")), 1u);
  ASSERT_EQ(before.count(data.file("Kestrova17/Petalis2/config/config_user.cfg.xml")), 1u);

  Program second(runtime.path().string(), secondOutput.path().string(), "", std::string("dummy"),
                 {}, "dummy", UserFolders(runtime.path().string(), data.path().string()));
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(second.Errors(), "");
  EXPECT_EQ(testing_support::written_since(before, data.path()), std::vector<std::string>{});

  EXPECT_EQ(ResumeAndEnd(first), 0) << first.Errors();
}

// Two starts that cannot see each other's single-instance lock (each its own runtime folder) on
// one user's data: the player data has a lock of its own, so the second says so in one line
// and leaves with status 1, having written nothing, and the first plays on and saves its
// progress alone. Once the first has ended the data is free for the next start.
TEST(Program, AStartOnPlayerDataInUseSaysSoAndLeavesItAsItWas) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir otherRuntime;
  testing_support::TempDir data;
  testing_support::TempDir secondOutput;
  const std::vector<std::string> otherFolders =
      UserFolders(otherRuntime.path().string(), data.path().string());
  Program first(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(first.started());
  testing_support::FileStates before;
  ASSERT_TRUE(HoldStillOnceUp(first, runtime, data, &before));
  EXPECT_EQ(before.count(data.file("Kestrova17/Petalis2/settings.ini")), 1u);
  {
    Program second(otherRuntime.path().string(), secondOutput.path().string(), "",
                   std::string("dummy"), {}, "dummy", otherFolders);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 1);
    EXPECT_EQ(second.Errors(),
              "petalis: cannot start: another copy of the program is using the player data in " +
                  data.file("Kestrova17/Petalis2") + "\n");
    EXPECT_EQ(second.Output(), "");
    EXPECT_EQ(testing_support::written_since(before, data.path()), std::vector<std::string>{});
  }
  first.Signal(SIGCONT);
  // The first copy goes on running its loop, and ends as always, saving what it holds.
  EXPECT_EQ(first.Wait(std::chrono::milliseconds(300)), -1);
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(std::chrono::seconds(20)), 0) << first.Errors();
  const std::string settings =
      testing_support::TempDir::read(data.file("Kestrova17/Petalis2/settings.ini"));
  EXPECT_NE(settings.find("\"InProgress\" = 4:0"), std::string::npos) << settings;

  Program next(otherRuntime.path().string(), secondOutput.path().string(), "", std::string("dummy"),
               {}, "dummy", otherFolders);
  ASSERT_TRUE(next.started());
  ASSERT_TRUE(Listens(otherRuntime)) << next.Errors();
  next.Signal(SIGTERM);
  EXPECT_EQ(next.Wait(std::chrono::seconds(20)), 0) << next.Errors();
}

// Whatever lies in the data folder under the name a lock file would have ("data.lock": a link,
// also a dangling one, a named pipe, a folder, a file the user may not open, a file of another
// owner, as a run as root leaves) keeps no one from the player data's lock: a second start with
// another runtime folder still says so in one line and leaves, having written nothing; the
// first plays on and ends as always, saving its files; what was planted stays as it was.
TEST(Program, WhateverLiesInTheDataFolderASecondStartOnItsDataLeaves) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  namespace fs = std::filesystem;
  // Where "data.lock" would lie in a start's data folder.
  const std::string lockName = "Kestrova17/Petalis2/data.lock";
  struct Plant {
    const char* kind;
    // Plants "data.lock" in the data folder; `elsewhere` is a folder of the test's own.
    std::function<bool(const testing_support::TempDir& data,
                       const testing_support::TempDir& elsewhere)>
        make;
  };
  const Plant plants[] = {
      {"a link to a file",
       [&](const testing_support::TempDir& data, const testing_support::TempDir& elsewhere) {
         fs::create_symlink(elsewhere.write("victim.txt", "keep"), data.file(lockName));
         return true;
       }},
      {"a dangling link",
       [&](const testing_support::TempDir& data, const testing_support::TempDir& elsewhere) {
         fs::create_symlink(elsewhere.file("nowhere"), data.file(lockName));
         return true;
       }},
      {"a named pipe",
       [&](const testing_support::TempDir& data, const testing_support::TempDir&) {
         return mkfifo(data.file(lockName).c_str(), 0600) == 0;
       }},
      {"a folder with a file",
       [&](const testing_support::TempDir& data, const testing_support::TempDir&) {
         data.write(lockName + "/notes.txt", "keep");
         return true;
       }},
      {"a file the user may not open",
       [&](const testing_support::TempDir& data, const testing_support::TempDir&) {
         return chmod(data.write(lockName, "").c_str(), 0) == 0;
       }},
      {"a file of another owner",
       [&](const testing_support::TempDir& data, const testing_support::TempDir&) {
         const std::string lock = data.write(lockName, "");
         // Only root gives a file away.
         return geteuid() != 0 || chown(lock.c_str(), 4242, 4242) == 0;
       }},
  };
  struct Run {
    testing_support::TempDir runtime;
    testing_support::TempDir otherRuntime;
    testing_support::TempDir data;
    testing_support::TempDir secondOutput;
    testing_support::TempDir elsewhere;
    std::unique_ptr<Program> first;
    testing_support::FileStates before;
  };
  std::vector<Run> runs(std::size(plants));
  // All at once: each run has its own folders.
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& run = runs[i];
    fs::create_directories(run.data.file("Kestrova17/Petalis2"));
    ASSERT_TRUE(plants[i].make(run.data, run.elsewhere)) << plants[i].kind;
    run.first =
        std::make_unique<Program>(run.runtime.path().string(), run.data.path().string(), "");
    ASSERT_TRUE(run.first->started());
  }
  for (Run& run : runs) {
    ASSERT_TRUE(HoldStillOnceUp(*run.first, run.runtime, run.data, &run.before));
  }
  std::vector<std::unique_ptr<Program>> seconds;
  for (Run& run : runs) {
    seconds.push_back(std::make_unique<Program>(
        run.otherRuntime.path().string(), run.secondOutput.path().string(), "",
        std::string("dummy"), std::vector<std::string>{}, "dummy",
        UserFolders(run.otherRuntime.path().string(), run.data.path().string())));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(plants[i].kind);
    Run& run = runs[i];
    Program& second = *seconds[i];
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.Wait(std::chrono::seconds(30)), 1);
    EXPECT_EQ(second.Errors(),
              "petalis: cannot start: another copy of the program is using the player data in " +
                  run.data.file("Kestrova17/Petalis2") + "\n");
    EXPECT_EQ(testing_support::written_since(run.before, run.data.path()),
              std::vector<std::string>{});
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(plants[i].kind);
    Run& run = runs[i];
    EXPECT_EQ(ResumeAndEnd(*run.first), 0) << run.first->Errors();
    const std::string settings =
        testing_support::TempDir::read(run.data.file("Kestrova17/Petalis2/settings.ini"));
    EXPECT_NE(settings.find("\"InProgress\" = 4:0"), std::string::npos) << settings;
    EXPECT_TRUE(fs::exists(fs::symlink_status(run.data.file(lockName))));
  }
  EXPECT_EQ(testing_support::TempDir::read(runs[0].elsewhere.file("victim.txt")), "keep");
  EXPECT_FALSE(fs::exists(runs[1].elsewhere.file("nowhere")));
  EXPECT_EQ(testing_support::TempDir::read(runs[3].data.file(lockName + "/notes.txt")), "keep");
}

// A screen saver started beside a running game (with a runtime folder of its own, as a desktop's
// screen saver may have) writes neither the settings nor the user configuration, at its start or
// at its end: the options the game changed meanwhile do not come back, and the game's run is not
// marked as ended ("InProgress") while it goes on.
TEST(Program, AScreenSaverBesideARunningGameLeavesItsSettingsAndConfiguration) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir saverRuntime;
  testing_support::TempDir data;
  testing_support::TempDir saverOutput;
  Program game(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(game.started());
  testing_support::FileStates before;
  ASSERT_TRUE(HoldStillOnceUp(game, runtime, data, &before));
  const std::string settings = data.file("Kestrova17/Petalis2/settings.ini");
  const std::string configuration = data.file("Kestrova17/Petalis2/config/config_user.cfg.xml");
  ASSERT_EQ(before.count(settings), 1u);
  ASSERT_EQ(before.count(configuration), 1u);
  {
    Program saver(saverRuntime.path().string(), saverOutput.path().string(), "",
                  std::string("dummy"), {"-screensaver"}, "dummy",
                  UserFolders(saverRuntime.path().string(), data.path().string()));
    ASSERT_TRUE(saver.started());
    ASSERT_TRUE(Listens(saverRuntime)) << saver.Errors();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(std::chrono::seconds(30)), 0) << saver.Errors();
  }
  const std::vector<std::string> written = testing_support::written_since(before, data.path());
  for (const std::string& file : {settings, configuration}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testing_support::TempDir::read(file), before.at(file).bytes);
    EXPECT_EQ(std::count(written.begin(), written.end(), file), 0)
        << testing::PrintToString(written);
  }
  EXPECT_EQ(ResumeAndEnd(game), 0) << game.Errors();
}

TEST(Program, WithoutVideoItEndsWithAFailureStatus) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  testing_support::write_start_up_files(game, "en", "Petalis");
  Program program(runtime.path().string(), data.path().string(), game.path().string(),
                  std::string("no-such-driver"));
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
}

// What a start that cannot go on prints: one line naming the problem on the standard error
// stream (the switches follow an unknown one), and how it ends.
TEST(Program, StartsThatCannotGoOnSayWhyOnTheErrorStream) {
  struct Case {
    const char* name;
    std::optional<std::string> videoDriver;
    std::vector<std::string> arguments;
    int status;
    std::string firstErrorLine;  // empty: nothing on the error stream
    bool switchesOnOutput;
    bool switchesOnErrors;
  };
  const std::vector<Case> cases = {
      {"help", std::string("dummy"), {"--help"}, 0, "", true, false},
      {"help without a window system", std::nullopt, {"-h"}, 0, "", true, false},
      {"unknown switch",
       std::string("dummy"),
       {"--fullscreen"},
       1,
       "petalis: Invalid command line parameter: --fullscreen",
       false,
       true},
      {"missing demo file",
       std::string("dummy"),
       {"-play", "-demofile=/no/such/folder/run.dmo"},
       1,
       "petalis: Demo file not found: /no/such/folder/run.dmo",
       false,
       false},
      {"no window system",
       std::nullopt,
       {},
       1,
       "petalis: cannot start: no window system: neither DISPLAY nor WAYLAND_DISPLAY is set",
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    testing_support::TempDir game;
    testing_support::write_start_up_files(game, "en", "Petalis");
    Program program(runtime.path().string(), data.path().string(), game.path().string(),
                    c.videoDriver, c.arguments);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), c.status);
    const std::string errors = program.Errors();
    if (c.firstErrorLine.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(errors.substr(0, errors.find('\n')), c.firstErrorLine) << errors;
    }
    const std::string output = program.Output();
    EXPECT_EQ(output.find("-demofile=F") != std::string::npos, c.switchesOnOutput) << output;
    EXPECT_EQ(errors.find("-demofile=F") != std::string::npos, c.switchesOnErrors) << errors;
  }
}

// A first start where OpenGL is drawn by a software rasteriser (the test machines' Mesa llvmpipe)
// draws in software and maps no GL library: the renderer is asked in a child process, and its
// name kept with the 3-D test's settings. Where a 3-D device draws OpenGL the first start takes
// the 3-D path instead.
TEST(Program, AFirstStartOnASoftwareRasteriserDrawsInSoftwareWithoutGlLibraries) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  Program program(runtime.path().string(), data.path().string(), "");
  ASSERT_TRUE(program.started());
  const std::string proc = "/proc/" + std::to_string(program.Pid());
  // The display is made before the sound threads start: once they run, the path is taken.
  int threads = 0;
  for (int i = 0; i < 600 && threads < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string status = testing_support::TempDir::read(proc + "/status");
    const size_t at = status.find("Threads:");
    if (at != std::string::npos) threads = std::atoi(status.c_str() + at + 8);
  }
  ASSERT_GE(threads, 3) << "the program never started its sound";
  const std::string maps = testing_support::TempDir::read(proc + "/maps");
  const std::string settings =
      testing_support::TempDir::read(data.file("Kestrova17/Petalis2/settings.ini"));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 0) << program.Errors();

  const std::string entry = "\"Renderer\" = 1:\"";
  const size_t kept = settings.find(entry);
  ASSERT_NE(kept, std::string::npos) << settings;
  const size_t from = kept + entry.size();
  const std::string renderer = settings.substr(from, settings.find('"', from) - from);
  const bool hardware = !renderer.empty() && !platform::gpu::is_software_renderer(renderer);
  const std::string options =
      testing_support::TempDir::read(data.file("Kestrova17/Petalis2/config/config_user.cfg.xml"));
  const size_t value = options.find("acceleration=\"");
  ASSERT_NE(value, std::string::npos) << options;
  const std::string acceleration =
      options.substr(value + 14, options.find('"', value + 14) - value - 14);
  EXPECT_EQ(acceleration == "1" || acceleration == "true", hardware) << renderer << "\n" << options;
  if (hardware) return;
  for (const char* library :
       {"/libGL.", "/libEGL.", "/libGLX.", "/libGLdispatch.", "libgallium", "_dri.so"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
}

// A whole run, started and ended as a user would, prints nothing: no debug or statistics lines,
// and no reports of the sound system (ALSA chosen on purpose: this machine may have no card).
TEST(Program, ARunFromStartToEndLeavesTheTerminalQuiet) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  Program program(runtime.path().string(), data.path().string(), "", std::string("dummy"), {},
                  "alsa");
  ASSERT_TRUE(program.started());
  const std::string socket = runtime.file("Petalis2Mutex.sock");
  for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(socket));
  // A few frames of the loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(program.Errors(), "");
  EXPECT_EQ(program.Output(), "");
}

// A crash leaves its log and dump in the user's state folder and names them on the terminal; the
// fresh process it hands over to (its state file lies in the private runtime folder) writes
// crash.txt beside them and, with no window system to show it on, names it and ends.
TEST(Program, ACrashReportGoesToTheStateFolderAndIsNamed) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  testing_support::write_start_up_files(game, "en", "Petalis");
  Program program(runtime.path().string(), data.path().string(), game.path().string(),
                  std::string("dummy"), {"-crash"});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 128 + SIGSEGV);
  const std::string folder = data.file("state/Kestrova17/Petalis2");
  const std::string crashed = "petalis: crashed (SIGSEGV); crash log " + folder +
                              "/petalis.log; dump " + folder + "/petalis.dmp\n";
  EXPECT_NE(program.Errors().find(crashed), std::string::npos) << program.Errors();
  EXPECT_NE(testing_support::TempDir::read(folder + "/petalis.log").find("Crash: SIGSEGV"),
            std::string::npos);
  EXPECT_EQ(testing_support::TempDir::read(folder + "/petalis.dmp").substr(0, 8), "VORNADMP");
  // The report process shares the crashed one's error stream.
  const std::string written = "petalis: crash report written to " + folder + "/crash.txt\n";
  for (int i = 0; i < 6000 && program.Errors().find(written) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string errors = program.Errors();
  ASSERT_GE(errors.size(), crashed.size() + written.size());
  EXPECT_EQ(errors.substr(errors.size() - crashed.size() - written.size()), crashed + written);
  EXPECT_EQ(testing_support::TempDir::read(folder + "/crash.txt").rfind("Exception: ", 0), 0u);
  // It ended by itself, and took its state file with it.
  const std::string handover = "-crashreport=" + runtime.path().string() + "/";
  bool reportRuns = true;
  for (int i = 0; i < 500 && reportRuns; ++i) {
    reportRuns = false;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
      std::string command = testing_support::TempDir::read(entry->path().string() + "/cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      reportRuns = reportRuns || command.find(handover) != std::string::npos;
    }
    if (reportRuns) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(reportRuns) << "the report process is still running";
  for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
    EXPECT_EQ(entry.path().string().find("-crash-"), std::string::npos) << entry.path();
}

// With the standard error stream a pipe whose reader has gone, the program's lines there fail
// and nothing else changes: a start that cannot go on ends with status 1, and a crash ends by its
// signal after handing over to the fresh process, which writes crash.txt.
TEST(Program, AClosedErrorPipeChangesNothingButTheLines) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    bool crashReport;
  };
  const Case cases[] = {
      {"an unknown switch", {"--fullscreen"}, 1, false},
      {"a crash", {"-crash"}, 128 + SIGSEGV, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    testing_support::TempDir game;
    testing_support::write_start_up_files(game, "en", "Petalis");
    Program program(runtime.path().string(), data.path().string(), game.path().string(),
                    std::string("dummy"), c.arguments, "dummy", std::nullopt, {}, true);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), c.status);
    if (!c.crashReport) continue;
    const std::string report = data.file("state/Kestrova17/Petalis2/crash.txt");
    for (int i = 0; i < 6000 && !std::filesystem::exists(report); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testing_support::TempDir::read(report).rfind("Exception: ", 0), 0u);
  }
}

// "-crashreport=" deletes nothing but a crash state of the program's own folder of states: any
// other file is refused with a line on the error stream and left as it was.
TEST(Program, TheCrashReportSwitchLeavesAnyOtherFileAlone) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  testing_support::write_start_up_files(game, "en", "Petalis");
  const std::string notes = data.write("notes.txt", "my notes");
  Program program(runtime.path().string(), data.path().string(), game.path().string(),
                  std::string("dummy"), {"-crashreport=" + notes});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
  EXPECT_EQ(program.Errors(), "petalis: -crashreport: " + notes +
                                  " is not a crash state of this program; left alone\n");
  EXPECT_EQ(testing_support::TempDir::read(notes), "my notes");
}

// SIGTERM, SIGINT and SIGHUP end the game with status 0 at any moment of its start-up, from the
// first moment it handles them (right after the loader) to its running loop, and leave no file
// half written; once the settings exist they are saved.
TEST(ProgramSignals, ATerminationSignalAtAnyMomentOfStartUpEndsItCleanly) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  struct Case {
    const char* moment;
    int signal;
    int afterMs;  // after the process handles the signal; -1: once its loop runs
  };
  const Case cases[] = {
      {"at once", SIGTERM, 0},  {"at once", SIGINT, 0},         {"at once", SIGHUP, 0},
      {"30 ms", SIGTERM, 30},   {"150 ms", SIGINT, 150},        {"400 ms", SIGHUP, 400},
      {"800 ms", SIGTERM, 800}, {"the loop runs", SIGTERM, -1}, {"the loop runs", SIGHUP, -1},
  };
  struct Run {
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    std::unique_ptr<Program> program;
  };
  std::vector<Run> runs(std::size(cases));
  // All at once: the moments are each run's own.
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i].program = std::make_unique<Program>(runs[i].runtime.path().string(),
                                                runs[i].data.path().string(), "");
  std::vector<std::thread> senders;
  for (size_t i = 0; i < runs.size(); ++i) {
    senders.emplace_back([&run = runs[i], c = cases[i]] {
      if (!run.program->started()) return;
      for (int k = 0; k < 20000 && !run.program->Catches(c.signal); ++k)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (c.afterMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
      const std::string socket = run.runtime.file("Petalis2Mutex.sock");
      for (int k = 0; c.afterMs < 0 && k < 3000 && !std::filesystem::exists(socket); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      run.program->Signal(c.signal);
    });
  }
  for (std::thread& sender : senders) sender.join();
  for (size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.moment) + ", signal " + std::to_string(c.signal));
    Run& run = runs[i];
    ASSERT_TRUE(run.program->started());
    EXPECT_EQ(run.program->Wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(run.program->Errors(), "");
    EXPECT_FALSE(std::filesystem::exists(run.runtime.file("Petalis2Mutex.sock")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.data.path()))
      EXPECT_NE(entry.path().extension(), ".tmp") << "a file left half written: " << entry.path();
    if (c.afterMs < 0) {
      EXPECT_TRUE(std::filesystem::exists(run.data.file("Kestrova17/Petalis2/settings.ini")));
    }
  }
}

// A recording ended by SIGTERM ends with the record its playback reads as the end: the playback
// runs to it and ends with status 0. A demo whose records are damaged ends with status 1 after
// its message.
TEST(ProgramDemo, ADemoEndedBySigtermPlaysToItsEndAndADamagedOneFails) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir demos;
  const std::string demo = demos.file("run.dmo");
  {
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    Program recorder(runtime.path().string(), data.path().string(), "", std::string("dummy"),
                     {"-record", "-demofile=" + demo});
    ASSERT_TRUE(recorder.started());
    const std::string socket = runtime.file("Petalis2Mutex.sock");
    for (int i = 0; i < 3000 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(socket));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    recorder.Signal(SIGTERM);
    ASSERT_EQ(recorder.Wait(std::chrono::seconds(30)), 0) << recorder.Errors();
  }
  const std::string recorded = testing_support::TempDir::read(demo);
  ASSERT_GT(recorded.size(), 14u);
  {
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    Program player(runtime.path().string(), data.path().string(), "", std::string("dummy"),
                   {"-play", "-demofile=" + demo});
    ASSERT_TRUE(player.started());
    EXPECT_EQ(player.Wait(std::chrono::seconds(60)), 0);
    EXPECT_EQ(player.Errors(), "");
  }
  // The recording's header (its product version), no markers, and a stream whose first record,
  // a settings read, claims two gigabytes.
  const size_t versionEnd = 14 + (uint8_t(recorded[12]) | uint8_t(recorded[13]) << 8);
  std::string damaged = recorded.substr(0, versionEnd);
  damaged += std::string("\x04\0\0\0\0\0\0\0\x01\0\0\0", 12);  // markers: 0; updates: 1
  // delta 0, mouse 0, type 11, found 1, type 1, size 0x7FFFFFFF: 75 bits.
  damaged += std::string("\x60\x0D\x00\x00\x00\xF8\xFF\xFF\xFF\x03", 10);
  const std::string broken = demos.write("damaged.dmo", damaged);
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  Program player(runtime.path().string(), data.path().string(), "", std::string("dummy"),
                 {"-play", "-demofile=" + broken});
  ASSERT_TRUE(player.started());
  EXPECT_EQ(player.Wait(std::chrono::seconds(60)), 1);
  const std::string errors = player.Errors();
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "petalis: Invalid demo file.") << errors;
}

// A connection to an X server and what the tests ask of it: a top-level window by its title, and
// the close that a window manager sends.
class XConnection {
 public:
  XConnection() = default;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return mDisplay; }

  // A top-level window with the title, or 0.
  Window Find(const std::string& title) const {
    const Atom netName = XInternAtom(mDisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count))
      return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* name = nullptr;
      if (XGetWindowProperty(mDisplay, children[i], netName, 0, 256, False, utf8, &type, &format,
                             &items, &after, &name) == Success &&
          name != nullptr) {
        if (std::string(reinterpret_cast<char*>(name), items) == title) found = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // What a window manager sends when the user closes the window.
  void Close(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(mDisplay, window, False, NoEventMask, &event);
    XFlush(mDisplay);
  }

  // Whether the window is mapped with all its ancestors (the player can see it).
  bool Viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(mDisplay, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  // The viewable top-level window in front of all others, or 0.
  Window Front() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count))
      return 0;
    Window front = 0;
    // Bottom first.
    for (unsigned i = count; i > 0 && front == 0; --i)
      if (Viewable(children[i - 1])) front = children[i - 1];
    if (children != nullptr) XFree(children);
    return front;
  }

  // The window that has the keyboard, or 0.
  Window Focus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    return focus;
  }

 protected:
  Display* mDisplay = nullptr;
};

// An X server on display :11 for the tests that need a real window system: the one running
// there, or one started for the test (and ended with it). Null when there is none to be had.
class DisplayEleven : public XConnection {
 public:
  DisplayEleven() {
    mDisplay = XOpenDisplay(":11");
    if (mDisplay != nullptr) return;
    const pid_t server = fork();
    if (server == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execlp("Xvfb", "Xvfb", ":11", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    mServer = server;
    for (int i = 0; i < 500 && mDisplay == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      mDisplay = XOpenDisplay(":11");
    }
  }
  ~DisplayEleven() {
    if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    if (mServer > 0) {
      kill(mServer, SIGTERM);
      waitpid(mServer, nullptr, 0);
    }
  }

 private:
  pid_t mServer = 0;
};

// An X server of the test's own, on a display that the server picks among the free ones, so that
// no other test's windows, or the end of its server, meet this one's; ended with the test. Null
// when there is none to be had (no Xvfb).
class OwnXServer : public XConnection {
 public:
  OwnXServer() {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return;
    const pid_t server = fork();
    if (server == 0) {
      close(ends[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string descriptor = std::to_string(ends[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(ends[1]);
    if (server < 0) {
      close(ends[0]);
      return;
    }
    mServer = server;
    // The server writes its display number once it listens; it ends without one when it cannot
    // start (the end of the pipe then ends the read), and one that says nothing for 10 s is taken
    // as none.
    std::string number;
    pollfd ready{ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(ends[0]);
    if (number.empty()) return;
    mName = ":" + number;
    mDisplay = XOpenDisplay(mName.c_str());
  }
  ~OwnXServer() {
    if (mDisplay != nullptr) XCloseDisplay(mDisplay);
    if (mServer > 0) {
      kill(mServer, SIGTERM);
      waitpid(mServer, nullptr, 0);
    }
  }

  const std::string& name() const { return mName; }

 private:
  pid_t mServer = 0;
  std::string mName;
};

// An unknown switch shows the fatal error box on a real X server; SIGTERM, SIGINT and closing
// the box end the program at once with status 1, and the box goes with it.
TEST(ProgramSignals, TheFatalErrorBoxEndsWithTheProgramOnASignalOrWhenClosed) {
  DisplayEleven x;
  if (x.display() == nullptr) GTEST_SKIP() << "no X server on display :11";
  for (const char* ending : {"SIGTERM", "SIGINT", "closed"}) {
    SCOPED_TRACE(ending);
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    testing_support::TempDir game;
    testing_support::write_start_up_files(game, "en", "Petalis");
    Program program(runtime.path().string(), data.path().string(), game.path().string(),
                    std::nullopt, {"--fullscreen"}, "dummy", std::nullopt, {"DISPLAY=:11"});
    ASSERT_TRUE(program.started());
    Window box = 0;
    for (int i = 0; i < 3000 && box == 0; ++i) {
      box = x.Find("FATAL ERROR");
      if (box == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(box, Window(0)) << "no box: " << program.Errors();
    // The box stays until something ends it.
    EXPECT_EQ(program.Wait(std::chrono::milliseconds(300)), -1);
    if (std::string(ending) == "closed")
      x.Close(box);
    else
      program.Signal(std::string(ending) == "SIGTERM" ? SIGTERM : SIGINT);
    EXPECT_EQ(program.Wait(std::chrono::seconds(5)), 1);
    const std::string errors = program.Errors();
    EXPECT_EQ(errors.substr(0, errors.find('\n')),
              "petalis: Invalid command line parameter: --fullscreen");
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
      gone = x.Find("FATAL ERROR") == 0;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the box outlived its program";
  }
}

// The processes that the test's children leave behind (the report process that a crash starts
// in a session of its own outlives the crashed program) become the test's own children while this
// lives, so the test can wait for them and learn their exit status; any still running at its end
// is killed.
class AdoptedOrphans {
 public:
  AdoptedOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptedOrphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (const pid_t pid : mAdopted) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  AdoptedOrphans(const AdoptedOrphans&) = delete;
  AdoptedOrphans& operator=(const AdoptedOrphans&) = delete;

  // The process whose command line holds the text, waited for up to the limit; 0 when none came.
  pid_t Find(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      std::error_code error;
      for (std::filesystem::directory_iterator entry("/proc", error), last; !error && entry != last;
           entry.increment(error)) {
        std::string command = testing_support::TempDir::read(entry->path().string() + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(text) == std::string::npos) continue;
        const pid_t pid = std::atoi(entry->path().filename().c_str());
        mAdopted.push_back(pid);
        return pid;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
  }

  // As Program::Wait, for an adopted process.
  static int Wait(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  std::vector<pid_t> mAdopted;
};

// A crash on a real X server with no window manager (nothing there raises or focuses a window but
// the program itself): the report process's window "Fatal Error!" comes up viewable within a few
// seconds, in front and with the keyboard, and stays; closing it as a window manager does, or
// SIGTERM, ends the report process with status 0 and takes the window away.
TEST(ProgramCrashReport, TheWindowComesUpInFrontAndClosingOrSigtermEndsTheReportWithStatusZero) {
  OwnXServer x;
  if (x.display() == nullptr) GTEST_SKIP() << "no X server to be had (Xvfb)";
  AdoptedOrphans orphans;
  for (const char* ending : {"closed", "SIGTERM"}) {
    SCOPED_TRACE(ending);
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    testing_support::TempDir game;
    testing_support::write_start_up_files(game, "en", "Petalis");
    Program program(runtime.path().string(), data.path().string(), game.path().string(),
                    std::nullopt, {"-crash"}, "dummy", std::nullopt, {"DISPLAY=" + x.name()});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 128 + SIGSEGV) << program.Errors();
    const pid_t report =
        orphans.Find("-crashreport=" + runtime.path().string() + "/", std::chrono::seconds(5));
    ASSERT_NE(report, 0) << "no report process: " << program.Errors();
    Window window = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < limit && (window == 0 || !x.Viewable(window))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (window == 0) window = x.Find("Fatal Error!");
    }
    ASSERT_NE(window, Window(0)) << "no report window: " << program.Errors();
    ASSERT_TRUE(x.Viewable(window)) << "the report window was made but not shown";
    EXPECT_EQ(x.Front(), window);
    // The focus may follow the window's showing by a moment.
    for (int i = 0; i < 200 && x.Focus() != window; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(x.Focus(), window) << "the report window has not the keyboard";
    // It stays until something ends it.
    EXPECT_EQ(AdoptedOrphans::Wait(report, std::chrono::milliseconds(300)), -1);
    if (std::string(ending) == "closed")
      x.Close(window);
    else
      kill(report, SIGTERM);
    EXPECT_EQ(AdoptedOrphans::Wait(report, std::chrono::seconds(10)), 0) << program.Errors();
    XSync(x.display(), False);
    EXPECT_EQ(x.Find("Fatal Error!"), Window(0)) << "the window outlived its process";
  }
}

// Each crash gets its own report, also while an earlier one is still up (a report process that
// handed over to the first would leave its crash unread and its crash.txt unwritten), and the
// report processes write nothing in the game's folder or beside the program (their log is as
// silent as the game's).
TEST(ProgramCrashReport, EachCrashHasItsOwnReportAndNoneWritesInTheGamesFolder) {
  OwnXServer x;
  if (x.display() == nullptr) GTEST_SKIP() << "no X server to be had (Xvfb)";
  AdoptedOrphans orphans;
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  testing_support::write_start_up_files(game, "en", "Petalis");
  const auto listing = [&game] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.path()))
      names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  // Nor beside the program, where its log would go if a channel were open.
  const std::filesystem::path besideLog =
      std::filesystem::path(PETALIS_PROGRAM).parent_path() / "petalis.log";
  const auto logStamp = [&besideLog] {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(besideLog, error);
    return error ? std::string("none") : std::to_string(time.time_since_epoch().count());
  };
  const std::string logBefore = logStamp();
  std::vector<pid_t> reports;
  for (int crash = 0; crash < 2; ++crash) {
    SCOPED_TRACE(crash);
    Program program(runtime.path().string(), data.path().string(), game.path().string(),
                    std::nullopt, {"-crash"}, "dummy", std::nullopt, {"DISPLAY=" + x.name()});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 128 + SIGSEGV) << program.Errors();
    const std::string state = "petalis-crash-" + std::to_string(program.Pid()) + ".state";
    const pid_t report = orphans.Find(state, std::chrono::seconds(5));
    ASSERT_NE(report, 0) << "no report process: " << program.Errors();
    reports.push_back(report);
    // The report reads its crash's state (and removes it) and stays up with its window.
    const std::string path = runtime.path().string() + "/" + state;
    for (int i = 0; i < 1000 && std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the crash's state was left unread";
    EXPECT_EQ(AdoptedOrphans::Wait(report, std::chrono::milliseconds(500)), -1)
        << "the report did not stay up";
  }
  for (const pid_t report : reports) {
    kill(report, SIGTERM);
    EXPECT_EQ(AdoptedOrphans::Wait(report, std::chrono::seconds(10)), 0);
  }
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(logStamp(), logBefore) << besideLog << " was written";
}

// A start without a runtime folder (XDG_RUNTIME_DIR unset, as in a plain su or a cron job) prints
// only the program's own lines: on an X server nothing at all, on the software path (a first
// start, which asks the GL driver its name in a child process) and on the 3-D path, and where
// the window cannot be opened only the line that says so. No library goes looking for a Wayland
// display that nothing named.
TEST(ProgramTerminal, AStartWithoutARuntimeFolderPrintsOnlyItsOwnLines) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  const OwnXServer x;
  if (x.name().empty()) GTEST_SKIP() << "no X server to be had (Xvfb)";
  // A display number no server answers on.
  std::string nowhere;
  for (int n = 900; n < 999 && nowhere.empty(); ++n) {
    if (Display* d = XOpenDisplay((":" + std::to_string(n)).c_str()))
      XCloseDisplay(d);
    else
      nowhere = ":" + std::to_string(n);
  }
  ASSERT_FALSE(nowhere.empty());
  struct Case {
    const char* why;
    std::string display;  // empty: DISPLAY unset
    bool three_d;         // the player's options ask for the 3-D path (else a first start asks
                          // the driver)
    std::string errors;   // empty: the start runs until it is ended
  };
  const Case cases[] = {
      {"the software path, on a first start", x.name(), false, ""},
      {"the 3-D path", x.name(), true, ""},
      {"a display that cannot be opened", nowhere, false,
       "petalis: cannot start: no window system: the display named by DISPLAY=" + nowhere +
           " cannot be opened\n"},
      {"no display", "", false,
       "petalis: cannot start: no window system: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing_support::TempDir data;
    const std::string folder = data.path().string();
    if (c.three_d) {
      std::filesystem::create_directories(data.path() / "Kestrova17/Petalis2/config");
      data.write("Kestrova17/Petalis2/config/config_user.cfg.xml",
                 "<root><options acceleration=\"1\" full_screen=\"0\"/></root>\n");
    }
    // In a sanitizer build the leak checker stays off: the X11 and GL drivers' system libraries
    // (the message bus's, Mesa's) keep blocks of their own at exit, and its report is no line
    // of the program's.
    std::vector<std::string> more = {"LSAN_OPTIONS=detect_leaks=0"};
    if (!c.display.empty()) more.push_back("DISPLAY=" + c.display);
    Program program(folder, folder, "", std::nullopt, {}, "dummy",
                    std::vector<std::string>{"XDG_DATA_HOME=" + folder, "XDG_CONFIG_HOME=" + folder,
                                             "XDG_STATE_HOME=" + folder + "/state",
                                             "TMPDIR=" + folder, "HOME=" + folder},
                    more);
    ASSERT_TRUE(program.started());
    if (!c.errors.empty()) {
      EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
      EXPECT_EQ(program.Errors(), c.errors);
      continue;
    }
    // The window and its display are made before the sound threads start.
    const std::string proc = "/proc/" + std::to_string(program.Pid());
    int threads = 0;
    for (int i = 0; i < 600 && threads < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string status = testing_support::TempDir::read(proc + "/status");
      const size_t at = status.find("Threads:");
      if (at != std::string::npos) threads = std::atoi(status.c_str() + at + 8);
    }
    ASSERT_GE(threads, 3) << "the program never started its sound: " << program.Errors();
    const std::string maps = testing_support::TempDir::read(proc + "/maps");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 0);
    EXPECT_EQ(program.Errors(), "");
    EXPECT_EQ(program.Output(), "");
    if (c.three_d) {
      EXPECT_NE(maps.find("/libEGL"), std::string::npos) << "the 3-D path was not taken";
    } else {
      EXPECT_NE(testing_support::TempDir::read(data.file("Kestrova17/Petalis2/settings.ini"))
                    .find("\"Renderer\""),
                std::string::npos)
          << "the first start did not ask the driver";
    }
  }
}

// Without its data the game ends at once with a failure status, and says why: the archive that
// should have served the data, with the archive reader's reason.
TEST(Program, WithoutItsDataItEndsWithAFailureStatus) {
  // An archive of one entry whose data the file's end cuts short.
  const std::string whole = pak_fixture::ArchiveBytes({{"xml\\a.xml", std::string(100, 'x')}});
  const struct {
    const char* why;
    std::optional<std::string> archive;
    std::string firstErrorLine;
  } cases[] = {
      {"no data at all", std::nullopt, "petalis: main.pak: No such file or directory"},
      {"an archive of something else", std::string("hello, world"),
       "petalis: main.pak: not a packed archive (bad magic)"},
      {"an archive cut short", whole.substr(0, whole.size() - 97),
       "petalis: main.pak: the data of entry 'xml\\a.xml' runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    testing_support::TempDir runtime;
    testing_support::TempDir data;
    testing_support::TempDir game;
    if (c.archive) game.write("main.pak", *c.archive);
    Program program(runtime.path().string(), data.path().string(), game.path().string());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
    const std::string errors = program.Errors();
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.firstErrorLine) << errors;
  }
}

// On an account whose home has neither ".local" nor ".config" (and no XDG folders set), the game
// makes its folders there, for the user alone, and keeps the options in them: nothing goes to
// the filesystem's root or the working folder.
TEST(Program, AHomeWithoutItsFoldersGetsThemAndKeepsTheOptions) {
  if (!kWithDataSet) GTEST_SKIP() << "the data set is not part of this build";
  testing_support::TempDir data;
  testing_support::TempDir home;
  Program program(
      data.path().string(), data.path().string(), "", std::string("dummy"), {}, "dummy",
      std::vector<std::string>{"HOME=" + home.path().string(), "TMPDIR=" + data.path().string()});
  ASSERT_TRUE(program.started());
  // The single-instance lock goes to the temporary folder without a runtime folder.
  const std::string socket = data.file("Petalis2Mutex-" + std::to_string(getuid()) + ".sock");
  for (int i = 0; i < 2000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(socket)) << program.Errors();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 0) << program.Errors();
  namespace fs = std::filesystem;
  const fs::path folder = home.path() / ".local/share/Kestrova17/Petalis2";
  EXPECT_TRUE(fs::exists(folder / "config/config_user.cfg.xml"));
  for (const char* made : {".local", ".local/share", ".local/share/Kestrova17", ".config"}) {
    EXPECT_EQ(fs::status(home.path() / made).permissions() & fs::perms::all, fs::perms::owner_all)
        << made;
  }
}

}  // namespace
