// Worked values of single members: one pixel drawn with known texel coordinates, colours and
// destination, checked against hand-computed results.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lark/raster/TriangleRasteriser.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

using namespace Lark::TriangleRasteriser;

// Runs hand-computed single-pixel cases through DrawOnePixel, one draw member at a time, and
// compares the destination value it returns with the expected one. Each Example carries a member,
// a destination format, an optional texture, sample coordinates, one vertex colour shared by all
// three vertices, a draw colour and a starting destination, and Check runs a list of them. The
// groups cover point-sampled texel addressing, modulation and the opaque threshold, alpha
// blending, bilinear filtering, 32- and 16-bit stores and vertex colours. Two tests call FillTable
// and then sweep ranges of DrawTable slots. The last test calls a triangle member directly and
// inspects how it rewrites the vertex records. kMembersExamplesWhite is the full-intensity draw
// colour used wherever a case is not about the draw colour.
constexpr ColorInfo kMembersExamplesWhite{255, 255, 255, 255};

// One pixel case. Check hands it to DrawOnePixel and compares the result with expected.
struct Example {
  // Printed with a failing comparison so the case can be found in the list.
  const char* what;
  DrawFn member;
  Fmt fmt;
  // May be null for members that take no texture, such as the vertex-colour ones; Check then
  // passes a null info pointer.
  const Texture* texture;
  double u, v;           // texel units at the pixel
  uint32_t vertexColor;  // ARGB of all three vertices
  ColorInfo color;       // alpha, red, green, blue
  // Starting destination pixel. For 16-bit formats only the low 16 bits are meaningful, as in
  // 0xFFFF or 0x8000.
  uint32_t dest;
  // Destination after the draw, compared as eight hex digits. For 16-bit formats this is the
  // packed 16-bit value.
  uint32_t expected;
};

// Zero-padded hex, so a wrong pixel shows its channels or fields in the gtest message. "0x" plus
// eight digits plus the terminator needs 11 bytes, which fits in the 16-byte buffer.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// Every case is checked even after one fails, because EXPECT_EQ does not stop the loop.
void Check(const std::vector<Example>& examples) {
  for (const Example& e : examples) {
    // The texture's info is passed by address only when a texture is present.
    const uint32_t got =
        DrawOnePixel(e.member, e.fmt, e.dest, e.texture ? &e.texture->info : nullptr, e.u, e.v,
                     e.vertexColor, e.color);
    EXPECT_EQ(Hex(got), Hex(e.expected)) << e.what;
  }
}

// Texel i is opaque with the value i in its low bits, so a fetched colour reveals its linear
// index. For the largest use, 65536 texels, the top index 0xFFFF still fits below the alpha byte.
std::vector<uint32_t> Indexed(int count) {
  std::vector<uint32_t> t(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) t[size_t(i)] = 0xFF000000u | uint32_t(i);
  return t;
}

// Index = row × width + column with no wrap per row. On the 16-wide texture, u 16.5 and v 0.5 give
// 0 × 16 + 16 = 0x10, and u 17.5 and v 2.5 give 2 × 16 + 17 = 49 = 0x31, the same texel as column
// 1 of row 3. On the 12 × 5 texture, 4 × 12 + 11 = 59 = 0x3B is the last texel and 60 reads black.
// Negative u reads black on the 16 × 16 texture but texel 0xFFFF on 256 × 256 at row 0.
TEST(RasteriserPointSampling, FetchAddressesTexelsByRowTimesWidthPlusColumn) {
  const Texture wide(16, 4, Indexed(64));
  const Texture odd(12, 5, Indexed(60));
  const Texture large(256, 256, Indexed(65536));
  const Texture small(16, 16, Indexed(256));
  Check({
      {"column past the last reads the next row", DrawTexturedARGB, Fmt::k8888, &wide, 16.5, 0.5, 0,
       kMembersExamplesWhite, 0, 0xFF000010},
      {"u 17.5, v 2.5 reads column 1 of row 3", DrawTexturedARGB, Fmt::k8888, &wide, 17.5, 2.5, 0,
       kMembersExamplesWhite, 0, 0xFF000031},
      {"a row past the last is black", DrawTexturedARGB, Fmt::k8888, &wide, 0.5, 4.5, 0,
       kMembersExamplesWhite, 0x12345678, 0xFF000000},
      {"12 wide: last texel", DrawTexturedARGB, Fmt::k888, &odd, 11.5, 4.5, 0,
       kMembersExamplesWhite, 0, 0xFF00003B},
      {"12 wide: past the last texel", DrawTexturedARGB, Fmt::k888, &odd, 12.5, 4.5, 0,
       kMembersExamplesWhite, 0, 0xFF000000},
      {"negative u on a small texture", DrawTexturedARGB, Fmt::k8888, &small, -0.5, 0.5, 0,
       kMembersExamplesWhite, 0, 0xFF000000},
      {"negative u on a 256 x 256 texture wraps to the last texel", DrawTexturedARGB, Fmt::k8888,
       &large, -0.5, 0.5, 0, kMembersExamplesWhite, 0, 0xFF00FFFF},
      {"... and one row further it is outside", DrawTexturedARGB, Fmt::k8888, &large, -0.5, 1.5, 0,
       kMembersExamplesWhite, 0, 0xFF000000},
      {"565 plain member outside the texture", DrawTriangle_565_T, Fmt::k565, &odd, 12.5, 4.5, 0,
       kMembersExamplesWhite, 0x1234, 0x0000},
  });
}

