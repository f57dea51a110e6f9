#include "lark/data/XMLParser.h"

#include "lark/data/PakFile.h"
#include "lark/data/XmlEntities.h"
#include "platform/Text.h"

namespace Lark {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

bool IsContinuation(unsigned b) { return (b & 0xC0) == 0x80; }

// The text with its entities decoded; a text without '&' is handed over as it is.
std::wstring Decoded(std::wstring& text) {
  if (text.find(L'&') == std::wstring::npos) return std::move(text);
  return DecodeXmlEntities(text);
}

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
  std::wstring attrName;
  std::wstring attrValue;
};

XMLParser::XMLParser() = default;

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

bool XMLParser::NextByte(unsigned* b) {
  if (mAheadCount > 0) {
    *b = mAhead[mAheadStart];
    mAheadStart = (mAheadStart + 1) & 3;
    --mAheadCount;
    return true;
  }
  unsigned char byte;
  if (PakFileRead(&byte, 1, 1, mFile) != 1) return false;
  *b = byte;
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
    unsigned char b[2];
    if (PakFileRead(b, 1, 2, mFile) != 2) return false;
    *u = mSwapBytes ? (unsigned(b[0]) << 8 | b[1]) : (unsigned(b[1]) << 8 | b[0]);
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

void XMLParser::PushBack(const std::wstring& text) {
  for (auto it = text.rbegin(); it != text.rend(); ++it) mPushBack.push_back(*it);
}

void XMLParser::EndAttribute(XMLElement* e, TagState& s) {
  if (!s.attrName.empty())
    e->mAttributes.insert_or_assign(Decoded(s.attrName), Decoded(s.attrValue));
  s.attrName.clear();
  s.attrValue.clear();
  s.afterEquals = false;
  s.bareSlash = false;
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
  } else if (!s.attrName.empty()) {
    // <a x="1"/>: a '/' written after the value, outside the quotes, closes the tag; a '/'
    // inside the quotes belongs to the value.
    const bool bareSlash = s.bareSlash;
    const std::wstring name = DecodeXmlEntities(s.attrName);
    EndAttribute(e, s);
    std::wstring& value = e->mAttributes[name];
    if (bareSlash && !value.empty() && value.back() == L'/') {
      value.pop_back();
      selfClosing = true;
    }
  } else if (!e->mValue.empty() && e->mValue.back() == L'/') {  // <a/>
    e->mValue.pop_back();
    selfClosing = true;
  }
  // The matching end tag is read next.
  if (selfClosing) PushBack(L"</" + e->mValue + L">");
  if (!mPath.empty()) mPath += L'/';
  mPath += e->mValue;
  return true;
}

bool XMLParser::NextElement(XMLElement* e) {
  for (;;) {
    e->mKind = XMLElement::KIND_NONE;
    e->mPath = mPath;
    e->mValue.clear();
    e->mInstruction.clear();
    e->mAttributes.clear();
    if (!mFile || mFailed) return false;

    TagState s;
    bool complete = false;
    while (!complete) {
      wchar_t c;
      const Got got = GetChar(&c);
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
        continue;
      }
      if (c == L'<') {
        if (kind == XMLElement::KIND_TEXT) {
          mPushBack.push_back(c);
          complete = true;
        } else if (kind == XMLElement::KIND_NONE) {
          e->mKind = XMLElement::KIND_START;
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
        continue;
      }
      if (c <= 0x20) return SetError(L"Illegal Character");
      Store(e, s, c);
    }

    if (!s.attrName.empty()) EndAttribute(e, s);
    if (e->mKind == XMLElement::KIND_COMMENT) continue;  // comments never reach callers
    if (e->mValue.find(L'&') != std::wstring::npos) e->mValue = DecodeXmlEntities(e->mValue);
    return true;
  }
}

}  // namespace Lark
