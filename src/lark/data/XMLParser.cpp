#include "lark/data/XMLParser.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "lark/data/PakFile.h"
#include "lark/data/XmlEntities.h"
#include "platform/Text.h"

namespace Lark {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

bool IsContinuation(unsigned b) { return (b & 0xC0) == 0x80; }

bool EndsWith(const std::wstring& s, const wchar_t* tail, size_t n) {
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// What one call of NextElement keeps while it reads a tag.
struct XMLParser::TagState {
  bool spacePending = false;
  bool inQuotes = false;
  bool quoteClosed = false;
  bool inAttributes = false;
  bool afterEquals = false;
  bool inInstruction = false;  // a processing instruction's target has ended
  // The attribute value being built ends in a '/' written outside quotes.
  bool bareSlash = false;
  // The element's name has no entities to decode.
  bool nameDecoded = false;
  // The element's attributes are stored (else those of the element before are still there).
  bool attributesSet = false;
  std::wstring attrName;
  std::wstring attrValue;

  // The state of a new tag; the names keep their storage.
  void Reset() {
    spacePending = inQuotes = quoteClosed = inAttributes = afterEquals = inInstruction = false;
    bareSlash = nameDecoded = false;
    attrName.clear();
    attrValue.clear();
  }
};

XMLParser::XMLParser() : mState(std::make_unique<TagState>()) {}

XMLParser::~XMLParser() { Close(); }

void XMLParser::Close() {
  if (mFile) PakFileClose(mFile);
  mFile = nullptr;
}

bool XMLParser::SetError(const std::wstring& text) {
  mErrorText = text;
  mFailed = true;
  return false;
}

bool XMLParser::OpenFile(const std::string& fileName) {
  Close();
  mPushBack.clear();
  mHasPendingEnd = false;
  mAheadCount = 0;
  mFile = PakFileOpen(fileName.c_str(), "r");
  if (!mFile) {
    mLineNumber = 0;
    return SetError(L"Unable to open file " + platform::utf8_to_wide(fileName));
  }
  mFileName = fileName;
  mPath.clear();
  mErrorText.clear();
  mLineNumber = 1;
  mFailed = false;
  mFirstChar = true;
  mSwapBytes = false;

  mBlockPos = mBlockEnd = 0;
  PakFileSeek(mFile, 0, 2);
  const int32_t size = PakFileTell(mFile);
  PakFileSeek(mFile, 0, 0);
  mReader = READER_BYTES;
  if (size > 1) {
    const int b0 = PakFileGetChar(mFile);
    const int b1 = PakFileGetChar(mFile);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) mReader = READER_UTF16;
    PakFileSeek(mFile, 0, 0);
  }
  if (mReader == READER_BYTES && size > 2) {
    const int b0 = PakFileGetChar(mFile);
    const int b1 = PakFileGetChar(mFile);
    const int b2 = PakFileGetChar(mFile);
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) mReader = READER_UTF8;
    PakFileSeek(mFile, 0, 0);
  }
  return true;
}

bool XMLParser::FillBlock() {
  constexpr size_t kBlockSize = 64 * 1024;
  mBlock.resize(kBlockSize);
  mBlockPos = 0;
  mBlockEnd = PakFileRead(mBlock.data(), 1, kBlockSize, mFile);
  return mBlockEnd > 0;
}

bool XMLParser::NextByte(unsigned* b) {
  if (mAheadCount > 0) {
    *b = mAhead[mAheadStart];
    mAheadStart = (mAheadStart + 1) & 3;
    --mAheadCount;
    return true;
  }
  if (mBlockPos == mBlockEnd && !FillBlock()) return false;
  *b = mBlock[mBlockPos++];
  return true;
}

