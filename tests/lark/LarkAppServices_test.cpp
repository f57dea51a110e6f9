// The application's services: dialogs by id, message boxes, links, the string table, shared
// images, the data folders and the crash text.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lark/AppFolders.h"
#include "lark/app_fixture.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/Dialog.h"
#include "platform/Clipboard.h"
#include "platform/Links.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;

// Fixture for the service tests: each test gets an initialised 800 x 600 app whose link launcher
// is replaced, so no browser is started and every address handed to it is recorded.
class AppServicesTest : public AppFixture {
 protected:
  void SetUp() override {
    mApp.mWidth = 800;
    mApp.mHeight = 600;
    mApp.Init();
    // The launcher records the address in mOpened and reports success from mLaunchWorks, which a
    // test sets to false to play a browser that does not start.
    platform::set_link_launcher([this](const std::string& url) {
      mOpened.push_back(url);
      return mLaunchWorks;
    });
  }
  // Clearing the launcher stops the lambda, which captures this, from outliving the fixture.
  void TearDown() override { platform::set_link_launcher(nullptr); }

  TestApp mApp;
  std::vector<std::string> mOpened;
  bool mLaunchWorks = true;
};

TEST_F(AppServicesTest, DialogOfNoWidthIsPlacedAndAReusedIdReplacesTheOldDialog) {
  bool firstDeleted = false;
  // Tracked sets the flag it was given when destroyed, so the test can see exactly when the
  // replaced dialog is deleted.
  struct Tracked : Lark::Dialog {
    Tracked(int id, bool* deleted)
        : Dialog(nullptr, nullptr, id, true, L"Head", L"Lines", L"", BUTTONS_OK_CANCEL),
          mDeleted(deleted) {}
    ~Tracked() override { *mDeleted = true; }
    bool* mDeleted;
  };
  auto* first = new Tracked(7, &firstDeleted);
  mApp.AttachDialog(7, first);
  // The dialog was built with no width, so attaching it gives it 400 pixels and places it; 200 is
  // (800 - 400) / 2, which centres it across the 800-pixel app.
  EXPECT_EQ(first->mX, 200);
  EXPECT_EQ(first->mY, 120);
  EXPECT_EQ(first->mWidth, 400);
  EXPECT_EQ(mApp.mWidgetManager->mModalWidget, first);

  // Showing a dialog under the id already in use takes the old one's place, so the app still holds
  // one dialog for id 7.
  Lark::Dialog* second = mApp.ShowDialog(7, false, L"Again", L"", L"", 1);
  EXPECT_EQ(mApp.FindDialog(7), second);
  EXPECT_EQ(mApp.DialogCount(), 1);
  // The old one left the tree and its modal place at once and is deleted at the safe point.
  EXPECT_NE(mApp.mWidgetManager->mModalWidget, first);
  EXPECT_FALSE(firstDeleted);
  // Deletion waits for this call; before it the old dialog object must still exist.
  mApp.ProcessSafeDeleteList();
  EXPECT_TRUE(firstDeleted);

  // CloseDialog returns true only while a dialog with that id exists, so the second call fails.
  EXPECT_TRUE(mApp.CloseDialog(7));
  EXPECT_FALSE(mApp.CloseDialog(7));
  EXPECT_EQ(mApp.FindDialog(7), nullptr);
  // The closed dialog is also only queued, so the list is flushed before the fixture goes away.
  mApp.ProcessSafeDeleteList();
}

TEST_F(AppServicesTest, DialogButtonsReportToTheApplicationWithOffsetIds) {
  struct Listening : TestApp {
    void OnButtonPress(int id) override { mPressed.push_back(id); }
    std::vector<int> mPressed;
  };
  Listening app;
  // ID_YES reaches OnButtonPress as 2000 plus the dialog id and ID_NO as 3000 plus it, so id 5
  // gives 2005 and 3005; button 42 is not passed on at all.
  app.OnDialogButtonPress(5, Lark::Dialog::ID_YES);
  app.OnDialogButtonPress(5, Lark::Dialog::ID_NO);
  app.OnDialogButtonPress(5, 42);
  EXPECT_EQ(app.mPressed, (std::vector<int>{2005, 3005}));
}

