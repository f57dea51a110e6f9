#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/graphics/d3d_fixture.h"

namespace gpu = platform::gpu;

namespace Lark {
namespace {

TexturedVertex V(float x, float y, float u, float v, uint32_t color = 0) {
  return TexturedVertex{x, y, 0, 1, u, v, 0, 0, color};
}

// Two triangles covering the pixels of the rectangle (x, y, w, h) with texture coordinates
// u0..u1, v0..v1. Vertices at integer positions are pixel centres, so the corners lie half a
// pixel up and left: each pixel centre then samples a texel centre.
void Quad(std::vector<TexturedVertex>& out, float x, float y, float w, float h, float u0, float v0,
          float u1, float v1, uint32_t color = 0) {
  x -= 0.5f, y -= 0.5f;
  const TexturedVertex a = V(x, y, u0, v0, color), b = V(x + w, y, u1, v0, color);
  const TexturedVertex c = V(x, y + h, u0, v1, color), d = V(x + w, y + h, u1, v1, color);
  out.insert(out.end(), {a, b, c, b, d, c});
}

class D3DTrianglesTest : public D3DFixture {
 protected:
  void Draw(const std::vector<TexturedVertex>& v, MemoryImage* texture,
            const Color& color = Color(255, 255, 255, 255), bool linear = false) {
    display->DrawTrianglesTex(v.data(), static_cast<int>(v.size() / 3), color, 0, texture, &g, 0, 0,
                              linear, nullptr, nullptr);
  }
  // A fresh 320 x 208 black software picture.
  static void SoftwareCanvas(MemoryImage& soft) {
    std::vector<uint32_t> black(320 * 208, 0xFF000000);
    soft.SetBits(black.data(), 320, 208);
  }
};

TEST_F(D3DTrianglesTest, SinglePieceBatchesAHundredTrianglesPerCall) {
  MemoryImage* image = Pattern(16, 16);
  struct Case {
    int triangles;
    uint64_t calls;
  };
  for (const Case& c : {Case{1, 1}, Case{100, 1}, Case{101, 2}, Case{250, 3}}) {
    std::vector<TexturedVertex> v;
    for (int i = 0; i < c.triangles; ++i) {
      const float x = static_cast<float>(i % 20) * 10, y = static_cast<float>(i / 20) * 10;
      v.insert(v.end(), {V(x, y, 0, 0), V(x + 8, y, 1, 0), V(x, y + 8, 0, 1)});
    }
    const uint64_t before = Draws();
    Draw(v, image);
    EXPECT_EQ(Draws() - before, c.calls) << c.triangles;
  }
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

TEST_F(D3DTrianglesTest, SinglePieceDrawsTheImagePixelForPixel) {
  MemoryImage* image = Pattern(40, 30);
  std::vector<TexturedVertex> v;
  Quad(v, 10, 20, 40, 30, 0, 0, 1, 1);
  Draw(v, image);
  gpu::PresentedFrame f = Frame();
  const uint32_t* bits = image->GetBits();
  int wrong = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) wrong += At(f, x + 10, y + 20) != bits[y * 40 + x] ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Lit(f), 40 * 30);
}

TEST_F(D3DTrianglesTest, VertexColourZeroTakesTheDrawColour) {
  MemoryImage* image = Pattern(4, 4);
  std::vector<uint32_t> white(16, 0xFFFFFFFF);
  image->SetBits(white.data(), 4, 4);
  std::vector<TexturedVertex> v;
  Quad(v, 0, 0, 10, 10, 0, 0, 1, 1);                // colour 0: the draw colour, red
  Quad(v, 20, 0, 10, 10, 0, 0, 1, 1, 0x01000000u);  // nearly transparent black
  display->GetDevice()->clear(0xFF0000FF);
  Draw(v, image, Color(255, 0, 0, 255));
  gpu::PresentedFrame f = Frame();
  EXPECT_EQ(At(f, 5, 5), 0xFFFF0000u);
  const uint32_t kept = At(f, 25, 5);
  EXPECT_NEAR(static_cast<int>(kept & 0xFF), 0xFE, 1);  // the blue background nearly unchanged
  EXPECT_EQ(kept & 0x00FFFF00u, 0u);
}

TEST_F(D3DTrianglesTest, WrapRepeatsOnOnePieceAndClampsAcrossPieces) {
  struct Case {
    int width;
    bool wrap;
    bool repeats;
  };
  // A 16-pixel image is one piece; a 300-pixel one is two (256 + 64).
  for (const Case& c : {Case{16, true, true}, Case{16, false, false}, Case{300, true, false}}) {
    display->GetDevice()->clear(0xFF000000);
    MemoryImage* image = Pattern(c.width, 8);
    g.SetWrapU(c.wrap);
    std::vector<TexturedVertex> v;
    // u runs to 2: the right half shows the image again, or its last column stretched.
    Quad(v, 0, 0, static_cast<float>(2 * c.width), 8, 0, 0, 2, 1);
    Draw(v, image);
    gpu::PresentedFrame f = Frame();
    const uint32_t* bits = image->GetBits();
    EXPECT_EQ(At(f, c.width + 1, 4) == bits[4 * c.width + 1], c.repeats) << c.width;
    if (!c.repeats && c.width < 100) {
      EXPECT_EQ(At(f, c.width + 1, 4), bits[4 * c.width + c.width - 1]);
    }
  }
}

TEST_F(D3DTrianglesTest, PiecesSplitTrianglesAtTheirBorders) {
  MemoryImage* image = Pattern(300, 200);
  ASSERT_TRUE(display->PrepareImageTexture(image));
  const TextureData& data = *image->mTextureData;
  ASSERT_EQ(data.mColumns, 2);
  ASSERT_EQ(data.mRows, 1);
  struct Case {
    const char* what;
    float u0, u1;  // of the image
    uint64_t calls;
  };
  const Case cases[] = {
      {"inside the first piece", 0.1f, 0.5f, 1},
      {"inside the edge piece", 0.9f, 0.99f, 1},
      {"across both pieces", 0.5f, 1.0f, 2},
      {"wholly left of the image", -2.0f, -1.0f, 0},
  };
  for (const Case& c : cases) {
    display->GetDevice()->clear(0xFF000000);
    std::vector<TexturedVertex> v;
    const float w = (c.u1 - c.u0) * 300;
    Quad(v, 5, 5, w, 100, c.u0, 0, c.u1, 0.5f);
    const uint64_t before = Draws();
    Draw(v, image);
    EXPECT_EQ(Draws() - before, c.calls) << c.what;
    if (c.calls == 0) continue;
    // Point sampling shows the image's own pixels, also where the edge piece's coordinates
    // were rescaled to its smaller texture.
    gpu::PresentedFrame f = Frame();
    const uint32_t* bits = image->GetBits();
    int wrong = 0;
    for (int y = 0; y < 100; y += 7) {
      for (int x = 1; x + 1 < static_cast<int>(w); x += 3) {
        const int sx = static_cast<int>(std::lround(c.u0 * 300)) + x;
        wrong += At(f, 5 + x, 5 + y) != bits[y * 300 + sx] ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST_F(D3DTrianglesTest, OversizedPieceShareTakesALargerRange) {
  // Many small triangles all in one piece of a two-piece image: more vertices than a range of
  // a hundred triangles holds, still one call.
  MemoryImage* image = Pattern(300, 8);
  std::vector<TexturedVertex> v;
  for (int i = 0; i < 400; ++i) {
    const float x = static_cast<float>(i % 40) * 5, y = static_cast<float>(i / 40) * 5;
    v.insert(v.end(), {V(x, y, 0.1f, 0), V(x + 4, y, 0.2f, 0), V(x, y + 4, 0.1f, 1)});
  }
  const uint64_t before = Draws();
  Draw(v, image);
  EXPECT_EQ(Draws() - before, 1u);
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

TEST_F(D3DTrianglesTest, NothingIsDrawnWithoutTextureOrRange) {
  std::vector<TexturedVertex> v;
  Quad(v, 0, 0, 10, 10, 0, 0, 1, 1);
  Draw(v, nullptr);
  EXPECT_EQ(Draws(), 0u);
  // A vertex range that cannot be locked gives nothing to write: nothing is drawn.
  MemoryImage* image = Pattern(4, 4);
  gpu::Direct3D::fail_calls(gpu::Call::lock_vertex_buffer, 100);
  Draw(v, image);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(Lit(Frame()), 0);
}

TEST_F(D3DTrianglesTest, PremultipliedTextureRestoresTheSourceFactor) {
  MemoryImage* image = Pattern(2, 2);
  image->mPremultiplied = true;
  std::vector<TexturedVertex> v;
  Quad(v, 0, 0, 2, 2, 0, 0, 1, 1);
  Draw(v, image);
  EXPECT_EQ(display->GetDevice()->get_render_state(gpu::kRsSrcBlend), gpu::kBlendSrcAlpha);
}

TEST_F(D3DTrianglesTest, ThreeDimensionalPathMatchesScreenSpaceThroughAPixelProjection) {
  // A projection that maps screen coordinates to clip space: the 3-D draw lands on the same
  // pixels as the pre-transformed one.
  MemoryImage* image = Pattern(300, 40);
  std::vector<TexturedVertex> v;
  Quad(v, 7, 9, 150, 60, 0.2f, 0, 0.9f, 1);
  v.insert(v.end(), {V(200, 100, 0, 0), V(300, 120, 0.5f, 0.3f), V(220, 200, 0.1f, 1)});
  Draw(v, image);
  gpu::PresentedFrame screen = Frame();
  display->GetDevice()->clear(0xFF000000);
  g.mProjectionMatrix =
      vorna::math::Matrix4({2.0f / 320, 0, 0, 0, 0, -2.0f / 208, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1});
  const uint64_t before = Draws();
  display->DrawTrianglesTex3D(v.data(), static_cast<int>(v.size() / 3), Color(255, 255, 255, 255),
                              0, image, &g, 0, 0, false, nullptr, nullptr);
  EXPECT_EQ(Draws() - before, 2u);  // one per piece
  // The same pixels are covered; where a pixel centre falls on a texel border the two
  // interpolations may pick neighbouring texels (one step of the pattern).
  gpu::PresentedFrame threeD = Frame();
  EXPECT_EQ(Lit(threeD), Lit(screen));
  EXPECT_EQ(PixelsBeyond(threeD.pixels, screen.pixels.data(), 320, 2), 0);
  EXPECT_EQ(display->GetDevice()->get_texture_stage_state(0, gpu::kTssTextureTransformFlags), 0u);
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

// The same triangle scenes drawn here and by the software rasteriser agree within a per-channel
// tolerance; filtered draws may differ a little more on a small share of edge pixels.
TEST_F(D3DTrianglesTest, ScenesAgreeWithTheSoftwarePath) {
  constexpr int kTolerance = 3;                // per channel
  constexpr double kEdgeShareFiltered = 0.02;  // of the pixels drawn
  MemoryImage* small = Pattern(32, 32);
  MemoryImage* wide = Pattern(300, 64);
  struct Scene {
    const char* name;
    MemoryImage* texture;
    bool linear;
    std::vector<TexturedVertex> vertices;
  };
  std::vector<Scene> scenes;
  {
    Scene s{"plain quad", small, false, {}};
    Quad(s.vertices, 10, 10, 32, 32, 0, 0, 1, 1);
    scenes.push_back(s);
  }
  {
    Scene s{"stretched quad", small, false, {}};
    Quad(s.vertices, 50, 10, 96, 64, 0, 0, 1, 1);
    scenes.push_back(s);
  }
  {
    Scene s{"rotated triangles, filtered", small, true, {}};
    const float cx = 200, cy = 60, r = 40;
    for (int i = 0; i < 6; ++i) {
      const double a0 = i * 1.0471975512 + 0.3, a1 = a0 + 1.0471975512;
      s.vertices.push_back(V(cx, cy, 0.5f, 0.5f));
      s.vertices.push_back(V(cx + r * static_cast<float>(std::cos(a0)),
                             cy + r * static_cast<float>(std::sin(a0)),
                             0.5f + 0.5f * static_cast<float>(std::cos(a0)),
                             0.5f + 0.5f * static_cast<float>(std::sin(a0))));
      s.vertices.push_back(V(cx + r * static_cast<float>(std::cos(a1)),
                             cy + r * static_cast<float>(std::sin(a1)),
                             0.5f + 0.5f * static_cast<float>(std::cos(a1)),
                             0.5f + 0.5f * static_cast<float>(std::sin(a1))));
    }
    scenes.push_back(s);
  }
  {
    Scene s{"two-piece texture, tinted", wide, false, {}};
    Quad(s.vertices, 10, 120, 300, 64, 0, 0, 1, 1, 0xFF80C0FFu);
    scenes.push_back(s);
  }
  for (const Scene& s : scenes) {
    display->GetDevice()->clear(0xFF000000);
    MemoryImage soft;
    SoftwareCanvas(soft);
    const int count = static_cast<int>(s.vertices.size() / 3);
    soft.BltTexturedTriangles(s.texture, s.vertices.data(), count, Rect(0, 0, 320, 208),
                              Color(255, 255, 255, 255), 0, 0, 0, s.linear);
    Draw(s.vertices, s.texture, Color(255, 255, 255, 255), s.linear);
    gpu::PresentedFrame f = Frame();
    const uint32_t* want = soft.GetBits();
    int drawn = 0;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      drawn += f.pixels[i] != 0xFF000000u || want[i] != 0xFF000000u ? 1 : 0;
    }
    ASSERT_GT(drawn, 0) << s.name;
    if (!s.linear) {
      EXPECT_EQ(PixelsBeyond(f.pixels, want, 320, kTolerance), 0) << s.name;
      continue;
    }
    int beyond = 0;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((f.pixels[i] >> shift) & 0xFF);
        const int b = static_cast<int>((want[i] >> shift) & 0xFF);
        if (std::abs(a - b) > kTolerance) {
          ++beyond;
          break;
        }
      }
    }
    EXPECT_LE(beyond, static_cast<int>(drawn * kEdgeShareFiltered)) << s.name;
  }
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

// Exponential fog by the vertex depth (1 / rhw) and the second texture's alpha as a mask, each
// against the values its formula gives.
TEST_F(D3DTrianglesTest, FogAndAlphaMaskFollowTheirFormulas) {
  MemoryImage* white = Pattern(4, 4);
  std::vector<uint32_t> opaque(16, 0xFFFFFFFFu);
  white->SetBits(opaque.data(), 4, 4);
  struct Case {
    const char* what;
    float rhw;
    float density;
    int maskAlpha;  // -1: no mask
    uint32_t want;  // colour over black
  };
  const Case cases[] = {
      {"fog at depth 1, half", 1.0f, 0.693147f, -1, 0xFFFF8080u},
      {"fog at depth 2, a quarter left", 0.5f, 0.693147f, -1, 0xFFFF4040u},
      {"mask at half", 1.0f, 0.0f, 128, 0xFF808080u},
      {"mask transparent", 1.0f, 0.0f, 0, 0xFF000000u},
  };
  for (const Case& c : cases) {
    display->GetDevice()->clear(0xFF000000);
    Graphics context;
    MemoryImage* mask = nullptr;
    if (c.maskAlpha >= 0) {
      mask = Pattern(2, 2);
      std::vector<uint32_t> alpha(4, static_cast<uint32_t>(c.maskAlpha) << 24 | 0x00FFFFFFu);
      mask->SetBits(alpha.data(), 2, 2);
      context.SetSecondTexture(mask);
    } else {
      context.mFogEnabled = true;
      context.mFogColor = Color(255, 0, 0, 255);
      context.mFogDensity = c.density;
    }
    std::vector<TexturedVertex> v;
    Quad(v, 0, 0, 8, 8, 0, 0, 1, 1);
    for (TexturedVertex& vertex : v) {
      vertex.rhw = c.rhw;
      vertex.u2 = vertex.u, vertex.v2 = vertex.v;
    }
    display->DrawTrianglesTex(v.data(), 2, Color(255, 255, 255, 255), 0, white, &context, 0, 0,
                              false, nullptr, nullptr);
    const uint32_t got = At(Frame(), 4, 4);
    for (int shift = 0; shift < 24; shift += 8) {  // the back buffer's alpha means nothing
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                  static_cast<int>((c.want >> shift) & 0xFF), 2)
          << c.what << std::hex << " got " << got;
    }
  }
}

}  // namespace
}  // namespace Lark
