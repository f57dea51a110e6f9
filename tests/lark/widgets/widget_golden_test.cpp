/*
 * Draws standard widgets through the manager's screen draw into a memory image and compares the
 * pixels with stored PNG pictures. Each test builds widgets, adds them to the manager and
 * sometimes holds a pointer button down to get the pressed look. Matches then fills the screen
 * grey, sizes the manager, invalidates everything, draws and compares. Buttons held for a picture
 * are released after the comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/ButtonWidget.h"
#include "lark/widgets/Dialog.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/ScrollbarWidget.h"
#include "lark/widgets/Slider.h"
#include "lark/widgets/WidgetFont.h"
#include "support/lark/PngImage.h"
#include "support/lark/widgets/WidgetTestSupport.h"

namespace Lark {
namespace {

using testing::ManagerFixture;

// The standard widgets drawn in their default looks with the default fonts, each through the
// manager's screen draw into its own picture.
class WidgetPictures : public ::testing::Test, public ManagerFixture {
 protected:
  // Detaches every widget before the fixture's members are destroyed.
  void TearDown() override { manager.RemoveAllWidgets(false, false); }

  // Draws the widgets already added over a grey screen of the given size and compares it.
  ::testing::AssertionResult Matches(const std::string& name, int width, int height) {
    // Filling the whole image first gives any pixel no widget covers a known value in the
    // comparison.
    std::vector<uint32_t> grey(size_t(width * height), 0xFF606870);
    screen.SetBits(grey.data(), width, height);
    manager.mScreenImage = &screen;
    manager.mWidth = width;
    manager.mHeight = height;
    // Invalidating everything makes every added widget draw, including widgets already drawn
    // earlier.
    manager.InvalidateAll();
    manager.DrawScreen();
    return testing_support::MatchesGoldenPng("widgets/" + name, width, height, screen.GetBits());
  }

  MemoryImage screen{&app};
  ButtonListener listener;
};

TEST_F(WidgetPictures, PlainButton) {
  ButtonWidget* button = Own<ButtonWidget>(1, &listener);
  button->mLabel = L"Play";
  button->Resize(4, 4, 72, 24);
  ButtonWidget* pressed = Own<ButtonWidget>(2, &listener);
  pressed->mLabel = L"Pressed";
  pressed->Resize(4, 32, 72, 24);
  manager.AddWidget(button);
  manager.AddWidget(pressed);
  // (20,40) lies inside the second button, at 4..76 by 32..56, so it is drawn held down.
  manager.MouseDown(20, 40, 1);
  EXPECT_TRUE(Matches("plain_button.png", 80, 60));
  manager.MouseUp(20, 40, 1);
}

TEST_F(WidgetPictures, Dialog) {
  // Null images give the default look. The listener is cleared so that no one is told of button
  // presses.
  Dialog* dialog = Own<Dialog>(nullptr, nullptr, 1, false, L"Quit?", L"The board stays as it is.",
                               L"", Dialog::BUTTONS_OK_CANCEL);
  dialog->mDialogListener = nullptr;
  dialog->Resize(0, 0, 240, dialog->NeededHeight(240) + 24);
  manager.AddWidget(dialog);
  EXPECT_TRUE(Matches("dialog.png", 240, dialog->mHeight));
}

// A square image with a 4-pixel border of one colour around another, for nine-patch frames.
void FramedImage(MemoryImage& image, int size, uint32_t border, uint32_t inside) {
  std::vector<uint32_t> bits(size_t(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool edge = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
      bits[size_t(y * size + x)] = edge ? border : inside + uint32_t((x + y) % 3) * 0x080808;
    }
  }
  image.SetBits(bits.data(), size, size);
}

TEST_F(WidgetPictures, DialogFromImages) {
  MemoryImage frame(&app), buttonFace(&app);
  FramedImage(frame, 24, 0xFFC0A040, 0xFF304050);
  FramedImage(buttonFace, 12, 0xFF202020, 0xFF90B0D0);
  Dialog* dialog =
      Own<Dialog>(&frame, &buttonFace, 1, false, L"Level done", L"", L"", Dialog::BUTTONS_YES_NO);
  dialog->mDialogListener = nullptr;
  dialog->mButtonHeight = 24;
  dialog->Resize(0, 0, 200, dialog->NeededHeight(200));
  manager.AddWidget(dialog);
  // The second button held down: its face and label move by the pressed offset.
  const Rect no = dialog->mNoButton->GetRect();
  // The press lands 5 pixels inside the second button's own rectangle.
  manager.MouseDown(no.mX + 5, no.mY + 5, 1);
  EXPECT_TRUE(Matches("dialog_images.png", 200, dialog->mHeight));
  manager.MouseUp(no.mX + 5, no.mY + 5, 1);
}

TEST_F(WidgetPictures, EditFieldWithASelection) {
  EditWidget* edit = Own<EditWidget>(1, nullptr);
  edit->Resize(4, 4, 140, 22);
  manager.AddWidget(edit);
  // Includes a letter outside ASCII. With focus, cursor 2 and anchor 6 select the characters
  // between them.
  edit->SetText(L"Petalis \u0416", true);
  manager.SetFocus(edit);
  edit->mCursor = 2;
  edit->mAnchor = 6;
  EXPECT_TRUE(Matches("edit_selection.png", 148, 30));
}

TEST_F(WidgetPictures, ListWithItsScrollBar) {
  // The font is held until the end of the test because the list draws with it during Matches.
  std::unique_ptr<Font> font(MakeWidgetFont(&app, 10, 0));
  ListWidget* list = Own<ListWidget>(1, font.get(), nullptr);
  ScrollbarWidget* bar = Own<ScrollbarWidget>(2, list);
  list->mScrollbar = bar;
  list->Resize(4, 4, 100, 72);
  bar->SetBarRect(104, 4, 16, 72);
  for (const wchar_t* line : {L"Daisy", L"Tulip", L"Rose", L"Iris", L"Lily", L"Poppy", L"Aster"}) {
    list->InsertLine(line, true);
  }
  list->SelectLine(1);
  list->mHiliteIdx = 3;
  // Scrolls the list one line down through the bar, which is the list's listener.
  bar->SetScrollValue(1);
  manager.AddWidget(list);
  manager.AddWidget(bar);
  EXPECT_TRUE(Matches("list_scrollbar.png", 124, 80));
}

TEST_F(WidgetPictures, Slider) {
  // A track of three 6-pixel cells (dark caps, a lighter middle) and a 10 by 16 thumb.
  MemoryImage track(&app), thumb(&app);
  std::vector<uint32_t> trackBits(18 * 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 18; ++x) {
      trackBits[size_t(y * 18 + x)] =
          x < 6 || x >= 12 ? 0xFF203040 : (y % 2 ? 0xFF8090A0 : 0xFF708090);
    }
  }
  track.SetBits(trackBits.data(), 18, 6);
  std::vector<uint32_t> thumbBits(10 * 16, 0xFFE0C040);
  for (int y = 0; y < 16; ++y)
    thumbBits[size_t(y * 10)] = thumbBits[size_t(y * 10 + 9)] = 0xFF000000;
  thumb.SetBits(thumbBits.data(), 10, 16);
  Slider* slider = Own<Slider>(&track, &thumb, 1, nullptr);
  slider->Resize(4, 4, 100, 20);
  slider->SetValue(0.3);
  manager.AddWidget(slider);
  EXPECT_TRUE(Matches("slider.png", 108, 28));
}

}  // namespace
}  // namespace Lark
