// A newcomer's first start on the software path, as the display shows it: after the logos and
// the loading, the name entry over the main menu. The name entry draws only what changes (its
// caret's blink); each such part is drawn again through every screen below it, their shades
// included, and nothing outside it changes. The picture the display holds after the caret has
// blinked for a few seconds is the one the screens draw afresh, and the one recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/screens/UserScreens.h"
#include "support/lark/PngImage.h"
#include "support/petalis/wholegame/WholeGame.h"

namespace {

using namespace vorna::petalis;
using testing_support::Script;
using testing_support::top_as;

class WholeGameFirstStart : public testing_support::WholeGameFixture {};

// The pixels of an image, opaque.
std::vector<uint32_t> opaque_pixels(Lark::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  std::vector<uint32_t> out(bits, bits + size_t(image.GetWidth()) * size_t(image.GetHeight()));
  for (uint32_t& pixel : out) pixel |= 0xFF000000u;
  return out;
}

// Pixels where one channel is more than `channel` apart.
int differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int channel) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int x = int((a[i] >> shift) & 0xFF), y = int((b[i] >> shift) & 0xFF);
      if (std::abs(x - y) > channel) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST_F(WholeGameFirstStart, TheNameEntryAndTheMenuBelowItStayDrawn) {
  configure("debug/@show_load_progress", true);
  software_window();
  // The logos advance by a step per drawn frame: the clock runs fast, so the loop draws at every
  // update it can.
  clock_speed = 10;
  Script script;
  script.after(
      "the name entry after the logos and the loading, its caret blinking for seconds", 400,
      [](App& app) { return top_as<NewUserScreen>(app) != nullptr; },
      [](App& app) {
        auto* shown = dynamic_cast<Lark::MemoryImage*>(app.mWidgetManager->mScreenImage);
        ASSERT_NE(shown, nullptr);
        const std::vector<uint32_t> picture = opaque_pixels(*shown);
        const std::unique_ptr<Lark::MemoryImage> afresh = testing_support::draw_frame(app);
        ASSERT_EQ(afresh->GetWidth(), shown->GetWidth());
        ASSERT_EQ(afresh->GetHeight(), shown->GetHeight());
        // The display's surface holds fewer bits a channel than a fresh drawing: they differ by
        // its rounding, a few steps, more at the edges of letters.
        EXPECT_LE(differing_pixels(picture, opaque_pixels(*afresh), 24), int(picture.size() / 500))
            << "the display shows what the screens no longer draw";
        if (const char* folder = std::getenv("VORNA_KEEP_FRAMES"))
          testing_support::WritePng(std::string(folder) + "/name_entry.png", shown->GetWidth(),
                                    shown->GetHeight(), picture.data());
        EXPECT_TRUE(testing_support::MatchesGoldenPng("wholegame/name_entry.png", shown->GetWidth(),
                                                      shown->GetHeight(), picture.data(),
                                                      {8, 0.002}));
      },
      6000);
  EXPECT_EQ(play(script), 0);
  EXPECT_TRUE(script.finished()) << script.failure << " " << script.progress();
}

}  // namespace
