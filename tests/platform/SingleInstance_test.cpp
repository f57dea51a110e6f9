// The single-instance lock with its wake-up socket, and web links handed to the browser helper.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Links.h"
#include "platform/SingleInstance.h"
#include "support/platform/TempDir.h"

namespace {

using platform::SingleInstance;

// Whether the first copy hears a later one's notification within a while.
bool woken_within(SingleInstance& first) {
  for (int i = 0; i < 200; ++i) {
    if (first.take_notification()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
};

// The locks of a test live in a runtime folder of its own.
class SingleInstanceLock : public testing::Test {
 protected:
  testing_support::TempDir dir;
  ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().string()};
  SingleInstance::Outcome outcome{};
};

TEST_F(SingleInstanceLock, SecondCopyFindsTheLockAndWakesTheFirst) {
  auto first = SingleInstance::acquire("Game Mutex/..", &outcome);
  ASSERT_EQ(outcome, SingleInstance::Outcome::first);
  // The name cannot leave the folder.
  EXPECT_EQ(SingleInstance::lock_path("Game Mutex/.."), dir.file("Game_Mutex_.."));
  EXPECT_FALSE(first->take_notification());

  auto second = SingleInstance::acquire("Game Mutex/..", &outcome);
  EXPECT_EQ(outcome, SingleInstance::Outcome::already_running);
  EXPECT_TRUE(SingleInstance::notify_first("Game Mutex/.."));
  EXPECT_TRUE(woken_within(*first));
  EXPECT_FALSE(first->take_notification());

  // Anything but the wake-up byte is ignored.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SingleInstance::lock_path("Game Mutex/..") + ".sock";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(fd, "hello", 5, 0), 5);
  close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(first->take_notification());

  // The lock goes with its holder; the next copy is the first again.
  first.reset();
  EXPECT_FALSE(SingleInstance::notify_first("Game Mutex/.."));
  auto third = SingleInstance::acquire("Game Mutex/..", &outcome);
  EXPECT_EQ(outcome, SingleInstance::Outcome::first);
}

// A copy may take the lock before it can be woken: a later copy finds it running from the first
// moment on, and reaches it once it listens.
TEST_F(SingleInstanceLock, TheLockHoldsBeforeTheFirstCopyListens) {
  auto first = SingleInstance::lock("Early", &outcome);
  ASSERT_EQ(outcome, SingleInstance::Outcome::first);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Early.sock")));
  auto second = SingleInstance::lock("Early", &outcome);
  EXPECT_EQ(outcome, SingleInstance::Outcome::already_running);
  EXPECT_FALSE(SingleInstance::notify_first("Early"));

  ASSERT_TRUE(first->listen());
  EXPECT_TRUE(first->listen()) << "once";
  EXPECT_FALSE(second->listen()) << "a copy without the lock never listens";
  EXPECT_TRUE(SingleInstance::notify_first("Early"));
  EXPECT_TRUE(woken_within(*first));
}

TEST_F(SingleInstanceLock, LockFileThatIsALinkIsNotFollowed) {
  const std::string target = dir.write("victim", "keep");
  std::filesystem::create_symlink(target, dir.file("LinkedMutex"));
  auto instance = SingleInstance::acquire("LinkedMutex", &outcome);
  EXPECT_EQ(outcome, SingleInstance::Outcome::failed);
  EXPECT_EQ(testing_support::TempDir::read(target), "keep");
}

TEST(SingleInstance, WithoutARuntimeFolderTheTemporaryFolderHoldsTheUsersLock) {
  testing_support::TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", "relative/folder");
  ScopedEnv temp("TMPDIR", dir.path().string());
  EXPECT_EQ(SingleInstance::lock_path("P"), dir.file("P-" + std::to_string(getuid())));
}

TEST(WebLinks, OnlyHttpAddressesWithoutSpacesOrControlsAreAccepted) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {{"http://a.example", true},    {"https://a.example/x?y=1#z", true},
                        {"Https://a.example", true},   {"https://", false},
                        {"ftp://a.example", false},    {"mailto:a@b.example", false},
                        {"https://a b", false},        {"https://a\tb", false},
                        {"https://a\x01", false},      {" https://a.example", false},
                        {"-https://a.example", false}, {"https:/a.example", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::is_web_link(c.url), c.ok) << c.url;
}

TEST(WebLinks, TheHelperGetsTheAddressAsItsOneArgument) {
  testing_support::TempDir dir;
  const std::string out = dir.file("args.txt");
  // A stand-in for the desktop's helper that writes down its arguments.
  const std::string helper =
      dir.write("xdg-open",
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + out + "'; done\n");
  chmod(helper.c_str(), 0755);
  ScopedEnv path("PATH", dir.path().string());
  EXPECT_TRUE(platform::open_web_link("https://a.example/?q=$(id);rm&y='1'|`id`"));
  EXPECT_FALSE(platform::open_web_link("file:///etc/passwd"));
  std::string written;
  for (int i = 0; i < 500 && written.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    written = testing_support::TempDir::read(out);
  }
  EXPECT_EQ(written, "[https://a.example/?q=$(id);rm&y='1'|`id`]\n");
}

}  // namespace