// Draw alpha 128 on grey 128 gives 128 × 255 >> 8 = 127, and 127 × 127 >> 8 = 63 = 0x3F over
// black. Alpha 241 stores the modulated 127 unblended, while 240 gives 127 × 239 >> 8 = 118 =
// 0x76. Draw alpha 0 still rewrites the pixel: 200 becomes 199, and 8888 alpha 255 becomes 254. On
// 565, white over white stops at fields 30, 62 and 30.
TEST(RasteriserPointSampling, ModulationAndOpaqueThreshold) {
  const Texture grey(2, 2, 0xFF808080);
  const Texture white(2, 2, 0xFFFFFFFF);
  const Texture c123456(2, 2, 0xFF123456);
  Check({
      {"draw alpha 128: (t x 255) >> 8, sa 127, blended",
       DrawTriangle_888_TM,
       Fmt::k888,
       &grey,
       0.5,
       0.5,
       0,
       {128, 255, 255, 255},
       0xFF000000,
       0xFF3F3F3F},
      {"draw alpha 241 is opaque",
       DrawTriangle_888_TM,
       Fmt::k888,
       &grey,
       0.5,
       0.5,
       0,
       {241, 255, 255, 255},
       0xFF000000,
       0xFF7F7F7F},
      {"draw alpha 240 blends with sa 239",
       DrawTriangle_888_TM,
       Fmt::k888,
       &grey,
       0.5,
       0.5,
       0,
       {240, 255, 255, 255},
       0xFF000000,
       0xFF767676},
      {"draw alpha 0 still rewrites: 888",
       DrawTriangle_888_TM,
       Fmt::k888,
       &c123456,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0xFFC8C8C8,
       0xFFC7C7C7},
      {"draw alpha 0 still rewrites: 565",
       DrawTriangle_565_TM,
       Fmt::k565,
       &c123456,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0xFFFF,
       0xF7BE},
      {"draw alpha 0 still rewrites: 8888",
       DrawTriangle_8888_TM,
       Fmt::k8888,
       &c123456,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0xFFC8C8C8,
       0xFEC7C7C7},
      {"vertex colour and draw colour at 128: factors 127, sa 126",
       DrawTriangle_888_TVM,
       Fmt::k888,
       &white,
       0.5,
       0.5,
       0xFFFFFFFF,
       {128, 128, 128, 128},
       0xFF000000,
       0xFF3E3E3E},
      {"16-bit blend of white over white never reaches the full field",
       DrawTriangle_565_TM,
       Fmt::k565,
       &white,
       0.5,
       0.5,
       0,
       {240, 255, 255, 255},
       0xFFFF,
       0xF7DE},
  });
}

// The same member and inputs are drawn twice, from texels that differ only in alpha (0xFF and
// 0x00), and the two results must match.
TEST(RasteriserPointSampling, TexelAlphaIsIgnoredWithoutTheAlphaFlag) {
  FillTable();
  const Texture opaque(1, 1, 0xFF804020);
  const Texture clear(1, 1, 0x00804020);
  // Slots come in blocks of 32 per format. Every flags value here has 16 set and has 8 and 1
  // clear, while every slot in the near-transparent test below has 16 and 8 set.
  for (int base : {0, 32, 64, 96})
    for (int flags : {16, 18, 20, 22}) {
      // Block number 0 to 3 selects the Fmt enum value that matches the block's members.
      const Fmt fmt = Fmt(base / 32);
      const ColorInfo color{200, 180, 160, 140};
      EXPECT_EQ(DrawOnePixel(DrawTable[base + flags], fmt, 0x55AA55AA, &opaque.info, 0.5, 0.5,
                             0xC0FFEE77, color),
                DrawOnePixel(DrawTable[base + flags], fmt, 0x55AA55AA, &clear.info, 0.5, 0.5,
                             0xC0FFEE77, color))
          << "slot " << base + flags;
    }
}

