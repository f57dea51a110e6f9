// The memory image's blit through a matrix and its textured triangles, drawn by the software
// triangle rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/memory_image_fixture.h"
#include "support/lark/PngImage.h"

namespace Lark {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;

Matrix3 Identity() {
  Matrix3 m;
  m.SetIdentity();
  return m;
}

Matrix3 Linear(float a, float b, float c, float d) {
  Matrix3 m = Identity();
  m.mM[0][0] = a;
  m.mM[0][1] = b;
  m.mM[1][0] = c;
  m.mM[1][1] = d;
  return m;
}

Matrix3 Rotation(float angle) {
  Matrix3 m = Identity();
  m.RotateRadians(angle);
  return m;
}

class MemoryImageMatrix : public ImageTest {
 protected:
  // Opaque pixels of seeded random colours.
  static std::vector<uint32_t> Opaque(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& p : px) p = 0xFF000000u | (rng() & 0xFFFFFF);
    return px;
  }
  // A red image of width x height holding a block of seeded opaque pixels at the rectangle, and a
  // sub-image that views exactly that block.
  struct FramedBlock {
    std::unique_ptr<MemoryImage> parent;
    std::unique_ptr<MemoryImage> sub;
    std::vector<uint32_t> inner;  // the block's pixels, rows top to bottom
  };
  static FramedBlock Framed(int width, int height, const Rect& block, unsigned seed) {
    FramedBlock framed;
    framed.inner = Opaque(block.mWidth, block.mHeight, seed);
    std::vector<uint32_t> px(size_t(width) * size_t(height), kRed);
    for (int y = 0; y < block.mHeight; ++y)
      for (int x = 0; x < block.mWidth; ++x)
        px[size_t((block.mY + y) * width + block.mX + x)] =
            framed.inner[size_t(y * block.mWidth + x)];
    framed.parent = Image(width, height, px);
    framed.sub = std::make_unique<MemoryImage>();
    framed.sub->SetSubImage(framed.parent.get(), block);
    return framed;
  }
  // The destination keeps its guard word: nothing was written past its pixels.
  static void ExpectGuard(const MemoryImage& image) {
    EXPECT_EQ(image.mBits[size_t(image.mWidth) * size_t(image.mHeight)], MemoryImage::kGuardWord);
  }
};

// --- Blit through a matrix ----------------------------------------------------------------

TEST_F(MemoryImageMatrix, IdentityPointSamplingReproducesTheSource) {
  // The quad is centred on (x - 0.5, y - 0.5): at (w / 2 + dx, h / 2 + dy) it covers exactly
  // the pixels dx .. dx + w - 1 and dy .. dy + h - 1, each showing its own texel.
  struct Case {
    int w, h, dx, dy;
  };
  const Case cases[] = {{8, 6, 0, 0}, {7, 5, 3, 2}, {1, 1, 4, 4}, {13, 3, 1, 6}, {3, 11, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dx << "," << c.dy);
    const std::vector<uint32_t> src = Opaque(c.w, c.h, unsigned(c.w * 31 + c.h));
    auto source = Image(c.w, c.h, src);
    auto dest = Filled(20, 14, kOpaqueBlack);
    dest->BltTransformed(source.get(), float(c.w) / 2 + float(c.dx), float(c.h) / 2 + float(c.dy),
                         Identity(), Rect(0, 0, 20, 14), kWhite, 0, Rect(0, 0, c.w, c.h), false);
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
        const uint32_t want = inside ? src[size_t((y - c.dy) * c.w + (x - c.dx))] : kOpaqueBlack;
        ASSERT_EQ(dest->mBits[y * 20 + x], want) << x << "," << y;
      }
    }
  }
}

