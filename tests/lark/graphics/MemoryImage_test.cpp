/*
 * Tests the memory image's pixel store and the types around it: registration with the application,
 * guarded pixel buffers, alpha flag scanning, purging pixels to a compressed copy and restoring
 * them, palette form, alpha and additive run lengths, premultiplied display copies, locks through
 * nested sub-images, animation timing and shared image handles. The fixture gives every test an
 * application and a 32-bit display; images built inside a test find that application and are
 * destroyed before it. Each test drives the public calls in a set order and then checks the fields
 * they leave behind, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include <memory>
#include <random>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/NativeDisplay.h"
#include "lark/graphics/SharedImage.h"
#include "vorna/Profiler.h"

namespace Lark {
namespace {

// An application for the images to register with, and a 32-bit display format.
class MemoryImageStore : public ::testing::Test {
 protected:
  // The display gets 8 bits per channel with red at bits 16 to 23, green at 8 to 15 and blue at 0
  // to 7, the same layout as the 0xAARRGGBB pixel words, so a premultiplied display copy of an
  // opaque pixel keeps its value unchanged (0xFF102030 stays 0xFF102030).
  MemoryImageStore() {
    display.mPixelBits = 32;
    display.mRedMask = 0xFF0000;
    display.mGreenMask = 0xFF00;
    display.mBlueMask = 0xFF;
    display.mRedBits = display.mGreenBits = display.mBlueBits = 8;
    display.mRedShift = 16;
    display.mGreenShift = 8;
    display.mBlueShift = 0;
    app.mNativeDisplay = &display;
  }

  // Copies the pixels through SetBits with its default rescan, so the alpha flags reflect them;
  // the vector must hold at least w * h words.
  std::unique_ptr<MemoryImage> Filled(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h);
    return image;
  }

  // Full 32-bit random words, alpha included, repeatable for a given seed; used where pixels must
  // not compress.
  static std::vector<uint32_t> Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    for (auto& p : v) p = rng();
    return v;
  }

  LarkAppBase app;
  NativeDisplay display;
};

// Create only records the size: the buffer appears at the first GetBits, zero-filled with the
// guard word at index w * h (6 here), and later GetBits calls return that same buffer.
TEST_F(MemoryImageStore, NewPixelsAreBlankAndGuarded) {
  MemoryImage image;
  EXPECT_EQ(image.mApp, &app);
  EXPECT_EQ(app.mMemoryImageSet.count(&image), 1u);
  image.Create(3, 2);
  EXPECT_EQ(image.mBits, nullptr);
  EXPECT_TRUE(image.mHasTransparency);
  EXPECT_TRUE(image.mHasTranslucency);
  EXPECT_FALSE(image.mPurgeAfterUpload);
  uint32_t* bits = image.GetBits();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits[i], 0u);
  EXPECT_EQ(bits[6], MemoryImage::kGuardWord);
  EXPECT_EQ(image.GetBits(), bits);
}

TEST_F(MemoryImageStore, DestructionUnregisters) {
  MemoryImage* raw;
  {
    MemoryImage image;
    raw = &image;
    EXPECT_EQ(app.mMemoryImageSet.count(raw), 1u);
  }
  EXPECT_EQ(app.mMemoryImageSet.count(raw), 0u);
}

TEST_F(MemoryImageStore, SetBitsCopiesAndRescans) {
  std::vector<uint32_t> px{0xFF000001, 0x80000002, 0x00000003, 0xFF000004};
  auto image = Filled(2, 2, px);
  EXPECT_EQ(std::vector<uint32_t>(image->mBits, image->mBits + 4), px);
  EXPECT_EQ(image->mBits[4], MemoryImage::kGuardWord);
  EXPECT_TRUE(image->mHasTransparency);
  EXPECT_TRUE(image->mHasTranslucency);
  const int changes = image->mBitsChangedCount;
  image->SetBits(image->mBits, 2, 2);  // its own buffer: nothing happens
  EXPECT_EQ(image->mBitsChangedCount, changes);
  // Growing from 4 to 6 pixels needs a larger buffer, and the guard word moves to index 6.
  std::vector<uint32_t> bigger(6, 0xFF00FF00);
  image->SetBits(bigger.data(), 3, 2, false);
  EXPECT_EQ(image->mWidth, 3);
  EXPECT_EQ(image->mBits[5], 0xFF00FF00u);
  EXPECT_EQ(image->mBits[6], MemoryImage::kGuardWord);
  EXPECT_TRUE(image->mBitsChanged);  // not rescanned
}

TEST_F(MemoryImageStore, AlphaFlags) {
  struct Case {
    std::vector<uint32_t> pixels;
    bool transparency, translucency;
  };
  // Transparency means some alpha is 0 and translucency means some alpha lies strictly between 0
  // and 255: 0x01 and 0xFE are translucent, 0x00 is transparent.
  const Case cases[] = {
      {{0xFF123456, 0xFFFFFFFF}, false, false},
      {{0xFF123456, 0x80123456}, false, true},
      {{0x00123456, 0xFF123456}, true, false},
      {{0x01000000, 0xFE000000, 0x00000000}, true, true},
  };
  for (const Case& c : cases) {
    auto image = Filled(int(c.pixels.size()), 1, c.pixels);
    EXPECT_EQ(image->mHasTransparency, c.transparency);
    EXPECT_EQ(image->mHasTranslucency, c.translucency);
  }
  // Flags set by hand are no longer rescanned.
  auto image = Filled(1, 1, {0x80000000});
  image->SetAlphaFlags(false, false);
  // Clear makes every alpha 0, which a scan would report as transparent, so the false flags prove
  // the scan was skipped.
  image->Clear();
  image->UpdateAlphaFlags();
  EXPECT_FALSE(image->mHasTransparency);
  EXPECT_FALSE(image->mHasTranslucency);
  // Without pixels or palette the image counts as transparent.
  MemoryImage empty;
  // Marking the bits changed makes UpdateAlphaFlags rescan, so the result comes from the no-pixels
  // case rather than from the flags a new image starts with.
  empty.MarkBitsChanged();
  empty.UpdateAlphaFlags();
  EXPECT_TRUE(empty.mHasTransparency);
  EXPECT_FALSE(empty.mHasTranslucency);
}

// How many times a profile scope of that name ran at the top of this thread's profile.
int TopScopeRuns(const char* name) {
  // Only the direct children of the profile root are searched, matched by string content; a scope
  // that never ran counts 0.
  for (const auto& [key, node] : vorna::this_thread_profile().root.children)
    if (std::strcmp(key, name) == 0) return node.count;
  return 0;
}

TEST_F(MemoryImageStore, PurgeAndRestoreRoundTrip) {
  // The counts are taken first because the profile belongs to the thread and may already hold runs
  // from earlier tests.
  const int compressions = TopScopeRuns("MemoryImage::PurgeBits:qlz_compress");
  const int restores = TopScopeRuns("MemoryImage::GetBits::qlz_decompressed");
  MemoryImage image;
  image.Create(100, 100);
  image.GetBits();
  // Without this mark the purge would have no changed pixels to compress.
  image.MarkBitsChanged();
  image.PurgeBits();
  EXPECT_EQ(image.mBits, nullptr);
  ASSERT_TRUE(image.mCompressedBits);
  EXPECT_EQ(image.mCompressedLength, 512u);  // an all-zero 100 by 100 image
  EXPECT_TRUE(image.mPurgeAfterUpload);
  // The display copy was built first, so that the image can still be drawn.
  EXPECT_TRUE(image.mNativeAlphaData);

  // Kept so the restore can be shown to keep the compressed buffer rather than free or replace it.
  const char* copy = image.mCompressedBits.get();
  uint32_t* bits = image.GetBits();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(bits[i], 0u);
  EXPECT_EQ(bits[10000], MemoryImage::kGuardWord);
  EXPECT_EQ(image.mCompressedLength, 0u);  // reads 0 although the copy stays
  EXPECT_EQ(image.mCompressedBits.get(), copy);

  // Purging the unchanged pixels again compresses nothing.
  image.PurgeBits();
  EXPECT_EQ(image.mBits, nullptr);
  EXPECT_EQ(image.mCompressedBits.get(), copy);

  // Both costly steps show in the profile: one compression, one restore.
  EXPECT_EQ(TopScopeRuns("MemoryImage::PurgeBits:qlz_compress"), compressions + 1);
  EXPECT_EQ(TopScopeRuns("MemoryImage::GetBits::qlz_decompressed"), restores + 1);
}

TEST_F(MemoryImageStore, PurgeKeepsPatternedPixels) {
  std::vector<uint32_t> px(64 * 64);
  // Every fifth row of 64 is one opaque colour and the rest cycle through 0 to 6, so the pixels
  // compress and the round trip must return them exactly.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i / 64) % 5 == 0 ? 0xFF336699u : uint32_t(i % 7);
  auto image = Filled(64, 64, px);
  image->PurgeBits();
  ASSERT_EQ(image->mBits, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(image->GetBits(), image->GetBits() + px.size()), px);
}

TEST_F(MemoryImageStore, IncompressiblePixelsStay) {
  // 2500 random words do not shrink, so the purge keeps the pixels, makes no copy and leaves
  // mPurgeAfterUpload false.
  auto px = Noise(50 * 50, 7);
  auto image = Filled(50, 50, px);
  image->PurgeBits();
  ASSERT_NE(image->mBits, nullptr);
  EXPECT_FALSE(image->mCompressedBits);
  EXPECT_EQ(image->mCompressedLength, 0u);
  EXPECT_FALSE(image->mPurgeAfterUpload);
  EXPECT_EQ(std::vector<uint32_t>(image->mBits, image->mBits + px.size()), px);

  // One pixel never pays either.
  auto one = Filled(1, 1, {0xFFFFFFFF});
  one->PurgeBits();
  EXPECT_NE(one->mBits, nullptr);
}

TEST_F(MemoryImageStore, ChangesAfterRestoreDropTheCopy) {
  MemoryImage image;
  image.Create(20, 20);
  image.Clear();
  image.PurgeBits();
  // The restore keeps the compressed copy, so a later purge of unchanged pixels could reuse it.
  image.GetBits();
  ASSERT_TRUE(image.mCompressedBits);
  {
    // Writing through a read-write lock counts as a change, which drops the stale copy; the next
    // purge compresses the new pixels.
    Image::Lock lock(&image, Rect(3, 4, 1, 1), Image::Lock::kReadWrite);
    *lock.mBits = 0xFFFF0000;
  }
  EXPECT_FALSE(image.mCompressedBits);
  image.PurgeBits();
  EXPECT_EQ(image.GetBits()[4 * 20 + 3], 0xFFFF0000u);

  // Pixels written after a restore without MarkBitsChanged are lost at the next purge.
  image.PurgeBits();
  image.GetBits()[0] = 0x12345678;
  image.PurgeBits();
  EXPECT_EQ(image.GetBits()[0], 0u);
}

TEST_F(MemoryImageStore, CreateDropsTheOldCopyAndPalette) {
  MemoryImage image;
  image.Create(30, 30);
  image.Clear();
  image.PurgeBits();
  // Creating at a new size discards the compressed copy, so GetBits builds a fresh 100-pixel
  // buffer with the guard word at index 100.
  image.Create(10, 10);
  EXPECT_FALSE(image.mCompressedBits);
  uint32_t* bits = image.GetBits();
  EXPECT_EQ(bits[100], MemoryImage::kGuardWord);
}

TEST_F(MemoryImageStore, PalettizeAt256And257Colours) {
  std::vector<uint32_t> px(300);
  // Pixel i is grey level i % 256, so there are exactly 256 colours; after px[0] becomes grey 7
  // the order of first appearance is 7, 1, 2, ..., with grey 0 first met at i = 256.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 256) * 0x010101u);
  // First appearance decides the order: the colours arrive 0, 1, ... but the first pixel is 7.
  px[0] = 0xFF070707;
  auto image = Filled(30, 10, px);
  ASSERT_TRUE(image->Palettize());
  EXPECT_TRUE(image->mPalettized);
  EXPECT_EQ(image->mBits, nullptr);
  EXPECT_EQ(image->mColorTable[0], 0xFF070707u);
  EXPECT_EQ(image->mColorTable[1], 0xFF010101u);
  for (size_t i = 0; i < px.size(); ++i)
    ASSERT_EQ(image->mColorTable[image->mColorIndices[i]], px[i]) << i;
  EXPECT_TRUE(image->Palettize());  // already in palette form

  // Pixels made for a palettised image show its picture.
  uint32_t* bits = image->GetBits();
  EXPECT_EQ(std::vector<uint32_t>(bits, bits + px.size()), px);
  EXPECT_TRUE(image->mColorTable);

  // Grey 43 still appears at i = 43 and white already appears at i = 255, so only 0x00FFFFFF is
  // new, making 257 distinct words.
  px[299] = 0x00FFFFFF;  // the 257th colour, differing only in alpha from another
  px[298] = 0xFFFFFFFF;
  auto tooMany = Filled(30, 10, px);
  tooMany->Palettize();
  px[0] = 0xFF070707;
  // With 257 colours the table is given up and the pixels stay exactly as they were.
  EXPECT_FALSE(tooMany->Palettize());
  EXPECT_FALSE(tooMany->mColorTable);
  EXPECT_FALSE(tooMany->mPalettized);
  EXPECT_EQ(std::vector<uint32_t>(tooMany->mBits, tooMany->mBits + px.size()), px);

  // An image with no pixels cannot be palettised.
  MemoryImage empty;
  EXPECT_FALSE(empty.Palettize());
}

TEST_F(MemoryImageStore, SetBitsLeavesPaletteForm) {
  auto image = Filled(2, 1, {0xFF000000, 0xFFFFFFFF});
  ASSERT_TRUE(image->Palettize());
  std::vector<uint32_t> next{0x11111111, 0x22222222};
  // New pixels replace the palette form and the table is dropped.
  image->SetBits(next.data(), 2, 1);
  EXPECT_FALSE(image->mColorTable);
  EXPECT_EQ(image->mBits[1], 0x22222222u);
  image->ReinitDeviceData();  // palettised before: palettises again
  EXPECT_TRUE(image->mColorTable);
}

// Each entry counts the pixels left in its run of like alpha on that row, capped at 255: in a
// 300-pixel opaque row entry 45 is 300 - 45 = 255 and entry 46 is 254.
TEST_F(MemoryImageStore, AlphaRunLengths) {
  std::vector<uint32_t> row(300, 0xFF000000);
  auto wide = Filled(300, 1, row);
  const uint8_t* runs = wide->GetAlphaRunLengths();
  for (int i = 0; i < 46; ++i) ASSERT_EQ(runs[i], 255) << i;
  for (int i = 46; i < 300; ++i) ASSERT_EQ(runs[i], 300 - i) << i;

  // In the second row 0x10 and 0x20 share a run, as do the two zeros, giving 2, 1, 2, 1; runs end
  // at each row's end, so the one-wide column gives 1 for every pixel.
  auto mixed = Filled(4, 2,
                      {0xFF000000, 0x00000000, 0xFF000000, 0x80000000,  //
                       0x10000000, 0x20000000, 0x00000000, 0x00000000});
  const uint8_t* m = mixed->GetAlphaRunLengths();
  EXPECT_EQ(std::vector<int>(m, m + 8), (std::vector<int>{1, 1, 1, 1, 2, 1, 2, 1}));
  EXPECT_EQ(mixed->GetAlphaRunLengths(), m);  // cached
  // A change drops the cached runs, so the next request builds them again.
  mixed->MarkBitsChanged();
  EXPECT_FALSE(mixed->mRLAlphaData);

  auto column = Filled(1, 3, {0xFF000000, 0xFF000000, 0xFF000000});
  const uint8_t* c = column->GetAlphaRunLengths();
  EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(MemoryImageStore, PremultipliedDisplayCopy) {
  // For 0x80FF8040 the factor is 129 / 256: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0x40 becomes
  // 0x20, giving 0x80804020; alpha 0 zeroes every channel.
  auto image = Filled(3, 1, {0x80FF8040, 0xFF102030, 0x00FFFFFF});
  const uint32_t* native = image->GetPremultipliedNativeBits(&display);
  // Each channel times (alpha + 1) / 256; the alpha stays in the top byte.
  EXPECT_EQ(native[0], 0x80804020u);
  EXPECT_EQ(native[1], 0xFF102030u);
  EXPECT_EQ(native[2], 0x00000000u);

  NativeDisplay rgb565;
  rgb565.mRedMask = 0xF800;
  rgb565.mGreenMask = 0x07E0;
  rgb565.mBlueMask = 0x001F;
  rgb565.mRedBits = 5;
  rgb565.mGreenBits = 6;
  rgb565.mBlueBits = 5;
  rgb565.mRedShift = 11;
  rgb565.mGreenShift = 5;
  // Each channel keeps its top bits: red 255 becomes 31 in 5 bits, green 0x80 becomes 32 in 6
  // bits, blue 0x40 becomes 8 in 5 bits, with alpha 0xFF still in the top byte.
  auto opaque = Filled(1, 1, {0xFFFF8040});
  EXPECT_EQ(opaque->GetPremultipliedNativeBits(&rgb565)[0],
            0xFF000000u | 31u << 11 | 32u << 5 | 8u);

  // Additive runs: zero colour or not.
  auto additive = Filled(4, 1, {0x00FFFFFF, 0x00000000, 0xFF000001, 0x80000000});
  // Entries count down to each run's end as with the alpha runs; here the first two pixels form
  // one run.
  const uint8_t* runs = additive->GetAdditiveRunLengths(&display);
  EXPECT_EQ(std::vector<int>(runs, runs + 4), (std::vector<int>{2, 1, 1, 1}));
}

// Offsets add up through the chain: child (3, 3) sits at parent (5, 5), which sits at root (15,
// 25), and the lock's pitch of 160 bytes is one root row of 40 four-byte pixels.
TEST_F(MemoryImageStore, LockThroughNestedSubImages) {
  MemoryImage root;
  root.Create(40, 40);
  root.GetBits()[25 * 40 + 15] = 0xFF0000FF;
  root.MarkBitsChanged();
  root.UpdateAlphaFlags();
  MemoryImage parent;
  parent.SetSubImage(&root, Rect(10, 20, 20, 20));
  MemoryImage child;
  child.SetSubImage(static_cast<MemoryImage*>(&parent), Rect(2, 2, 10, 10));
  EXPECT_EQ(child.GetWidth(), 10);

  {
    Image::Lock lock(&parent, Rect(5, 5, 2, 2), Image::Lock::kRead);
    EXPECT_EQ(lock.mRect, Rect(15, 25, 2, 2));
    EXPECT_EQ(lock.mPitch, 160);
    ASSERT_NE(lock.mBits, nullptr);
    EXPECT_EQ(*lock.mBits, 0xFF0000FFu);
  }
  EXPECT_FALSE(root.mBitsChanged);  // a read lock changes nothing
  EXPECT_EQ(parent.get_pixel(5, 5), Color(0, 0, 255, 255));
  EXPECT_EQ(child.get_pixel(3, 3), Color(0, 0, 255, 255));

  // A read-write lock through the child marks the root changed once and rescans its alpha at
  // unlock, so the 0x80 alpha now sets translucency.
  const int changes = root.mBitsChangedCount;
  {
    Image::Lock lock(&child, Rect(3, 3, 1, 1), Image::Lock::kReadWrite);
    EXPECT_EQ(lock.mRect, Rect(15, 25, 1, 1));
    *lock.mBits = 0x80FFFFFF;
  }
  EXPECT_EQ(root.mBitsChangedCount, changes + 1);
  EXPECT_TRUE(root.mHasTranslucency);  // rescanned at the unlock

  // A rectangle reaching outside the root gives no pixels and no unlock.
  Image::Lock outside(&child, Rect(25, 0, 10, 1), Image::Lock::kReadWrite);
  EXPECT_EQ(outside.mBits, nullptr);
  EXPECT_EQ(child.get_pixel(40, 0), Color(0, 0, 0, 0));
}

TEST_F(MemoryImageStore, PlainImageDefaults) {
  Image image;
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.mNumRows, 1);
  EXPECT_EQ(image.mNumCols, 1);
  EXPECT_TRUE(image.IsReady());
  EXPECT_EQ(image.get_pixel(0, 0), Color(0, 0, 0, 0));

  MemoryImage parent;
  Image view;
  view.SetSubImage(&parent, Rect(1, 2, 3, 4));
  view.mLinkHeld = true;
  // The copy keeps the parent and the width but neither the sub-rectangle nor the held link.
  Image copy(view);
  EXPECT_EQ(copy.mParent, &parent);
  EXPECT_EQ(copy.mSubRect, Rect());
  EXPECT_FALSE(copy.mLinkHeld);
  EXPECT_EQ(copy.GetWidth(), 3);
}

TEST_F(MemoryImageStore, CopyOfPurgedImageLeavesSourcePurged) {
  std::vector<uint32_t> px(32 * 32, 0xFF336699);
  auto source = Filled(32, 32, px);
  source->mAnimInfo = std::make_unique<AnimInfo>();
  source->mAnimInfo->mFrameMap = {0, 1};
  source->PurgeBits();
  ASSERT_EQ(source->mBits, nullptr);
  // Copying a purged image restores pixels into the copy alone: the source stays purged with its
  // compressed copy, the animation info is copied rather than shared, and the copy registers with
  // the application.
  MemoryImage copy(*source);
  EXPECT_EQ(source->mBits, nullptr);
  EXPECT_TRUE(source->mCompressedBits);
  ASSERT_NE(copy.mBits, nullptr);
  EXPECT_FALSE(copy.mCompressedBits);
  EXPECT_EQ(std::vector<uint32_t>(copy.mBits, copy.mBits + px.size()), px);
  EXPECT_EQ(copy.mAnimInfo->mFrameMap, source->mAnimInfo->mFrameMap);
  EXPECT_NE(copy.mAnimInfo.get(), source->mAnimInfo.get());
  EXPECT_EQ(app.mMemoryImageSet.count(&copy), 1u);

  // Colours 1 and 2 first appear in that order, so table[1] is 2 and pixel 3 holds index 1; the
  // copy takes the table and indices without pixels.
  auto palettised = Filled(2, 2, {1, 2, 1, 2});
  ASSERT_TRUE(palettised->Palettize());
  MemoryImage paletteCopy(*palettised);
  EXPECT_EQ(paletteCopy.mBits, nullptr);
  EXPECT_EQ(paletteCopy.mColorTable[1], 2u);
  EXPECT_EQ(paletteCopy.mColorIndices[3], 1);
}

TEST(AnimInfo, Compute) {
  AnimInfo pingPong;
  pingPong.mKind = AnimInfo::kPingPong;
  // Ping-pong over four cells plays 0 to 3 and back through 2 and 1, six frames.
  pingPong.Compute(4, 0, 0);
  EXPECT_EQ(pingPong.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(pingPong.mFrameCount, 6);
  EXPECT_EQ(pingPong.mTotalTime, 6);

  AnimInfo delays;
  delays.mFrameDelay = 10;
  // The begin delay replaces the first frame's delay: 5 + 10 + 10 = 25.
  delays.Compute(3, 5, 0);
  EXPECT_EQ(delays.mPerFrameDelay, (std::vector<int>{5, 10, 10}));
  EXPECT_EQ(delays.mTotalTime, 25);

  AnimInfo ends;
  ends.mFrameDelay = 10;
  // The end delay becomes the last frame's delay, here the single frame's 40.
  ends.Compute(0, 0, 40);  // no cells count as one frame
  EXPECT_EQ(ends.mFrameCount, 1);
  EXPECT_EQ(ends.mPerFrameDelay, (std::vector<int>{40}));
  EXPECT_EQ(ends.mTotalTime, 40);
}

// The manifest may give any counts and delays: the total time is their sum, held to the range
// of its type rather than wrapping into a negative time.
TEST(AnimInfo, TotalTimeIsTheSumHeldToTheRange) {
  struct Case {
    const char* name;
    int cells;
    int frameDelay;
    std::vector<int> perFrame;
    int beginDelay;
    int endDelay;
    int total;
  } cases[] = {
      {"frames x delay", 3, 10, {}, 0, 0, 30},
      {"per-frame delays, the rest the frame delay", 3, 10, {5, 0, 7}, 0, 0, 22},
      {"begin and end delays", 4, 10, {}, 100, 200, 320},
      {"frames x delay beyond the range", 65536, 65536, {}, 0, 0, INT_MAX},
      {"one huge delay", 2, INT_MAX, {}, 0, 0, INT_MAX},
      {"per-frame sum beyond the range", 3, 1, {INT_MAX, INT_MAX, INT_MAX}, 0, 0, INT_MAX},
      {"begin and end beyond the range", 2, 1, {}, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    AnimInfo info;
    info.mKind = AnimInfo::kLoop;
    info.mFrameDelay = c.frameDelay;
    info.mPerFrameDelay = c.perFrame;
    info.Compute(c.cells, c.beginDelay, c.endDelay);
    EXPECT_EQ(info.mTotalTime, c.total) << c.name;
  }
}

TEST_F(MemoryImageStore, SharedImageHandles) {
  SharedImageRecord record;
  record.mImage = new MemoryImage();
  {
    SharedImageHandle first(&record);
    SharedImageHandle second(first);
    EXPECT_EQ(record.mRefCount, 2);
    EXPECT_EQ(second.GetMemoryImage(), record.mImage);
    EXPECT_EQ(second.GetImage(), record.mImage);
    SharedImageRecord other;
    // Assigning a record lets go of the old one and takes a reference on the new one.
    second = &other;  // lets go of one reference of the first record
    EXPECT_EQ(record.mRefCount, 1);
    EXPECT_EQ(other.mRefCount, 1);
    EXPECT_FALSE(app.mCleanSharedImages);
    // Dropping a record's last reference only flags the application to clean shared images; the
    // image itself stays.
    first = second;  // the last reference of the first record goes
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_EQ(other.mRefCount, 2);
    EXPECT_TRUE(app.mCleanSharedImages);
    EXPECT_NE(record.mImage, nullptr);  // freed later by the application, not here
    first.Release();
    second.Release();
    EXPECT_EQ(other.mRefCount, 0);
  }
  // Nothing else frees this image in the test, so it is deleted here.
  delete record.mImage;

  // An owned unshared image is deleted on release; a copy of the handle never owns it.
  auto* unshared = new MemoryImage();
  SharedImageHandle owner;
  owner = unshared;
  owner.mOwnsUnshared = true;
  // Only the handle that set mOwnsUnshared deletes the image: releasing the copy leaves it
  // registered, releasing the owner unregisters it and empties the handle.
  SharedImageHandle borrowed(owner);
  EXPECT_EQ(borrowed.GetImage(), unshared);
  EXPECT_EQ(borrowed.GetMemoryImage(), nullptr);
  borrowed.Release();
  EXPECT_EQ(app.mMemoryImageSet.count(unshared), 1u);
  owner.Release();
  EXPECT_EQ(app.mMemoryImageSet.count(unshared), 0u);
  EXPECT_EQ(owner.GetImage(), nullptr);
}

}  // namespace
}  // namespace Lark
