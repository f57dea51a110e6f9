/*
 * Tests a rendering device, offered through an API shaped like Direct3D and run on a headless
 * OpenGL context, plus a renderer probe. The fixture makes an 8x6 device with culling off for each
 * test and skips it when no headless context exists. Tests draw through Quad and V, then check
 * pixels through read_back_buffer or get_render_target_data, with rows counted from the top. Other
 * tests cover texture formats and locks, blending, device loss and reset, and stream drawing. The
 * probe tests check how renderer names are sorted and how an override replaces the child-process
 * answer.
 */
#include "platform/GpuDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace gpu = platform::gpu;

namespace {

class GpuDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
    gpu::PresentParams params;
    params.back_buffer_width = 8;
    params.back_buffer_height = 6;
    params.back_buffer_count = 2;
    gpu::Device* device = nullptr;
    // The device is created through an out-parameter; dev takes ownership, so the device is
    // destroyed when the test ends.
    ASSERT_EQ(d3d.create_device(&params, &device), gpu::kOk);
    dev.reset(device);
    // With culling off, triangles draw whichever way their corners wind.
    dev->set_render_state(gpu::kRsCullMode, gpu::kCullNone);
  }
  // clear_hooks runs after every test so that hooks set by one test do not reach the next.
  void TearDown() override { gpu::Direct3D::clear_hooks(); }

  // Builds a transformed, lit vertex at screen position (x, y) with depth 0 and the given colour
  // and texture coordinates.
  static gpu::TLVertex V(float x, float y, uint32_t color, float u = 0, float v = 0) {
    return gpu::TLVertex{x, y, 0, 1, color, 0, u, v, 0, 0};
  }
  uint32_t Pixel(int x, int y) {
    gpu::PresentedFrame frame;
    dev->read_back_buffer(&frame);
    // Rows are stored top-down, so pixel (x, y) sits at y * width + x.
    return frame.pixels[static_cast<size_t>(y * frame.width + x)];
  }
  // A rectangle of two triangles over pixels [x0, x1) x [y0, y1).
  void Quad(float x0, float y0, float x1, float y1, uint32_t color) {
    // Integer positions are pixel centres: the edges of pixels lie half a unit before them.
    x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
    // The two triangles share the diagonal from (x0, y0) to (x1, y1), and the texture coordinates
    // span 0 to 1 over the rectangle.
    gpu::TLVertex v[6] = {V(x0, y0, color, 0, 0), V(x1, y0, color, 1, 0), V(x1, y1, color, 1, 1),
                          V(x0, y0, color, 0, 0), V(x1, y1, color, 1, 1), V(x0, y1, color, 0, 1)};
    ASSERT_EQ(dev->draw_primitive_up(gpu::kTriangleList, 2, v, sizeof(gpu::TLVertex)), gpu::kOk);
  }

  gpu::Direct3D d3d;
  std::unique_ptr<gpu::Device> dev;
};

TEST_F(GpuDeviceTest, ClearsAndPresentsTopDown) {
  ASSERT_EQ(dev->clear(0xFF102030), gpu::kOk);
  ASSERT_EQ(dev->present(), gpu::kOk);
  const gpu::PresentedFrame& frame = dev->last_presented();
  ASSERT_EQ(frame.width, 8);
  ASSERT_EQ(frame.height, 6);
  // pixels[0] is the top-left pixel, and it holds the clear colour exactly.
  EXPECT_EQ(frame.pixels[0], 0xFF102030u);
  EXPECT_EQ(dev->presents(), 1u);
}

TEST_F(GpuDeviceTest, OnePixelQuadCoversExactlyThatPixelWithRowsTopDown) {
  dev->clear(0xFF000000);
  // After the half-unit shift the quad spans 1.5 to 2.5 across and 0.5 to 1.5 down, so only the
  // centre of pixel (2, 1) lies inside it.
  Quad(2, 1, 3, 2, 0xFFFF0000);
  EXPECT_EQ(dev->draw_calls(), 1u);
  gpu::PresentedFrame frame;
  dev->read_back_buffer(&frame);
  // Every one of the 8x6 pixels is checked, so any spill onto a neighbour fails.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint32_t want = (x == 2 && y == 1) ? 0xFFFF0000u : 0xFF000000u;
      EXPECT_EQ(frame.pixels[static_cast<size_t>(y * 8 + x)], want) << x << "," << y;
    }
  }
}

