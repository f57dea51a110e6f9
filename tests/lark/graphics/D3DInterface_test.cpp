/*
 * Exercises the Direct3D-style display layer against a headless device, which the tests can make
 * fail, lose or reset on demand. The fixture creates a 16 x 8 display and reads its back buffer to
 * check drawing. It saves the process-wide texture limits and clears the error text and registry
 * writer so that no test leaks into the next. The tests cover device creation and capability
 * limits, scene and present order, draw and blend state, and texture upload and rebuild after a
 * reset. They also cover the vertex-buffer pool and the limits on each batch's vertex range.
 */
#include "lark/graphics/D3DInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "platform/SettingsStore.h"
#include "support/platform/TempDir.h"

namespace gpu = platform::gpu;

namespace Lark {
namespace {

// A headless display of 16 x 8 pixels.
class D3DInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a headless context no device can be made, so every fixture test is skipped rather
    // than failed.
    if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    // Init overwrites the global texture limits from the device caps, so they are saved here and
    // put back in TearDown.
    savedLimits = GetTextureLimits();
    // The last-error text and recorded strings are global, and CheckD3DResult writes only when its
    // text changes, so stale values from an earlier test would hide a write.
    RecordedRegistryStrings().clear();
    SetRegistryStringWriter(nullptr);
    gD3DLastError.clear();
  }
  void TearDown() override {
    // The display is destroyed before the device hooks are cleared, so its release calls still
    // reach the hooked device.
    display.reset();
    gpu::Direct3D::clear_hooks();
    GetTextureLimits() = savedLimits;
  }
  void Make(bool init = true) {
    display = std::make_unique<D3DInterface>();
    if (init) {
      // Init failure sets gD3DLastError, which is streamed into the assertion message.
      ASSERT_TRUE(display->Init(nullptr, 16, 8, true)) << gD3DLastError;
    }
  }
  gpu::Device* Dev() { return display->GetDevice(); }
  uint32_t BackPixel(int x, int y) {
    gpu::PresentedFrame frame;
    Dev()->read_back_buffer(&frame);
    // Back-buffer pixels are stored row by row, so pixel (x, y) sits at y * width + x.
    return frame.pixels[static_cast<size_t>(y * frame.width + x)];
  }
  // A one-pixel red quad at (0, 0), drawn as the drawing operations would.
  void DrawDot(uint32_t color = 0xFFFF0000) {
    // PreDraw must succeed first because it begins the scene that the draw call below needs.
    ASSERT_TRUE(display->PreDraw(nullptr));
    display->SetBlendMode(0, nullptr);
    Dev()->set_texture(0, nullptr);
    Dev()->set_texture_stage_state(0, gpu::kTssColorOp, gpu::kTopModulate);
    // With pixel centres at integer positions, corners at -0.5 and 0.5 bound exactly the centre of
    // pixel (0, 0).
    const float a = -0.5f, b = 0.5f;
    _D3DTLVERTEX v[4] = {{a, a, 0, 1, color, 0, 0, 0, 0, 0},
                         {b, a, 0, 1, color, 0, 0, 0, 0, 0},
                         {a, b, 0, 1, color, 0, 0, 0, 0, 0},
                         {b, b, 0, 1, color, 0, 0, 0, 0, 0}};
    ASSERT_EQ(Dev()->draw_primitive_up(gpu::kTriangleStrip, 2, v, sizeof(v[0])), gpu::kOk);
  }

  std::unique_ptr<D3DInterface> display;
  TextureLimits savedLimits;
};

TEST_F(D3DInterfaceTest, ConstructorSetsDefaultLimitsAndNoDevice) {
  // Init is not called here, so only the constructor's defaults apply and no device exists.
  Make(false);
  EXPECT_EQ(display->mWidth, 640);
  EXPECT_EQ(display->mHeight, 480);
  EXPECT_EQ(GetTextureLimits().maxWidth, 64);
  EXPECT_EQ(GetTextureLimits().maxAspectRatio, 1);
  // PreDraw refuses without a device, yet Flush still reports success.
  EXPECT_FALSE(display->PreDraw(nullptr));
  EXPECT_TRUE(display->Flush());
}

