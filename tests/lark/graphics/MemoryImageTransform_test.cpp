#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/memory_image_fixture.h"
#include "support/lark/PngImage.h"

namespace Lark {
namespace {

class MemoryImageTransform : public ImageTest {
 protected:
  // A soft-edged round sprite with colour gradients.
  static std::unique_ptr<MemoryImage> Sprite(int size) {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    const double c = (size - 1) / 2.0, r = size / 2.0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const double d = std::hypot(x - c, y - c);
        const double a = std::clamp((r - d) / 3.0, 0.0, 1.0);
        px[size_t(y * size + x)] = uint32_t(a * 255) << 24 | uint32_t(x * 255 / (size - 1)) << 16 |
                                   uint32_t(y * 255 / (size - 1)) << 8 | 0x60;
      }
    }
    return Image(size, size, px);
  }
};

TEST_F(MemoryImageTransform, SubPixelBlitOfAnOpaqueImage) {
  auto source = Filled(10, 10, 0xFFFFFFFF);
  auto dest = Filled(12, 12, kOpaqueBlack);
  dest->BltFloat(source.get(), 0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 12, 12), kWhite, 0);
  // The weights are 254, 0, 0, 0: S = 254 is above 250, each channel 253.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool drawn = x >= 1 && x <= 8 && y <= 8;
      ASSERT_EQ(dest->mBits[y * 12 + x], drawn ? 0xFFFDFDFDu : kOpaqueBlack) << x << "," << y;
    }
  }
}

// The rotated blit computed in floating point: the destination pixel's source position, the
// alpha-weighted 2 by 2 filter with its weights in whole alpha units, and the same premultiplied
// compositing. The blit truncates each weight twice in 16-bit fixed point, so its weights may sit
// a unit below these and a channel up to two units below the reference.
uint32_t RotatedReference(const std::vector<uint32_t>& src, int sw, const Rect& rect, double px,
                          double py, float x, float y, double angle, float cx, float cy,
                          uint32_t dest) {
  const double ox = px - x - cx, oy = py - y - cy;
  const double u = cx + ox * std::cos(angle) - oy * std::sin(angle);
  const double v = cy + ox * std::sin(angle) + oy * std::cos(angle);
  const int tx = int(std::floor(u)), ty = int(std::floor(v));
  const double fx = u - tx, fy = v - ty;
  const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int at[4][2] = {{tx, ty}, {tx + 1, ty}, {tx, ty + 1}, {tx + 1, ty + 1}};
  double s = 0, p[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const uint32_t t = src[size_t((rect.mY + at[k][1]) * sw + rect.mX + at[k][0])];
    const double wa = std::floor(w[k] * (t >> 24));
    s += wa;
    for (int c = 0; c < 3; ++c) p[c] += ((t >> (16 - 8 * c)) & 0xFF) * wa / 256;
  }
  // Premultiplied over: the destination weighs (256 - S) / 256 of itself times its alpha / 256.
  const double da = dest >> 24;
  const double a = 256 - (256 - da) * (256 - s) / 256;
  uint32_t out = 0xFF000000;
  for (int c = 0; c < 3; ++c) {
    const double d = (dest >> (16 - 8 * c)) & 0xFF;
    const double value = s > 250 ? p[c] : (d * da / 256 * (256 - s) + p[c] * 256) / a;
    out |= uint32_t(std::clamp(value, 0.0, 255.0)) << (16 - 8 * c);
  }
  return out;
}

