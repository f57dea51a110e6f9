/*
 * Reads a descriptor file from the archive or the disk, cuts its text into commands and turns each
 * command into a tree of data elements that is either stored as a named define or handed to
 * HandleCommand. LoadDescriptor decodes the bytes, drops comment lines and leading blanks, and
 * passes each finished command to HandleLine. HandleLine splits the command with Tokenize into a
 * ListDataElement. mDefineMap owns each define's value, keyed by the upper-cased name, until the
 * name is defined again or the parser is destroyed. The Get...Param helpers resolve a parameter
 * against the defines present when they are called.
 */
#include "lark/fonts/DescParser.h"

#include <cstdint>
#include <locale>

#include "lark/Helpers.h"
#include "lark/data/PakFile.h"

namespace Lark {

namespace {

// How deep lists nest inside an element (0 for a single value).
int ListDepth(const DataElement* element) {
  // A single value has depth 0 and a list has one more than its deepest child, so "()" gives 1 and
  // "(a (b))" gives 2.
  if (!element->mIsList) return 0;
  int deepest = 0;
  for (const DataElement* child : static_cast<const ListDataElement*>(element)->mElementVector)
    deepest = std::max(deepest, ListDepth(child));
  return deepest + 1;
}

// Deletes the owned children and leaves the list empty, ready to be filled again.
void DeleteAll(ListDataElement* list) {
  for (DataElement* e : list->mElementVector) delete e;
  list->mElementVector.clear();
}

// The characters of a descriptor file: 16-bit units after a byte-order mark (FF FE as stored,
// FE FF with the bytes of each unit swapped), else one character per byte. A unit 0xFFFF ends
// the text.
std::wstring DecodeDescriptor(const std::string& bytes) {
  std::wstring text;
  const auto byte = [&](size_t i) { return uint8_t(bytes[i]); };
  // Only FF FE and FE FF add up to 0x1FD, because neither byte can exceed 0xFF. For example FF FE
  // 41 00 decodes to "A".
  if (bytes.size() >= 2 && byte(0) + byte(1) == 0x1FD) {
    const bool swapped = byte(0) == 0xFE;
    text.reserve(bytes.size() / 2);
    // A last odd byte that cannot make a whole unit is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = swapped ? (byte(i) << 8) | byte(i + 1) : byte(i) | (byte(i + 1) << 8);
      if (unit == 0xFFFF) break;
      text += wchar_t(unit);
    }
  } else {
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) text += wchar_t(byte(i));
  }
  return text;
}

}  // namespace

DataElement::~DataElement() = default;

DataElement* SingleDataElementW::Duplicate() const { return new SingleDataElementW(*this); }

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
  mElementVector.reserve(other.mElementVector.size());
  // Deep copy: each child is duplicated, so the two lists never share elements.
  for (const DataElement* e : other.mElementVector) mElementVector.push_back(e->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
  if (this == &other) return *this;
  // The copy is made before the old children are deleted. After the swap, the copy holds the
  // emptied vector and deletes nothing.
  ListDataElement copy(other);
  DeleteAll(this);
  mElementVector.swap(copy.mElementVector);
  return *this;
}

ListDataElement::~ListDataElement() { DeleteAll(this); }

DataElement* ListDataElement::Duplicate() const { return new ListDataElement(*this); }

DescParserW::~DescParserW() {
  // The map owns its values.
  for (auto& entry : mDefineMap) delete entry.second;
}

bool DescParserW::Error(const std::wstring& text) {
  mError = text;
  return false;
}

DataElement* DescParserW::FindDefine(const std::wstring& name) {
  // Keys are stored upper-cased, so names match in any case.
  auto it = mDefineMap.find(Upper(name));
  return it == mDefineMap.end() ? nullptr : it->second;
}

