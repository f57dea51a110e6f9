// The numbered cursors and the cursor thread's moves of the software cursor.
#include "lark/AppTestSupport.h"
#include "lark/CursorDrawer.h"
#include "lark/graphics/MemoryImage.h"

namespace {

using lark_test::AppFixture;
using lark_test::TestApp;
using platform::SystemCursor;

// Each test starts with an initialized application whose pointer counts as inside the window, and
// a 4 by 4 image that serves as every cursor image.
class AppCursorTest : public AppFixture {
 protected:
  void SetUp() override {
    mApp.Init();
    // With the pointer outside the window the arrow is shown whatever the number, so the cases
    // below would all read as the arrow.
    mApp.mMouseIn = true;
    mImage.Create(4, 4);
  }
  TestApp mApp;
  Lark::MemoryImage mImage;
};

TEST_F(AppCursorTest, NumbersShowTheirSystemShapes) {
  struct Case {
    int number;
    SystemCursor shape;
  };
  // With no image set, numbers 1 and 2 expect the platform's custom shape, 11 hides the cursor,
  // and 12 and numbers past the table (40 here) fall back to the arrow.
  const Case cases[] = {
      {0, SystemCursor::arrow},     {1, SystemCursor::custom},  {2, SystemCursor::custom},
      {3, SystemCursor::ibeam},     {4, SystemCursor::no},      {5, SystemCursor::size_all},
      {6, SystemCursor::size_nesw}, {7, SystemCursor::size_ns}, {8, SystemCursor::size_nwse},
      {9, SystemCursor::size_we},   {10, SystemCursor::wait},   {11, SystemCursor::none},
      {12, SystemCursor::arrow},    {40, SystemCursor::arrow}};
  for (const Case& c : cases) {
    mApp.SetCursor(c.number);
    EXPECT_EQ(platform::current_cursor(), c.shape) << "cursor " << c.number;
    // No image has been set in this test, so no number may hand the display a software cursor.
    EXPECT_FALSE(mApp.mFake->HasCursor());
  }
}

TEST_F(AppCursorTest, ImagesShowWhenCustomCursorsAreOnAndNumberTwelveAlways) {
  mApp.SetCursorImage(3, &mImage);
  mApp.SetCursorImage(12, &mImage);
  struct Case {
    int number;
    bool custom;
    bool software;
  };
  // Number 3's image is drawn only while image cursors are on, but number 12's is drawn either
  // way; whenever the display draws a software cursor the system cursor must be hidden.
  const Case cases[] = {{3, false, false}, {3, true, true}, {12, false, true}, {12, true, true}};
  for (const Case& c : cases) {
    mApp.UseImageCursors(c.custom);
    mApp.SetCursor(c.number);
    EXPECT_EQ(mApp.mFake->HasCursor(), c.software) << c.number << " custom " << c.custom;
    EXPECT_EQ(platform::current_cursor() == SystemCursor::none, c.software);
  }
  // Leaving the window shows the arrow whatever the number.
  mApp.mMouseIn = false;
  mApp.ApplyCursor();
  EXPECT_EQ(platform::current_cursor(), SystemCursor::arrow);
  EXPECT_FALSE(mApp.mFake->HasCursor());
  // Switching from the software image back to the arrow must leave the changed flag set.
  EXPECT_TRUE(mApp.mCursorChanged);
}

TEST_F(AppCursorTest, NumbersOutsideTheTableTakeNoImage) {
  mApp.UseImageCursors(true);
  // -1 lies below the table and 13 and 100 above it; neither the image setter nor the drawer
  // setter may store anything for them, so every slot stays empty.
  for (int number : {-1, 13, 100}) {
    mApp.SetCursorImage(number, &mImage);
    mApp.SetCursorBitmap(
        number, std::shared_ptr<Lark::BaseCursorDrawer>(new Lark::CursorImageDrawer(&mImage)));
  }
  for (const auto& drawer : mApp.mCursorImages) EXPECT_EQ(drawer, nullptr);
}

TEST_F(AppCursorTest, CursorThreadMovesAtOnceOnlyWhenTheLoopHasNotPresentedForAFrame) {
  mApp.UseImageCursors(true);
  mApp.SetCursorImage(0, &mImage);
  mApp.SetCursor(0);
  ASSERT_TRUE(mApp.mFake->HasCursor());
  // The wanted and drawn positions are read through the fake's base interface.
  Lark::DDInterface& display = *mApp.mFake;  // 60 Hz: 16 ms a frame
  struct Case {
    int presents;
    uint32_t sincePresent;
    bool movedAtOnce;
  };
  // With no present yet, the cursor thread never moves on its own, even 100 ms on. After one
  // present, 21 ms is not enough and the move waits for the loop, while 22 ms counts as a missed
  // frame and the thread draws the cursor at once.
  const Case cases[] = {{0, 100, false}, {1, 21, false}, {1, 22, true}};
  int x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presents << " presents, " << c.sincePresent << " ms");
    // x changes every case, so a drawn position equal to x can only come from this step.
    ++x;
    mApp.mPresentCount = c.presents;
    // The last present is stamped at the fake clock's time and the clock is then moved on by the
    // case's gap, so the thread sees exactly sincePresent milliseconds since it.
    mApp.mPresentEnd = platform::millisecond_time();
    mClock.advance_ms(c.sincePresent);
    const int redraws = mApp.mFake->mRedraws;
    mApp.mMainWindow->note_pointer(x, 20, true);
    mApp.CursorThreadStep();
    // The wanted position always follows the pointer; only the drawn one depends on the case.
    EXPECT_EQ(display.mWantedCursorX, x);
    EXPECT_EQ(display.mDrawnCursorX == x, c.movedAtOnce);
    // A move at once presents through the display itself, not through the loop's redraw.
    EXPECT_EQ(mApp.mFake->mRedraws, redraws);
  }
}

}  // namespace
