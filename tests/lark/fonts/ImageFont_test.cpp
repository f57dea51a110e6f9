/*
 * Tests ImageFont against a fixture descriptor with two layers that share one generated glyph
 * image. FontApp serves that image instead of real files and records every path requested.
 * RecordingImage records each blit as text, so draw order, positions, source rectangles and
 * colours compare as strings. Tests cover layer choice by point size and tags, kerning, colour
 * arithmetic, scaling to double size, fallback for missing characters, strip fonts with width
 * files, descriptor errors shown in the headless message box, and a golden image. A last test
 * checks that the app makes shared images once per path and variant.
 */
#include "lark/fonts/ImageFont.h"

#include <gtest/gtest.h>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/recording_image_fixture.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "support/lark/PngImage.h"
#include "support/platform/TempDir.h"

namespace Lark {
namespace {

// Loads every "glyphs.png" as an 8 by 10 white image with the glyph 'A' in columns 0-3 and 'B'
// in columns 4-7: an opaque frame with a half-transparent inside.
class FontApp : public LarkAppBase {
 public:
  // Records every request first so tests can count loads. Any path without glyphs.png gets null,
  // which descriptors see as an image that failed to load.
  MemoryImage* GetImage(const std::string& path, bool) override {
    loads.push_back(path);
    if (path.find("glyphs.png") == std::string::npos) return nullptr;
    auto* image = new MemoryImage(this);
    // Pixel (x, y) sits at index y * 8 + x. Rows 1-8 of columns 1, 2, 5 and 6 get alpha 0x80; for
    // example, (5, 1) is index 13.
    std::vector<uint32_t> pixels(80, 0xFFFFFFFF);
    for (int y = 1; y < 9; ++y)
      for (int x : {1, 2, 5, 6}) pixels[size_t(y * 8 + x)] = 0x80FFFFFF;
    image->SetBits(pixels.data(), 8, 10);
    return image;
  }
  std::vector<std::string> loads;
};

// Two layers: a shadow drawn first (order -1), used at 12 to 16 points, and a face used at any
// size. Both were made for 12 points; the tag "plain" leaves the face alone. Kerning pairs are
// given for a character without a block first.
const wchar_t kFixture[] =
    L"# fixture\n"
    L"SetDefaultPointSize 12;\n"
    L"Define glyphs \"glyphs.png\";\n"
    L"Define rects ((0, 0, 4, 10) (4, 0, 4, 10));\n"
    L"CreateLayer Shadow;\n"
    L"LayerSetImage Shadow glyphs;\n"
    L"LayerSetImageMap Shadow ('A' 'B') rects;\n"
    L"LayerSetCharWidths Shadow ('A' 'B') (5 6);\n"
    L"LayerSetAscent Shadow 8;\n"
    L"LayerSetPointSize Shadow 12;\n"
    L"CreateLayerFrom Face Shadow;\n"
    L"LayerSetOffset Shadow (1 1);\n"
    L"LayerSetCharOrders Shadow ('A' 'B') (-1 -1);\n"
    L"LayerSetColorMult Shadow (0.5 0.5 0.5 1);\n"
    L"LayerPointRange Shadow 12 16;\n"
    L"LayerExcludeTags Shadow ('plain');\n"
    L"LayerSetKerningPairs Face ('\u0100B' 'AB') (-3 200);\n"
    L"LayerSetSpacing Face 1;\n";

std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : platform::wide_to_utf16(text)) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

class ImageFontTest : public ::testing::Test {
 protected:
  // Clearing the headless message box first lets tests check that loading raised no error box. g
  // draws into the 400 by 100 recording image.
  ImageFontTest() : dest(400, 100), g(&dest) {
    platform::headless_message_box().clear();
    path = dir.write("fonts/fixture.txt", Utf16File(kFixture));
  }
  // Loads whatever path holds, which tests that rewrite the descriptor change before calling.
  std::unique_ptr<ImageFont> Load() { return std::make_unique<ImageFont>(&app, path); }
  // Draws at (10, 50) clipped to all of dest and returns only this call's blits.
  std::vector<std::string> Draw(ImageFont& font, const std::wstring& text, const Color& color) {
    dest.calls.clear();
    font.DrawString(&g, 10, 50, text, color, g.mClipRect);
    return dest.calls;
  }

