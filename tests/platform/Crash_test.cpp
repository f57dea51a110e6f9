// The pieces the crash path is made of: the text it formats without allocating, the module
// table read without locks, memory copies that survive bad addresses, and the time-limited copy
// of the process.
#include "platform/Crash.h"
#include "platform/CrashSymbols.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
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

// The state file is made only new, for the user alone: a file or a link planted under its name
// is refused and the link's target is not touched.
TEST(CrashFiles, APrivateFileIsMadeOnlyNewAndNeverThroughALink) {
  TempDir dir;
  const std::string target = dir.write("target.txt", "keep me");
  ASSERT_EQ(symlink(target.c_str(), dir.file("link.state").c_str()), 0);
  dir.write("plain.state", "old");
  struct Case {
    const char* name;
    bool made;
  };
  const Case cases[] = {{"new.state", true}, {"link.state", false}, {"plain.state", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int descriptor = platform::create_private_crash_file(dir.file(c.name).c_str());
    EXPECT_EQ(descriptor >= 0, c.made);
    if (descriptor >= 0) {
      EXPECT_TRUE(platform::write_crash_bytes(descriptor, "state", 5));
      platform::close_crash_file(descriptor);
    }
  }
  struct stat info {};
  ASSERT_EQ(stat(dir.file("new.state").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(TempDir::read(dir.file("new.state")), "state");
  EXPECT_EQ(TempDir::read(target), "keep me");
  EXPECT_EQ(TempDir::read(dir.file("plain.state")), "old");
}

TEST(CrashFiles, PrivateFoldersAreMadeWithTheirParents) {
  TempDir dir;
  const std::string folder = dir.file("state/petalis/crash-states");
  EXPECT_TRUE(platform::make_private_crash_folders(folder.c_str()));
  for (const std::string& made : {dir.file("state"), dir.file("state/petalis"), folder}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  // Again: it exists, nothing changes.
  EXPECT_TRUE(platform::make_private_crash_folders(folder.c_str()));
  // Under a file no folder can be made.
  const std::string file = dir.write("file", "x");
  EXPECT_FALSE(platform::make_private_crash_folders((file + "/below").c_str()));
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

// The fresh process a crash starts runs with no signal blocked: started from inside the crash
// signal's handler, it would otherwise inherit that signal blocked, and a fault of its own would
// then end it without its own report.
TEST(CrashFresh, TheFreshProcessStartsWithNoSignalBlocked) {
  TempDir dir;
  const std::string out = dir.file("mask");
  // The fresh process writes its mask line to the standard output it inherits: the file.
  const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const int saved = dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(file, 1), 1);
  close(file);
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) {
    const char* argv[] = {"/bin/grep", "SigBlk", "/proc/self/status", nullptr};
    platform::start_fresh_process(argv);
  };
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGUSR2);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  raise(SIGUSR1);
  sigaction(SIGUSR1, &previous, nullptr);
  dup2(saved, 1);
  close(saved);
  std::string line;
  for (int i = 0; i < 500 && line.find('\n') == std::string::npos; ++i) {
    usleep(10000);
    std::ifstream in(out);
    std::getline(in, line, '\0');
  }
  EXPECT_EQ(line, "SigBlk:\t0000000000000000\n");
}

TEST(CrashPieces, SignalsMapToExceptionCodes) {
  struct Case {
    int signal;
    int code;
    uint32_t exception;
  };
  const Case cases[] = {{SIGSEGV, SEGV_MAPERR, 0xC0000005},
                        {SIGFPE, FPE_INTDIV, 0xC0000094},
                        {SIGFPE, FPE_FLTDIV, 0xC000008E},
                        {SIGILL, ILL_ILLOPC, 0xC000001D},
                        {SIGTRAP, TRAP_BRKPT, 0x80000003},
                        {SIGBUS, BUS_ADRALN, 0x80000002},
                        {SIGABRT, 0, 0xE0000006}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::exception_code_of(c.signal, c.code), c.exception) << c.signal;
  EXPECT_STREQ(platform::crash_register_name(16), "RIP");
  EXPECT_EQ(platform::crash_register_name(platform::kMaxCrashRegisters), nullptr);
  EXPECT_NE(platform::system_description().find("Linux"), std::string::npos);
}

[[gnu::noinline]] int NamedForTheSymbols(int x) {
  asm volatile("");
  return x * 3;
}

// Names and source lines come from the program's file at the address where it is loaded.
TEST(CrashPieces, SymbolsNameAFunctionAndItsLine) {
  platform::CrashModule modules[64];
  const int count = platform::read_crash_modules(modules, 64);
  ASSERT_GT(count, 0);
  platform::CrashSymbols symbols;
  for (int i = 0; i < count; ++i) symbols.add_module(modules[i].path, modules[i].base);
  const uint64_t address = reinterpret_cast<uint64_t>(&NamedForTheSymbols) + 1;
  const platform::CodeSymbol found = symbols.locate(address);
  ASSERT_TRUE(found.found);
  EXPECT_NE(found.function.find("NamedForTheSymbols(int)"), std::string::npos) << found.function;
  EXPECT_EQ(found.offset, 1u);
  EXPECT_NE(found.file.find("Crash_test.cpp"), std::string::npos) << found.file;
  EXPECT_GT(found.line, 0);
  EXPECT_GT(found.section, 0u);
  EXPECT_FALSE(symbols.locate(8).found);  // nothing is loaded at the first page
}

}  // namespace