TEST_F(MemoryImageMatrix, IdentityFilteringKeepsTheSourceWithinItsRounding) {
  // Filtering samples every pixel at its texel's centre, which keeps all but 1/65536 of that
  // texel: an opaque texel arrives with alpha 254, so each channel is (c * 254) >> 8, stored
  // opaquely. Inner pixels can be off by one more unit from the fixed-point stepping.
  const std::vector<uint32_t> src = Opaque(9, 7, 5);
  auto source = Image(9, 7, src);
  auto dest = Filled(13, 11, kOpaqueBlack);
  dest->BltTransformed(source.get(), 4.5f + 2, 3.5f + 2, Identity(), Rect(0, 0, 13, 11), kWhite, 0,
                       Rect(0, 0, 9, 7), true);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 13; ++x) {
      const uint32_t got = dest->mBits[y * 13 + x];
      if (x < 2 || x >= 11 || y < 2 || y >= 9) {
        ASSERT_EQ(got, kOpaqueBlack) << x << "," << y;
        continue;
      }
      const uint32_t texel = src[size_t((y - 2) * 9 + (x - 2))];
      ASSERT_EQ(got >> 24, 0xFFu) << x << "," << y;
      for (int shift = 0; shift < 24; shift += 8) {
        const int want = int((((texel >> shift) & 0xFF) * 254) >> 8);
        ASSERT_NEAR(int((got >> shift) & 0xFF), want, 1) << x << "," << y << " shift " << shift;
      }
    }
  }
}

// The blit computed in floating point: the destination pixel's centre taken back through the
// inverse of the matrix into the source rectangle. Fixed-point stepping moves a sample point by
// far less than kSlack of a texel, so a pixel whose point lies nearer than that to a texel
// boundary may show either texel there, and one that near the quad's edge may or may not be
// drawn; every other pixel must be exactly the reference's.
struct MatrixReference {
  static constexpr double kSlack = 0.02;

  const std::vector<uint32_t>& src;
  int srcWidth;
  Rect rect;
  double a, b, c, d;  // the linear part
  double x, y;

  // The source position (in texels from the rectangle's corner) of a destination pixel centre.
  void SourcePoint(int px, int py, double& u, double& v) const {
    const double ox = px - (x - 0.5), oy = py - (y - 0.5);
    const double det = a * d - b * c;
    u = (d * ox - b * oy) / det + rect.mWidth / 2.0;
    v = (-c * ox + a * oy) / det + rect.mHeight / 2.0;
  }

  // Whether the pixel may hold `got` when the destination held `dest`.
  bool Allows(int px, int py, uint32_t got, uint32_t dest) const {
    double u, v;
    SourcePoint(px, py, u, v);
    const bool surelyIn =
        u > kSlack && v > kSlack && u < rect.mWidth - kSlack && v < rect.mHeight - kSlack;
    const bool surelyOut =
        u < -kSlack || v < -kSlack || u > rect.mWidth + kSlack || v > rect.mHeight + kSlack;
    if (got == dest) return !surelyIn;
    if (surelyOut) return false;
    for (double du : {-kSlack, 0.0, kSlack}) {
      for (double dv : {-kSlack, 0.0, kSlack}) {
        const int tx = int(std::floor(u + du)), ty = int(std::floor(v + dv));
        if (tx < 0 || ty < 0 || tx >= rect.mWidth || ty >= rect.mHeight) continue;
        if (src[size_t((rect.mY + ty) * srcWidth + rect.mX + tx)] == got) return true;
      }
    }
    return false;
  }
};

