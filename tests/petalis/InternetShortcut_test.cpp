// The internet shortcuts of the working folder read as the game reads them: what stands under the
// name and is no regular file (a named pipe, a link to one, a folder) is refused at once, never
// waited on, and a line that runs past the 64 KB read limit is not taken, so an address is never
// opened cut short.
#include "petalis/InternetShortcut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/Links.h"
#include "support/platform/TempDir.h"

namespace {

using vorna::petalis::internet_shortcut_url;
using vorna::petalis::open_internet_shortcut;
namespace fs = std::filesystem;

// The addresses handed to the desktop, recorded instead of starting a browser.
class InternetShortcutTest : public ::testing::Test {
 protected:
  InternetShortcutTest() {
    platform::set_link_launcher([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  ~InternetShortcutTest() override { platform::set_link_launcher(nullptr); }

  testing_support::TempDir dir_;
  std::vector<std::string> opened_;
};

// Runs `read` on a thread of its own. A read that waits on the named pipe (for a writer that
// never comes) fails the test; the pipe is then opened for writing and closed again, which ends
// the wait, so the test goes on.
template <typename Read>
auto without_waiting(const std::string& pipe, Read read) {
  auto result = std::async(std::launch::async, read);
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waits on the named pipe";
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
  }
  return result.get();
}

TEST_F(InternetShortcutTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string pipe = dir_.file("pipe.url");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, dir_.file("linked.url"));
  fs::create_directories(dir_.file("folder.url"));
  for (const char* name : {"pipe.url", "linked.url", "folder.url"}) {
    SCOPED_TRACE(name);
    const std::string file = dir_.file(name);
    EXPECT_EQ(without_waiting(pipe, [&] { return internet_shortcut_url(file); }), "");
    EXPECT_FALSE(without_waiting(pipe, [&] { return open_internet_shortcut(file); }));
  }
  EXPECT_TRUE(opened_.empty());
}

// The file is read up to 64 KB: an address line that reaches that limit without its end is not
// taken, whatever it holds; a file that ends at the limit ends its last line there, and lines
// after a whole address line do not matter.
TEST_F(InternetShortcutTest, ALineThatRunsPastTheReadLimitIsNotTaken) {
  constexpr size_t kLimit = 64 * 1024;
  const std::string head = "[InternetShortcut]\r\nURL=";
  const std::string address = "https://example.invalid/";
  // The address of a line that fills the read limit exactly.
  const std::string filling = address + std::string(kLimit - head.size() - address.size(), 'a');
  const struct {
    const char* what;
    std::string file;
    std::string url;  // empty: none
  } cases[] = {
      {"an address of 100 KB", head + address + std::string(100 * 1024, 'a') + "\r\n", ""},
      {"an address whose line end lies past the limit", head + filling + "\n", ""},
      {"an address that ends the file at the limit", head + filling, filling},
      {"an address before a long line",
       head + address + "\r\nIconFile=" + std::string(100 * 1024, 'b') + "\r\n", address},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.write("play.url", c.file);
    EXPECT_EQ(internet_shortcut_url(file), c.url);
    opened_.clear();
    EXPECT_EQ(open_internet_shortcut(file), !c.url.empty());
    const std::vector<std::string> expected =
        c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url};
    EXPECT_EQ(opened_, expected);
  }
}

}  // namespace
