#include "platform/CrashSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <gelf.h>
#include <time.h>
#include <ucontext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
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
  X(elf_ndxscn)                    \
  X(dwfl_attach_state)             \
  X(dwfl_getthread_frames)         \
  X(dwfl_thread_state_registers)   \
  X(dwfl_thread_state_register_pc) \
  X(dwfl_frame_pc)                 \
  X(dwfl_frame_reg)                \
  X(dwfl_module_addrdie)           \
  X(dwfl_module_eh_cfi)            \
  X(dwfl_module_dwarf_cfi)         \
  X(dwarf_cfi_addrframe)           \
  X(dwarf_frame_cfa)               \
  X(dwarf_getscopes)               \
  X(dwarf_getscopes_die)           \
  X(dwarf_tag)                     \
  X(dwarf_child)                   \
  X(dwarf_siblingof)               \
  X(dwarf_attr_integrate)          \
  X(dwarf_formref_die)             \
  X(dwarf_formudata)               \
  X(dwarf_diename)                 \
  X(dwarf_dieoffset)               \
  X(dwarf_haspc)                   \
  X(dwarf_getlocation_addr)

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

// ---------------------------------------------------------------------------------------------
// The crashed thread's frames, unwound again with the debug information

// The registers the unwinding follows, by their DWARF numbers (x86-64: RAX, RDX, RCX, RBX, RSI,
// RDI, RBP, RSP, R8 .. R15, and the return address RIP last).
constexpr unsigned kFrameRegisters = 17;

struct UnwoundFrame {
  uint64_t pc = 0;
  // Where the frame's function is looked up: a caller's call instruction, before the return
  // address.
  uint64_t lookup = 0;
  uint64_t registers[kFrameRegisters] = {};
  uint32_t known = 0;  // a bit for each register whose value the unwinding recovered
};

// The crashed thread as the unwinder sees it: its id, its registers at the crash and the frames
// found.
struct CrashedThread {
  const DebugInfoLibrary* dw = nullptr;
  pid_t thread = 1;
  Dwarf_Word registers[kFrameRegisters] = {};
  std::vector<UnwoundFrame> frames;
};