TEST_F(MemoryImageMatrix, PointSampledMatricesMatchAFloatReference) {
  struct Case {
    const char* name;
    Matrix3 m;
  };
  const Case cases[] = {
      {"rotate 0.3", Rotation(0.3f)},
      {"rotate -1.1", Rotation(-1.1f)},
      {"rotate a quarter", Rotation(float(std::numbers::pi / 2))},
      {"rotate 2.5", Rotation(2.5f)},
      {"grow 2", Linear(2, 0, 0, 2)},
      {"shrink 0.75", Linear(0.75f, 0, 0, 0.75f)},
      {"stretch 1.6 by 0.6", Linear(1.6f, 0, 0, 0.6f)},
      {"mirror", Linear(-1, 0, 0, 1)},
      {"shear", Linear(1, 0.4f, 0, 1)},
      {"rotate and grow", Linear(1.2f, -0.9f, 0.9f, 1.2f)},
  };
  const std::vector<uint32_t> src = Opaque(24, 20, 9);
  auto source = Image(24, 20, src);
  const Rect rect(3, 2, 17, 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float x = 24.3f, y = 21.7f;
    auto dest = Filled(48, 44, kOpaqueBlack);
    dest->BltTransformed(source.get(), x, y, c.m, Rect(0, 0, 48, 44), kWhite, 0, rect, false);
    const MatrixReference ref{src,          24, rect, c.m.mM[0][0], c.m.mM[0][1], c.m.mM[1][0],
                              c.m.mM[1][1], x,  y};
    int drawn = 0;
    for (int py = 0; py < 44; ++py) {
      for (int px = 0; px < 48; ++px) {
        const uint32_t got = dest->mBits[py * 48 + px];
        drawn += got != kOpaqueBlack;
        ASSERT_TRUE(ref.Allows(px, py, got, kOpaqueBlack))
            << px << "," << py << std::hex << " got 0x" << got;
      }
    }
    const double area =
        std::abs(double(c.m.mM[0][0]) * c.m.mM[1][1] - double(c.m.mM[0][1]) * c.m.mM[1][0]) *
        rect.mWidth * rect.mHeight;
    EXPECT_NEAR(drawn, area, area * 0.1);
  }
}

