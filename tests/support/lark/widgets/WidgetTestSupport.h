#pragma once
// Shared pieces of the widget tests: an application that records what the widgets ask of it and
// holds a clipboard, and a widget that writes every hook call into a log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark::testing {

// Hands over what a log holds and empties it.
inline std::vector<std::string> Take(std::vector<std::string>& log) {
  std::vector<std::string> out;
  out.swap(log);
  return out;
}

class RecordingApp : public LarkAppBase {
 public:
  void SetCursor(int cursor) override { mCursors.push_back(cursor); }
  void CopyToClipboard(const std::string& text) override { mClipboard = text; }
  std::string GetClipboardText() override { return mClipboard; }
  bool UpdateAppStep(bool* updated) override {
    if (updated) *updated = true;
    ++mSteps;
    if (mOnStep) mOnStep(mSteps);
    return mSteps < mStepLimit;
  }
  bool CloseDialog(int dialogId) override {
    mClosedDialogs.push_back(dialogId);
    return true;
  }

  std::vector<int> mCursors;
  std::string mClipboard;
  int mSteps = 0;
  int mStepLimit = 1000;
  std::function<void(int)> mOnStep;
  std::vector<int> mClosedDialogs;
};

// A font of fixed metrics: every character from the space up is 6 pixels wide, control characters
// have no width; ascent 10, height 13, line spacing 15.
class FixedFont : public Font {
 public:
  FixedFont() {
    mAscent = 10;
    mHeight = 13;
    mLineSpacingOffset = 2;
  }
  int TextWidth(const std::wstring& text) override {
    int width = 0;
    for (wchar_t c : text) width += c >= 32 ? 6 : 0;
    return width;
  }
  Font* Duplicate() override { return new FixedFont(*this); }
};

// A widget that logs its hooks as "name:Hook(args)".
class LogWidget : public Widget {
 public:
  LogWidget(std::vector<std::string>* log, std::string name, Rect rect = Rect(0, 0, 10, 10))
      : mLog(log), mName(std::move(name)) {
    mX = rect.mX;
    mY = rect.mY;
    mWidth = rect.mWidth;
    mHeight = rect.mHeight;
  }

  void Update() override {
    Widget::Update();
    Add("Update");
    if (mOnUpdate) mOnUpdate(this);
  }
  void GotFocus() override {
    Widget::GotFocus();
    Add("GotFocus");
  }
  void LostFocus() override {
    Widget::LostFocus();
    Add("LostFocus");
  }
  void CharInput(wchar_t c) override { Add("Char(" + std::to_string(int(c)) + ")"); }
  void KeyDown(int key) override {
    Add("KeyDown(" + std::to_string(key) + ")");
    Widget::KeyDown(key);
  }
  void KeyUp(int key) override { Add("KeyUp(" + std::to_string(key) + ")"); }
  void MouseEnter() override { Add("Enter"); }
  void MouseLeave() override { Add("Leave"); }
  void MouseMove(int x, int y) override { Add("Move(" + Pos(x, y) + ")"); }
  void MouseDown(int x, int y, int button, int clicks) override {
    Add("Down(" + Pos(x, y) + "," + std::to_string(button) + "," + std::to_string(clicks) + ")");
  }
  void MouseUp(int x, int y, int button, int clicks) override {
    Add("Up(" + Pos(x, y) + "," + std::to_string(button) + "," + std::to_string(clicks) + ")");
  }
  void MouseDrag(int x, int y) override { Add("Drag(" + Pos(x, y) + ")"); }
  void MouseWheel(int delta) override { Add("Wheel(" + std::to_string(delta) + ")"); }
  // Drawing logs the context's translation.
  void Draw(Graphics* g) override {
    Add("Draw(" + Pos(int(g->mTransX), int(g->mTransY)) + ")");
    if (mOnDraw) mOnDraw(this, g);
  }
  void DrawOverlayAt(Graphics* g, int priority) override {
    Add("Overlay(" + std::to_string(priority) + "," + Pos(int(g->mTransX), int(g->mTransY)) + ")");
  }
  void OnDetached(WidgetManager* manager) override {
    Widget::OnDetached(manager);
    Add("Detached");
  }

  void Add(const std::string& what) {
    if (mLog) mLog->push_back(mName + ":" + what);
  }
  static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

  std::vector<std::string>* mLog;
  std::string mName;
  std::function<void(LogWidget*)> mOnUpdate;
  std::function<void(LogWidget*, Graphics*)> mOnDraw;
};

// A manager of 200 by 200 on a recording application, and the widgets a test makes; they are
// removed from the tree before they are destroyed.
struct ManagerFixture {
  ManagerFixture() { manager.mWidth = manager.mHeight = 200; }
  ~ManagerFixture() { manager.RemoveAllWidgets(false, false); }

  // A logging widget, added to parent (the manager when null) unless detached is asked for.
  LogWidget* Make(const std::string& name, Rect rect, WidgetContainer* parent = nullptr) {
    widgets.push_back(std::make_unique<LogWidget>(&log, name, rect));
    LogWidget* widget = widgets.back().get();
    (parent ? parent : &manager)->AddWidget(widget);
    return widget;
  }
  template <class W, class... Args>
  W* Own(Args&&... args) {
    auto owned = std::make_unique<W>(std::forward<Args>(args)...);
    W* raw = owned.get();
    others.push_back(std::move(owned));
    return raw;
  }

  RecordingApp app;
  WidgetManager manager{&app};
  std::vector<std::string> log;
  std::vector<std::unique_ptr<LogWidget>> widgets;
  std::vector<std::unique_ptr<Widget>> others;
};

}  // namespace Lark::testing