// Opaque-looking alpha 240 is stored unchanged on every format, and blends become weighted once
// alpha is scaled below that. Red at 128 over white differs by format: 8888 gives 0xFE7F7F and 888
// gives 0xFD7E7E. Over a clear 8888 pixel, white at 128 keeps its colour as 0xFEFEFE and takes
// alpha 0x7F. Draw-colour and vertex-colour scaling pull alpha 240 down to 239 or below, so
// blending starts. The final pair shows that a vertex colour scaled by a 128 draw colour equals an
// unscaled 0x7F vertex colour.
TEST(RasteriserAlphaBlending, WorkedValues) {
  const Texture f0123456(2, 2, 0xF0123456);
  const Texture red80(2, 2, 0x80FF0000);
  const Texture blackEF(2, 2, 0xEF000000);
  const Texture white80(2, 2, 0x80FFFFFF);
  const Texture white09(2, 2, 0x09FFFFFF);
  const Texture f1123456(2, 2, 0xF1123456);
  const Texture whiteF0(2, 2, 0xF0FFFFFF);
  const Texture c123456(2, 2, 0xFF123456);
  const Texture grey(2, 2, 0xFF808080);
  const ColorInfo greenLess{255, 255, 254, 255};
  const ColorInfo greenLessClear{0, 255, 254, 255};
  Check({
      {"alpha 240 stored unchanged: 8888", DrawTriangle_8888_TA, Fmt::k8888, &f0123456, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x00ABCDEF, 0xFF123456},
      {"alpha 240 stored unchanged: 888", DrawTriangle_888_TA, Fmt::k888, &f0123456, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x00ABCDEF, 0xFF123456},
      {"alpha 240 stored unchanged: 565", DrawTriangle_565_TA, Fmt::k565, &f0123456, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x11AA},
      {"alpha 240 stored unchanged: 555", DrawTriangle_555_TA, Fmt::k555, &f0123456, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x08CA},
      {"red at 128 over white: 8888", DrawTriangle_8888_TA, Fmt::k8888, &red80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFFFE7F7F},
      {"red at 128 over white: 888", DrawTriangle_888_TA, Fmt::k888, &red80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFFFD7E7E},
      {"red at 128 over white: 565", DrawTriangle_565_TA, Fmt::k565, &red80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0xEBAE},
      {"red at 128 over white: 555", DrawTriangle_555_TA, Fmt::k555, &red80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x7FFF, 0x75CE},
      {"red at 128 over white: 555 with bit 15", DrawTriangle_555_TA, Fmt::k555, &red80, 0.5, 0.5,
       0, kMembersExamplesWhite, 0xFFFF, 0x75CE},
      {"black at 239 over white: 8888", DrawTriangle_8888_TA, Fmt::k8888, &blackEF, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFF101010},
      {"black at 239 over white: 888", DrawTriangle_888_TA, Fmt::k888, &blackEF, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFF0F0F0F},
      {"white at 128 over white", DrawTriangle_8888_TA, Fmt::k8888, &white80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFFFEFEFE},
      {"white at 128 over nothing", DrawTriangle_8888_TA, Fmt::k8888, &white80, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x00000000, 0x7FFEFEFE},
      {"white at 9 over nothing", DrawTriangle_8888_TA, Fmt::k8888, &white09, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x00000000, 0x08E3E3E3},
      {"draw colour lowers alpha 240 to 239: blended", DrawTriangle_8888_TAM, Fmt::k8888, &f0123456,
       0.5, 0.5, 0, greenLess, 0x00000000, 0xEE103254},
      {"alpha 241 with draw colour: opaque, modulated", DrawTriangle_8888_TAM, Fmt::k8888,
       &f1123456, 0.5, 0.5, 0, greenLess, 0x00000000, 0xFF113355},
      {"vertex alpha 255 lowers alpha 240: 8888", DrawTriangle_8888_TAV, Fmt::k8888, &whiteF0, 0.5,
       0.5, 0xFFFFFFFF, kMembersExamplesWhite, 0x00000000, 0xEEFDFDFD},
      {"vertex alpha 255 lowers alpha 240: 888", DrawTriangle_888_TAV, Fmt::k888, &whiteF0, 0.5,
       0.5, 0xFFFFFFFF, kMembersExamplesWhite, 0xFF000000, 0xFFEDEDED},
      {"draw alpha 0: 8888 opaque destination", DrawTriangle_8888_TAM, Fmt::k8888, &c123456, 0.5,
       0.5, 0, greenLessClear, 0xFFC8C8C8, 0xFEC7C7C7},
      {"draw alpha 0: 8888 clear destination", DrawTriangle_8888_TAM, Fmt::k8888, &c123456, 0.5,
       0.5, 0, greenLessClear, 0x00C8C8C8, 0x00000000},
      {"draw alpha 0: 888 ignores the alpha byte", DrawTriangle_888_TAM, Fmt::k888, &c123456, 0.5,
       0.5, 0, greenLessClear, 0x00C8C8C8, 0xFFC7C7C7},
      {"draw alpha 0: 565", DrawTriangle_565_TAM, Fmt::k565, &c123456, 0.5, 0.5, 0, greenLessClear,
       0xFFFF, 0xF7BE},
      {"draw alpha 0: 555", DrawTriangle_555_TAM, Fmt::k555, &c123456, 0.5, 0.5, 0, greenLessClear,
       0x7FFF, 0x7BDE},
      {"vertex colours scaled by the draw colour, then the texel",
       DrawTriangle_888_TAVM,
       Fmt::k888,
       &grey,
       0.5,
       0.5,
       0xFFFFFFFF,
       {128, 128, 128, 128},
       0xFF000000,
       0xFF1F1F1F},
      {"... the same as the unscaled member with vertex colour 127", DrawTriangle_888_TAV,
       Fmt::k888, &grey, 0.5, 0.5, 0x7F7F7F7F, kMembersExamplesWhite, 0xFF000000, 0xFF1F1F1F},
  });
}

