#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/SoftwareBlend.h"
#include "lark/graphics/memory_image_fixture.h"
#include "support/lark/PngImage.h"

namespace Lark {
namespace {

class MemoryImageDraw : public ImageTest {
 protected:
  static uint32_t BlitOne(uint32_t dest, uint32_t src, const Color& color, int mode = 0) {
    auto d = Image(1, 1, {dest});
    auto s = Image(1, 1, {src});
    d->Blt(s.get(), 0, 0, Rect(0, 0, 1, 1), color, mode);
    return d->mBits[0];
  }
};

TEST_F(MemoryImageDraw, OverFormulaExactValues) {
  struct Case {
    uint32_t dest, src;
    Color color;
    uint32_t expected;
    const char* what;
  };
  const Case cases[] = {
      // Red and green are (d + s) >> 1 on the whole sum, blue is (d >> 1) + (s >> 1).
      {0xFF010101, 0x80010101, kWhite, 0xFF010100, "half alpha onto opaque"},
      {0x00000000, 0x80FFFFFF, kWhite, 0x80FEFEFE, "onto transparent black: 255 arrives as 254"},
      {0x12345678, 0x00FFFFFF, kWhite, 0x12345678, "transparent source leaves the pixel"},
      {0xFF000000, 0xFFFF8000, Color(128, 128, 128), 0xFF7E3F00, "grey colour"},
      {0xFF000000, 0xFFFFFFFF, Color(255, 255, 255, 128), 0xFF7F7F7F, "colour alpha scales sa"},
      {0xFF000000, 0xFF808080, Color(255, 0, 128), 0xFF7F003F, "per-channel colour"},
      {0x40FF0000, 0x800000FF, kWhite, 0x9F3200CC, "both translucent"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlitOne(c.dest, c.src, c.color), c.expected)
        << c.what << std::hex << " got 0x" << BlitOne(c.dest, c.src, c.color);
  }
}

TEST_F(MemoryImageDraw, FillFormulaExactValues) {
  struct Case {
    uint32_t dest;
    Color color;
    uint32_t expected;
    const char* what;
  };
  const Case cases[] = {
      {0x12345678, Color(10, 20, 30, 255), 0xFF0A141E, "opaque colour written verbatim"},
      {0x00000000, Color(90, 90, 90, 0), 0x00000000, "alpha 0 over transparent gives 0"},
      {0x80402010, Color(90, 90, 90, 0), 0x80402010, "alpha 0 leaves a visible pixel"},
      {0xFF000000, Color(200, 100, 50, 128), 0xFF643219, "half over opaque black"},
      {0x00000000, Color(255, 255, 255, 128), 0x80FEFEFE, "half over transparent"},
  };
  for (const Case& c : cases) {
    auto image = Image(3, 3, std::vector<uint32_t>(9, c.dest));
    image->FillRect(Rect(1, 1, 1, 1), c.color, 0);
    EXPECT_EQ(image->mBits[4], c.expected) << c.what << std::hex << " got 0x" << image->mBits[4];
    EXPECT_EQ(image->mBits[0], c.dest) << c.what;
  }
}

TEST_F(MemoryImageDraw, FillRectIsClippedToTheImage) {
  auto image = Filled(4, 4, kOpaqueBlack);
  const int changes = image->mBitsChangedCount;
  image->FillRect(Rect(10, 10, 5, 5), Color(255, 0, 0), 0);
  EXPECT_EQ(image->mBitsChangedCount, changes);  // nothing visible: not marked changed
  image->FillRect(Rect(-2, 3, 4, 9), Color(255, 0, 0), 0);
  auto px = Pixels(*image);
  EXPECT_EQ(px[12], 0xFFFF0000u);
  EXPECT_EQ(px[13], 0xFFFF0000u);
  EXPECT_EQ(px[14], kOpaqueBlack);
  EXPECT_EQ(px[8], kOpaqueBlack);
  image->EraseRect(Rect(3, -1, 5, 2));
  EXPECT_EQ(image->mBits[3], 0u);
  EXPECT_EQ(image->mBits[2], kOpaqueBlack);
}

TEST_F(MemoryImageDraw, DrawRectOutlinesWithFourFills) {
  auto image = Filled(5, 5, 0);
  image->DrawRect(Rect(1, 1, 3, 2), Color(0, 0, 255), 0);
  const uint32_t B = 0xFF0000FF, _ = 0;
  EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{_, _, _, _, _,  //
                                                   _, B, B, B, B,  //
                                                   _, B, _, _, B,  //
                                                   _, B, B, B, B,  //
                                                   _, _, _, _, _}));
}

