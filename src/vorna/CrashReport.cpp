#include "vorna/CrashReport.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Crash.h"
#include "platform/CrashSymbols.h"
#include "platform/Folders.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/TypeAndValue.h"

namespace vorna {
namespace {

constexpr int kWalkerLimitMs = 5000;
constexpr size_t kStackCopy = 64 * 1024;
// How far above a stack pointer in a guard page the stack is looked for, in steps of kPage
// (a multiple of the system's page size).
constexpr size_t kStackSearch = 1024 * 1024;
constexpr size_t kPage = 4096;
constexpr int kMaxModules = 512;
constexpr size_t kPathCapacity = 4096;

// ---------------------------------------------------------------------------------------------
// The call stack with function names (not for the signal handler: it allocates)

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

std::string program_name() {
  PathString path;
  return module_file_path(path) ? base_name(path.str()) : std::string("program");
}

// One line of the call stack, without its end of line: the function's name or its address, its
// parameters in brackets and ";", and the module with the offset.
std::string describe(platform::CodeLocator& locator, const void* pc, bool return_address,
                     const std::vector<platform::FrameParameter>& parameters) {
  // A return address points behind its call: look up the call itself.
  const platform::CodeLocation where =
      locator.locate(reinterpret_cast<const void*>(uintptr_t(pc) - (return_address ? 1 : 0)));
  const std::string name =
      where.symbol.empty() ? std::string() : function_name(where.symbol.c_str());
  char address[32];
  std::snprintf(address, sizeof address, "0x%08llX",
                static_cast<unsigned long long>(uintptr_t(pc)));
  std::string line = (name.empty() ? std::string(address) : name) + "(";
  for (size_t i = 0; i < parameters.size(); ++i)
    line += (i > 0 ? ", " : "") + TypeAndValue(parameters[i], crash_type_aliases()).written();
  line += ");";
  if (!where.module.empty()) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(uintptr_t(pc) - where.base));
    line += "  " + (where.program ? program_name() : base_name(where.module)) + offset;
  }
  return line;
}

// The call stack; parameters[i], when there is one, holds the parameters of frames[i].
void write_frames(std::ostream& out, void* const* frames, size_t count,
                  const std::vector<std::vector<platform::FrameParameter>>& parameters = {}) {
  out << std::endl << "CallStack:" << std::endl << std::endl;
  platform::CodeLocator locator;
  const std::vector<platform::FrameParameter> none;
  for (size_t i = 0; i < count; ++i) {
    if (!frames[i]) continue;
    out << describe(locator, frames[i], i > 0, i < parameters.size() ? parameters[i] : none)
        << std::endl;
  }
  out << std::endl;
}

// ---------------------------------------------------------------------------------------------
// What the crash path needs, prepared while the process is sound: it can allocate nothing.

char dump_name[kPathCapacity] = "minidump.dmp";
bool dump_name_chosen = false;

// The places the dump may be written, in order: the path's own folder, the per-user crash
// folder, a folder named after the dump in the application-data folder, the temporary folder
// and the current folder. An older dump is moved aside to its name with ".prev" before the
// extension.
struct DumpPlace {
  char folder[kPathCapacity];  // created when missing (the application-data one)
  char path[kPathCapacity];
  char previous[kPathCapacity];
};
DumpPlace dump_places[5];
int dump_place_count = 0;

// The per-user crash folder with a separator, for a log file name without one.
char crash_folder_prefix[kPathCapacity];
// The program's file name, heading the line on the standard error stream.
char program_stem[kPathCapacity] = "program";
// Where the report went, for the line on the standard error stream.
char written_dump[kPathCapacity];
char written_log[2 * kPathCapacity];

void copy_text(char (&to)[kPathCapacity], const std::string& text) {
  std::snprintf(to, sizeof to, "%s", text.c_str());
}

void prepare_dump_places() {
  const std::string name = dump_name;
  const PathParts parts = split_path(name);
  const std::string file = std::string(parts.name) + std::string(parts.extension);
  const std::string previous = std::string(parts.name) + ".prev" + std::string(parts.extension);
  std::vector<std::string> folders;
  if (name.find_first_of("\\/") != std::string::npos)
    folders.push_back(parts.folder.empty() ? std::string("/") : std::string(parts.folder));
  if (const std::string crash = platform::crash_folder(); !crash.empty()) folders.push_back(crash);
  if (const PathString data = app_data_path(); !data.empty())
    folders.push_back(std::string(data.str()) + "/" + std::string(parts.name));
  PathString temp;
  if (temp_path(temp) > 0) folders.push_back(temp.str());
  folders.push_back(".");
  dump_place_count = 0;
  for (const std::string& folder : folders) {
    if (dump_place_count == int(std::size(dump_places))) break;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    DumpPlace& place = dump_places[dump_place_count++];
    copy_text(place.folder, folder);
    copy_text(place.path, base + file);
    copy_text(place.previous, base + previous);
  }
  const std::string crash = platform::crash_folder();
  copy_text(crash_folder_prefix, crash.empty() ? std::string() : crash + "/");
}

