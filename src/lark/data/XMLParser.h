#pragma once
// The framework's pull tokenizer for the program's XML data files.
//
// A file is opened through the archive-aware file functions (so it comes from the packed
// archive or the disk) and read one character at a time; NextElement hands out one element per
// call: a start tag with its attributes, an end tag, a run of text or a processing instruction
// (comments are skipped). A self-closing tag comes out as a start tag followed by its end tag.
// Names, values and texts have their entities decoded (DecodeXmlEntities). There is no CDATA,
// no numeric character reference and no document type handling. The first error stops the
// parser with a fixed message and the line it happened on.
//
// Encodings, chosen from the start of the file:
//   EF BB BF      UTF-8, strictly: a malformed sequence is an error;
//   FF FE, FE FF  UTF-16 in that byte order; a surrogate outside a high and low pair is an
//                 illegal character;
//   otherwise     bytes: a valid UTF-8 sequence is read as its character and any other byte as
//                 the character of the same value, so both UTF-8 files without a mark and
//                 8-bit files read back as they were written.
// Characters are whole code points (wchar_t): characters beyond U+FFFF are kept whole.
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ArchiveFile;

namespace Lark {

class XMLElement {
 public:
  enum Kind {
    KIND_NONE = 0,
    KIND_START = 1,
    KIND_END = 2,
    KIND_TEXT = 3,
    KIND_INSTRUCTION = 4,
    KIND_COMMENT = 5,
  };

  int mKind = KIND_NONE;
  // The names of the open start tags joined by "/" when the element began: the enclosing tags
  // of a start tag or a text, and the path including the closed tag for an end tag.
  std::wstring mPath;
  // The tag name, the text, or the target of a processing instruction.
  std::wstring mValue;
  // The rest of a processing instruction.
  std::wstring mInstruction;
  std::map<std::wstring, std::wstring> mAttributes;
};

class XMLParser {
 public:
  enum Reader { READER_BYTES, READER_UTF8, READER_UTF16 };

  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // Opens the file (mode "r") and chooses the reader. On failure the error text is
  // "Unable to open file " and the name, the parser has failed and the line number is 0.
  bool OpenFile(const std::string& fileName);
  // Reads the next element; false at the end of the input or on an error (Failed tells which).
  bool NextElement(XMLElement* element);

  bool Failed() const { return mFailed; }
  // Start tags were still open when the input ended. That is no error here; a caller that needs
  // the whole file asks once NextElement has answered false.
  bool TagsOpen() const { return !mPath.empty(); }
  const std::wstring& ErrorText() const { return mErrorText; }
  // 1 plus the number of line feeds read.
  int LineNumber() const { return mLineNumber; }
  const std::string& FileName() const { return mFileName; }
  // The reader chosen when the file was opened.
  Reader SelectedReader() const { return mReader; }

 private:
  enum class Got { character, end, illegal };
  struct TagState;

  void Close();
  bool SetError(const std::wstring& text);
  Got GetChar(wchar_t* c);
  Got ReadBytes(wchar_t* c);
  Got ReadUtf8(wchar_t* c);
  Got ReadUtf16(wchar_t* c);
  bool NextByte(unsigned* b);
  bool FillBlock();
  void TakeRun(XMLElement* e, TagState& s, bool quoted);
  void SkipSpace();
  bool PlainTag(XMLElement* e, TagState& s);
  bool SortPlainAttributes();
  bool SpareMapFits();
  bool SpareNamesFit();
  void SpillSpareMap();
  bool ReadElement(XMLElement* e);
  void ClearAttributes(XMLElement* e);
  bool CloseTag(XMLElement* e, TagState& s);
  void Store(XMLElement* e, TagState& s, wchar_t c);
  // Stores the attribute being built, if it has a name, and gives its stored value. Without
  // `entities` the name and value are known to hold no '&'.
  std::wstring* EndAttribute(XMLElement* e, TagState& s, bool entities = true);

  std::string mFileName;
  std::wstring mErrorText;
  int mLineNumber = 0;
  ArchiveFile* mFile = nullptr;
  bool mFailed = false;
  // Characters read before the file, last in first out.
  std::vector<wchar_t> mPushBack;
  // The end tag of the self-closing tag just handed out, when it is the next element.
  std::wstring mPendingEnd;
  bool mHasPendingEnd = false;
  bool mPendingEndEntities = false;  // the pending end tag's name holds an '&'
  std::wstring mPath;
  Reader mReader = READER_BYTES;
  bool mFirstChar = false;
  bool mSwapBytes = false;
  // Bytes read ahead by the byte reader while it tried a UTF-8 sequence, read before the file.
  unsigned char mAhead[4] = {};
  int mAheadStart = 0;
  int mAheadCount = 0;
  // The file is read a block at a time; the bytes from mBlockPos to mBlockEnd are still unread.
  std::vector<unsigned char> mBlock;
  size_t mBlockPos = 0;
  size_t mBlockEnd = 0;
  // What NextElement keeps while it reads a tag, and the map nodes of the attributes of the
  // elements handed out before, both kept so that their storage serves the next elements.
  std::unique_ptr<TagState> mState;
  std::vector<std::map<std::wstring, std::wstring>::node_type> mSpareAttributes;
  // The attributes of a tag read at once, as offsets of their names and values in the block.
  struct PlainAttribute {
    size_t name, nameEnd, value, valueEnd;
    bool entities;  // an '&' in the name or the value
  };
  std::vector<PlainAttribute> mPlainAttributes;
  // The attributes of the element handed out last, kept whole: when the next plain tag has the
  // same names (files often give many elements of one kind), only its values are replaced and
  // the map is handed out again, with no node taken out of a map or put back.
  std::map<std::wstring, std::wstring> mSpareMap;
  // The names of the last plain tag whose attributes were put in order, each followed by '\0',
  // and that order (indices into mPlainAttributes), taken again for a tag with the same names.
  std::string mSortedNames;
  std::vector<size_t> mSortOrder;
};

}  // namespace Lark