XMLParser::Got XMLParser::ReadBytes(wchar_t* c) {
  unsigned lead;
  if (!NextByte(&lead)) return Got::end;
  *c = wchar_t(lead);
  if (lead < 0x80) return Got::character;

  // A valid UTF-8 sequence is one character; anything else is the lead byte's own value and
  // the bytes tried after it are read again.
  int length = 0;
  unsigned low = 0, high = 0xBF;  // the range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0) return Got::character;

  unsigned taken[3];
  int count = 0;
  unsigned code = lead & (0x7F >> length);
  bool valid = true;
  for (int k = 1; k < length && valid; ++k) {
    unsigned b;
    if (!NextByte(&b)) break;
    taken[count++] = b;
    valid = IsContinuation(b) && (k > 1 || (b >= low && b <= high));
    code = (code << 6) | (b & 0x3F);
  }
  if (valid && count == length - 1) {
    *c = wchar_t(code);
    return Got::character;
  }
  // Put the tried bytes back in front of whatever is still queued.
  for (int k = count - 1; k >= 0; --k) {
    mAheadStart = (mAheadStart + 3) & 3;
    mAhead[mAheadStart] = static_cast<unsigned char>(taken[k]);
    ++mAheadCount;
  }
  return Got::character;
}

XMLParser::Got XMLParser::ReadUtf8(wchar_t* c) {
  for (;;) {
    unsigned lead;
    if (!NextByte(&lead)) return Got::end;
    if (lead < 0x80) {
      *c = wchar_t(lead);
      return Got::character;
    }
    int continuation;
    if ((lead & 0xE0) == 0xC0)
      continuation = 1;
    else if ((lead & 0xF0) == 0xE0)
      continuation = 2;
    else if ((lead & 0xF8) == 0xF0)
      continuation = 3;
    else if ((lead & 0xFC) == 0xF8)
      continuation = 4;
    else
      return Got::illegal;
    if (lead == 0xC0 || lead == 0xC1) return Got::illegal;
    unsigned code = lead & (0x3F >> continuation);
    for (int k = 0; k < continuation; ++k) {
      unsigned b;
      if (!NextByte(&b) || !IsContinuation(b)) return Got::illegal;
      if (k == 0 &&
          ((lead == 0xE0 && b < 0xA0) || (lead == 0xF0 && b < 0x90) || (lead == 0xF8 && b < 0x88)))
        return Got::illegal;
      code = (code << 6) | (b & 0x3F);
    }
    // Surrogates, the two non-characters and what lies beyond Unicode cannot be text.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF)
      return Got::illegal;
    if (mFirstChar && code == 0xFEFF) {
      mFirstChar = false;  // the byte-order mark
      continue;
    }
    *c = wchar_t(code);
    return Got::character;
  }
}

XMLParser::Got XMLParser::ReadUtf16(wchar_t* c) {
  auto unit = [this](unsigned* u) {
    unsigned b0, b1;
    if (!NextByte(&b0) || !NextByte(&b1)) return false;
    *u = mSwapBytes ? (b0 << 8 | b1) : (b1 << 8 | b0);
    return true;
  };
  unsigned u;
  for (;;) {
    if (!unit(&u)) return Got::end;
    if (!mFirstChar) break;
    mFirstChar = false;
    if (u == 0xFEFF) continue;
    if (u == 0xFFFE) {
      mSwapBytes = true;
      continue;
    }
    break;
  }
  // A surrogate is a character only as the first of a high and low pair.
  if (u >= 0xDC00 && u <= 0xDFFF) return Got::illegal;
  if (u >= 0xD800 && u <= 0xDBFF) {
    unsigned low;
    if (!unit(&low) || low < 0xDC00 || low > 0xDFFF) return Got::illegal;
    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
  }
  *c = wchar_t(u);
  return Got::character;
}

