#pragma once
// One parameter of a frame in the crash log's call stack: its declaration and the texts of its
// value, read from the crashed process's memory without ever faulting.
//
// The declaration is the type's short name, its levels ("*" for each pointer, "&" or "&&" for a
// reference) and the parameter's name: "int** pp", "Vector3F v", "string& name". The short name
// is the type's alias in crash_type_aliases(), or its own name.
//
// The value texts, outermost first, for a type reached after d levels:
//   - d = 0: a base type's value ("-3", "4294967295", "2.5", "true", "'x'", a wide character's
//     code as a number); for a string, the text in double quotes; for the three-component
//     vectors and points "{1, 2, 3}"; nothing for another type;
//   - d = 1 and a character type: the string it points to in double quotes (wide text as UTF-8,
//     at most kMaxCrashText characters, "..." after the closing quote when cut);
//   - any other d: the pointer ("0x00000000" when null, else "0x%08llX"), then the texts of the
//     object it points to at depth d - 1.
// Memory that cannot be read gives "<bad ptr>" (the place of a value, or a pointer followed to
// nothing; for a string also its first character) or "<bad string>" (a string that runs into
// memory that cannot be read), and nothing after it. A parameter whose place the debug
// information could not give has no value texts.
#include <list>
#include <map>
#include <string>

#include "platform/CrashSymbols.h"

namespace vorna {

// Short names of types in the call stack, by the name the debug information gives them.
using TypeAliases = std::map<std::string, std::string>;
// "string", "Vector3F", "Vector3I", "Point3F" and "Point3I".
const TypeAliases& crash_type_aliases();

inline constexpr size_t kMaxCrashText = 1024;

class TypeAndValue {
 public:
  TypeAndValue(const platform::FrameParameter& parameter, const TypeAliases& aliases);

  const std::string& text() const { return text_; }
  const std::list<std::string>& values() const { return values_; }
  // As the call stack writes it: the declaration, then " = " and the first value text, and the
  // second in brackets ("int** pp = 0x00601040(0x00601048)").
  std::string written() const;

 private:
  // Where an object lies: at an address, or held (a value the frame keeps in a register).
  struct Place {
    bool held = false;
    uint64_t at = 0;  // the address, or the held value
  };

  bool read(const Place& place, void* to, size_t size) const;
  void add_values(const Place& place, int depth);
  std::string base_value(const Place& place) const;
  std::string record_value(const Place& place) const;

  platform::FrameParameter parameter_;
  std::string text_;
  std::list<std::string> values_;
};

}  // namespace vorna