TEST_F(D3DInterfaceTest, DeviceCapsBecomeTextureLimits) {
  struct Case {
    uint32_t width, aspect;
    int wantMax, wantMin, wantAspect;
  };
  // For width 4096 the limit is lowered to 2048; an aspect of 0 means no limit and becomes 65536.
  // The minimum width becomes 2 whenever the device reports a width.
  const Case cases[] = {
      {0, 0, 64, 64, 1},          // no width reported: exactly 64 x 64
      {4096, 0, 2048, 2, 65536},  // lowered to 2048; no aspect limit
      {1024, 8, 1024, 2, 8},
  };
  for (const Case& c : cases) {
    gpu::Caps caps{c.width, c.width, c.aspect};
    gpu::Direct3D::override_caps(&caps);
    // Make builds a fresh display for each case, and Init reads the overridden caps.
    Make();
    const TextureLimits& l = GetTextureLimits();
    EXPECT_EQ(l.maxWidth, c.wantMax) << c.width;
    EXPECT_EQ(l.maxHeight, c.wantMax);
    EXPECT_EQ(l.minWidth, c.wantMin);
    EXPECT_EQ(l.maxAspectRatio, c.wantAspect);
    EXPECT_EQ(l.allowedFormats, 7);
  }
}

TEST_F(D3DInterfaceTest, PresentIntervalFollowsTheVSyncSetting) {
  for (bool vsync : {true, false}) {
    display = std::make_unique<D3DInterface>();
    display->mWaitForVSync = vsync;
    ASSERT_TRUE(display->Init(nullptr, 16, 8, true));
    // Each Init reads mWaitForVSync, so the flag must be set between construction and Init.
    EXPECT_EQ(Dev()->params().presentation_interval, vsync ? 1u : 0x80000000u);
  }
}

TEST_F(D3DInterfaceTest, FailedCreationReportsItsContext) {
  // Only the next create-device call fails, so later tests get a working device.
  gpu::Direct3D::fail_calls(gpu::Call::create_device, 1);
  display = std::make_unique<D3DInterface>();
  EXPECT_FALSE(display->Init(nullptr, 16, 8, true));
  // The error text joins the context and the result name with ": ".
  EXPECT_EQ(gD3DLastError, "CreateDevice: D3DERR_NOTAVAILABLE");
  EXPECT_EQ(Dev(), nullptr);
}

TEST_F(D3DInterfaceTest, CheckResultRecordsTextAndWritesTheSettingOnlyWhenItChanges) {
  std::vector<std::pair<std::string, std::string>> writes;
  SetRegistryStringWriter(
      [&](const std::string& n, const std::string& v) { writes.emplace_back(n, v); });
  // A success result returns false and records nothing, even with a context.
  EXPECT_FALSE(CheckD3DResult(gpu::kOk, "ignored"));
  EXPECT_TRUE(gD3DLastError.empty());
  EXPECT_TRUE(CheckD3DResult(gpu::kInvalidCall, ""));
  EXPECT_EQ(gD3DLastError, ": D3DERR_INVALIDCALL");
  // The same text a second time leads to no write, so only two writes are seen across the three
  // failures.
  EXPECT_TRUE(CheckD3DResult(gpu::kInvalidCall, ""));
  EXPECT_TRUE(CheckD3DResult(gpu::kDeviceLost, "Lock Texture"));
  EXPECT_EQ(gD3DLastError, "Lock Texture: D3DERR_DEVICELOST");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].first, "Test3D\\RuntimeError");
  EXPECT_EQ(writes[0].second, ": D3DERR_INVALIDCALL");
  EXPECT_EQ(writes[1].second, "Lock Texture: D3DERR_DEVICELOST");
  SetRegistryStringWriter(nullptr);
}