TEST_F(MemoryImageTransform, RotatedBlitMatchesFloatReference) {
  auto sprite = Sprite(24);
  std::vector<uint32_t> src(sprite->mBits, sprite->mBits + 24 * 24);
  const Rect rect(2, 3, 19, 17);
  const double angles[] = {0.3, -1.1, 2.5, std::numbers::pi / 2, 4.0};
  for (double angle : angles) {
    auto dest = Filled(48, 48, 0xFF304050);
    const float x = 12.25f, y = 9.5f, cx = 9.5f, cy = 8.0f;
    dest->BltWithRotation(sprite.get(), x, y, rect, Rect(0, 0, 48, 48), kWhite, 0, angle, cx, cy);
    int drawn = 0;
    for (int py = 0; py < 48; ++py) {
      for (int px = 0; px < 48; ++px) {
        const uint32_t got = dest->mBits[py * 48 + px];
        if (got == 0xFF304050) continue;
        ++drawn;
        const uint32_t want =
            RotatedReference(src, 24, rect, px, py, x, y, angle, cx, cy, 0xFF304050);
        for (int c = 0; c < 3; ++c) {
          const int g = int((got >> (16 - 8 * c)) & 0xFF), w = int((want >> (16 - 8 * c)) & 0xFF);
          ASSERT_LE(std::abs(g - w), 2) << "angle " << angle << " at " << px << "," << py
                                        << std::hex << " got 0x" << got << " want 0x" << want;
        }
      }
    }
    EXPECT_GT(drawn, 150) << angle;
  }
}

TEST_F(MemoryImageTransform, RotatedBlitNeverReadsOutsideTheSourceRectangle) {
  // Red all around, green inside the source rectangle: red must never reach the destination.
  std::vector<uint32_t> px(40 * 40, 0xFFFF0000);
  const Rect rect(10, 12, 16, 11);
  std::mt19937 rng(11);
  for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y)
    for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x)
      px[size_t(y * 40 + x)] = (rng() % 2 ? 0xFF000000u : 0x80000000u) | (rng() % 256) << 8;
  auto source = Image(40, 40, px);
  for (int i = 0; i < 200; ++i) {
    auto dest = Filled(50, 50, kOpaqueBlack);
    const double angle = (rng() % 20000) / 20000.0 * 2 * std::numbers::pi - std::numbers::pi;
    const float x = float(rng() % 4000) / 100 - 5, y = float(rng() % 4000) / 100 - 5;
    const float cx = float(rng() % 1600) / 100, cy = float(rng() % 1100) / 100;
    const int mode = int(rng() % 2);
    const Color color = rng() % 2 ? kWhite : Color(200, 255, 100, 180);
    dest->BltWithRotation(source.get(), x, y, rect, Rect(0, 0, 50, 50), color, mode, angle, cx, cy);
    for (int k = 0; k < 2500; ++k)
      ASSERT_EQ(dest->mBits[k] & 0xFF0000, 0u) << "try " << i << " pixel " << k;
  }
}

TEST_F(MemoryImageTransform, RotatedBlitOutsideTheClipDrawsNothing) {
  auto source = Filled(8, 8, 0xFFFFFFFF);
  auto dest = Filled(20, 20, kOpaqueBlack);
  const int changes = dest->mBitsChangedCount;
  dest->BltWithRotation(source.get(), 30, 30, Rect(0, 0, 8, 8), Rect(0, 0, 20, 20), kWhite, 0, 0.7,
                        4, 4);
  dest->BltWithRotation(source.get(), 2, 2, Rect(0, 0, 8, 8), Rect(12, 12, 5, 5), kWhite, 0, 0.7, 4,
                        4);
  EXPECT_EQ(dest->mBitsChangedCount, changes);
  RectD box;
  EXPECT_FALSE(
      MemoryImage::GetRotatedBounds(2, 2, Rect(0, 0, 8, 8), Rect(12, 12, 5, 5), 0.7, box, 4, 4));
  ASSERT_TRUE(MemoryImage::GetRotatedBounds(0, 0, Rect(0, 0, 8, 4), Rect(-50, -50, 100, 100),
                                            std::numbers::pi / 2, box, 0, 0));
  EXPECT_NEAR(box.mX, 0, 1e-5);
  EXPECT_NEAR(box.mY, -8, 1e-5);
  EXPECT_NEAR(box.mWidth, 4, 1e-5);
  EXPECT_NEAR(box.mHeight, 8, 1e-5);
}

TEST_F(MemoryImageTransform, AdditiveRotatedBlitKeepsAlpha) {
  auto source = Filled(6, 6, 0xFF404040);
  auto dest = Filled(6, 6, 0x80F0F0F0);
  dest->BltFloat(source.get(), 0, 0, Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), kWhite, 1);
  EXPECT_EQ(dest->mBits[1], 0x80FFFFFFu);  // 0xF0 + 0x3F saturates
  EXPECT_EQ(dest->mBits[0], 0x80F0F0F0u);  // column 0 is not visited
}