// For every alpha-flagged slot of each format, a texel alpha of 0 to 8 must return the destination
// untouched. The 16-bit destination 0x8123 has bit 15 set, so a rewrite of that bit would also
// show.
TEST(RasteriserAlphaBlending, NearlyTransparentTexelsLeaveThePixelAlone) {
  FillTable();
  const Texture inside(1, 1, 0x08FFFFFF);
  for (int base : {0, 32, 64, 96})
    for (int flags : {24, 26, 28, 30, 25, 27, 29, 31}) {
      const Fmt fmt = Fmt(base / 32);
      // Two-byte formats get a value that fits in 16 bits, and the others get a full 32-bit
      // pattern.
      const uint32_t dest = BytesPerPixel(fmt) == 2 ? 0x8123 : 0x01234567;
      for (uint32_t alpha = 0; alpha <= 8; ++alpha) {
        // Alpha in the top byte with white colour, so only the alpha decides whether the pixel
        // changes.
        const Texture texel(1, 1, alpha << 24 | 0xFFFFFF);
        EXPECT_EQ(DrawOnePixel(DrawTable[base + flags], fmt, dest, &texel.info, 0.5, 0.5,
                               0xFFFFFFFF, kMembersExamplesWhite),
                  dest)
            << "slot " << base + flags << ", alpha " << alpha;
      }
      // An index outside the texture reads as transparent too.
      EXPECT_EQ(DrawOnePixel(DrawTable[base + flags], fmt, dest, &inside.info, 5.5, 5.5, 0xFFFFFFFF,
                             kMembersExamplesWhite),
                dest)
          << "slot " << base + flags;
    }
}

// 4 x 4 textures for the filter; u and v are the pixel's coordinates before the half-texel
// shift of the sample point.
Texture Rows(uint32_t row0, uint32_t row1, uint32_t row2, uint32_t row3) {
  // Row-major, four copies of each row colour. A sample that moves vertically then mixes two known
  // colours.
  std::vector<uint32_t> t;
  for (uint32_t c : {row0, row1, row2, row3}) t.insert(t.end(), 4, c);
  return Texture(4, 4, t);
}

