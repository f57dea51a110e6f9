#include "lark/fonts/DescParser.h"

namespace Lark {

DataElement::~DataElement() = default;
DataElement* SingleDataElementW::Duplicate() const { return new SingleDataElementW(*this); }

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
  for (const DataElement* e : other.mElementVector) mElementVector.push_back(e->Duplicate());
}
ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
  if (this == &other) return *this;
  for (DataElement* e : mElementVector) delete e;
  mElementVector.clear();
  for (const DataElement* e : other.mElementVector) mElementVector.push_back(e->Duplicate());
  return *this;
}
ListDataElement::~ListDataElement() {
  for (DataElement* e : mElementVector) delete e;
}
DataElement* ListDataElement::Duplicate() const { return new ListDataElement(*this); }

DescParserW::~DescParserW() {
  for (auto& entry : mDefineMap) delete entry.second;
}
bool DescParserW::Error(const std::wstring& text) {
  mError = text;
  return false;
}
DataElement* DescParserW::FindDefine(const std::wstring&) { return nullptr; }
bool DescParserW::LoadDescriptor(const std::string&) { return false; }
bool DescParserW::HandleLine(const std::wstring&) { return false; }
bool DescParserW::Tokenize(const std::wstring&, ListDataElement*, bool, size_t&, int) {
  return false;
}
bool DescParserW::ResolveList(const ListDataElement*, ListDataElement*, int) { return false; }
bool DescParserW::ResolveListParam(const DataElement*, ListDataElement*) { return false; }
bool DescParserW::GetStringParam(const DataElement*, std::wstring&) { return false; }
bool DescParserW::GetStringListParam(const DataElement*, std::vector<std::wstring>&) {
  return false;
}
bool DescParserW::GetIntListParam(const DataElement*, std::vector<int>&) { return false; }
bool DescParserW::GetDoubleListParam(const DataElement*, std::vector<double>&) { return false; }
std::wstring DescParserW::Unquote(const std::wstring& text) { return text; }
bool DescParserW::IsImmediate(const std::wstring&) { return false; }
std::wstring DescParserW::ElementToString(const DataElement*) { return {}; }
bool DescParserW::HandleDefine(const ListDataElement&) { return false; }

}  // namespace Lark