TEST_F(MemoryImageDraw, CoverageSpans) {
  auto image = Filled(4, 3, 0xFF0000FF);
  const uint8_t coverage[] = {9,   9, 9,   9,  //
                              255, 0, 255, 128};
  const int spans[] = {1, 0, 4};  // y, x, width
  image->FillSpansWithCoverage(spans, 1, Color(255, 0, 0, 255), 0, coverage, 0, 0, 4, 2);
  // Coverage 255 with alpha 255 keeps 1/256 of the destination; coverage 0 leaves the pixel.
  EXPECT_EQ(image->mBits[4], 0xFFFE0000u);
  EXPECT_EQ(image->mBits[5], 0xFF0000FFu);
  EXPECT_EQ(image->mBits[6], 0xFFFE0000u);
  EXPECT_EQ(image->mBits[7], 0xFF7F007Fu);
  EXPECT_EQ(image->mBits[0], 0xFF0000FFu);

  // Spans reaching past the image or the coverage bitmap skip those pixels.
  const int wide[] = {2, -2, 9};
  image->FillSpansWithCoverage(wide, 1, Color(0, 255, 0, 255), 0, coverage, 0, 1, 4, 2);
  EXPECT_EQ(image->mBits[8], 0xFF00FE00u);
  EXPECT_EQ(image->mBits[9], 0xFF0000FFu);
}

TEST_F(MemoryImageDraw, LinePixelsAndRounding) {
  struct Case {
    double x1, y1, x2, y2;
    std::vector<int> pixels;  // indices into a 5 by 5 image
  };
  const Case cases[] = {
      {0, 0, 3, 3, {0, 6, 12, 18}},       {3, 3, 0, 0, {0, 6, 12, 18}},
      {0, 0, 4, 2, {0, 1, 7, 8, 14}},     {4, 0, 0, 2, {10, 11, 7, 8, 4}},
      {1.7, 2, 4.2, 2, {11, 12, 13, 14}},  // horizontal: a fill of the covered pixels
      {1, 0.5, 1, 3.9, {1, 6, 11, 16}},    // vertical
  };
  for (const Case& c : cases) {
    auto image = Filled(5, 5, kOpaqueBlack);
    image->DrawLine(c.x1, c.y1, c.x2, c.y2, kWhite, 0);
    std::vector<int> lit;
    for (int i = 0; i < 25; ++i)
      if (image->mBits[i] != kOpaqueBlack) lit.push_back(i);
    std::sort(lit.begin(), lit.end());
    std::vector<int> expected = c.pixels;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lit, expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }

  struct Shade {
    uint32_t dest;
    Color color;
    int mode;
    uint32_t expected;
  };
  const Shade shades[] = {
      {kOpaqueBlack, kWhite, 0, 0xFFFEFEFE},  // (c * 255 + 127) >> 8
      {0xFF646464, Color(200, 100, 0, 128), 0, 0xFF966432},
      {0x80808080, Color(100, 50, 255, 128), 1, 0xFFB299FF},  // additive saturates
      {0x10101010, Color(1, 2, 3, 4), 7, 0x10101010},         // unknown mode draws nothing
  };
  for (const Shade& s : shades) {
    auto image = Filled(3, 3, s.dest);
    image->DrawLine(0, 0, 2, 2, s.color, s.mode);
    EXPECT_EQ(image->mBits[4], s.expected) << std::hex << image->mBits[4];
  }
  // Lines are not clipped by the caller here: pixels outside the image are skipped.
  auto image = Filled(3, 3, kOpaqueBlack);
  image->DrawLine(-5, -5, 10, 10, kWhite, 1);
  EXPECT_EQ(image->mBits[8], 0xFFFFFFFFu);
}

