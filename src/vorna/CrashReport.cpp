#include "vorna/CrashReport.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorna/File.h"
#include "vorna/Log.h"
#include "vorna/Path.h"

namespace vorna {
namespace {

constexpr int kMaxFrames = 512;
constexpr int kWalkerLimitMs = 5000;
constexpr size_t kStackCopy = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// ---------------------------------------------------------------------------------------------
// Function names from the modules' symbol tables

struct Symbol {
  uint64_t start;
  uint64_t size;
  std::string name;
};

// The function symbols of one ELF file, read from the file itself, so that functions that are
// not exported (everything of a program that is not linked for dynamic export) have names.
class ModuleSymbols {
 public:
  explicit ModuleSymbols(const std::string& path) { load(path); }

  // The symbol around an address given relative to the module's load address.
  const Symbol* find(uint64_t load_address, uint64_t pc) const {
    const uint64_t at = relative_ ? pc - load_address : pc;
    auto it = std::upper_bound(symbols_.begin(), symbols_.end(), at,
                               [](uint64_t a, const Symbol& s) { return a < s.start; });
    if (it == symbols_.begin()) return nullptr;
    --it;
    return at < it->start + std::max<uint64_t>(it->size, 1) ? &*it : nullptr;
  }

 private:
  void load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const uint64_t file_size = uint64_t(std::max<std::streamoff>(in.tellg(), 0));
    // Reads a piece of the file; false when it lies outside.
    auto read_at = [&](uint64_t offset, void* to, uint64_t size) {
      if (offset > file_size || size > file_size - offset) return false;
      in.seekg(std::streamoff(offset));
      return bool(in.read(static_cast<char*>(to), std::streamsize(size)));
    };
    Elf64_Ehdr header;
    if (!read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
      return;
    relative_ = header.e_type == ET_DYN;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!read_at(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return;
    // The full symbol table when the file has one, else the exported symbols.
    for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
      for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != wanted || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& text = sections[s.sh_link];
        std::vector<Elf64_Sym> table(s.sh_size / sizeof(Elf64_Sym));
        std::string names(text.sh_size, '\0');
        if (!read_at(s.sh_offset, table.data(), table.size() * sizeof(Elf64_Sym)) ||
            !read_at(text.sh_offset, names.data(), names.size()))
          continue;
        for (const Elf64_Sym& sym : table) {
          if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
              sym.st_name >= names.size())
            continue;
          symbols_.push_back(Symbol{sym.st_value, sym.st_size, names.c_str() + sym.st_name});
        }
      }
      if (!symbols_.empty()) break;
    }
    std::sort(symbols_.begin(), symbols_.end(),
              [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
  }

  bool relative_ = true;
  std::vector<Symbol> symbols_;
};

// The name of a function without its parameter list, demangled when it is a C++ name.
std::string function_name(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : symbol;
  // Cut at the parenthesis that opens the last bracketed list ("f(int) const" gives "f").
  size_t close = name.rfind(')');
  if (close == std::string::npos || name.find('(') == std::string::npos) return name;
  int depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return name.substr(0, i);
  }
  return name;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Symbolizer {
 public:
  // One line of the call stack, without its end of line.
  std::string describe(const void* pc, bool return_address) {
    // A return address points behind its call: look up the call itself.
    const uintptr_t at = uintptr_t(pc) - (return_address ? 1 : 0);
    Dl_info info{};
    std::string module;
    uintptr_t base = 0;
    std::string name;
    if (dladdr(reinterpret_cast<const void*>(at), &info) && info.dli_fbase) {
      base = uintptr_t(info.dli_fbase);
      module = is_program(info) ? "/proc/self/exe" : (info.dli_fname ? info.dli_fname : "");
      if (const Symbol* s = symbols(module).find(base, at)) name = function_name(s->name.c_str());
      if (name.empty() && info.dli_sname) name = function_name(info.dli_sname);
    }
    char address[32];
    std::snprintf(address, sizeof address, "0x%08llX",
                  static_cast<unsigned long long>(uintptr_t(pc)));
    std::string line = (name.empty() ? std::string(address) : name) + "();";
    if (!module.empty()) {
      char offset[32];
      std::snprintf(offset, sizeof offset, "+0x%llx",
                    static_cast<unsigned long long>(uintptr_t(pc) - base));
      line += "  " + (module == "/proc/self/exe" ? program_name() : base_name(module)) + offset;
    }
    return line;
  }

 private:
  static bool is_program(const Dl_info& info) {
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
    return uintptr_t(info.dli_fbase) == program_base ||
           (info.dli_fname && info.dli_fname[0] == '\0');
  }

  static std::string program_name() {
    PathString path;
    return module_file_path(path) ? base_name(path.str()) : std::string("program");
  }

  const ModuleSymbols& symbols(const std::string& module) {
    auto it = modules_.find(module);
    if (it == modules_.end())
      it = modules_.emplace(module, std::make_unique<ModuleSymbols>(module)).first;
    return *it->second;
  }

  std::map<std::string, std::unique_ptr<ModuleSymbols>> modules_;
};

// The frames of the calling thread from the frame of from_pc on (all of them without it, or
// when it is not found).
std::vector<void*> frames_from(const void* from_pc) {
  void* frames[kMaxFrames];
  const int n = backtrace(frames, kMaxFrames);
  int first = 0;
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

void write_frames(std::ostream& out, const std::vector<void*>& frames) {
  out << std::endl << "CallStack:" << std::endl << std::endl;
  Symbolizer symbols;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i]) continue;
    out << symbols.describe(frames[i], i > 0) << std::endl;
  }
  out << std::endl;
}