bool DescParserW::LoadDescriptor(const std::string& path) {
  mCurrentLineNum = 0;
  mError.clear();
  ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
  // An open failure returns false and leaves mError empty.
  if (file == nullptr) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = PakFileRead(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  PakFileClose(file);
  const std::wstring text = DecodeDescriptor(bytes);

  bool ok = true;
  // These track quote state, a pending backslash, whether the line's first non-blank character is
  // still to come, and whether the line is a comment.
  bool single = false, dbl = false, escaped = false, lineStart = true, comment = false;
  int newlines = 0;
  mCurrentLine.clear();
  // The loop runs one step past the text so that the last command is still handled.
  for (size_t p = 0;; ++p) {
    bool end = p >= text.size();
    if (!end) {
      const wchar_t c = text[p];
      // '\r' is dropped everywhere, so CR LF counts as one line end.
      if (c == L'\r') continue;
      // Quotes are not checked here, so inside quoted text that spans lines, leading blanks are
      // still skipped and a leading '#' still starts a comment.
      if (lineStart && !comment) {
        if (c == L' ' || c == L'\t') continue;
        if (c == L'\n') {
          ++newlines;
          continue;
        }
        lineStart = false;
        if (c == L'#') {
          comment = true;
          continue;
        }
      }
      // A line feed within a command is kept so that Tokenize treats it as a separator. One that
      // ends a comment is dropped.
      if (c == L'\n') {
        ++newlines;
        lineStart = true;
        if (comment)
          comment = false;
        else
          mCurrentLine += c;
        continue;
      }
      if (comment) continue;
      if (escaped) {
        mCurrentLine += c;
        escaped = false;
        continue;
      }
      // The backslash is kept for Tokenize, and the character after it cannot toggle the quote
      // state.
      if ((single || dbl) && c == L'\\') {
        mCurrentLine += c;
        escaped = true;
        continue;
      }
      if (c == L'\'' && !dbl) single = !single;
      if (c == L'"' && !single) dbl = !dbl;
      // Without OPT_SEMICOLON_ENDS_COMMAND nothing here ends a command, so the whole text reaches
      // HandleLine as one command when the text ends.
      if (c == L';' && !single && !dbl && (mOptions & OPT_SEMICOLON_ENDS_COMMAND) != 0) {
        end = true;
      } else {
        // The line of the command's first character: after two line feeds it is 3.
        if (mCurrentLine.empty()) mCurrentLineNum = newlines + 1;
        mCurrentLine += c;
        continue;
      }
    }
    if (!mCurrentLine.empty()) {
      // The first failing command stops the load, with mError set by the handler.
      if (!HandleLine(mCurrentLine)) {
        ok = false;
        break;
      }
      mCurrentLine.clear();
    }
    if (p >= text.size()) break;
    // Quote state is reset at each command end, so an unclosed quote does not run into the next
    // command.
    single = dbl = escaped = comment = false;
    lineStart = true;
  }
  mCurrentLine.clear();
  mCurrentLineNum = 0;
  return ok;
}

bool DescParserW::HandleLine(const std::wstring& line) {
  ListDataElement list;
  size_t pos = 0;
  if (!Tokenize(line, &list, false, pos)) return false;
  if (list.mElementVector.empty()) return true;
  const DataElement* first = list.mElementVector[0];
  // A command must start with a name, not a list.
  if (first->mIsList) return Error(L"Missing Command");
  if (Upper(static_cast<const SingleDataElementW*>(first)->mValue) == L"DEFINE")
    return HandleDefine(list);
  return HandleCommand(list);
}

bool DescParserW::Tokenize(const std::wstring& text, ListDataElement* list, bool insideList,
                           size_t& pos, int depth) {
  // The token is null after each separator, so the next character starts a new token.
  SingleDataElementW* token = nullptr;
  bool single = false, dbl = false, escaped = false;
  const auto append = [&](wchar_t c) {
    if (token == nullptr) {
      token = new SingleDataElementW;
      list->mElementVector.push_back(token);
    }
    token->mValue += c;
  };
  while (pos < text.size()) {
    const wchar_t c = text[pos++];
    if (escaped) {
      append(c);
      escaped = false;
    } else if (c == L'\'' && !dbl) {
      single = !single;
      append(c);
    } else if (c == L'"' && !single) {
      dbl = !dbl;
      append(c);
    } else if (c == L'\\') {
      escaped = true;
    } else if (single || dbl) {  // NOLINT(bugprone-branch-clone): one branch per parser state
      append(c);
    } else if (c == L')') {
      // A nested call returns here with pos just past its ')'.
      if (insideList) return true;
      return Error(L"Unexpected List End");
    } else if (c == L'(') {
      // A list must follow a separator: "a (1)" is accepted, but "a(1)" is an error.
      if (token != nullptr || depth >= kMaxListDepth) return Error(L"Unexpected List Start");
      auto* nested = new ListDataElement;
      list->mElementVector.push_back(nested);
      if (!Tokenize(text, nested, true, pos, depth + 1)) return false;
    } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L',') {
      token = nullptr;
    } else {
      append(c);
    }
  }
  if (single) return Error(L"Unterminated Single Quotes");
  if (dbl) return Error(L"Unterminated Double Quotes");
  if (insideList) return Error(L"Unterminated List");
  return true;
}