// The filter loses a little: opaque white at a texel centre comes out as 253 (0xFD), not 255.
// Halfway between black and white columns gives 126 (0x7E), and a half texel past the last row
// does too, because the missing row reads as transparent black. A quarter texel past gives 190
// (0xBE). At u 4.0 on row 1, the right neighbour is column 0 of the next row, so red and green mix
// to 0x7E7E00. Filtered alpha 9 drops to 8 and leaves the pixel, while alpha 10 drops to 9 and
// blends.
TEST(RasteriserBilinear, WorkedValues) {
  const Texture white(4, 4, 0xFFFFFFFF);
  const Texture half(4, 4,
                     {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,  //
                      0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,  //
                      0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF,  //
                      0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF});
  const Texture blueThenRed = Rows(0xFF0000FF, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000);
  const Texture blueRedGreen = Rows(0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00);
  const Texture white80(4, 4, 0x80FFFFFF);
  const Texture white09(4, 4, 0x09FFFFFF);
  const Texture white0A(4, 4, 0x0AFFFFFF);
  const ColorInfo half128{128, 255, 255, 255};
  Check({
      {"opaque white at a texel's centre: filtered with alpha", DrawTriangle_8888_TAB, Fmt::k8888,
       &white, 1.5, 1.5, 0, kMembersExamplesWhite, 0x12345678, 0xFFFDFDFD},
      {"opaque white at a texel's centre: plain filter", DrawTriangle_8888_TB, Fmt::k8888, &white,
       1.5, 1.5, 0, kMembersExamplesWhite, 0x12345678, 0xFFFDFDFD},
      {"halfway between black and white columns", DrawTriangle_8888_TAB, Fmt::k8888, &half, 2.0,
       1.5, 0, kMembersExamplesWhite, 0, 0xFF7E7E7E},
      {"half a texel below the last row", DrawTriangle_8888_TAB, Fmt::k8888, &white, 1.5, 4.0, 0,
       kMembersExamplesWhite, 0xFF000000, 0xFF7E7E7E},
      {"a quarter texel below the last row's centre", DrawTriangle_8888_TAB, Fmt::k8888, &white,
       1.5, 3.75, 0, kMembersExamplesWhite, 0xFF000000, 0xFFBEBEBE},
      {"centre of the first row samples the first row", DrawTriangle_8888_TAB, Fmt::k8888, &white,
       1.5, 0.5, 0, kMembersExamplesWhite, 0xFF000000, 0xFFFDFDFD},
      {"just below the centre of the first row", DrawTriangle_8888_TAB, Fmt::k8888, &white, 1.5,
       0.75, 0, kMembersExamplesWhite, 0xFF000000, 0xFFFDFDFD},
      {"centre of the first column samples the first column", DrawTriangle_8888_TAB, Fmt::k8888,
       &blueThenRed, 0.5, 1.5, 0, kMembersExamplesWhite, 0, 0xFFFD0000},
      {"right of the centre of the first column", DrawTriangle_8888_TAB, Fmt::k8888, &blueThenRed,
       0.75, 1.5, 0, kMembersExamplesWhite, 0, 0xFFFD0000},
      {"past the right edge reads the next row", DrawTriangle_8888_TAB, Fmt::k8888, &blueRedGreen,
       4.0, 1.5, 0, kMembersExamplesWhite, 0, 0xFF7E7E00},
      {"translucent texels over black", DrawTriangle_8888_TAB, Fmt::k8888, &white80, 1.5, 1.5, 0,
       kMembersExamplesWhite, 0xFF000000, 0xFF7E7E7E},
      {"translucent texels over nothing", DrawTriangle_8888_TAB, Fmt::k8888, &white80, 1.5, 1.5, 0,
       kMembersExamplesWhite, 0x00000000, 0x7EFDFDFD},
      {"translucent texels over white", DrawTriangle_8888_TAB, Fmt::k8888, &white80, 1.5, 1.5, 0,
       kMembersExamplesWhite, 0xFFFFFFFF, 0xFFFDFDFD},
      {"draw alpha 128 over white", DrawTriangle_8888_TAMB, Fmt::k8888, &white, 1.5, 1.5, 0,
       half128, 0xFFFFFFFF, 0xFFFDFDFD},
      {"draw alpha 128 over nothing", DrawTriangle_8888_TAMB, Fmt::k8888, &white, 1.5, 1.5, 0,
       half128, 0x00000000, 0x7EFDFDFD},
      {"draw alpha 128 over black", DrawTriangle_8888_TAMB, Fmt::k8888, &white, 1.5, 1.5, 0,
       half128, 0xFF000000, 0xFF7E7E7E},
      {"vertex alpha 128 over black", DrawTriangle_8888_TAVB, Fmt::k8888, &white, 1.5, 1.5,
       0x80FFFFFF, kMembersExamplesWhite, 0xFF000000, 0xFF7E7E7E},
      {"draw alpha 241 stores the premultiplied colour",
       DrawTriangle_8888_TMB,
       Fmt::k8888,
       &white,
       1.5,
       1.5,
       0,
       {241, 255, 255, 255},
       0x00000000,
       0xFFEDEDED},
      {"draw alpha 240 blends",
       DrawTriangle_8888_TMB,
       Fmt::k8888,
       &white,
       1.5,
       1.5,
       0,
       {240, 255, 255, 255},
       0xFF000000,
       0xFFECECEC},
      {"draw alpha 50 over nothing: the quotient 256 is stored as 255",
       DrawTriangle_8888_TMB,
       Fmt::k8888,
       &white,
       1.5,
       1.5,
       0,
       {50, 255, 255, 255},
       0x00000000,
       0x30FFFFFF},
      {"draw alpha 50 over white",
       DrawTriangle_8888_TMB,
       Fmt::k8888,
       &white,
       1.5,
       1.5,
       0,
       {50, 255, 255, 255},
       0xFFFFFFFF,
       0xFFFEFEFE},
      {"555: plain filter", DrawTriangle_555_TB, Fmt::k555, &white, 1.5, 1.5, 0,
       kMembersExamplesWhite, 0, 0x7FFF},
      {"555: draw alpha 128", DrawTriangle_555_TMB, Fmt::k555, &white, 1.5, 1.5, 0, half128, 0x7FFF,
       0x7BDE},
      {"555: vertex alpha 128", DrawTriangle_555_TVB, Fmt::k555, &white, 1.5, 1.5, 0x80FFFFFF,
       kMembersExamplesWhite, 0x0000, 0x3DEF},
      {"filtered alpha 8 leaves the pixel", DrawTriangle_8888_TAB, Fmt::k8888, &white09, 1.5, 1.5,
       0, kMembersExamplesWhite, 0x12345678, 0x12345678},
      {"filtered alpha 9 blends", DrawTriangle_8888_TAB, Fmt::k8888, &white0A, 1.5, 1.5, 0,
       kMembersExamplesWhite, 0xFF000000, 0xFF080808},
      {"scaled vertex colours as if given scaled",
       DrawTriangle_8888_TVMB,
       Fmt::k8888,
       &white,
       1.5,
       1.5,
       0xFFFFFFFF,
       {128, 128, 128, 128},
       0xFF336699,
       DrawOnePixel(DrawTriangle_8888_TVB, Fmt::k8888, 0xFF336699, &white.info, 1.5, 1.5,
                    0x7F7F7F7F, kMembersExamplesWhite)},
  });
}