TEST_F(MemoryImageDraw, SmoothLineWeights) {
  auto image = Filled(6, 4, kOpaqueBlack);
  image->DrawLineSmooth(0, 0, 4, 2, kWhite, 0);
  std::vector<int> grey(24);
  for (int i = 0; i < 24; ++i) grey[size_t(i)] = int(image->mBits[i] & 0xFF);
  EXPECT_EQ(grey, (std::vector<int>{254, 126, 0,   0,   0,   0,  //
                                    0,   127, 254, 126, 0,   0,  //
                                    0,   0,   0,   127, 126, 0,  //
                                    0,   0,   0,   0,   0,   0}));
  auto untouched = Filled(3, 3, kOpaqueBlack);
  untouched->DrawLineSmooth(0, 0, 2, 1, kWhite, 1);  // additive smooth lines are not drawn
  EXPECT_EQ(Pixels(*untouched), std::vector<uint32_t>(9, kOpaqueBlack));
}

TEST_F(MemoryImageDraw, AdditiveBlit) {
  struct Case {
    uint32_t dest, src;
    bool translucentSource;
    Color color;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x80FFFFFF, 0xFF808080, false, kWhite, 0x80FFFFFF},  // saturates, alpha stays
      {0xFF010203, 0x80402010, true, kWhite, 0xFF21120B},   // alpha applied
      {0xFF010203, 0x80402010, false, kWhite, 0xFF412213},  // alpha ignored
      {0xFF000000, 0x80FFFFFF, true, Color(255, 128, 0), 0xFF7F3F00},
      {0xFF000000, 0x80FFFFFF, false, Color(255, 128, 0, 128), 0xFF7F3F00},
  };
  for (const Case& c : cases) {
    auto d = Image(1, 1, {c.dest});
    auto s = Image(1, 1, {c.src});
    s->SetAlphaFlags(false, c.translucentSource);
    d->Blt(s.get(), 0, 0, Rect(0, 0, 1, 1), c.color, 1);
    EXPECT_EQ(d->mBits[0], c.expected) << std::hex << d->mBits[0];
  }
}

TEST_F(MemoryImageDraw, OpaqueCopyAndClipping) {
  std::vector<uint32_t> src(16);
  for (size_t i = 0; i < 16; ++i) src[i] = 0xFF000000u | uint32_t(i + 1);
  auto source = Image(4, 4, src);
  auto dest = Filled(4, 4, kOpaqueBlack);
  dest->Blt(source.get(), 0, 0, Rect(0, 0, 4, 4), kWhite, 0);
  EXPECT_EQ(Pixels(*dest), src);

  // Partly outside the destination: the source edges move with the clipped ones.
  auto clipped = Filled(4, 4, kOpaqueBlack);
  clipped->Blt(source.get(), -1, 2, Rect(0, 0, 4, 4), kWhite, 0);
  EXPECT_EQ(clipped->mBits[8], src[1]);
  EXPECT_EQ(clipped->mBits[14], src[7]);
  EXPECT_EQ(clipped->mBits[15], kOpaqueBlack);
  EXPECT_EQ(clipped->mBits[7], kOpaqueBlack);

  // A source rectangle reaching outside its image draws only the part inside, in place.
  auto outside = Filled(4, 4, kOpaqueBlack);
  outside->Blt(source.get(), 1, 1, Rect(-1, -1, 3, 3), kWhite, 0);
  EXPECT_EQ(outside->mBits[5], kOpaqueBlack);
  EXPECT_EQ(outside->mBits[10], src[0]);
  EXPECT_EQ(outside->mBits[11], src[1]);
  EXPECT_EQ(outside->mBits[15], src[5]);
  auto farAway = Filled(4, 4, kOpaqueBlack);
  farAway->Blt(source.get(), 0, 0, Rect(2, 3, 9, 9), kWhite, 0);
  EXPECT_EQ(farAway->mBits[0], src[14]);
  EXPECT_EQ(farAway->mBits[1], src[15]);
  EXPECT_EQ(farAway->mBits[2], kOpaqueBlack);
  EXPECT_EQ(farAway->mBits[4], kOpaqueBlack);
}

