// The numbered cursors, the built-in hand cursors and the cursor thread that keeps the software
// cursor on the pointer while the main loop is busy.
#include <array>

#include "lark/CursorDrawer.h"
#include "lark/LarkAppBase.h"
#include "lark/graphics/DDInterface.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace Lark {

namespace {

// A 32 x 32 cursor drawn from text: 'X' black, '.' white, anything else transparent.
struct CursorMasks {
  std::array<uint8_t, 128> andMask{};
  std::array<uint8_t, 128> xorMask{};
};

CursorMasks MasksFromRows(const char* const rows[], int count) {
  CursorMasks masks;
  masks.andMask.fill(0xFF);
  for (int y = 0; y < count && y < 32; ++y) {
    for (int x = 0; x < 32 && rows[y][x] != '\0'; ++x) {
      const size_t byte = size_t(y * 4 + x / 8);
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      if (rows[y][x] == 'X') {
        masks.andMask[byte] &= uint8_t(~bit);
      } else if (rows[y][x] == '.') {
        masks.andMask[byte] &= uint8_t(~bit);
        masks.xorMask[byte] |= bit;
      }
    }
  }
  return masks;
}

// A pointing hand; its finger tip is at (11, 4).
const char* const kHandRows[] = {
    "",
    "",
    "",
    "          XX",
    "         X..X",
    "         X..X",
    "         X..X",
    "         X..X",
    "         X..XXX",
    "         X..X..XXX",
    "         X..X..X..XX",
    "         X..X..X..X.X",
    "     XX  X..X..X..X..X",
    "    X..X X..........X",
    "    X...XX..........X",
    "     X...X..........X",
    "      X.............X",
    "      X............X",
    "       X...........X",
    "       X..........X",
    "        X.........X",
    "        X........X",
    "         X.......X",
    "         XXXXXXXXX",
};

// A closed hand that holds what it drags; its grip is at (15, 10).
const char* const kDragRows[] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "            XX XX XX",
    "           X..X..X..XX",
    "           X........X.X",
    "         XXX..........X",
    "        X..X..........X",
    "        X.............X",
    "         X...........X",
    "          X..........X",
    "          X.........X",
    "           X........X",
    "           X........X",
    "           XXXXXXXXXX",
};

platform::SystemCursor SystemCursorOf(int number) {
  switch (number) {
    case CURSOR_IBEAM: return platform::SystemCursor::ibeam;
    case CURSOR_NOT_ALLOWED: return platform::SystemCursor::no;
    case CURSOR_MOVE: return platform::SystemCursor::size_all;
    case CURSOR_SIZE_NESW: return platform::SystemCursor::size_nesw;
    case CURSOR_SIZE_NS: return platform::SystemCursor::size_ns;
    case CURSOR_SIZE_NWSE: return platform::SystemCursor::size_nwse;
    case CURSOR_SIZE_WE: return platform::SystemCursor::size_we;
    case CURSOR_WAIT: return platform::SystemCursor::wait;
    case CURSOR_NONE: return platform::SystemCursor::none;
    default: return platform::SystemCursor::arrow;
  }
}

}  // namespace

void LarkAppBase::CreateBuiltInCursors() {
  const CursorMasks hand = MasksFromRows(kHandRows, int(std::size(kHandRows)));
  mHandCursor =
      platform::MaskCursor::create(hand.andMask.data(), hand.xorMask.data(), 32, 32, 11, 4);
  const CursorMasks drag = MasksFromRows(kDragRows, int(std::size(kDragRows)));
  mDraggingCursor =
      platform::MaskCursor::create(drag.andMask.data(), drag.xorMask.data(), 32, 32, 15, 10);
}

void LarkAppBase::SetCursor(int cursor) {
  mCursorNum = cursor;
  ApplyCursor();
}

void LarkAppBase::UseImageCursors(bool on) {
  mCustomCursorsEnabled = on;
  ApplyCursor();
}

void LarkAppBase::SetCursorImage(int number, Image* image) {
  if (number < 0 || number >= NUM_CURSORS) return;
  SetCursorBitmap(number, std::shared_ptr<BaseCursorDrawer>(new CursorImageDrawer(image)));
}

void LarkAppBase::SetCursorBitmap(int number, const std::shared_ptr<BaseCursorDrawer>& drawer) {
  if (number < 0 || number >= NUM_CURSORS) return;
  mCursorImages[number] = drawer;
  ApplyCursor();
}

void LarkAppBase::ApplyCursor() {
  if (mDDInterface == nullptr) return;
  const int number = mCursorNum;
  if (!mIsHidden && mMouseIn) {
    const bool known = number >= 0 && number < NUM_CURSORS;
    if (known && mCursorImages[number] != nullptr &&
        (mPlayingBack || mCustomCursorsEnabled || number == CURSOR_CUSTOM)) {
      if (mDDInterface->SetCursorDrawer(mCursorImages[number])) mCursorChanged = true;
      platform::set_system_cursor(platform::SystemCursor::none);
      mSysCursor = false;
      return;
    }
    if (mOverrideCursor != 0) {
      platform::set_system_cursor(SystemCursorOf(mOverrideCursor));
    } else if (number == CURSOR_HAND_POINT && mHandCursor != nullptr) {
      platform::set_cursor(mHandCursor.get());
    } else if (number == CURSOR_HAND_DRAG && mDraggingCursor != nullptr) {
      platform::set_cursor(mDraggingCursor.get());
    } else {
      platform::set_system_cursor(SystemCursorOf(number));
    }
  } else {
    platform::set_system_cursor(platform::SystemCursor::arrow);
  }
  if (mDDInterface->SetCursorDrawer(nullptr)) mCursorChanged = true;
  mSysCursor = true;
}

bool LarkAppBase::CursorThreadStep() {
  // The main window is re-made on mode changes under the display lock.
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  DDInterface* display = mDDInterface;
  if (display == nullptr || !mMainWindow) return false;
  int x = mMainWindow->pointer_x();
  int y = mMainWindow->pointer_y();
  mWidgetManager->MapMousePosition(x, y);
  if (x == display->mDrawnCursorX && y == display->mDrawnCursorY) return false;
  const uint32_t sincePresent = platform::millisecond_time() - mPresentEnd;
  if (mPresentCount > 0 && sincePresent > uint32_t(display->mMillisecondsPerFrame + 5) &&
      display->mCursorDrawer != nullptr) {
    display->SetCursorPosition(x, y);
    return false;
  }
  display->mWantedCursorX = x;
  display->mWantedCursorY = y;
  return true;
}

void LarkAppBase::CursorThreadMain() {
  while (!mShutdown) {
    const uint64_t seen = platform::pointer_changes();
    // Real waits: the cursor follows the real pointer whatever clock the loop runs on. While
    // the drawn cursor is behind the pointer the thread looks again 10 ms later; otherwise
    // nothing can change until the pointer does, and it waits for that (the pointer's place
    // changes only as the main thread takes the window system's events).
    if (CursorThreadStep())
      platform::sleep_ms(10);
    else
      platform::wait_for_pointer_change(seen, 250);
  }
  mCursorThreadRunning = false;
}

}  // namespace Lark
