/*
 * Checks the DDImage surface blitters, fills and line drawers against exact pixel values. The
 * expected values come from five sources: hand-picked edge cases, a replay of the run-by-run
 * premultiplied walk, a slow per-channel Model of each blend formula on seeded random pixels, a
 * floating-point bilinear reference for rotated blits, and comparisons between the two 5-6-5 field
 * orders. Each case first starts a display in a chosen pixel format through the fixture's Start.
 * It then builds a destination with Surface, which holds raw values in that format, and a
 * MemoryImage source with Source, which holds ARGB words. It draws once and reads the surface back
 * with At. Model reads its shifts and bit counts from the started display, so it is built after
 * Start for each format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display_fixture.h"
#include "lark/graphics/SurfaceBlitters.h"
#include "vorna/Random.h"

namespace Lark {
namespace {

// Opaque white; Model compares the tint against it to choose its untinted formulas.
const Color kWhite(255, 255, 255, 255);

class SurfaceBlitterTest : public DisplayTest {
 protected:
  // A destination surface image of w by h whose surface holds the given values.
  std::unique_ptr<DDImage> Surface(int w, int h, const std::vector<uint32_t>& values) {
    // Starts from opaque black, calls GenerateSurface, then overwrites the surface from values in
    // row order: index i is column i % w, row i / w. values must therefore hold at least w * h
    // entries.
    auto image = Image(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0xFF000000));
    EXPECT_TRUE(image->GenerateSurface());
    for (int i = 0; i < w * h; ++i) image->mSurface->set_pixel_at(i % w, i / w, values[size_t(i)]);
    return image;
  }
  // Pixels are ARGB words in row order, w per row.
  std::unique_ptr<MemoryImage> Source(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<MemoryImage>(&app);
    image->SetBits(pixels.data(), w, h);
    return image;
  }
  // Returns the raw surface value in the started format; 16-bit formats use only the low 16 bits.
  uint32_t At(DDImage& image, int x, int y) { return image.mSurface->pixel_at(x, y); }
};

const dd::PixelFormat k565 = dd::PixelFormat::rgb565();
const dd::PixelFormat k32 = dd::PixelFormat::rgb888();

TEST_F(SurfaceBlitterTest, BlendEdgeValues) {
  struct Case {
    const char* name;
    dd::PixelFormat format;
    uint32_t source;  // ARGB
    uint32_t dest;    // surface value
    bool direct;
    uint32_t expected;
  } cases[] = {
      {"black 128 over white", k565, 0x80000000, 0xFFFF, false, 0x7BEF},
      {"opaque black", k565, 0xFF000000, 0xFFFF, false, 0x0000},
      {"transparent", k565, 0x00000000, 0x1234, false, 0x1234},
      {"32-bit black 128 over white", k32, 0x80000000, 0x00FFFFFF, false, 0x807F7F7F},
      {"direct opaque white over black", k565, 0xFFFFFFFF, 0x0000, true, 0xF7BE},
      {"direct opaque black over white", k565, 0xFF000000, 0xFFFF, true, 0x0020},
      {"direct black 128 over white", k565, 0x80000000, 0xFFFF, true, 0x7BEF},
  };
  // The display restarts for each case because the format changes between cases. direct marks the
  // source with SetDrawFlag; the formula test models that case with Direct on raw ARGB. In 32
  // bits, the premultiplied word is added whole, so the 0x80 alpha survives in the top byte:
  // 0x80000000 + 0x7F7F7F = 0x807F7F7F. In Model's packed 5-6-5 form, half of 0xFFFF is 0x7BEF.
  // Opaque direct white over black moves by only 31/32, which leaves each field one step short:
  // 0xF7BE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Start(c.format), 0);
    auto dest = Surface(1, 1, {c.dest});
    auto source = Source(1, 1, {c.source});
    source->SetDrawFlag(c.direct);
    dest->NormalBlt(source.get(), 0, 0, Rect(0, 0, 1, 1), kWhite);
    EXPECT_EQ(At(*dest, 0, 0), c.expected);
  }
}

// The premultiplied white blit as the pixel walk does it: the source's run table read run by
// run, a run whose first word is transparent skipped, an opaque one copied, every pixel of the
// others blended with its own alpha.
uint32_t WalkBlend(const dd::PixelFormat& format, uint32_t d, uint32_t p) {
  const uint32_t alpha = p >> 24;
  // In 32 bits, red and blue are scaled together in one word and green on its own, each by (256 -
  // alpha) >> 8. The premultiplied source is then added on top.
  if (format.bits == 32)
    return p + ((((d & 0xFF00FF) * (256 - alpha)) >> 8) & 0xFF00FF) +
           ((((d & 0xFF00) * (256 - alpha)) >> 8) & 0xFF00);
  // 16-bit formats pick their spread constant by the green mask. The destination weight is cut to
  // five bits, (256 - alpha) >> 3, and the product is shifted back by 5.
  const uint32_t k = format.green_mask == 0x7E0 ? kSpread565 : kSpread555;
  const uint32_t m = ((Spread(d, k) * ((256 - alpha) >> 3)) >> 5) & k;
  // The folded result plus the source is kept to 16 bits.
  return (Fold(m) + p) & 0xFFFF;
}

TEST_F(SurfaceBlitterTest, PremultipliedBlitGivesThePixelWalksResults) {
  // Rows of runs of random kinds and lengths: transparent, opaque, translucent with random
  // alphas (0 and 255 among them), a translucent pixel alone; widths that leave every remainder
  // of the wide registers, one longer than a run table entry holds (255). The blit starts at an
  // odd place of an odd sub-rectangle of the source.
  const dd::PixelFormat formats[] = {k565, dd::PixelFormat::rgb555(), k32};
  // A fixed seed makes the runs and background repeat on every run of the test.
  vorna::srand(7);
  // random(n) gives a value from 0 to n - 1.
  auto random = [](uint32_t n) { return uint32_t(vorna::rand()) % n; };
  for (const dd::PixelFormat& format : formats) {
    for (const int width : {1, 7, 9, 31, 40, 300}) {
      SCOPED_TRACE(testing::Message() << format.bits << "-bit " << std::hex << format.green_mask
                                      << std::dec << ", width " << width);
      ASSERT_EQ(Start(format, true, 320, 48), 0);
      // Three spare columns let the sub-rectangle begin at column 2 and still leave one column to
      // its right.
      const int w = width + 3, h = 5;
      std::vector<uint32_t> pixels;
      while (pixels.size() < size_t(w * h)) {
        // Kind 0 is a transparent run, 1 an opaque run and 2 a translucent run, each 1 to 40
        // pixels long. Kind 3 draws random(1) = 0, so its length is always 1.
        const uint32_t kind = random(4), length = 1 + random(kind == 3 ? 1 : 40);
        for (uint32_t i = 0; i < length; ++i) {
          // Kinds 2 and 3 draw alpha from 0 to 255, so 0 and 255 can also appear inside
          // translucent runs.
          const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random(256);
          pixels.push_back(alpha << 24 | (uint32_t(vorna::rand()) << 9 ^ uint32_t(vorna::rand())));
        }
      }
      // The last run can overshoot the image, so the vector is cut to exactly w * h pixels.
      pixels.resize(size_t(w * h));
      auto source = Source(w, h, pixels);
      // The background is 4 rows of 320 values.
      std::vector<uint32_t> before(size_t(320 * 4));
      // 16-bit formats keep only the low half of each background value.
      for (uint32_t& v : before)
        v = (uint32_t(vorna::rand()) << 17 ^ uint32_t(vorna::rand())) &
            (format.bits == 32 ? ~0u : 0xFFFFu);
      auto dest = Surface(320, 4, before);
      // The sub-rectangle starts at source (2,1), is width columns by 3 rows, and is drawn at
      // destination (5,1).
      const Rect src(2, 1, width, 3);
      dest->NormalBlt(source.get(), 5, 1, src, kWhite);

      // The expected values are built from the source's own premultiplied native words and alpha
      // run lengths, both indexed like pixels (row * w + column).
      const uint32_t* native = source->GetPremultipliedNativeBits(display);
      const uint8_t* runs = source->GetAlphaRunLengths();
      std::vector<uint32_t> expected = before;
      for (int row = 0; row < src.mHeight; ++row) {
        const size_t base = size_t(src.mY + row) * size_t(w) + size_t(src.mX);
        for (int i = 0; i < src.mWidth;) {
          // A table entry of 0 counts as 1. A run is cut at the end of the sub-rectangle row: with
          // 7 columns left and an entry of 40, the run is 7.
          const int run = std::min<int>(src.mWidth - i, std::max<int>(runs[base + size_t(i)], 1));
          const uint32_t first = native[base + size_t(i)] >> 24;
          for (int k = i; k < i + run && first != 0; ++k) {
            // Destination row 1 + row and column 5 + k match the blit's placement at (5,1).
            uint32_t& out = expected[size_t((1 + row) * 320 + 5 + k)];
            const uint32_t p = native[base + size_t(k)];
            out = first == 255 ? p : WalkBlend(format, out, p);
            // 16-bit surfaces store only the low half.
            if (format.bits == 16) out &= 0xFFFF;
          }
          i += run;
        }
      }
      // Every destination pixel is checked, so a stray write outside the blitted area also fails.
      for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 320; ++px)
          ASSERT_EQ(At(*dest, px, py), expected[size_t(py * 320 + px)]) << px << ", " << py;
    }
  }
}

TEST_F(SurfaceBlitterTest, AdditiveAndMultiplyEdgeValues) {
  ASSERT_EQ(Start(k565), 0);
  // 0xFF7B7C7B converts to 0x7BEF.
  struct Case {
    int mode;
    // Mode 1 is AdditiveBlt and mode 2 is MultiplyBlt. Doubling each 5-6-5 field of 0x7BEF gives
    // 0xF7DE, and additive over white saturates at 0xFFFF. Multiplying full fields gives 31 * 31
    // >> 5 = 30 and 63 * 63 >> 6 = 62, which is 0xF7DE. A black source leaves 0x1234 untouched.
    uint32_t source, dest, expected;
  } cases[] = {
      {1, 0xFF7B7C7B, 0x7BEF, 0xF7DE},
      {1, 0xFF7B7C7B, 0xFFFF, 0xFFFF},
      {2, 0xFFFFFFFF, 0xFFFF, 0xF7DE},
      {2, 0xFF000000, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    auto dest = Surface(1, 1, {c.dest});
    auto source = Source(1, 1, {c.source});
    if (c.mode == 1)
      dest->AdditiveBlt(source.get(), 0, 0, Rect(0, 0, 1, 1), kWhite);
    else
      dest->MultiplyBlt(source.get(), 0, 0, Rect(0, 0, 1, 1), kWhite);
    EXPECT_EQ(At(*dest, 0, 0), c.expected) << c.mode << " " << std::hex << c.source;
  }
}

TEST_F(SurfaceBlitterTest, AlmostWhiteTakesTheColouredPath) {
  ASSERT_EQ(Start(k32), 0);
  // A black destination contributes nothing, so only the scaled source term remains.
  auto dest = Surface(1, 1, {0x00000000});
  auto source = Source(1, 1, {0xFFFFFFFF});
  // Tint alpha 254 keeps the tint from equalling kWhite.
  dest->NormalBlt(source.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 254));
  // k = 254, e = 254: a scaled blend of white (P = 0xFFFFFFFF) over black.
  const uint32_t lane = ((0xFF00FFu * 254) >> 8) & 0xFF00FF;
  EXPECT_EQ(At(*dest, 0, 0), lane | (((0xFF00u * 254) >> 8) & 0xFF00));
}

TEST_F(SurfaceBlitterTest, MirroredBlitsWriteRightToLeft) {
  ASSERT_EQ(Start(k32), 0);
  // Written as ARGB, the source columns are blue, green and red.
  auto source = Source(3, 1, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
  for (int mode = 0; mode < 3; ++mode) {
    // Multiply starts from white so the product shows the source colours; the other two modes
    // start from black.
    auto dest = Surface(5, 1, std::vector<uint32_t>(5, mode == 2 ? 0xFFFFFF : 0));
    // All three modes place the 3-column source at x 1, covering columns 1 to 3.
    if (mode == 0) dest->NormalBltMirror(source.get(), 1, 0, Rect(0, 0, 3, 1), kWhite);
    if (mode == 1) dest->AdditiveBltMirror(source.get(), 1, 0, Rect(0, 0, 3, 1), kWhite);
    if (mode == 2) dest->MultiplyBltMirror(source.get(), 1, 0, Rect(0, 0, 3, 1), kWhite);
    // Each place shows only the channel of the source column that belongs there.
    auto only = [&](int px, uint32_t mask) {
      const uint32_t v = At(*dest, px, 0) & 0xFFFFFF;
      return (v & mask) != 0 && (v & ~mask) == 0;
    };
    EXPECT_TRUE(only(3, 0x0000FF)) << mode;
    EXPECT_TRUE(only(2, 0x00FF00)) << mode;
    EXPECT_TRUE(only(1, 0xFF0000)) << mode;
    // Column 0 lies outside the blit and must keep its starting value.
    EXPECT_EQ(At(*dest, 0, 0), mode == 2 ? 0xFFFFFFu : 0u) << mode;
  }
}

TEST_F(SurfaceBlitterTest, FillAndLineEdgeValues) {
  struct Case {
    dd::PixelFormat format;
    bool line;
    Color color;
    uint32_t expected;
  } cases[] = {
      {k565, false, Color(255, 255, 255), 0xFFFF}, {k565, false, Color(128, 128, 128), 0x7BEF},
      {k565, true, Color(255, 255, 255), 0xF7DE},  {k32, false, Color(255, 255, 255), 0xFEFEFE},
      {k32, true, Color(255, 255, 255), 0xFEFEFE}, {k32, false, Color(255, 0, 0), 0xFE0000},
      {k32, true, Color(255, 0, 0), 0xFE0000},
  };
  // Opaque 5-6-5 fills compute (mask * (v + 1)) >> 8. For v = 255 this fills the field (0xFFFF);
  // for grey 128 the fields are 0x7800 + 0x3E0 + 0xF = 0x7BEF. In 32 bits, mask * 255 >> 8 leaves
  // 0xFE in each byte. A white 16-bit line gives 0xF7DE rather than a fill's 0xFFFF.
  for (const Case& c : cases) {
    ASSERT_EQ(Start(c.format), 0);
    // Pixel (3,3) lies outside both the 2 by 2 rectangle at (1,1) and the line, so it must keep
    // 0x1234.
    auto dest = Surface(4, 4, std::vector<uint32_t>(16, 0x1234));
    if (c.line)
      dest->NormalDrawLine(0.5, 0.5, 3.5, 2.5, c.color);
    else
      dest->NormalFillRect(Rect(1, 1, 2, 2), c.color);
    // The line is checked at its start pixel (0,0), the fill at its corner (1,1).
    EXPECT_EQ(At(*dest, c.line ? 0 : 1, c.line ? 0 : 1), c.expected);
    EXPECT_EQ(At(*dest, 3, 3), 0x1234u);
  }
  ASSERT_EQ(Start(k565), 0);
  auto dest = Surface(2, 1, {0x1234, 0x0000});
  // Additive white saturates both 0x1234 and 0 to 0xFFFF.
  dest->AdditiveFillRect(Rect(0, 0, 2, 1), Color(255, 255, 255));
  EXPECT_EQ(At(*dest, 0, 0), 0xFFFFu);
  EXPECT_EQ(At(*dest, 1, 0), 0xFFFFu);
}

TEST_F(SurfaceBlitterTest, LineWalk) {
  ASSERT_EQ(Start(k32), 0);
  struct Case {
    double x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      {0.5,
       0.5,
       10.5,
       3.5,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}}},
      {10.5,
       3.5,
       0.5,
       0.5,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}}},
      // The last minor step would reach x = 2, past the endpoints' box: the walk stops there.
      {1, 1, 1.9, 5, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
  };
  // The first two cases are the same line drawn in opposite directions and must cover the same
  // pixels.
  for (const Case& c : cases) {
    auto dest = Surface(12, 8, std::vector<uint32_t>(96, 0));
    dest->NormalDrawLine(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255));
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x)
        if (At(*dest, x, y) != 0) drawn.emplace_back(x, y);
    // Both lists are sorted, so only the set of lit pixels matters, not the order of the walk.
    std::sort(drawn.begin(), drawn.end());
    auto expected = c.pixels;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected) << c.x1 << "," << c.y1;
  }
}

TEST_F(SurfaceBlitterTest, SmoothLineWeights) {
  ASSERT_EQ(Start(k32), 0);
  auto dest = Surface(12, 4, std::vector<uint32_t>(48, 0));
  dest->DrawSmoothLine(0.25, 0.25, 8.25, 2.25, Color(255, 255, 255));
  // The start fraction is trunc(0.25 * 0.25 * 65536) = 4096: weight 16, so the start pixel takes
  // 239 parts of the colour (0xFF in place: 0xFE0000 for red) over black.
  EXPECT_EQ(At(*dest, 0, 0), (((0xFE0000u * 239) >> 8) & 0xFF0000) |
                                 (((0xFE00u * 239) >> 8) & 0xFF00) | ((0xFEu * 239) >> 8));
  // Full weight at the end gives the colour; far pixels stay untouched.
  EXPECT_EQ(At(*dest, 11, 3), 0u);
  // A line between two points of one pixel draws that pixel only.
  auto dot = Surface(3, 3, std::vector<uint32_t>(9, 0));
  dot->DrawSmoothLine(1.0, 1.0, 1.5, 1.5, Color(255, 255, 255));
  int drawn = 0;
  // Counts the non-black pixels of the 3 by 3 surface.
  for (int i = 0; i < 9; ++i) drawn += At(*dot, i % 3, i / 3) != 0;
  EXPECT_EQ(drawn, 1);
}

// ---------------------------------------------------------------------------------------------
// Every blitter against a slow model of its formula, on seeded random pixels.

struct Model {
  // Model recomputes one pixel of each blitter in plain arithmetic. f is the format, m holds its
  // masks, and s and n hold the display's shifts and bit counts, in red, green, blue order.
  dd::PixelFormat f;
  const DDInterface* d;
  uint32_t m[3];
  int s[3], n[3];
  Model(const dd::PixelFormat& format, const DDInterface* display) : f(format), d(display) {
    m[0] = f.red_mask, m[1] = f.green_mask, m[2] = f.blue_mask;
    s[0] = d->mRedShift, s[1] = d->mGreenShift, s[2] = d->mBlueShift;
    n[0] = d->mRedBits, n[1] = d->mGreenBits, n[2] = d->mBlueBits;
  }
  bool Is16() const { return f.bits == 16; }
  // True only for 16-bit formats whose green mask is 0x7E0 or 0x3E0; these use the spread-word
  // formulas.
  bool Packed() const { return Is16() && (m[1] == 0x7E0 || m[1] == 0x3E0); }
  // In the 5-6-5 mask, green sits in the high half and red and blue in the low half, leaving free
  // bits between fields. A product by a 5-bit weight can grow into those bits before the shift
  // right by 5.
  uint32_t K() const { return m[1] == 0x7E0 ? 0x07E0F81Fu : 0x03E07C1Fu; }
  uint32_t Store(uint32_t v) const { return Is16() ? v & 0xFFFF : v; }
  // For example, Sp(0xFFFF, 0x07E0F81F) = 0x07E0F81F.
  static uint32_t Sp(uint32_t v, uint32_t k) { return (v | v << 16) & k; }
  // Folds the high half back onto the low half: 0x03E0780F becomes 0x7BEF.
  static uint32_t Fo(uint32_t v) { return (v | v >> 16) & 0xFFFF; }
  // Clamps to the field's largest value: 40 in a 5-bit field becomes 31.
  int Sat(int c, uint32_t i) const { return int(std::min<uint32_t>(i, (1u << n[c]) - 1)); }
  static int Ch(const Color& c, int i) { return i == 0 ? c.mRed : i == 1 ? c.mGreen : c.mBlue; }

  uint32_t Premultiplied(uint32_t d0, uint32_t p, const Color& c) const {
    const uint32_t a = p >> 24;
    // A transparent source leaves the destination unchanged, whatever the tint.
    if (a == 0) return d0;
    // Untinted: an opaque pixel is stored as is, and a translucent one scales the destination by
    // 256 - a and adds the premultiplied source.
    if (c == kWhite) {
      if (a == 255) return Store(p);
      if (Packed()) return (Fo(((Sp(d0, K()) * ((256 - a) >> 3)) >> 5) & K()) + p) & 0xFFFF;
      uint32_t out = p;
      if (Is16()) {
        // Unpacked 16-bit layouts are scaled field by field with an 8-bit weight.
        for (int i = 0; i < 3; ++i) out += (((d0 & m[i]) * (256 - a)) >> 8) & m[i];
        return out & 0xFFFF;
      }
      return p + ((((d0 & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF) +
             ((((d0 & 0xFF00) * (256 - a)) >> 8) & 0xFF00);
    }
    uint32_t k[3];
    // Each tint factor is the channel times the tint alpha over 255. Color(200,200,200,255) gives
    // k = 200 for all three channels and counts as grey.
    for (int i = 0; i < 3; ++i) k[i] = uint32_t(c.mAlpha * Ch(c, i) / 255);
    const bool grey = k[0] == k[1] && k[1] == k[2];
    const bool copy = a == 255 && c.mAlpha == 255;
    // Combined alpha: a = 128 with tint alpha 200 gives e = 25600 / 255 = 100.
    const uint32_t e = a * uint32_t(c.mAlpha) / 255;
    // A grey tint in a packed format uses one 5-bit factor, k >> 3, for every field.
    if (grey && Packed()) {
      const uint32_t g5 = k[0] >> 3;
      if (copy) return Fo(((Sp(p & 0xFFFF, K()) * g5) >> 5) & K());
      return Fo(((Sp(p & 0xFFFF, K()) * g5 + Sp(d0, K()) * ((256 - e) >> 3)) >> 5) & K());
    }
    if (grey && !Is16()) {
      if (copy)
        return ((((p & 0xFF00FF) * k[0]) >> 8) & 0xFF00FF) |
               ((((p & 0xFF00) * k[0]) >> 8) & 0xFF00);
      return (((((d0 & 0xFF00FF) * (256 - e)) + (p & 0xFF00FF) * k[0]) >> 8) & 0xFF00FF) |
             (((((d0 & 0xFF00) * (256 - e)) + (p & 0xFF00) * k[0]) >> 8) & 0xFF00);
    }
    uint32_t out = 0;
    // Any other tint is applied channel by channel; a copy drops the destination term.
    for (int i = 0; i < 3; ++i)
      out += copy ? (((p & m[i]) * k[i]) >> 8) & m[i]
                  : ((((d0 & m[i]) * (256 - e)) + (p & m[i]) * k[i]) >> 8) & m[i];
    return out;
  }
  // Blends the raw ARGB source, not premultiplied, by its own alpha. standard picks between the
  // packed and word formulas and the per-channel one.
  uint32_t Direct(uint32_t d0, uint32_t sArgb, bool standard) const {
    const uint32_t a = sArgb >> 24;
    if (Packed() && standard) {
      // Builds the source's spread word from the top bits of each 8-bit channel, with green going
      // to the high half.
      const uint32_t A =
          m[1] == 0x7E0
              ? ((sArgb & 0xFC00) << 11) | ((sArgb >> 3) & 0x1F) | ((sArgb >> 8) & 0xF800)
              : ((sArgb >> 3) & 0x1F) | ((sArgb >> 9) & 0x7C00) | ((sArgb & 0xF800) << 10);
      const uint32_t D = Sp(d0, K());
      // Moves D toward A by a weight of (a >> 3) / 32, so alpha 255 moves only 31/32 of the way.
      return Fo(((((A - D) * (a >> 3)) >> 5) + D) & K());
    }
    if (!Is16() && standard) {
      const uint32_t rb = d0 & 0xFF00FF, g = d0 & 0xFF00;
      return ((rb + ((((sArgb & 0xFF00FF) - rb) * a) >> 8)) & 0xFF00FF) |
             ((g + ((((sArgb & 0xFF00) - g) * a) >> 8)) & 0xFF00);
    }
    // Otherwise each channel rounds with m / 2 before the shift. 16-bit scales the 8-bit value
    // into the field as m * v * a / 256; 32-bit first reduces v * a to 8 bits.
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t v = (sArgb >> (16 - 8 * i)) & 0xFF;
      out += Is16() ? ((((d0 & m[i]) * (256 - a)) + (m[i] * v * a) / 256 + m[i] / 2) >> 8) & m[i]
                    : ((((d0 & m[i]) * (256 - a)) + m[i] * ((v * a) / 256) + m[i] / 2) >> 8) & m[i];
    }
    return out;
  }
  uint32_t Add(uint32_t d0, uint32_t p, const Color& c) const {
    // A source with all colour bits zero leaves the destination unchanged, whatever its alpha.
    if ((p & 0xFFFFFF) == 0) return d0;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t k = uint32_t(c.mAlpha * Ch(c, i) / 255);
      // Untinted adds the two fields; tinted adds the source field scaled by k / 256. Sat clamps
      // either sum, so 20 + 20 in a 5-bit field gives 31.
      const uint32_t idx = c == kWhite ? ((d0 & m[i]) + (p & m[i])) >> s[i]
                                       : ((d0 & m[i]) >> s[i]) + (k * ((p & m[i]) >> s[i])) / 256;
      out |= uint32_t(Sat(i, idx)) << s[i];
    }
    return out;
  }
  uint32_t Multiply(uint32_t d0, uint32_t p) const {
    if ((p & 0xFFFFFF) == 0) return d0;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
      out |= ((((d0 & m[i]) >> s[i]) * ((p & m[i]) >> s[i])) >> n[i]) << s[i];
    return out;
  }
};

uint32_t RandomPixel() {
  // A quarter of pixels are transparent, a quarter opaque, and half get a random alpha, which can
  // itself be 0 or 255.
  const int kind = vorna::rand() % 4;
  const uint32_t rgb = uint32_t(vorna::rand()) << 9 ^ uint32_t(vorna::rand());
  const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : uint32_t(vorna::rand() % 256);
  return alpha << 24 | (rgb & 0xFFFFFF);
}

TEST_F(SurfaceBlitterTest, BlittersMatchTheirFormulas) {
  const dd::PixelFormat formats[] = {dd::PixelFormat::rgb565(), dd::PixelFormat::rgb555(),
                                     dd::PixelFormat::bgr565(), dd::PixelFormat::rgb888()};
  // White, a grey tint, a coloured translucent tint and a dark translucent grey, so each tint
  // branch of Model is reached.
  const Color colors[] = {kWhite, Color(200, 200, 200, 255), Color(255, 128, 30, 200),
                          Color(90, 90, 90, 77)};
  // The 7 by 4 sub-rectangle at (1,1) lands at (5,3), covering columns 5 to 11 and rows 3 to 6 of
  // the 16 by 9 destination, with a border left around it.
  const int sw = 9, sh = 5, dw = 16, dh = 9;
  for (const dd::PixelFormat& format : formats) {
    ASSERT_EQ(Start(format), 0);
    const Model model(format, display);
    // Each format gets its own seed, derived from its masks and bit count.
    vorna::srand(uint32_t(format.red_mask + format.bits));
    for (int round = 0; round < 3; ++round) {
      std::vector<uint32_t> pixels(sw * sh);
      for (auto& p : pixels) p = RandomPixel();
      if (round == 1)  // an opaque source takes the opaque copy
        for (auto& p : pixels) p |= 0xFF000000;
      std::vector<uint32_t> background(dw * dh);
      for (auto& v : background)
        v = model.Store(uint32_t(vorna::rand()) << 15 ^ uint32_t(vorna::rand()) << 3);
      auto source = Source(sw, sh, pixels);
      const uint32_t* native = source->GetPremultipliedNativeBits(display);
      const Rect src(1, 1, 7, 4);
      const int x = 5, y = 3;
      // Blitters 0 to 5 are normal, additive and multiply, each plain and then mirrored. Blitter 6
      // is the normal blit of a source marked with SetDrawFlag, run only with white.
      for (int blitter = 0; blitter < 7; ++blitter) {
        for (const Color& color : colors) {
          if (blitter == 6 && color != kWhite) continue;
          SCOPED_TRACE(std::to_string(format.bits) + " mask " + std::to_string(format.red_mask) +
                       " blitter " + std::to_string(blitter) + " alpha " +
                       std::to_string(color.mAlpha) + " round " + std::to_string(round));
          auto dest = Surface(dw, dh, background);
          // The source is shared by all blitters, so the flag is set afresh each time.
          source->SetDrawFlag(blitter == 6);
          switch (blitter) {
            case 0: dest->NormalBlt(source.get(), x, y, src, color); break;
            case 1: dest->NormalBltMirror(source.get(), x, y, src, color); break;
            case 2: dest->AdditiveBlt(source.get(), x, y, src, color); break;
            case 3: dest->AdditiveBltMirror(source.get(), x, y, src, color); break;
            case 4: dest->MultiplyBlt(source.get(), x, y, src, color); break;
            case 5: dest->MultiplyBltMirror(source.get(), x, y, src, color); break;
            case 6: dest->NormalBlt(source.get(), x, y, src, color); break;
          }
          // Only the plain normal blit, with white and an opaque source, is modelled as a straight
          // copy; its mirrored twin goes through Premultiplied.
          const bool opaqueCopy = blitter == 0 && color == kWhite && round == 1;
          for (int row = 0; row < dh; ++row)
            for (int col = 0; col < dw; ++col) {
              uint32_t expected = background[size_t(row * dw + col)];
              const int i = col - x, j = row - y;
              if (i >= 0 && j >= 0 && i < src.mWidth && j < src.mHeight) {
                const bool mirror = blitter == 1 || blitter == 3 || blitter == 5;
                // Mirrored blits read source column mWidth - 1 - i of the sub-rectangle:
                // destination offset 0 reads column 1 + 6 = 7.
                const int si = src.mX + (mirror ? src.mWidth - 1 - i : i);
                const size_t at = size_t((src.mY + j) * sw + si);
                const uint32_t p = native[at];
                if (blitter == 6)
                  expected = model.Direct(expected, pixels[at], IsStandardColorOrder());
                else if (opaqueCopy)
                  expected = model.Store(p);
                else if (blitter <= 1)
                  expected = model.Premultiplied(expected, p, color);
                else if (blitter <= 3)
                  expected = model.Add(expected, p, color);
                else
                  expected = model.Multiply(expected, p);
              }
              ASSERT_EQ(At(*dest, col, row), expected) << col << "," << row;
            }
        }
      }
    }
  }
}

TEST_F(SurfaceBlitterTest, FillsMatchTheirFormulas) {
  const dd::PixelFormat formats[] = {dd::PixelFormat::rgb565(), dd::PixelFormat::rgb555(),
                                     dd::PixelFormat::bgr565(), dd::PixelFormat::rgb888()};
  for (const dd::PixelFormat& format : formats) {
    ASSERT_EQ(Start(format), 0);
    const Model model(format, display);
    vorna::srand(7);
    std::vector<uint32_t> background(36);
    for (auto& v : background)
      v = model.Store(uint32_t(vorna::rand()) << 15 ^ uint32_t(vorna::rand()));
    for (int trial = 0; trial < 20; ++trial) {
      // Every third trial is opaque; the others take a random alpha.
      const Color color(vorna::rand() % 256, vorna::rand() % 256, vorna::rand() % 256,
                        trial % 3 == 0 ? 255 : vorna::rand() % 256);
      for (int additive = 0; additive < 2; ++additive) {
        auto dest = Surface(6, 6, background);
        if (additive)
          dest->AdditiveFillRect(Rect(1, 2, 4, 3), color);
        else
          dest->NormalFillRect(Rect(1, 2, 4, 3), color);
        for (int i = 0; i < 36; ++i) {
          const int cx = i % 6, cy = i / 6;
          uint32_t expected = background[size_t(i)];
          if (cx >= 1 && cx < 5 && cy >= 2 && cy < 5) {
            const uint32_t d0 = expected;
            uint32_t out = 0;
            const uint32_t a = uint32_t(color.mAlpha);
            for (int c = 0; c < 3; ++c) {
              const uint32_t m = model.m[c], v = uint32_t(Model::Ch(color, c));
              if (additive) {
                // Additive scales the tint by alpha and cuts it to the field width by dropping the
                // low 8 - n bits: 255 in a 5-bit field gives 31. The result is added to the field
                // and clamped.
                const uint32_t k = a * v / 255;
                const uint32_t o = k >> (8 - model.n[c]);
                out |= uint32_t(model.Sat(c, o + ((d0 & m) >> model.s[c]))) << model.s[c];
              } else if (a == 255) {
                // 16-bit multiplies the mask by v + 1, so 255 fills the field. 32-bit multiplies
                // by v, so 255 gives 0xFE.
                out += model.Is16() ? ((m * (v + 1)) >> 8) & m : ((m * v) >> 8) & m;
              } else if (model.Is16()) {
                // Translucent 16-bit rounds a * v with +128 and adds m before shifting the
                // destination term. 32-bit rounds with +127 and has no destination rounding.
                out += (((m * (((a * v + 128) >> 8) + 1)) >> 8) & m) +
                       ((((d0 & m) * (256 - a) + m) >> 8) & m);
              } else {
                out += (((m * (((a * v + 127) >> 8) + 1)) >> 8) & m) +
                       ((((d0 & m) * (256 - a)) >> 8) & m);
              }
            }
            expected = model.Store(out);
          }
          ASSERT_EQ(At(*dest, cx, cy), expected) << format.red_mask << " " << trial << " " << i;
        }
      }
    }
  }
}

// The rotated blit against a float reference of bilinear sampling and blending.
TEST_F(SurfaceBlitterTest, RotatedBlitFollowsAFloatReference) {
  const dd::PixelFormat formats[] = {dd::PixelFormat::rgb565(), dd::PixelFormat::rgb555(),
                                     dd::PixelFormat::bgr565(), dd::PixelFormat::rgb888()};
  for (const dd::PixelFormat& format : formats) {
    ASSERT_EQ(Start(format), 0);
    const Model model(format, display);
    vorna::srand(11);
    std::vector<uint32_t> pixels(12 * 12);
    // Only opaque pixels are used, so source alpha never enters the reference.
    for (auto& p : pixels)
      p = 0xFF000000 | (uint32_t(vorna::rand()) << 9 ^ uint32_t(vorna::rand()));
    auto source = Source(12, 12, pixels);
    for (double angle : {0.0, 0.3, 1.5707963}) {
      auto dest = Surface(32, 32, std::vector<uint32_t>(1024, 0));
      // Drawn at (10,10) about the source centre (6,6), clipped to the whole destination.
      dest->BltWithRotation(source.get(), 10, 10, Rect(0, 0, 12, 12), Rect(0, 0, 32, 32), kWhite, 0,
                            angle, 6, 6);
      // Sample where the destination pixel's corner maps into the source; compare channels in 8
      // bits with a tolerance of two steps of the narrowest channel.
      int compared = 0;
      for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 32; ++px) {
          // Offsets from the rotation centre in destination space, which sits at 10 + 6 = 16 on
          // each axis.
          const double X = px - 10 - 6, Y = py - 6 - 10;
          const double u = X * std::cos(angle) - Y * std::sin(angle) + 6;
          const double v = X * std::sin(angle) + Y * std::cos(angle) + 6;
          // Keeps samples inside the source with a margin, so iu + 1 and iv + 1 stay within the 12
          // by 12 pixels.
          if (u < 1.01 || v < 1.01 || u > 9.99 || v > 9.99) continue;
          const int iu = int(u), iv = int(v);
          const double fu = u - iu, fv = v - iv;
          const uint32_t got = At(*dest, px, py);
          for (int c = 0; c < 3; ++c) {
            auto ch = [&](int dx, int dy) {
              return double((pixels[size_t((iv + dy) * 12 + iu + dx)] >> (16 - 8 * c)) & 0xFF);
            };
            const double ref = ch(0, 0) * (1 - fu) * (1 - fv) + ch(1, 0) * fu * (1 - fv) +
                               ch(0, 1) * (1 - fu) * fv + ch(1, 1) * fu * fv;
            // Widens the field to 8 bits: a 5-bit 31 becomes 255.
            const double value =
                double((got & model.m[c]) >> model.s[c]) * 255.0 / double((1 << model.n[c]) - 1);
            // For a 5-bit field the tolerance is 2 * 255 / 31 + 1.5, about 17.95.
            EXPECT_NEAR(value, ref, 2.0 * 255.0 / ((1 << model.n[c]) - 1) + 1.5)
                << px << "," << py << " angle " << angle << " channel " << c;
          }
          ++compared;
        }
      // Fails if the margin check skipped nearly every pixel.
      EXPECT_GT(compared, 20);
    }
  }
}

// A tinted rotated or fractional blit gives the same picture on 5-6-5 as on its mirror order
// (blue in the high field), the red and blue fields swapped: both follow one channel formula,
// whichever loop draws it.
TEST_F(SurfaceBlitterTest, TintedRotatedBlitIsTheSameInEitherFieldOrder) {
  // Swaps the 5-bit fields at the top and bottom of a 16-bit word and keeps green: 0xF800 becomes
  // 0x001F.
  auto swapped = [](uint32_t p) { return (p & 0x07E0) | (p >> 11) | ((p & 0x1F) << 11); };
  vorna::srand(5);
  std::vector<uint32_t> pixels(12 * 12);
  // About one pixel in three has its alpha cleared to 0.
  for (auto& p : pixels)
    p = (uint32_t(vorna::rand()) << 16 ^ uint32_t(vorna::rand())) &
        (vorna::rand() % 3 == 0 ? 0x00FFFFFF : 0xFFFFFFFF);
  std::vector<uint32_t> under(32 * 32);
  for (auto& p : under) p = uint32_t(vorna::rand()) & 0xFFFF;
  struct Case {
    const char* name;
    float x, y;
    double angle;
    Color tint;
  } cases[] = {
      {"fractional place, alpha only", 10.25f, 9.5f, 0.0, Color(255, 255, 255, 140)},
      {"fractional place, coloured", 10.75f, 9.25f, 0.0, Color(200, 90, 255, 255)},
      {"rotated, coloured and translucent", 10.0f, 10.0f, 0.4, Color(30, 220, 160, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> drawn[2];
    int k = 0;
    for (const dd::PixelFormat& format : {dd::PixelFormat::rgb565(), dd::PixelFormat::bgr565()}) {
      ASSERT_EQ(Start(format), 0);
      std::vector<uint32_t> start = under;
      // The bgr565 run starts from the swapped background, so both runs start from the same
      // colours.
      if (k == 1)
        for (auto& p : start) p = swapped(p);
      auto dest = Surface(32, 32, start);
      auto source = Source(12, 12, pixels);
      dest->BltWithRotation(source.get(), c.x, c.y, Rect(0, 0, 12, 12), Rect(0, 0, 32, 32), c.tint,
                            0, c.angle, 6, 6);
      for (int i = 0; i < 32 * 32; ++i)
        drawn[k].push_back(k == 1 ? swapped(At(*dest, i % 32, i / 32)) : At(*dest, i % 32, i / 32));
      ++k;
    }
    // Makes sure the blit changed something, so two untouched pictures cannot match trivially.
    EXPECT_NE(drawn[0], under);
    EXPECT_EQ(drawn[0], drawn[1]);
  }
}

TEST_F(SurfaceBlitterTest, RotatedBlitDrawsNothingOutsideTheClipOrIntoTheScreenWithoutKey) {
  ASSERT_EQ(Start(k32), 0);
  auto source = Source(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
  auto dest = Surface(8, 8, std::vector<uint32_t>(64, 0));
  // Placed at (20,20), entirely outside the 8 by 8 clip.
  dest->BltWithRotation(source.get(), 20, 20, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kWhite, 0, 0.5, 2,
                        2);
  // The second blit falls inside the destination, but mNoColorKey is set.
  dest->mNoColorKey = true;
  dest->BltWithRotation(source.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kWhite, 0, 0.5, 2,
                        2);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(At(*dest, i % 8, i / 8), 0u);
}

TEST_F(SurfaceBlitterTest, NearestStretchReadsColumnsInOrder) {
  ASSERT_EQ(Start(k32), 0);
  auto source = Source(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
  auto dest = Surface(8, 1, std::vector<uint32_t>(8, 0));
  // Stretches 4 columns to 8, so each source column should fill two destination columns.
  dest->StretchBlt(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), Rect(0, 0, 8, 1), kWhite, 0,
                   true);
  const uint32_t expected[] = {1, 1, 2, 2, 3, 3, 4, 4};
  // The low byte of each source word holds its column number, 1 to 4.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(At(*dest, i, 0) & 0xFF, expected[i]) << i;
  // Mirrored: the same columns from the right; nearest is forced.
  auto mirrored = Surface(8, 1, std::vector<uint32_t>(8, 0));
  mirrored->StretchBltFlipped(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), Rect(0, 0, 8, 1),
                              kWhite, 0, false);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(At(*mirrored, 7 - i, 0) & 0xFF, expected[i]) << i;
  // A tinted colour of alpha 0 draws nothing; a clip that leaves nothing draws nothing.
  auto untouched = Surface(8, 1, std::vector<uint32_t>(8, 0));
  untouched->StretchBlt(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), Rect(0, 0, 8, 1),
                        Color(255, 0, 0, 0), 0, true);
  // This clip starts at x 20, beyond the 8-column destination.
  untouched->StretchBlt(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), Rect(20, 0, 8, 1), kWhite,
                        0, true);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(At(*untouched, i, 0), 0u);
}

TEST_F(SurfaceBlitterTest, SmoothStretchTintsOnce) {
  ASSERT_EQ(Start(k32), 0);
  auto source = Source(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  auto dest = Surface(4, 4, std::vector<uint32_t>(16, 0));
  // A grey tint of 128 over an opaque white source.
  dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                   Color(128, 128, 128, 255), 0, false);
  // One application of the grey (k = 128) to white: 0x80 per channel, not 0x40.
  const uint32_t v = At(*dest, 1, 1);
  EXPECT_NEAR(double(v & 0xFF), 128.0, 2.0);
  EXPECT_NEAR(double((v >> 16) & 0xFF), 128.0, 2.0);
}

TEST_F(SurfaceBlitterTest, OddSixteenBitOrdersHaveNoTrianglePath) {
  ASSERT_EQ(Start(dd::PixelFormat::bgr565()), 0);
  // SurfaceFormatCode returns 0 for bgr565 and hex codes for the other formats.
  EXPECT_EQ(SurfaceFormatCode(dd::PixelFormat::bgr565()), 0);
  EXPECT_EQ(SurfaceFormatCode(dd::PixelFormat::rgb565()), 0x565);
  EXPECT_EQ(SurfaceFormatCode(dd::PixelFormat::rgb555()), 0x555);
  EXPECT_EQ(SurfaceFormatCode(dd::PixelFormat::rgb888()), 0x888);
  auto dest = Surface(8, 8, std::vector<uint32_t>(64, 0));
  auto source = Source(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
  Matrix3 matrix;
  matrix.SetIdentity();
  // An identity transform of an opaque white source at (4,4); on bgr565 the destination must stay
  // all zero.
  dest->BltTransformed(source.get(), 4, 4, matrix, Rect(0, 0, 8, 8), kWhite, 0, Rect(0, 0, 4, 4),
                       false);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(At(*dest, i % 8, i / 8), 0u);
}

}  // namespace
}  // namespace Lark
