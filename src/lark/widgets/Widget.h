#pragma once
// A visible node of the widget tree: visibility, enabled and focus state, a colour table, hit-test
// insets, tab-order neighbours and the hooks through which the manager delivers pointer and key
// input. Every standard widget and every control above the framework derives from it.
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/widgets/WidgetContainer.h"

namespace Lark {

class Image;

// Cursor numbers the widgets ask the application for.
enum CursorNumber {
  CURSOR_POINTER = 0,
  CURSOR_HAND = 1,
  CURSOR_DRAGGING = 2,
  CURSOR_TEXT = 3,
};

// Key codes the widgets look at.
enum WidgetKeyCode {
  KEYCODE_BACK = 8,
  KEYCODE_TAB = 9,
  KEYCODE_RETURN = 13,
  KEYCODE_SHIFT = 16,
  KEYCODE_CONTROL = 17,
  KEYCODE_END = 35,
  KEYCODE_HOME = 36,
  KEYCODE_LEFT = 37,
  KEYCODE_UP = 38,
  KEYCODE_RIGHT = 39,
  KEYCODE_DOWN = 40,
  KEYCODE_DELETE = 46,
};

class Widget : public WidgetContainer {
 public:
  Widget() = default;
  ~Widget() override;

  virtual void OnOrderChanged();
  virtual void SetVisible(bool visible);
  virtual void SetColorTableRGBA(const int (*rows)[4], int count);
  virtual void SetColorTableRGB(const int (*rows)[3], int count);
  virtual void SetColor(int index, const Color& color);
  virtual Color ColorOr(int index, const Color& fallback);
  virtual const Color& GetColor(int index);
  virtual void SetDisabled(bool disabled);
  virtual void UseHandCursor(bool hand);
  virtual void SetRect(const Rect& rect);
  virtual void Resize(int x, int y, int width, int height);
  virtual void Move(int x, int y);
  virtual bool AcceptsFocus();
  virtual void DrawOverlayAt(Graphics* g, int priority);
  virtual void DrawOverlay(Graphics* g);
  virtual void GotFocus();
  virtual void LostFocus();
  virtual void CharInput(wchar_t character);
  virtual void KeyDown(int key);
  virtual void KeyUp(int key);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseMove(int x, int y);
  // button: 0 left, 1 right, 2 middle.
  virtual void MouseDown(int x, int y, int button, int clicks);
  // count: 1 (2 double) left, -1 (-2) right, 3 middle.
  virtual void MouseDownCount(int x, int y, int count);
  virtual void MouseUp(int x, int y, int button, int clicks);
  virtual void MouseUpCount(int x, int y, int count);
  virtual void MouseReleasedAt(int x, int y);
  virtual void MouseDrag(int x, int y);
  virtual void MouseWheel(int delta);
  virtual bool HitTest(int x, int y);
  // Returns the rectangle that the text and its shadow cover.
  virtual Rect DrawCenteredTextShadowed(Graphics* g, int y, const std::wstring& text,
                                        const Color& color, const Color& shadowColor, int offsetX,
                                        int offsetY);
  virtual Rect DrawCenteredText(Graphics* g, int y, const std::wstring& text);
  virtual int DrawText(Graphics* g, const std::wstring& text, int x, int y, int width,
                       int justification, bool draw, int first, int count);
  virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text,
                              int lineSpacing, int justification);
  virtual int WrappedTextHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing);
  virtual int DigitCount(int n);
  // Draws n from a strip image of the digits 0 to 9 in ten equal cells.
  virtual void DrawDigits(Graphics* g, int n, int x, int y, Image* strip, int spacing);
  // In the parent's coordinates.
  virtual bool Contains(int x, int y);
  virtual Rect InnerRect();

  // The mapping of MouseDownCount and MouseUpCount from a signed count to a button and clicks.
  static void ButtonFromCount(int count, int& button, int& clicks);

  bool mVisible = true;
  bool mMouseVisible = true;
  bool mDisabled = false;
  bool mHasFocus = false;
  bool mIsDown = false;
  bool mIsOver = false;
  bool mNotOpaque = false;
  std::vector<Color> mColors;
  int mLeftInset = 0;
  int mTopInset = 0;
  int mRightInset = 0;
  int mBottomInset = 0;
  bool mHandCursor = false;
  bool mWantsFocus = false;
  Widget* mPrevTabWidget = nullptr;
  Widget* mNextTabWidget = nullptr;
};

}  // namespace Lark