TEST_F(GpuDeviceTest, TexturesUploadInEachFormatAndStartZeroed) {
  struct Case {
    gpu::Format format;
    uint32_t texel;  // as stored
    uint32_t shown;  // drawn with texture alone
  };
  const Case cases[] = {
      {gpu::kA8R8G8B8, 0xFF336699, 0xFF336699},
      {gpu::kA4R4G4B4, 0xF369, 0xFF336699},
      {gpu::kR5G6B5, 0xF800, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    gpu::Texture* t = nullptr;
    ASSERT_EQ(dev->create_texture(2, 2, 0, c.format, gpu::kPoolManaged, &t), gpu::kOk);
    gpu::LockedRect locked;
    ASSERT_EQ(t->lock(&locked, 0), gpu::kOk);
    // A new texture is zeroed.
    for (int i = 0; i < locked.pitch * 2; ++i) {
      ASSERT_EQ(static_cast<uint8_t*>(locked.bits)[i], 0);
    }
    if (c.format == gpu::kA8R8G8B8) {
      static_cast<uint32_t*>(locked.bits)[0] = c.texel;
    } else {
      static_cast<uint16_t*>(locked.bits)[0] = static_cast<uint16_t>(c.texel);
    }
    ASSERT_EQ(t->unlock(), gpu::kOk);
    dev->set_texture(0, t);
    // Colour and alpha both come from the first argument alone, so the pixel shows the texel as
    // stored.
    dev->set_texture_stage_state(0, gpu::kTssColorOp, gpu::kTopSelectArg1);
    dev->set_texture_stage_state(0, gpu::kTssAlphaOp, gpu::kTopSelectArg1);
    dev->clear(0xFF000000);
    Quad(0, 0, 2, 2, 0xFFFFFFFF);  // texel (0,0) lands on pixel (0,0)
    EXPECT_EQ(Pixel(0, 0), c.shown) << c.format;
    dev->set_texture(0, nullptr);
    t->release();
  }
}

// The texels live in the driver between locks: a later lock sees what the last unlock gave
// (a partial update keeps the rest), unless it discards them.
TEST_F(GpuDeviceTest, ALockSeesWhatTheTextureHoldsUnlessItDiscards) {
  struct Case {
    gpu::Format format;
    uint32_t first, second;  // as stored
  };
  const Case cases[] = {
      {gpu::kA8R8G8B8, 0x80336699, 0xFF102030},
      {gpu::kX8R8G8B8, 0xFF336699, 0xFF102030},
      {gpu::kA4R4G4B4, 0xF369, 0x1234},
      {gpu::kR5G6B5, 0xF800, 0x07E0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    gpu::Texture* t = nullptr;
    ASSERT_EQ(dev->create_texture(3, 2, 0, c.format, gpu::kPoolManaged, &t), gpu::kOk);
    // The 8-8-8-8 formats take 4 bytes per texel and the others take 2.
    const int bytes = c.format == gpu::kA8R8G8B8 || c.format == gpu::kX8R8G8B8 ? 4 : 2;
    auto texel = [bytes](const gpu::LockedRect& locked, int x, int y) {
      // Rows may be padded, so a texel's address uses pitch rather than width times bytes.
      const auto* row = static_cast<const uint8_t*>(locked.bits) + y * locked.pitch;
      uint32_t value = 0;
      std::memcpy(&value, row + x * bytes, size_t(bytes));
      return value;
    };
    auto set = [bytes](gpu::LockedRect& locked, int x, int y, uint32_t value) {
      std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bytes, &value,
                  size_t(bytes));
    };
    gpu::LockedRect locked;
    ASSERT_EQ(t->lock(&locked, 0), gpu::kOk);
    set(locked, 0, 0, c.first);
    ASSERT_EQ(t->unlock(), gpu::kOk);
    // Only the last texel of the second row changes.
    ASSERT_EQ(t->lock(&locked, 0), gpu::kOk);
    // A plain lock sees the texel written under the last lock, and texel (1, 0) is still zero from
    // creation.
    EXPECT_EQ(texel(locked, 0, 0), c.first);
    EXPECT_EQ(texel(locked, 1, 0), 0u);
    set(locked, 2, 1, c.second);
    ASSERT_EQ(t->unlock(), gpu::kOk);
    ASSERT_EQ(t->lock(&locked, gpu::kLockReadOnly), gpu::kOk);
    EXPECT_EQ(texel(locked, 0, 0), c.first);
    EXPECT_EQ(texel(locked, 2, 1), c.second);
    // The update to (2, 1) left the rest alone: (0, 0) keeps its first value and (2, 0) stays
    // zero.
    EXPECT_EQ(texel(locked, 2, 0), 0u);
    ASSERT_EQ(t->unlock(), gpu::kOk);
    // A discarding lock is written whole: what it left unwritten is undefined, what it wrote
    // reaches the texture.
    ASSERT_EQ(t->lock(&locked, gpu::kLockDiscard), gpu::kOk);
    // Every texel is written, because a discarding lock does not keep the old contents.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) set(locked, x, y, c.second);
    ASSERT_EQ(t->unlock(), gpu::kOk);
    ASSERT_EQ(t->lock(&locked, 0), gpu::kOk);
    EXPECT_EQ(texel(locked, 0, 0), c.second);
    EXPECT_EQ(texel(locked, 1, 1), c.second);
    ASSERT_EQ(t->unlock(), gpu::kOk);
    t->release();
  }
}

TEST_F(GpuDeviceTest, AlphaTestDiscardsZeroAlphaAndBlendsTheRest) {
  dev->clear(0xFF0000FF);
  dev->set_render_state(gpu::kRsAlphaBlendEnable, 1);
  dev->set_render_state(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
  dev->set_render_state(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
  dev->set_render_state(gpu::kRsAlphaTestEnable, 1);
  dev->set_render_state(gpu::kRsAlphaFunc, gpu::kCmpGreater);
  dev->set_render_state(gpu::kRsAlphaRef, 0);
  dev->set_texture_stage_state(0, gpu::kTssColorOp, gpu::kTopModulate);
  dev->set_texture_stage_state(0, gpu::kTssAlphaOp, gpu::kTopModulate);
  // This quad's alpha is 0, so the greater-than-0 alpha test discards it and pixel (0, 0) keeps
  // the blue clear colour.
  Quad(0, 0, 1, 1, 0x00FF0000);
  Quad(1, 0, 2, 1, 0x80FF0000);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
  uint32_t mixed = Pixel(1, 0);
  // Alpha 0x80 is about 0.502, so red becomes 255 * 0.502 ≈ 128 and blue becomes 255 * 0.498 ≈
  // 127, give or take one.
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 1);
}

TEST_F(GpuDeviceTest, RenderTargetReadsBackTopDownWithMaxAlpha) {
  gpu::Texture* target = nullptr;
  ASSERT_EQ(dev->create_texture(4, 4, gpu::kUsageRenderTarget, gpu::kA8R8G8B8, gpu::kPoolDefault,
                                &target),
            gpu::kOk);
  ASSERT_EQ(dev->set_render_target(target), gpu::kOk);
  dev->clear(0x00000000);
  dev->set_render_state(gpu::kRsAlphaBlendEnable, 1);
  dev->set_render_state(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
  dev->set_render_state(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
  // Colour blends by source alpha, while the alpha channel keeps the larger of the source and
  // destination alpha.
  dev->set_render_state(gpu::kRsSeparateAlphaBlendEnable, 1);
  dev->set_render_state(gpu::kRsSrcBlendAlpha, gpu::kBlendOne);
  dev->set_render_state(gpu::kRsDestBlendAlpha, gpu::kBlendOne);
  dev->set_render_state(gpu::kRsBlendOpAlpha, gpu::kBlendOpMax);
  dev->set_texture_stage_state(0, gpu::kTssAlphaOp, gpu::kTopModulate);
  Quad(0, 0, 4, 1, 0x80FFFFFF);
  // The second quad brings alpha 0x40, and max(0x40, 0x80) keeps 0x80.
  Quad(0, 0, 4, 1, 0x40FFFFFF);
  uint32_t pixels[16];
  ASSERT_EQ(dev->get_render_target_data(target, pixels), gpu::kOk);
  EXPECT_EQ(pixels[0] >> 24, 0x80u);  // the larger alpha stays
  // Each row is 4 pixels wide, so pixels[4] starts row 1, which the one-row quads did not touch
  // and which stays at the zero clear value.
  EXPECT_EQ(pixels[4], 0u);           // the second row is untouched
  dev->set_render_target(nullptr);
  target->release();
}

TEST_F(GpuDeviceTest, LostDeviceResetsOnlyWithVideoMemoryReleased) {
  gpu::VertexBuffer* buffer = nullptr;
  // A dynamic buffer in the default pool is what blocks a reset while it lives.
  ASSERT_EQ(dev->create_vertex_buffer(400, gpu::kUsageDynamic, gpu::kVertexFormatTL,
                                      gpu::kPoolDefault, &buffer),
            gpu::kOk);
  dev->lose_device();
  EXPECT_EQ(dev->test_cooperative_level(), gpu::kDeviceLost);
  // A lost device also fails present with kDeviceLost.
  EXPECT_EQ(dev->present(), gpu::kDeviceLost);
  dev->allow_reset();
  // allow_reset changes the state from lost to ready for reset, but the reset itself must still be
  // asked for.
  EXPECT_EQ(dev->test_cooperative_level(), gpu::kDeviceNotReset);
  gpu::PresentParams params = dev->params();
  EXPECT_EQ(dev->reset(&params), gpu::kInvalidCall);  // the buffer still lives
  buffer->release();
  EXPECT_EQ(dev->reset(&params), gpu::kOk);
  EXPECT_EQ(dev->test_cooperative_level(), gpu::kOk);
}

TEST_F(GpuDeviceTest, StreamDrawsReadTheLockedRanges) {
  gpu::VertexBuffer* buffer = nullptr;
  // At 40 bytes per vertex (the stride passed to set_stream_source), the buffer holds 12 vertices.
  ASSERT_EQ(dev->create_vertex_buffer(40 * 12, gpu::kUsageDynamic, gpu::kVertexFormatTL,
                                      gpu::kPoolDefault, &buffer),
            gpu::kOk);
  void* bits = nullptr;
  // The lock covers bytes 240 to 479, which are vertices 6 to 11.
  ASSERT_EQ(buffer->lock(40 * 6, 40 * 6, &bits, gpu::kLockNoOverwrite), gpu::kOk);
  auto* v = static_cast<gpu::TLVertex*>(bits);
  const uint32_t green = 0xFF00FF00;
  // Corners at ±0.5 put the pixel edges around pixel (0, 0) only.
  v[0] = V(-0.5f, -0.5f, green), v[1] = V(0.5f, -0.5f, green), v[2] = V(0.5f, 0.5f, green);
  v[3] = V(-0.5f, -0.5f, green), v[4] = V(0.5f, 0.5f, green), v[5] = V(-0.5f, 0.5f, green);
  // Drawing while no stream is bound is refused with kInvalidCall.
  EXPECT_EQ(dev->draw_primitive(gpu::kTriangleList, 6, 2), gpu::kInvalidCall);  // no stream yet
  ASSERT_EQ(buffer->unlock(), gpu::kOk);
  dev->set_stream_source(0, buffer, 0, 40);
  dev->clear(0xFF000000);
  // Two triangles starting at vertex 6 read vertices 6 to 11, which all fit; starting at 7 would
  // need vertex 12, past the end.
  ASSERT_EQ(dev->draw_primitive(gpu::kTriangleList, 6, 2), gpu::kOk);
  EXPECT_EQ(dev->draw_primitive(gpu::kTriangleList, 7, 2), gpu::kInvalidCall);  // past the end
  EXPECT_EQ(Pixel(0, 0), green);
  EXPECT_EQ(Pixel(1, 0), 0xFF000000u);
  buffer->release();
}

}  // namespace

namespace {

// A renderer that is itself a software rasteriser is no 3-D device; a hardware driver's name is.
TEST(RendererProbe, SoftwareRasterisersAreToldFromDevices) {
  struct Case {
    const char* renderer;
    bool software;
  };
  // Matching ignores case, as LLVMPIPE shows, and a hardware name that only mentions LLVM in its
  // details is not software; an empty name is not software either.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"LLVMPIPE", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer);
    EXPECT_EQ(gpu::is_software_renderer(c.renderer), c.software);
  }
}

// The probe asks a child process: it answers the renderer a headless context gets here (on the
// test machines Mesa's llvmpipe), and an override answers in its place.
TEST(RendererProbe, AsksAChildProcessOrTheOverride) {
  if (!gpu::Direct3D::headless_available()) GTEST_SKIP() << "no headless OpenGL here";
  const gpu::RendererProbe probe = gpu::probe_renderer();
  // The child process answered, with a non-empty name on a single line.
  EXPECT_TRUE(probe.answered);
  EXPECT_FALSE(probe.renderer.empty());
  EXPECT_EQ(probe.renderer.find('\n'), std::string::npos);

  // While an override is set it answers in place of the child; passing nullptr removes it again.
  gpu::set_renderer_probe([] { return gpu::RendererProbe{true, "a made-up device"}; });
  EXPECT_EQ(gpu::probe_renderer().renderer, "a made-up device");
  gpu::set_renderer_probe(nullptr);
}

}  // namespace