TEST_F(MemoryImageMatrix, GrowingByTwoMakesBlocksOfTwoByTwo) {
  const std::vector<uint32_t> src = Opaque(5, 4, 3);
  auto source = Image(5, 4, src);
  auto dest = Filled(10, 8, kOpaqueBlack);
  dest->BltTransformed(source.get(), 5, 4, Linear(2, 0, 0, 2), Rect(0, 0, 10, 8), kWhite, 0,
                       Rect(0, 0, 5, 4), false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(dest->mBits[y * 10 + x], src[size_t(y / 2 * 5 + x / 2)]) << x << "," << y;
}

TEST_F(MemoryImageMatrix, FilteredRotationStaysCloseToThePointSampledOne) {
  // A smooth source: filtering a gradient changes a pixel by at most the step between
  // neighbouring texels, plus the 254/256 of the filter's opaque weight. Pixels within a texel
  // and a half of the rectangle's edge are left out: there the filter also weighs the texels
  // next to the rectangle.
  std::vector<uint32_t> src(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      src[size_t(y * 32 + x)] = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80;
  auto source = Image(32, 32, src);
  auto point = Filled(48, 48, kOpaqueBlack);
  auto filtered = Filled(48, 48, kOpaqueBlack);
  for (MemoryImage* dest : {point.get(), filtered.get()})
    dest->BltTransformed(source.get(), 24, 24, Rotation(0.7f), Rect(0, 0, 48, 48), kWhite, 0,
                         Rect(0, 0, 32, 32), dest == filtered.get());
  ASSERT_NE(Pixels(*point), Pixels(*filtered));
  const Matrix3 m = Rotation(0.7f);
  const MatrixReference ref{
      src, 32, Rect(0, 0, 32, 32), m.mM[0][0], m.mM[0][1], m.mM[1][0], m.mM[1][1], 24, 24};
  int compared = 0;
  for (int i = 0; i < 48 * 48; ++i) {
    double u, v;
    ref.SourcePoint(i % 48, i / 48, u, v);
    if (u < 1.5 || v < 1.5 || u > 30.5 || v > 30.5) continue;
    const uint32_t p = point->mBits[i], f = filtered->mBits[i];
    ++compared;
    for (int shift = 0; shift < 24; shift += 8)
      ASSERT_NEAR(int((f >> shift) & 0xFF), int((p >> shift) & 0xFF), 12) << i;
  }
  EXPECT_GT(compared, 600);
}

TEST_F(MemoryImageMatrix, SubImageSourceDrawsFromItsParentsRectangle) {
  // Red around the sub-image's rectangle; the source rectangle is taken within the sub-image.
  const FramedBlock framed = Framed(16, 16, Rect(4, 5, 6, 7), 17);
  const std::vector<uint32_t>& inner = framed.inner;
  MemoryImage& sub = *framed.sub;
  MemoryImage* parent = framed.parent.get();
  auto dest = Filled(4, 5, kOpaqueBlack);
  dest->BltTransformed(&sub, 2, 2.5f, Identity(), Rect(0, 0, 4, 5), kWhite, 0, Rect(1, 2, 4, 5),
                       false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(dest->mBits[y * 4 + x], inner[size_t((y + 2) * 6 + x + 1)]) << x << "," << y;
  EXPECT_TRUE(parent->mDrawn);
}

TEST_F(MemoryImageMatrix, SourceRectangleOutsideItsImageDrawsOnlyThePartInside) {
  // The asked rectangle reaches 3 pixels left of the source and 4 below it: the part inside,
  // (0, 4, 7, 4), is drawn where it lies within the whole quad.
  const std::vector<uint32_t> src = Opaque(8, 8, 21);
  auto source = Image(8, 8, src);
  auto clipped = Filled(20, 16, kOpaqueBlack);
  clipped->BltTransformed(source.get(), 9, 8, Identity(), Rect(0, 0, 20, 16), kWhite, 0,
                          Rect(-3, 4, 10, 8), false);
  auto inside = Filled(20, 16, kOpaqueBlack);
  inside->BltTransformed(source.get(), 9 + 1.5f, 8 - 2, Identity(), Rect(0, 0, 20, 16), kWhite, 0,
                         Rect(0, 4, 7, 4), false);
  EXPECT_EQ(Pixels(*clipped), Pixels(*inside));
  EXPECT_EQ(clipped->mBits[4 * 20 + 7], src[4 * 8 + 0]);  // the quad's left edge is at 3.5 - 3
}

TEST_F(MemoryImageMatrix, NeverReadsOutsideTheSourceRectangle) {
  // Red all around the source rectangle, which random rectangles partly outside the image also
  // hit: point sampling never brings red into the destination, and the sanitizers see every
  // read stay inside the source.
  std::vector<uint32_t> px(20 * 18, kRed);
  std::mt19937 rng(23);
  for (int y = 3; y < 15; ++y)
    for (int x = 4; x < 17; ++x) px[size_t(y * 20 + x)] = 0xFF000000u | (rng() & 0x00FFFF);
  auto parent = Image(20, 18, px);
  MemoryImage sub;
  sub.SetSubImage(parent.get(), Rect(4, 3, 13, 12));
  for (int i = 0; i < 200; ++i) {
    auto dest = Filled(40, 40, kOpaqueBlack);
    const Rect rect(int(rng() % 12) - 4, int(rng() % 12) - 4, int(rng() % 20) + 1,
                    int(rng() % 20) + 1);
    const float s = 0.5f + float(rng() % 200) / 100;
    Matrix3 m = Rotation(float(rng() % 6283) / 1000);
    m.Scale(s, s);
    dest->BltTransformed(&sub, float(rng() % 400) / 10, float(rng() % 400) / 10, m,
                         Rect(0, 0, 40, 40), kWhite, 0, rect, false);
    for (int k = 0; k < 1600; ++k)
      ASSERT_EQ(dest->mBits[k] & 0xFF0000, 0u) << "try " << i << " pixel " << k;
    ExpectGuard(*dest);
  }
}

TEST_F(MemoryImageMatrix, DrawsNothingWithoutSomethingToDraw) {
  auto source = Filled(6, 6, 0xFFFFFFFF);
  auto dest = Filled(12, 12, kOpaqueBlack);
  struct Case {
    const char* name;
    Lark::Image* source;
    Rect srcRect;
    Rect clip;
    int mode;
  };
  Lark::Image plain;  // not a memory image
  plain.mWidth = plain.mHeight = 6;
  const Case cases[] = {
      {"no source", nullptr, Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), 0},
      {"not a memory image", &plain, Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), 0},
      {"empty source rectangle", source.get(), Rect(2, 2, 0, 3), Rect(0, 0, 12, 12), 0},
      {"source rectangle outside", source.get(), Rect(6, 0, 4, 4), Rect(0, 0, 12, 12), 0},
      {"additive", source.get(), Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), 1},
      {"multiply", source.get(), Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), 2},
      {"clip outside the image", source.get(), Rect(0, 0, 6, 6), Rect(12, 0, 5, 5), 0},
      {"empty clip", source.get(), Rect(0, 0, 6, 6), Rect(2, 2, 0, 8), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int changes = dest->mBitsChangedCount;
    dest->BltTransformed(c.source, 6, 6, Identity(), c.clip, kWhite, c.mode, c.srcRect, true);
    EXPECT_EQ(dest->mBitsChangedCount, changes);
    EXPECT_EQ(Pixels(*dest), std::vector<uint32_t>(144, kOpaqueBlack));
  }
}

