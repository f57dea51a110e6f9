// A crash log parameter's declaration and value texts, read from this process's memory: values
// of every base type from their own width, pointers followed to their targets, strings, the
// types with short names, and memory that cannot be read.
#include "vorna/TypeAndValue.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vorna/math/Vector3.h"

namespace {

using platform::FrameParameter;
using platform::TypeKind;
using platform::ValuePlace;

// Gives the 64-bit address that FrameParameter stores and pointer_text formats.
uint64_t address_of(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

std::string pointer_text(const void* p) {
  char text[32];
  // Formats as uppercase hex padded to at least eight digits: 16 gives "0x00000010", and a full
  // 64-bit address prints all its digits.
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(address_of(p)));
  return text;
}

// A parameter of a type reached after the given declarators, whose value lies at an address.
FrameParameter at(const void* where, std::string name, std::string type, TypeKind kind,
                  uint64_t size, std::string declarators = "") {
  FrameParameter p;
  p.name = std::move(name);
  p.type_name = std::move(type);
  p.kind = kind;
  p.size = size;
  p.depth = 0;
  // Each '*' or '&' is one level to follow, so "**" and "*&" both give depth 2.
  for (char c : declarators) p.depth += c == '*' || c == '&' ? 1 : 0;
  // An rvalue reference is one level, though the loop above counted its two characters as 2.
  if (declarators == "&&") p.depth = 1;
  p.declarators = std::move(declarators);
  // Every parameter starts in memory at where; held() and nowhere() rewrite the place afterwards.
  p.place = ValuePlace::memory;
  p.address = address_of(where);
  return p;
}

FrameParameter held(uint64_t value, FrameParameter p) {
  // The raw register contents go in held, and any address from at() is no longer used; the value
  // is taken from the parameter's own bytes of it.
  p.place = ValuePlace::held;
  p.held = value;
  return p;
}

FrameParameter nowhere(FrameParameter p) {
  // An unknown place gives no value texts, as for a parameter that was optimised out.
  p.place = ValuePlace::unknown;
  return p;
}

// Two pages, the second unreadable: text at the end of the first runs into it.
class PageEnd {
 public:
  PageEnd() {
    // Maps two read-write pages, then makes the second inaccessible, so any read past the first
    // page's end faults. If mmap fails, pages_ stays null and ok() reports false.
    page_ = size_t(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    pages_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
    if (pages_) mprotect(pages_ + page_, page_, PROT_NONE);
  }
  ~PageEnd() {
    if (pages_) munmap(pages_, 2 * page_);
  }
  // Copies are deleted because each copy would unmap the same two pages in its destructor.
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  // Places the bytes so that they end where the readable page ends.
  const char* place(const std::string& bytes) {
    // The last byte lands on the last readable byte. With 4096-byte pages, 4 bytes start at offset
    // 4092; bytes longer than a page would start before the mapping.
    char* start = pages_ + page_ - bytes.size();
    std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }
  bool ok() const { return pages_ != nullptr; }

 private:
  size_t page_ = 0;
  char* pages_ = nullptr;
};

// values holds each text values() must give: one per pointer level followed, then the final value;
// it is empty when no value is shown.
struct Case {
  const char* what;
  FrameParameter parameter;
  std::string text;
  std::vector<std::string> values;
};

void check(const Case& c) {
  SCOPED_TRACE(c.what);
  const vorna::TypeAndValue parameter(c.parameter, vorna::crash_type_aliases());
  EXPECT_EQ(parameter.text(), c.text);
  // values() is copied into a vector of strings so the comparison does not depend on the range
  // type it returns.
  EXPECT_EQ(std::vector<std::string>(parameter.values().begin(), parameter.values().end()),
            c.values);
}

TEST(TypeAndValue, BaseTypesAreReadFromTheirOwnWidth) {
  // Each value sits before bytes that would change it if more were read.
  struct {
    int16_t value = -2;
    // 0x7F7F sits right after −2, so reading more than two bytes would give another number.
    int16_t after = 0x7F7F;
  } const small;
  struct {
    unsigned char value = 'x';
    // Ones follow the 'x', so a read wider than one byte would not give 'x'.
    unsigned char after[7] = {1, 1, 1, 1, 1, 1, 1};
  } const letter;
  const int32_t negative = -5;
  const uint32_t largest = 4294967295u;
  const int64_t wide = -1234567890123;
  const float half = 2.5f;
  const double tenth = 0.1;
  const bool yes = true;
  // U+263A and U+03A9 are shown as their codes, 9786 and 937.
  const wchar_t smile = L'\u263A';
  const char16_t omega = u'\u03A9';
  // For the register case, only the low four bytes 0xFFFFFFF9 count, giving −7 as an int. Address
  // 16 is unreadable, so "<bad ptr>". TypeKind::other shows no value, and an empty name leaves the
  // type alone.
  const Case cases[] = {
      {"short",
       at(&small.value, "s", "short int", TypeKind::signed_integer, 2),
       "short int s",
       {"-2"}},
      {"int", at(&negative, "n", "int", TypeKind::signed_integer, 4), "int n", {"-5"}},
      {"unsigned",
       at(&largest, "u", "unsigned int", TypeKind::unsigned_integer, 4),
       "unsigned int u",
       {"4294967295"}},
      {"long",
       at(&wide, "l", "long int", TypeKind::signed_integer, 8),
       "long int l",
       {"-1234567890123"}},
      {"float", at(&half, "f", "float", TypeKind::floating, 4), "float f", {"2.5"}},
      {"double", at(&tenth, "d", "double", TypeKind::floating, 8), "double d", {"0.1"}},
      {"bool", at(&yes, "b", "bool", TypeKind::boolean, 1), "bool b", {"true"}},
      {"char",
       at(&letter.value, "c", "unsigned char", TypeKind::character, 1),
       "unsigned char c",
       {"'x'"}},
      {"wchar_t: its code",
       at(&smile, "w", "wchar_t", TypeKind::wide_character, 4),
       "wchar_t w",
       {"9786"}},
      {"char16_t: its code",
       at(&omega, "o", "char16_t", TypeKind::wide_character, 2),
       "char16_t o",
       {"937"}},
      // A register holds more than the value: only its own bytes count.
      {"int in a register",
       held(0xABCDEF00FFFFFFF9u, at(nullptr, "r", "int", TypeKind::signed_integer, 4)),
       "int r",
       {"-7"}},
      {"optimised out",
       nowhere(at(&negative, "gone", "int", TypeKind::signed_integer, 4)),
       "int gone",
       {}},
      {"unreadable",
       at(reinterpret_cast<void*>(16), "n", "int", TypeKind::signed_integer, 4),
       "int n",
       {"<bad ptr>"}},
      {"a type without a value text",
       at(&negative, "k", "petalis::Kind", TypeKind::other, 4),
       "petalis::Kind k",
       {}},
      {"unnamed", at(&negative, "", "int", TypeKind::signed_integer, 4), "int", {"-5"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(TypeAndValue, PointersAreFollowedToTheirTargets) {
  int answer = 42;
  int* inner = &answer;
  int** outer = &inner;
  int* null = nullptr;
  int* bad = reinterpret_cast<int*>(16);
  void* opaque = &answer;
  // Each level adds its pointer value. For pp: the value at outer (&inner), the value at inner
  // (&answer), then 42. A null or unreadable target ends the chain with "<bad ptr>", and a void
  // pointer stops at its address.
  const Case cases[] = {
      {"pointer to pointer to int",
       at(&outer, "pp", "int", TypeKind::signed_integer, 4, "**"),
       "int** pp",
       {pointer_text(&inner), pointer_text(&answer), "42"}},
      {"reference to pointer",
       at(&outer, "rp", "int", TypeKind::signed_integer, 4, "*&"),
       "int*& rp",
       {pointer_text(&inner), pointer_text(&answer), "42"}},
      {"null",
       at(&null, "p", "int", TypeKind::signed_integer, 4, "*"),
       "int* p",
       {"0x00000000", "<bad ptr>"}},
      {"to nothing readable",
       at(&bad, "p", "int", TypeKind::signed_integer, 4, "*"),
       "int* p",
       {"0x00000010", "<bad ptr>"}},
      {"the pointer itself unreadable",
       at(reinterpret_cast<void*>(16), "pp", "int", TypeKind::signed_integer, 4, "**"),
       "int** pp",
       {"<bad ptr>"}},
      {"held in a register",
       held(address_of(&answer), at(nullptr, "p", "int", TypeKind::signed_integer, 4, "*")),
       "int* p",
       {pointer_text(&answer), "42"}},
      {"to void",
       at(&opaque, "v", "void", TypeKind::other, 0, "*"),
       "void* v",
       {pointer_text(&answer)}},
  };
  for (const Case& c : cases) check(c);
  const vorna::TypeAndValue pp(cases[0].parameter, vorna::crash_type_aliases());
  // written() shows the declaration, then the first value and the second in parentheses; the final
  // 42 does not appear.
  EXPECT_EQ(pp.written(), "int** pp = " + pointer_text(&inner) + "(" + pointer_text(&answer) + ")");
  const vorna::TypeAndValue gone(nowhere(cases[0].parameter), vorna::crash_type_aliases());
  // With no values, written() is the declaration alone.
  EXPECT_EQ(gone.written(), "int** pp");
}

TEST(TypeAndValue, StringsAreReadUntilTheirEndOrUnreadableMemory) {
  PageEnd page;
  PageEnd other_page;
  ASSERT_TRUE(page.ok() && other_page.ok());
  const char* abc = "abc";
  const char* const* abc_pointer = &abc;
  const char* empty = "";
  const char* null = nullptr;
  const char* bad = reinterpret_cast<const char*>(16);
  // The length of 4 keeps the terminator, so '\0' is the last readable byte and the read must stop
  // there without touching the protected page.
  const char* at_page_end = page.place(std::string("end", 4));  // its end is the last byte
  // Without a terminator in the placed bytes, the search for the end reaches the protected page,
  // which gives "<bad string>" rather than "<bad ptr>".
  const char* runaway = other_page.place("xyz");
  // Ten past the limit: the expected text is the first kMaxCrashText characters in quotes followed
  // by "...".
  const std::string long_text(vorna::kMaxCrashText + 10, 'a');
  const char* long_pointer = long_text.c_str();
  const wchar_t* wide = L"h\u00e9";
  // Both wide strings come out as UTF-8; Ω followed by '!' is the bytes CE A9 21.
  const char16_t* utf16 = u"\u03a9!";
  const Case cases[] = {
      {"text", at(&abc, "s", "char", TypeKind::character, 1, "*"), "char* s", {"\"abc\""}},
      {"empty", at(&empty, "s", "char", TypeKind::character, 1, "*"), "char* s", {"\"\""}},
      {"null", at(&null, "s", "char", TypeKind::character, 1, "*"), "char* s", {"<bad ptr>"}},
      {"to nothing readable",
       at(&bad, "s", "char", TypeKind::character, 1, "*"),
       "char* s",
       {"<bad ptr>"}},
      {"ending at a page's end",
       at(&at_page_end, "s", "char", TypeKind::character, 1, "*"),
       "char* s",
       {"\"end\""}},
      {"running into unreadable memory",
       at(&runaway, "s", "char", TypeKind::character, 1, "*"),
       "char* s",
       {"<bad string>"}},
      {"longer than the limit",
       at(&long_pointer, "s", "char", TypeKind::character, 1, "*"),
       "char* s",
       {"\"" + long_text.substr(0, vorna::kMaxCrashText) + "\"..."}},
      {"wide, as UTF-8",
       at(&wide, "w", "wchar_t", TypeKind::wide_character, 4, "*"),
       "wchar_t* w",
       {"\"h\u00e9\""}},
      {"16-bit, as UTF-8",
       at(&utf16, "u", "char16_t", TypeKind::wide_character, 2, "*"),
       "char16_t* u",
       {"\"\xCE\xA9!\""}},
      {"pointer to a char pointer",
       at(&abc_pointer, "pp", "char", TypeKind::character, 1, "**"),
       "char** pp",
       {pointer_text(&abc), "\"abc\""}},
  };
  for (const Case& c : cases) check(c);
}

TEST(TypeAndValue, TypesWithShortNamesShowTheirContents) {
  const std::string text = "hello";
  const std::string* text_pointer = &text;
  const vorna::math::Vector3<float> v(1, 2.5f, -3);
  const vorna::math::Point3<int> p(-1, 0, 7);
  const vorna::math::Vector3<int> vi(4, 5, 6);
  const vorna::math::Point3<float> pf(0.5f, 0, 1e-7f);
  // The full name of std::string; the alias table shortens it to "string" in the declaration.
  const char* kString =
      "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
  // Aliased types show short names and their contents: strings in quotes, vectors and points as
  // {x, y, z}, with floats such as 1e-07 in short form. Other records keep their full name and
  // show no value; through a pointer only the address.
  const Case cases[] = {
      {"string", at(&text, "name", kString, TypeKind::record, 32), "string name", {"\"hello\""}},
      {"string by reference",
       at(&text_pointer, "name", kString, TypeKind::record, 32, "&"),
       "string& name",
       {pointer_text(&text), "\"hello\""}},
      {"float vector",
       at(&v, "v", "vorna::math::Vector3<float>", TypeKind::record, 12),
       "Vector3F v",
       {"{1, 2.5, -3}"}},
      {"int vector",
       at(&vi, "v", "vorna::math::Vector3<int>", TypeKind::record, 12),
       "Vector3I v",
       {"{4, 5, 6}"}},
      {"float point",
       at(&pf, "p", "vorna::math::Point3<float>", TypeKind::record, 12),
       "Point3F p",
       {"{0.5, 0, 1e-07}"}},
      {"int point",
       at(&p, "p", "vorna::math::Point3<int>", TypeKind::record, 12),
       "Point3I p",
       {"{-1, 0, 7}"}},
      {"unreadable vector",
       at(reinterpret_cast<void*>(16), "v", "vorna::math::Vector3<float>", TypeKind::record, 12),
       "Vector3F v",
       {"<bad ptr>"}},
      {"another class: no value",
       at(&v, "b", "petalis::Board", TypeKind::record, 12),
       "petalis::Board b",
       {}},
      {"another class by pointer",
       at(&text_pointer, "b", "petalis::Board", TypeKind::record, 12, "*"),
       "petalis::Board* b",
       {pointer_text(&text)}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