// ---------------------------------------------------------------------------------------------
// The dump file

class DumpWriter {
 public:
  explicit DumpWriter(File& file) : file_(file) {}
  void bytes(const void* data, size_t n) {
    if (ok_ && n) ok_ = file_.write(data, int(n)) == int(n);
  }
  void u32(uint32_t v) { bytes(&v, 4); }
  void u64(uint64_t v) { bytes(&v, 8); }
  bool ok() const { return ok_; }

 private:
  File& file_;
  bool ok_ = true;
};

struct Crash {
  int signal = 0;
  int code = 0;
  const void* address = nullptr;
  const ucontext_t* context = nullptr;
  pid_t process = 0;
  pid_t thread = 0;
};

const void* program_counter(const Crash& crash) {
#if defined(__x86_64__)
  if (crash.context)
    return reinterpret_cast<const void*>(crash.context->uc_mcontext.gregs[REG_RIP]);
#endif
  (void)crash;
  return nullptr;
}

bool write_dump(const Crash& crash, const std::vector<void*>& frames, const std::string& name) {
  File file;
  if (!open_in_usual_folders(file, name.c_str(), open_mode::out)) return false;
  DumpWriter w(file);
  w.bytes("VORNADMP", 8);
  w.u32(1);
  w.u32(uint32_t(crash.signal));
  w.u32(uint32_t(crash.code));
  w.u32(uint32_t(crash.process));
  w.u32(uint32_t(crash.thread));
  w.u32(0);
  w.u64(uint64_t(uintptr_t(crash.address)));
  w.u64(uint64_t(::time(nullptr)));

  uint64_t stack_pointer = 0;
#if defined(__x86_64__)
  if (crash.context) {
    w.u32(NGREG);
    for (int i = 0; i < NGREG; ++i) w.u64(uint64_t(crash.context->uc_mcontext.gregs[i]));
    stack_pointer = uint64_t(crash.context->uc_mcontext.gregs[REG_RSP]);
  } else {
    w.u32(0);
  }
#else
  w.u32(0);
#endif

  w.u32(uint32_t(frames.size()));
  for (void* pc : frames) w.u64(uint64_t(uintptr_t(pc)));

  std::vector<std::pair<uint64_t, std::string>> modules;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        static_cast<decltype(modules)*>(out)->emplace_back(info->dlpi_addr,
                                                           info->dlpi_name ? info->dlpi_name : "");
        return 0;
      },
      &modules);
  w.u32(uint32_t(modules.size()));
  for (const auto& [base, module] : modules) {
    w.u64(base);
    w.u32(uint32_t(module.size()));
    w.bytes(module.data(), module.size());
  }

  // The stack of the crashed thread, as far as it can be read.
  std::vector<char> stack(kStackCopy);
  ssize_t copied = 0;
  if (stack_pointer) {
    iovec local{stack.data(), stack.size()};
    iovec remote{reinterpret_cast<void*>(stack_pointer), stack.size()};
    copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (copied < 0) copied = 0;
  }
  w.u64(stack_pointer);
  w.u32(uint32_t(copied));
  w.bytes(stack.data(), size_t(copied));
  const bool written = w.ok();
  return file.close() && written;
}