TEST_F(MemoryImageTransform, StretchMapping) {
  RectD region;
  Rect clipped;
  ASSERT_TRUE(MemoryImage::GetStretchRects(Rect(0, 0, 10, 10), Rect(10, 0, 10, 20),
                                           Rect(0, 0, 20, 20), region, clipped));
  EXPECT_EQ(clipped, Rect(10, 0, 10, 20));
  EXPECT_EQ(region, RectD(5, 0, 5, 10));
  ASSERT_TRUE(MemoryImage::GetStretchRectsMirrored(Rect(0, 0, 10, 10), Rect(10, 0, 10, 20),
                                                   Rect(0, 0, 20, 20), region, clipped));
  EXPECT_EQ(region, RectD(0, 0, 5, 10));
  EXPECT_FALSE(MemoryImage::GetStretchRects(Rect(0, 0, 10, 10), Rect(30, 0, 10, 20),
                                            Rect(0, 0, 20, 20), region, clipped));
  EXPECT_FALSE(MemoryImage::GetStretchRects(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10),
                                            Rect(0, 0, 0, 20), region, clipped));
}

TEST_F(MemoryImageTransform, NearestStretch) {
  // Each source pixel is composited over the destination (an opaque 255 arrives as 254).
  auto source = Image(4, 1, {0xFF000040, 0xFF000080, 0x000000C0, 0xFF0000FF});
  auto dest = Filled(8, 1, kOpaqueBlack);
  dest->StretchBlt(source.get(), Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), Rect(0, 0, 8, 1), kWhite, 1,
                   true);
  EXPECT_EQ(std::vector<uint32_t>(dest->mBits, dest->mBits + 8),
            (std::vector<uint32_t>{0xFF00003F, 0xFF00003F, 0xFF00007F, 0xFF00007F, kOpaqueBlack,
                                   kOpaqueBlack, 0xFF0000FE, 0xFF0000FE}));
}

// A stretch of one to one draws what the plain blit draws with the same colour. The backdrop
// holds translucent pixels, so that the blit composites every pixel as the stretch does (over an
// opaque image it copies opaque runs as they are); the smooth stretch's own formula for white
// goes over without the destination's alpha, so it takes part with colours only.
TEST_F(MemoryImageTransform, OneToOneStretchBlendsLikeThePlainBlit) {
  const Color colors[] = {kWhite, Color(255, 255, 255, 128), Color(200, 100, 50, 128),
                          Color(90, 90, 90, 255), Color(255, 0, 0, 1)};
  auto sprite = Sprite(12);
  std::vector<uint32_t> backdrop(16 * 16);
  for (size_t i = 0; i < backdrop.size(); ++i)
    backdrop[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | uint32_t(i * 0x010307);
  for (bool nearest : {true, false}) {
    for (const Color& color : colors) {
      if (!nearest && color == kWhite) continue;
      auto blitted = Image(16, 16, backdrop);
      blitted->Blt(sprite.get(), 2, 3, Rect(0, 0, 12, 12), color, 0);
      auto stretched = Image(16, 16, backdrop);
      stretched->StretchBlt(sprite.get(), Rect(2, 3, 12, 12), Rect(0, 0, 12, 12),
                            Rect(0, 0, 16, 16), color, 0, nearest);
      EXPECT_EQ(Pixels(*stretched), Pixels(*blitted))
          << (nearest ? "nearest " : "smooth ") << color.mRed << "," << color.mGreen << ","
          << color.mBlue << "," << color.mAlpha;
    }
  }
}

// Half of the colour's alpha draws about half of the source's colour over the destination, at
// twice the size; the probes sit where the stretch reads exactly one source pixel.
TEST_F(MemoryImageTransform, DoubledStretchAppliesTheColoursAlpha) {
  // Opaque red and blue above, opaque white and a half-transparent green below.
  auto source = Image(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0x8000FF00});
  struct Probe {
    int x, y;
    uint32_t expected;  // each channel within 2 levels
  } probes[] = {
      {0, 0, 0xFF800000},
      {3, 0, 0xFF000080},
      {0, 3, 0xFF808080},
      {3, 3, 0xFF004000},
  };
  for (bool nearest : {true, false}) {
    auto dest = Filled(4, 4, kOpaqueBlack);
    dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                     Color(255, 255, 255, 128), 0, nearest);
    for (const Probe& p : probes) {
      const uint32_t got = dest->mBits[p.y * 4 + p.x];
      for (int shift = 0; shift < 32; shift += 8) {
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((p.expected >> shift) & 0xFF), 2)
            << (nearest ? "nearest " : "smooth ") << p.x << "," << p.y << " channel " << shift
            << " of " << std::hex << got;
      }
    }
  }
  // A colour with alpha 0 draws nothing.
  for (bool nearest : {true, false}) {
    auto dest = Filled(4, 4, kOpaqueBlack);
    dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                     Color(255, 255, 255, 0), 0, nearest);
    EXPECT_EQ(Pixels(*dest), std::vector<uint32_t>(16, kOpaqueBlack)) << nearest;
  }
}

