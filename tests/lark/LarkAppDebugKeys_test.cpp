// The developer keys that write files or show boxes: screenshots, the image dump, the video
// statistics and the 3-D switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lark/AppFolders.h"
#include "lark/LarkAppBase.h"
#include "lark/app_fixture.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "lark/widgets/Widget.h"
#include "platform/MemoryDisplay.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

namespace Lark {
namespace {

namespace fs = std::filesystem;
using platform::VK_SHIFT;

// The Windows virtual-key codes for F8 and F11, passed as the wParam of the key messages.
constexpr int kKeyF8 = 0x77;
constexpr int kKeyF11 = 0x7A;

// A widget painted in one colour.
class FillWidget : public Widget {
 public:
  explicit FillWidget(const Color& color) : mColor(color) {}
  // Fills the widget's whole area, so once the widget covers the window, every window pixel shows
  // mColor.
  void Draw(Graphics* g) override {
    g->SetColor(mColor);
    g->FillRect(0, 0, mWidth, mHeight);
  }
  Color mColor;
};

// Reads the whole file in binary mode, so the comparison sees its exact bytes.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points the config folder at a temporary folder, sets the fake desktop size, initialises the app
// with debug keys on, and covers the window with the fill widget.
class DebugKeyFiles : public lark_test::AppFixture {
 protected:
  DebugKeyFiles() : mFill(Color(200, 40, 10)) {
    platform::set_config_folder(mConfig.path().string());
    // The desktop the primary surface stands for covers the work area, so the whole window is
    // on it.
    platform::dd::hooks().desktop_width = 1600;
    platform::dd::hooks().desktop_height = 1000;
    mApp.Init();
    mApp.mDebugKeysEnabled = true;
    // The widget is sized from mWidth and mHeight once Init has run.
    mFill.Resize(0, 0, mApp.mWidth, mApp.mHeight);
    mApp.mWidgetManager->AddWidget(&mFill);
    mDataFolder = GetAppDataFolder();
  }
  // The widget is removed here because the destructor body runs before mFill and mApp are
  // destroyed, so the widget manager never keeps a pointer to a destroyed widget.
  ~DebugKeyFiles() override {
    mApp.mWidgetManager->RemoveWidget(&mFill);
    platform::set_config_folder("");
  }
  // Held keys go down first and come up last, around the key's own down and up. The replay then
  // handles whatever WindowProc deferred, so the key's effect is finished when Press returns.
  void Press(int key, std::initializer_list<int> held = {}) {
    platform::Window* w = mApp.mMainWindow.get();
    for (int k : held) mApp.WindowProc(w, platform::WM_KEYDOWN, uintptr_t(k), 1);
    mApp.WindowProc(w, platform::WM_KEYDOWN, uintptr_t(key), 1);
    mApp.WindowProc(w, platform::WM_KEYUP, uintptr_t(key), 1);
    for (int k : held) mApp.WindowProc(w, platform::WM_KEYUP, uintptr_t(k), 1);
    mApp.ReplayDeferredMessages(false);
  }

  testing_support::TempDir mConfig;
  lark_test::TestApp mApp;
  FillWidget mFill;
  std::string mDataFolder;
};

TEST_F(DebugKeyFiles, ScreenshotsTakeTheNumberAfterTheLargest) {
  const fs::path folder = fs::path(mDataFolder) / "_screenshots";
  // Only "imageN.png" names count: with image1 and image7 present, the shot becomes image8, while
  // "notes.png" and "image3.txt" are ignored and the old files are left alone.
  fs::create_directories(folder);
  for (const char* name : {"image1.png", "image7.png", "notes.png", "image3.txt"})
    std::ofstream(folder / name) << "old";
  // Drawing first puts the fill on the screen before the shot is taken.
  mApp.DrawDirtyStuff();
  Press(kKeyF11);
  ASSERT_TRUE(fs::exists(folder / "image8.png"));
  EXPECT_EQ(ReadText(folder / "image7.png"), "old");
  const std::unique_ptr<ImageLib::Image> shot =
      ImageLib::GetPNGImage((folder / "image8.png").string());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->mWidth, mApp.mWidth);
  EXPECT_EQ(shot->mHeight, mApp.mHeight);
  // The screen's pixels (a 16-bit screen keeps 5 or 6 bits of each channel).
  const uint32_t pixel = shot->Row(10)[10];
  EXPECT_NEAR(int((pixel >> 16) & 0xFF), 200, 8);
  EXPECT_NEAR(int((pixel >> 8) & 0xFF), 40, 8);
  EXPECT_NEAR(int(pixel & 0xFF), 10, 8);

