/*
 * Tests the texture helpers that cut an image into power-of-two pieces, choose a texel format and
 * copy image rows into texture memory. A fixture replaces the shared limits that GetTextureLimits
 * returns with those of a 2048-wide device, and restores them afterwards, because the expected
 * sizes depend on those limits. TexturePieceLength and GetTexturePieceSize give the piece sizes.
 * ComputeLayout builds a grid of pieces and the largest texture coordinates from those sizes, and
 * GetPiece maps an image point back to one piece. The row copiers and texel converters are checked
 * against values worked out by hand.
 */
#include "lark/graphics/TextureData.h"

#include <gtest/gtest.h>

#include <vector>

#include "lark/graphics/MemoryImage.h"

namespace Lark {
namespace {

// The limits of a usual device: up to 2048, at least 2, and the given aspect ratio.
class TextureLimitsFixture : public ::testing::Test {
 protected:
  // The limits are saved before they are overwritten, so TearDown can put back whatever state the
  // test found.
  void SetUp() override {
    saved = GetTextureLimits();
    SetLimits(2048, 2, 65536);
  }
  // GetTextureLimits hands out a reference to shared state, so without this restore one test's
  // aspect or format changes would leak into later tests.
  void TearDown() override { GetTextureLimits() = saved; }
  // Both axes get the same maximum and minimum, and three formats are allowed; each case that
  // needs another aspect ratio calls this again.
  static void SetLimits(int maximum, int minimum, int aspect) {
    TextureLimits& l = GetTextureLimits();
    l.maxWidth = l.maxHeight = maximum;
    l.minWidth = l.minHeight = minimum;
    l.maxAspectRatio = aspect;
    l.allowedFormats = kTextureARGB8888 | kTextureARGB4444 | kTextureRGB565;
  }
  TextureLimits saved;
};

using TexturePieceSize = TextureLimitsFixture;

TEST_F(TexturePieceSize, RegularPieceLengthsWasteAtMost64Texels) {
  // Worked pairs: 100 gives 128, wasting 28 texels; 300 gives 256, leaving 44 over; 600 gives 64,
  // because 600 % 64 = 24 leaves only a small remainder.
  const int cases[][2] = {{100, 128}, {300, 256},   {400, 128}, {600, 64}, {640, 512},
                          {800, 256}, {1000, 1024}, {1100, 64}, {0, 1},    {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(TexturePieceLength(c[0]), c[1]) << c[0];
  // For every length below 2048, the piece must be a power of two. It must either cover n with at
  // most 64 texels to spare, or leave a remainder of at most 63 texels or a power of two; a
  // remainder of 0 passes because 0 & -1 is 0.
  for (int n = 1; n < 2048; ++n) {
    const int p = TexturePieceLength(n);
    ASSERT_EQ(p & (p - 1), 0) << n;
    const int rest = n % p;
    ASSERT_TRUE(p >= n ? p - n <= 64 : (rest <= 63 || (rest & (rest - 1)) == 0)) << n;
  }
}

TEST_F(TexturePieceSize, FitRoundUpFlagsMinimumAndAspect) {
  struct Case {
    int w, h;
    bool roundUp, fit;
    uint32_t flags;
    int aspect;
    int wantW, wantH;
  };
  // Worked cases: 5000 is past the maximum, so it becomes 2048, and 3 rounds to 4. With aspect 8,
  // a 1024-wide piece allows a height no smaller than 1024 / 8 = 128, so 20 becomes 32 and is then
  // doubled twice.
  const Case cases[] = {
      {300, 200, false, true, 8, 65536, 256, 256},   // piece sizes
      {300, 200, true, true, 8, 65536, 512, 256},    // round up
      {300, 200, false, true, 9, 65536, 512, 256},   // flag 1 rounds up too
      {300, 200, false, true, 2, 65536, 64, 64},     // flag 2: always 64 x 64
      {5000, 3, false, true, 8, 65536, 2048, 4},     // a side past the maximum takes the maximum
      {300, 200, false, false, 8, 65536, 300, 200},  // without fit the sizes stay
      {1, 1, true, true, 8, 65536, 2, 2},            // the minimum
      {1000, 20, false, true, 8, 8, 1024, 128},      // height 32 doubled twice
      {20, 1000, false, true, 8, 8, 128, 1024},
  };
  for (const Case& c : cases) {
    // The aspect ratio is set per case; SetLimits also resets the maximum and minimum each time.
    SetLimits(2048, 2, c.aspect);
    int w = c.w, h = c.h;
    // w and h are both input and output; the case's own fields stay untouched for the failure
    // message.
    GetTexturePieceSize(w, h, c.roundUp, c.fit, c.flags);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
  }
}

TEST(TextureFormats, FlagsMapToDeviceFormatsAndTexelsConvert) {
  const int cases[][2] = {{1, 21}, {2, 26}, {4, 23}, {8, 41}};
  for (const auto& c : cases) {
    int format = -1;
    D3DFormatFromTextureFlag(c[0], format);
    EXPECT_EQ(format, c[1]);
  }
  int unchanged = 77;
  // 3 is two flags at once, and the call leaves the output as it was rather than choosing a
  // format.
  D3DFormatFromTextureFlag(3, unchanged);
  EXPECT_EQ(unchanged, 77);
  // 4444 keeps the top nibble of each channel: 0x80, 0xFF, 0x80 and 0x40 give 8, F, 8 and 4. For
  // 565: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x40 >> 3 = 8, so 31 << 11 | 32 << 5 | 8 = 0xFC08.
  EXPECT_EQ(ToTexel4444(0x80FF8040), 0x8F84);
  EXPECT_EQ(ToTexel565(0x80FF8040), 0xFC08);
}

// The caller owns the returned image; the tests wrap it in a unique_ptr.
MemoryImage* MakeImage(int w, int h, std::vector<uint32_t> pixels) {
  auto* image = new MemoryImage();
  image->SetBits(pixels.data(), w, h);
  return image;
}

TEST(TextureRowCopiers, ExtendRightRepeatsTheLastTexelInEveryForm) {
  std::unique_ptr<MemoryImage> image(
      MakeImage(3, 2, {0xFF112233, 0x80FF8040, 0xFF0000FF, 0x01020304, 0xFFFFFFFF, 0x00000000}));
  uint32_t wide[2][4] = {};
  // wide has rows of four 32-bit texels, 16 bytes each. Copying two texels from x = 1 with
  // extension writes three per row: row 0 gets 0x80FF8040, 0xFF0000FF and 0xFF0000FF again.
  CopyImageToTexture32(2, wide, 16, image.get(), 1, 0, 2, true);
  EXPECT_EQ(wide[0][0], 0x80FF8040u);
  EXPECT_EQ(wide[0][2], 0xFF0000FFu);  // length + 1 texels, the last repeated
  EXPECT_EQ(wide[1][2], 0x00000000u);
  EXPECT_EQ(wide[0][3], 0u);  // untouched
  uint16_t narrow[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
  // narrow is one row of four 16-bit texels, 8 bytes. From x = 0 it receives 0xFF112233 and
  // 0x80FF8040 as 4444, and the extension repeats 0x8F84 in slot 2.
  CopyImageToTexture4444(1, narrow, 8, image.get(), 0, 0, 2, true);
  EXPECT_EQ(narrow[1], 0x8F84);
  EXPECT_EQ(narrow[2], 0x8F84);
  EXPECT_EQ(narrow[3], 0xDEAD);
  // This writes only slot 0; slot 1 still holds the 4444 texel left by the previous copy, which
  // shows that nothing was extended.
  CopyImageToTexture565(1, narrow, 8, image.get(), 1, 0, 1, false);
  EXPECT_EQ(narrow[0], 0xFC08);
  EXPECT_EQ(narrow[1], 0x8F84);  // no extension asked
}

TEST(TextureRowCopiers, PaletteImagesGiveEntriesOrIndices) {
  std::unique_ptr<MemoryImage> image(MakeImage(2, 1, {0xFF0000FF, 0xFF00FF00}));
  // The image must become palettized for the 8-bit copy below to have indices to write.
  ASSERT_TRUE(image->Palettize());
  uint32_t argb[2] = {};
  CopyImageToTexture32(1, argb, 8, image.get(), 0, 0, 2, false);
  EXPECT_EQ(argb[0], 0xFF0000FFu);
  EXPECT_EQ(argb[1], 0xFF00FF00u);
  uint8_t indices[3] = {};
  // The row pitch of 3 bytes fits the two indices plus one extension.
  CopyImageToTexture8(1, indices, 3, image.get(), 0, 0, 2, true);
  // The indices are checked through the colour table rather than as fixed numbers, because the
  // test does not fix the order of the entries.
  EXPECT_EQ(image->mColorTable[indices[0]], 0xFF0000FFu);
  EXPECT_EQ(image->mColorTable[indices[1]], 0xFF00FF00u);
  EXPECT_EQ(indices[2], indices[1]);
}

using TextureLayout = TextureLimitsFixture;

TEST_F(TextureLayout, GridsOfTheUsualDevice) {
  struct Case {
    int w, h;
    uint32_t flags;
    int aspect;
    int columns, rows;
    std::vector<std::pair<int, int>> pieces;
    float maxU, maxV;
  };
  // In every case mMaxU is the image width over the first column's width: 100 / 128 = 0.78125 and
  // 300 / 256 = 1.171875. It can therefore exceed 1 when a narrower piece follows.
  const Case cases[] = {
      {100, 50, 8, 65536, 1, 1, {{128, 64}}, 0.78125f, 0.78125f},
      {300, 200, 8, 65536, 2, 1, {{256, 256}, {64, 256}}, 1.171875f, 0.78125f},
      {300, 200, 9, 65536, 1, 1, {{512, 256}}, 0.5859375f, 0.78125f},
      {1000, 10, 8, 8, 1, 1, {{1024, 128}}, 1000.0f / 1024, 10.0f / 128},
  };
  for (const Case& c : cases) {
    SetLimits(2048, 2, c.aspect);
    MemoryImage image;
    image.Create(c.w, c.h);
    image.mTextureFlags = c.flags;
    TextureData data;
    data.ComputeLayout(&image);
    EXPECT_EQ(data.mColumns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(data.mRows, c.rows);
    ASSERT_EQ(data.mPieces.size(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(data.mPieces[i].mWidth, c.pieces[i].first) << i;
      EXPECT_EQ(data.mPieces[i].mHeight, c.pieces[i].second) << i;
    }
    EXPECT_FLOAT_EQ(data.mMaxU, c.maxU);
    EXPECT_FLOAT_EQ(data.mMaxV, c.maxV);
  }
  // Flag 2: pieces of exactly 64 x 64, edges included.
  MemoryImage image;
  image.Create(300, 200);
  image.mTextureFlags = 2;
  TextureData data;
  data.ComputeLayout(&image);
  EXPECT_EQ(data.mColumns, 5);
  EXPECT_EQ(data.mRows, 4);
  for (const TexturePiece& piece : data.mPieces) {
    EXPECT_EQ(piece.mWidth, 64);
    EXPECT_EQ(piece.mHeight, 64);
  }
  EXPECT_FLOAT_EQ(data.mMaxU, 4.6875f);
}

TEST_F(TextureLayout, GetPieceClampsToTheLastNarrowerPiece) {
  MemoryImage image;
  image.Create(300, 200);
  TextureData data;
  data.ComputeLayout(&image);
  int w = 100, h = 10;
  float u0, v0, u1, v1;
  // x = 280 falls in the second column, which starts at 256. Its texture is only 64 wide, so the
  // width of 100 is cut to 40, and v comes from the single 256-high row.
  data.GetPiece(280, 5, w, h, u0, v0, u1, v1);
  EXPECT_EQ(w, 64 - 24);  // the piece's texture is 64 wide; the point lies 24 into it
  EXPECT_EQ(h, 10);
  EXPECT_FLOAT_EQ(u0, 24.0f / 64);
  EXPECT_FLOAT_EQ(u1, 1.0f);
  EXPECT_FLOAT_EQ(v0, 5.0f / 256);
  EXPECT_FLOAT_EQ(v1, 15.0f / 256);
  // A point outside the grid gives no piece instead of reading past the list.
  w = h = 1;
  // x = 300 is past the last column and y = 256 past the single row, so both lookups must stop
  // before indexing mPieces.
  EXPECT_EQ(data.GetPiece(300, 0, w, h, u0, v0, u1, v1), nullptr);
  EXPECT_EQ(data.GetPiece(0, 256, w, h, u0, v0, u1, v1), nullptr);
}

TEST_F(TextureLayout, FormatFollowsAlphaFlagsAndTextureFlags) {
  struct Case {
    uint32_t pixel;
    uint32_t flags;
    int allowed;
    int want;
  };
  const Case cases[] = {
      {0xFF102030, 8, 7, kTextureARGB8888},   // opaque, but flag 8 keeps alpha
      {0xFF102030, 0, 7, kTextureRGB565},     // opaque without flag 8
      {0x80102030, 0, 7, kTextureARGB8888},   // translucent
      {0x80102030, 12, 7, kTextureARGB4444},  // flag 4 wins although flag 8 is set
      {0x80102030, 0, 6, kTextureARGB4444},   // 32 bits not allowed
  };
  for (const Case& c : cases) {
    // allowedFormats is changed per case; the fixture's TearDown restores it afterwards.
    GetTextureLimits().allowedFormats = c.allowed;
    std::unique_ptr<MemoryImage> image(MakeImage(2, 2, {c.pixel, c.pixel, c.pixel, c.pixel}));
    image->mTextureFlags = c.flags;
    EXPECT_EQ(TextureData::ChooseFormat(image.get()), c.want)
        << std::hex << c.pixel << " " << c.flags;
  }
}

}  // namespace
}  // namespace Lark
