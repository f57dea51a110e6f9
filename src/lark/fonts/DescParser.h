#pragma once
// The font-descriptor language: commands made of a name and parameters, ended by ';'. A
// parameter is a single value (a number, a quoted string, or the name of a defined value) or a
// parenthesised list of parameters. "Define name value" names a value for later commands; every
// other command goes to the handler of the derived parser.
#include <map>
#include <string>
#include <vector>

namespace Lark {

// A node of a parsed command.
class DataElement {
 public:
  explicit DataElement(bool isList) : mIsList(isList) {}
  DataElement(const DataElement&) = default;
  DataElement& operator=(const DataElement&) = default;
  virtual ~DataElement();
  // A deep heap copy.
  virtual DataElement* Duplicate() const = 0;

  bool mIsList;
};

// A token as it stood in the command, quotes kept, escaping backslashes removed.
class SingleDataElementW : public DataElement {
 public:
  SingleDataElementW() : DataElement(false) {}
  explicit SingleDataElementW(std::wstring value) : DataElement(false), mValue(std::move(value)) {}
  DataElement* Duplicate() const override;

  std::wstring mValue;
};

class ListDataElement : public DataElement {
 public:
  ListDataElement() : DataElement(true) {}
  ListDataElement(const ListDataElement& other);
  ListDataElement& operator=(const ListDataElement& other);
  ~ListDataElement() override;
  DataElement* Duplicate() const override;

  std::vector<DataElement*> mElementVector;  // owned
};

class DescParserW {
 public:
  enum { OPT_SEMICOLON_ENDS_COMMAND = 1 };
  // Lists nest at most this deep.
  static constexpr int kMaxListDepth = 256;

  DescParserW() = default;
  DescParserW(const DescParserW&) = delete;
  DescParserW& operator=(const DescParserW&) = delete;
  virtual ~DescParserW();

  // Records the text as the error text; always false.
  virtual bool Error(const std::wstring& text);
  // The define of a name in any case of letters (not a copy), or null.
  virtual DataElement* FindDefine(const std::wstring& name);
  virtual bool HandleCommand(const ListDataElement& params) = 0;

  // Reads and runs a whole file through the archive-aware file layer: 8-bit text, or 16-bit
  // text after a byte-order mark. False when it cannot be opened or a command failed.
  bool LoadDescriptor(const std::string& path);
  // Parses one command and runs it.
  bool HandleLine(const std::wstring& line);
  // Splits text from pos into the list; inside a list it stops after the closing ')'.
  bool Tokenize(const std::wstring& text, ListDataElement* list, bool insideList, size_t& pos,
                int depth = 0);
  // Copies source into dest, unquoting quoted values and replacing names by their defines.
  bool ResolveList(const ListDataElement* source, ListDataElement* dest, int depth = 0);
  bool ResolveListParam(const DataElement* element, ListDataElement* dest);
  bool GetStringParam(const DataElement* element, std::wstring& out);
  bool GetStringListParam(const DataElement* element, std::vector<std::wstring>& out);
  bool GetIntListParam(const DataElement* element, std::vector<int>& out);
  bool GetDoubleListParam(const DataElement* element, std::vector<double>& out);

  // Removes the quotes of a quoted value; a doubled quote inside stands for one.
  static std::wstring Unquote(const std::wstring& text);
  // True for a literal: the text begins with a digit, '-', '+' or a quote.
  static bool IsImmediate(const std::wstring& text);
  static std::wstring ElementToString(const DataElement* element);

  int mOptions = OPT_SEMICOLON_ENDS_COMMAND;
  std::wstring mError;
  int mCurrentLineNum = 0;  // line of the command being read, 1-based; 0 outside reading
  std::wstring mCurrentLine;
  std::map<std::wstring, DataElement*> mDefineMap;  // upper-cased names, owned values

 private:
  bool HandleDefine(const ListDataElement& params);
};

}  // namespace Lark