// Without a writer of its own the failure goes to the application's settings store, where the
// next run finds it; a repeat of the same text writes nothing.
TEST(D3DRuntimeError, IsStoredInTheApplicationsSettingsWhenItChanges) {
  testing_support::TempDir config;
  // Settings go to a temporary folder, and it is reset at the end so later tests don't use it.
  platform::set_config_folder(config.path().string());
  SetRegistryStringWriter(nullptr);
  RecordedRegistryStrings().clear();
  auto stored = [] {
    const std::optional<platform::SettingValue> v =
        platform::read_setting("Kestrova17\\Petalis2", "Test3D", "RuntimeError");
    return v ? v->bytes : std::string("(none)");
  };
  {
    LarkAppBase app;
    app.mRegKey = "Kestrova17\\Petalis2";
    // No custom writer is set, so the live LarkAppBase's store receives the text.
    EXPECT_TRUE(CheckD3DResult(gpu::kDeviceLost, "Present"));
    EXPECT_EQ(stored(), "Present: D3DERR_DEVICELOST");
    // Written over by hand: the same failure again leaves the store alone.
    ASSERT_TRUE(app.WriteRegistryString("Test3D\\RuntimeError", "by hand"));
    // The text matches the last one recorded, so nothing is written and the hand-written value
    // survives.
    EXPECT_TRUE(CheckD3DResult(gpu::kDeviceLost, "Present"));
    EXPECT_EQ(stored(), "by hand");
    // A different text is written again, replacing "by hand".
    EXPECT_TRUE(CheckD3DResult(gpu::kInvalidCall, "Lock Texture"));
  }
  // The value is read after the application object is destroyed, so it persisted in the store.
  EXPECT_EQ(stored(), "Lock Texture: D3DERR_INVALIDCALL");
  // Store writes don't add to RecordedRegistryStrings.
  EXPECT_TRUE(RecordedRegistryStrings().empty());
  gD3DLastError.clear();
  SetRegistryStringWriter(nullptr);
  platform::set_config_folder("");
}

TEST_F(D3DInterfaceTest, FirstTwoPresentsAreFollowedByAClear) {
  Make();
  // Frames 0 and 1 leave a black back buffer after presenting; from frame 2 on the red dot stays
  // in it.
  for (int frame = 0; frame < 3; ++frame) {
    DrawDot();
    ASSERT_TRUE(display->Flush());
    EXPECT_EQ(Dev()->last_presented().pixels[0], 0xFFFF0000u) << frame;
    EXPECT_EQ(BackPixel(0, 0), frame < 2 ? 0xFF000000u : 0xFFFF0000u) << frame;
  }
}

TEST_F(D3DInterfaceTest, MinimisedWindowSkipsDrawsAndBeginsNoScene) {
  Make();
  bool minimized = true;
  // The minimised check is a callback, so the test toggles it without a real window.
  display->mIsMinimized = [&] { return minimized; };
  EXPECT_FALSE(display->PreDraw(nullptr));
  // Both the display's flag and the device must stay outside a scene while minimised.
  EXPECT_FALSE(display->mSceneBegun);
  EXPECT_FALSE(Dev()->in_scene());
  minimized = false;
  EXPECT_TRUE(display->PreDraw(nullptr));
  EXPECT_TRUE(Dev()->in_scene());
}

TEST_F(D3DInterfaceTest, FlushWithoutDrawsPresentsWithoutEndingAScene) {
  Make();
  EXPECT_TRUE(display->Flush());
  // With nothing drawn no scene was begun, so Flush presents once without calling EndScene.
  EXPECT_EQ(Dev()->presents(), 1u);
  EXPECT_EQ(display->mSceneCount, 0);
}

