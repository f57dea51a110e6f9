#pragma once
// Function names, source lines and sections of code addresses in the modules of a crashed
// process, read from the modules' files and their debug information (elfutils' libdw). Used by
// the crash report's fresh process, never inside a signal handler.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct CodeSymbol {
  bool found = false;    // a module holds the address
  std::string module;    // the module's file
  std::string function;  // demangled; empty when unknown
  uint64_t offset = 0;   // from the function's start
  std::string file;      // the source file; empty when unknown
  int line = 0;
  unsigned section = 0;  // the ELF section's index (0 when none holds the address)
  uint64_t section_offset = 0;
};

class CrashSymbols {
 public:
  CrashSymbols();
  ~CrashSymbols();
  CrashSymbols(const CrashSymbols&) = delete;
  CrashSymbols& operator=(const CrashSymbols&) = delete;

  // A module's file and the address it was loaded at (the start of its first mapping).
  void add_module(const std::string& path, uint64_t base);
  CodeSymbol locate(uint64_t address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