XMLParser::Got XMLParser::GetChar(wchar_t* c) {
  // ASCII from the block reads the same with every byte reader.
  if (mBlockPos < mBlockEnd && mBlock[mBlockPos] < 0x80 && mPushBack.empty() && mAheadCount == 0 &&
      mReader != READER_UTF16) {
    *c = wchar_t(mBlock[mBlockPos++]);
    if (*c == L'\n') ++mLineNumber;
    return Got::character;
  }
  Got got = Got::character;
  if (!mPushBack.empty()) {
    *c = mPushBack.back();
    mPushBack.pop_back();
  } else if (mReader == READER_BYTES) {
    got = ReadBytes(c);
  } else if (mReader == READER_UTF8) {
    got = ReadUtf8(c);
  } else {
    got = ReadUtf16(c);
  }
  if (got == Got::character && *c == L'\n') ++mLineNumber;
  return got;
}

std::wstring* XMLParser::EndAttribute(XMLElement* e, TagState& s, bool entities) {
  std::wstring* stored = nullptr;
  if (!s.attrName.empty()) {
    if (!s.attributesSet) {
      ClearAttributes(e);
      SpillSpareMap();
      s.attributesSet = true;
    }
    if (entities) {
      DecodeXmlEntitiesInPlace(s.attrName);
      DecodeXmlEntitiesInPlace(s.attrValue);
    }
    auto& attributes = e->mAttributes;
    const auto at = attributes.lower_bound(s.attrName);
    if (at != attributes.end() && at->first == s.attrName) {
      at->second = s.attrValue;  // a later attribute of the same name wins
      stored = &at->second;
    } else if (!mSpareAttributes.empty()) {
      auto node = std::move(mSpareAttributes.back());
      mSpareAttributes.pop_back();
      node.key() = s.attrName;
      node.mapped() = s.attrValue;
      stored = &attributes.insert(at, std::move(node))->second;
    } else {
      stored = &attributes.emplace_hint(at, s.attrName, s.attrValue)->second;
    }
  }
  s.attrName.clear();
  s.attrValue.clear();
  s.afterEquals = false;
  s.bareSlash = false;
  return stored;
}

void XMLParser::Store(XMLElement* e, TagState& s, wchar_t c) {
  if (e->mKind == XMLElement::KIND_NONE) e->mKind = XMLElement::KIND_TEXT;
  if (e->mKind != XMLElement::KIND_START) {
    // Runs of whitespace become one space; leading and trailing whitespace vanish.
    if (s.spacePending) e->mValue += L' ';
    s.spacePending = false;
    e->mValue += c;
    return;
  }
  if (s.spacePending) {
    if (!s.inAttributes) {
      s.inAttributes = true;
      s.afterEquals = false;
    } else if (!s.afterEquals ? c != L'=' : (!s.attrValue.empty() || s.quoteClosed)) {
      EndAttribute(e, s);
    }
    s.spacePending = false;
  }
  if (!s.inAttributes) {
    e->mValue += c;
  } else if (c == L'=' && !s.inQuotes) {
    s.afterEquals = true;
    s.quoteClosed = false;
  } else if (s.afterEquals) {
    s.attrValue += c;
    s.bareSlash = c == L'/' && !s.inQuotes;
  } else {
    s.attrName += c;
  }
}