TEST_F(MemoryImageMatrix, ClipRectangleIsHonoured) {
  // Inside the clip the pixels are the unclipped draw's; outside they are untouched. A clip
  // reaching past the destination is cut to it.
  auto source = Image(10, 10, Opaque(10, 10, 29));
  auto full = Filled(16, 12, kOpaqueBlack);
  full->BltTransformed(source.get(), 8, 6, Rotation(0.4f), Rect(-50, -50, 200, 200), kWhite, 0,
                       Rect(0, 0, 10, 10), false);
  ExpectGuard(*full);
  const Rect clip(5, 3, 6, 4);
  auto part = Filled(16, 12, kOpaqueBlack);
  part->BltTransformed(source.get(), 8, 6, Rotation(0.4f), clip, kWhite, 0, Rect(0, 0, 10, 10),
                       false);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inClip = x >= 5 && x < 11 && y >= 3 && y < 7;
      ASSERT_EQ(part->mBits[y * 16 + x], inClip ? full->mBits[y * 16 + x] : kOpaqueBlack)
          << x << "," << y;
    }
  }
}

TEST_F(MemoryImageMatrix, DestinationAlphaKeptOrWrittenOpaqueByItsAlphaFlags) {
  // Only alpha flags set by hand with both clear make the destination count as opaque: the
  // alpha is then written as 0xFF. Otherwise it is composed with the source's.
  struct Case {
    const char* name;
    bool byHand, transparent, translucent;
    uint32_t alpha;
  };
  const Case cases[] = {
      {"set by hand, both clear", true, false, false, 0xFF},
      {"set by hand, transparent", true, true, false, 0x7F},
      {"set by hand, translucent", true, false, true, 0x7F},
      {"scanned", false, false, false, 0x7F},
  };
  auto source = Filled(4, 4, 0x80FF8040);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dest = Filled(4, 4, 0x00000000);
    if (c.byHand) dest->SetAlphaFlags(c.transparent, c.translucent);
    dest->BltTransformed(source.get(), 2, 2, Identity(), Rect(0, 0, 4, 4), kWhite, 0,
                         Rect(0, 0, 4, 4), false);
    EXPECT_EQ(dest->mBits[5] >> 24, c.alpha);
  }
}

// --- Textured triangles -------------------------------------------------------------------

// Two triangles covering the rectangle (x0, y0) - (x1, y1) with the texture's 0..1 over it.
std::vector<TexturedVertex> MemoryImageMatrixQuad(float x0, float y0, float x1, float y1,
                                                  uint32_t color = 0) {
  auto v = [&](float x, float y, float u, float w) {
    return TexturedVertex{x, y, 0, 1, u, w, 0, 0, color};
  };
  return {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1),
          v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1)};
}