bool DescParserW::ResolveList(const ListDataElement* source, ListDataElement* dest, int depth) {
  // dest is replaced. On an error it keeps what was resolved so far.
  DeleteAll(dest);
  if (depth >= kMaxListDepth) return Error(L"Unexpected List Start");
  for (const DataElement* e : source->mElementVector) {
    if (e->mIsList) {
      auto* nested = new ListDataElement;
      dest->mElementVector.push_back(nested);
      if (!ResolveList(static_cast<const ListDataElement*>(e), nested, depth + 1)) return false;
      continue;
    }
    const std::wstring& value = static_cast<const SingleDataElementW*>(e)->mValue;
    if (value.empty()) continue;
    // Quoted values are unquoted, numbers are kept, and any other token is replaced by a copy of
    // its define as it is now.
    if (value[0] == L'\'' || value[0] == L'"') {
      dest->mElementVector.push_back(new SingleDataElementW(Unquote(value)));
    } else if (IsImmediate(value)) {
      dest->mElementVector.push_back(new SingleDataElementW(value));
    } else if (DataElement* define = FindDefine(value)) {
      dest->mElementVector.push_back(define->Duplicate());
    } else {
      return Error(L"Unable to Dereference \"" + value + L"\"");
    }
  }
  return true;
}

bool DescParserW::ResolveListParam(const DataElement* element, ListDataElement* dest) {
  if (element->mIsList) return ResolveList(static_cast<const ListDataElement*>(element), dest);
  const DataElement* define = FindDefine(static_cast<const SingleDataElementW*>(element)->mValue);
  // Here a missing or non-list define fails without setting mError.
  if (define == nullptr || !define->mIsList) return false;
  *dest = *static_cast<const ListDataElement*>(define);
  return true;
}

bool DescParserW::GetStringParam(const DataElement* element, std::wstring& out) {
  out.clear();
  if (element->mIsList) return false;
  const std::wstring& value = static_cast<const SingleDataElementW*>(element)->mValue;
  if (const DataElement* define = FindDefine(value)) {
    if (define->mIsList) return false;
    // A single define is stored with its quotes, so it is unquoted here on use.
    out = Unquote(static_cast<const SingleDataElementW*>(define)->mValue);
  } else {
    out = Unquote(value);
  }
  return true;
}

bool DescParserW::GetStringListParam(const DataElement* element, std::vector<std::wstring>& out) {
  out.clear();
  ListDataElement resolved;
  if (element->mIsList) {
    if (!ResolveList(static_cast<const ListDataElement*>(element), &resolved)) return false;
  } else {
    const std::wstring& name = static_cast<const SingleDataElementW*>(element)->mValue;
    const DataElement* define = FindDefine(name);
    // An unknown name sets mError here, unlike in ResolveListParam.
    if (define == nullptr) return Error(L"Unable to Dereference \"" + name + L"\"");
    if (!define->mIsList) return false;
    resolved = *static_cast<const ListDataElement*>(define);
  }
  for (const DataElement* item : resolved.mElementVector) {
    if (item->mIsList) {
      // A nested list fails the whole call and leaves out empty.
      out.clear();
      return false;
    }
    out.push_back(static_cast<const SingleDataElementW*>(item)->mValue);
  }
  return true;
}