// After a character was stored: stores the characters that follow in the block as long as
// each would go, one by one, to the same place with nothing else to do (no pending space, no
// tag or quote boundary, no line feed outside quotes), which is what reading them one at a time
// would do. Only plain ASCII is taken; anything else is left to GetChar.
void XMLParser::TakeRun(XMLElement* e, TagState& s, bool quoted) {
  if (!mPushBack.empty() || mAheadCount != 0 || mReader == READER_UTF16) return;
  std::wstring* target = &e->mValue;
  if (e->mKind == XMLElement::KIND_START && s.inAttributes)
    target = s.afterEquals ? &s.attrValue : &s.attrName;
  const unsigned char* const begin = mBlock.data() + mBlockPos;
  const unsigned char* const end = mBlock.data() + mBlockEnd;
  const unsigned char* p = begin;
  if (quoted) {
    // Inside quotes every character but the quote is stored as it is.
    for (; p != end && *p < 0x80 && *p != '"'; ++p)
      if (*p == '\n') ++mLineNumber;
  } else if (e->mKind == XMLElement::KIND_TEXT) {
    // A text: whitespace becomes one space before the next character, if one comes.
    for (; p != end; ++p) {
      const unsigned char c = *p;
      if (IsSpace(wchar_t(c))) {
        s.spacePending = true;
        if (c == '\n') ++mLineNumber;
        continue;
      }
      if (c < 0x21 || c > 0x7E || c == '"' || c == '<' || c == '>') break;
      if (s.spacePending) target->push_back(L' ');
      s.spacePending = false;
      target->push_back(wchar_t(c));
    }
    mBlockPos += size_t(p - begin);
    return;
  } else {
    for (; p != end && *p > 0x20 && *p < 0x7F; ++p) {
      const unsigned char c = *p;
      if (c == '"' || c == '<' || c == '>' || c == '=' || c == '/') break;
    }
  }
  if (p == begin) return;
  // Widened in place: appending the byte range would build a temporary string first.
  const size_t had = target->size();
  target->resize(had + size_t(p - begin));
  std::copy(begin, p, target->begin() + ptrdiff_t(had));
  mBlockPos += size_t(p - begin);
  if (target == &s.attrValue) s.bareSlash = false;
}

// Passes over the whitespace that follows in the block, counting its line feeds.
void XMLParser::SkipSpace() {
  if (!mPushBack.empty() || mAheadCount != 0 || mReader == READER_UTF16) return;
  const unsigned char* p = mBlock.data() + mBlockPos;
  const unsigned char* const end = mBlock.data() + mBlockEnd;
  for (; p != end && IsSpace(wchar_t(*p)); ++p)
    if (*p == '\n') ++mLineNumber;
  mBlockPos = size_t(p - mBlock.data());
}

namespace {

// Sets `out` to the bytes widened; assigning the byte range would build a temporary string.
void Widen(std::wstring& out, const unsigned char* begin, const unsigned char* end) {
  out.resize(size_t(end - begin));
  std::copy(begin, end, out.begin());
}

// The characters of a name that the tag reader stores with nothing else to do.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x21; c < 0x7F; ++c)
    table[size_t(c)] = c != '"' && c != '<' && c != '>' && c != '=' && c != '/';
  return table;
}();

bool IsNameByte(unsigned char c) { return kNameBytes[c]; }

}  // namespace

