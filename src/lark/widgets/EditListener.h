#pragma once
// What an edit field asks and tells its owner; id is the field's id. The bodies accept everything.
#include <string>

namespace Lark {

class EditListener {
 public:
  virtual ~EditListener() = default;
  // Enter was pressed.
  virtual void OnEditEnter(int id, const std::wstring& text);
  // Before a key-down is processed; false drops it.
  virtual bool AcceptKey(int id, int key);
  // Before a typed or pasted character is inserted; false drops it.
  virtual bool AcceptChar(int id, wchar_t character);
  // After each edit; false puts the text, cursor and selection back as they were.
  virtual bool AcceptText(int id, const std::wstring& text);
};

}  // namespace Lark
