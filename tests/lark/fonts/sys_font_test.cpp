/*
 * Tests a system font that measures text with face metrics scaled from its point size at the
 * display resolution, and on its first draw converts itself into an image font whose glyphs sit in
 * one white strip, with their shape held in alpha. The fixture renders text through Graphics onto
 * an opaque black memory canvas and returns a copy of the pixels, so tests can compare drawings
 * with each other or with a golden PNG. Face names resolve through the platform font service to
 * installed families, and unknown or empty names get a default family. The display resolution is a
 * process-wide setting, so teardown resets it to unknown.
 */
#include "lark/fonts/SysFont.h"

#include <gtest/gtest.h>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/FontService.h"
#include "support/lark/PngImage.h"

namespace Lark {
namespace {

class SysFontTest : public ::testing::Test {
 protected:
  // Resets the resolution to unknown so a test that sets it cannot change the pixel sizes later
  // tests see.
  ~SysFontTest() override { platform::FontService::set_display_dpi(0); }

  // Draws a text on an opaque black canvas and returns the canvas's pixels.
  std::vector<uint32_t> Render(Font& font, const std::wstring& text, int width = 64,
                               int height = 24) {
    // Each call replaces the previous canvas, but the pixels are copied out before returning, so
    // earlier results stay valid.
    canvas = std::make_unique<MemoryImage>(&app);
    std::vector<uint32_t> black(size_t(width) * size_t(height), 0xFF000000);
    canvas->SetBits(black.data(), width, height);
    Graphics g(canvas.get());
    g.SetFont(&font);
    g.SetColor(Color(255, 200, 0));
    g.DrawString(text, 2, 18);
    const uint32_t* bits = canvas->GetBits();
    return {bits, bits + black.size()};
  }

