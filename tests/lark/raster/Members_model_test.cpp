// Every entry of the member table against the reference model, on seeded random triangles,
// textures, colours and destinations. The comparison is exact and covers the guard bands.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "lark/raster/TriangleRasteriser.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

using namespace Lark::TriangleRasteriser;

constexpr int kWidth = 40;
constexpr int kHeight = 32;

class Scene {
 public:
  explicit Scene(std::mt19937& rng) : rng_(rng) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool OneIn(int n) { return Int(0, n - 1) == 0; }

  // Channel values near the thresholds turn up often.
  int Channel() {
    static const int kEdges[] = {0, 1, 8, 9, 127, 128, 239, 240, 241, 254, 255};
    return OneIn(2) ? kEdges[Int(0, 10)] : Int(0, 255);
  }

  void MakeTexture() {
    const int w = Int(1, 12), h = Int(1, 12);
    const int alphaMode = Int(0, 3);
    texels.resize(size_t(w * h));
    for (uint32_t& t : texels) {
      uint32_t a = 255;
      if (alphaMode == 1) a = OneIn(2) ? 0 : 255;
      if (alphaMode >= 2) a = uint32_t(Channel());
      t = a << 24 | uint32_t(Int(0, 0xFFFFFF));
    }
    texture = {texels.data(), w, uint32_t(w * h)};
  }

  int32_t Position(int extent) {
    switch (Int(0, 3)) {
      case 0: return Int(0, extent) << 16;      // whole pixels
      case 1: return Int(0, extent * 4) << 14;  // quarters
      default: return Int(0, extent << 16);
    }
  }

  void MakeVertices() {
    const int shape = Int(0, 3);
    for (FixedVertex& f : v) {
      f.x = Position(kWidth);
      f.y = Position(kHeight);
    }
    if (shape == 1) {  // small: within a few pixels of the first vertex
      for (int i = 1; i < 3; ++i) {
        v[i].x = std::clamp(v[0].x + Int(-4 << 16, 4 << 16), 0, kWidth << 16);
        v[i].y = std::clamp(v[0].y + Int(-4 << 16, 4 << 16), 0, kHeight << 16);
      }
    } else if (shape == 2) {  // sliver: the third vertex next to the first
      v[2].x = std::clamp(v[0].x + Int(-300, 300), 0, kWidth << 16);
      v[2].y = std::clamp(v[0].y + Int(-300, 300), 0, kHeight << 16);
    }
    const int tw = texture.width;
    const int th = texture.width > 0 ? int(texture.texelCount) / texture.width : 0;
    const bool constantUv = OneIn(4);
    for (FixedVertex& f : v) {
      f.u = Int((-3 * 65536), (tw + 3) * 65536);
      f.v = Int((-3 * 65536), (th + 3) * 65536);
      if (constantUv) {
        f.u = v[0].u;
        f.v = v[0].v;
      }
      f.alpha = Channel() << 16;
      f.red = Channel() << 16;
      f.green = Channel() << 16;
      f.blue = Channel() << 16;
    }
  }

  void MakeColor() {
    color = OneIn(4) ? ColorInfo{255, 255, 255, 255}
                     : ColorInfo{Channel(), Channel(), Channel(), Channel()};
  }

  void FillDestination(Canvas& canvas) {
    const int mode = Int(0, 2);
    for (int y = -canvas.guard(); y < canvas.height() + canvas.guard(); ++y)
      for (int x = -canvas.guard(); x < canvas.width() + canvas.guard(); ++x) {
        uint32_t p = uint32_t(Int(0, 0x7FFFFFFF)) * 2u + uint32_t(Int(0, 1));
        if (mode == 1) p |= 0xFF000000u;  // opaque destination
        if (mode == 2) p &= 0x00FFFFFFu;  // cleared alpha
        canvas.Set(x, y, p);
      }
  }

  std::vector<uint32_t> texels;
  TextureInfo texture{};
  ColorInfo color{};
  FixedVertex v[3]{};

