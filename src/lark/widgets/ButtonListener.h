#pragma once
// What a button tells its owner. Every call carries the button's id; the bodies do nothing except
// that a press with a click count is also an ordinary press.

namespace Lark {

class ButtonListener {
 public:
  virtual ~ButtonListener() = default;
  virtual void OnButtonPressCount(int id, int clickCount);
  virtual void OnButtonPress(int id);
  // The click: the button was released with the pointer still over it.
  virtual void OnButtonRelease(int id);
  // Every update while the button is held with the pointer over it.
  virtual void OnButtonHeld(int id);
  virtual void OnButtonEnter(int id);
  virtual void OnButtonLeave(int id);
  virtual void OnButtonMouseMove(int id, int x, int y);
};

}  // namespace Lark
