// The crash report's windows on the framework's dialogs: which dialog each window shows, its
// buttons, and what a click on each gives back. Clicks come from a script run at each step of
// the application's loop.
#include "lark/FrameworkCrashWindows.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

#include "app_fixture.h"
#include "lark/Helpers.h"
#include "lark/widgets/Dialog.h"

namespace Lark {
namespace {

// An application whose loop steps release the next scripted button of an open dialog.
class ClickingApp : public lark_test::TestApp {
 public:
  bool UpdateAppStep(bool* updated) override {
    if (updated != nullptr) *updated = false;
    if (++mSteps > 100) return false;  // a script that ran out ends the loop
    if (!mClicks.empty()) {
      const auto [id, button] = mClicks.front();
      if (Dialog* dialog = FindDialog(id)) {
        mSeen.push_back(dialog);
        mLabels += NarrowString(dialog->mDialogHeader) + "[";
        if (dialog->mYesButton) mLabels += NarrowString(dialog->mYesButton->mLabel);
        if (dialog->mNoButton) mLabels += "|" + NarrowString(dialog->mNoButton->mLabel);
        mLabels += "] ";
        mClicks.pop_front();
        dialog->OnButtonRelease(button);
      }
    }
    return true;
  }
  std::deque<std::pair<int, int>> mClicks;  // {dialog id, button id}
  std::vector<Dialog*> mSeen;
  std::string mLabels;
  int mSteps = 0;
};

class FrameworkWindows : public lark_test::AppFixture {
 protected:
  FrameworkWindows() { mApp.Init(); }
  ClickingApp mApp;
  FrameworkCrashWindows mWindows{&mApp};
};

constexpr int kError = 0x7E10;
constexpr int kDetails = 0x7E11;
constexpr int kAttachment = 0x7E12;
constexpr int kProgress = 0x7E13;
constexpr int kFailed = 0x7E14;

TEST_F(FrameworkWindows, TheErrorWindowOffersSendOnlyWhenItCan) {
  mApp.mClicks = {{kError, Dialog::ID_YES}};
  EXPECT_EQ(mWindows.ErrorWindow("Exception at 1", "report", "crash.txt", true),
            CrashReportWindows::kSendReport);
  mApp.mClicks = {{kError, Dialog::ID_NO}};
  EXPECT_EQ(mWindows.ErrorWindow("Exception at 1", "report", "crash.txt", true),
            CrashReportWindows::kCloseNow);
  mApp.mClicks = {{kError, Dialog::ID_YES}};  // the one button is "Close Now"
  EXPECT_EQ(mWindows.ErrorWindow("Exception at 1", "report", "crash.txt", false),
            CrashReportWindows::kCloseNow);
  EXPECT_EQ(mApp.mLabels,
            "An unexpected error has occured![Send Report|Close Now] "
            "An unexpected error has occured![Send Report|Close Now] "
            "An unexpected error has occured![Close Now] ");
  EXPECT_EQ(mApp.FindDialog(kError), nullptr);  // closed each time
}

// A long report shows its first lines; the player is told where the whole of it is, with the
// folder (a player could not find a bare "crash.txt").
TEST_F(FrameworkWindows, ALongReportNamesTheWholePathOfItsFile) {
  std::string report;
  for (int line = 1; line <= 40; ++line) report += "line " + std::to_string(line) + "\r\n";
  struct Case {
    std::string crashFile;
    std::string ending;
  };
  const Case cases[] = {
      {"/home/p/.local/state/Studio/Game/crash.txt",
       "line 16\r\n...\r\n(the whole report is in /home/p/.local/state/Studio/Game/crash.txt)"},
      // Not written: no file is named.
      {"", "line 16\r\n..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crashFile);
    mApp.mClicks = {{kError, Dialog::ID_NO}};
    mWindows.ErrorWindow("Exception at 1", report, c.crashFile, true);
    ASSERT_FALSE(mApp.mSeen.empty());
    const std::string lines = NarrowString(mApp.mSeen.back()->mDialogLines);
    ASSERT_GE(lines.size(), c.ending.size());
    EXPECT_EQ(lines.substr(lines.size() - c.ending.size()), c.ending) << lines;
    EXPECT_EQ(lines.find("line 17"), std::string::npos);
  }
}

TEST_F(FrameworkWindows, TheDetailsWindowAsksForTheTextAndTheAttachment) {
  std::string text = "typed before";
  bool send = true;
  mApp.mClicks = {{kDetails, Dialog::ID_OK}, {kAttachment, Dialog::ID_NO}};
  EXPECT_EQ(mWindows.DetailsWindow("/home/p/run.dmo", &text, &send), CrashReportWindows::kContinue);
  EXPECT_EQ(text, "typed before");
  EXPECT_FALSE(send);
  EXPECT_NE(NarrowString(mApp.mSeen.back()->mDialogLines).find("/home/p/run.dmo"),
            std::string::npos);
  mApp.mClicks = {{kDetails, Dialog::ID_CANCEL}};
  EXPECT_EQ(mWindows.DetailsWindow("", &text, &send), CrashReportWindows::kAbort);
  EXPECT_EQ(mApp.mLabels,
            "Error Details[Continue|Abort] Error Details[Send It|Leave It Out] "
            "Error Details[Continue|Abort] ");
}

TEST_F(FrameworkWindows, ProgressAndFailure) {
  EXPECT_EQ(mWindows.ProgressWindow("Please Wait"), CrashReportWindows::kNone);
  Dialog* progress = mApp.FindDialog(kProgress);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(mWindows.ProgressWindow("Please Wait . ."), CrashReportWindows::kNone);
  EXPECT_EQ(progress->mDialogLines, L"Please Wait . .");
  mApp.mClicks = {{kProgress, Dialog::ID_YES}};  // "Abort"
  EXPECT_EQ(mWindows.ProgressWindow("Please Wait"), CrashReportWindows::kAbort);
  EXPECT_EQ(mApp.FindDialog(kProgress), nullptr);
  mApp.mClicks = {{kFailed, Dialog::ID_YES}};
  EXPECT_EQ(mWindows.FailedBox(), CrashReportWindows::kRetry);
  mApp.mClicks = {{kFailed, Dialog::ID_NO}};
  EXPECT_EQ(mWindows.FailedBox(), CrashReportWindows::kCancel);
  EXPECT_EQ(mApp.mLabels,
            "Submitting Report[Abort] Connection Failed[Retry|Cancel] "
            "Connection Failed[Retry|Cancel] ");
}

}  // namespace
}  // namespace Lark
