// The program itself over a small data set: a second copy wakes the first and leaves, the end of
// the session (SIGTERM) ends the first cleanly, without its data it ends at once with a failure
// status, and what a newcomer meets first: the switches, the messages on the standard error
// stream, a run without a window system, a quiet terminal and a crash report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lark/data/pak_fixture.h"
#include "platform/GpuDevice.h"
#include "support/petalis/StartUpFiles.h"
#include "support/platform/TempDir.h"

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
  // and TMPDIR, which otherwise all lie in `data` and `runtime`).
  Program(const std::string& runtime, const std::string& data, const std::string& folder,
          const std::optional<std::string>& videoDriver = std::string("dummy"),
          const std::vector<std::string>& arguments = {}, const std::string& audioDriver = "dummy",
          const std::optional<std::vector<std::string>>& user = std::nullopt)
      : out_(data + "/stdout.txt"), err_(data + "/stderr.txt") {
    std::vector<std::string> env = {"SDL_AUDIODRIVER=" + audioDriver};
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
    posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    started_ = posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&files);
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

// A crash leaves its log and dump in the user's state folder and names them on the terminal.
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
  const std::string errors = program.Errors();
  EXPECT_NE(errors.find("petalis: crashed (SIGSEGV); crash log " + folder + "/petalis.log; dump " +
                        folder + "/petalis.dmp\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(testing_support::TempDir::read(folder + "/petalis.log").find("Crash: SIGSEGV"),
            std::string::npos);
  EXPECT_EQ(testing_support::TempDir::read(folder + "/petalis.dmp").substr(0, 8), "VORNADMP");
  // The crash hands over to a fresh process of the program (its state file lies in this test's
  // temporary folder): it writes crash.txt beside the dump, then shows the report window, which
  // this test closes by ending it.
  const std::string handover = "-crashreport=" + data.path().string() + "/";
  pid_t report = 0;
  for (int i = 0; i < 2000 && report == 0; ++i) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string command = testing_support::TempDir::read(entry->path().string() + "/cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (command.find(handover) != std::string::npos) report = pid_t(std::stoi(name));
    }
    if (report == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(report, 0) << "no report process was started";
  // The file exists before its text is written: wait for the text.
  for (int i = 0; i < 2000 && testing_support::TempDir::read(folder + "/crash.txt").find('\n') ==
                                  std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(report, SIGKILL);
  EXPECT_EQ(testing_support::TempDir::read(folder + "/crash.txt").rfind("Exception: ", 0), 0u);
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