TEST_F(MemoryImageMatrix, TexturedTrianglesWithAndWithoutVertexColours) {
  // Without colours (all zero) the texture is drawn as it is; with colours each channel is
  // multiplied by the vertex colour's, (c * k) >> 8. The offset moves the triangles.
  const std::vector<uint32_t> src = Opaque(6, 4, 31);
  auto texture = Image(6, 4, src);
  struct Case {
    const char* name;
    uint32_t vertexColor;
  };
  const Case cases[] = {{"no colours", 0}, {"colours", 0xFF4080C0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dest = Filled(10, 8, kOpaqueBlack);
    const std::vector<TexturedVertex> quad =
        MemoryImageMatrixQuad(-0.5f, -0.5f, 5.5f, 3.5f, c.vertexColor);
    dest->BltTexturedTriangles(texture.get(), quad.data(), 2, Rect(0, 0, 10, 8), kWhite, 0, 3, 2,
                               false);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        uint32_t want = kOpaqueBlack;
        if (x >= 3 && x < 9 && y >= 2 && y < 6) {
          const uint32_t t = src[size_t((y - 2) * 6 + x - 3)];
          want = t;
          if (c.vertexColor != 0) {
            want = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8)
              want |= ((((t >> shift) & 0xFF) * ((c.vertexColor >> shift) & 0xFF)) >> 8) << shift;
          }
        }
        ASSERT_EQ(dest->mBits[y * 10 + x], want) << x << "," << y;
      }
    }
  }
}

TEST_F(MemoryImageMatrix, TexturedTrianglesFromASubImageReadTheParentsRectangle) {
  const FramedBlock framed = Framed(12, 10, Rect(6, 3, 5, 4), 37);
  const std::vector<uint32_t>& inner = framed.inner;
  MemoryImage& sub = *framed.sub;
  MemoryImage* parent = framed.parent.get();
  auto dest = Filled(5, 4, kOpaqueBlack);
  const std::vector<TexturedVertex> quad = MemoryImageMatrixQuad(-0.5f, -0.5f, 4.5f, 3.5f);
  dest->BltTexturedTriangles(&sub, quad.data(), 2, Rect(0, 0, 5, 4), kWhite, 0, 0, 0, false);
  EXPECT_EQ(Pixels(*dest), inner);
  EXPECT_TRUE(parent->mDrawn);

  // A view reaching outside its parent is refused before any pixel is read.
  MemoryImage outside;
  outside.SetSubImage(parent, Rect(9, 3, 5, 4));
  auto untouched = Filled(5, 4, kOpaqueBlack);
  untouched->BltTexturedTriangles(&outside, quad.data(), 2, Rect(0, 0, 5, 4), kWhite, 0, 0, 0,
                                  true);
  EXPECT_EQ(Pixels(*untouched), std::vector<uint32_t>(20, kOpaqueBlack));
}

TEST_F(MemoryImageMatrix, TexturedTrianglesWithoutAMemoryTextureUseTheVertexColours) {
  // A texture that is no memory image draws untextured: the vertex colours alone, or nothing.
  Lark::Image plain;
  plain.mWidth = plain.mHeight = 4;
  auto dest = Filled(4, 4, kOpaqueBlack);
  const std::vector<TexturedVertex> coloured =
      MemoryImageMatrixQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF20A060);
  dest->BltTexturedTriangles(&plain, coloured.data(), 2, Rect(0, 0, 4, 4), kWhite, 0, 0, 0, false);
  EXPECT_EQ(Pixels(*dest), std::vector<uint32_t>(16, 0xFF20A060));
  EXPECT_TRUE(plain.mDrawn);
  auto blank = Filled(4, 4, kOpaqueBlack);
  const std::vector<TexturedVertex> uncoloured = MemoryImageMatrixQuad(-0.5f, -0.5f, 3.5f, 3.5f);
  blank->BltTexturedTriangles(&plain, uncoloured.data(), 2, Rect(0, 0, 4, 4), kWhite, 0, 0, 0,
                              false);
  EXPECT_EQ(Pixels(*blank), std::vector<uint32_t>(16, kOpaqueBlack));
}

