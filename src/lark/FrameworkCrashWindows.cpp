#include "lark/FrameworkCrashWindows.h"

#include <algorithm>
#include <vector>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/fonts/SysFont.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/EditListener.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/ScrollbarWidget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Window.h"

namespace Lark {
namespace {

constexpr int kErrorDialogId = 0x7E10;
constexpr int kDetailsDialogId = 0x7E11;
constexpr int kAttachmentDialogId = 0x7E12;
constexpr int kProgressDialogId = 0x7E13;
constexpr int kFailedDialogId = 0x7E14;
constexpr int kTextFieldId = 100;
constexpr int kUserTextChars = 8191;

// The details window: the question and an edit field for the player's text.
class DetailsDialog : public Dialog, public EditListener {
 public:
  DetailsDialog()
      : Dialog(nullptr, nullptr, kDetailsDialogId, true, L"Error Details",
               L"Please help out by providing as much information as you can about this crash.",
               L"", BUTTONS_OK_CANCEL),
        mField(kTextFieldId, this) {
    mYesButton->mLabel = L"Continue";
    mNoButton->mLabel = L"Abort";
    mField.mMaxChars = kUserTextChars;
    AddWidget(&mField);
  }
  ~DetailsDialog() override { RemoveWidget(&mField); }
  DetailsDialog(const DetailsDialog&) = delete;
  DetailsDialog& operator=(const DetailsDialog&) = delete;

  void Resize(int x, int y, int width, int height) override {
    Dialog::Resize(x, y, width, height);
    mField.Resize(mContentInsets.mLeft, height - mContentInsets.mBottom - mButtonHeight - 34,
                  width - mContentInsets.mLeft - mContentInsets.mRight, 24);
  }
  int NeededHeight(int width) override { return Dialog::NeededHeight(width) + 40; }
  void OnEditEnter(int, const std::wstring&) override {}

  EditWidget mField;
};

constexpr int kMargin = 8;
constexpr int kReportBoxId = 101;
constexpr int kReportBarId = 102;
constexpr int kReportBarWidth = 16;
constexpr int kReportPadding = 4;  // the list's own space inside its outline

// The dialog fills the window (less a margin), as high as its texts need.
void Fit(LarkAppBase* app, Dialog* dialog) {
  const int width = app->mWidth - 2 * kMargin;
  dialog->Resize(kMargin, kMargin, width,
                 std::min(dialog->NeededHeight(width), app->mHeight - 2 * kMargin));
}

// The report's lines as a box of the width shows them: each line of the text, broken before the
// word that would pass the width (inside a word too long for a line of its own).
std::vector<std::wstring> WrapReport(const std::wstring& text, Font* font, int width) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    start = end + 1;
    while (font->TextWidth(line) > width) {
      size_t fits = 1;
      while (fits < line.size() && font->TextWidth(line.substr(0, fits + 1)) <= width) ++fits;
      // A blank of the line's indent is no place to break.
      const size_t indent = line.find_first_not_of(L' ');
      const size_t space = line.rfind(L' ', fits);
      const size_t cut = space != std::wstring::npos && space > indent ? space : fits;
      lines.push_back(line.substr(0, cut));
      line.erase(0, line[cut] == L' ' ? cut + 1 : cut);
    }
    lines.push_back(line);
  }
  return lines;
}

// The error window: the header, the error title, the whole report in a read-only box that
// scrolls, and "Send Report" (when the report can be sent) and "Close Now".
class ReportDialog : public Dialog {
 public:
  ReportDialog(LarkAppBase* app, bool canSend, const std::wstring& title,
               const std::wstring& report)
      : Dialog(nullptr, nullptr, kErrorDialogId, true, L"An unexpected error has occured!", title,
               canSend ? L"" : L"Close Now", canSend ? BUTTONS_YES_NO : BUTTONS_FOOTER),
        mReport(report),
        mFont(new SysFont(app, "Courier New", 8, 0)),
        mBox(kReportBoxId, mFont.get(), nullptr),
        mBar(kReportBarId, &mBox) {
    if (canSend) {
      mYesButton->mLabel = L"Send Report";
      mNoButton->mLabel = L"Close Now";
    }
    // Plain text on white in a dark outline: no line lights up under the pointer.
    mBox.SetColor(kListOutline, Color(0, 0, 0));
    mBox.SetColor(kListHilite, mBox.GetColor(kListText));
    mBox.mDoFingerWhenHilited = false;
    mBox.mScrollbar = &mBar;
    // The box holds the keyboard's focus, so the mouse wheel scrolls it wherever the pointer is.
    mBox.mWantsFocus = true;
    AddWidget(&mBox);
    AddWidget(&mBar);
  }
  ~ReportDialog() override {
    RemoveWidget(&mBar);
    RemoveWidget(&mBox);
  }
  ReportDialog(const ReportDialog&) = delete;
  ReportDialog& operator=(const ReportDialog&) = delete;

