#pragma once
// Function names, source lines and sections of code addresses in the modules of a crashed
// process, read from the modules' files and their debug information (elfutils' libdw), and the
// parameters of the crashed thread's functions. Used by the crash report's fresh process and by
// the copy of the crashed process that writes the call stack, never inside a signal handler.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Crash.h"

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

// What a type comes to after its typedefs, qualifiers, pointers and references.
enum class TypeKind {
  other,   // an enumeration, a function, an array, void, ...
  record,  // a class, structure or union
  boolean,
  signed_integer,
  unsigned_integer,
  floating,
  character,       // char, signed char, unsigned char, char8_t
  wide_character,  // wchar_t, char16_t, char32_t
};

// Where a crashed frame holds a parameter's value.
enum class ValuePlace {
  unknown,  // optimised out, or its location cannot be evaluated
  memory,   // at an address of the process
  held,     // in a register, or computed: the value itself
};

// A parameter of a frame's function, as the debug information declares it.
struct FrameParameter {
  std::string name;  // empty for an unnamed parameter
  // The pointer and reference levels as C++ writes them after the type ("**", "*&", "&&") and
  // their number.
  std::string declarators;
  int depth = 0;
  // The type the levels lead to: its qualified name ("vorna::math::Vector3<float>", "int",
  // "void" for a pointer to nothing; empty when it has none), its kind and its size in bytes.
  std::string type_name;
  TypeKind kind = TypeKind::other;
  uint64_t size = 0;
  ValuePlace place = ValuePlace::unknown;
  uint64_t address = 0;  // ValuePlace::memory
  uint64_t held = 0;     // ValuePlace::held: the value, at most eight bytes, little-endian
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

  // The parameters of the functions of a crashed thread's frames, one list for each of
  // state.frames; for the copy of the crashed process, whose memory it reads. The stack is unwound
  // again from the thread's registers with the modules' call-frame information, and each frame's
  // function, its parameters and their places come from the debug information, evaluated with
  // that frame's registers. A frame whose module has no such information (a build with line
  // tables only) or that this unwinding does not reach has an empty list, and so do the frames
  // left when limit_ms has passed. Reads only the debug information on this machine (it unsets
  // DEBUGINFOD_URLS of this process).
  std::vector<std::vector<FrameParameter>> parameters(const CrashState& state, int limit_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
