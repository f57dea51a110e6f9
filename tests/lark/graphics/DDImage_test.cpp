#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display_fixture.h"
#include "lark/graphics/Graphics.h"

namespace Lark {
namespace {

using DDImageTest = DisplayTest;

constexpr uint32_t kOpaqueRed = 0xFFFF0000, kOpaqueBlue = 0xFF0000FF, kClear = 0x00000000;

TEST_F(DDImageTest, ColorKeyChoice) {
  struct Case {
    const char* name;
    dd::PixelFormat format;
    std::vector<uint32_t> pixels;  // 2 by 2
    uint32_t key;
    bool edgeKept = false;  // alpha flags set by hand: a translucent edge drawn through the key
  } cases[] = {
      {"black transparent, no opaque black",
       dd::PixelFormat::rgb565(),
       {kOpaqueRed, kClear, kOpaqueBlue, kClear},
       0},
      // The first transparent pixel converts like the opaque red: the key moves to the
      // smallest value no visible pixel uses.
      {"collision in 16 bits",
       dd::PixelFormat::rgb565(),
       {0xFF000000, 0x00000007, 0xFF000001, kOpaqueRed},
       1},
      {"32 bits keeps the alpha byte",
       dd::PixelFormat::rgb888(),
       {kOpaqueRed, 0x00FF00FF, kOpaqueBlue, kClear},
       0x00FF00FF},
      {"collision in 32 bits",
       dd::PixelFormat::rgb888(),
       {0xFF000000, 0x00000000, 0xFF000001, kOpaqueRed},
       2},
      // The key taken from a half-transparent black still collides with the opaque black.
      {"collision in 32 bits with the key's alpha byte set",
       dd::PixelFormat::rgb888(),
       {0x80000000, 0xFF000000, 0xFF000001, kOpaqueRed},
       2,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Start(c.format), 0);
    auto image = Image(2, 2, c.pixels);
    if (c.edgeKept) image->SetAlphaFlags(true, false);
    ASSERT_TRUE(image->GenerateSurface());
    ASSERT_TRUE(image->mSurface->has_color_key());
    EXPECT_EQ(image->mSurface->color_key_low(), c.key);
    // The blit compares colour bits: every opaque pixel stays visible through the key.
    for (int i = 0; i < 4; ++i) {
      const uint32_t v = image->mSurface->pixel_at(i % 2, i / 2);
      EXPECT_EQ((v & 0xFFFFFF) == (c.key & 0xFFFFFF), (c.pixels[size_t(i)] >> 24) < 255) << i;
    }
  }
}

TEST_F(DDImageTest, TranslucentImagesGetNoSurface) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(2, 1, {kOpaqueRed, 0x80FFFFFF});
  EXPECT_FALSE(image->GenerateSurface());
  EXPECT_EQ(image->GetSurface(), nullptr);
}

TEST_F(DDImageTest, ConversionTakesTheTopBitsOfEachChannel) {
  struct Case {
    dd::PixelFormat format;
    uint32_t pixel, value;
  } cases[] = {
      {dd::PixelFormat::rgb565(), 0xFF123456, (0x12u >> 3) << 11 | (0x34u >> 2) << 5 | 0x56u >> 3},
      {dd::PixelFormat::rgb555(), 0xFF123456, (0x12u >> 3) << 10 | (0x34u >> 3) << 5 | 0x56u >> 3},
      {dd::PixelFormat::bgr565(), 0xFF123456, (0x56u >> 3) << 11 | (0x34u >> 2) << 5 | 0x12u >> 3},
      {dd::PixelFormat::rgb888(), 0xFF123456, 0x123456},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Start(c.format), 0);
    auto image = Image(1, 1, {c.pixel});
    ASSERT_TRUE(image->GenerateSurface());
    EXPECT_EQ(image->mSurface->pixel_at(0, 0), c.value);
  }
}

TEST_F(DDImageTest, NestedLock) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(2, 2, std::vector<uint32_t>(4, kOpaqueRed));
  ASSERT_TRUE(image->LockSurface());
  ASSERT_TRUE(image->LockSurface());
  EXPECT_TRUE(image->UnlockSurface());
  EXPECT_TRUE(image->mSurface->is_locked());
  EXPECT_TRUE(image->UnlockSurface());
  EXPECT_FALSE(image->mSurface->is_locked());
}