TEST_F(MemoryImageDraw, MirroredBlit) {
  auto source = Image(3, 1, {0xFF000001, 0xFF000002, 0xFF000003});
  auto dest = Filled(3, 1, kOpaqueBlack);
  dest->BltFlipped(source.get(), 0, 0, Rect(0, 0, 3, 1), kWhite, 0);
  EXPECT_EQ(Pixels(*dest), (std::vector<uint32_t>{0xFF000003, 0xFF000002, 0xFF000001}));
  auto clipped = Filled(3, 1, kOpaqueBlack);
  clipped->BltFlipped(source.get(), -1, 0, Rect(0, 0, 3, 1), kWhite, 0);
  EXPECT_EQ(Pixels(*clipped), (std::vector<uint32_t>{0xFF000002, 0xFF000001, kOpaqueBlack}));
  auto additive = Filled(3, 1, kOpaqueBlack);
  additive->BltFlipped(source.get(), 1, 0, Rect(0, 0, 3, 1), kWhite, 1);
  EXPECT_EQ(Pixels(*additive), (std::vector<uint32_t>{kOpaqueBlack, 0xFF000003, 0xFF000002}));
}

TEST_F(MemoryImageDraw, SourcesThatDrawNothing) {
  auto dest = Filled(2, 2, kOpaqueBlack);
  const int changes = dest->mBitsChangedCount;
  Lark::Image notInMemory;
  notInMemory.mWidth = notInMemory.mHeight = 2;
  dest->Blt(&notInMemory, 0, 0, Rect(0, 0, 2, 2), kWhite, 0);
  auto source = Filled(2, 2, 0xFFFFFFFF);
  dest->Blt(source.get(), 0, 0, Rect(0, 0, 2, 2), kWhite, 2);  // multiply: not in software
  dest->Blt(source.get(), 5, 5, Rect(0, 0, 2, 2), kWhite, 0);  // off the image
  dest->Blt(source.get(), 0, 0, Rect(3, 0, 2, 2), kWhite, 0);  // source rectangle outside
  EXPECT_EQ(dest->mBitsChangedCount, changes);
  EXPECT_EQ(Pixels(*dest), std::vector<uint32_t>(4, kOpaqueBlack));
  EXPECT_TRUE(source->mDrawn);
}

TEST_F(MemoryImageDraw, SubImageAndPaletteSourcesDrawTheSamePixels) {
  std::mt19937 rng(3);
  std::vector<uint32_t> src(8 * 8);
  for (auto& p : src) p = (rng() % 4 == 0 ? 0x80000000u : 0xFF000000u) | (rng() % 3) * 0x404040u;
  auto plain = Image(8, 8, src);
  auto palettised = Image(8, 8, src);
  ASSERT_TRUE(palettised->Palettize());
  MemoryImage view;
  view.SetSubImage(plain.get(), Rect(2, 3, 4, 4));

  auto a = Filled(6, 6, 0xFF204060);
  auto b = Filled(6, 6, 0xFF204060);
  auto c = Filled(6, 6, 0xFF204060);
  a->Blt(plain.get(), 1, 1, Rect(3, 4, 3, 3), Color(200, 100, 50, 200), 0);
  b->Blt(palettised.get(), 1, 1, Rect(3, 4, 3, 3), Color(200, 100, 50, 200), 0);
  c->Blt(&view, 1, 1, Rect(1, 1, 3, 3), Color(200, 100, 50, 200), 0);
  EXPECT_EQ(Pixels(*a), Pixels(*b));
  EXPECT_EQ(Pixels(*a), Pixels(*c));
  EXPECT_TRUE(plain->mDrawn);
  EXPECT_FALSE(view.mDrawn);
}