// A sample beyond the texture reads as black with alpha 0. An alpha member therefore leaves the
// pixel alone, and the plain filter writes opaque black. With draw alpha 128, black blended over
// white gives 127 (0x7F).
TEST(RasteriserBilinear, SampleOutsideTheTextureIsTransparentBlack) {
  const Texture white(4, 4, 0xFFFFFFFF);
  Check({
      {"with alpha: left alone", DrawTriangle_8888_TAB, Fmt::k8888, &white, 9.5, 9.5, 0,
       kMembersExamplesWhite, 0x12345678, 0x12345678},
      {"plain filter: opaque black", DrawTriangle_8888_TB, Fmt::k8888, &white, 9.5, 9.5, 0,
       kMembersExamplesWhite, 0x12345678, 0xFF000000},
      {"draw colour: black at the draw alpha",
       DrawTriangle_888_TMB,
       Fmt::k888,
       &white,
       1.5,
       -3.0,
       0,
       {128, 255, 255, 255},
       0xFFFFFFFF,
       0xFF7F7F7F},
  });
}

// Over a destination with alpha 0, the source stands alone: alpha 100 is stored as 99 with its
// colour unscaled. Alpha 0 over alpha 0 clears the whole pixel. Over an opaque pixel, alpha 0
// lowers every channel by one. The opaque store at draw alpha 250 uses the draw RGB of 255 for
// modulation, so 0x34 = 52 becomes 52 × 255 >> 8 = 51 = 0x33 and alpha becomes 255.
TEST(RasteriserStores, ThirtyTwoBitBlends) {
  const Texture grey64(1, 1, 0x64808080);
  const Texture any(1, 1, 0xFF123456);
  Check({
      {"over alpha 0 the source stands alone", DrawTriangle_8888_TA, Fmt::k8888, &grey64, 0.5, 0.5,
       0, kMembersExamplesWhite, 0x00000000, 0x63808080},
      {"alpha 0 over alpha 0 clears the pixel",
       DrawTriangle_8888_TM,
       Fmt::k8888,
       &any,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0x00FFFFFF,
       0x00000000},
      {"alpha 0 over an opaque pixel lowers its alpha",
       DrawTriangle_8888_TM,
       Fmt::k8888,
       &any,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0xFFFFFFFF,
       0xFEFEFEFE},
      {"888 alpha 0 lowers white by one level",
       DrawTriangle_888_TM,
       Fmt::k888,
       &any,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0x00FFFFFF,
       0xFFFEFEFE},
      {"opaque store writes alpha 255",
       DrawTriangle_8888_TM,
       Fmt::k8888,
       &any,
       0.5,
       0.5,
       0,
       {250, 255, 255, 255},
       0x00000000,
       0xFF113355},
  });
}

