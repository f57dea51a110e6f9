#pragma once
// What a dialog tells its listener (normally the application) about its buttons.

namespace Lark {

class DialogListener {
 public:
  virtual ~DialogListener() = default;
  virtual void OnDialogButtonPress(int dialogId, int buttonId);
  virtual void OnDialogButtonRelease(int dialogId, int buttonId);
};

}  // namespace Lark