// What the run-driven blit onto an opaque destination must give, pixel by pixel: opaque source
// pixels copied, transparent ones skipped, the others blended over an opaque pixel.
std::vector<uint32_t> RunRuleReference(const std::vector<uint32_t>& src, int sw,
                                       std::vector<uint32_t> dst, int dw, int dh, int x, int y,
                                       const Rect& part, bool mirror) {
  for (int row = 0; row < part.mHeight; ++row) {
    for (int col = 0; col < part.mWidth; ++col) {
      const int dx = mirror ? x + part.mWidth - 1 - col : x + col, dy = y + row;
      if (dx < 0 || dy < 0 || dx >= dw || dy >= dh) continue;
      const uint32_t p = src[size_t((part.mY + row) * sw + part.mX + col)];
      uint32_t& d = dst[size_t(dy * dw + dx)];
      const uint32_t a = p >> 24;
      if (a == 255)
        d = p;
      else if (a != 0)
        d = blend::OverWhite(d, p, a);
    }
  }
  return dst;
}

TEST_F(MemoryImageDraw, RunLengthPathEqualsPerPixelRule) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 30; ++round) {
    const int w = 1 + int(rng() % 600), h = 1 + int(rng() % 8);
    std::vector<uint32_t> src(size_t(w) * size_t(h)), dst(src.size());
    uint32_t alphaClass = 0;
    for (auto& p : src) {
      if (rng() % 50 == 0) alphaClass = rng() % 3;  // runs of one class, some past 255 pixels
      const uint32_t a = alphaClass == 0 ? 0 : alphaClass == 1 ? 255 : 1 + rng() % 254;
      p = a << 24 | (rng() & 0xFFFFFF);
    }
    for (auto& p : dst) p = 0xFF000000u | (rng() & 0xFFFFFF);
    auto source = Image(w, h, src);
    const int cut = int(rng() % 5);
    const Rect part(cut, 0, w - cut, h);
    for (bool mirror : {false, true}) {
      auto dest = Image(w, h, dst);
      ASSERT_FALSE(dest->mHasTransparency || dest->mHasTranslucency);
      const int x = int(rng() % 7) - 3, y = int(rng() % 3) - 1;
      if (mirror)
        dest->BltFlipped(source.get(), x, y, part, kWhite, 0);
      else
        dest->Blt(source.get(), x, y, part, kWhite, 0);
      ASSERT_EQ(Pixels(*dest), RunRuleReference(src, w, dst, w, h, x, y, part, mirror))
          << "round " << round << (mirror ? " mirrored" : "");
    }
  }
}

// A fully opaque source onto an opaque destination is copied without its alpha runs. Each case
// draws the same pixels twice: through the copy, and through the run walk (the source's alpha
// flags set by hand, which the copy does not trust); both must give the per-pixel rule's pixels.
TEST_F(MemoryImageDraw, OpaqueSourceCopyEqualsRunWalk) {
  struct Case {
    int sw, sh, dw, dh, x, y;
    Rect part;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 0, 0, Rect(0, 0, 1, 1)},
      {300, 4, 300, 4, 0, 0, Rect(0, 0, 300, 4)},      // rows end to end: one copy
      {300, 4, 300, 6, 0, 1, Rect(0, 0, 300, 4)},      // same pitch, lower down
      {300, 4, 310, 5, 7, 1, Rect(0, 0, 300, 4)},      // wider destination
      {300, 4, 300, 4, -5, 0, Rect(0, 0, 300, 4)},     // clipped on the left
      {300, 4, 300, 4, 5, -2, Rect(0, 0, 300, 4)},     // clipped on the right and the top
      {300, 5, 120, 3, 0, 0, Rect(40, 1, 260, 4)},     // part of a wider source, clipped
      {64, 64, 40, 40, 10, 10, Rect(-8, -8, 80, 80)},  // source rectangle reaching outside
      {17, 3, 9, 9, 8, 8, Rect(0, 0, 17, 3)},          // one pixel left inside
  };
  std::mt19937 rng(91);
  for (const Case& c : cases) {
    std::vector<uint32_t> src(size_t(c.sw) * size_t(c.sh)), dst(size_t(c.dw) * size_t(c.dh));
    for (auto& p : src) p = 0xFF000000u | (rng() & 0xFFFFFF);
    for (auto& p : dst) p = 0xFF000000u | (rng() & 0xFFFFFF);
    auto copied = Image(c.dw, c.dh, dst);
    auto walked = Image(c.dw, c.dh, dst);
    auto source = Image(c.sw, c.sh, src);
    auto byHand = Image(c.sw, c.sh, src);
    byHand->SetAlphaFlags(false, false);
    copied->Blt(source.get(), c.x, c.y, c.part, kWhite, 0);
    walked->Blt(byHand.get(), c.x, c.y, c.part, kWhite, 0);
    // The rule's reference takes the source rectangle inside its image, placed as the blit does.
    const Rect inside = c.part.Intersection(Rect(0, 0, c.sw, c.sh));
    const std::vector<uint32_t> expected =
        RunRuleReference(src, c.sw, dst, c.dw, c.dh, c.x + inside.mX - c.part.mX,
                         c.y + inside.mY - c.part.mY, inside, false);
    EXPECT_EQ(Pixels(*copied), expected) << c.sw << "x" << c.sh << " at " << c.x << "," << c.y;
    EXPECT_EQ(Pixels(*walked), expected) << c.sw << "x" << c.sh << " at " << c.x << "," << c.y;
  }
}