// The program's file name without folder and extension, with ".dmp".
std::string program_dump_name() {
  PathString program;
  const std::string stem =
      module_file_path(program) ? std::string(split_path(program.c_str()).name) : std::string();
  return (stem.empty() ? std::string("minidump") : stem) + ".dmp";
}

// ---------------------------------------------------------------------------------------------
// The crash path: async-signal-safe calls only, through descriptors of its own.

// The module of an address among those read, or null.
const platform::CrashModule* module_of(const platform::CrashModule* modules, int count,
                                       uint64_t pc) {
  for (int i = 0; i < count; ++i)
    if (pc >= modules[i].base && pc < modules[i].end) return &modules[i];
  return nullptr;
}

const char* file_part(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The call stack without function names: the address and the module with the offset.
void write_plain_frames(platform::CrashText& out, const platform::CrashState& state,
                        const platform::CrashModule* modules, int module_count) {
  out.text("\nCallStack:\n\n");
  for (int i = 0; i < state.frame_count; ++i) {
    const uint64_t pc = uint64_t(uintptr_t(state.frames[i]));
    out.hex(pc, 8).text("();");
    if (const platform::CrashModule* m = module_of(modules, module_count, pc))
      out.text("  ").text(file_part(m->path)).text("+").lower_hex(pc - m->base);
    out.text("\n");
  }
  out.text("\n");
}

bool write_dump(int descriptor, const platform::CrashState& state,
                const platform::CrashModule* modules, int module_count) {
  static char stack[kStackCopy];
  platform::CrashText w(descriptor);
  w.bytes("VORNADMP", 8);
  w.u32(1);
  w.u32(uint32_t(state.signal));
  w.u32(uint32_t(state.code));
  w.u32(uint32_t(state.process));
  w.u32(uint32_t(state.thread));
  w.u32(0);
  w.u64(state.address);
  w.u64(platform::crash_time());
  w.u32(uint32_t(state.register_count));
  for (int i = 0; i < state.register_count; ++i) w.u64(state.registers[i]);
  w.u32(uint32_t(state.frame_count));
  for (int i = 0; i < state.frame_count; ++i) w.u64(uint64_t(uintptr_t(state.frames[i])));
  w.u32(uint32_t(module_count));
  for (int i = 0; i < module_count; ++i) {
    const uint32_t length = uint32_t(std::strlen(modules[i].path));
    w.u64(modules[i].base);
    w.u32(length);
    w.bytes(modules[i].path, length);
  }
  // The stack of the crashed thread, as far as it can be read. After a stack overflow the
  // stack pointer lies in the guard page below the stack: the copy starts at the first
  // readable page above it.
  uint64_t from = state.stack_pointer;
  size_t copied = 0;
  for (size_t skipped = 0; from != 0 && skipped <= kStackSearch; skipped += kPage) {
    copied = platform::copy_process_memory(stack, from, kStackCopy);
    if (copied > 0) break;
    from = (from | (kPage - 1)) + 1;
  }
  if (copied == 0) from = state.stack_pointer;
  w.u64(from);
  w.u32(uint32_t(copied));
  w.bytes(stack, copied);
  return w.flush();
}

// Creates a folder and every missing folder above it. Async-signal-safe.
void make_folder_path(const char* folder) {
  static char path[kPathCapacity];
  size_t length = 0;
  for (const char* c = folder; *c != '\0' && length + 1 < sizeof path; ++c) {
    if (*c == '/' && length > 0) {
      path[length] = '\0';
      platform::make_crash_folder(path);
    }
    path[length++] = *c;
  }
  path[length] = '\0';
  platform::make_crash_folder(path);
}

void write_dump_file(const platform::CrashState& state, const platform::CrashModule* modules,
                     int module_count) {
  for (int i = 0; i < dump_place_count; ++i) {
    const DumpPlace& place = dump_places[i];
    make_folder_path(place.folder);
    platform::rename_crash_file(place.path, place.previous);
    const int descriptor = platform::open_crash_file(place.path, true);
    if (descriptor < 0) continue;
    write_dump(descriptor, state, modules, module_count);
    platform::close_crash_file(descriptor);
    std::memcpy(written_dump, place.path, sizeof written_dump);
    return;
  }
}

// The main log's file: its descriptor when it is open, else the file of its name opened for
// appending, else the standard error stream. *opened tells whether the caller closes it.
int log_descriptor(const LogFileBuf& log, bool* opened) {
  *opened = false;
  if (log.file_handle() >= 0) {
    std::snprintf(written_log, sizeof written_log, "%s", log.opened_path().c_str());
    return log.file_handle();
  }
  const char* name = log.file_name().c_str();
  if (name[0] != '\0') {
    if (name[0] == '/') {
      std::snprintf(written_log, sizeof written_log, "%s", name);
    } else {
      make_folder_path(crash_folder_prefix);
      std::snprintf(written_log, sizeof written_log, "%s%s", crash_folder_prefix, name);
    }
    const int descriptor = platform::open_crash_file(written_log, false);
    if (descriptor >= 0) {
      *opened = true;
      return descriptor;
    }
  }
  written_log[0] = '\0';
  return 2;
}

struct Walk {
  const platform::CrashState* state;
  const platform::CrashModule* modules;
  int module_count;
  int descriptor;
};

// Runs in a copy of the crashed process: finds the function names and the parameters of the
// functions, which allocates and may take locks, and writes the call stack in one piece. The
// parameters may take half the time; the frames left then are written without them.
void walk(void* argument) {
  const Walk& w = *static_cast<const Walk*>(argument);
  std::vector<std::vector<platform::FrameParameter>> parameters;
  {
    platform::CrashSymbols symbols;
    for (int i = 0; i < w.module_count; ++i)
      symbols.add_module(w.modules[i].path, w.modules[i].base);
    parameters = symbols.parameters(*w.state, kWalkerLimitMs / 2);
  }
  std::ostringstream text;
  write_frames(text, w.state->frames, size_t(w.state->frame_count), parameters);
  const std::string out = text.str();
  platform::write_crash_bytes(w.descriptor, out.data(), out.size());
}

void on_crash(const platform::CrashState& state) {
  static platform::CrashModule modules[kMaxModules];
  const int module_count = platform::read_crash_modules(modules, kMaxModules);

  // The log gets what it had buffered, then the signal and the faulting address.
  LogFileBuf& log = *main_log_stream().buffer();
  bool opened = false;
  const int descriptor = log_descriptor(log, &opened);
  {
    platform::CrashText out(descriptor);
    const std::string_view pending = log.pending_text();
    out.bytes(pending.data(), pending.size());
    out.text("\nCrash: ").text(platform::signal_name(state.signal)).text(" (signal ");
    out.number(state.signal).text(", code ").number(state.code).text(") at address ");
    out.hex(state.address, 16).text("\n");
  }
  // The dump, before anything that could run out of time.
  write_dump_file(state, modules, module_count);

  // The call stack with names from a copy of the process; without them when the copy does not
  // finish in time.
  Walk walk_state{&state, modules, module_count, descriptor};
  if (!platform::run_in_copy(walk, &walk_state, kWalkerLimitMs)) {
    platform::CrashText out(descriptor);
    out.text("\nCallStack - log timeout error ( ").number(kWalkerLimitMs).text(" ms )\n");
    write_plain_frames(out, state, modules, module_count);
  }
  if (opened) platform::close_crash_file(descriptor);

  // The terminal learns what happened and where the report is.
  platform::CrashText out(2);
  out.text("\n").text(program_stem).text(": crashed (").text(platform::signal_name(state.signal));
  out.text(")");
  if (written_log[0] != '\0') out.text("; crash log ").text(written_log);
  if (written_dump[0] != '\0') out.text("; dump ").text(written_dump);
  out.text("\n");
}

std::atomic<int> install_count{0};

}  // namespace

std::string minidump_name() { return dump_name; }

void set_crash_report_folder(const std::string& sub_folder) {
  if (platform::set_crash_subfolder(sub_folder)) prepare_dump_places();
}

void set_minidump_name(const std::string& name) {
  dump_name_chosen = !name.empty();
  std::snprintf(dump_name, sizeof dump_name, "%s",
                dump_name_chosen ? name.c_str() : program_dump_name().c_str());
  prepare_dump_places();
}

std::ostream& CallStack(std::ostream& out, const void* from_pc) {
  const std::vector<void*> frames = platform::stack_frames(from_pc);
  write_frames(out, frames.data(), frames.size());
  return out;
}

bool install_crash_filter() {
  if (install_count.fetch_add(1) != 0) return true;
  // Everything the crash path touches is made now: the dump's places, the log stream and the
  // program's folder.
  if (!dump_name_chosen) set_minidump_name("");
  main_log_stream();
  copy_text(program_stem, program_name());
  return platform::install_crash_handler(on_crash);
}

}  // namespace vorna
