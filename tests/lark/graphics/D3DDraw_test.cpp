/*
 * Tests the polygon clipper and the display's Direct3D drawing calls on the platform GPU layer,
 * whose frames and render states can be read back and whose calls can be made to fail. The clipper
 * tests build vertices directly. The drawing tests use the D3D fixture, which supplies the
 * display, a Graphics context, a white colour, pattern images, and helpers that read a frame,
 * count its lit pixels, read one pixel and count draw calls. Results are checked as exact pixels,
 * pixel counts and render states, and one test compares normal-mode fills and blits with the
 * software path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/graphics/d3d_fixture.h"

namespace gpu = platform::gpu;

namespace Lark {
namespace {

// Builds a transformed, lit vertex whose texture coordinates are a tenth of its position, so a
// test can check that clipping keeps u equal to x / 10.
_D3DTLVERTEX At(float x, float y, uint32_t color = 0xFFFFFFFF) {
  return _D3DTLVERTEX{x, y, 0, 1, color, 0, x / 10, y / 10, 0, 0};
}

TEST(PolygonClipper, CornerCutMakesAPentagonAndBoundVerticesRepeat) {
  VertexList triangle{At(0, 0), At(10, 0), At(0, 10)};
  VertexList a, b;
  // Clipping x to 8 cuts the edge from (10,0) to (0,10) at (8,2) and replaces (10,0) with (8,0);
  // clipping y to 8 then cuts that edge at (2,8) and adds (0,8), which gives five corners.
  ClipPolygonMax(0, 8, triangle, a);
  ClipPolygonMax(1, 8, a, b);
  ASSERT_EQ(b.size(), 5u);
  std::vector<std::pair<float, float>> got;
  for (const auto& v : b) got.emplace_back(v.x, v.y);
  const std::vector<std::pair<float, float>> want = {{0, 0}, {8, 0}, {8, 2}, {2, 8}, {0, 8}};
  // Only membership is checked, so the order of the output vertices is free to change.
  for (const auto& w : want) {
    EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w.first << "," << w.second;
  }
  // Texture coordinates follow the position.
  for (const auto& v : b) EXPECT_FLOAT_EQ(v.u, v.x / 10);

  // An edge ending exactly on a maximum bound gives that vertex twice.
  VertexList onEdge{At(0, 0), At(8, 4), At(0, 8)}, out;
  // The edge into (8,4) ends on the bound, so both the leaving point and the entering point land
  // at (8,4).
  ClipPolygonMax(0, 8, onEdge, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].x, 8.0f);
  EXPECT_EQ(out[2].x, 8.0f);
  EXPECT_EQ(out[1].y, out[2].y);

  // Fewer than two vertices give nothing.
  VertexList one{At(1, 1)}, none;
  ClipPolygonMin(0, 0, one, none);
  EXPECT_TRUE(none.empty());
}

TEST(PolygonClipper, LerpTruncatesChannelsAndKeepsSpecular) {
  _D3DTLVERTEX a = At(0, 0, 0xFF000000), b = At(10, 20, 0xFF0000FF);
  a.specular = 0x11223344;
  b.specular = 0x55667788;
  // Blue halfway from 0 to 255 is 127.5, truncated to 127. Specular comes from the first vertex
  // unchanged, and v is 20 / 10 * 0.5 = 1.
  _D3DTLVERTEX m = LerpVertex(a, b, 0.5f);
  EXPECT_EQ(m.diffuse, 0xFF00007Fu);  // blue 127
  EXPECT_EQ(m.specular, 0x11223344u);
  EXPECT_FLOAT_EQ(m.x, 5);
  EXPECT_FLOAT_EQ(m.v, 1);
}

using D3DDrawTest = D3DFixture;

TEST_F(D3DDrawTest, OnePixelFillCoversExactlyOnePixel) {
  display->FillRect(Rect(5, 7, 1, 1), Color(0, 255, 0, 255), 0, &g);
  gpu::PresentedFrame f = Frame();
  EXPECT_EQ(Lit(f), 1);
  EXPECT_EQ(At(f, 5, 7), 0xFF00FF00u);
  EXPECT_EQ(Draws(), 1u);
}

TEST_F(D3DDrawTest, PolygonsDrawNothingBelowThreePointsAndTheSameInsideAClip) {
  const Point square[4] = {Point(10, 10), Point(30, 10), Point(30, 30), Point(10, 30)};
  // Two points do not make a polygon, so no draw is issued.
  display->FillPolygon(square, 2, nullptr, white, 0, 0, 0, &g);
  EXPECT_EQ(Draws(), 0u);
  display->FillPolygon(square, 4, nullptr, white, 0, 0, 0, &g);
  gpu::PresentedFrame plain = Frame();
  display->GetDevice()->clear(0xFF000000);
  Rect wide(0, 0, 100, 100);
  display->FillPolygon(square, 4, &wide, white, 0, 0, 0, &g);
  // A clip wider than the shape leaves the pixels unchanged.
  EXPECT_EQ(Frame().pixels, plain.pixels);
  EXPECT_EQ(Lit(plain), 20 * 20);
  // A clip cuts it.
  display->GetDevice()->clear(0xFF000000);
  Rect narrow(20, 0, 5, 100);
  display->FillPolygon(square, 4, &narrow, white, 0, 0, 0, &g);
  // The clip keeps columns 20 to 24 of the square, which spans 10 to 29: 5 columns of 20 rows.
  EXPECT_EQ(Lit(Frame()), 5 * 20);
}

TEST_F(D3DDrawTest, LineEndsHalfAPixelPastItsEnd) {
  display->DrawLine(0, 0, 10, 0, white, 0, &g);
  gpu::PresentedFrame f = Frame();
  // Pixels 0 to 9 are lit and the row below stays black, so the line is one pixel thick.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(At(f, x, 0), 0xFFFFFFFFu) << x;
  EXPECT_EQ(At(f, 0, 1), 0xFF000000u);
  EXPECT_EQ(Draws(), 1u);
}

TEST_F(D3DDrawTest, ImageAcrossTwoPiecesDrawsItsExactPixels) {
  MemoryImage* image = Pattern(300, 200);
  display->Blt(image, 10, 4, Rect(0, 0, 300, 200), white, 0, &g, false);
  // At 300 pixels wide the texture is split into two pieces, and each piece is drawn as its own
  // quad.
  ASSERT_EQ(image->mTextureData->mPieces.size(), 2u);
  EXPECT_EQ(Draws(), 2u);  // one quad per piece
  gpu::PresentedFrame f = Frame();
  const uint32_t* bits = image->GetBits();
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Every pixel at the offset (10, 4) must match the source exactly, including along the seam
      // between the pieces.
      wrong += At(f, x + 10, y + 4) != bits[y * 300 + x] ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Lit(f), 300 * 200);
}

TEST_F(D3DDrawTest, CentredIdentityCoversTheRectangleAroundThePoint) {
  MemoryImage* image = Pattern(10, 10);
  Matrix3 identity;
  identity.SetIdentity();
  // With centring, the 10 x 10 image around (100, 100) covers x and y from 95 to 104.
  display->BltTransformed(image, nullptr, white, 0, Rect(0, 0, 10, 10), identity, false, &g, 100,
                          100, true);
  gpu::PresentedFrame f = Frame();
  // Without the half-pixel shift pixel centres fall on texel edges, so only the cover is exact.
  EXPECT_EQ(Lit(f), 100);
  for (int i : {95, 104}) {
    EXPECT_NE(At(f, i, i), 0xFF000000u) << i;
    EXPECT_NE(At(f, i, 100), 0xFF000000u) << i;
  }
  EXPECT_EQ(At(f, 94, 100), 0xFF000000u);
  EXPECT_EQ(At(f, 105, 100), 0xFF000000u);
}

TEST_F(D3DDrawTest, StretchMirrorAndRotationAgreeWithThePixels) {
  MemoryImage* image = Pattern(4, 2);
  const uint32_t* bits = image->GetBits();
  // Doubled with point sampling: each source pixel becomes a 2 x 2 block.
  display->StretchBlt(image, Rect(0, 0, 8, 4), Rect(0, 0, 4, 2), Rect(0, 0, 320, 208), white, 0,
                      true, &g, false);
  gpu::PresentedFrame f = Frame();
  for (int y = 0; y < 4; ++y) {
    // Destination pixel (x, y) reads source pixel (x / 2, y / 2) in the 4-pixel-wide image.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(f, x, y), bits[(y / 2) * 4 + x / 2]) << x << "," << y;
  }
  // Mirrored: the same rectangle, the left column on the right.
  display->BltMirrored(image, 20, 0, Rect(0, 0, 4, 2), white, 0, &g, false);
  f = Frame();
  // Destination column x reads source column 3 - x.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(f, 20 + x, 0), bits[3 - x]) << x;
  // Half a turn about the centre: the same rectangle upside down.
  display->BltRotated(image, 40, 0, Rect(0, 0, 320, 208), white, 0, 3.14159265358979, 2, 1,
                      Rect(0, 0, 4, 2), &g);
  f = Frame();
  EXPECT_EQ(At(f, 40, 0), bits[7]);
  EXPECT_EQ(At(f, 43, 1), bits[0]);
}

TEST_F(D3DDrawTest, PremultipliedImagesBlendWithSourceOneAndRestoreIt) {
  MemoryImage* image = Pattern(2, 2);
  image->mPremultiplied = true;
  std::vector<uint32_t> half(4, 0x80400000);  // premultiplied red at half alpha
  image->SetBits(half.data(), 2, 2);
  image->mPremultiplied = true;
  // A pure blue background shows how much of the destination the blend keeps.
  display->GetDevice()->clear(0xFF0000FF);
  display->Blt(image, 0, 0, Rect(0, 0, 2, 2), white, 0, &g, false);
  uint32_t p = At(Frame(), 0, 0);
  // With source factor one and destination factor one minus alpha, red stays 0x40 unscaled, and
  // blue becomes 0xFF * (1 - 128 / 255), about 0x7F.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x40, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x7F, 1);
  // The source blend goes back to source alpha after the blit, so later non-premultiplied draws
  // are unaffected.
  EXPECT_EQ(display->GetDevice()->get_render_state(gpu::kRsSrcBlend), gpu::kBlendSrcAlpha);
}

TEST_F(D3DDrawTest, NothingIsDrawnWithoutTexturesOrDevice) {
  MemoryImage* image = Pattern(4, 4);
  // The texture creation this blit needs fails once, so the blit issues no draw.
  gpu::Direct3D::fail_calls(gpu::Call::create_texture, 1);
  display->Blt(image, 0, 0, Rect(0, 0, 4, 4), white, 0, &g, false);
  EXPECT_EQ(Draws(), 0u);
  display->ReleaseDevice();
  display->FillRect(Rect(0, 0, 4, 4), white, 0, nullptr);  // no device: nothing, no crash
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

// The same normal-mode fills and blits drawn here and on the software path agree within a small
// tolerance.
TEST_F(D3DDrawTest, FillsAndBlitsAgreeWithTheSoftwarePath) {
  constexpr int kTolerance = 2;  // per channel
  MemoryImage soft;
  std::vector<uint32_t> black(320 * 208, 0xFF000000);
  soft.SetBits(black.data(), 320, 208);
  MemoryImage* sprite = Pattern(16, 16);
  std::vector<uint32_t> translucent(256);
  for (size_t i = 0; i < translucent.size(); ++i) {
    // Alpha rises with the pixel index from 0 to 255 over one colour, so the blit covers every
    // alpha level.
    translucent[i] = (static_cast<uint32_t>(i) << 24) | 0x00C08040u;
  }
  sprite->SetBits(translucent.data(), 16, 16);
  struct Fill {
    Rect rect;
    Color color;
    int mode;
  };
  const Fill fills[] = {
      {Rect(0, 0, 40, 30), Color(200, 100, 50, 255), 0},
      {Rect(20, 10, 40, 30), Color(10, 200, 90, 128), 0},
      {Rect(30, 20, 40, 30), Color(100, 100, 200, 100), 0},
  };
  // Each fill goes to the software image and to the device in the same order, so the overlapping
  // translucent fills blend alike.
  for (const Fill& f : fills) {
    soft.FillRect(f.rect, f.color, f.mode);
    display->FillRect(f.rect, f.color, f.mode, &g);
  }
  soft.Blt(sprite, 80, 5, Rect(0, 0, 16, 16), white, 0);
  display->Blt(sprite, 80, 5, Rect(0, 0, 16, 16), white, 0, &g, false);
  // Counts the pixels of the 320-wide frame whose channels differ from the software image by more
  // than the tolerance.
  EXPECT_EQ(PixelsBeyond(Frame().pixels, soft.GetBits(), 320, kTolerance), 0);
}

}  // namespace
}  // namespace Lark