// Alpha flags set by hand are not a scan of the pixels: a source said to be opaque still skips
// its transparent pixels and blends its translucent ones.
TEST_F(MemoryImageDraw, OpaqueFlagsByHandDoNotCopyHiddenPixels) {
  auto source = Image(3, 1, {0x00FFFFFF, 0xFF123456, 0x80FFFFFF});
  source->SetAlphaFlags(false, false);
  auto dest = Filled(3, 1, kOpaqueBlack);
  dest->Blt(source.get(), 0, 0, Rect(0, 0, 3, 1), kWhite, 0);
  EXPECT_EQ(Pixels(*dest),
            (std::vector<uint32_t>{kOpaqueBlack, 0xFF123456,
                                   blend::OverWhite(kOpaqueBlack, 0x80FFFFFF, 0x80)}));
}

// The blits of whole rows (plain, tinted, additive, mirrored, from a palette) give, pixel for
// pixel, what the per-pixel formulas give: over mostly opaque destinations with some
// translucent and transparent pixels among them, from sources of every alpha.
TEST_F(MemoryImageDraw, RowBlitsEqualPerPixelFormulas) {
  const Color colors[] = {kWhite,
                          Color(255, 255, 255, 128),
                          Color(100, 100, 100, 255),
                          Color(255, 230, 200, 180),
                          Color(0, 255, 7, 255),
                          Color(255, 255, 255, 0)};
  std::mt19937 rng(77);
  auto pixel = [&](uint32_t alphaChoice) {
    const uint32_t a = alphaChoice == 0 ? 0 : alphaChoice == 1 ? 255 : rng() & 0xFF;
    return a << 24 | (rng() & 0xFFFFFF);
  };
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 41), h = 1 + int(rng() % 3);
    std::vector<uint32_t> src(size_t(w) * size_t(h)), dst(src.size());
    const bool opaqueSource = round % 5 == 0;  // the additive blit then ignores alpha
    for (auto& p : src) p = pixel(opaqueSource ? rng() % 2 : rng() % 3);
    for (auto& p : dst) p = pixel(rng() % 8 == 0 ? rng() % 3 : 1);
    dst[rng() % dst.size()] = pixel(2);  // the destination's own flags never take a shortcut
    const Color& color = colors[size_t(round) % std::size(colors)];
    auto source = Image(w, h, src);
    const bool palette = round % 7 == 3 && source->Palettize();
    for (int mode : {0, 1}) {
      for (bool mirror : {false, true}) {
        auto dest = Image(w, h, dst);
        if (mirror)
          dest->BltFlipped(source.get(), 0, 0, Rect(0, 0, w, h), color, mode);
        else
          dest->Blt(source.get(), 0, 0, Rect(0, 0, w, h), color, mode);
        std::vector<uint32_t> expected = dst;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const uint32_t p = src[size_t(y * w + (mirror ? w - 1 - x : x))];
            uint32_t& d = expected[size_t(y * w + x)];
            d = mode == 0 ? blend::OverColored(d, p, color)
                          : blend::Add(d, p, color, source->mHasTranslucency,
                                       LarkAppBase::DefaultSaturationTable());
          }
        ASSERT_EQ(Pixels(*dest), expected)
            << "round " << round << " mode " << mode << (mirror ? " mirrored" : "")
            << (palette ? " palette" : "");
      }
    }
  }
}