// Channels are truncated into fields. For 565, (8, 4, 8) becomes (1, 1, 1), which is 0x0821, and
// (7, 3, 7) becomes 0. For 555, (8, 8, 8) becomes 0x0421. 555 stores keep bit 15 clear whether the
// write is plain or blended. Blending white or black sources leaves a few low levels in each
// field, such as 0x0861 for 565, which is fields 1, 3 and 1.
TEST(RasteriserStores, SixteenBitPackingAndBlends) {
  const Texture tFF070307(1, 1, 0xFF070307);
  const Texture tFF080408(1, 1, 0xFF080408);
  const Texture tFFFFFFFF(1, 1, 0xFFFFFFFF);
  const Texture tFF070707(1, 1, 0xFF070707);
  const Texture tFF080808(1, 1, 0xFF080808);
  const Texture t80808080(1, 1, 0x80808080);
  const Texture t80000000(1, 1, 0x80000000);
  Check({
      {"565 truncates (7, 3, 7) to 0", DrawTriangle_565_T, Fmt::k565, &tFF070307, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x0000},
      {"565 (8, 4, 8)", DrawTriangle_565_T, Fmt::k565, &tFF080408, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x0821},
      {"565 white", DrawTriangle_565_T, Fmt::k565, &tFFFFFFFF, 0.5, 0.5, 0, kMembersExamplesWhite,
       0, 0xFFFF},
      {"555 truncates (7, 7, 7) to 0", DrawTriangle_555_T, Fmt::k555, &tFF070707, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x0000},
      {"555 (8, 8, 8)", DrawTriangle_555_T, Fmt::k555, &tFF080808, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0xFFFF, 0x0421},
      {"555 white leaves bit 15 clear", DrawTriangle_555_T, Fmt::k555, &tFFFFFFFF, 0.5, 0.5, 0,
       kMembersExamplesWhite, 0x8000, 0x7FFF},
      {"555 blend at sa 0 clears bit 15",
       DrawTriangle_555_TM,
       Fmt::k555,
       &tFFFFFFFF,
       0.5,
       0.5,
       0,
       {0, 255, 255, 255},
       0xFFFF,
       0x7BDE},
      {"565 sa 239 keeps 2/32 of each field",
       DrawTriangle_565_TM,
       Fmt::k565,
       &tFFFFFFFF,
       0.5,
       0.5,
       0,
       {240, 0, 0, 0},
       0xFFFF,
       0x0861},
      {"555 sa 239 keeps 2/32 of each field",
       DrawTriangle_555_TM,
       Fmt::k555,
       &tFFFFFFFF,
       0.5,
       0.5,
       0,
       {240, 0, 0, 0},
       0x7FFF,
       0x0421},
      {"565 fields (16, 32, 16) at sa 128 with sc 64", DrawTriangle_565_TA, Fmt::k565, &t80808080,
       0.5, 0.5, 0, kMembersExamplesWhite, 0x8410, 0x7BEF},
      {"555 blended pixel has bit 15 clear", DrawTriangle_555_TA, Fmt::k555, &t80000000, 0.5, 0.5,
       0, kMembersExamplesWhite, 0xFFFF, 0x39CE},
  });
}