  LarkAppBase app;
  std::unique_ptr<MemoryImage> canvas;
};

TEST_F(SysFontTest, PointSizesBecomePixelSizesAtTheResolution) {
  // 12 points at 96 dots per inch is 12 * 96 / 72 = 16 pixels.
  EXPECT_EQ(SysFont("Arial Unicode MS", 12).GetPixelSize(), 16);
  platform::FontService::set_display_dpi(120);
  EXPECT_EQ(SysFont("Arial Unicode MS", 12).GetPixelSize(), 16);  // always 96 dots per inch
  // The app-based constructor uses the set resolution: 12 * 120 / 72 = 20 pixels.
  EXPECT_EQ(SysFont(&app, "Arial Unicode MS", 12, 0).GetPixelSize(), 20);
  platform::FontService::set_display_dpi(0);  // unknown
  // An unknown resolution of 0 falls back to 96, which gives 16 again.
  EXPECT_EQ(SysFont(&app, "Arial Unicode MS", 12, 0).GetPixelSize(), 16);
  EXPECT_EQ(SysFont("Tahoma", 8).GetPixelSize(), 11);  // 10.67 to the nearest
}

TEST_F(SysFontTest, MeasuresWithTheFaceMetrics) {
  SysFont font("Arial Unicode MS", 12);
  EXPECT_EQ(font.Ascent(), 15);
  EXPECT_EQ(font.GetHeight(), 19);
  EXPECT_EQ(font.Descent(), 4);
  EXPECT_EQ(font.AscentPadding(), 0);
  EXPECT_EQ(font.LineSpacing(), 19);
  EXPECT_EQ(font.GlyphWidth(L'W'), 16);
  EXPECT_EQ(font.TextWidth(L""), 0);
  // Whole texts are kerned; single characters are not.
  EXPECT_EQ(font.GlyphWidth(L'A') + font.GlyphWidth(L'V'), 22);
  // Kerning takes one pixel off the pair: the two glyphs measure 22 on their own, and "AV"
  // measures 21.
  EXPECT_EQ(font.TextWidth(L"AV"), 21);
  EXPECT_EQ(font.KernedGlyphWidth(L'V', L'A'), 11);
  EXPECT_EQ(font.TextWidth(L"Petalis flowers"), 115);
}

TEST_F(SysFontTest, FaceNamesMapToInstalledFamilies) {
  platform::FontService& service = platform::FontService::instance();
  EXPECT_EQ(service.resolve_family("arial unicode ms"), "DejaVu Sans");
  EXPECT_EQ(service.resolve_family("Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(service.resolve_family("DejaVu Serif"), "DejaVu Serif");
  // Unknown and empty names both fall back to the sans family.
  EXPECT_EQ(service.resolve_family("No Such Family 17"), "DejaVu Sans");
  EXPECT_EQ(service.resolve_family(""), "DejaVu Sans");
  // Styles choose their own faces; the same face and size are shared.
  auto regular = service.open("Tahoma", 16, false, false);
  auto bold = service.open("Tahoma", 16, true, false);
  auto oblique = service.open("Tahoma", 16, false, true);
  ASSERT_TRUE(regular && bold && oblique);
  EXPECT_NE(regular->file(), bold->file());
  EXPECT_NE(bold->file().find("Bold"), std::string::npos);
  EXPECT_NE(oblique->file().find("Oblique"), std::string::npos);
  // Another name at the same size and style returns the handle already opened for Tahoma, so both
  // names share one face.
  EXPECT_EQ(service.open("Arial Unicode MS", 16, false, false), regular);
}

TEST_F(SysFontTest, ConvertsOnTheFirstDrawIntoAWhiteCoverageStrip) {
  SysFont font("Arial Unicode MS", 12);
  // Conversion is lazy: measuring leaves it unset, and only the first draw creates it.
  EXPECT_EQ(font.GetConvertedFont(), nullptr);
  font.TextWidth(L"measuring converts nothing");
  EXPECT_EQ(font.GetConvertedFont(), nullptr);
  Render(font, L"a");
  ImageFont* converted = font.GetConvertedFont();
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->Ascent(), 15);
  EXPECT_EQ(converted->GetHeight(), 19);

  MemoryImage* strip = converted->mActiveLayerList.front().mScaledImage;
  ASSERT_NE(strip, nullptr);
  // The strip is twice the line height tall, and each cell below is 32 pixels wide and 38 rows
  // high, the full strip height.
  EXPECT_EQ(strip->mWidth, 1028 * 16);
  EXPECT_EQ(strip->mHeight, 2 * 19);
  bool partial = false;
  const uint32_t* bits = strip->GetBits();
  // Every strip pixel is white, and glyph shape lives only in alpha; a single partial alpha value
  // shows antialiased coverage rather than a cut-off.
  for (size_t i = 0; i < size_t(strip->mWidth) * size_t(strip->mHeight); ++i) {
    ASSERT_EQ(bits[i] & 0xFFFFFF, 0xFFFFFFu) << i;
    const uint32_t alpha = bits[i] >> 24;
    partial = partial || (alpha > 0 && alpha < 255);
  }
  EXPECT_TRUE(partial);  // coverage, not a threshold

  // Cells: 'A' (code 65) is cell 34 of block 0, U+0416 cell 225 + 0x16 of block 4.
  const ActiveFontLayer& layer = converted->mActiveLayerList.front();
  // 'A' starts at x = 34 * 32 = 1088 in the strip.
  EXPECT_EQ(*layer.FindCharRect(L'A'), Rect(34 * 32, 0, 32, 38));
  EXPECT_EQ(*layer.FindCharRect(L'\u0416'), Rect((225 + 0x16) * 32, 0, 32, 38));
  EXPECT_EQ(converted->GlyphWidth(L'A'), font.GlyphWidth(L'A'));
}

TEST_F(SysFontTest, CharactersOutsideTheStripFollowTheImageFontRules) {
  SysFont font("Arial Unicode MS", 12);
  const auto blank = Render(font, L"");
  EXPECT_EQ(Render(font, L"\x01\x1E"), blank);  // codes below 31 draw nothing
  // These control codes also add no width in the converted font.
  EXPECT_EQ(font.GetConvertedFont()->TextWidth(L"\x01\x1E"), 0);
  // U+0141 has no cell: block 0's 'A' stands in, glyph and width.
  EXPECT_EQ(Render(font, L"\u0141"), Render(font, L"A"));
  EXPECT_NE(Render(font, L"A"), blank);
  EXPECT_EQ(font.GetConvertedFont()->GlyphWidth(L'\u0141'), font.GlyphWidth(L'A'));
}

TEST_F(SysFontTest, DuplicatesShareTheFaceButNotTheConvertedFont) {
  SysFont font("Arial Unicode MS", 12, true, false, true);
  // Padding set on the original does not carry over, so the duplicate reports 0.
  font.mAscentPadding = 3;
  Render(font, L"x");
  std::unique_ptr<Font> copy(font.Duplicate());
  auto* sys = static_cast<SysFont*>(copy.get());
  EXPECT_EQ(sys->AscentPadding(), 0);
  EXPECT_EQ(sys->Ascent(), font.Ascent());
  // The duplicate has not drawn yet, so it has no strip of its own; it still measures and draws
  // the same as the original.
  EXPECT_EQ(sys->GetConvertedFont(), nullptr);
  EXPECT_EQ(sys->TextWidth(L"Bold"), font.TextWidth(L"Bold"));
  EXPECT_EQ(Render(*sys, L"Bold"), Render(font, L"Bold"));
}

TEST_F(SysFontTest, AFontTooLargeToConvertStillMeasures) {
  // At 2000 points no conversion takes place, yet measuring still works and drawing leaves the
  // canvas unchanged.
  SysFont font("Arial Unicode MS", 2000);
  EXPECT_GT(font.TextWidth(L"Big"), 1000);
  const auto blank = Render(font, L"");
  EXPECT_EQ(Render(font, L"Big"), blank);
  EXPECT_EQ(font.GetConvertedFont(), nullptr);
}

TEST_F(SysFontTest, DrawsTheGoldenText) {
  SysFont regular("Arial Unicode MS", 12);
  SysFont styled(&app, "Tahoma", 10, 0, true, true, true);
  auto top = Render(regular, L"Petalis \u0416", 96, 24);
  auto bottom = Render(styled, L"Petalis \u0416", 96, 24);
  // Stacks the two 96 x 24 renders into one 96 x 48 image for the golden comparison.
  top.insert(top.end(), bottom.begin(), bottom.end());
  EXPECT_TRUE(testing_support::MatchesGoldenPng("fonts/system_font.png", 96, 48, top.data()));
}

}  // namespace
}  // namespace Lark