// The 16-bit lane blend against the per-pixel formula for every source alpha and channel over
// an opaque destination: each colour form, each channel value of source and destination.
TEST_F(MemoryImageDraw, OverOpaqueDestinationEveryAlpha) {
  const Color colors[] = {kWhite, Color(128, 128, 128, 255), Color(255, 230, 200, 180),
                          Color(3, 250, 128, 77)};
  std::vector<uint32_t> dst, src;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t v = 0; v < 256; v += 5) {
      src.push_back(a << 24 | v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
      dst.push_back(0xFF000000u | (255 - v) << 16 | (v * 3 & 0xFF) << 8 | v);
    }
  const int w = int(src.size());
  for (const Color& color : colors) {
    std::vector<uint32_t> expected = dst, run = dst;
    for (size_t i = 0; i < expected.size(); ++i)
      expected[i] = blend::OverColored(expected[i], src[i], color);
    blend::OverRun(run.data(), src.data(), w, color);
    EXPECT_EQ(run, expected) << int(color.mRed) << " " << int(color.mAlpha);
  }
  // The translucent runs of a blit onto an opaque image.
  std::vector<uint32_t> expected = dst, run = dst;
  for (size_t i = 0; i < expected.size(); ++i)
    expected[i] = blend::OverWhite(expected[i], src[i], src[i] >> 24);
  blend::OverOpaqueRun(run.data(), src.data(), w);
  EXPECT_EQ(run, expected);
}

TEST_F(MemoryImageDraw, GoldenPicture) {
  // A sprite with soft edges, drawn plain, tinted, mirrored and additively, with lines around it.
  std::vector<uint32_t> sprite(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int d2 = (x - 8) * (x - 8) + (y - 8) * (y - 8);
      const uint32_t a = d2 < 36 ? 255 : d2 < 64 ? uint32_t(255 - (d2 - 36) * 9) : 0;
      sprite[size_t(y * 16 + x)] = a << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x80;
    }
  }
  auto source = Image(16, 16, sprite);
  auto canvas = Filled(64, 40, 0xFF203040);
  canvas->FillRect(Rect(2, 2, 60, 4), Color(255, 200, 0, 160), 0);
  canvas->Blt(source.get(), 2, 8, Rect(0, 0, 16, 16), kWhite, 0);
  canvas->Blt(source.get(), 18, 8, Rect(0, 0, 16, 16), Color(255, 120, 120, 200), 0);
  canvas->BltFlipped(source.get(), 34, 8, Rect(0, 0, 16, 16), Color(160, 160, 160), 0);
  canvas->Blt(source.get(), 50, 8, Rect(0, 0, 16, 16), kWhite, 1);
  canvas->DrawLine(2, 26, 61, 37, Color(255, 255, 255), 0);
  canvas->DrawLine(2, 37, 61, 28, Color(0, 255, 128, 128), 1);
  canvas->DrawLineSmooth(2, 30, 61, 39, Color(255, 80, 80), 0);
  canvas->DrawRect(Rect(0, 0, 63, 39), Color(90, 90, 255), 0);
  EXPECT_TRUE(testing_support::MatchesGoldenPng("graphics/software_drawing.png", 64, 40,
                                                canvas->GetBits()));
}

}  // namespace
}  // namespace Lark
