// The playback tools' dialogs: jump to a time before the end of the demo, and jump to one of its
// markers. Both are framework dialogs over the game; while one is open the playback stands still.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/fonts/SysFont.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/EditListener.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"

namespace Lark {

namespace {

// IsDemoDialogOpen finds the two dialogs by these ids.
constexpr int kJumpToTimeDialogId = 0x7E01;
constexpr int kMarkerListDialogId = 0x7E02;
constexpr int kFieldId = 100;
// Capacity handed to ReadUnrecordedSetting when the last entry is read back.
constexpr int kJumpTimeCapacity = 1000;
constexpr size_t kJumpTimeMaxChars = 500;
// Each field of the entry is cut to this, so that the sum never leaves 64 bits.
constexpr int64_t kFieldLimit = 1'000'000'000;

// The time the dialog stood open is not caught up.
void RestartTiming(LarkAppBase* app) { app->mLastTime = platform::millisecond_time(); }

class JumpToTimeDialog : public Dialog, public EditListener {
 public:
  // Opens with the last accepted entry, read back by ShowJumpToTimeDialog.
  JumpToTimeDialog(LarkAppBase* app, const std::string& text)
      : Dialog(nullptr, nullptr, kJumpToTimeDialogId, true, L"Jump To Time", L"", L"",
               BUTTONS_OK_CANCEL),
        mApp(app),
        mField(kFieldId, this) {
    mYesButton->mLabel = L"Ok";
    mNoButton->mLabel = L"Cancel";
    mField.mMaxChars = int(kJumpTimeMaxChars);
    mField.SetText(WidenString(text), true);
    // All of it selected: typing replaces it.
    mField.mAnchor = 0;
    mField.mCursor = int(mField.mText.size());
    AddWidget(&mField);
  }
  ~JumpToTimeDialog() override { RemoveWidget(&mField); }
  JumpToTimeDialog(const JumpToTimeDialog&) = delete;
  JumpToTimeDialog& operator=(const JumpToTimeDialog&) = delete;

  void Resize(int x, int y, int width, int height) override {
    Dialog::Resize(x, y, width, height);
    mField.Resize(mContentInsets.mLeft, mContentInsets.mTop + 30,
                  width - mContentInsets.mLeft - mContentInsets.mRight, 24);
  }
  int NeededHeight(int width) override { return Dialog::NeededHeight(width) + 40; }

  void OnButtonRelease(int id) override {
    Dialog::OnButtonRelease(id);
    // Any button other than OK cancels.
    Finish(id == ID_OK);
  }
  void OnEditEnter(int, const std::wstring&) override { Finish(true); }

  // OK takes the entry; either way the dialog goes.
  void Finish(bool accepted) {
    // The app pointer is copied before CloseDialog, and nothing of the dialog is used after that
    // call.
    LarkAppBase* app = mApp;
    if (accepted) {
      std::string text = NarrowString(mField.mText.substr(0, kJumpTimeMaxChars));
      // Saved so the next opening of the dialog offers this entry again.
      app->WriteUnrecordedSetting("DemoJumpTime", text);
      app->JumpToTime(text);
    }
    app->CloseDialog(mId);
    RestartTiming(app);
  }

  LarkAppBase* mApp;
  EditWidget mField;
};

class MarkerListDialog : public Dialog, public ListListener {
 public:
  explicit MarkerListDialog(LarkAppBase* app)
      : Dialog(nullptr, nullptr, kMarkerListDialogId, true, L"Marker List", L"", L"", 0),
        mApp(app),
        mFont(std::make_unique<SysFont>("Tahoma", 8)),
        mList(kFieldId, mFont.get(), this) {
    // Only markers still ahead appear; mUpdates holds their updates at the same index as the list
    // lines.
    for (auto& [line, update] : app->MarkerLines()) {
      mList.InsertLine(line, false);
      mUpdates.push_back(update);
    }
    AddWidget(&mList);
  }
  ~MarkerListDialog() override { RemoveWidget(&mList); }
  MarkerListDialog(const MarkerListDialog&) = delete;
  MarkerListDialog& operator=(const MarkerListDialog&) = delete;