// Vertex colours without a texture use the same thresholds. A vertex alpha of 8 leaves even a zero
// 888 destination alone, including its alpha byte. Alpha 9 blends and writes alpha 0xFF. Alpha 240
// still blends, to 239 over black, and alpha 241 stores the colour opaque. Over a clear 8888
// pixel, red at 128 keeps its colour (0xFE) and alpha 0x7F while the old colour is dropped.
TEST(RasteriserVertexColours, WorkedValues) {
  Check({
      {"red at 128 over (200, 100, 50): 888", DrawTriangle_888_V, Fmt::k888, nullptr, 0, 0,
       0x80FF0000, kMembersExamplesWhite, 0x00C86432, 0xFFE23118},
      {"... 8888 over an opaque pixel", DrawTriangle_8888_V, Fmt::k8888, nullptr, 0, 0, 0x80FF0000,
       kMembersExamplesWhite, 0xFFC86432, 0xFFE23118},
      {"... 8888 over a clear pixel", DrawTriangle_8888_V, Fmt::k8888, nullptr, 0, 0, 0x80FF0000,
       kMembersExamplesWhite, 0x00C86432, 0x7FFE0000},
      {"565 black at 128 over white", DrawTriangle_565_V, Fmt::k565, nullptr, 0, 0, 0x80000000,
       kMembersExamplesWhite, 0xFFFF, 0x73AE},
      {"565 white at 128 over black", DrawTriangle_565_V, Fmt::k565, nullptr, 0, 0, 0x80FFFFFF,
       kMembersExamplesWhite, 0x0000, 0x7BEF},
      {"alpha 8 leaves the pixel", DrawTriangle_888_V, Fmt::k888, nullptr, 0, 0, 0x08FFFFFF,
       kMembersExamplesWhite, 0x00000000, 0x00000000},
      {"alpha 9 blends", DrawTriangle_888_V, Fmt::k888, nullptr, 0, 0, 0x09FFFFFF,
       kMembersExamplesWhite, 0x00000000, 0xFF080808},
      {"alpha 240 still blends", DrawTriangle_888_V, Fmt::k888, nullptr, 0, 0, 0xF0FFFFFF,
       kMembersExamplesWhite, 0xFF000000, 0xFFEFEFEF},
      {"alpha 241 is opaque", DrawTriangle_888_V, Fmt::k888, nullptr, 0, 0, 0xF1FFFFFF,
       kMembersExamplesWhite, 0x00000000, 0xFFFFFFFF},
      {"565 alpha 240 keeps 1/32 of each field", DrawTriangle_565_V, Fmt::k565, nullptr, 0, 0,
       0xF0000000, kMembersExamplesWhite, 0xFFFF, 0x0020},
      {"555 alpha 240 keeps nothing of 5-bit fields", DrawTriangle_555_V, Fmt::k555, nullptr, 0, 0,
       0xF0000000, kMembersExamplesWhite, 0x7FFF, 0x0000},
      {"555 opaque store clears bit 15",
       DrawTriangle_555_VM,
       Fmt::k555,
       nullptr,
       0,
       0,
       0xFFFFFFFF,
       {255, 255, 255, 254},
       0x8000,
       0x7FFF},
  });
}

// Unlike the other tests, this one calls a triangle member directly, with fixed-point records in
// which 0xFF0000 is 255 × 65536. The member rewrites the records in place, and each one is scaled
// exactly once: 255 × 255 / 256 = 254.00390625 = 0xFE0100, and 255 × 128 / 256 = 127.5 = 0x7F8000.
TEST(RasteriserVertexColours, DrawColourScalesTheRecordsOnce) {
  FixedVertex records[3] = {};
  for (FixedVertex& f : records) f.alpha = f.red = f.green = f.blue = 0xFF0000;
  // The three vertices (0,0), (1,0) and (0,1) in 16.16 fixed point form a triangle of one pixel.
  records[1].x = 1 << 16;
  records[2].y = 1 << 16;
  Canvas canvas(Fmt::k8888, 2, 2);
  const ColorInfo color{128, 255, 255, 255};
  // The texture argument is null because this is a vertex-colour member. The pitch is passed as an
  // unsigned byte count.
  DrawTriangle_8888_VM(records, canvas.origin(), uint32_t(canvas.pitch()), nullptr, &color);
  for (const FixedVertex& f : records) {
    EXPECT_EQ(f.red, 0xFE0100);
    EXPECT_EQ(f.green, 0xFE0100);
    EXPECT_EQ(f.blue, 0xFE0100);
    EXPECT_EQ(f.alpha, 0x7F8000);
  }
}

}  // namespace
}  // namespace raster_test