TEST_F(D3DInterfaceTest, NestedScenesStartOneDeviceScene) {
  Make();
  // BeginScene keeps a count; only the first call opens a device scene, and only the matching last
  // EndScene closes it.
  display->BeginScene();
  display->BeginScene();
  EXPECT_TRUE(Dev()->in_scene());
  display->EndScene();
  EXPECT_TRUE(Dev()->in_scene());
  display->EndScene();
  EXPECT_FALSE(Dev()->in_scene());
}

TEST_F(D3DInterfaceTest, DrawStatesFromTheContextAndBlendModes) {
  Make();
  Graphics g;
  g.mColorOp = 2;
  g.mTwoSided = false;
  g.mFogEnabled = true;
  // Color(10, 20, 30, 255) packs as ARGB, so the fog colour reads back as 0xFF0A141E.
  g.mFogColor = Color(10, 20, 30, 255);
  g.mSrcBlend = 2;
  g.mDestBlend = 1;
  ASSERT_TRUE(display->PreDraw(&g));
  EXPECT_EQ(Dev()->get_texture_stage_state(0, gpu::kTssColorOp), 2u);
  // With mTwoSided false the cull mode is counter-clockwise.
  EXPECT_EQ(Dev()->get_render_state(gpu::kRsCullMode), gpu::kCullCcw);
  EXPECT_EQ(Dev()->get_render_state(gpu::kRsFogColor), 0xFF0A141Eu);
  EXPECT_EQ(Dev()->get_render_state(gpu::kRsAlphaFunc), gpu::kCmpGreater);
  struct Case {
    int mode;
    Graphics* g;
    uint32_t src, dst;
  };
  const Case cases[] = {
      {0, &g, 2, 1}, {0, nullptr, 5, 6}, {1, &g, 5, 2}, {2, &g, 1, 3}, {7, &g, 1, 3}};
  for (const Case& c : cases) {
    display->SetBlendMode(c.mode, c.g);
    EXPECT_EQ(Dev()->get_render_state(gpu::kRsSrcBlend), c.src) << c.mode;
    EXPECT_EQ(Dev()->get_render_state(gpu::kRsDestBlend), c.dst) << c.mode;
  }
  // With no context SetupDrawState selects the add-signed colour op and turns fog off.
  ASSERT_TRUE(display->SetupDrawState(nullptr));
  EXPECT_EQ(Dev()->get_texture_stage_state(0, gpu::kTssColorOp), gpu::kTopAddSigned);
  EXPECT_EQ(Dev()->get_render_state(gpu::kRsFogEnable), 0u);
  display->SetLinearFilter(Dev(), true);
  EXPECT_EQ(Dev()->get_sampler_state(0, gpu::kSampMinFilter), gpu::kFilterLinear);
}

// An image whose 3 x 3 pixels are red.
std::unique_ptr<MemoryImage> RedImage() {
  auto image = std::make_unique<MemoryImage>();
  std::vector<uint32_t> red(9, 0xFFFF0000);
  image->SetBits(red.data(), 3, 3);
  // The pixels are kept after upload so later tests can change and re-upload them.
  image->mPurgeAfterUpload = false;
  return image;
}

std::vector<uint32_t> Texels(gpu::Texture* t) {
  gpu::LockedRect locked;
  EXPECT_EQ(t->lock(&locked, 0), gpu::kOk);
  const auto* words = static_cast<const uint32_t*>(locked.bits);
  // The lock's bits are read as width x height packed 32-bit words.
  std::vector<uint32_t> out(words, words + t->width() * t->height());
  t->unlock();
  return out;
}

