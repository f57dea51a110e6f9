// The per-frame drawing statistics: what the software rasteriser, the 3-D display's textured
// triangles and the texture uploads add to the running application's figures.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "lark/DrawStats.h"
#include "lark/Matrix3.h"
#include "lark/app_fixture.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/raster/TriangleRasteriser.h"

namespace gpu = platform::gpu;

namespace Lark {
namespace {

// Triangles, pixels, texels, draw calls.
using Figures = std::array<int64_t, NUM_DRAWSTATS>;

class DrawStats : public lark_test::AppFixture {
 protected:
  // This frame's figures so far; they start again from 0.
  Figures Take() {
    Figures f{};
    for (int i = 0; i < NUM_DRAWSTATS; ++i) f[size_t(i)] = mApp.mDrawStats[i].exchange(0);
    return f;
  }
  // An opaque image of the size, kept until the test ends.
  MemoryImage* Image(int w, int h) {
    mImages.push_back(std::make_unique<MemoryImage>());
    MemoryImage* image = mImages.back().get();
    std::vector<uint32_t> bits(size_t(w * h), 0xFF336699u);
    image->SetBits(bits.data(), w, h);
    image->mPurgeAfterUpload = false;
    return image;
  }

  lark_test::TestApp mApp;  // the running application the drawing reports to
  std::vector<std::unique_ptr<MemoryImage>> mImages;
};

// The software path counts the area its clipped polygons cover: for corners on pixel edges, the
// pixels it writes. The clip planes run through pixel centres, so a cut edge adds half a pixel
// per row that the fill rule leaves out.
TEST_F(DrawStats, SoftwareTrianglesCountTheirTrianglesAndThePixelsCovered) {
  TriangleRasteriser::FillTable();
  MemoryImage* texture = Image(4, 4);
  struct Case {
    const char* what;
    float x0, y0, x1, y1;  // the quad's pixel edges
    int drawMode;
    Figures expected;
    int written;  // pixels changed
  };
  const Case cases[] = {
      {"a 10 x 8 quad", 2, 3, 12, 11, 0, {2, 80, 0, 0}, 80},
      // Cut at the clip rectangle's right edge (20): 8 columns by 8 rows are written, 8.5 by 8
      // covered; drawn as the fans of the two clipped polygons, a quad and a triangle.
      {"cut by the clip", 12, 3, 30, 11, 0, {3, 68, 0, 0}, 64},
      {"outside the clip", 40, 40, 50, 50, 0, {0, 0, 0, 0}, 0},
      {"additive: no software path", 2, 3, 12, 11, 1, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> dest(20 * 12, 0xFF000000u);
    const std::vector<TriangleRasteriser::Vertex> strip = {{c.x0 - 0.5f, c.y0 - 0.5f, 0, 0, 0},
                                                           {c.x1 - 0.5f, c.y0 - 0.5f, 1, 0, 0},
                                                           {c.x0 - 0.5f, c.y1 - 0.5f, 0, 1, 0},
                                                           {c.x1 - 0.5f, c.y1 - 0.5f, 1, 1, 0}};
    Take();
    TriangleRasteriser::DrawTriangles(strip.data(), 4, texture, Color(255, 255, 255, 255),
                                      c.drawMode, Rect(0, 0, 20, 12), dest.data(), 20 * 4, 0x8888,
                                      false, false);
    EXPECT_EQ(Take(), c.expected) << c.what;
    int written = 0;
    for (uint32_t p : dest) written += p != 0xFF000000u ? 1 : 0;
    EXPECT_EQ(written, c.written) << c.what;
  }
}

TEST_F(DrawStats, AMemoryImageBlitThroughAMatrixReportsItsTwoTrianglesAndPixels) {
  MemoryImage* source = Image(6, 5);
  MemoryImage* dest = Image(32, 32);
  Graphics g(dest);
  Take();
  // The identity centres the 6 x 5 source on the point: 30 pixels.
  Matrix3 identity;
  identity.SetIdentity();
  g.DrawImageThroughMatrix(source, identity, Rect(0, 0, 6, 5), 10, 10);
  EXPECT_EQ(Take(), (Figures{2, 30, 0, 0}));
}

// The 3-D display's textured triangles and its texture uploads.
class DrawStats3D : public DrawStats {
 protected:
  void SetUp() override {
    if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    mSaved = GetTextureLimits();
    gD3DLastError.clear();
    mDisplay = std::make_unique<D3DInterface>();
    ASSERT_TRUE(mDisplay->Init(nullptr, 320, 208, true));
  }
  void TearDown() override {
    if (mDisplay == nullptr) return;
    for (auto& image : mImages) mDisplay->ReleaseImageTexture(image.get());
    mDisplay.reset();
    gpu::Direct3D::clear_hooks();
    GetTextureLimits() = mSaved;
  }
  // `count` small triangles, each with texture coordinates u0..u1 and 0..0.5 of the image (a
  // coordinate on a piece's far edge would be cut there, giving a polygon of two triangles).
  static std::vector<TexturedVertex> Triangles(int count, float u0 = 0, float u1 = 1) {
    std::vector<TexturedVertex> v;
    for (int i = 0; i < count; ++i) {
      const float x = float(i % 20) * 10, y = float(i / 20) * 10;
      v.push_back({x, y, 0, 1, u0, 0, 0, 0, 0});
      v.push_back({x + 8, y, 0, 1, u1, 0, 0, 0, 0});
      v.push_back({x, y + 8, 0, 1, u0, 0.5f, 0, 0, 0});
    }
    return v;
  }
  uint64_t Draws() { return mDisplay->GetDevice()->draw_calls(); }

  std::unique_ptr<D3DInterface> mDisplay;
  Graphics mG;
  TextureLimits mSaved;
};

TEST_F(DrawStats3D, TexturedTrianglesCountEveryDrawCallAndTriangle) {
  MemoryImage* single = Image(16, 16);
  MemoryImage* twoPieces = Image(300, 8);  // 256 + 64 wide
  ASSERT_TRUE(mDisplay->PrepareImageTexture(single));
  ASSERT_TRUE(mDisplay->PrepareImageTexture(twoPieces));
  struct Case {
    const char* what;
    MemoryImage* image;
    bool threeD;
    std::vector<TexturedVertex> vertices;
    int64_t triangles, calls;
  };
  const Case cases[] = {
      {"screen space, ranges of a hundred", single, false, Triangles(250), 250, 3},
      {"3-D, buffers of a hundred", single, true, Triangles(150), 150, 2},
      // Inside the first piece: drawn unchanged in that piece's one call.
      {"one piece of two", twoPieces, false, Triangles(30, 0.1f, 0.5f), 30, 1},
      {"3-D, one piece of two", twoPieces, true, Triangles(30, 0.1f, 0.5f), 30, 1},
  };
  for (const Case& c : cases) {
    const uint64_t before = Draws();
    Take();
    const int n = int(c.vertices.size() / 3);
    if (c.threeD) {
      mDisplay->DrawTrianglesTex3D(c.vertices.data(), n, Color(255, 255, 255, 255), 0, c.image, &mG,
                                   0, 0, false, nullptr, nullptr);
    } else {
      mDisplay->DrawTrianglesTex(c.vertices.data(), n, Color(255, 255, 255, 255), 0, c.image, &mG,
                                 0, 0, false, nullptr, nullptr);
    }
    const Figures f = Take();
    EXPECT_EQ(f[DRAWSTAT_TRIANGLES], c.triangles) << c.what;
    EXPECT_EQ(f[DRAWSTAT_CALLS], c.calls) << c.what;
    EXPECT_EQ(uint64_t(f[DRAWSTAT_CALLS]), Draws() - before) << c.what;
    EXPECT_EQ(f[DRAWSTAT_PIXELS], 0) << c.what;
  }
  // Across both pieces each triangle is cut in two: a polygon per piece, each drawn as a fan.
  Take();
  const std::vector<TexturedVertex> across = Triangles(1, 0.5f, 1.0f);
  mDisplay->DrawTrianglesTex(across.data(), 1, Color(255, 255, 255, 255), 0, twoPieces, &mG, 0, 0,
                             false, nullptr, nullptr);
  const Figures f = Take();
  EXPECT_EQ(f[DRAWSTAT_CALLS], 2);
  EXPECT_GE(f[DRAWSTAT_TRIANGLES], 2);
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

TEST_F(DrawStats3D, ARelockWithNothingToDrawStillCountsOneCall) {
  MemoryImage* twoPieces = Image(300, 8);
  ASSERT_TRUE(mDisplay->PrepareImageTexture(twoPieces));
  const std::vector<TexturedVertex> v = Triangles(3, 0.1f, 0.5f);
  gpu::Direct3D::fail_calls(gpu::Call::lock_vertex_buffer, 100);
  const uint64_t before = Draws();
  Take();
  mDisplay->DrawTrianglesTex(v.data(), 3, Color(255, 255, 255, 255), 0, twoPieces, &mG, 0, 0, false,
                             nullptr, nullptr);
  EXPECT_EQ(Draws(), before);  // no range to write into: the device draws nothing
  EXPECT_EQ(Take(), (Figures{0, 0, 0, 1}));
}

TEST_F(DrawStats3D, TextureUploadsCountTheImageTexelsCopied) {
  MemoryImage* image = Image(300, 200);  // pieces 256 x 256 and 64 x 256, partly used
  Take();
  ASSERT_TRUE(mDisplay->PrepareImageTexture(image));
  EXPECT_EQ(Take()[DRAWSTAT_TEXELS], 300 * 200);
  // An unchanged image is not uploaded again; a changed one is.
  ASSERT_TRUE(mDisplay->PrepareImageTexture(image));
  EXPECT_EQ(Take()[DRAWSTAT_TEXELS], 0);
  image->GetBits()[0] = 0xFFFFFFFFu;
  image->MarkBitsChanged();
  ASSERT_TRUE(mDisplay->PrepareImageTexture(image));
  EXPECT_EQ(Take()[DRAWSTAT_TEXELS], 300 * 200);
}

TEST_F(DrawStats, NothingIsCountedWithoutARunningApplication) {
  // The figures belong to the running application; drawing without one counts nowhere.
  LarkAppBase* running = gAppBase;
  gAppBase = nullptr;
  AddDrawStat(DRAWSTAT_TRIANGLES, 5);
  gAppBase = running;
  AddDrawStat(DRAWSTAT_TRIANGLES, 2);
  AddDrawStat(DRAWSTAT_PIXELS, -3);  // never taken away
  EXPECT_EQ(Take(), (Figures{2, 0, 0, 0}));
}

}  // namespace
}  // namespace Lark