// Just after the '<' of a tag: reads the whole tag at once when it is plain ASCII in the block
// in the usual form, </name> or name (whitespace attribute="value")* whitespace? /?>, and gives
// what reading it character by character gives. Anything else (or a tag going past the block)
// is left unread for the character reader; false then, and also when the end tag does not
// match (the error is then set).
bool XMLParser::PlainTag(XMLElement* e, TagState& s) {
  if (!mPushBack.empty() || mAheadCount != 0 || mReader == READER_UTF16) return false;
  const unsigned char* const block = mBlock.data();
  const unsigned char* const end = block + mBlockEnd;
  const unsigned char* p = block + mBlockPos;
  if (p != end && *p == '/') {
    // An end tag, </name>.
    const unsigned char* const name = ++p;
    while (p != end && IsNameByte(*p)) ++p;
    if (p == name || p == end || *p != '>') return false;
    mBlockPos = size_t(p - block) + 1;
    e->mKind = XMLElement::KIND_END;
    Widen(e->mValue, name, p);
    return CloseTag(e, s);
  }
  // Not '?' (an instruction) or '!' (perhaps a comment).
  if (p == end || !IsNameByte(*p) || *p == '?' || *p == '!') return false;
  const unsigned char* const name = p;
  while (p != end && IsNameByte(*p)) ++p;
  const unsigned char* const nameEnd = p;
  int lines = 0;
  bool selfClosing = false;
  mPlainAttributes.clear();
  for (;;) {
    const unsigned char* const before = p;
    for (; p != end && IsSpace(wchar_t(*p)); ++p)
      if (*p == '\n') ++lines;
    if (p == end) return false;
    if (*p == '>') break;
    if (*p == '/') {
      if (p + 1 == end || p[1] != '>') return false;
      selfClosing = true;
      ++p;
      break;
    }
    // An attribute follows whitespace, as name="value".
    if (p == before || !IsNameByte(*p)) return false;
    const size_t attributeName = size_t(p - block);
    while (p != end && IsNameByte(*p)) ++p;
    const size_t attributeNameEnd = size_t(p - block);
    if (end - p < 2 || p[0] != '=' || p[1] != '"') return false;
    p += 2;
    const size_t value = size_t(p - block);
    bool entities = std::find(block + attributeName, p - 2, '&') != p - 2;
    for (; p != end && *p != '"'; ++p) {
      if (*p >= 0x80) return false;
      if (*p == '\n') ++lines;
      if (*p == '&') entities = true;
    }
    if (p == end) return false;
    mPlainAttributes.push_back(
        {attributeName, attributeNameEnd, value, size_t(p - block), entities});
    ++p;
  }
  // The tag is read: '>' is at p.
  mBlockPos = size_t(p - block) + 1;
  mLineNumber += lines;
  Widen(e->mValue, name, nameEnd);
  ClearAttributes(e);
  s.attributesSet = true;
  if (SpareMapFits()) {
    // The attributes handed out last have the names: the map comes back with the new values.
    size_t k = 0;
    for (auto& attribute : mSpareMap) {
      const PlainAttribute& a = mPlainAttributes[mSortOrder[k++]];
      Widen(attribute.second, block + a.value, block + a.valueEnd);
      if (a.entities) DecodeXmlEntitiesInPlace(attribute.second);
    }
    e->mAttributes.swap(mSpareMap);
  } else {
    SpillSpareMap();
    if (SpareNamesFit()) {
      // The nodes last set aside have the names, in their order: only the values change.
      const size_t first = mSpareAttributes.size() - mSortOrder.size();
      for (size_t k = 0; k < mSortOrder.size(); ++k) {
        const PlainAttribute& a = mPlainAttributes[mSortOrder[k]];
        auto& node = mSpareAttributes[first + k];
        Widen(node.mapped(), block + a.value, block + a.valueEnd);
        if (a.entities) DecodeXmlEntitiesInPlace(node.mapped());
        e->mAttributes.insert(e->mAttributes.end(), std::move(node));
      }
      mSpareAttributes.resize(first);
    } else {
      for (const PlainAttribute& a : mPlainAttributes) {
        Widen(s.attrName, block + a.name, block + a.nameEnd);
        Widen(s.attrValue, block + a.value, block + a.valueEnd);
        EndAttribute(e, s, a.entities);
      }
    }
  }
  s.nameDecoded = std::find(name, nameEnd, '&') == nameEnd;
  if (selfClosing) {
    mPendingEnd = e->mValue;
    mPendingEndEntities = !s.nameDecoded;
    mHasPendingEnd = true;
  }
  if (!mPath.empty()) mPath += L'/';
  mPath += e->mValue;
  return true;
}