TEST_F(D3DInterfaceTest, UploadsDefineTheExtraColumnAndRowAndLeaveTheRestZero) {
  Make();
  auto image = RedImage();
  image->mTextureFlags = 2 | 8;  // one 64 x 64 piece
  ASSERT_TRUE(display->PrepareImageTexture(image.get()));
  TextureData* data = image->mTextureData;
  ASSERT_EQ(data->mFormat, kTextureARGB8888);
  std::vector<uint32_t> texels = Texels(data->mPieces[0].mTexture);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The 3 x 3 image fills x and y from 0 to 3: the extra column and row at index 3 repeat the
      // image's edge, and every other texel is zero.
      uint32_t want = (x <= 3 && y <= 3) ? 0xFFFF0000u : 0u;
      EXPECT_EQ(texels[static_cast<size_t>(y * 64 + x)], want) << x << "," << y;
    }
  }
  // An image made without pixels uploads zeroed pixels.
  MemoryImage blank;
  // Create sets a size without given pixels, so all nine uploaded texels are zero.
  blank.Create(3, 3);
  blank.mTextureFlags = 2 | 8;
  ASSERT_TRUE(display->PrepareImageTexture(&blank));
  for (uint32_t t : Texels(blank.mTextureData->mPieces[0].mTexture)) EXPECT_EQ(t, 0u);
  display->ReleaseImageTexture(&blank);
  display->ReleaseImageTexture(image.get());
}

TEST_F(D3DInterfaceTest, TexturesBuildOnceRefillInPlaceAndRebuildAfterReset) {
  Make();
  auto image = RedImage();
  ASSERT_TRUE(display->PrepareImageTexture(image.get()));
  gpu::Texture* first = image->mTextureData->mPieces[0].mTexture;
  ASSERT_TRUE(display->PrepareImageTexture(image.get()));
  // A second prepare with unchanged bits reuses the same texture object.
  EXPECT_EQ(image->mTextureData->mPieces[0].mTexture, first);  // nothing changed
  image->GetBits()[0] = 0xFF00FF00;
  // MarkBitsChanged makes the next prepare refill the existing texture rather than build a new
  // one.
  image->MarkBitsChanged();
  ASSERT_TRUE(display->PrepareImageTexture(image.get()));
  EXPECT_EQ(image->mTextureData->mPieces[0].mTexture, first);  // refilled in place
  EXPECT_EQ(Texels(first)[0], 0xFF00FF00u);
  EXPECT_EQ(display->mImageSet.count(image.get()), 1u);

  // Lost, then reset: the frame is not presented and the image's textures go.
  Dev()->lose_device();
  // While the device is lost, Flush fails and presents nothing.
  EXPECT_FALSE(display->Flush());
  Dev()->allow_reset();
  const uint64_t presents = Dev()->presents();
  // After the reset Flush succeeds but still doesn't present that frame; the present count is
  // taken first to show this.
  EXPECT_TRUE(display->Flush());
  EXPECT_EQ(Dev()->presents(), presents);
  // The reset dropped the image's texture data and emptied the image set, so the next prepare
  // rebuilds from the image's pixels.
  EXPECT_EQ(image->mTextureData, nullptr);
  EXPECT_TRUE(display->mImageSet.empty());
  ASSERT_TRUE(display->PrepareImageTexture(image.get()));
  EXPECT_EQ(Texels(image->mTextureData->mPieces[0].mTexture)[0], 0xFF00FF00u);
  EXPECT_TRUE(display->Flush());
  EXPECT_EQ(Dev()->presents(), presents + 1);
  display->ReleaseImageTexture(image.get());
}

TEST_F(D3DInterfaceTest, FailedTextureCreationLeavesNoFormatAndIsRetried) {
  Make();
  auto image = RedImage();
  // One texture-creation failure leaves mFormat at kTextureNone, so the next prepare retries.
  gpu::Direct3D::fail_calls(gpu::Call::create_texture, 1);
  EXPECT_FALSE(display->PrepareImageTexture(image.get()));
  EXPECT_EQ(image->mTextureData->mFormat, kTextureNone);
  EXPECT_TRUE(gD3DLastError.empty());  // not recorded
  EXPECT_TRUE(display->PrepareImageTexture(image.get()));
  gpu::Direct3D::fail_calls(gpu::Call::lock_texture, 1);
  image->MarkBitsChanged();
  // A failed lock is recorded under "Lock Texture", but prepare still returns true.
  EXPECT_TRUE(display->PrepareImageTexture(image.get()));
  EXPECT_EQ(gD3DLastError, "Lock Texture: D3DERR_INVALIDCALL");
  display->ReleaseImageTexture(image.get());
  display->ReleaseImageTexture(image.get());  // without data: nothing
  EXPECT_TRUE(display->mImageSet.empty());
}

