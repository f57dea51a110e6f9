#pragma once
// The system's side of the crash report: the fatal-signal handler, the crashed thread's state,
// and the few things a report may do while the process is in an unknown state.
//
// install_crash_handler catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP on an alternate
// signal stack. The handler fills a CrashState (signal, code, faulting address, registers and
// the call stack from the faulting instruction on) and calls the report function with it;
// when that returns, the signal's default action ends the process. A second thread that
// crashes meanwhile waits for the first report to end the process.
//
// The report function runs inside the signal handler: it may take no lock and allocate
// nothing, since the crashed thread may have held the lock or been inside the allocator. The
// functions of this header marked async-signal-safe are the ones it may use; everything that
// may allocate or lock (finding function names) goes into run_in_copy, a copy of the process
// that a time limit ends.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kMaxCrashFrames = 512;
inline constexpr int kMaxCrashRegisters = 32;

struct CrashState {
  int signal = 0;
  int code = 0;          // the signal's si_code
  uint64_t address = 0;  // the faulting address (si_addr)
  int process = 0;
  int thread = 0;
  uint64_t stack_pointer = 0;  // 0 when the registers are not known
  // The general registers in the order of the system's ucontext (x86-64: R8 .. CR2).
  int register_count = 0;
  uint64_t registers[kMaxCrashRegisters] = {};
  // Program counters, innermost first: the faulting instruction, then return addresses.
  int frame_count = 0;
  void* frames[kMaxCrashFrames] = {};
};

using CrashReportFunction = void (*)(const CrashState& state);

// Installs the handler once per process (later calls only change the report function); false
// when the alternate stack or a signal's handler could not be installed. Everything the
// handler needs later (the unwinder behind the call stack) is loaded now.
bool install_crash_handler(CrashReportFunction report);

// Adds a step that runs after the report function, steps in the order added (at most 4; false
// beyond). A step runs inside the signal handler under the same rules as the report function.
// Installs the handler when it is not installed yet.
bool add_crash_step(CrashReportFunction step);

// Starts a fresh program from the handler: argv[0] is its path, argv ends with null; the
// environment and the current folder are the process's own. The new process does not wait
// for this one and starts with no signal blocked. True when it was started.
// Async-signal-safe.
bool start_fresh_process(const char* const* argv);

// The system's exception code for a signal and its si_code, as the crash report names
// exceptions: 0xC0000005 access violation for SIGSEGV, 0xC0000094 integer divide by zero for
// SIGFPE's integer division, 0xC000001D for an illegal instruction, 0x80000003 for a
// breakpoint, ...; 0xE0000000 | signal for a signal that has no such code. Async-signal-safe.
uint32_t exception_code_of(int signal, int code);

// The name of a register of CrashState::registers ("RAX", "RIP", ...); null beyond them.
const char* crash_register_name(int index);

// The system, its release and the machine ("Linux 6.1.0-18-amd64 x86_64").
std::string system_description();

// The call stack of the calling thread, innermost first, from the frame of from_pc on (all of
// it without from_pc, or when it is not found).
std::vector<void*> stack_frames(const void* from_pc = nullptr);

// The short name of a signal ("SIGSEGV"), or "signal" for one without a name here.
// Async-signal-safe.
const char* signal_name(int signal);

// A module mapped into the process: its load address (the start of its first mapping), the end
// of its last mapping and its file.
struct CrashModule {
  uint64_t base = 0;
  uint64_t end = 0;
  char path[256] = {};
};

// Reads up to max modules from the system's table of mappings; the count read. The program
// itself comes first. Async-signal-safe (no lock and no allocation).
int read_crash_modules(CrashModule* modules, int max);

// Copies up to size bytes of the process's memory at from; the count copied (0 where nothing
// is mapped). Async-signal-safe.
size_t copy_process_memory(void* to, uint64_t from, size_t size);

// Descriptors for the report. Async-signal-safe.
int open_crash_file(const char* path, bool truncate);  // -1 on failure
bool write_crash_bytes(int descriptor, const void* data, size_t size);
void close_crash_file(int descriptor);
bool rename_crash_file(const char* from, const char* to);
bool make_crash_folder(const char* path);
// A new file that only the user may read and write (mode 0600); -1 when anything exists under
// the path already, a symbolic link too, or it cannot be made. Async-signal-safe.
int create_private_crash_file(const char* path);
// Makes a folder and its missing parents, each made one only the user may enter (mode 0700);
// true when the folder exists afterwards. Async-signal-safe.
bool make_private_crash_folders(const char* path);
uint64_t crash_time();  // seconds since 1970

// Formats into a fixed buffer and writes it to a descriptor when full or flushed.
// Async-signal-safe.
class CrashText {
 public:
  explicit CrashText(int descriptor) : descriptor_(descriptor) {}
  ~CrashText() { flush(); }
  CrashText(const CrashText&) = delete;
  CrashText& operator=(const CrashText&) = delete;

  CrashText& text(const char* s);
  CrashText& bytes(const void* data, size_t size);
  // "0x" and at least digits upper-case hexadecimal digits.
  CrashText& hex(uint64_t value, int digits = 1);
  CrashText& lower_hex(uint64_t value);  // "0x" and lower-case digits
  CrashText& number(int64_t value);
  CrashText& u32(uint32_t value) { return bytes(&value, 4); }
  CrashText& u64(uint64_t value) { return bytes(&value, 8); }
  bool flush();
  bool ok() const { return ok_; }

 private:
  CrashText& base16(uint64_t value, int digits, const char* alphabet);

  int descriptor_;
  char buffer_[1024];
  size_t used_ = 0;
  bool ok_ = true;
};

// Runs work(argument) in a copy of the process (a fork without the fork handlers) and waits
// for it at most limit_ms; false when it did not end in time (it is then killed) or could not
// be started. The copy may lock and allocate: a lock held by a thread that did not come along
// only makes it run out of time. Async-signal-safe.
bool run_in_copy(void (*work)(void* argument), void* argument, int limit_ms);

// What the loader knows of a code address: the file of its module, the module's load address
// and the nearest function symbol (from the module's own symbol table when it has one, so that
// functions a program does not export are named). Not for the signal handler.
struct CodeLocation {
  std::string module;    // the module's file; empty when no module holds the address
  bool program = false;  // the module is the program itself
  uint64_t base = 0;
  std::string symbol;  // the raw (mangled) symbol name; empty when unknown
};

class CodeLocator {
 public:
  CodeLocator();
  ~CodeLocator();
  CodeLocator(const CodeLocator&) = delete;
  CodeLocator& operator=(const CodeLocator&) = delete;

  CodeLocation locate(const void* pc);

 private:
  struct Symbols;
  const Symbols& symbols(const std::string& module);
  std::map<std::string, std::unique_ptr<Symbols>> modules_;
};

}  // namespace platform
