/*
 * Catches fault signals on an alternate stack and records the signal, registers and stack frames
 * into one static CrashState. It then runs the installed report and up to four extra steps before
 * raising the signal again with its default action. Around that it offers pieces a report can use
 * from inside a handler: module lists read from the process's mappings, memory copies that return
 * an error instead of faulting, raw file writes, a buffered text writer that does not allocate,
 * launching a fresh process and time-limited work in a forked copy. CodeLocator maps code
 * addresses to function names using ELF symbol tables.
 */
#include "platform/Crash.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Folders.h"

namespace platform {
namespace {

// These signals get the handler; every other signal keeps its own disposition.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

std::atomic<CrashReportFunction> g_report{nullptr};
constexpr int kMaxSteps = 4;
// Slots are filled first come by add_crash_step; an empty slot is null and skipped.
std::atomic<CrashReportFunction> g_steps[kMaxSteps] = {};
// Static so the handler fills it without allocating; the busy flag lets only one report use it.
CrashState g_state;

// Zero when the context carries no program counter, which also turns off the frame trimming in
// on_signal.
uint64_t program_counter_of(const ucontext_t* context) {
#if defined(__x86_64__)
  if (context) return uint64_t(context->uc_mcontext.gregs[REG_RIP]);
#endif
  (void)context;
  return 0;
}

void on_signal(int signal, siginfo_t* info, void* context) {
  static std::atomic<bool> busy{false};
  // Only the first crashing thread passes; the flag is never reset.
  if (busy.exchange(true)) {
    // Another thread crashed first; its report ends the process.
    for (;;) pause();
  }
  const auto* user = static_cast<const ucontext_t*>(context);
  CrashState& s = g_state;
  s.signal = signal;
  s.code = info ? info->si_code : 0;
  s.address = info ? uint64_t(uintptr_t(info->si_addr)) : 0;
  s.process = int(getpid());
  s.thread = int(syscall(SYS_gettid));
#if defined(__x86_64__)
  if (user) {
    // Capped at kMaxCrashRegisters so the copy stays within the fixed array.
    s.register_count = std::min<int>(NGREG, kMaxCrashRegisters);
    for (int i = 0; i < s.register_count; ++i)
      s.registers[i] = uint64_t(user->uc_mcontext.gregs[i]);
    s.stack_pointer = uint64_t(user->uc_mcontext.gregs[REG_RSP]);
  }
#endif
  // The walk starts in this handler; the frames up to the faulting instruction are left out.
  void* frames[kMaxCrashFrames];
  const int n = backtrace(frames, kMaxCrashFrames);
  const uint64_t pc = program_counter_of(user);
  int first = 0;
  // If the faulting address is not among the frames, first stays 0 and every frame is kept.
  for (int i = 0; pc && i < n; ++i) {
    if (uint64_t(uintptr_t(frames[i])) == pc) {
      first = i;
      break;
    }
  }
  s.frame_count = n - first;
  for (int i = 0; i < s.frame_count; ++i) s.frames[i] = frames[first + i];

  // The report runs first, then the steps in slot order; each sees the same filled state.
  if (CrashReportFunction report = g_report.load()) report(s);
  for (auto& step : g_steps)
    if (CrashReportFunction f = step.load()) f(s);

  // Back to the default action: the signal, raised again, ends the process once the handler
  // returns (a fault would also come back by itself).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // The signal stays blocked until the handler returns, and by then the default action is in
  // place; with the handler still installed it would run again and park on the busy flag.
  raise(signal);
}

// Reads hexadecimal digits; advances the text.
uint64_t hex_at(const char*& p, const char* end) {
  // Stops at the first character that is not hex and leaves p on it: "7f3a-" yields 0x7f3a with p
  // at '-'.
  uint64_t v = 0;
  for (; p < end; ++p) {
    const char c = *p;
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) break;
    v = v << 4 | uint64_t(d);
  }
  return v;
}

// One line of the mappings table: "start-end perms offset dev inode path".
void add_mapping(const char* line, const char* end, CrashModule* modules, int max, int* count) {
  const char* p = line;
  const uint64_t start = hex_at(p, end);
  if (p < end && *p == '-') ++p;
  const uint64_t stop = hex_at(p, end);
  // The path begins at the first '/' after the fixed fields.
  const char* path = static_cast<const char*>(std::memchr(p, '/', size_t(end - p)));
  if (!path) return;
  // Truncated to fit the path field together with its terminator.
  const size_t length = std::min(size_t(end - path), sizeof(CrashModule::path) - 1);
  for (int i = 0; i < *count; ++i) {
    CrashModule& m = modules[i];
    // Matches only the same, possibly truncated, path of exactly this length, so one file's
    // several mappings merge into one range.
    if (std::strncmp(m.path, path, length) == 0 && m.path[length] == '\0') {
      // Example: mappings 1000-2000 and 3000-5000 of one file give base 1000 and end 5000.
      m.base = std::min(m.base, start);
      m.end = std::max(m.end, stop);
      return;
    }
  }
  // Modules past max are dropped without notice; the count never exceeds max.
  if (*count >= max) return;
  CrashModule& m = modules[(*count)++];
  m.base = start;
  m.end = stop;
  std::memcpy(m.path, path, length);
  m.path[length] = '\0';
}

bool install_signal_handlers();

}  // namespace

