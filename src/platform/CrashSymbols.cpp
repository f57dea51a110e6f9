#include "platform/CrashSymbols.h"

#include <cxxabi.h>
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
const Dwfl_Callbacks kCallbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                   dwfl_offline_section_address, &no_debuginfo_path};

}  // namespace

struct CrashSymbols::Impl {
  Dwfl* dwfl = nullptr;
  bool reporting = false;
};

CrashSymbols::CrashSymbols() : impl_(std::make_unique<Impl>()) {
  impl_->dwfl = dwfl_begin(&kCallbacks);
}

CrashSymbols::~CrashSymbols() {
  if (impl_->dwfl) dwfl_end(impl_->dwfl);
}

void CrashSymbols::add_module(const std::string& path, uint64_t base) {
  if (!impl_->dwfl) return;
  if (!impl_->reporting) {
    dwfl_report_begin_add(impl_->dwfl);
    impl_->reporting = true;
  }
  dwfl_report_elf(impl_->dwfl, path.c_str(), path.c_str(), -1, base, false);
}

CodeSymbol CrashSymbols::locate(uint64_t address) {
  CodeSymbol out;
  if (!impl_->dwfl) return out;
  if (impl_->reporting) {
    dwfl_report_end(impl_->dwfl, nullptr, nullptr);
    impl_->reporting = false;
  }
  Dwfl_Module* module = dwfl_addrmodule(impl_->dwfl, address);
  if (module == nullptr) return out;
  out.found = true;
  const char* file_name = nullptr;
  dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file_name, nullptr);
  out.module = file_name ? file_name : "";
  GElf_Off offset = 0;
  GElf_Sym symbol{};
  if (const char* name =
          dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr)) {
    out.function = demangled(name);
    out.offset = offset;
  }
  if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      out.file = source;
      out.line = number;
    }
  }
  Dwarf_Addr in_section = address;
  Dwarf_Addr bias = 0;
  if (Elf_Scn* section = dwfl_module_address_section(module, &in_section, &bias)) {
    out.section = unsigned(elf_ndxscn(section));
    out.section_offset = in_section;
  }
  return out;
}

}  // namespace platform