// Loaded images become surface images once a 2-D display exists, and the resources' wish to keep
// an image in a surface reaches it; without a display they stay memory images.
TEST_F(DDImageTest, LoadedImagesAreSurfaceImagesOfTheDisplay) {
  std::unique_ptr<MemoryImage> before(app.CreateSurfaceImage());
  EXPECT_EQ(dynamic_cast<DDImage*>(before.get()), nullptr);
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  std::unique_ptr<MemoryImage> image(app.CreateSurfaceImage());
  auto* surface_image = dynamic_cast<DDImage*>(image.get());
  ASSERT_NE(surface_image, nullptr);
  EXPECT_FALSE(surface_image->mWantsSurface);
  app.KeepInSurface(image.get());
  EXPECT_TRUE(surface_image->mWantsSurface);
  app.KeepInSurface(before.get());  // a memory image has no surface to keep
}

TEST_F(DDImageTest, VideoMemoryChoice) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(2, 2, std::vector<uint32_t>(4, kOpaqueRed));
  ASSERT_TRUE(image->GenerateSurface());
  dd::Surface* before = image->mSurface.get();
  image->SetSurfaceInVideoMemory(false);
  EXPECT_EQ(image->mSurface.get(), before);
  image->SetSurfaceInVideoMemory(true);
  EXPECT_EQ(image->mSurface, nullptr);
  ASSERT_TRUE(image->GenerateSurface());
  EXPECT_NE(image->mSurface->caps() & dd::kCapsVideoMemory, 0u);
  EXPECT_EQ(image->GetBits()[3], kOpaqueRed);
}

TEST_F(DDImageTest, FailedLockAfterCreationKeepsNoSurface) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(2, 2, std::vector<uint32_t>(4, kOpaqueRed));
  dd::hooks().failures["Lock"] = {dd::kErrSurfaceLost, 0};
  EXPECT_FALSE(image->GenerateSurface());
  EXPECT_EQ(image->mSurface, nullptr);
  dd::hooks().failures.clear();
  ASSERT_TRUE(image->GenerateSurface());
  EXPECT_EQ(image->mSurface->pixel_at(1, 1), 0xF800u);
}

// The picture outlives every change of where it lives: a surface draw, the purge, the release of
// the surface and the drops all keep it readable.
TEST_F(DDImageTest, PictureSurvivesSurfaceDrawsPurgesAndReleases) {
  for (const dd::PixelFormat& format : {dd::PixelFormat::rgb565(), dd::PixelFormat::rgb888()}) {
    SCOPED_TRACE(format.bits);
    ASSERT_EQ(Start(format), 0);
    std::vector<uint32_t> pixels(32 * 8);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i % 7) * 0x102030;
    auto image = Image(32, 8, pixels);
    // Purged in 2-D mode: the surface shows the picture, the compressed copy keeps it.
    image->mWantsSurface = true;
    image->PurgeBits();
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    image->ReleaseSurface();
    EXPECT_EQ(image->GetBits()[5], pixels[5]);

    // A surface draw leaves the surface as the only copy; GetBits reads it back.
    image->FillRect(Rect(1, 0, 2, 1), Color(255, 255, 255), 0);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_TRUE(image->mSurfaceOnly);
    const uint32_t white = format.bits == 16 ? 0xFFFFFFFFu : 0xFFFEFEFEu;
    const uint32_t* bits = image->GetBits();
    EXPECT_EQ(bits[0], 0xFF000000u);
    EXPECT_EQ(bits[1], white);
    EXPECT_EQ(bits[2], white);

    // Drawn again, then released or dropped: each drawing is kept.
    struct Step {
      void (DDImage::*give_up)();
      int x;
    } steps[] = {{&DDImage::ReleaseSurface, 3},
                 {&DDImage::DropNativeData, 4},
                 {&DDImage::DeleteAllDerivedData, 5},
                 {&DDImage::DeleteCachedData, 6}};
    for (const Step& step : steps) {
      image->FillRect(Rect(step.x, 1, 1, 1), Color(255, 255, 255), 0);
      (image.get()->*step.give_up)();
      EXPECT_EQ(image->GetBits()[32 + step.x], white) << step.x;
    }
  }
}

TEST_F(DDImageTest, ReadBackOfAKeyedSurfaceGivesTransparentPixels) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb555()), 0);
  auto image = Image(2, 1, {0xFF7F7F7F, kClear});
  image->mColorKeyTransparency = true;
  image->FillRect(Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
  ASSERT_TRUE(image->mSurfaceOnly);
  const uint32_t* bits = image->GetBits();
  EXPECT_EQ(bits[0], 0xFFFFFFFFu);
  EXPECT_EQ(bits[1], 0u);
}