  // The texts, the whole report in the box and the buttons; Fit keeps it inside the window, and
  // the box scrolls what does not fit.
  int NeededHeight(int width) override {
    return Dialog::NeededHeight(width) + 8 +
           int(WrapReport(mReport, mFont.get(), LineWidth(width)).size()) * mBox.LineHeight() +
           2 * kReportPadding;
  }

  void Resize(int x, int y, int width, int height) override {
    Dialog::Resize(x, y, width, height);
    // Below the header and the title (the dialog's own height without the box) and above the
    // buttons.
    const int bottom = mContentInsets.mBottom + mFrameInsets.mBottom + mButtonHeight + 8;
    const int top = Dialog::NeededHeight(width) - bottom;
    const int left = mFrameInsets.mLeft + mContentInsets.mLeft;
    const int boxWidth = InnerWidth(width) - kReportBarWidth;
    const int boxHeight = std::max(0, height - bottom - 8 - top);
    mBox.Resize(left, top, boxWidth, boxHeight);
    mBar.SetBarRect(left + boxWidth, top, kReportBarWidth, boxHeight);
    mBox.RemoveAll();
    for (const std::wstring& line : WrapReport(mReport, mFont.get(), LineWidth(width)))
      mBox.InsertLine(line, false);
    mBar.SetScrollValue(0);
  }

  ListWidget* Box() { return &mBox; }

 private:
  enum { kListOutline = 1, kListText = 2, kListHilite = 3 };

  int InnerWidth(int width) const {
    return width - mFrameInsets.mLeft - mContentInsets.mLeft - mContentInsets.mRight -
           mFrameInsets.mRight;
  }
  // The width a line of the report has in the box.
  int LineWidth(int width) const {
    return InnerWidth(width) - kReportBarWidth - 2 * kReportPadding;
  }

  std::wstring mReport;
  std::unique_ptr<Font> mFont;
  ListWidget mBox;
  ScrollbarWidget mBar;
};

// The report and, after an empty line, where it was saved.
std::wstring ReportWithItsFile(const std::string& text, const std::string& crashFile) {
  std::string report = text;
  if (!crashFile.empty()) {
    if (!report.empty() && report.back() != '\n') report += "\r\n";
    report += "\r\n(this report is saved in " + crashFile + ")";
  }
  return WidenString(report);
}

int Ask(LarkAppBase* app, int id, const std::wstring& header, const std::wstring& lines,
        const wchar_t* yes, const wchar_t* no) {
  Dialog* dialog = app->ShowDialog(id, true, header, lines, L"", Dialog::BUTTONS_YES_NO);
  if (dialog == nullptr) return Dialog::kNoResult;
  dialog->mYesButton->mLabel = yes;
  dialog->mNoButton->mLabel = no;
  Fit(app, dialog);
  return dialog->RunUntilResult(true);
}

class CrashReportApp : public LarkAppBase {
 public:
  CrashReportApp() {
    mTitle = L"Fatal Error!";
    mProdName = "CrashReport";
    mWidth = 640;
    mHeight = 480;
    mAllowSleep = true;
    // A still dialog: drawn in software (no GL driver, which may be what crashed, and none of its
    // threads and memory) and without an audio device.
    mIs3D = false;
    mNoMusic = true;
    // Each crash's report stands on its own: a second crash while this one is up shows its own
    // report instead of handing over to this one (which would leave its state unread and its
    // crash.txt unwritten), and the player's data is not the report's to lock.
    mSingleInstance = false;
    mUsesPlayerData = false;
  }
};

}  // namespace