TEST_F(MemoryImageMatrix, TexturedTrianglesHonourTheClipAndTheDrawMode) {
  auto texture = Filled(4, 4, 0xFF3060A0);
  const std::vector<TexturedVertex> quad = MemoryImageMatrixQuad(-20, -20, 40, 40);
  auto dest = Filled(10, 10, kOpaqueBlack);
  dest->BltTexturedTriangles(texture.get(), quad.data(), 2, Rect(2, 3, 5, 4), kWhite, 0, 0, 0,
                             true);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inClip = x >= 2 && x < 7 && y >= 3 && y < 7;
      const uint32_t got = dest->mBits[y * 10 + x];
      if (inClip)
        ASSERT_NE(got, kOpaqueBlack) << x << "," << y;
      else
        ASSERT_EQ(got, kOpaqueBlack) << x << "," << y;
    }
  }
  auto everywhere = Filled(10, 10, kOpaqueBlack);
  everywhere->BltTexturedTriangles(texture.get(), quad.data(), 2, Rect(-5, -5, 30, 30), kWhite, 0,
                                   0, 0, false);
  EXPECT_EQ(Pixels(*everywhere), std::vector<uint32_t>(100, 0xFF3060A0));
  ExpectGuard(*everywhere);

  auto additive = Filled(10, 10, kOpaqueBlack);
  const int changes = additive->mBitsChangedCount;
  additive->BltTexturedTriangles(texture.get(), quad.data(), 2, Rect(0, 0, 10, 10), kWhite, 1, 0, 0,
                                 false);
  EXPECT_EQ(additive->mBitsChangedCount, changes);
  EXPECT_EQ(Pixels(*additive), std::vector<uint32_t>(100, kOpaqueBlack));
}

// --- Picture ------------------------------------------------------------------------------

TEST_F(MemoryImageMatrix, GoldenPicture) {
  // A soft round sprite turned and scaled, point-sampled and filtered, and a fan of textured
  // triangles with vertex colours.
  std::vector<uint32_t> px(24 * 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double d = std::hypot(x - 11.5, y - 11.5);
      const double a = std::clamp((12 - d) / 3.0, 0.0, 1.0);
      px[size_t(y * 24 + x)] = uint32_t(a * 255) << 24 | uint32_t(x * 10) << 16 |
                               uint32_t(y * 10) << 8 | ((x / 4 + y / 4) % 2 ? 0xE0u : 0x40u);
    }
  }
  auto sprite = Image(24, 24, px);
  auto canvas = Filled(128, 48, 0xFF182838);
  Matrix3 turned = Rotation(0.6f);
  turned.Scale(1.3f, 0.9f);
  canvas->BltTransformed(sprite.get(), 20, 24, turned, Rect(0, 0, 128, 48), kWhite, 0,
                         Rect(0, 0, 24, 24), false);
  canvas->BltTransformed(sprite.get(), 52, 24, turned, Rect(0, 0, 128, 48), kWhite, 0,
                         Rect(0, 0, 24, 24), true);
  canvas->BltTransformed(sprite.get(), 82, 24, Linear(0.7f, 0.5f, -0.6f, 1.4f), Rect(0, 0, 128, 48),
                         Color(255, 200, 120, 200), 0, Rect(4, 4, 16, 16), true);
  std::vector<TexturedVertex> fan;
  const uint32_t colors[] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0xFFFFFF40, 0xC0FFFFFF};
  for (int i = 0; i < 5; ++i) {
    const double a0 = i * 2 * std::numbers::pi / 5, a1 = (i + 1) * 2 * std::numbers::pi / 5;
    auto v = [&](double angle, float r, uint32_t color) {
      const float cx = float(std::cos(angle)), cy = float(std::sin(angle));
      const float u = 0.5f + 0.5f * cx * r / 20, w = 0.5f + 0.5f * cy * r / 20;
      return TexturedVertex{r * cx, r * cy, 0, 1, u, w, 0, 0, color};
    };
    fan.push_back(v(0, 0, 0xFFFFFFFF));
    fan.push_back(v(a0, 20, colors[i]));
    fan.push_back(v(a1, 20, colors[(i + 1) % 5]));
  }
  canvas->BltTexturedTriangles(sprite.get(), fan.data(), 5, Rect(0, 0, 128, 48), kWhite, 0, 108, 24,
                               true);
  EXPECT_TRUE(
      testing_support::MatchesGoldenPng("graphics/matrix_drawing.png", 128, 48, canvas->GetBits()));
}

}  // namespace
}  // namespace Lark