TEST_F(DDImageTest, ScreenImageReadsBackForAScreenshot) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  DDImage* screen = display->GetScreenImage();
  screen->FillRect(Rect(0, 0, 64, 48), Color(255, 0, 0), 0);
  // 5-bit red 31 widens to 255 by repeating its top bits.
  EXPECT_EQ(screen->GetBits()[100], 0xFFFF0000u);
  screen->DeleteNonSurfaceData();
  screen->FillRect(Rect(0, 0, 1, 1), Color(0x84, 0x82, 0x08), 0);
  EXPECT_EQ(screen->GetBits()[0], 0xFF848208u);
}

// Which way each draw goes, by the destination's flags: memory draws match a plain memory image.
TEST_F(DDImageTest, MemoryRuleChoosesMemoryOrSurface) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  struct Case {
    const char* name;
    bool memoryOnly, translucent, transparent, colorKeyTransparency;
    bool onSurface;
  } cases[] = {
      {"opaque", false, false, false, false, true},
      {"memory only", true, false, false, false, false},
      {"translucent", false, true, false, false, false},
      {"transparent", false, false, true, false, false},
      {"transparent drawn through the key", false, false, true, true, true},
  };
  auto source = Image(2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
  MemoryImage plainSource;
  plainSource.SetBits(std::vector<uint32_t>(4, 0xFF00FF00).data(), 2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pixels(16, 0xFF000000);
    if (c.translucent) pixels[15] = 0x80000000;
    if (c.transparent) pixels[15] = 0;
    for (int op = 0; op < 4; ++op) {
      auto image = Image(4, 4, pixels);
      image->mMemoryOnly = c.memoryOnly;
      image->mColorKeyTransparency = c.colorKeyTransparency;
      MemoryImage twin;
      twin.SetBits(pixels.data(), 4, 4);
      const Color white(255, 255, 255);
      auto draw = [&](MemoryImage& target, ::Lark::Image* from) {
        if (op == 0) target.FillRect(Rect(0, 0, 2, 2), white, 0);
        if (op == 1) target.Blt(from, 1, 1, Rect(0, 0, 2, 2), white, 0);
        if (op == 2)
          target.StretchBlt(from, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), white, 0,
                            true);
        if (op == 3)
          target.StretchBltFlipped(from, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                                   white, 0, true);
      };
      draw(*image, source.get());
      draw(twin, &plainSource);
      EXPECT_EQ(image->mSurfaceOnly, c.onSurface) << op;
      const uint32_t expected =
          c.onSurface ? (op == 0 ? 0xFFFFFFFFu : 0xFF00FF00u) : twin.GetBits()[5];
      EXPECT_EQ(image->GetBits()[5], expected) << op;
      EXPECT_NE(image->GetBits()[5], 0xFF000000u) << op << ": every way draws";
    }
  }
}

TEST_F(DDImageTest, LinesBecomeRectangles) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(8, 6, std::vector<uint32_t>(48, 0xFF000000));
  image->DrawLine(5.7, 3.2, 1.2, 3.2, Color(255, 255, 255), 0);
  const uint32_t* bits = image->GetBits();
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(bits[3 * 8 + x], x >= 1 && x <= 5 ? 0xFFFFFFFFu : 0xFF000000u) << x;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(bits[2 * 8 + x], 0xFF000000u);
  // A vertical line in the additive mode.
  image->DrawLine(0, 1.0, 0, 4.5, Color(255, 255, 255), 1);
  bits = image->GetBits();
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(bits[y * 8], y >= 1 && y <= 4 ? 0xFFFFFFFFu : 0xFF000000u) << y;
}

TEST_F(DDImageTest, UnknownDrawModesDrawNothingButDropThePixels) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(4, 4, std::vector<uint32_t>(16, 0xFF000000));
  image->DrawLine(0, 0, 3, 2, Color(255, 255, 255), 2);
  EXPECT_EQ(image->mBits, nullptr);
  EXPECT_TRUE(image->mSurfaceOnly);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image->GetBits()[i], 0xFF000000u);
}

TEST_F(DDImageTest, BltOutsideDrawsNothing) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb565()), 0);
  auto image = Image(4, 4, std::vector<uint32_t>(16, 0xFF000000));
  auto source = Image(2, 2, std::vector<uint32_t>(4, kOpaqueRed));
  image->Blt(source.get(), 10, 0, Rect(0, 0, 2, 2), Color(255, 255, 255), 0);
  EXPECT_FALSE(source->mDrawn);
  EXPECT_NE(image->mBits, nullptr);
  // A source rectangle outside the source image draws nothing either.
  image->NormalBlt(source.get(), 0, 0, Rect(1, 1, 2, 2), Color(255, 255, 255));
  EXPECT_EQ(image->GetBits()[0], 0xFF000000u);
}