FrameworkCrashWindows::FrameworkCrashWindows(LarkAppBase* app) : mApp(app) {}

FrameworkCrashWindows::~FrameworkCrashWindows() { CloseProgress(); }

int FrameworkCrashWindows::ErrorWindow(const std::string& title, const std::string& text,
                                       const std::string& crashFile, bool canSend) {
  auto* dialog =
      new ReportDialog(mApp, canSend, WidenString(title), ReportWithItsFile(text, crashFile));
  Fit(mApp, dialog);
  mApp->AttachDialog(kErrorDialogId, dialog);
  mApp->mWidgetManager->SetFocus(dialog->Box());
  // The report's process runs no Start, which would show the window: it comes up here, in front
  // of the desktop's other windows and with the keyboard (Alt+F4 reaches it).
  if (mApp->mMainWindow && !mApp->mMainWindow->visible()) {
    mApp->mMainWindow->show(platform::SW_SHOW);
    mApp->mMainWindow->raise();
  }
  const int result = dialog->RunUntilResult(true);
  return canSend && result == Dialog::ID_YES ? kSendReport : kCloseNow;
}

void FrameworkCrashWindows::CopyToClipboard(const std::string& text) {
  mApp->CopyToClipboard(text);
}

int FrameworkCrashWindows::DetailsWindow(const std::string& attachmentPath, std::string* userText,
                                         bool* sendAttachment) {
  auto* dialog = new DetailsDialog();
  dialog->mField.SetText(WidenString(*userText), true);
  Fit(mApp, dialog);
  mApp->AttachDialog(dialog->mId, dialog);
  mApp->mWidgetManager->SetFocus(&dialog->mField);
  const int result = dialog->RunUntilResult(false);
  if (mApp->FindDialog(kDetailsDialogId) == dialog) {
    *userText = NarrowString(dialog->mField.mText);
    mApp->CloseDialog(kDetailsDialogId);
  }
  if (result != Dialog::ID_OK) return kAbort;
  if (!attachmentPath.empty()) {
    const int keep = Ask(mApp, kAttachmentDialogId, L"Error Details",
                         L"The recording of your input in this game goes with the report:\r\n" +
                             WidenString(attachmentPath) + L"\r\n\r\nSend it along?",
                         L"Send It", L"Leave It Out");
    *sendAttachment = keep == Dialog::ID_YES;
  }
  return kContinue;
}

int FrameworkCrashWindows::ProgressWindow(const std::string& text) {
  if (mProgress == nullptr || mApp->FindDialog(kProgressDialogId) != mProgress) {
    mProgress = mApp->ShowDialog(kProgressDialogId, true, L"Submitting Report", WidenString(text),
                                 L"Abort", Dialog::BUTTONS_FOOTER);
    if (mProgress == nullptr) return kAbort;
    Fit(mApp, mProgress);
  }
  mProgress->mDialogLines = WidenString(text);
  mProgress->mDirty = true;
  if (!mApp->UpdateAppStep(nullptr) || mApp->FindDialog(kProgressDialogId) != mProgress ||
      mProgress->mResult != Dialog::kNoResult) {
    CloseProgress();
    return kAbort;
  }
  return kNone;
}

int FrameworkCrashWindows::FailedBox() {
  CloseProgress();
  const int result = Ask(mApp, kFailedDialogId, L"Connection Failed",
                         L"Failed to connect to server.", L"Retry", L"Cancel");
  return result == Dialog::ID_YES ? kRetry : kCancel;
}

void FrameworkCrashWindows::CloseProgress() {
  if (mProgress != nullptr && mApp->FindDialog(kProgressDialogId) == mProgress)
    mApp->CloseDialog(kProgressDialogId);
  mProgress = nullptr;
}

std::unique_ptr<LarkAppBase> NewCrashReportApp() { return std::make_unique<CrashReportApp>(); }

}  // namespace Lark