  void Resize(int x, int y, int width, int height) override {
    Dialog::Resize(x, y, width, height);
    mList.Resize(10, 40, width - 20, height - 50);
  }
  int NeededHeight(int) override { return 300; }

  // A double click on a marker still ahead jumps to it and ends the dialog.
  void OnListClick(int, int line, int clickCount) override {
    if (clickCount != 2 || line < 0 || size_t(line) >= mUpdates.size()) return;
    // A marker already passed is ignored: at update 600 a marker at 500 does nothing.
    if (mUpdates[size_t(line)] <= mApp->mUpdateCount) return;
    mApp->mDemoJumpTarget = mUpdates[size_t(line)];
    LarkAppBase* app = mApp;
    app->CloseDialog(mId);
    RestartTiming(app);
  }

  LarkAppBase* mApp;
  std::unique_ptr<Font> mFont;
  ListWidget mList;
  std::vector<int> mUpdates;
};

// atoi: blanks, a sign and digits; anything else ends the number.
int64_t FieldValue(const std::string& field) {
  // "12x" gives 12, "-3" gives -3, a field with no digits gives 0.
  const long long value = std::strtoll(field.c_str(), nullptr, 10);
  return std::clamp<int64_t>(value, -kFieldLimit, kFieldLimit);
}

}  // namespace

// Colon-separated fields, each earlier one worth 60 of the next: "1:30" is 90 seconds. With length
// 60000 and frame 10, target is 60000 - 91*1000/10 = 50900.
void LarkAppBase::JumpToTime(const std::string& text) {
  int64_t seconds = 0;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    // Without a colon, substr takes the rest of the text.
    seconds = seconds * 60 + FieldValue(text.substr(start, colon - start));
    seconds = std::clamp<int64_t>(seconds, -kFieldLimit, kFieldLimit);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const int64_t frame = std::max(mFrameTime, 1);
  const int64_t target = int64_t(mDemoLength) - (seconds + 1) * 1000 / frame;
  mDemoJumpTarget = int(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}

// Time left from each marker to the end: length 60000, marker 50000, frame 10 gives 100 s, shown
// as 00:01:40.
std::vector<std::pair<std::wstring, int>> LarkAppBase::MarkerLines() {
  std::vector<std::pair<std::wstring, int>> lines;
  for (const auto& [name, update] : mDemoMarkerList) {
    if (update <= mUpdateCount) continue;
    const int64_t seconds = std::max<int64_t>(int64_t(mDemoLength) - update, 0) * mFrameTime / 1000;
    lines.emplace_back(
        WidenString(FormatString("%s (%02d:%02d:%02d)", name.c_str(), int(seconds / 3600),
                                 int(seconds / 60 % 60), int(seconds % 60))),
        update);
  }
  return lines;
}

bool LarkAppBase::IsDemoDialogOpen() {
  return FindDialog(kJumpToTimeDialogId) != nullptr || FindDialog(kMarkerListDialogId) != nullptr;
}

void LarkAppBase::ShowJumpToTimeDialog() {
  // Only one playback dialog at a time, and none without a widget manager.
  if (IsDemoDialogOpen() || mWidgetManager == nullptr) return;
  auto* dialog =
      new JumpToTimeDialog(this, ReadUnrecordedSetting("DemoJumpTime", kJumpTimeCapacity));
  AttachDialog(dialog->mId, dialog);
  // Focus goes to the field so typing replaces the selected entry.
  mWidgetManager->SetFocus(&dialog->mField);
}

void LarkAppBase::ShowMarkerListDialog() {
  if (IsDemoDialogOpen() || mWidgetManager == nullptr) return;
  auto* dialog = new MarkerListDialog(this);
  AttachDialog(dialog->mId, dialog);
}

}  // namespace Lark