TEST_F(DDImageTest, CoverageFill) {
  ASSERT_EQ(Start(dd::PixelFormat::rgb888()), 0);
  auto image = Image(4, 1, std::vector<uint32_t>(4, 0xFFFFFFFF));
  ASSERT_TRUE(image->GenerateSurface());
  const int spans[] = {0, 0, 3};
  const uint8_t coverage[] = {255, 0, 128, 255};
  image->FillSpansWithCoverage(spans, 1, Color(0, 0, 0, 255), 0, coverage, 0, 0, 4, 1);
  // a = 255: the destination keeps 1/256 of itself.
  EXPECT_EQ(image->mSurface->pixel_at(0, 0), 0x000000u);
  EXPECT_EQ(image->mSurface->pixel_at(1, 0), 0xFFFFFFu);  // a = 0
  EXPECT_EQ(image->mSurface->pixel_at(2, 0), 0x7F7F7Fu);  // a = 128
  EXPECT_EQ(image->mSurface->pixel_at(3, 0), 0xFFFFFFu);  // outside the span
}

TEST_F(DDImageTest, ThreeDScreenForwardsWithTheSubImageTransform) {
  Recording3D d3d;
  ASSERT_EQ(Start3D(d3d), 0);
  DDImage* screen = display->GetScreenImage();
  MemoryImage parent;
  parent.Create(256, 128);
  MemoryImage texture;
  texture.SetSubImage(&parent, Rect(16, 32, 64, 64));
  TexturedVertex v[3] = {};
  screen->BltTexturedTriangles(&texture, v, 1, Rect(0, 0, 64, 48), Color(255, 255, 255), 0, 0, 0,
                               true);
  ASSERT_EQ(d3d.mTransform.size(), 4u);
  EXPECT_FLOAT_EQ(d3d.mTransform[0], 0.0625f);
  EXPECT_FLOAT_EQ(d3d.mTransform[1], 0.25f);
  EXPECT_FLOAT_EQ(d3d.mTransform[2], 0.25f);
  EXPECT_FLOAT_EQ(d3d.mTransform[3], 0.5f);
  // A float blit inside the clip goes whole, one cut by the clip goes clipped, one outside not.
  MemoryImage source;
  source.Create(8, 8);
  screen->BltFloat(&source, 1.5f, 1.5f, Rect(0, 0, 8, 8), Rect(0, 0, 64, 48), Color(255, 255, 255),
                   0);
  screen->BltFloat(&source, 60.5f, 1.5f, Rect(0, 0, 8, 8), Rect(0, 0, 64, 48), Color(255, 255, 255),
                   0);
  screen->BltFloat(&source, 70.0f, 1.5f, Rect(0, 0, 8, 8), Rect(0, 0, 64, 48), Color(255, 255, 255),
                   0);
  EXPECT_EQ(std::count(d3d.mCalls.begin(), d3d.mCalls.end(), "Blt"), 1);
  EXPECT_EQ(std::count(d3d.mCalls.begin(), d3d.mCalls.end(), "BltClipped"), 1);
  Stop();
}

// Images the caller still holds when the application and its display go are released later
// without reaching back into either (the sanitizer sees any touch of the freed objects).
TEST(ImagesOutlivingTheApplication, AreReleasedWithoutTheApplication) {
  QuietDebugOutput quiet;
  dd::reset_hooks();
  auto app = std::make_unique<LarkAppBase>();
  app->mIs3D = false;
  app->mWidth = 32;
  app->mHeight = 24;
  dd::WindowFrame window{0, 0, 32, 24, 0};
  app->mDDInterface = new DDInterface(app.get());
  ASSERT_EQ(app->mDDInterface->Init(&window, true), DDInterface::RESULT_OK);
  const std::vector<uint32_t> pixels(16, kOpaqueRed);
  auto surfaceImage = std::make_unique<DDImage>(app->mDDInterface);
  surfaceImage->SetBits(pixels.data(), 4, 4);
  ASSERT_TRUE(surfaceImage->GenerateSurface());
  auto memoryImage = std::make_unique<MemoryImage>(app.get());
  memoryImage->Create(4, 4);

  app.reset();
  EXPECT_EQ(surfaceImage->mDisplay, nullptr);
  EXPECT_EQ(memoryImage->mApp, nullptr);
  // What they hold stays theirs to draw from.
  EXPECT_EQ(surfaceImage->GetBits()[0], kOpaqueRed);
  surfaceImage.reset();
  memoryImage.reset();
  dd::reset_hooks();
}

}  // namespace
}  // namespace Lark
