// The crash report's windows on the framework's dialogs: which dialog each window shows, its
// buttons, and what a click on each gives back. Clicks come from a script run at each step of
// the application's loop.
#include "lark/FrameworkCrashWindows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "lark/Helpers.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/lark/PngImage.h"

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
        if (mLook) mLook(dialog);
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
  // Looks at the dialog of the next click before it is clicked.
  std::function<void(Dialog*)> mLook;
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

// The report box of the error window, with its lines as shown.
ListWidget* ReportBox(Dialog* dialog) {
  for (Widget* child : dialog->GetChildren())
    if (auto* box = dynamic_cast<ListWidget*>(child)) return box;
  return nullptr;
}

std::vector<std::string> ShownLines(ListWidget* box) {
  std::vector<std::string> lines;
  lines.reserve(size_t(box->LineCount()));
  for (int i = 0; i < box->LineCount(); ++i) lines.push_back(NarrowString(box->GetLine(i)));
  return lines;
}

// The window holds the whole report, with the path of its file (a player could not find a bare
// "crash.txt") as the last line, in a box that scrolls: it opens at the first line, and scrolled
// down shows the last. A line too long for the box breaks between words.
TEST_F(FrameworkWindows, TheErrorWindowHoldsTheWholeReportAndScrollsToItsLastLine) {
  std::string report;
  for (int line = 1; line <= 40; ++line) report += "line " + std::to_string(line) + "\r\n";
  const std::string longLine =
      "0000000000401000 board::Board::apply_move(board::Move const&, board::Rules const&)+0x1F";
  report += longLine + "\r\n";
  // The second report was not written: no file is named.
  for (const std::string crashFile : {"/home/p/.local/state/Studio/Game/crash.txt", ""}) {
    SCOPED_TRACE(crashFile);
    std::vector<std::string> shown;
    double firstShown = -1;
    double lastShown = -1;
    int shownLines = 0;
    mApp.mLook = [&](Dialog* dialog) {
      ListWidget* box = ReportBox(dialog);
      ASSERT_NE(box, nullptr);
      ASSERT_NE(box->mScrollbar, nullptr);
      shown = ShownLines(box);
      firstShown = box->mPosition;
      // The player scrolls down with the wheel as far as it goes.
      for (int i = 0; i < 100; ++i) box->MouseWheel(-120);
      lastShown = box->mPosition + box->mPageSize;
      shownLines = box->LineCount();
      for (const std::string& line : shown)
        EXPECT_LE(box->mFont->TextWidth(WidenString(line)), box->mWidth - 8) << line;
    };
    mApp.mClicks = {{kError, Dialog::ID_NO}};
    mWindows.ErrorWindow("Exception at 1", report, crashFile, true);
    mApp.mLook = nullptr;
    ASSERT_GT(shown.size(), 41u);
    EXPECT_EQ(shown[0], "line 1");
    EXPECT_EQ(shown[39], "line 40");
    // The long line, in pieces that fit.
    std::string joined;
    for (size_t i = 40; i < shown.size() && !shown[i].empty(); ++i)
      joined += (joined.empty() ? "" : " ") + shown[i];
    EXPECT_EQ(joined, longLine);
    EXPECT_NE(shown[40], longLine);
    if (!crashFile.empty()) {
      EXPECT_EQ(shown.back(), "(this report is saved in " + crashFile + ")");
    } else {
      EXPECT_EQ(longLine.substr(longLine.size() - shown.back().size()), shown.back());
    }
    EXPECT_EQ(firstShown, 0);
    EXPECT_GE(lastShown, shownLines) << "the last line is in view";
    EXPECT_LT(lastShown - shownLines, 1);
  }
}

// The report's process runs no Start, which shows the game's window: the error window brings the
// application's window up itself (else the player sees only the game vanish).
TEST_F(FrameworkWindows, TheErrorWindowBringsTheApplicationWindowUp) {
  ASSERT_NE(mApp.mMainWindow, nullptr);
  ASSERT_FALSE(mApp.mMainWindow->visible());
  bool shown = false;
  mApp.mLook = [&](Dialog*) { shown = mApp.mMainWindow->visible(); };
  mApp.mClicks = {{kError, Dialog::ID_NO}};
  mWindows.ErrorWindow("Exception at 1", "report", "crash.txt", false);
  mApp.mLook = nullptr;
  EXPECT_TRUE(shown);
}

