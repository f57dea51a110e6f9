// The pieces the crash path is made of: the text it formats without allocating, the module
// table read without locks, memory copies that survive bad addresses, and the time-limited copy
// of the process.
#include "platform/Crash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/Folders.h"
#include "support/platform/TempDir.h"

namespace {

using testing_support::TempDir;

TEST(CrashText, FormatsNumbersAndTextIntoTheDescriptor) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  const int descriptor = platform::open_crash_file(path.c_str(), true);
  ASSERT_GE(descriptor, 0);
  {
    platform::CrashText out(descriptor);
    out.text("a ").hex(0x1F, 4).text(" ").hex(0).text(" ").lower_hex(0xABCDEF).text(" ");
    out.number(-42).text(" ").number(0).text(" ").hex(~uint64_t(0), 16).text(" ");
    // More than the buffer holds goes out in pieces.
    out.text(std::string(3000, 'x').c_str());
  }
  platform::close_crash_file(descriptor);
  EXPECT_EQ(TempDir::read(path),
            "a 0x001F 0x0 0xabcdef -42 0 0xFFFFFFFFFFFFFFFF " + std::string(3000, 'x'));
}

TEST(CrashModules, TheProgramComesFirstAndHoldsItsOwnCode) {
  platform::CrashModule modules[256];
  const int count = platform::read_crash_modules(modules, 256);
  ASSERT_GT(count, 1);
  EXPECT_EQ(std::string(modules[0].path), platform::program_path());
  const auto code = reinterpret_cast<uint64_t>(&platform::read_crash_modules);
  EXPECT_LE(modules[0].base, code);
  EXPECT_LT(code, modules[0].end);
  // A short table keeps the first entries.
  platform::CrashModule one[1];
  EXPECT_EQ(platform::read_crash_modules(one, 1), 1);
  EXPECT_STREQ(one[0].path, modules[0].path);
}

TEST(CrashMemory, CopiesWhatIsMappedAndNothingElse) {
  const char text[] = "stack bytes";
  char copy[sizeof text] = {};
  EXPECT_EQ(platform::copy_process_memory(copy, reinterpret_cast<uint64_t>(text), sizeof text),
            sizeof text);
  EXPECT_STREQ(copy, text);
  EXPECT_EQ(platform::copy_process_memory(copy, 16, sizeof copy), 0u);
}

TEST(CrashCopy, EndsWorkThatRunsOutOfTime) {
  TempDir dir;
  const std::string done = dir.file("done");
  auto finish = [](void* path) {
    const int d = platform::open_crash_file(static_cast<const char*>(path), true);
    platform::close_crash_file(d);
  };
  EXPECT_TRUE(platform::run_in_copy(finish, const_cast<char*>(done.c_str()), 5000));
  EXPECT_EQ(access(done.c_str(), F_OK), 0) << "the copy ran the work";

  // Work that never ends, as a copy blocked on a lock its crashed thread held.
  auto hang = [](void*) {
    for (;;) pause();
  };
  EXPECT_FALSE(platform::run_in_copy(hang, nullptr, 100));
}

}  // namespace
