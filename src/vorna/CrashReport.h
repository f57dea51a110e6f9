#pragma once
// The crash report: when the program crashes, the crashed thread's call stack is written into
// the main log and a dump file is written into the per-user crash folder
// (platform::crash_folder(), under $XDG_STATE_HOME), and one line on the standard error stream
// names both files:
//     petalis: crashed (SIGSEGV); crash log /home/u/.local/state/Kestrova17/Petalis2/petalis.log;
//     dump /home/u/.local/state/Kestrova17/Petalis2/petalis.dmp
//
// install_crash_filter installs the platform layer's handler for SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGTRAP (platform/Crash.h). The crashed process may hold any lock, the log's and
// the allocator's included, so the report first does only async-signal-safe work through
// descriptors of its own:
//   1. the log gets the text it had buffered and the line
//        Crash: SIGSEGV (signal 11, code 1) at address 0x0000000000000010
//      (the log's open file; the file of its name in the crash folder when none is open yet;
//      else the standard error stream);
//   2. the dump file is written (see below).
// Then a copy of the crashed process (frozen at the crash) finds the function names and the
// functions' parameters and writes the call stack into the log in one piece; it has 5000 ms (the
// parameters at most half of it: later frames are then written without them). When it does not
// finish in time it is killed and the log gets "CallStack - log timeout error ( 5000 ms )" and
// the call stack without function names. Then the signal's default action ends the process.
//
// The call stack in the log:
//
//     CallStack:
//
//     stream_test::crash_here(int* p = 0x00601040(7), char* s = "abc");  test_vorna_core+0x3a1c0
//     main();  test_vorna_core+0x1234
//     0x00007F3A12345678();  libc.so.6+0x27249
//
// one line per frame, the function's name (from the module's symbol table) or its address, its
// parameters, and the module with the offset. The parameters come from the module's debug
// information (DWARF, read with libdw): each is written as TypeAndValue.h says, in the order
// the function declares them. A function of a module built without the full debug information
// (no debug information, or line tables only, -g1) shows none, nor does a frame that the debug
// information's unwinding of the stack does not reach.
//
// The dump file (little-endian; it is ours, no other tool reads it):
//
//     8     "VORNADMP"
//     u32   format version (1)
//     u32   signal number
//     i32   signal code (si_code)
//     u32   process id
//     u32   id of the crashed thread
//     u32   0
//     u64   fault address (si_addr)
//     u64   time of the crash, seconds since 1970
//     u32   R, the number of registers; R x u64 the general registers of the crashed thread
//           (x86-64: the order of the system's ucontext gregs, R8 .. CR2)
//     u32   F, the number of frames; F x u64 program counters, innermost first
//     u32   M, the number of mapped modules, the program first; per module u64 load address
//           (the start of its first mapping), u32 name length and the file's path
//     u64   where the stack bytes start: the stack pointer, or after a stack overflow (the
//           stack pointer in the guard page) the first readable page above it, at most 1 MiB
//           up; u32 S; S bytes of the stack from there up (at most 64 KiB, fewer where the
//           stack ends)
#include <ostream>
#include <string>

namespace vorna {

// Installs the crash handler once per process; later calls do nothing. True when the handler
// is installed. The game's program installs it during static initialisation.
bool install_crash_filter();

// The dump file name: the program's file name without folder and extension followed by
// ".dmp" ("minidump.dmp" when the program's name is unavailable). It is written in the first
// of these folders where it can be created (missing folders are made): the name's own folder,
// the per-user crash folder, a folder of that name in the application-data folder, the
// temporary folder, the current one; chosen when the name or the crash folder is set. An older
// dump there is moved aside to name ".prev.dmp".
std::string minidump_name();
// The application's sub-folder ("Company/Product") of the per-user crash folder
// (platform::set_crash_subfolder); the crash log and the dump go there from now on.
void set_crash_report_folder(const std::string& sub_folder);
// Writes dumps under another name (a path with a folder puts them there); an empty name goes
// back to the program's.
void set_minidump_name(const std::string& name);

// Writes the call stack of the calling thread: an end of line, "CallStack:", two ends of
// line, one line per frame and a final end of line. With a program counter, the frames begin
// at that one (the frames of the code that asked are left out). The lines name the functions
// without their parameters, which only a crash's call stack shows.
std::ostream& CallStack(std::ostream& out, const void* from_pc = nullptr);

}  // namespace vorna