// Puts into mSortOrder the order of the plain tag's attributes by the bytes of their names;
// false when a name holds an entity ('&'), which is not compared. A tag with the names of the
// last one sorted, in the same order, takes that order again without sorting.
bool XMLParser::SortPlainAttributes() {
  const unsigned char* const block = mBlock.data();
  auto name = [&](size_t k) {
    const PlainAttribute& a = mPlainAttributes[k];
    return std::string_view(reinterpret_cast<const char*>(block + a.name), a.nameEnd - a.name);
  };
  const size_t count = mPlainAttributes.size();
  bool same = mSortOrder.size() == count;
  size_t at = 0;
  for (size_t k = 0; k < count && same; ++k) {
    const std::string_view n = name(k);
    same = at + n.size() < mSortedNames.size() && mSortedNames.compare(at, n.size(), n) == 0 &&
           mSortedNames[at + n.size()] == '\0';
    at += n.size() + 1;
  }
  if (same && at == mSortedNames.size()) return true;
  mSortedNames.clear();
  mSortOrder.clear();
  for (size_t k = 0; k < count; ++k) {
    const std::string_view n = name(k);
    if (n.find('&') != std::string_view::npos) {
      mSortedNames.clear();
      mSortOrder.clear();
      return false;
    }
    mSortedNames.append(n);
    mSortedNames += '\0';
    mSortOrder.push_back(k);
  }
  std::sort(mSortOrder.begin(), mSortOrder.end(),
            [&](size_t x, size_t y) { return name(x) < name(y); });
  return true;
}

namespace {

bool SameName(std::string_view bytes, const std::wstring& kept) {
  return std::equal(bytes.begin(), bytes.end(), kept.begin(), kept.end(),
                    [](char b, wchar_t c) { return wchar_t(static_cast<unsigned char>(b)) == c; });
}

}  // namespace

// Whether the attributes handed out last (mSpareMap) have exactly the names of the plain tag
// just read; mSortOrder then holds the tag's attributes in the order of the map.
bool XMLParser::SpareMapFits() {
  const size_t count = mPlainAttributes.size();
  if (count == 0 || mSpareMap.size() != count || !SortPlainAttributes()) return false;
  const unsigned char* const block = mBlock.data();
  size_t k = 0;
  for (const auto& attribute : mSpareMap) {
    const PlainAttribute& a = mPlainAttributes[mSortOrder[k++]];
    const std::string_view bytes(reinterpret_cast<const char*>(block + a.name), a.nameEnd - a.name);
    if (!SameName(bytes, attribute.first)) return false;
  }
  return true;
}

// Whether the attributes of the plain tag just read have the names of the attribute nodes last
// set aside, which went there in the order of their names. Names with entities are not
// compared. mSortOrder then holds the tag's attributes in the order of their names.
bool XMLParser::SpareNamesFit() {
  const size_t count = mPlainAttributes.size();
  if (count == 0 || mSpareAttributes.size() < count || !SortPlainAttributes()) return false;
  const unsigned char* const block = mBlock.data();
  auto name = [&](size_t k) {
    const PlainAttribute& a = mPlainAttributes[mSortOrder[k]];
    return std::string_view(reinterpret_cast<const char*>(block + a.name), a.nameEnd - a.name);
  };
  const size_t first = mSpareAttributes.size() - count;
  for (size_t k = 0; k < count; ++k) {
    if (!SameName(name(k), mSpareAttributes[first + k].key())) return false;
    if (k > 0 && name(k) == name(k - 1)) return false;  // one name twice
  }
  return true;
}

// The attributes kept whole go to the spare nodes, in the order of their names.
void XMLParser::SpillSpareMap() {
  while (!mSpareMap.empty()) mSpareAttributes.push_back(mSpareMap.extract(mSpareMap.begin()));
}