// The mirrored stretch draws the unmirrored one turned left to right, for both filters, with and
// without a colour; clipped, it draws the matching part of the whole.
TEST_F(MemoryImageTransform, MirroredStretchIsTheStretchTurnedLeftToRight) {
  auto sprite = Sprite(10);
  const Color colors[] = {kWhite, Color(255, 200, 100, 128)};
  auto turned = [](const std::vector<uint32_t>& pixels, int w) {
    std::vector<uint32_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t x = i % size_t(w), row = i - x;
      out[row + size_t(w) - 1 - x] = pixels[i];
    }
    return out;
  };
  for (bool nearest : {true, false}) {
    for (const Color& color : colors) {
      auto plain = Filled(24, 22, 0xFF203040);
      plain->StretchBlt(sprite.get(), Rect(2, 1, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 24, 22),
                        color, 0, nearest);
      auto mirrored = Filled(24, 22, 0xFF203040);
      mirrored->StretchBltFlipped(sprite.get(), Rect(2, 1, 20, 20), Rect(0, 0, 10, 10),
                                  Rect(0, 0, 24, 22), color, 0, nearest);
      EXPECT_NE(Pixels(*mirrored), Pixels(*Filled(24, 22, 0xFF203040)));
      EXPECT_EQ(Pixels(*mirrored), turned(Pixels(*plain), 24))
          << (nearest ? "nearest " : "smooth ") << color.mAlpha;
    }
  }
  // The right half of the destination shows the left half of the source, reversed.
  auto whole = Filled(24, 22, 0xFF203040);
  whole->StretchBltFlipped(sprite.get(), Rect(2, 1, 20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 24, 22),
                           kWhite, 0, true);
  auto half = Filled(24, 22, 0xFF203040);
  half->StretchBltFlipped(sprite.get(), Rect(2, 1, 20, 20), Rect(0, 0, 10, 10), Rect(12, 0, 12, 22),
                          kWhite, 0, true);
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 24; ++x) {
      ASSERT_EQ(half->mBits[y * 24 + x], x < 12 ? 0xFF203040u : whole->mBits[y * 24 + x])
          << x << "," << y;
    }
  }
}

TEST_F(MemoryImageTransform, StretchRefusesASourceRectangleOutsideItsImage) {
  auto source = Filled(4, 4, 0xFFFFFFFF);
  auto dest = Filled(8, 8, kOpaqueBlack);
  for (bool nearest : {true, false}) {
    dest->StretchBlt(source.get(), Rect(0, 0, 8, 8), Rect(2, 2, 4, 4), Rect(0, 0, 8, 8), kWhite, 0,
                     nearest);
    dest->StretchBlt(source.get(), Rect(0, 0, 8, 8), Rect(-1, 0, 4, 4), Rect(0, 0, 8, 8), kWhite, 0,
                     nearest);
  }
  EXPECT_EQ(std::vector<uint32_t>(dest->mBits, dest->mBits + 64),
            std::vector<uint32_t>(64, kOpaqueBlack));
}