// The crash's registers (in the order of the system's context) in DWARF order; false where the
// processor is not known here.
bool dwarf_registers(const CrashState& state, Dwarf_Word (&out)[kFrameRegisters]) {
#if defined(__x86_64__)
  static constexpr int kContextIndex[kFrameRegisters] = {
      REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
      REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
  for (unsigned i = 0; i < kFrameRegisters; ++i) {
    if (kContextIndex[i] >= state.register_count) return false;
    out[i] = state.registers[kContextIndex[i]];
  }
  return true;
#else
  (void)state;
  (void)out;
  return false;
#endif
}

pid_t crashed_thread_next(Dwfl* /*dwfl*/, void* argument, void** thread_argument) {
  if (*thread_argument != nullptr) return 0;
  *thread_argument = argument;
  return static_cast<CrashedThread*>(argument)->thread;
}

bool crashed_thread_memory(Dwfl* /*dwfl*/, Dwarf_Addr address, Dwarf_Word* result,
                           void* /*argument*/) {
  return copy_process_memory(result, address, sizeof *result) == sizeof *result;
}

bool crashed_thread_registers(Dwfl_Thread* thread, void* argument) {
  const auto* crashed = static_cast<const CrashedThread*>(argument);
  if (!crashed->dw->dwfl_thread_state_registers(thread, 0, kFrameRegisters, crashed->registers))
    return false;
  crashed->dw->dwfl_thread_state_register_pc(thread, crashed->registers[kFrameRegisters - 1]);
  return true;
}

int crashed_thread_frame(Dwfl_Frame* frame, void* argument) {
  auto* crashed = static_cast<CrashedThread*>(argument);
  const DebugInfoLibrary& dw = *crashed->dw;
  UnwoundFrame found;
  bool activation = false;
  if (!dw.dwfl_frame_pc(frame, &found.pc, &activation)) return DWARF_CB_ABORT;
  found.lookup = activation || found.pc == 0 ? found.pc : found.pc - 1;
  for (unsigned r = 0; r < kFrameRegisters; ++r) {
    Dwarf_Word value = 0;
    if (dw.dwfl_frame_reg(frame, r, &value) != 0) continue;
    found.registers[r] = value;
    found.known |= 1u << r;
  }
  crashed->frames.push_back(found);
  return crashed->frames.size() < size_t(kMaxCrashFrames) ? DWARF_CB_OK : DWARF_CB_ABORT;
}

const Dwfl_Thread_Callbacks kCrashedThreadCallbacks = {
    crashed_thread_next,      nullptr, crashed_thread_memory,
    crashed_thread_registers, nullptr, nullptr};

// ---------------------------------------------------------------------------------------------
// Locations of the debug information, evaluated for one frame

// What a location comes to: the address of the value, or the value itself.
struct Located {
  ValuePlace place = ValuePlace::unknown;
  uint64_t value = 0;
};

struct FrameContext {
  const UnwoundFrame* frame = nullptr;
  Dwarf_Addr bias = 0;  // the module's: from the addresses of its file to those in the process
  bool has_cfa = false;
  uint64_t cfa = 0;
  bool has_frame_base = false;
  uint64_t frame_base = 0;

  bool reg(uint64_t number, uint64_t* value) const {
    if (number >= kFrameRegisters || (frame->known & (1u << number)) == 0) return false;
    *value = frame->registers[number];
    return true;
  }
};

// Evaluates a location expression of the forms compilers give parameters, frame bases and call
// frames (registers with offsets, the frame base, the frame's call-frame address, constants,
// additions and reads of memory). Anything else, a register whose value the unwinding lost
// included, leaves the place unknown.
Located evaluate_location(const Dwarf_Op* ops, size_t count, const FrameContext& context) {
  const Located unknown;
  if (count == 0) return unknown;
  const unsigned first = ops[0].atom;
  if (count == 1 && ((first >= DW_OP_reg0 && first <= DW_OP_reg31) || first == DW_OP_regx)) {
    uint64_t value = 0;
    if (!context.reg(first == DW_OP_regx ? ops[0].number : first - DW_OP_reg0, &value))
      return unknown;
    return {ValuePlace::held, value};
  }
  std::vector<uint64_t> stack;
  for (size_t i = 0; i < count; ++i) {
    const Dwarf_Op& op = ops[i];
    const unsigned atom = op.atom;
    uint64_t value = 0;
    if (atom >= DW_OP_lit0 && atom <= DW_OP_lit31) {
      stack.push_back(atom - DW_OP_lit0);
      continue;
    }
    if (atom >= DW_OP_breg0 && atom <= DW_OP_breg31) {
      if (!context.reg(atom - DW_OP_breg0, &value)) return unknown;
      stack.push_back(value + op.number);  // the offset is signed: the sum wraps
      continue;
    }
    switch (atom) {
      case DW_OP_addr: stack.push_back(op.number + context.bias); break;
      case DW_OP_const1u:
      case DW_OP_const1s:
      case DW_OP_const2u:
      case DW_OP_const2s:
      case DW_OP_const4u:
      case DW_OP_const4s:
      case DW_OP_const8u:
      case DW_OP_const8s:
      case DW_OP_constu:
      case DW_OP_consts: stack.push_back(op.number); break;
      case DW_OP_bregx:
        if (!context.reg(op.number, &value)) return unknown;
        stack.push_back(value + op.number2);
        break;
      case DW_OP_fbreg:
        if (!context.has_frame_base) return unknown;
        stack.push_back(context.frame_base + op.number);
        break;
      case DW_OP_call_frame_cfa:
        if (!context.has_cfa) return unknown;
        stack.push_back(context.cfa);
        break;
      case DW_OP_plus_uconst:
        if (stack.empty()) return unknown;
        stack.back() += op.number;
        break;
      case DW_OP_plus:
      case DW_OP_minus:
        if (stack.size() < 2) return unknown;
        value = stack.back();
        stack.pop_back();
        stack.back() = atom == DW_OP_plus ? stack.back() + value : stack.back() - value;
        break;
      case DW_OP_deref:
        if (stack.empty() ||
            copy_process_memory(&value, stack.back(), sizeof value) != sizeof value)
          return unknown;
        stack.back() = value;
        break;
      case DW_OP_dup:
        if (stack.empty()) return unknown;
        stack.push_back(stack.back());
        break;
      case DW_OP_drop:
        if (stack.empty()) return unknown;
        stack.pop_back();
        break;
      case DW_OP_stack_value:
        if (stack.empty() || i + 1 != count) return unknown;
        return {ValuePlace::held, stack.back()};
      default: return unknown;
    }
  }
  if (stack.empty()) return unknown;
  return {ValuePlace::memory, stack.back()};
}

// The frame's call-frame address (the stack pointer before the call that made the frame), from
// the module's call-frame information.
bool frame_cfa(const DebugInfoLibrary& dw, Dwfl_Module* module, const UnwoundFrame& frame,
               uint64_t* cfa) {
  for (const auto table : {dw.dwfl_module_eh_cfi, dw.dwfl_module_dwarf_cfi}) {
    Dwarf_Addr bias = 0;
    Dwarf_CFI* cfi = table(module, &bias);
    Dwarf_Frame* rules = nullptr;
    if (cfi == nullptr || dw.dwarf_cfi_addrframe(cfi, frame.lookup - bias, &rules) != 0) continue;
    Dwarf_Op* ops = nullptr;
    size_t count = 0;
    FrameContext context;
    context.frame = &frame;
    context.bias = bias;
    Located at;
    if (dw.dwarf_frame_cfa(rules, &ops, &count) == 0) at = evaluate_location(ops, count, context);
    std::free(rules);
    if (at.place == ValuePlace::memory) {
      *cfa = at.value;
      return true;
    }
  }
  return false;
}

// The place of a DIE's location attribute (DW_AT_location, DW_AT_frame_base) at an address of
// the module's file.
Located locate_attribute(const DebugInfoLibrary& dw, Dwarf_Die* die, int attribute_name,
                         const FrameContext& context, Dwarf_Addr at) {
  Dwarf_Attribute attribute{};
  if (dw.dwarf_attr_integrate(die, attribute_name, &attribute) == nullptr) return {};
  Dwarf_Op* ops = nullptr;
  size_t count = 0;
  if (dw.dwarf_getlocation_addr(&attribute, at, &ops, &count, 1) != 1) return {};
  return evaluate_location(ops, count, context);
}

// ---------------------------------------------------------------------------------------------
// Types and functions of the debug information

uint64_t unsigned_attribute(const DebugInfoLibrary& dw, Dwarf_Die* die, int name) {
  Dwarf_Attribute attribute{};
  Dwarf_Word value = 0;
  if (dw.dwarf_attr_integrate(die, name, &attribute) == nullptr ||
      dw.dwarf_formudata(&attribute, &value) != 0)
    return 0;
  return value;
}

// The DIE an attribute refers to (a type); false when it has none.
bool referred(const DebugInfoLibrary& dw, Dwarf_Die* die, int name, Dwarf_Die* out) {
  Dwarf_Attribute attribute{};
  return dw.dwarf_attr_integrate(die, name, &attribute) != nullptr &&
         dw.dwarf_formref_die(&attribute, out) != nullptr;
}

TypeKind base_kind(const DebugInfoLibrary& dw, Dwarf_Die* die, const std::string& name,
                   uint64_t size) {
  if (name == "wchar_t") return TypeKind::wide_character;
  switch (unsigned_attribute(dw, die, DW_AT_encoding)) {
    case DW_ATE_boolean: return TypeKind::boolean;
    case DW_ATE_float: return TypeKind::floating;
    case DW_ATE_signed: return TypeKind::signed_integer;
    case DW_ATE_unsigned: return TypeKind::unsigned_integer;
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char: return TypeKind::character;
    case DW_ATE_UTF: return size == 1 ? TypeKind::character : TypeKind::wide_character;
    default: return TypeKind::other;
  }
}

// What the unwound frames are looked up in, kept for the whole call stack: the qualified names
// of types by their DIE, and the function of each address (a deep recursion repeats them).
struct FunctionAt {
  bool found = false;
  Dwfl_Module* module = nullptr;
  Dwarf_Addr bias = 0;
  Dwarf_Die die{};
};

struct DebugInfoCache {
  std::map<const void*, std::string> type_names;
  std::map<uint64_t, FunctionAt> functions;
};

// A type's name with the namespaces and classes around it ("vorna::math::Vector3<float>").
std::string qualified_name(const DebugInfoLibrary& dw, Dwarf_Die* die, DebugInfoCache& cache) {
  const char* own = dw.dwarf_diename(die);
  if (own == nullptr) return std::string();
  const auto cached = cache.type_names.find(die->addr);
  if (cached != cache.type_names.end()) return cached->second;
  std::string name = own;
  Dwarf_Die* scopes = nullptr;
  const int count = dw.dwarf_getscopes_die(die, &scopes);
  for (int i = 1; i < count; ++i) {
    switch (dw.dwarf_tag(&scopes[i])) {
      case DW_TAG_namespace:
      case DW_TAG_class_type:
      case DW_TAG_structure_type:
      case DW_TAG_union_type: {
        const char* scope = dw.dwarf_diename(&scopes[i]);
        name = std::string(scope ? scope : "(anonymous namespace)") + "::" + name;
        break;
      }
      default: break;
    }
  }
  std::free(scopes);
  cache.type_names.emplace(die->addr, name);
  return name;
}

// Follows a parameter's type through typedefs, qualifiers, pointers and references to the type
// they lead to.
void describe_type(const DebugInfoLibrary& dw, Dwarf_Die* type, FrameParameter* parameter,
                   DebugInfoCache& cache) {
  Dwarf_Die current{};
  bool has_type = type != nullptr;
  if (has_type) current = *type;
  // A chain longer than this is damaged information, not a type.
  for (int step = 0; step < 64; ++step) {
    if (!has_type) {
      parameter->type_name = "void";
      return;
    }
    const int tag = dw.dwarf_tag(&current);
    const char* level = tag == DW_TAG_pointer_type            ? "*"
                        : tag == DW_TAG_reference_type        ? "&"
                        : tag == DW_TAG_rvalue_reference_type ? "&&"
                                                              : nullptr;
    if (level != nullptr) {
      parameter->declarators.insert(0, level);
      ++parameter->depth;
    } else if (tag != DW_TAG_typedef && tag != DW_TAG_const_type && tag != DW_TAG_volatile_type &&
               tag != DW_TAG_restrict_type && tag != DW_TAG_atomic_type &&
               tag != DW_TAG_immutable_type) {
      parameter->size = unsigned_attribute(dw, &current, DW_AT_byte_size);
      switch (tag) {
        case DW_TAG_base_type: {
          const char* name = dw.dwarf_diename(&current);
          parameter->type_name = name ? name : "";
          parameter->kind = base_kind(dw, &current, parameter->type_name, parameter->size);
          break;
        }
        case DW_TAG_class_type:
        case DW_TAG_structure_type:
        case DW_TAG_union_type:
          parameter->type_name = qualified_name(dw, &current, cache);
          parameter->kind = TypeKind::record;
          break;
        case DW_TAG_enumeration_type:
          parameter->type_name = qualified_name(dw, &current, cache);
          break;
        default: {
          const char* name = dw.dwarf_diename(&current);
          parameter->type_name = name ? name : "";
          break;
        }
      }
      return;
    }
    has_type = referred(dw, &current, DW_AT_type, &current);
  }
  parameter->type_name.clear();
}

// The function among a DIE's descendants whose code holds an address of the module's file.
bool find_function(const DebugInfoLibrary& dw, Dwarf_Die* parent, Dwarf_Addr at, Dwarf_Die* out,
                   int depth) {
  Dwarf_Die child{};
  if (depth > 64 || dw.dwarf_child(parent, &child) != 0) return false;
  do {
    if (dw.dwarf_tag(&child) == DW_TAG_subprogram && dw.dwarf_haspc(&child, at) == 1) {
      *out = child;
      return true;
    }
    if (find_function(dw, &child, at, out, depth + 1)) return true;
  } while (dw.dwarf_siblingof(&child, &child) == 0);
  return false;
}

// The function (not an inlined body within it) whose code holds an address, with its module.
const FunctionAt& function_at(const DebugInfoLibrary& dw, Dwfl* dwfl, uint64_t address,
                              DebugInfoCache& cache) {
  const auto cached = cache.functions.find(address);
  if (cached != cache.functions.end()) return cached->second;
  FunctionAt& function = cache.functions[address];
  function.module = dw.dwfl_addrmodule(dwfl, address);
  Dwarf_Die* unit =
      function.module ? dw.dwfl_module_addrdie(function.module, address, &function.bias) : nullptr;
  if (unit == nullptr) return function;
  Dwarf_Die* scopes = nullptr;
  const int count = dw.dwarf_getscopes(unit, address - function.bias, &scopes);
  for (int i = 0; i < count && !function.found; ++i) {
    if (dw.dwarf_tag(&scopes[i]) != DW_TAG_subprogram) continue;
    function.die = scopes[i];
    function.found = true;
  }
  std::free(scopes);
  // The scopes are looked for only inside code that holds the address: the function of a lambda
  // or of a local class, nested in the function around it, is found by going through the unit.
  if (!function.found)
    function.found = find_function(dw, unit, address - function.bias, &function.die, 0);
  return function;
}

// The parameters of an unwound frame's function, with their places in the frame.
std::vector<FrameParameter> frame_parameters(const DebugInfoLibrary& dw, Dwfl* dwfl,
                                             const UnwoundFrame& frame, DebugInfoCache& cache) {
  std::vector<FrameParameter> out;
  FunctionAt function = function_at(dw, dwfl, frame.lookup, cache);
  if (!function.found) return out;
  const Dwarf_Addr at = frame.lookup - function.bias;
  FrameContext context;
  context.frame = &frame;
  context.bias = function.bias;
  context.has_cfa = frame_cfa(dw, function.module, frame, &context.cfa);
  const Located base = locate_attribute(dw, &function.die, DW_AT_frame_base, context, at);
  if (base.place != ValuePlace::unknown) {
    context.has_frame_base = true;
    context.frame_base = base.value;
  }
  Dwarf_Die child{};
  if (dw.dwarf_child(&function.die, &child) != 0) return out;
  do {
    if (dw.dwarf_tag(&child) != DW_TAG_formal_parameter) continue;
    FrameParameter parameter;
    if (const char* name = dw.dwarf_diename(&child)) parameter.name = name;
    Dwarf_Die type{};
    describe_type(dw, referred(dw, &child, DW_AT_type, &type) ? &type : nullptr, &parameter, cache);
    const Located value = locate_attribute(dw, &child, DW_AT_location, context, at);
    // A register holds at most eight bytes: a larger value in one is in pieces.
    const bool fits = parameter.depth > 0 || parameter.size <= sizeof value.value;
    if (value.place == ValuePlace::memory) {
      parameter.place = ValuePlace::memory;
      parameter.address = value.value;
    } else if (value.place == ValuePlace::held && fits) {
      parameter.place = ValuePlace::held;
      parameter.held = value.value;
    }
    out.push_back(std::move(parameter));
  } while (dw.dwarf_siblingof(&child, &child) == 0);
  return out;
}

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

struct CrashSymbols::Impl {
  const DebugInfoLibrary* dw = nullptr;
  Dwfl* dwfl = nullptr;
  bool reporting = false;
  // The unwinder keeps the crashed thread it was given: it is attached once.
  bool attached = false;
  CrashedThread crashed;

  void end_reporting() {
    if (!reporting) return;
    dw->dwfl_report_end(dwfl, nullptr, nullptr);
    reporting = false;
  }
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
  impl_->end_reporting();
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

std::vector<std::vector<FrameParameter>> CrashSymbols::parameters(const CrashState& state,
                                                                  int limit_ms) {
  const int64_t deadline = monotonic_ms() + limit_ms;
  std::vector<std::vector<FrameParameter>> out(size_t(std::max(state.frame_count, 0)));
  if (!impl_->dwfl || state.frame_count <= 0) return out;
  const DebugInfoLibrary& dw = *impl_->dw;
  impl_->end_reporting();
  // Only the debug information on this machine: a download from a debug-information server
  // (which libdw asks where DEBUGINFOD_URLS names one) would outlast the copy's time.
  unsetenv("DEBUGINFOD_URLS");
  CrashedThread& crashed = impl_->crashed;
  crashed.dw = &dw;
  crashed.frames.clear();
  if (!dwarf_registers(state, crashed.registers)) return out;
  if (!impl_->attached) {
    crashed.thread = state.thread > 0 ? pid_t(state.thread) : 1;
    if (!dw.dwfl_attach_state(impl_->dwfl, nullptr, crashed.thread, &kCrashedThreadCallbacks,
                              &crashed))
      return out;
    impl_->attached = true;
  }
  // The unwinding ends with an error where the stack ends; the frames before it stand.
  dw.dwfl_getthread_frames(impl_->dwfl, crashed.thread, crashed_thread_frame, &crashed);

  // Both walks begin at the crashed instruction; a frame takes part while they agree.
  const std::vector<UnwoundFrame>& unwound = crashed.frames;
  DebugInfoCache cache;
  for (size_t i = 0; i < out.size() && i < unwound.size(); ++i) {
    if (unwound[i].pc != uint64_t(uintptr_t(state.frames[i])) || monotonic_ms() >= deadline) break;
    out[i] = frame_parameters(dw, impl_->dwfl, unwound[i], cache);
  }
  return out;
}

}  // namespace platform