TEST_F(AppServicesTest, LinksOpenOnlyWebAddressesAndOnlyOnce) {
  struct Case {
    const char* url;
    bool opens;
  };
  // Only http or https addresses with something after the scheme are opened; letter case in the
  // scheme does not matter, while spaces, a newline, DEL, a leading option word or any other
  // scheme mean refusal.
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"HTTP://example.org", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--help", false},
      {"https://example.org/\x7f", false},
      {"--new-window https://example.org", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    mOpened.clear();
    // A pending link blocks the next one, so each case starts with none pending.
    mApp.mLinkPending = false;
    EXPECT_EQ(mApp.OpenLink(c.url), c.opens);
    EXPECT_EQ(mOpened.size(), c.opens ? 1u : 0u);
    EXPECT_EQ(mApp.mLinkPending, c.opens);
  }
  // The same address while it is pending opens once.
  mOpened.clear();
  mApp.mLinkPending = false;
  EXPECT_TRUE(mApp.OpenLink("https://example.org/x"));
  // The second call still reports success, but the launcher is not called again while the first is
  // pending.
  EXPECT_TRUE(mApp.OpenLink("https://example.org/x"));
  EXPECT_EQ(mOpened.size(), 1u);
  // A browser that does not start is a failure at once.
  mLaunchWorks = false;
  mApp.mLinkPending = false;
  EXPECT_FALSE(mApp.OpenLink("https://example.org/y"));
  // A failed launch leaves nothing pending, so a later link can still be tried.
  EXPECT_FALSE(mApp.mLinkPending);
}

TEST_F(AppServicesTest, PendingLinkIsDecidedByTheTimerAndByDeactivation) {
  struct Case {
    bool active;
    uint32_t wait;
    bool opened;
    bool failed;
  };
  // The app waits in 100 ms steps: an inactive app after 13001 ms reports the link opened, an
  // active one after 17001 ms reports a failure, and an active one after 9000 ms has decided
  // neither yet.
  const Case cases[] = {{false, 8001 + 5000, true, false},
                        {true, 12001 + 5000, false, true},
                        {true, 9000, false, false}};
  for (const Case& c : cases) {
    struct Watching : TestApp {
      void OnLinkOpened(const std::string& url) override {
        mOpenedLinks++;
        TestApp::OnLinkOpened(url);
      }
      void OnLinkOpenFailed(const std::string& url) override {
        mFailedLinks++;
        TestApp::OnLinkOpenFailed(url);
      }
      int mOpenedLinks = 0;
      int mFailedLinks = 0;
    };
    Watching app;
    app.Init();
    app.mRunning = true;
    app.OpenLink("https://example.org/", true);
    app.mResumeTick = platform::tick_count();
    app.mActive = c.active;
    // The timer keeps ticking while the wait passes.
    for (uint32_t t = 0; t < c.wait; t += 100) {
      mClock.advance_ms(100);
      app.WindowProc(app.mMainWindow.get(), platform::WM_TIMER, 100, 0);
      app.ReplayDeferredMessages(false);
    }
    EXPECT_EQ(app.mOpenedLinks, c.opened ? 1 : 0);
    EXPECT_EQ(app.mFailedLinks, c.failed ? 1 : 0);
    // Shut down after the link when it opened.
    EXPECT_EQ(app.mShutdown.load(), c.opened);
  }
}