  testing_support::TempDir dir;
  std::string path;
  FontApp app;
  RecordingImage dest;
  Graphics g;
};

TEST_F(ImageFontTest, LoadsTheDescriptionAndPreparesItsLayers) {
  auto font = Load();
  ASSERT_TRUE(font->mFontData->mInitialized) << platform::wide_to_utf8(font->mFontData->mError);
  EXPECT_EQ(font->GetPointSize(), 12);
  EXPECT_EQ(font->mActiveLayerList.size(), 2u);
  EXPECT_EQ(font->Ascent(), 8);
  EXPECT_EQ(font->GetHeight(), 10);  // the image map's tallest glyph
  ASSERT_EQ(app.loads.size(), 1u);   // one image, shared by both layers
  // The image path is taken relative to the descriptor's folder.
  EXPECT_EQ(app.loads[0], dir.file("fonts") + "/glyphs.png");
  EXPECT_TRUE(platform::headless_message_box().requests().empty());
}

TEST_F(ImageFontTest, PointRangesSelectLayers) {
  auto font = Load();
  // 12 and 16 lie within Shadow's range of 12 to 16, so both layers are active. 11 and 17 leave
  // only Face.
  const std::pair<int, size_t> sizes[] = {{11, 1}, {12, 2}, {16, 2}, {17, 1}};
  for (const auto& [size, layers] : sizes) {
    font->SetPointSize(size);
    font->EnsurePrepared();
    EXPECT_EQ(font->mActiveLayerList.size(), layers) << size;
  }
}

TEST_F(ImageFontTest, TagsSelectLayers) {
  std::wstring text = kFixture;
  // Shadow now needs the tag bold, and Face is excluded by Bold. With no tags only Face is active;
  // after adding BoLd only Shadow is.
  text += L"LayerRequireTags Shadow ('bold'); LayerExcludeTags Face ('Bold');";
  path = dir.write("fonts/tagged.txt", Utf16File(text));
  auto font = Load();
  ASSERT_EQ(font->mActiveLayerList.size(), 1u);
  EXPECT_EQ(font->mActiveLayerList.front().mBaseFontLayer, font->mFontData->mFontLayerMap[L"FACE"]);
  // Tags compare without case, so adding "bold" after "BoLd" is refused as a duplicate.
  EXPECT_TRUE(font->AddTag("BoLd"));
  EXPECT_FALSE(font->AddTag("bold"));
  EXPECT_TRUE(font->HasTag("BOLD"));
  // The layers are chosen again once EnsurePrepared runs after the tag change.
  font->EnsurePrepared();
  ASSERT_EQ(font->mActiveLayerList.size(), 1u);
  EXPECT_EQ(font->mActiveLayerList.front().mBaseFontLayer,
            font->mFontData->mFontLayerMap[L"SHADOW"]);
  EXPECT_TRUE(font->RemoveTag("bold"));
  EXPECT_FALSE(font->RemoveTag("bold"));
}

TEST_F(ImageFontTest, DrawsLowerOrdersFirstWithMultipliedColours) {
  auto font = Load();
  // Naming the image "glyphs" keeps the blits readable. Face glyphs sit at y 50 - ascent 8 = 42,
  // and Shadow's offset (1 1) moves its glyphs to 11,43. Its multiplier 0.5 turns (200, 100, 50)
  // into (100, 50, 25), which is #ff643219.
  dest.names.push_back({font->mActiveLayerList.front().mScaledImage, "glyphs"});
  // Shadow glyphs (order -1) of both characters come first, then the face's in character
  // order. Kerning 'A' before 'B' is 200, stored as -56: the face advances 5 + 1 - 56, the
  // shadow 5, so the larger, 5, counts.
  EXPECT_EQ(
      Draw(*font, L"AB", Color(200, 100, 50, 255)),
      (std::vector<std::string>{
          "Blt glyphs 11,43 (0,0,4,10) #ff643219 0", "Blt glyphs 16,43 (4,0,4,10) #ff643219 0",
          "Blt glyphs 10,42 (0,0,4,10) #ffc86432 0", "Blt glyphs 15,42 (4,0,4,10) #ffc86432 0"}));
  // After drawing, g must hold opaque black and have tinting off.
  EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
  EXPECT_FALSE(g.GetTintImages());
}

TEST_F(ImageFontTest, KerningAppliesEveryPair) {
  auto font = Load();
  font->AddTag("plain");
  // "plain" excludes Shadow, leaving Face alone. The kerned width adds the spacing 1 and the
  // stored pair value (-56 or -3). With 0 as the other character, neither applies: 5.
  EXPECT_EQ(font->KernedGlyphWidth(L'B', L'A'), 6 + 1 - 56);
  EXPECT_EQ(font->KernedGlyphWidth(L'B', L'\u0100'), 6 + 1 - 3);
  EXPECT_EQ(font->KernedGlyphWidth(L'A', 0), 5);
  EXPECT_EQ(font->TextWidth(L"AB"), 5 + 6 + 1 - 56);
  // The narrow-character calls give the same widths.
  EXPECT_EQ(font->GlyphWidthNarrow('A'), 5);
  EXPECT_EQ(font->TextWidthNarrow("AB"), 5 + 6 + 1 - 56);
}

TEST_F(ImageFontTest, ColourChannelsStayInRange) {
  std::wstring text = kFixture;
  // Face gets added amounts with a multiplier of 1, so each channel is the text colour plus 255
  // times the amount, clamped.
  text += L"LayerSetColorAdd Face (-1 0.5 0 -2); LayerSetColorMult Face (1 1 1 1);";
  path = dir.write("fonts/add.txt", Utf16File(text));
  auto font = Load();
  font->AddTag("plain");
  const auto calls = Draw(*font, L"A", Color(100, 200, 0, 255));
  ASSERT_EQ(calls.size(), 1u);
  // Alpha 255 - 510 and red 100 - 255 stop at 0, green 200 + 127 at 255.
  EXPECT_EQ(calls[0].substr(calls[0].find('#')), "#ff00 0");
}

TEST_F(ImageFontTest, NoColourCharactersDrawWhite) {
  std::wstring text = kFixture;
  // Listed characters keep the text colour's alpha but draw white. 'A' from (10, 20, 30, 128)
  // gives 80 0a 14 1e, and 'B' gives 80 ff ff ff.
  text += L"Define nocolorcharlist ('B' ',');";
  path = dir.write("fonts/white.txt", Utf16File(text));
  auto font = Load();
  font->AddTag("plain");
  const auto calls = Draw(*font, L"AB", Color(10, 20, 30, 128));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find("#800a141e"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("#80ffffff"), std::string::npos) << calls[1];
}

TEST_F(ImageFontTest, DoublePointSizeDoublesGlyphsAndAdvances) {
  auto font = Load();
  // At 24 points only Face is in range. Twice its design size of 12, it owns a scaled strip
  // instead of sharing the loaded image.
  font->SetPointSize(24);
  font->EnsurePrepared();
  ASSERT_EQ(font->mActiveLayerList.size(), 1u);
  const ActiveFontLayer& face = font->mActiveLayerList.front();
  EXPECT_TRUE(face.mOwnsImage);
  // Everything doubles: A's 4x10 becomes 8x20, B starts at 8, ascent 8 becomes 16, and spacing and
  // kerning double as well.
  EXPECT_EQ(*face.FindCharRect(L'A'), Rect(0, 0, 8, 20));
  EXPECT_EQ(*face.FindCharRect(L'B'), Rect(8, 0, 8, 20));
  EXPECT_EQ(face.mScaledImage->mWidth, 16);
  EXPECT_EQ(font->Ascent(), 16);
  EXPECT_EQ(font->KernedGlyphWidth(L'A', 0), 10);
  EXPECT_EQ(font->KernedGlyphWidth(L'B', L'A'), 12 + 2 * (1 - 56));
  // The strip holds the glyph pixels, scaled.
  EXPECT_EQ(face.mScaledImage->get_pixel(15, 19).GetAlpha(), 255);
  EXPECT_LT(face.mScaledImage->get_pixel(4, 8).GetAlpha(), 255);

  std::vector<Rect> rects;
  int width = 0;
  font->DrawStringEx(&g, 0, 40, L"AA", Color(255, 255, 255), g.mClipRect, &rects, &width);
  // Glyph tops lie at 40 - ascent 16 = 24. The second A starts at A's scaled width 10 plus the
  // doubled spacing 2, which is 12.
  EXPECT_EQ(rects, (std::vector<Rect>{Rect(0, 24, 8, 20), Rect(12, 24, 8, 20)}));
  EXPECT_EQ(width, 12 + 10);  // the last character has no spacing

  // Copies own their own strip.
  auto copy = std::unique_ptr<Font>(font->Duplicate());
  MemoryImage* copied = static_cast<ImageFont*>(copy.get())->mActiveLayerList.front().mScaledImage;
  EXPECT_NE(copied, face.mScaledImage);
  font.reset();
  EXPECT_EQ(copied->mWidth, 16);
}

TEST_F(ImageFontTest, MissingCharactersFallBackToBlockZeroOrNothing) {
  auto font = Load();
  font->AddTag("plain");
  // U+0241 has no block: block 0's 'A' stands in. U+0141 has a block (made by the kerning
  // pair of U+0100) but no data: nothing is drawn.
  EXPECT_EQ(Draw(*font, L"\u0241", Color(255, 255, 255)).size(), 1u);
  EXPECT_EQ(font->GlyphWidth(L'\u0241'), 5);
  EXPECT_EQ(font->GlyphWidth(L'\u0141'), 0);

  // A layer without block 0 contributes nothing for characters it lacks.
  MemoryImage strip;
  strip.Create(4, 4);
  // This font is built from an image alone, with no description or width file.
  ImageFont bare(&strip);
  bare.EnsurePrepared();
  EXPECT_EQ(bare.GlyphWidth(L'A'), 0);
  EXPECT_EQ(Draw(bare, L"A\u1234", Color(255, 255, 255)).size(), 0u);
}

TEST_F(ImageFontTest, ThePoolBoundsTheGlyphsOfOneString) {
  auto font = Load();
  font->AddTag("plain");
  int width = 0;
  std::vector<Rect> queued;
  // 5000 characters queue only 4096 rectangles, yet the width counts them all: 5000 advances of 5
  // plus 4999 spacings of 1 is 29999.
  font->DrawStringEx(&g, 0, 50, std::wstring(5000, L'A'), Color(255, 255, 255), g.mClipRect,
                     &queued, &width);
  EXPECT_EQ(queued.size(), 4096u);
  EXPECT_EQ(width, 5000 * 5 + 4999 * 1);
}

TEST_F(ImageFontTest, StripFontsReadTheirWidthFile) {
  MemoryImage strip;
  strip.Create(30, 12);
  // The width file gives the space width 4 and ascent 9, then pairs of character and width. a 10,
  // b 8 and c 12 lie side by side from x 0, so c starts at 18 and abc measures 30 with no spacing.
  const std::string widths = dir.write("strip.txt", "4 9\na 10 b 8\n c 12 x");
  ImageFont font(&strip, widths);
  ASSERT_TRUE(font.mFontData->mInitialized);
  EXPECT_EQ(font.Ascent(), 9);
  EXPECT_EQ(font.GetHeight(), 12);
  EXPECT_EQ(font.GlyphWidth(L' '), 4);
  EXPECT_EQ(font.TextWidth(L"abc"), 30);
  EXPECT_EQ(font.GlyphWidth(L'B'), 8);  // capitals without widths map to their small letters
  EXPECT_EQ(*font.mActiveLayerList.front().FindCharRect(L'c'), Rect(18, 0, 12, 12));

  // A missing width file leaves the font uninitialized, and widths come out 0.
  ImageFont missing(&strip, dir.file("none.txt"));
  EXPECT_FALSE(missing.mFontData->mInitialized);
  EXPECT_EQ(missing.TextWidth(L"abc"), 0);
}

// Glyphs lie inside the strip: a width below zero or past its right edge ends the reading, and
// the characters before it keep theirs. Sums of the widths then stay far within range.
TEST_F(ImageFontTest, AWidthOutsideTheStripEndsTheWidthFile) {
  MemoryImage strip;
  strip.Create(30, 12);
  struct Case {
    const char* widths;
    int a, b, c;  // the glyph widths read
  };
  // The running x is 0 before a and 10 before b. b 20 ends at 30, exactly the edge, and is kept. b
  // 21 ends at 31 and stops the reading, as do negative widths, so the later characters stay 0.
  const Case cases[] = {
      {"4 9 a 10 b 20 c 0", 10, 20, 0},
      {"4 9 a 10 b 21 c 5", 10, 0, 0},
      {"4 9 a 10 b -1 c 5", 10, 0, 0},
      {"4 9 a 2147483647 b 2147483647 c 5", 0, 0, 0},
      {"4 9 a 30 b -2147483648 c 5", 30, 0, 0},
      // The space's width and the ascent come first: out of range, nothing after them is read.
      {"2147483647 9 a 10 b 5 c 5", 0, 0, 0},
      {"4 99999999999 a 10 b 5 c 5", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widths);
    ImageFont font(&strip, dir.write("strip.txt", c.widths));
    // Even when reading stops early, the font counts as loaded.
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GlyphWidth(L'a'), c.a);
    EXPECT_EQ(font.GlyphWidth(L'b'), c.b);
    EXPECT_EQ(font.GlyphWidth(L'c'), c.c);
  }
}