// '>' outside quotes in a start or end tag; false on an error.
bool XMLParser::CloseTag(XMLElement* e, TagState& s) {
  if (e->mKind == XMLElement::KIND_END) {
    if (mPath.empty()) return SetError(L"Unexpected End");
    const size_t slash = mPath.rfind(L'/');
    const size_t last = slash == std::wstring::npos ? 0 : slash + 1;
    if (mPath.compare(last, std::wstring::npos, e->mValue) != 0)
      return SetError(L"End '" + e->mValue + L"' Doesn't Match Start '" + mPath.substr(last) +
                      L"'");
    mPath.erase(slash == std::wstring::npos ? 0 : slash);
    return true;
  }

  s.quoteClosed = false;
  bool selfClosing = false;
  if (s.attrName == L"/") {  // <a />
    selfClosing = true;
    s.attrName.clear();
    s.attrValue.clear();
  } else if (!s.attrName.empty() && !s.afterEquals && s.attrName.back() == L'/') {
    // <a flag/>: a name with no '=' ends at the '/' that closes the tag.
    s.attrName.pop_back();
    EndAttribute(e, s);
    selfClosing = true;
  } else if (!s.attrName.empty()) {
    // <a x="1"/>: a '/' written after the value, outside the quotes, closes the tag; a '/'
    // inside the quotes belongs to the value.
    const bool bareSlash = s.bareSlash;
    std::wstring& value = *EndAttribute(e, s);
    if (bareSlash && !value.empty() && value.back() == L'/') {
      value.pop_back();
      selfClosing = true;
    }
  } else if (!e->mValue.empty() && e->mValue.back() == L'/') {  // <a/>
    e->mValue.pop_back();
    selfClosing = true;
  }
  // The matching end tag is read next.
  // A plain name gives the same end tag read back as handed out at once.
  const bool plain = std::all_of(e->mValue.begin(), e->mValue.end(), [](wchar_t c) {
    return c > 0x20 && c < 0x7F && c != L'"' && c != L'<' && c != L'>' && c != L'=' && c != L'/';
  });
  if (selfClosing && plain) {
    mPendingEnd = e->mValue;
    mPendingEndEntities = mPendingEnd.find(L'&') != std::wstring::npos;
    mHasPendingEnd = true;
  } else if (selfClosing) {
    mPushBack.push_back(L'>');
    mPushBack.insert(mPushBack.end(), e->mValue.rbegin(), e->mValue.rend());
    mPushBack.push_back(L'/');
    mPushBack.push_back(L'<');
  }
  if (!mPath.empty()) mPath += L'/';
  mPath += e->mValue;
  return true;
}

void XMLParser::ClearAttributes(XMLElement* e) {
  if (e->mAttributes.empty()) return;
  SpillSpareMap();
  mSpareMap.swap(e->mAttributes);
}

namespace {

// Whether the name holds one of the two non-characters. Neither can be written back into a
// file that reads again, and a reference to one, or 8-bit bytes read without a mark, would
// otherwise bring it into a name.
bool HasNonCharacter(const std::wstring& name) {
  static constexpr wchar_t kNonCharacters[] = {0xFFFE, 0xFFFF, 0};
  return name.find_first_of(kNonCharacters) != std::wstring::npos;
}

}  // namespace

bool XMLParser::NextElement(XMLElement* e) {
  // The attributes of the element handed out before stay in place until this element's own
  // are stored; an element without attributes gets none.
  mState->attributesSet = false;
  const bool read = ReadElement(e);
  if (!mState->attributesSet) ClearAttributes(e);
  if (read && (e->mKind == XMLElement::KIND_START || e->mKind == XMLElement::KIND_END)) {
    bool bad = HasNonCharacter(e->mValue);
    for (auto it = e->mAttributes.begin(); !bad && it != e->mAttributes.end(); ++it)
      bad = HasNonCharacter(it->first);
    if (bad) return SetError(L"Illegal Character");
  }
  return read;
}

