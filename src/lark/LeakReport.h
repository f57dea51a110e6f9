#pragma once
// The memory-leak report: allocations that a developer records in the table of live
// allocations (RecordAllocation / ForgetAllocation) and that are still there at exit are listed,
// with their source positions, in "mem_leaks.txt" in the working folder and on the debugger
// output. The report is written at exit only while its switch is on; the switch follows the
// developer setting "LeakReport" (off unless it is 1).
//
//   Memory Leak Report for Sun Dec 13 02:30:00 2026
//   <empty line>
//   src/a.cpp(12) : Leak 24 bytes
//   -----------------------------------------------------------
//   Total Unfreed: 24 bytes (0KB)
//   <empty line>
//
// Lines end with CR-LF in the file.
#include <cstdint>
#include <string>

namespace Lark {

void RecordAllocation(uint32_t key, int size, const char* file, int line);
void ForgetAllocation(uint32_t key);
void SetLeakReportEnabled(bool enabled);
bool IsLeakReportEnabled();

// The report's text with the given header time (asctime form, ending with a line feed); lines
// end with a line feed.
std::string LeakReportText(const std::string& time);
// Writes the report now (whatever the switch); false when the file cannot be written.
bool WriteLeakReport();

}  // namespace Lark