// The mouse wheel as the window system delivers it (a message to the application's window, taken
// at the loop's safe point) scrolls the report, a notch at a time, down to its last line and back
// up to its first; nothing was clicked before.
TEST_F(FrameworkWindows, TheMouseWheelScrollsTheReport) {
  std::string report;
  for (int line = 1; line <= 80; ++line) report += "line " + std::to_string(line) + "\r\n";
  struct Seen {
    double afterOneDown, bottom, lastInView, afterOneUp, afterAllUp;
    int lines;
  } seen{-1, -1, -1, -1, -1, 0};
  mApp.mLook = [&](Dialog* dialog) {
    ListWidget* box = ReportBox(dialog);
    ASSERT_NE(box, nullptr);
    const auto wheel = [&](int notches) {
      const auto delta = uint16_t(int16_t(notches * platform::WHEEL_DELTA));
      platform::post_message(mApp.mMainWindow.get(), platform::WM_MOUSEWHEEL,
                             uintptr_t(delta) << 16, 0);
      platform::Message message;
      while (platform::peek_message(&message)) platform::dispatch_message(message);
      mApp.ReplayDeferredMessages(false);
    };
    wheel(-1);
    seen.afterOneDown = box->mPosition;
    for (int i = 0; i < 40; ++i) wheel(-1);
    seen.bottom = box->mPosition;
    seen.lastInView = box->mPosition + box->mPageSize;
    seen.lines = box->LineCount();
    wheel(1);
    seen.afterOneUp = box->mPosition;
    for (int i = 0; i < 40; ++i) wheel(1);
    seen.afterAllUp = box->mPosition;
  };
  mApp.mClicks = {{kError, Dialog::ID_NO}};
  mWindows.ErrorWindow("Exception at 1", report, "", false);
  mApp.mLook = nullptr;
  EXPECT_GT(seen.afterOneDown, 0);
  EXPECT_GE(seen.lastInView, seen.lines) << "the last line is in view";
  EXPECT_GT(seen.afterOneUp, 0);
  EXPECT_LT(seen.afterOneUp, seen.bottom);
  EXPECT_EQ(seen.afterAllUp, 0);
}

// The error window as the player sees it: a report longer than its box, at its first line.
TEST_F(FrameworkWindows, TheErrorWindowLooksRight) {
  const std::string report =
      "Exception: Access Violation (code 0xc0000005) at address 0000000000401000 in thread 2A\r\n"
      "Signal: SIGSEGV (11), code 1, fault address 0000000000000010\r\n"
      "Module: petalis\r\n"
      "Logical Address: 000E:0000000000001000\r\n"
      "\r\n"
      "Call Stack:\r\n"
      "0000000000401000 board::Board::apply_move(board::Move const&)+0x1F\r\n"
      "    /src/petalis/board/Board.cpp line 42\r\n"
      "0000000000401200 board::BoardManager::step()+0x8C\r\n"
      "    /src/petalis/board/BoardManager.cpp line 310\r\n"
      "0000000000401400 petalis::Level::update()+0x44\r\n"
      "    /src/petalis/session/Level.cpp line 97\r\n"
      "0000000000401600 Lark::LarkAppBase::UpdateApp()+0x120\r\n"
      "    /src/lark/LarkAppLoop.cpp line 211\r\n"
      "0000000000402021 main+0x21\r\n"
      "\r\n"
      "RAX:0000000000000000 RBX:0000000000000100 RCX:0000000000000200 RDX:0000000000000300\r\n"
      "RIP:0000000000001000 Flags:0000000000001100\r\n"
      "\r\n"
      "System: Linux 6.1 x86_64\r\n"
      "\r\n"
      "Product: Petalis2\r\n"
      "Version: 1.003\r\n";
  std::vector<uint32_t> pixels(size_t(mApp.mWidth * mApp.mHeight), 0xFF606870);
  MemoryImage screen(&mApp);
  mApp.mLook = [&](Dialog*) {
    screen.SetBits(pixels.data(), mApp.mWidth, mApp.mHeight);
    Image* shown = mApp.mWidgetManager->mScreenImage;
    mApp.mWidgetManager->mScreenImage = &screen;
    mApp.mWidgetManager->InvalidateAll();
    mApp.mWidgetManager->DrawScreen();
    mApp.mWidgetManager->mScreenImage = shown;
  };
  mApp.mClicks = {{kError, Dialog::ID_NO}};
  mWindows.ErrorWindow("Exception at 000E:0000000000001000", report,
                       "/home/p/.local/state/Kestrova17/Petalis2/crash.txt", true);
  mApp.mLook = nullptr;
  EXPECT_TRUE(testing_support::MatchesGoldenPng("widgets/crash_report_window.png", mApp.mWidth,
                                                mApp.mHeight, screen.GetBits()));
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