// ---------------------------------------------------------------------------------------------
// The handler

// The program's file name without folder and extension, with ".dmp".
std::string program_dump_name() {
  PathString program;
  const std::string stem =
      module_file_path(program) ? std::string(split_path(program.c_str()).name) : std::string();
  return (stem.empty() ? std::string("minidump") : stem) + ".dmp";
}

std::atomic<int> install_count{0};
char dump_name[4096] = "minidump.dmp";
bool dump_name_chosen = false;
Crash crash;

// The walker: a copy of the crashed process, free to allocate and take locks (a lock held by
// a thread that did not come along blocks it until the handler's limit kills it).
[[noreturn]] void walk(const Crash& c) {
  const std::vector<void*> frames = frames_from(program_counter(c));
  LogStream& log = main_log_stream();
  write_frames(log, frames);
  log.flush();
  write_dump(c, frames, dump_name);
  _exit(0);
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Async-signal-safe: appends the timeout line to the log file, when the log has one.
void write_timeout_line() {
  const std::string& path = main_log_stream().buffer()->opened_path();
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  static const char kLine[] = "\nCallStack - log timeout error ( 5000 ms )\n";
  ssize_t ignored = ::write(fd, kLine, sizeof kLine - 1);
  (void)ignored;
  ::close(fd);
}

void on_crash(int signal, siginfo_t* info, void* context) {
  static std::atomic<bool> busy{false};
  if (busy.exchange(true)) {
    // Another thread crashed first; its report ends the process.
    for (;;) pause();
  }
  crash.signal = signal;
  crash.code = info ? info->si_code : 0;
  crash.address = info ? info->si_addr : nullptr;
  crash.context = static_cast<const ucontext_t*>(context);
  crash.process = getpid();
  crash.thread = pid_t(syscall(SYS_gettid));

  const pid_t walker = _Fork();
  if (walker == 0) walk(crash);
  if (walker > 0) {
    const long long deadline = now_ms() + kWalkerLimitMs;
    int status = 0;
    for (;;) {
      if (waitpid(walker, &status, WNOHANG) == walker) break;
      if (now_ms() >= deadline) {
        kill(walker, SIGKILL);
        waitpid(walker, &status, 0);
        write_timeout_line();
        break;
      }
      const timespec pause_10ms{0, 10 * 1000 * 1000};
      nanosleep(&pause_10ms, nullptr);
    }
  }
  // Back to the default action: the signal, raised again, ends the process once the handler
  // returns (a fault would also come back by itself).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  raise(signal);
}

}  // namespace

std::string minidump_name() { return dump_name; }

void set_minidump_name(const std::string& name) {
  dump_name_chosen = !name.empty();
  std::snprintf(dump_name, sizeof dump_name, "%s",
                dump_name_chosen ? name.c_str() : program_dump_name().c_str());
}

std::ostream& CallStack(std::ostream& out, const void* from_pc) {
  write_frames(out, frames_from(from_pc));
  return out;
}

bool install_crash_filter() {
  if (install_count.fetch_add(1) != 0) return true;

  // Everything the handler touches is made now, outside any signal: the dump name, the log
  // stream and the unwinder behind backtrace, which loads on its first use.
  if (!dump_name_chosen) set_minidump_name("");
  main_log_stream();
  void* warm[1];
  backtrace(warm, 1);

  static std::vector<char> alternate_stack(1024 * 1024);
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  if (sigaltstack(&stack, nullptr) != 0) return false;

  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool installed = true;
  for (int signal : kSignals) installed = sigaction(signal, &action, nullptr) == 0 && installed;
  return installed;
}

}  // namespace vorna