TEST_F(ImageFontTest, CommandErrorsAreReportedInAnErrorBox) {
  struct Case {
    const wchar_t* command;
    const char* error;
    bool loaded;
  };
  const Case cases[] = {
      {L"Bogus 1;", "Unknown Command", false},
      {L"CreateLayer Face;", "Layer Already Exists", true},
      {L"LayerSetAscent Nope 3;", "Invalid Paramater Type", false},
      {L"LayerSetAscent Face;", "Invalid Number of Parameters", false},
      {L"LayerSetAscent Face x;", "Invalid Paramater Type", false},
      {L"LayerSetCharWidths Face ('A' 'B') (1);", "List Size Mismatch", false},
      {L"LayerSetImage Face \"other.png\";", "Failed to Load Image", false},
      {L"CreateLayer New; LayerSetImageMap New ('A') ((0 0 1 1));", "Layer image not set", false},
      {L"LayerSetImageMap Face ('A') ((5 0 4 10));", "Image rectangle out of bounds", false},
      {L"LayerSetDrawMode Face 2;", "Invalid Paramater Type", false},
  };
  for (const Case& c : cases) {
    platform::headless_message_box().clear();
    const std::string file =
        dir.write("fonts/bad.txt", Utf16File(std::wstring(kFixture) + L"\n\n" + c.command));
    ImageFont font(&app, file);
    // Layer Already Exists is reported but still lets the font load; the other cases fail it.
    EXPECT_EQ(font.mFontData->mInitialized, c.loaded) << c.error;
    const auto requests = platform::headless_message_box().requests();
    ASSERT_FALSE(requests.empty()) << c.error;
    const std::string& text = requests.back().text;
    // rfind at position 0 checks a prefix: the file path, the error text, and its line.
    EXPECT_EQ(text.rfind("Font Descriptor Error in " + file + "\r\n" + c.error + " on Line 21:", 0),
              0u)
        << text;
    EXPECT_EQ(requests.back().caption, "FATAL ERROR");
  }
}