bool XMLParser::ReadElement(XMLElement* e) {
  for (;;) {
    e->mKind = XMLElement::KIND_NONE;
    e->mPath = mPath;
    e->mValue.clear();
    e->mInstruction.clear();
    if (!mFile || mFailed) return false;

    TagState& s = *mState;
    s.Reset();
    if (mHasPendingEnd) {
      // The end of a self-closing tag: what reading "</name>" would give.
      mHasPendingEnd = false;
      e->mKind = XMLElement::KIND_END;
      e->mValue = mPendingEnd;
      const size_t slash = mPath.rfind(L'/');
      mPath.erase(slash == std::wstring::npos ? 0 : slash);
      if (mPendingEndEntities) DecodeXmlEntitiesInPlace(e->mValue);
      return true;
    }
    bool complete = false;
    while (!complete) {
      wchar_t c;
      Got got = Got::character;
      if (mBlockPos < mBlockEnd && mBlock[mBlockPos] < 0x80 && mPushBack.empty() &&
          mAheadCount == 0 && mReader != READER_UTF16) {
        c = wchar_t(mBlock[mBlockPos++]);  // GetChar's way with ASCII, kept in the loop
        if (c == L'\n') ++mLineNumber;
      } else {
        got = GetChar(&c);
      }
      if (got != Got::character) {
        if (got == Got::illegal) SetError(L"Illegal Character");
        if (e->mKind != XMLElement::KIND_NONE) SetError(L"Unexpected End of File");
        return false;
      }

      switch (e->mKind) {
        case XMLElement::KIND_COMMENT:
          e->mInstruction += c;
          if (c == L'>' && EndsWith(e->mInstruction, L"-->", 3)) {
            e->mInstruction.resize(e->mInstruction.size() - 3);
            complete = true;
          }
          continue;
        case XMLElement::KIND_INSTRUCTION: {
          if (!s.inInstruction && IsSpace(c)) s.inInstruction = true;
          std::wstring& target = s.inInstruction ? e->mInstruction : e->mValue;
          target += c;
          if (c == L'>' && EndsWith(target, L"?>", 2)) {
            target.resize(target.size() - 2);
            complete = true;
          }
          continue;
        }
        default: break;
      }

      const int kind = e->mKind;
      if (c == L'"') {
        s.inQuotes = !s.inQuotes;
        if (!s.inQuotes) s.quoteClosed = true;
        if (kind == XMLElement::KIND_NONE || kind == XMLElement::KIND_TEXT) Store(e, s, c);
        continue;
      }
      if (s.inQuotes) {
        Store(e, s, c);
        TakeRun(e, s, true);
        continue;
      }
      if (c == L'<') {
        if (kind == XMLElement::KIND_TEXT) {
          mPushBack.push_back(c);
          complete = true;
        } else if (kind == XMLElement::KIND_NONE) {
          e->mKind = XMLElement::KIND_START;
          complete = PlainTag(e, s);
          if (mFailed) return false;  // an end tag that matches no start
        } else {
          return SetError(L"Unexpected '<'");
        }
        continue;
      }
      if (c == L'>') {
        if (kind == XMLElement::KIND_NONE || kind == XMLElement::KIND_TEXT)
          return SetError(L"Unexpected '>'");
        if (!CloseTag(e, s)) return false;
        complete = true;
        continue;
      }
      if (kind == XMLElement::KIND_START && e->mValue.empty() && (c == L'/' || c == L'?')) {
        e->mKind = c == L'/' ? XMLElement::KIND_END : XMLElement::KIND_INSTRUCTION;
        continue;
      }
      if (IsSpace(c)) {
        if (!e->mValue.empty()) {
          s.spacePending = true;
          if (kind == XMLElement::KIND_START && e->mValue.size() == 3 &&
              e->mValue.compare(0, 3, L"!--", 3) == 0)
            e->mKind = XMLElement::KIND_COMMENT;
        }
        // More whitespace changes nothing more (a comment keeps its own).
        if (e->mKind != XMLElement::KIND_COMMENT) SkipSpace();
        continue;
      }
      if (c <= 0x20) return SetError(L"Illegal Character");
      Store(e, s, c);
      TakeRun(e, s, false);
    }

    if (!s.attrName.empty()) EndAttribute(e, s);
    if (e->mKind == XMLElement::KIND_COMMENT) continue;  // comments never reach callers
    if (!s.nameDecoded) DecodeXmlEntitiesInPlace(e->mValue);
    return true;
  }
}

}  // namespace Lark
