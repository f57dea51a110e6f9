// The program itself over a small data set: a second copy wakes the first and leaves, and the
// end of the session (SIGTERM) ends the first cleanly; without its data it ends at once with a
// failure status.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"

namespace {

class Program {
 public:
  // The game's data lies in `folder` (the program's -changedir switch).
  Program(const std::string& runtime, const std::string& data, const std::string& folder,
          const std::string& videoDriver = "dummy") {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=" + videoDriver, "SDL_AUDIODRIVER=dummy",
                                    "XDG_RUNTIME_DIR=" + runtime, "XDG_DATA_HOME=" + data,
                                    "HOME=" + data};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "PATH"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = PETALIS_PROGRAM;
    std::string change = "-changedir=" + folder;
    char* argv[] = {program.data(), change.data(), nullptr};
    started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }
  ~Program() {
    if (started_ && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return started_; }
  // The exit status, or -1 when it has not ended within the time.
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

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

// The files the start-up needs, with the group "Common" of one picture.
void write_game_data(const testing_support::TempDir& dir) {
  dir.write("xml/language_id.xml", "<root><language lang=\"en\"/></root>");
  dir.write("xml/en/properties_en.xml", "<root/>");
  dir.write("xml/properties.xml", "<root/>");
  dir.write("xml/en/skin_en.xml", "<root/>");
  dir.write("xml/en/en.xml", "<root><app title=\"Petalis\"/></root>");
  dir.write("xml/resource.xml",
            "<ResourceManifest><Resources id=\"Common\">"
            "<Image path=\"data/images/panel.png\" id=\"PANEL\"/>"
            "</Resources></ResourceManifest>");
  const std::vector<uint32_t> pixels(8 * 8, 0xFF808080u);
  dir.write("data/images/panel.png", testing_support::PngFileArgb(8, 8, pixels.data()));
  dir.write("data/icon.png", testing_support::PngFileArgb(8, 8, pixels.data()));
}

TEST(Program, SecondCopyLeavesAtOnceAndTheFirstEndsCleanlyOnSigterm) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  write_game_data(game);
  Program first(runtime.path().string(), data.path().string(), game.path().string());
  ASSERT_TRUE(first.started());
  // The first copy listens once its start-up has taken the lock.
  const std::string socket = runtime.file("Petalis2Mutex.sock");
  for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(socket));

  Program second(runtime.path().string(), data.path().string(), game.path().string());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 0);
  // The first copy goes on running its loop.
  EXPECT_EQ(first.Wait(std::chrono::milliseconds(200)), -1);

  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(std::chrono::seconds(20)), 0);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(Program, WithoutVideoItEndsWithAFailureStatus) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir game;
  write_game_data(game);
  Program program(runtime.path().string(), data.path().string(), game.path().string(),
                  "no-such-driver");
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
}

TEST(Program, WithoutItsDataItEndsWithAFailureStatus) {
  testing_support::TempDir runtime;
  testing_support::TempDir data;
  testing_support::TempDir empty;
  Program program(runtime.path().string(), data.path().string(), empty.path().string());
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
}

}  // namespace