namespace {
// Every text of a string list converted; false at the first that does not convert.
template <class T>
bool ConvertAll(const std::vector<std::wstring>& texts, std::vector<T>& out,
                bool (*parse)(const std::wstring&, T*)) {
  for (const std::wstring& text : texts) {
    T value;
    // On failure, out keeps the values converted before the bad one.
    if (!parse(text, &value)) return false;
    out.push_back(value);
  }
  return true;
}
}  // namespace

bool DescParserW::GetIntListParam(const DataElement* element, std::vector<int>& out) {
  out.clear();
  std::vector<std::wstring> texts;
  return GetStringListParam(element, texts) && ConvertAll<int>(texts, out, &ParseInt);
}

bool DescParserW::GetDoubleListParam(const DataElement* element, std::vector<double>& out) {
  out.clear();
  std::vector<std::wstring> texts;
  return GetStringListParam(element, texts) && ConvertAll<double>(texts, out, &ParseDecimal);
}

std::wstring DescParserW::Unquote(const std::wstring& text) {
  if (text.empty() || (text[0] != L'\'' && text[0] != L'"')) return text;
  const wchar_t quote = text[0];
  std::wstring out;
  // Each run of n quote characters gives n-1 of them: 'it''s' becomes it's. A quote of the other
  // kind is kept as it is.
  for (size_t i = 0; i < text.size();) {
    if (text[i] != quote) {
      out += text[i++];
      continue;
    }
    size_t run = 0;
    while (i < text.size() && text[i] == quote) ++i, ++run;
    out.append(run - 1, quote);
  }
  return out;
}

bool DescParserW::IsImmediate(const std::wstring& text) {
  if (text.empty()) return false;
  const wchar_t c = text[0];
  // Numbers and quoted strings are immediate and are never looked up as define names.
  return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'\'' || c == L'"';
}

std::wstring DescParserW::ElementToString(const DataElement* element) {
  // A list is printed as "(a, (b, c))". Single values are printed as stored, with their quotes
  // kept.
  if (!element->mIsList) return static_cast<const SingleDataElementW*>(element)->mValue;
  std::wstring out = L"(";
  const auto& children = static_cast<const ListDataElement*>(element)->mElementVector;
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0) out += L", ";
    out += ElementToString(children[i]);
  }
  return out + L")";
}

bool DescParserW::HandleDefine(const ListDataElement& params) {
  // The form is exactly DEFINE name value.
  if (params.mElementVector.size() != 3) return Error(L"Invalid Number of Parameters");
  const DataElement* name = params.mElementVector[1];
  if (name->mIsList) return Error(L"Invalid Paramater Type");
  const std::wstring key = Upper(static_cast<const SingleDataElementW*>(name)->mValue);
  // A name that looks like a number or a quoted string is rejected, because ResolveList would
  // never look it up.
  if (IsImmediate(key)) return Error(L"Invalid Paramater Type");
  // The old value is removed before the new one is resolved. So a new value cannot refer to the
  // name's own old value, and a failing define leaves the name undefined.
  if (auto it = mDefineMap.find(key); it != mDefineMap.end()) {
    delete it->second;
    mDefineMap.erase(it);
  }
  const DataElement* value = params.mElementVector[2];
  DataElement* stored;
  if (value->mIsList) {
    auto* list = new ListDataElement;
    const bool resolved = ResolveList(static_cast<const ListDataElement*>(value), list);
    // Copied defines can nest deeper than ResolveList's own check sees, so the whole result is
    // measured. When ResolveList fails, it has already set the error.
    if (!resolved || ListDepth(list) > kMaxListDepth) {
      delete list;
      return resolved ? Error(L"Unexpected List Start") : false;
    }
    stored = list;
  } else if (const DataElement* define =
                 FindDefine(static_cast<const SingleDataElementW*>(value)->mValue)) {
    // The referenced define is copied now, so defining that name again later does not change this
    // one.
    stored = define->Duplicate();
  } else {
    // Any other single value is stored raw, quotes included.
    stored = value->Duplicate();
  }
  mDefineMap[key] = stored;
  return true;
}

}  // namespace Lark