  // Without a display the widgets draw into a picture of their own, in full colour.
  DDInterface* display = mApp.mDDInterface;
  // The display is restored right after the key press, so the fixture's later work still finds it.
  mApp.mDDInterface = nullptr;
  Press(kKeyF11);
  mApp.mDDInterface = display;
  const auto drawn = ImageLib::GetPNGImage((folder / "image9.png").string());
  ASSERT_NE(drawn, nullptr);
  // 0xFFC8280A is opaque with red 0xC8 (200), green 0x28 (40) and blue 0x0A (10): the widget's
  // exact colour, with no 16-bit loss.
  EXPECT_EQ(drawn->Row(10)[10], 0xFFC8280Au);
}

// F11 keeps what the player sees on the software path: the window's part of the presented
// primary surface, every pixel opaque, the statistics overlay (drawn just before the frame is
// presented) included.
TEST_F(DebugKeyFiles, TheScreenshotHoldsThePresentedFrameWithItsOverlay) {
  mApp.mShowInfoOverlay = true;
  mApp.DrawDirtyStuff();
  // The fake DirectDraw's last presented frame. It must have the window's size for a
  // pixel-by-pixel comparison.
  const platform::dd::Frame shown = mApp.mDDInterface->mDirectDraw7->shown_frame();
  ASSERT_EQ(shown.width, mApp.mWidth);
  ASSERT_EQ(shown.height, mApp.mHeight);
  Press(kKeyF11);
  const auto shot =
      ImageLib::GetPNGImage((fs::path(mDataFolder) / "_screenshots" / "image1.png").string());
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->mWidth, shown.width);
  ASSERT_EQ(shot->mHeight, shown.height);
  // The fill widget's colour, far from the overlay.
  const uint32_t fill = shot->Row(shown.height - 10)[shown.width - 10];
  int different = 0;
  int notFill = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      // Every pixel of the shot must equal the presented frame, and some pixels must differ from
      // the fill, those being the overlay's text.
      if (shot->Row(y)[x] != shown.argb_at(x, y)) ++different;
      if (shot->Row(y)[x] != fill) ++notFill;
    }
  }
  EXPECT_EQ(different, 0);
  EXPECT_EQ(fill >> 24, 0xFFu);
  EXPECT_GT(notFill, 0) << "the overlay's text is in the picture";
}

