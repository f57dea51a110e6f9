#include "lark/FrameworkCrashWindows.h"

#include <algorithm>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/EditListener.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/WidgetManager.h"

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
constexpr int kReportLines = 16;

// The dialog fills the window (less a margin), as high as its texts need.
void Fit(LarkAppBase* app, Dialog* dialog) {
  const int width = app->mWidth - 2 * kMargin;
  dialog->Resize(kMargin, kMargin, width,
                 std::min(dialog->NeededHeight(width), app->mHeight - 2 * kMargin));
}

// The report's first lines; the whole report is in the crash file, named with its folder.
std::string Head(const std::string& text, const std::string& crashFile) {
  size_t at = 0;
  for (int line = 0; line < kReportLines && at != std::string::npos; ++line) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at >= text.size()) return text;
  return text.substr(0, at) + "..." +
         (crashFile.empty() ? std::string() : "\r\n(the whole report is in " + crashFile + ")");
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
  }
};

}  // namespace

FrameworkCrashWindows::FrameworkCrashWindows(LarkAppBase* app) : mApp(app) {}

FrameworkCrashWindows::~FrameworkCrashWindows() { CloseProgress(); }

int FrameworkCrashWindows::ErrorWindow(const std::string& title, const std::string& text,
                                       const std::string& crashFile, bool canSend) {
  const std::wstring header = L"An unexpected error has occured!";
  const std::wstring lines = WidenString(title + "\r\n\r\n" + Head(text, crashFile));
  int result = Dialog::kNoResult;
  if (canSend) {
    result = Ask(mApp, kErrorDialogId, header, lines, L"Send Report", L"Close Now");
    return result == Dialog::ID_YES ? kSendReport : kCloseNow;
  }
  Dialog* dialog =
      mApp->ShowDialog(kErrorDialogId, true, header, lines, L"Close Now", Dialog::BUTTONS_FOOTER);
  if (dialog != nullptr) {
    Fit(mApp, dialog);
    dialog->RunUntilResult(true);
  }
  return kCloseNow;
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