// ------------------------------------------------------------------------------------------
// Vertex buffers and the batch

TEST_F(D3DInterfaceTest, PoolHandsOutFreeBuffersAndReplacesSmallOnes) {
  Make();
  VertexBuffer* a = display->GetVertexBuffer(0x2C4, 40, 300, 0);
  // 40 x 1000 + 500 is 40500, and the next multiple of 32 is 40512.
  EXPECT_EQ(a->GetSize(), 40512u);                            // 40 x 1000 + 500, rounded up to 32
  EXPECT_EQ(display->GetVertexBuffer(0x2C4, 40, 300, 0), a);  // free: handed out again
  a->Lock(0, 40, 0);
  VertexBuffer* b = display->GetVertexBuffer(0x2C4, 40, 300, 0);
  // A locked buffer isn't handed out, so a second buffer joins the pool.
  EXPECT_NE(b, a);  // a is locked
  a->Unlock();
  // A free buffer too small is replaced by one of exactly the size asked for.
  display->mVertexBufferPool.front()->Init(40000, 0, 0);
  VertexBuffer* c = display->GetVertexBuffer(0x2C4, 40, 1200, 0);
  // 1200 x 40 is 48000, and the pool stays at two, so the small buffer was replaced rather than a
  // third added.
  EXPECT_EQ(c->GetSize(), 48000u);
  EXPECT_EQ(display->mVertexBufferPool.size(), 2u);
}

TEST_F(D3DInterfaceTest, BatchCapacityIsThreeVerticesATriangleUpTo65534) {
  Make();
  const std::pair<unsigned, uint32_t> cases[] = {
      {30000, 60000}, {21845, 60000}, {21844, 65532}, {10, 30}};
  for (const auto& [triangles, capacity] : cases) {
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.Begin(display.get(), triangles);
    EXPECT_EQ(batch.mCapacity, capacity) << triangles;
    EXPECT_NE(batch.mVertices, nullptr);
  }
}

TEST_F(D3DInterfaceTest, LockNextWrapsBeforeVertex65535) {
  Make();
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.Begin(display.get(), 200);
  batch.mVertexBuffer->Unlock();
  // The buffer is re-initialised to 70000 vertices of 40 bytes, with its device object released
  // and bound again as the stream.
  batch.mVertexBuffer->Init(70000 * 40, 0x208, 0);
  batch.mVertexBuffer->ReleaseDeviceObject();
  batch.mVertexBuffer->SetAsStream(40, 0);
  // At vertex 65000 a range of 600 (200 triangles) would pass 65535, so LockNext starts again at
  // 0.
  batch.mVertexBuffer->mUsedEnd = 65000 * 40;
  batch.LockNext();
  EXPECT_EQ(batch.mFirstVertex, 0u);
  EXPECT_EQ(batch.mByteOffset, 0);
  batch.mVertexBuffer->Unlock();
  batch.LockNext();  // the next range follows the first
  EXPECT_EQ(batch.mFirstVertex, 600u);
}

void WriteTriangles(BatchRenderer<_D3DTLVERTEX>& batch, unsigned vertices) {
  for (unsigned i = 0; i < vertices; ++i) {
    batch.mVertices[batch.mVertexCount++] = _D3DTLVERTEX{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0};
  }
}

