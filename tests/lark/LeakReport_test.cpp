// The memory-leak report: its text, and the file written at exit only with the switch on.
#include "lark/LeakReport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/platform/TempDir.h"

namespace Lark {
namespace {

using testing_support::TempDir;

// The empty report is the header, the dashes and a zero total; records come out sorted by key (3,
// 5, 7) rather than in the order they were recorded, the forgotten key 6 is left out, a single
// byte reads "byte", and the KB figure is integer division (1538 / 1024 = 1).
TEST(LeakReport, TheTextListsRecordsInKeyOrderWithTheirTotal) {
  const std::string dashes(59, '-');
  EXPECT_EQ(LeakReportText("Sun Dec 13 02:30:00 2026\n"),
            "Memory Leak Report for Sun Dec 13 02:30:00 2026\n\n" + dashes +
                "\nTotal Unfreed: 0 bytes (0KB)\n\n");
  RecordAllocation(7, 1535, "b.cpp", 9);
  RecordAllocation(3, 1, "a.cpp", 4);
  RecordAllocation(5, 2, "a.cpp", 5);
  RecordAllocation(6, 99, "gone.cpp", 1);
  ForgetAllocation(6);
  EXPECT_EQ(LeakReportText("T\n"),
            "Memory Leak Report for T\n\n"
            "a.cpp(4) : Leak 1 byte\n"
            "a.cpp(5) : Leak 2 bytes\n"
            "b.cpp(9) : Leak 1535 bytes\n" +
                dashes + "\nTotal Unfreed: 1538 bytes (1KB)\n\n");
  // Forgets the remaining records so they do not stay behind for later tests in this process.
  for (uint32_t key : {3u, 5u, 7u}) ForgetAllocation(key);
}

// A child process exits with a recorded allocation still held; the report is its last act.
std::string ReportAtExit(bool enabled) {
  TempDir dir;
  // The report is made at exit, so it runs in a child that exits; changing into the temporary
  // folder puts mem_leaks.txt there, and _exit(2) leaves without running the exit handlers if that
  // fails.
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(2);
    SetLeakReportEnabled(enabled);
    RecordAllocation(1, 24, "src/lark/Thing.cpp", 12);
    std::exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // With the switch off no file is written, and the read gives an empty string.
  return TempDir::read(dir.path() / "mem_leaks.txt");
}

TEST(LeakReport, WrittenAtExitOnlyWithItsSwitchOn) {
  const std::string report = ReportAtExit(true);
  EXPECT_EQ(report.rfind("Memory Leak Report for ", 0), 0u) << report;
  // The written file ends its lines with CR-LF, unlike LeakReportText's plain newlines; 24 bytes
  // shows as 0KB by integer division.
  EXPECT_NE(report.find("\r\n\r\nsrc/lark/Thing.cpp(12) : Leak 24 bytes\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Total Unfreed: 24 bytes (0KB)\r\n\r\n"), std::string::npos);
  EXPECT_EQ(ReportAtExit(false), "");
}

}  // namespace
}  // namespace Lark