TEST_F(AppServicesTest, ScreenSaverModeTurnsEveryMessageBoxIntoALogLine) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The screen-saver log file is looked for in mData, so the working directory is moved there
  // while the boxes are raised and restored before the checks.
  std::filesystem::current_path(mData.path());
  mApp.mScreenSaverMode = true;
  platform::headless_message_box().clear();
  // In screen-saver mode each box returns 1 at once and writes a log line that starts with its
  // text, and no box is shown.
  EXPECT_EQ(mApp.MessageBoxNarrow("first", "caption", 4), 1);
  mApp.ErrorBox("second");
  EXPECT_EQ(mApp.MessageBoxWide(L"third", L"caption", 0), 1);
  std::filesystem::current_path(previous);
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
  std::ifstream in(mData.file("ScrError.txt"));
  std::string line;
  std::vector<std::string> words;
  while (std::getline(in, line)) words.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(words, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(AppServicesTest, MessageBoxesCarryTheirTypeAndAnswer) {
  platform::headless_message_box().clear();
  platform::headless_message_box().set_answer(platform::MessageAnswer::no);
  // Flag 4 gives a yes/no box, and the preset answer no comes back as 7.
  EXPECT_EQ(mApp.MessageBoxNarrow("Save?", "Question", 4 | 0x20), 7);
  // nullopt removes the preset answer before the error box is raised.
  platform::headless_message_box().set_answer(std::nullopt);
  mApp.ErrorBox("broken");
  const auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].buttons, platform::MessageButtons::yes_no);
  EXPECT_EQ(requests[1].caption, "FATAL ERROR");
  EXPECT_EQ(requests[1].icon, platform::MessageIcon::stop);
  // After shutdown error boxes show nothing.
  mApp.Shutdown();
  mApp.ErrorBox("late");
  EXPECT_EQ(platform::headless_message_box().requests().size(), 2u);
}