TEST_F(DebugKeyFiles, TheImageDumpListsEveryImageLargestFirst) {
  MemoryImage small(&mApp);
  small.Create(4, 2);
  small.Clear();
  MemoryImage large(&mApp);
  large.Create(40, 30);
  uint32_t* bits = large.GetBits();
  // The large image is filled with opaque green, so its thumbnail should come out mostly green.
  for (int i = 0; i < 40 * 30; ++i) bits[i] = 0xFF00FF00;
  // The pixels were written directly, so the image is told its bits have changed.
  large.MarkBitsChanged();

  const fs::path folder = fs::path(mDataFolder) / "_dump";
  // Whatever stood in the folder goes; a link inside goes without its target.
  fs::create_directories(folder / "old");
  // The link's target lives in the fixture's data folder, outside the dump folder.
  const fs::path target = fs::path(mData.path()) / "keep.txt";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, folder / "link");

  Press(kKeyF11, {VK_SHIFT});
  EXPECT_FALSE(fs::exists(folder / "old"));
  EXPECT_FALSE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(ReadText(target), "kept");

  const std::string html = ReadText(folder / "imagelist.html");
  EXPECT_EQ(html.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u) << html;
  EXPECT_NE(html.find("Total Image Allocation: "), std::string::npos);
  EXPECT_NE(html.find("<TD>Totals</TD>"), std::string::npos);
  EXPECT_NE(html.find("</TABLE></CENTER></BODY></HTML>"), std::string::npos);
  // The 40 x 30 image (4,800 bytes of pixels) comes before the 4 x 2 one.
  const size_t largeRow = html.find("40 x 30<BR>");
  const size_t smallRow = html.find("4 x 2<BR>");
  ASSERT_NE(largeRow, std::string::npos) << html;
  ASSERT_NE(smallRow, std::string::npos) << html;
  EXPECT_LT(largeRow, smallRow);
  // 40 × 30 pixels at 4 bytes each is 4,800 bytes, shown with a thousands comma.
  EXPECT_NE(html.find("<TD>mBits<BR>4,800</TD>"), std::string::npos) << html;

  // Each image as PNG and a 64 x 64 JPEG thumbnail, numbered in the table's order.
  const auto imageName = [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "img%04d.png", i);
    return std::string(name);
  };
  int index = -1;
  // The files are walked until the first missing number. The index of the 40 × 30 image also names
  // its thumbnail.
  for (int i = 0; fs::exists(folder / imageName(i)); ++i) {
    const auto image = ImageLib::GetPNGImage((folder / imageName(i)).string());
    ASSERT_NE(image, nullptr);
    if (image->mWidth == 40 && image->mHeight == 30) index = i;
  }
  ASSERT_GE(index, 0);
  char thumbName[32];
  std::snprintf(thumbName, sizeof thumbName, "thumb%04d.jpg", index);
  const auto thumb = ImageLib::GetJPEGImage((folder / thumbName).string());
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->mWidth, 64);
  EXPECT_EQ(thumb->mHeight, 64);
  // JPEG is lossy, so the thumbnail's centre pixel is checked against bounds rather than an exact
  // green.
  const uint32_t green = thumb->Row(32)[32];
  EXPECT_GT((green >> 8) & 0xFF, 200u);
  EXPECT_LT((green >> 16) & 0xFF, 50u);
}

TEST_F(DebugKeyFiles, AFileWhereTheDumpFolderBelongsMakesTheDumpGiveUp) {
  const fs::path blocker = fs::path(mDataFolder) / "_dump";
  // A plain file named "_dump" stands where the folder must go.
  std::ofstream(blocker) << "player's file";
  const uint32_t before = platform::tick_count();
  Press(kKeyF11, {VK_SHIFT});
  // Ten attempts, 100 ms apart, then nothing more.
  EXPECT_EQ(platform::tick_count() - before, 900u);
  EXPECT_TRUE(fs::is_regular_file(blocker));
  EXPECT_EQ(ReadText(blocker), "player's file");
}

TEST_F(DebugKeyFiles, F8ShowsTheVideoStatisticsAndShiftF8SwitchesTheMode) {
  platform::headless_message_box().clear();
  Press(kKeyF8);
  auto requests = platform::headless_message_box().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].caption, "Video Stats");
  // rfind from position 0 checks that the box text begins with these lines.
  EXPECT_EQ(requests[0].text.rfind("3D-Mode is Off (3D is Recommended on this system)\r\n"
                                   "VSyncUpdates is ",
                                   0),
            0u)
      << requests[0].text;
  for (const char* line :
       {"Num Images: ", "Num Sounds: ", "Texture Memory: 0 KB\r\n", "Usage memmory:\n",
        "A8R8G8B8: 0 - 0 KB\r\n", "Palette8: 0 - 0 KB\r\n", "Texture UnPacked Memory: 0 KB\r\n"})
    EXPECT_NE(requests[0].text.find(line), std::string::npos) << line;

  platform::headless_message_box().clear();
  Press(kKeyF8, {VK_SHIFT});
  requests = platform::headless_message_box().requests();
  // Only the last box shown after Shift+F8 is checked.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().caption, "Mode Switch");
  EXPECT_EQ(requests.back().text.rfind("3D-Mode: ", 0), 0u);
}

}  // namespace
}  // namespace Lark
