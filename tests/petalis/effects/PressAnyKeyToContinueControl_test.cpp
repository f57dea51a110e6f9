// The press-any-key line: its colour cycle and the presses that count.
#include "petalis/effects/PressAnyKeyToContinueControl.h"

#include <gtest/gtest.h>

#include "vorna/tindra/Input.h"

namespace {

using vorna::petalis::PressAnyKeyToContinueControl;

TEST(PressAnyKeyToContinueControl, TheColourSwingsToTheEndColourAndBackEverySecond) {
  PressAnyKeyToContinueControl line;
  line.set_start_color(Lark::Color(200, 100, 0, 255));
  line.set_end_color(Lark::Color(0, 100, 200, 55));
  // Start (200, 100, 0, 255) and end (0, 100, 200, 55) share green 100, so it never moves; at 0.25
  // s red is 200 − 0.25 × 200 = 150 and alpha 255 − 0.25 × 200 = 205, the end colour is reached at
  // 1 s and the start colour again at 2 s.
  const struct {
    float time;
    int red, blue, alpha;
  } cycle[] = {{0.25f, 150, 50, 205}, {0.5f, 100, 100, 155}, {1.0f, 0, 200, 55},
               {1.5f, 100, 100, 155}, {2.0f, 200, 0, 255},   {2.5f, 100, 100, 155}};
  float elapsed = 0;
  for (const auto& at : cycle) {
    // The loop stops once within 0.005 s of the target, so float error in the summed 0.05 s steps
    // neither adds nor drops a step: five steps reach 0.25.
    while (elapsed + 0.005f < at.time) {
      line.update(0.05f);
      elapsed += 0.05f;
    }
    EXPECT_NEAR(line.color().mRed, at.red, 1) << at.time;
    EXPECT_EQ(line.color().mGreen, 100) << at.time;
    EXPECT_NEAR(line.color().mBlue, at.blue, 1) << at.time;
    EXPECT_NEAR(line.color().mAlpha, at.alpha, 1) << at.time;
  }
}

TEST(PressAnyKeyToContinueControl, AKeyOrASelectPressCountsAndAContextPressDoesNot) {
  vorna::tindra::Input input;
  PressAnyKeyToContinueControl line;
  vorna::tindra::ContextPressEvent context(input);
  EXPECT_FALSE(line.filter_event(context).value());
  // Processed anyway, to show that a context press leaves the line unpressed even when it is
  // handed over.
  line.process_event(context);
  EXPECT_FALSE(line.is_pressed());
  vorna::tindra::KeyPressEvent key(input, 'A', false);
  EXPECT_TRUE(line.filter_event(key).value());
  EXPECT_FALSE(line.process_event(key).value()) << "the event goes on to others";
  EXPECT_TRUE(line.is_pressed());
  // A fresh line, so the select press is judged without the earlier key press.
  PressAnyKeyToContinueControl other;
  vorna::tindra::SelectPressEvent click(input);
  EXPECT_TRUE(other.filter_event(click).value());
  other.process_event(click);
  EXPECT_TRUE(other.is_pressed());
}

TEST(PressAnyKeyToContinueControl, AFontIdThatNamesNoFontChangesNothing) {
  PressAnyKeyToContinueControl line;
  line.set_text_font("no/such/font");
  EXPECT_EQ(line.text().font(), nullptr);
}

}  // namespace