TEST_F(MemoryImageTransform, SmoothStretchCopyAndOver) {
  auto source = Filled(2, 2, 0xFF804020);
  auto copied = Filled(4, 4, 0x00000000);
  copied->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), kWhite, 3,
                     false);
  EXPECT_EQ(std::vector<uint32_t>(copied->mBits, copied->mBits + 16),
            std::vector<uint32_t>(16, 0xFF804020));
  // Other modes blend over the destination's colour without its alpha.
  auto blended = Filled(4, 4, 0x00000000);
  blended->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), kWhite, 0,
                      false);
  EXPECT_EQ(blended->mBits[5], 0xFF7F3F1Fu);
  // A colour scales the channels: a nearly black one leaves them nearly black.
  auto tinted = Filled(4, 4, 0x00000000);
  tinted->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                     Color(1, 2, 3), 0, false);
  EXPECT_EQ(tinted->mBits[5], 0xFF000000u);
  // A palettised source is never copied.
  auto palettised = Filled(2, 2, 0xFF804020);
  ASSERT_TRUE(palettised->Palettize());
  auto overPalette = Filled(4, 4, 0x00000000);
  overPalette->StretchBlt(palettised.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                          kWhite, 3, false);
  EXPECT_EQ(overPalette->mBits[5], 0xFF7F3F1Fu);
}

TEST_F(MemoryImageTransform, SmoothStretchShrinksByAveraging) {
  // A checkerboard of black and white shrinks to mid grey; a uniform colour keeps its value.
  std::vector<uint32_t> board(16 * 16);
  for (int i = 0; i < 256; ++i)
    board[size_t(i)] = ((i % 16 + i / 16) % 2) ? 0xFFFFFFFF : kOpaqueBlack;
  auto source = Image(16, 16, board);
  auto dest = Filled(4, 4, 0x00000000);
  dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 16, 16), Rect(0, 0, 4, 4), kWhite, 3,
                   false);
  for (int i = 0; i < 16; ++i) {
    const int grey = int(dest->mBits[i] & 0xFF);
    EXPECT_NEAR(grey, 128, 2) << i;
    EXPECT_NEAR(int(dest->mBits[i] >> 24), 255, 1) << i;
  }
  auto uniform = Filled(10, 7, 0xFF336699);
  auto small = Filled(3, 2, 0x00000000);
  small->StretchBlt(uniform.get(), Rect(0, 0, 3, 2), Rect(0, 0, 10, 7), Rect(0, 0, 3, 2), kWhite, 3,
                    false);
  for (int i = 0; i < 6; ++i) {
    for (int c = 0; c < 32; c += 8) {
      EXPECT_NEAR(int((small->mBits[i] >> c) & 0xFF), int((0xFF336699u >> c) & 0xFF), 1)
          << i << " channel " << c;
    }
  }
}

TEST_F(MemoryImageTransform, GoldenPicture) {
  auto sprite = Sprite(20);
  auto canvas = Filled(96, 48, 0xFF182838);
  const double angles[] = {0.0, 0.5, 1.3, 2.9};
  for (int i = 0; i < 4; ++i) {
    canvas->BltWithRotation(sprite.get(), 4.5f + 22 * i, 2.25f, Rect(0, 0, 20, 20),
                            Rect(0, 0, 96, 48), i == 3 ? Color(255, 255, 120, 200) : kWhite,
                            i == 2 ? 1 : 0, angles[i], 10, 10);
  }
  canvas->StretchBlt(sprite.get(), Rect(2, 26, 40, 20), Rect(0, 0, 20, 20), Rect(0, 0, 96, 48),
                     kWhite, 0, false);
  canvas->StretchBlt(sprite.get(), Rect(46, 26, 12, 20), Rect(0, 0, 20, 20), Rect(0, 0, 96, 48),
                     kWhite, 0, false);
  canvas->StretchBlt(sprite.get(), Rect(62, 26, 30, 20), Rect(0, 0, 20, 20), Rect(0, 0, 96, 48),
                     kWhite, 0, true);
  EXPECT_TRUE(testing_support::MatchesGoldenPng("graphics/transformed_drawing.png", 96, 48,
                                                canvas->GetBits()));
}

}  // namespace
}  // namespace Lark