 private:
  std::mt19937& rng_;
};

// The first pixel, guard bands included, where the drawn canvas differs from the model's.
std::string FirstDifference(const Canvas& drawn, const Canvas& expected) {
  for (int y = -drawn.guard(); y < kHeight + drawn.guard(); ++y)
    for (int x = -drawn.guard(); x < kWidth + drawn.guard(); ++x)
      if (drawn.Get(x, y) != expected.Get(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): drawn " +
               std::to_string(drawn.Get(x, y)) + ", model " + std::to_string(expected.Get(x, y));
  return "no difference";
}

class EveryMember : public testing::TestWithParam<Fmt> {};

TEST_P(EveryMember, MatchesTheModel) {
  FillTable();
  const Fmt fmt = GetParam();
  for (uint32_t flags = 0; flags < 32; ++flags) {
    const int slot = Base(fmt) + int(flags);
    std::mt19937 rng(1000u + uint32_t(slot));
    Scene scene(rng);
    for (int iteration = 0; iteration < 150; ++iteration) {
      scene.MakeTexture();
      scene.MakeVertices();
      scene.MakeColor();
      Canvas drawn(fmt, kWidth, kHeight);
      scene.FillDestination(drawn);
      Canvas expected = drawn;

      FixedVertex records[3] = {scene.v[0], scene.v[1], scene.v[2]};
      DrawTable[slot](records, drawn.origin(), uint32_t(drawn.pitch()), &scene.texture,
                      &scene.color);
      ModelTriangle(flags, scene.v[0], scene.v[1], scene.v[2], scene.texture, scene.color,
                    expected);

      if (drawn == expected) continue;
      FAIL() << "slot " << slot << " (format " << FormatName(fmt) << ", flags " << flags
             << "), iteration " << iteration << ", " << FirstDifference(drawn, expected);
    }
  }
}

// Axis-aligned quads through the quad members, with the texture's columns across a row and its
// rows down the quad, so a row's texels come from one texture row (the wide groups then fetch
// them by column alone): rows of up to the canvas's width, mirrored, magnified or reaching past
// the texture, over noisy, opaque and cleared destinations, against the model drawing the
// quad's two triangles one after the other.
TEST_P(EveryMember, QuadMembersMatchTheModelAlongTextureRows) {
  FillTable();
  const Fmt fmt = GetParam();
  for (uint32_t flags = 0; flags < 32; ++flags) {
    const int slot = Base(fmt) + int(flags);
    if (QuadTable[slot] == nullptr) continue;
    std::mt19937 rng(2000u + uint32_t(slot));
    Scene scene(rng);
    for (int iteration = 0; iteration < 100; ++iteration) {
      scene.MakeTexture();
      scene.MakeColor();
      const int tw = scene.texture.width, th = int(scene.texture.texelCount) / tw;
      // Texel coordinates inside the texture, or now and then a few texels past its edges.
      const bool past = scene.OneIn(4);
      const auto texel = [&](int extent) {
        return past ? scene.Int(-3 * 65536, (extent + 3) * 65536)
                    : scene.Int(0, extent * 65536 - 1);
      };
      int32_t x0 = scene.Position(kWidth), x1 = scene.Position(kWidth);
      int32_t y0 = scene.Position(kHeight), y1 = scene.Position(kHeight);
      if (scene.OneIn(2)) x0 = 0, x1 = kWidth << 16;  // the longest rows
      const int32_t u0 = texel(tw), u1 = texel(tw), v0 = texel(th), v1 = texel(th);
      FixedVertex corner[4] = {};
      const int32_t xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
      const int32_t us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
      for (int i = 0; i < 4; ++i) {
        corner[i].x = xs[i], corner[i].y = ys[i], corner[i].u = us[i], corner[i].v = vs[i];
        corner[i].alpha = scene.Channel() << 16;
        corner[i].red = scene.Channel() << 16;
        corner[i].green = scene.Channel() << 16;
        corner[i].blue = scene.Channel() << 16;
      }
      Canvas drawn(fmt, kWidth, kHeight);
      scene.FillDestination(drawn);
      Canvas expected = drawn;
      // The strip's triangles (0, 1, 2) and (1, 3, 2).
      FixedVertex records[6] = {corner[0], corner[1], corner[2], corner[1], corner[3], corner[2]};
      QuadTable[slot](records, drawn.origin(), uint32_t(drawn.pitch()), &scene.texture,
                      &scene.color);
      ModelTriangle(flags, corner[0], corner[1], corner[2], scene.texture, scene.color, expected);
      ModelTriangle(flags, corner[1], corner[3], corner[2], scene.texture, scene.color, expected);
      if (drawn == expected) continue;
      FAIL() << "slot " << slot << " (format " << FormatName(fmt) << ", flags " << flags
             << "), iteration " << iteration << ", " << FirstDifference(drawn, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryMember,
                         testing::Values(Fmt::k8888, Fmt::k888, Fmt::k565, Fmt::k555),
                         [](const testing::TestParamInfo<Fmt>& i) {
                           return std::string("Format") + FormatName(i.param);
                         });

// Long spans of the bilinear members, which go eight pixels at a time where the processor
// allows: textures of one alpha each, near the thresholds of the pixel formulas (8 or less leaves
// the pixel, 240 or more stores it), at fractional places, against the model.
TEST_P(EveryMember, BilinearSpansMatchTheModelAtTheAlphaThresholds) {
  FillTable();
  const Fmt fmt = GetParam();
  std::mt19937 rng(77);
  Scene scene(rng);
  for (const uint32_t flags : {kFlagTextured | kFlagAlpha | kFlagBilinear,
                               kFlagTextured | kFlagAlpha | kFlagBilinear | kFlagModulate}) {
    for (const uint32_t alpha : {9u, 10u, 11u, 12u, 239u, 240u, 241u, 242u, 243u}) {
      for (int place = 0; place < 6; ++place) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << flags << ", alpha " << alpha << ", place " << place);
        scene.texels.assign(16 * 6, 0);
        for (uint32_t& t : scene.texels) t = alpha << 24 | uint32_t(scene.Int(0, 0xFFFFFF));
        scene.texture = {scene.texels.data(), 16, 16 * 6};
        // A quad of 32 x 8 pixels over the texture, whole or fractional texels to a pixel.
        const int32_t x0 = scene.Int(0, 0xFFFF), y0 = scene.Int(0, 0xFFFF);
        const int32_t across = place < 3 ? 32 << 16 : 30 << 16;
        auto at = [](int32_t x, int32_t y, int32_t u, int32_t v) {
          FixedVertex f{};
          f.x = x, f.y = y, f.u = u, f.v = v;
          f.alpha = f.red = f.green = f.blue = 255 << 16;
          return f;
        };
        const FixedVertex corner[4] = {at(x0, y0, 0, 0), at(x0 + across, y0, 14 << 16, 0),
                                       at(x0, y0 + (8 << 16), 0, 5 << 16),
                                       at(x0 + across, y0 + (8 << 16), 14 << 16, 5 << 16)};
        scene.MakeColor();
        Canvas drawn(fmt, kWidth, kHeight);
        scene.FillDestination(drawn);
        Canvas expected = drawn;
        for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{1, 3, 2}}) {
          FixedVertex records[3] = {corner[t[0]], corner[t[1]], corner[t[2]]};
          DrawTable[Base(fmt) + int(flags)](records, drawn.origin(), uint32_t(drawn.pitch()),
                                            &scene.texture, &scene.color);
          ModelTriangle(flags, corner[t[0]], corner[t[1]], corner[t[2]], scene.texture, scene.color,
                        expected);
        }
        EXPECT_TRUE(drawn == expected);
      }
    }
  }
}

}  // namespace
}  // namespace raster_test