// The report is stored before the handlers go in, so a fault right after installation already has
// it.
bool install_crash_handler(CrashReportFunction report) {
  g_report.store(report);
  return install_signal_handlers();
}

bool add_crash_step(CrashReportFunction step) {
  for (auto& slot : g_steps) {
    CrashReportFunction expected = nullptr;
    // Claims the first null slot atomically; returns false when all four slots are taken.
    if (slot.compare_exchange_strong(expected, step)) return install_signal_handlers();
  }
  return false;
}

bool start_fresh_process(const char* const* argv) {
  // _Fork runs no fork handlers, which keeps it usable from a signal handler.
  const pid_t child = _Fork();
  if (child < 0) return false;
  if (child == 0) {
    // The fresh program's own session: it outlives this process and its terminal's signals.
    setsid();
    // Started from inside a signal's handler, the copy has that signal (and the handler's
    // mask) blocked, which the program would keep across exec: a fault of its own would then
    // end it without its own report.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Runs argv[0] as a path with no search and with this process's environment; 127 is the
    // child's exit status when exec fails.
    execve(argv[0], const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  // True as soon as the copy exists, whether or not its exec succeeds.
  return true;
}

uint32_t exception_code_of(int signal, int code) {
  // Maps a signal and its si_code to a 32-bit code. Floating-point codes not listed share one
  // value. Any other signal becomes 0xE0000000 with the signal number in the low bits, so signal 6
  // gives 0xE0000006.
  switch (signal) {
    case SIGSEGV: return 0xC0000005;
    case SIGBUS: return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL: return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGINT: return 0xC000013A;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
      }
    default: return 0xE0000000u | uint32_t(signal);
  }
}

const char* crash_register_name(int index) {
#if defined(__x86_64__)
  static const char* const kNames[] = {"R8",     "R9",  "R10",    "R11",     "R12", "R13",
                                       "R14",    "R15", "RDI",    "RSI",     "RBP", "RBX",
                                       "RDX",    "RAX", "RCX",    "RSP",     "RIP", "Flags",
                                       "CSGSFS", "ERR", "TRAPNO", "OLDMASK", "CR2"};
  // Indexes follow the order of the saved general registers; outside the table, or off x86-64, the
  // result is null.
  if (index >= 0 && index < int(std::size(kNames))) return kNames[index];
#endif
  (void)index;
  return nullptr;
}

std::string system_description() {
  utsname name{};
  if (uname(&name) != 0) return "unknown system";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

namespace {
bool install_signal_handlers() {
  static std::atomic<int> installs{0};
  static bool installed = false;
  // Only the first call installs; later calls return its result without repeating the work.
  if (installs.fetch_add(1) != 0) return installed;

  // The unwinder behind backtrace loads on its first use: not inside the handler.
  void* warm[1];
  backtrace(warm, 1);

  // Static so the stack outlives this call; the kernel keeps using it after this returns.
  static std::vector<char> alternate_stack(1024 * 1024);
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  // With SA_ONSTACK below, the handler runs on this stack, so a fault on an exhausted thread stack
  // still has room to run.
  if (sigaltstack(&stack, nullptr) != 0) return false;

  struct sigaction action {};
  action.sa_sigaction = on_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  installed = true;
  // Every signal is attempted; installed ends true only if all of them succeeded.
  for (int signal : kSignals) installed = sigaction(signal, &action, nullptr) == 0 && installed;
  return installed;
}
}  // namespace

std::vector<void*> stack_frames(const void* from_pc) {
  void* frames[kMaxCrashFrames];
  const int n = backtrace(frames, kMaxCrashFrames);
  int first = 0;
  // A null or unmatched from_pc keeps the whole walk, including this function's own frame.
  if (from_pc) {
    for (int i = 0; i < n; ++i) {
      if (frames[i] == from_pc) {
        first = i;
        break;
      }
    }
  }
  return std::vector<void*>(frames + first, frames + n);
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

int read_crash_modules(CrashModule* modules, int max) {
  // Uses only system calls and stack buffers; no heap is touched.
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int count = 0;
  char buffer[4096];
  size_t held = 0;
  for (;;) {
    // Each read appends after the unfinished tail kept from the previous pass.
    const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
    if (got <= 0) break;
    held += size_t(got);
    size_t start = 0;
    for (size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n') continue;
      // The newline is left out of the line passed on.
      add_mapping(buffer + start, buffer + i, modules, max, &count);
      start = i + 1;
    }
    // A full buffer with no newline is dropped whole so the next read has room.
    if (start == 0 && held == sizeof buffer) start = held;  // a line longer than the buffer
    // The unfinished tail moves to the front for the next read.
    std::memmove(buffer, buffer + start, held - start);
    held -= start;
  }
  ::close(fd);
  // The program first, wherever it is mapped.
  char program[sizeof(CrashModule::path)];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length > 0) {
    program[length] = '\0';
    // Starts at 1: a program already first needs no move.
    for (int i = 1; i < count; ++i) {
      if (std::strcmp(modules[i].path, program) != 0) continue;
      const CrashModule found = modules[i];
      // Shifts entries 0 to i-1 up one place; for i = 3 the order A B C P becomes P A B C.
      std::memmove(&modules[1], &modules[0], size_t(i) * sizeof(CrashModule));
      modules[0] = found;
      break;
    }
  }
  return count;
}

size_t copy_process_memory(void* to, uint64_t from, size_t size) {
  iovec local{to, size};
  iovec remote{reinterpret_cast<void*>(uintptr_t(from)), size};
  // Reads its own memory through the kernel, so an unreadable address returns an error instead of
  // faulting again.
  const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  // Zero covers both failure and nothing copied; a partial copy returns its byte count.
  return copied > 0 ? size_t(copied) : 0;
}

int open_crash_file(const char* path, bool truncate) {
  // Truncate starts the file over; otherwise every write goes to its end.
  return ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0644);
}

bool write_crash_bytes(int descriptor, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(descriptor, p, size);
    // An interrupted write is retried; any other failure, or a write of zero bytes, ends with
    // false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

void close_crash_file(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

bool rename_crash_file(const char* from, const char* to) { return ::rename(from, to) == 0; }

// Also succeeds when the path already exists.
bool make_crash_folder(const char* path) { return ::mkdir(path, 0755) == 0 || errno == EEXIST; }

int create_private_crash_file(const char* path) {
  // Fails when the path already exists or names a symbolic link; the file is readable by its owner
  // only.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool make_private_crash_folders(const char* path) {
  char folder[4096];
  const size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof folder) return false;
  std::memcpy(folder, path, length + 1);
  // Creates each prefix in turn: for "/a/b" it tries "/a" and then "/a/b"; i starts at 1, so the
  // leading root is never attempted.
  for (size_t i = 1; i <= length; ++i) {
    if (folder[i] != '/' && folder[i] != '\0') continue;
    const char kept = folder[i];
    folder[i] = '\0';
    (void)::mkdir(folder, 0700);  // one that exists stays as it is
    folder[i] = kept;
  }
  struct stat info {};
  // Success is judged from the final path alone, since failures of single mkdir calls are ignored.
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

uint64_t crash_time() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  // Wall-clock seconds since the epoch, unlike the monotonic clocks used elsewhere.
  return uint64_t(t.tv_sec);
}

CrashText& CrashText::bytes(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // A full buffer is written out first, so text of any length passes through the fixed buffer in
    // pieces.
    if (used_ == sizeof buffer_) flush();
    const size_t n = std::min(size, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
  return *this;
}

CrashText& CrashText::text(const char* s) { return bytes(s, s ? std::strlen(s) : 0); }

CrashText& CrashText::base16(uint64_t value, int digits, const char* alphabet) {
  char out[20];
  int n = 0;
  do {
    // Digits come out lowest first and are written in reverse; digits is a minimum width, so
    // hex(0x1F, 4) writes "0x001F".
    out[n++] = alphabet[value & 15];
    value >>= 4;
  } while (value || n < digits);
  text("0x");
  while (n > 0) bytes(&out[--n], 1);
  return *this;
}

CrashText& CrashText::hex(uint64_t value, int digits) {
  return base16(value, digits, "0123456789ABCDEF");
}

// Width 1: zero writes "0x0", and other values get no leading zeros.
CrashText& CrashText::lower_hex(uint64_t value) { return base16(value, 1, "0123456789abcdef"); }

CrashText& CrashText::number(int64_t value) {
  char out[24];
  int n = 0;
  // Negated in unsigned arithmetic so the smallest int64 value converts without overflow.
  uint64_t v = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  do {
    out[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  // The sign goes first, then the digits from the most significant: -42 writes "-42".
  if (value < 0) text("-");
  while (n > 0) bytes(&out[--n], 1);
  return *this;
}

bool CrashText::flush() {
  // Once a write fails, ok_ stays false for every later flush; the buffer is emptied either way.
  if (used_ > 0) ok_ = write_crash_bytes(descriptor_, buffer_, used_) && ok_;
  used_ = 0;
  return ok_;
}

bool run_in_copy(void (*work)(void* argument), void* argument, int limit_ms) {
  const pid_t copy = _Fork();
  if (copy < 0) return false;
  if (copy == 0) {
    // The copy never returns into the caller's code: _exit skips destructors and exit handlers.
    work(argument);
    _exit(0);
  }
  auto now_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  const int64_t deadline = now_ms() + limit_ms;
  int status = 0;
  for (;;) {
    // The exit status is not examined: true means only that the copy ended before the deadline.
    if (waitpid(copy, &status, WNOHANG) == copy) return true;
    if (now_ms() >= deadline) {
      // A copy still running at the deadline is killed and reaped, so no zombie remains.
      kill(copy, SIGKILL);
      waitpid(copy, &status, 0);
      return false;
    }
    const timespec pause_10ms{0, 10 * 1000 * 1000};
    nanosleep(&pause_10ms, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Function names from the modules' symbol tables

struct CodeLocator::Symbols {
  struct Symbol {
    uint64_t start;
    uint64_t size;
    std::string name;
  };

  explicit Symbols(const std::string& path) { load(path); }

  // The symbol around an address given relative to the module's load address.
  const Symbol* find(uint64_t load_address, uint64_t pc) const {
    // Shared objects hold symbol addresses relative to their load base; a fixed-address program's
    // symbols are absolute.
    const uint64_t at = relative ? pc - load_address : pc;
    auto it = std::upper_bound(list.begin(), list.end(), at,
                               [](uint64_t a, const Symbol& s) { return a < s.start; });
    // upper_bound gives the first symbol that starts after the address; the one before it is the
    // candidate.
    if (it == list.begin()) return nullptr;
    --it;
    // A zero size counts as one byte. Example: a symbol at 0x100 of size 0x20 covers 0x100 to
    // 0x11F, so 0x130 finds nothing.
    return at < it->start + std::max<uint64_t>(it->size, 1) ? &*it : nullptr;
  }

  void load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // A file that does not open gives a negative position, so file_size is 0, every read below
    // fails and the list stays empty.
    const uint64_t file_size = uint64_t(std::max<std::streamoff>(in.tellg(), 0));
    // Reads a piece of the file; false when it lies outside.
    auto read_at = [&](uint64_t offset, void* to, uint64_t size) {
      // Written so that offset plus size is never computed and cannot overflow.
      if (offset > file_size || size > file_size - offset) return false;
      in.seekg(std::streamoff(offset));
      return bool(in.read(static_cast<char*>(to), std::streamsize(size)));
    };
    Elf64_Ehdr header;
    // Only 64-bit ELF files whose section headers have the expected size are read.
    if (!read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
      return;
    relative = header.e_type == ET_DYN;
    // Rejects a section count too large for the file before allocating for it.
    if (uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > file_size) return;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!read_at(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return;
    // The full symbol table when the file has one, else the exported symbols.
    for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
      for (const Elf64_Shdr& s : sections) {
        // sh_link names the string table that holds the symbols' names.
        if (s.sh_type != wanted || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& text = sections[s.sh_link];
        if (s.sh_size > file_size || text.sh_size > file_size) continue;
        std::vector<Elf64_Sym> table(s.sh_size / sizeof(Elf64_Sym));
        std::string names(text.sh_size, '\0');
        if (!read_at(s.sh_offset, table.data(), table.size() * sizeof(Elf64_Sym)) ||
            !read_at(text.sh_offset, names.data(), names.size()))
          continue;
        for (const Elf64_Sym& sym : table) {
          // Only functions that have an address are kept.
          if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
              sym.st_name >= names.size())
            continue;
          list.push_back(Symbol{sym.st_value, sym.st_size, names.c_str() + sym.st_name});
        }
      }
      // The dynamic table is read only when the full table gave no functions.
      if (!list.empty()) break;
    }
    // Sorted by start address so that find can binary search.
    std::sort(list.begin(), list.end(),
              [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
  }

  bool relative = true;
  std::vector<Symbol> list;
};

CodeLocator::CodeLocator() = default;
CodeLocator::~CodeLocator() = default;

const CodeLocator::Symbols& CodeLocator::symbols(const std::string& module) {
  auto it = modules_.find(module);
  // Each module file is parsed once per locator and cached by its path.
  if (it == modules_.end()) it = modules_.emplace(module, std::make_unique<Symbols>(module)).first;
  return *it->second;
}

CodeLocation CodeLocator::locate(const void* pc) {
  // Computed once per process: the load address of the program itself.
  static const uintptr_t program_base = [] {
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* i, size_t, void* out) {
          *static_cast<uintptr_t*>(out) = i->dlpi_addr;
          return 1;  // the first entry is the program
        },
        &base);
    return base;
  }();
  CodeLocation where;
  Dl_info info{};
  // Without a module for the address, the empty location is returned.
  if (!dladdr(pc, &info) || !info.dli_fbase) return where;
  where.base = uint64_t(uintptr_t(info.dli_fbase));
  where.program =
      uintptr_t(info.dli_fbase) == program_base || (info.dli_fname && info.dli_fname[0] == '\0');
  // The program's own file is read through the system's link to it, which stays right when the
  // file was renamed or replaced meanwhile.
  const std::string file =
      where.program ? "/proc/self/exe" : (info.dli_fname ? info.dli_fname : "");
  if (const Symbols::Symbol* s = symbols(file).find(where.base, uint64_t(uintptr_t(pc))))
    where.symbol = s->name;
  // dladdr's name is the fallback, used when the file's tables have no function around the
  // address.
  if (where.symbol.empty() && info.dli_sname) where.symbol = info.dli_sname;
  where.module = where.program ? program_path() : file;
  return where;
}

}  // namespace platform