TEST_F(AppServicesTest, StringTableKeepsTheFirstTextAndClipboardRoundTrips) {
  EXPECT_EQ(mApp.GetString("DIALOG_BUTTON_OK", L"x"), L"OK");
  // SetString does not overwrite a key that already has text, so the first text stays.
  mApp.SetString("DIALOG_BUTTON_OK", L"Fine");
  EXPECT_EQ(mApp.GetString("DIALOG_BUTTON_OK", L"x"), L"OK");
  EXPECT_EQ(mApp.GetString("MISSING", L"default"), L"default");
  // Multi-byte UTF-8 text must come back byte for byte.
  mApp.CopyToClipboard("gr\xC3\xBC\xC3\x9F \xF0\x9F\x8C\xB8");
  EXPECT_EQ(mApp.GetClipboardText(), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x8C\xB8");
  // During playback CopyToClipboard leaves the system clipboard unchanged.
  mApp.mPlayingBack = true;
  mApp.CopyToClipboard("replayed");
  EXPECT_EQ(platform::clipboard_text(), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x8C\xB8");
}

// A copy holds the drawn picture (whole, or the part under a rectangle), the cell grid and its
// own copy of the animation information.
TEST_F(AppServicesTest, CopyImageDrawsThePictureAndTakesOverGridAndAnimation) {
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  Lark::MemoryImage source(&mApp);
  source.Create(4, 2);
  // Pixel i takes colour (i % 4 + i / 4) % 4, so the second row is the first shifted by one: i = 4
  // gives index 1, green.
  for (int i = 0; i < 8; ++i) source.GetBits()[i] = colours[(i % 4 + i / 4) % 4];
  source.MarkBitsChanged();
  source.mNumCols = 2;
  source.mAnimInfo = std::make_unique<Lark::AnimInfo>();
  source.mAnimInfo->mKind = Lark::AnimInfo::kLoop;
  source.mAnimInfo->mFrameMap = {1, 0};

  const struct {
    const char* name;
    Lark::Rect rect;
  } cases[] = {{"whole", {0, 0, 4, 2}}, {"part", {1, 1, 3, 1}}, {"beyond", {2, 0, 4, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool whole = std::string(c.name) == "whole";
    std::unique_ptr<Lark::DDImage> copy(whole ? mApp.CopyImage(&source)
                                              : mApp.CopyImage(&source, c.rect));
    ASSERT_EQ(copy->GetWidth(), c.rect.mWidth);
    ASSERT_EQ(copy->GetHeight(), c.rect.mHeight);
    const uint32_t* bits = copy->GetBits();
    for (int y = 0; y < c.rect.mHeight; ++y)
      for (int x = 0; x < c.rect.mWidth; ++x) {
        const int sx = x + c.rect.mX, sy = y + c.rect.mY;
        // Pixels taken from outside the source are expected to be 0.
        const uint32_t want = sx < 4 ? source.GetBits()[sy * 4 + sx] : 0;
        // Only the three lowest bytes are compared, each within one step; the top byte is not
        // checked.
        for (int shift : {0, 8, 16})  // the software blit may round a channel down by one
          EXPECT_NEAR(int(bits[y * c.rect.mWidth + x] >> shift & 0xFF), int(want >> shift & 0xFF),
                      1)
              << x << "," << y;
      }
    EXPECT_EQ(copy->mNumRows, 1);
    EXPECT_EQ(copy->mNumCols, 2);
    ASSERT_NE(copy->mAnimInfo, nullptr);
    // The copy owns a separate AnimInfo with the same contents, so freeing either image leaves the
    // other's intact.
    EXPECT_NE(copy->mAnimInfo.get(), source.mAnimInfo.get());
    EXPECT_EQ(copy->mAnimInfo->mKind, Lark::AnimInfo::kLoop);
    EXPECT_EQ(copy->mAnimInfo->mFrameMap, (std::vector<int>{1, 0}));
  }
}

TEST_F(AppServicesTest, SharedImagesIgnoreLetterCaseAndGoAtTheNextUpdate) {
  bool created = false;
  // Name and variant are matched without regard to letter case, so the second acquire finds the
  // first image and reports nothing created.
  Lark::SharedImageHandle a = mApp.AcquireSharedImage("!Blank", "V", &created);
  EXPECT_TRUE(created);
  Lark::SharedImageHandle b = mApp.AcquireSharedImage("!blank", "v", &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(a.GetImage(), b.GetImage());
  a.Release();
  b.Release();
  // Releasing every handle does not remove the entry at once; UpdateFrames clears it.
  EXPECT_EQ(mApp.mSharedImageMap.size(), 1u);
  mApp.UpdateFrames();
  EXPECT_TRUE(mApp.mSharedImageMap.empty());
}

TEST_F(AppServicesTest, DataFoldersLieUnderTheUsersDataFolder) {
  const std::string base = mData.path().string();
  struct Case {
    const char* sub;
    bool accepted;
    std::string folder;
  };
  // Backslashes become slashes, a trailing slash is added and the folder is created under mData; a
  // path that climbs out with "..", or is absolute, is refused.
  const Case cases[] = {
      {"Kestrova17/Petalis2", true, base + "/Kestrova17/Petalis2/"},
      {"Kestrova17\\Petalis2\\", true, base + "/Kestrova17/Petalis2/"},
      {"a/../../b", false, ""},
      {"..", false, ""},
      {"/etc", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(Lark::SetAppDataFolder(c.sub), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(Lark::GetAppDataFolder(), c.folder);
    EXPECT_TRUE(std::filesystem::is_directory(c.folder));
  }
  mApp.SetUserDataSubPath("Publisher/Game");
  EXPECT_EQ(mApp.GetUserDataFolder(), base + "/Publisher/Game/");
  // A refused sub-path keeps the previous user data folder.
  mApp.SetUserDataSubPath("../escape");
  EXPECT_EQ(mApp.GetUserDataFolder(), base + "/Publisher/Game/");
  // Init placed the demo file in the application's folder.
  EXPECT_EQ(mApp.mDemoFileName, base + "/LarkTests/" + mApp.mProdName + "/larkapp.dmo");
}

TEST_F(AppServicesTest, CrashTextNamesProductVersionLoadTimeAndMode) {
  mApp.mProdName = "Petalis2";
  mApp.mProductVersion = "1.003";
  mApp.mStartTick = platform::tick_count();
  mApp.mPrimaryThreadId = 0xBEEF;
  // The clock moves on 3725 seconds, which the crash text shows as 01:02:05.
  mClock.advance_ms((3600 + 2 * 60 + 5) * 1000);
  // Lines end in CRLF, and the thread id is printed as upper-case hex without a prefix.
  EXPECT_EQ(mApp.BuildCrashText(),
            "Product: Petalis2\r\nVersion: 1.003\r\nTime Loaded: 01:02:05\r\nFullscreen: "
            "No\r\nPrimary ThreadId: BEEF\r\n");
}

}  // namespace
