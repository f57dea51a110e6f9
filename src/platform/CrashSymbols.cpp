#include "platform/CrashSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <gelf.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::string demangled(const char* name) {
  if (name == nullptr) return std::string();
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && plain ? plain : name;
  std::free(plain);
  return out;
}

char* no_debuginfo_path = nullptr;

// The debug-information library's functions, found when the first report is read: the game
// itself never reads one, so it never maps the library (nor the compression libraries under it).
#define CRASH_SYMBOLS_FUNCTIONS(X) \
  X(dwfl_begin)                    \
  X(dwfl_end)                      \
  X(dwfl_report_begin_add)         \
  X(dwfl_report_elf)               \
  X(dwfl_report_end)               \
  X(dwfl_addrmodule)               \
  X(dwfl_module_info)              \
  X(dwfl_module_addrinfo)          \
  X(dwfl_module_getsrc)            \
  X(dwfl_lineinfo)                 \
  X(dwfl_module_address_section)   \
  X(dwfl_build_id_find_elf)        \
  X(dwfl_standard_find_debuginfo)  \
  X(dwfl_offline_section_address)  \
  X(elf_ndxscn)

struct DebugInfoLibrary {
// The name is the declared member itself: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CRASH_SYMBOLS_DECLARE(name) decltype(&::name) name = nullptr;
  CRASH_SYMBOLS_FUNCTIONS(CRASH_SYMBOLS_DECLARE)
#undef CRASH_SYMBOLS_DECLARE
  Dwfl_Callbacks callbacks{};
};

// Null when the library or one of its functions is missing: addresses then stay unnamed.
const DebugInfoLibrary* debug_info_library() {
  static const DebugInfoLibrary* loaded = []() -> const DebugInfoLibrary* {
    void* library = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static DebugInfoLibrary found;
    bool all = true;
#define CRASH_SYMBOLS_FIND(name)                                              \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, #name)); \
  all = all && found.name != nullptr;
    CRASH_SYMBOLS_FUNCTIONS(CRASH_SYMBOLS_FIND)
#undef CRASH_SYMBOLS_FIND
    if (!all) return nullptr;
    found.callbacks = {found.dwfl_build_id_find_elf, found.dwfl_standard_find_debuginfo,
                       found.dwfl_offline_section_address, &no_debuginfo_path};
    return &found;
  }();
  return loaded;
}

}  // namespace

struct CrashSymbols::Impl {
  const DebugInfoLibrary* dw = nullptr;
  Dwfl* dwfl = nullptr;
  bool reporting = false;
};

CrashSymbols::CrashSymbols() : impl_(std::make_unique<Impl>()) {
  impl_->dw = debug_info_library();
  if (impl_->dw != nullptr) impl_->dwfl = impl_->dw->dwfl_begin(&impl_->dw->callbacks);
}

CrashSymbols::~CrashSymbols() {
  if (impl_->dwfl) impl_->dw->dwfl_end(impl_->dwfl);
}

void CrashSymbols::add_module(const std::string& path, uint64_t base) {
  if (!impl_->dwfl) return;
  const DebugInfoLibrary& dw = *impl_->dw;
  if (!impl_->reporting) {
    dw.dwfl_report_begin_add(impl_->dwfl);
    impl_->reporting = true;
  }
  dw.dwfl_report_elf(impl_->dwfl, path.c_str(), path.c_str(), -1, base, false);
}

CodeSymbol CrashSymbols::locate(uint64_t address) {
  CodeSymbol out;
  if (!impl_->dwfl) return out;
  const DebugInfoLibrary& dw = *impl_->dw;
  if (impl_->reporting) {
    dw.dwfl_report_end(impl_->dwfl, nullptr, nullptr);
    impl_->reporting = false;
  }
  Dwfl_Module* module = dw.dwfl_addrmodule(impl_->dwfl, address);
  if (module == nullptr) return out;
  out.found = true;
  const char* file_name = nullptr;
  dw.dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file_name, nullptr);
  out.module = file_name ? file_name : "";
  GElf_Off offset = 0;
  GElf_Sym symbol{};
  if (const char* name =
          dw.dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr)) {
    out.function = demangled(name);
    out.offset = offset;
  }
  if (Dwfl_Line* line = dw.dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* source = dw.dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      out.file = source;
      out.line = number;
    }
  }
  Dwarf_Addr in_section = address;
  Dwarf_Addr bias = 0;
  if (Elf_Scn* section = dw.dwfl_module_address_section(module, &in_section, &bias)) {
    out.section = unsigned(dw.elf_ndxscn(section));
    out.section_offset = in_section;
  }
  return out;
}

}  // namespace platform