TEST_F(ImageFontTest, HorizontalSpansDefineRectangleLists) {
  std::wstring text = kFixture;
  // The span (0 0 99 10) is cut by the widths (4 4) into rectangles at x 0 and x 4, each 10 high,
  // and these are stored under the define spans.
  text += L"CreateHorzSpanRectList spans (0 0 99 10) (4 4); LayerSetImageMap Face ('A' 'B') spans;";
  path = dir.write("fonts/spans.txt", Utf16File(text));
  auto font = Load();
  ASSERT_TRUE(font->mFontData->mInitialized);
  EXPECT_EQ(font->GetDefineText("SPANS"), L"((0, 0, 4, 10), (4, 0, 4, 10))");
}

// Draws ABBA at 12 points, then AB at 24 with the same font, on a blue 64 by 32 canvas, and
// compares the pixels with a stored PNG.
TEST_F(ImageFontTest, DrawsTheGoldenText) {
  auto font = Load();
  MemoryImage canvas(&app);
  std::vector<uint32_t> blue(64 * 32, 0xFF203060);
  canvas.SetBits(blue.data(), 64, 32);
  Graphics drawn(&canvas);
  drawn.SetFont(font.get());
  drawn.SetColor(Color(255, 220, 120));
  drawn.DrawString(L"ABBA", 2, 12);
  font->SetPointSize(24);
  drawn.DrawString(L"AB", 2, 30);
  EXPECT_TRUE(testing_support::MatchesGoldenPng("fonts/image_font.png", 64, 32, canvas.GetBits()));
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

TEST(SharedImages, AreMadeOncePerPathAndVariant) {
  FontApp app;
  bool created = false;
  // A path and a variant name the image together. A second request with the same pair returns the
  // same image and raises the count to 2, and a new variant makes a new image.
  SharedImageHandle first = app.AcquireSharedImage("a/glyphs.png", "", &created);
  EXPECT_TRUE(created);
  ASSERT_NE(first.GetImage(), nullptr);
  SharedImageHandle again = app.AcquireSharedImage("a/glyphs.png", "", &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(again.GetImage(), first.GetImage());
  EXPECT_EQ(first.mSharedImage->mRefCount, 2);
  SharedImageHandle other = app.AcquireSharedImage("a/glyphs.png", "dim", &created);
  EXPECT_TRUE(created);
  EXPECT_NE(other.GetImage(), first.GetImage());

  // A name starting with '!' gives an empty image without loading. A path the app cannot load
  // gives null.
  SharedImageHandle blank = app.AcquireSharedImage("!scratch", "", &created);
  ASSERT_NE(blank.GetImage(), nullptr);
  EXPECT_EQ(blank.GetImage()->mWidth, 0);
  SharedImageHandle missing = app.AcquireSharedImage("none.png", "", &created);
  EXPECT_EQ(missing.GetImage(), nullptr);
  // glyphs.png is loaded once for each variant; the repeated plain request loads nothing.
  EXPECT_EQ(app.loads, (std::vector<std::string>{"a/glyphs.png", "a/glyphs.png", "none.png"}));
}

}  // namespace
}  // namespace Lark