TEST_F(D3DInterfaceTest, ReserveDrawsAFullRangeOnceAndAnEmptyBatchDrawsNothing) {
  Make();
  display->PreDraw(nullptr);
  {
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.Begin(display.get(), 100);
    WriteTriangles(batch, 297);
    // 297 written plus 3 asked for is exactly the capacity of 300, so no draw is needed.
    EXPECT_FALSE(batch.Reserve(3));
    EXPECT_EQ(Dev()->draw_calls(), 0u);
    WriteTriangles(batch, 3);
    // The range is now full, so Reserve draws its 300 vertices in one call and locks a fresh
    // range.
    EXPECT_TRUE(batch.Reserve(3));
    EXPECT_EQ(Dev()->draw_calls(), 1u);
    EXPECT_EQ(batch.mVertexCount, 0u);
    EXPECT_NE(batch.mVertices, nullptr);
  }
  // Ending the batch, here at scope exit, with no vertices written issues no draw.
  EXPECT_EQ(Dev()->draw_calls(), 1u);  // ended with nothing written
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

TEST_F(D3DInterfaceTest, ARangeLargerThanTheBufferTakesALargerBuffer) {
  Make();
  display->PreDraw(nullptr);
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.Begin(display.get(), 10);
  const unsigned before = batch.mVertexBuffer->GetSize();
  // 70002 vertices exceed the buffer, so Reserve takes a larger one and keeps the full count.
  EXPECT_TRUE(batch.Reserve(70002));
  ASSERT_NE(batch.mVertices, nullptr);
  EXPECT_EQ(batch.mCapacity, 70002u);  // held whole, not cut to 16 bits
  EXPECT_GT(batch.mVertexBuffer->GetSize(), before);
  WriteTriangles(batch, 70002);
  batch.End();
  EXPECT_EQ(Dev()->draw_calls(), 1u);
  EXPECT_TRUE(gD3DLastError.empty()) << gD3DLastError;
}

TEST_F(D3DInterfaceTest, AFailedLockGivesNoRangeAndNoDraw) {
  Make();
  display->PreDraw(nullptr);
  gpu::Direct3D::fail_calls(gpu::Call::lock_vertex_buffer, 1);
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.Begin(display.get(), 10);
  // The failed lock leaves no range to write, and its error is recorded with an empty context.
  EXPECT_EQ(batch.mVertices, nullptr);
  EXPECT_EQ(gD3DLastError, ": D3DERR_INVALIDCALL");
  batch.End();
  EXPECT_EQ(Dev()->draw_calls(), 0u);
  // No lock is left held after End.
  EXPECT_EQ(batch.mVertexBuffer->GetLockCount(), 0);
}

TEST_F(D3DInterfaceTest, ResetReleasesDefaultPoolBuffersWhichComeBackOnUse) {
  Make();
  VertexBuffer* buffer = display->GetVertexBuffer(0x2C4, 40, 10, 0);
  // SetAsStream creates the device object, so the release done by the reset can be seen.
  buffer->SetAsStream(40, 0);
  ASSERT_NE(buffer->mDeviceObject, nullptr);
  VertexBuffer kept(display.get());
  kept.Init(4000, 0x208, gpu::kPoolDefault);
  kept.SetAsStream(40, 0);
  Dev()->lose_device();
  Dev()->allow_reset();
  // The reset succeeds only once every default-pool buffer has let go of its device object, as
  // shown by the cooperative level returning to OK.
  EXPECT_TRUE(display->Flush());  // the reset needs every default-pool buffer released
  EXPECT_EQ(Dev()->test_cooperative_level(), gpu::kOk);
  EXPECT_TRUE(display->mVertexBufferPool.empty());
  // The buffer outside the pool loses its device object too, and a later Lock creates it again.
  EXPECT_EQ(kept.mDeviceObject, nullptr);
  EXPECT_NE(kept.Lock(0, 40, gpu::kLockDiscard), nullptr);
  kept.Unlock();
}

}  // namespace
}  // namespace Lark
