/*
 * Tests render-target images that draw through the display's device into a texture and give their
 * pixels back as memory. Each drawing sits between begin_draw and end_draw. The target starts each
 * drawing cleared to transparent black, and afterwards the device targets the back buffer again.
 * Without a device the image keeps its memory pixels. A lost device releases the target's
 * textures, and the next begin_draw makes them again. Blits onto the screen use either the
 * target's own texture or a read-back copy, and blits into the target are cut at its bounds and at
 * its viewport.
 */
#include "lark/graphics/D3DImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/TextureData.h"
#include "lark/graphics/d3d_fixture.h"

namespace gpu = platform::gpu;

namespace Lark {
namespace {

using RenderTargetTest = D3DFixture;

// Reads one pixel from the row-major copy that GetBits returns, with width pixels per row.
uint32_t PixelOf(RTImage& image, int x, int y) {
  return image.GetBits()[static_cast<size_t>(y * image.GetWidth() + x)];
}

TEST_F(RenderTargetTest, EachDrawingStartsFromTransparentBlack) {
  RTImage target(nullptr, display.get());
  target.Create(256, 256);
  ASSERT_TRUE(target.IsReady());
  Graphics g(&target);
  target.begin_draw();
  g.SetColor(Color(255, 0, 0, 255));
  g.FillRect(0, 0, 256, 256);
  target.end_draw();
  EXPECT_EQ(PixelOf(target, 100, 100), 0xFFFF0000u);
  // The second drawing fills only a 10 x 10 corner, and the rest reads 0 because the earlier red
  // was cleared.
  target.begin_draw();
  g.SetColor(Color(0, 0, 255, 255));
  g.FillRect(0, 0, 10, 10);
  target.end_draw();
  EXPECT_EQ(PixelOf(target, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(PixelOf(target, 100, 100), 0x00000000u);
  // The back buffer is the device's target again, with its own viewport.
  EXPECT_EQ(display->GetDevice()->get_render_target(), nullptr);
  EXPECT_EQ(display->GetDevice()->get_viewport().width, 320u);
}

TEST_F(RenderTargetTest, AlphaIsTheLargerOfSourceAndTarget) {
  RTImage target(nullptr, display.get());
  target.Create(64, 64);
  Graphics g(&target);
  target.begin_draw();
  g.SetColor(Color(255, 0, 0, 128));
  g.FillRect(0, 0, 64, 64);
  g.SetColor(Color(0, 255, 0, 64));
  // Green at alpha 64 goes over red at alpha 128, in the left half only.
  g.FillRect(0, 0, 32, 64);
  target.end_draw();
  const uint32_t once = PixelOf(target, 40, 10), twice = PixelOf(target, 10, 10);
  EXPECT_EQ(once >> 24, 128u);
  EXPECT_NEAR(static_cast<int>((once >> 16) & 0xFF), 128, 1);  // colour premultiplied
  // The target keeps the larger alpha, 128, rather than the source's 64 or a sum of 192.
  EXPECT_EQ(twice >> 24, 128u);                                // not 64, and not added
  // Separate alpha blending is switched off again once the drawing ends.
  EXPECT_EQ(display->GetDevice()->get_render_state(gpu::kRsSeparateAlphaBlendEnable), 0u);
}

TEST_F(RenderTargetTest, WithoutADeviceThePixelsStayTheMemoryOnes) {
  RTImage target(nullptr, nullptr);
  std::vector<uint32_t> bits(16 * 8, 0x80402010u);
  target.SetBits(bits.data(), 16, 8);
  EXPECT_FALSE(target.IsReady());
  // Without a device begin_draw does nothing, and the pixels set before stay as they were.
  target.begin_draw();  // nothing
  EXPECT_EQ(std::vector<uint32_t>(target.GetBits(), target.GetBits() + bits.size()), bits);
  // A size still takes without a device.
  target.Create(4, 2);
  EXPECT_EQ(target.GetWidth(), 4);
}

TEST_F(RenderTargetTest, PowerOfTwoTargetsDrawFromTheirOwnTextureOthersAreReadBack) {
  struct Case {
    int width, height;
    bool ownTexture;
  };
  // 64 x 32 has power-of-two sides and is drawn from its own render texture; 60 x 30 does not, so
  // its pixels are read back into a separate texture.
  for (const Case& c : {Case{64, 32, true}, Case{60, 30, false}}) {
    display->GetDevice()->clear(0xFF000000);
    RTImage target(nullptr, display.get());
    target.Create(c.width, c.height);
    Graphics g(&target);
    target.begin_draw();
    g.SetColor(Color(0, 200, 0, 255));
    g.FillRect(0, 0, c.width, c.height);
    target.end_draw();
    Graphics screen;
    display->Blt(&target, 10, 10, Rect(0, 0, c.width, c.height), white, 0, &screen, false);
    ASSERT_NE(target.mTextureData, nullptr);
    EXPECT_EQ(target.mTextureData->mPieces[0].mTexture == target.mRenderTexture, c.ownTexture);
    gpu::PresentedFrame f = Frame();
    EXPECT_EQ(At(f, 10, 10), 0xFF00C800u) << c.width;
    // The last covered pixel is at 10 + width - 1, 10 + height - 1.
    EXPECT_EQ(At(f, 9 + c.width, 9 + c.height), 0xFF00C800u) << c.width;
    EXPECT_EQ(Lit(f), c.width * c.height);
  }
}

TEST_F(RenderTargetTest, ReleasedWithTheDeviceObjectsAndMadeAgainForTheReset) {
  RTImage target(nullptr, display.get());
  target.Create(32, 32);
  Graphics screen;
  display->Blt(&target, 0, 0, Rect(0, 0, 32, 32), white, 0, &screen, false);
  ASSERT_NE(target.mTextureData, nullptr);
  // A lost device is reset once every device object has gone, render targets included.
  display->GetDevice()->lose_device();
  display->GetDevice()->allow_reset();
  // Flush resets the lost device only after every device object is released, including the
  // target's texture and texture data.
  EXPECT_TRUE(display->Flush());
  EXPECT_EQ(display->GetDevice()->test_cooperative_level(), gpu::kOk);
  EXPECT_EQ(target.mRenderTexture, nullptr);
  EXPECT_EQ(target.mTextureData, nullptr);
  EXPECT_FALSE(target.IsReady());
  Graphics g(&target);
  // begin_draw makes the texture again for the reset device.
  target.begin_draw();
  ASSERT_TRUE(target.IsReady());
  g.SetColor(Color(1, 2, 3, 255));
  g.FillRect(0, 0, 32, 32);
  target.end_draw();
  EXPECT_EQ(PixelOf(target, 31, 31), 0xFF010203u);
}

TEST_F(RenderTargetTest, FailedTextureLeavesTheTargetUnready) {
  // Texture creation fails, so the target stays unready, yet it keeps its size and its pixels read
  // 0.
  gpu::Direct3D::fail_calls(gpu::Call::create_texture, 1);
  RTImage target(nullptr, display.get());
  target.Create(16, 16);
  EXPECT_FALSE(target.IsReady());
  EXPECT_EQ(target.GetWidth(), 16);
  EXPECT_EQ(PixelOf(target, 3, 3), 0u);
}

TEST_F(RenderTargetTest, LocksReadACopyThatWritesNeverReach) {
  RTImage target(nullptr, display.get());
  target.Create(8, 8);
  Graphics g(&target);
  target.begin_draw();
  g.SetColor(Color(9, 8, 7, 255));
  g.FillRect(2, 2, 1, 1);
  target.end_draw();
  {
    // A read-write lock on the 2 x 2 block at (2,2) gets a copy in which mBits[0] is pixel (2,2)
    // and mBits[1] is pixel (3,2).
    Image::Lock lock(&target, Rect(2, 2, 2, 2), Image::Lock::kReadWrite);
    ASSERT_NE(lock.mBits, nullptr);
    EXPECT_EQ(lock.mBits[0], 0xFF090807u);
    lock.mBits[1] = 0xFFFFFFFFu;
  }
  // The write to pixel (3,2) never reached the target, and the drawn pixel is still there.
  EXPECT_EQ(PixelOf(target, 3, 2), 0u);
  EXPECT_EQ(target.get_pixel(2, 2), Color(9, 8, 7, 255));
  // A lock reaching past the 8 x 8 bounds gives no bits.
  Image::Lock outside(&target, Rect(6, 6, 4, 4), Image::Lock::kRead);
  EXPECT_EQ(outside.mBits, nullptr);
}

TEST_F(RenderTargetTest, FloatBlitsGoThroughTheClipOnlyWhenCut) {
  MemoryImage* source = Pattern(10, 10);
  struct Case {
    Rect clip;
    int lit;
  };
  for (const Case& c : {Case{Rect(0, 0, 100, 100), 100}, Case{Rect(0, 0, 10, 10), 0}}) {
    RTImage target(nullptr, display.get());
    target.Create(32, 32);
    Graphics g(&target);
    target.begin_draw();
    target.mLastContext = &g;
    // At 5.5 the 10 x 10 source straddles pixel edges, so uncut it spreads over more than 100
    // pixels.
    target.BltFloat(source, 5.5f, 5.5f, Rect(0, 0, 10, 10), c.clip, white, 0);
    target.end_draw();
    int lit = 0, outside = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool on = PixelOf(target, x, y) != 0;
        lit += on ? 1 : 0;
        outside += on && (x >= 10 || y >= 10) ? 1 : 0;
      }
    }
    if (c.lit == 100) {
      EXPECT_GE(lit, 100);  // the whole source, filtered over its half-pixel offset
    } else {
      // The 10 x 10 clip leaves nothing lit at x or y of 10 or more.
      EXPECT_EQ(outside, 0);  // cut at the clip rectangle
      EXPECT_GT(lit, 0);
    }
  }
}

TEST_F(RenderTargetTest, BlitsResolveSubImagesAndStayInsideTheTarget) {
  MemoryImage* parent = Pattern(8, 8);
  MemoryImage sub;
  // The sub-image is the parent's 4 x 4 block starting at (2, 3).
  sub.SetSubImage(parent, Rect(2, 3, 4, 4));
  struct Case {
    const char* what;
    int x, y;
  };
  const Case cases[] = {
      {"inside", 5, 6},
      {"cut at the top left", -2, -1},
      {"cut at the bottom right", 14, 13},
      {"wholly outside", 16, 2},
  };
  for (const Case& c : cases) {
    RTImage target(nullptr, display.get());
    target.Create(16, 16);
    Graphics g(&target);
    target.begin_draw();
    target.mLastContext = &g;
    target.Blt(&sub, c.x, c.y, Rect(0, 0, 4, 4), white, 0);
    target.end_draw();
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int u = x - c.x, v = y - c.y;
        const bool covered = u >= 0 && u < 4 && v >= 0 && v < 4;
        const uint32_t expected =
            covered ? parent->GetBits()[static_cast<size_t>((3 + v) * 8 + 2 + u)] : 0u;
        wrong += PixelOf(target, x, y) != expected ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST_F(RenderTargetTest, TheViewportLimitsTheDrawingUntilTheTargetIsMadeAgain) {
  RTImage target(nullptr, display.get());
  target.Create(16, 16);
  // An 8 x 8 viewport at (4,4) covers pixels 4 to 11 on each axis.
  target.SetViewport(4, 4, 8, 8, 0.0f, 1.0f);
  EXPECT_EQ(display->GetDevice()->get_viewport().width, 8u) << "set on the device at once";
  Graphics g(&target);
  target.begin_draw();
  g.SetColor(Color(0, 255, 0, 255));
  g.FillRect(0, 0, 16, 16);
  target.end_draw();
  // Pixels at 1 and 14 lie outside the viewport and stay 0, while pixel 8 lies inside it.
  EXPECT_EQ(PixelOf(target, 1, 1), 0u);
  EXPECT_EQ(PixelOf(target, 14, 14), 0u);
  EXPECT_EQ(PixelOf(target, 8, 8), 0xFF00FF00u);
  // Creating the target again resets the viewport to the whole 16 x 16.
  target.Create(16, 16);
  target.begin_draw();
  g.FillRect(0, 0, 16, 16);
  target.end_draw();
  EXPECT_EQ(PixelOf(target, 1, 1), 0xFF00FF00u) << "Create gives the whole target back";
}

}  // namespace
}  // namespace Lark

namespace Lark {
namespace {

TEST_F(RenderTargetTest, ImagesGoneWithTexturesLeaveTheDisplaysSet) {
  {
    MemoryImage image;
    std::vector<uint32_t> bits(16, 0xFF336699u);
    image.SetBits(bits.data(), 4, 4);
    Graphics screen;
    display->Blt(&image, 0, 0, Rect(0, 0, 4, 4), white, 0, &screen, false);
    // Blitting an image adds it to the display's image set.
    ASSERT_EQ(display->mImageSet.count(&image), 1u);
  }
  // Destroying the image at the end of the block removed it from the set.
  EXPECT_TRUE(display->mImageSet.empty());
  // A reset after it touches nothing of the image.
  display->GetDevice()->lose_device();
  display->GetDevice()->allow_reset();
  // The reset afterwards finds no stale image to release.
  EXPECT_TRUE(display->Flush());
  EXPECT_EQ(display->GetDevice()->test_cooperative_level(), gpu::kOk);
}

}  // namespace
}  // namespace Lark
