/*
 * Exercises the TGA, GIF, PNG, JPEG and WebP readers, the PNG and JPEG writers, and the GetImage
 * entry point, which picks a reader and merges a separate alpha image. Each test builds file bytes
 * with the testing_support builders and writes them into a TempDir. It then compares the returned
 * Image's mBits, 32-bit ARGB words row after row, or expects nullptr where the reader must refuse
 * the file. In AddressSanitizer builds a malloc hook records the largest allocation in
 * gLargestAllocation; WatchAllocations installs it once and resets the maximum, so the size-check
 * tests call it right before the read they measure, and they skip in other builds.
 */
#include "lark/resources/ImageLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under -fsanitize=address; Clang reports the same through
// __has_feature, which the next branch tests only where that operator exists.
#define IMAGELIB_TEST_WATCHES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMAGELIB_TEST_WATCHES_ALLOCATIONS 1
#endif
#endif

#if defined(IMAGELIB_TEST_WATCHES_ALLOCATIONS)
// The sanitizer runtime's hook (not every compiler ships the header that declares it).
using MallocHook = void (*)(const volatile void* pointer, size_t size);
using FreeHook = void (*)(const volatile void* pointer);
// Declared by hand here; WatchAllocations treats a nonzero return as the hooks being in place.
extern "C" int __sanitizer_install_malloc_and_free_hooks(MallocHook malloc_hook,
                                                         FreeHook free_hook);
#endif

namespace {

using testing_support::GifSpec;
using testing_support::PngSpec;
using testing_support::TempDir;

// Copies width * height words out of mBits, multiplying in size_t so large pictures cannot
// overflow int; mBits must hold at least that many words.
std::vector<uint32_t> ImageLibPixels(const ImageLib::Image& image) {
  return std::vector<uint32_t>(image.mBits.get(),
                               image.mBits.get() + size_t(image.mWidth) * size_t(image.mHeight));
}

// A 3 by 2 picture with every alpha class.
const std::vector<uint32_t> kSmall = {0xFF102030, 0x80405060, 0x00000000,
                                      0xFFFFFFFF, 0x01020304, 0xFEA0B0C0};

// ---- TGA

TEST(TgaReader, ThirtyTwoBitRowsFromTheBottom) {
  TempDir dir;
  // TgaFile writes kSmall as a 32-bit file, and getting kSmall back unchanged shows the reader
  // turns the bottom-first rows around.
  const std::string path = dir.write("a.tga", testing_support::TgaFile(3, 2, kSmall.data()));
  auto image = ImageLib::GetTGAImage(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mWidth, 3);
  EXPECT_EQ(image->mHeight, 2);
  EXPECT_EQ(ImageLibPixels(*image), kSmall);
}

// Each case changes one thing in the header (0, 0, 2, 3, 2, 32, 8), which the TGA size-check test
// shows is accepted, and the reader must refuse the file rather than read it some other way.
TEST(TgaReader, RefusesWhatItWouldMisread) {
  // 3 * 2 * 4 = 24 bytes, exactly the 32-bit pixel data of a 3 by 2 picture, so "truncated rows"
  // with 23 bytes is one byte short.
  const std::string pixels(3 * 2 * 4, '\x7F');
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"24-bit", testing_support::TgaHeader(0, 0, 2, 3, 2, 24, 0) + pixels},
      {"ID field", testing_support::TgaHeader(4, 0, 2, 3, 2, 32, 8) + "abcd" + pixels},
      {"colour map", testing_support::TgaHeader(0, 1, 2, 3, 2, 32, 8) + "\1\2\3\4\5\6" + pixels},
      {"run-length type", testing_support::TgaHeader(0, 0, 10, 3, 2, 32, 8) + pixels},
      {"top-left origin", testing_support::TgaHeader(0, 0, 2, 3, 2, 32, 0x28) + pixels},
      {"width 0", testing_support::TgaHeader(0, 0, 2, 0, 2, 32, 8)},
      {"truncated rows", testing_support::TgaHeader(0, 0, 2, 3, 2, 32, 8) + pixels.substr(0, 23)},
      {"truncated header", testing_support::TgaHeader(0, 0, 2, 3, 2, 32, 8).substr(0, 17)},
      {"above the size limit", testing_support::TgaHeader(0, 0, 2, 65535, 65535, 32, 8) + pixels},
  };
  // Every case reuses the name x.tga; each read finishes inside its EXPECT before the next write
  // replaces the file.
  TempDir dir;
  for (const Case& c : cases)
    EXPECT_EQ(ImageLib::GetTGAImage(dir.write("x.tga", c.bytes)), nullptr) << c.name;
}

// The largest single allocation since the last reset (through the sanitizer's hooks).
std::atomic<size_t> gLargestAllocation{0};
#if defined(IMAGELIB_TEST_WATCHES_ALLOCATIONS)
// Raises the maximum without a lock: a failed compare_exchange_weak reloads seen with the stored
// value, so the loop ends once the stored maximum is at least size, whichever thread stored it.
void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = gLargestAllocation.load();
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
}
// Frees do not affect the maximum, but the install call takes both hooks.
void NoteFree(const volatile void*) {}
// The static makes installation happen once per process, while every call still resets the
// maximum, so a test measures only what follows its call.
bool WatchAllocations() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
  gLargestAllocation = 0;
  return installed;
}
#else
// Without the sanitizer there is nothing to hook, so the allocation tests skip.
bool WatchAllocations() { return false; }
#endif

// A header that declares far more pixels than the file holds is refused before any memory is
// taken for them.
TEST(TgaReader, DeclaredSizeIsCheckedAgainstTheFileFirst) {
  if (!WatchAllocations()) GTEST_SKIP() << "allocations are watched in AddressSanitizer builds";
  TempDir dir;
  // The header declares 16384 by 4096 pixels, 256 MiB at four bytes each, while only 64 pixel
  // bytes follow.
  const std::string bytes =
      testing_support::TgaHeader(0, 0, 2, 16384, 4096, 32, 8) + std::string(64, '\x7F');
  EXPECT_EQ(ImageLib::GetTGAImage(dir.write("big.tga", bytes)), nullptr);
  // Staying under 1 MiB shows that no buffer for the declared pixels was taken before the refusal.
  EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20);
  // The check counts the pixels exactly: one byte short is refused, the whole file is read.
  const std::string pixels(3 * 2 * 4, '\x7F');
  const std::string header = testing_support::TgaHeader(0, 0, 2, 3, 2, 32, 8);
  // 23 of the 24 pixel bytes are refused.
  EXPECT_EQ(ImageLib::GetTGAImage(dir.write("s.tga", header + pixels.substr(1))), nullptr);
  // All 24 are read, so the bound counts neither a byte too many nor a byte too few.
  EXPECT_NE(ImageLib::GetTGAImage(dir.write("w.tga", header + pixels)), nullptr);
}

// ---- GIF

GifSpec FourColours(int width, int height) {
  // Four RGB entries for indices 0 to 3; a minimum code size of 2 matches a palette of four
  // colours.
  GifSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  spec.minCodeSize = 2;
  return spec;
}

std::unique_ptr<ImageLib::Image> ReadGif(const std::string& bytes) {
  // A fresh directory per call, so every read sees only the given bytes under a.gif.
  TempDir dir;
  return ImageLib::GetGIFImage(dir.write("a.gif", bytes));
}

TEST(GifReader, InterlacedRowsOfHeightThreeComeInPassOrder) {
  GifSpec spec = FourColours(2, 3);
  // Interlaced GIF rows come in four passes (rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...);
  // at height 3 the second pass is empty, so the stream holds rows 0, 2, 1.
  spec.interlaced = true;
  spec.indices = {0, 0, 2, 2, 1, 1};  // rows 0, 2, 1 in the stream
  auto image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  // Decoded into place: red row 0, green row 1, blue row 2, each with alpha FF.
  EXPECT_EQ(ImageLibPixels(*image), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF00FF00,
                                                           0xFF00FF00, 0xFF0000FF, 0xFF0000FF}));
}

TEST(GifReader, TransparentIndexGivesZeroAndTheRestIsOpaque) {
  GifSpec spec;
  spec.width = 4;
  spec.height = 1;
  // Eight grey levels i * 0x101010, so index 7 is 0x707070; eight colours need minimum code size
  // 3.
  for (uint32_t i = 0; i < 8; ++i) spec.palette.push_back(i * 0x101010);
  spec.minCodeSize = 3;
  spec.transparent = 5;
  spec.indices = {5, 1, 5, 7};
  auto image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  // Index 5 gives the all-zero word, colour included, not just an alpha of zero.
  EXPECT_EQ(ImageLibPixels(*image), (std::vector<uint32_t>{0, 0xFF101010, 0, 0xFF707070}));
}

TEST(GifReader, LongImagesDecodeThroughManyClearCodesAndBlocks) {
  GifSpec spec = FourColours(40, 30);
  spec.localTable = true;
  // The index (i / 7 + i % 3) % 4 changes often: i = 0, 1, 2 give 0, 1, 2 and i = 7 gives 1, so
  // the stream is not a few long runs.
  for (int i = 0; i < 40 * 30; ++i) spec.indices.push_back(uint8_t((i / 7 + i % 3) % 4));
  auto image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 40 * 30; ++i)
    ASSERT_EQ(image->mBits[size_t(i)], 0xFF000000 | spec.palette[spec.indices[size_t(i)]]) << i;
}

TEST(GifReader, IndicesPastTheTableAndImagesWithoutTableAreOpaqueBlack) {
  GifSpec spec = FourColours(3, 1);
  // Index 1 is in the table; 2 and 3 lie past it and come out 0xFF000000.
  spec.palette.resize(2);  // a table of two entries
  spec.indices = {1, 2, 3};
  auto image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageLibPixels(*image), (std::vector<uint32_t>{0xFF00FF00, 0xFF000000, 0xFF000000}));

  // With no colour table at all, every index reads as opaque black.
  spec.palette.clear();
  image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageLibPixels(*image), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(GifReader, ShortDataLeavesTheMissingRowsTransparent) {
  GifSpec spec = FourColours(2, 2);
  spec.indices = {1, 1};  // one row's worth, then the end code
  auto image = ReadGif(testing_support::GifFile(spec));
  ASSERT_NE(image, nullptr);
  // The two pixels never coded stay 0, transparent black, not opaque.
  EXPECT_EQ(ImageLibPixels(*image), (std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, 0, 0}));

  // The file cut inside the image data.
  spec.indices = {1, 1, 2, 2};
  const std::string whole = testing_support::GifFile(spec);
  // Dropping the last four bytes still yields an image, with the last pixel left 0.
  image = ReadGif(whole.substr(0, whole.size() - 4));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mBits[3], 0u);
}

TEST(GifReader, RefusesBrokenHeaders) {
  GifSpec spec = FourColours(2, 1);
  spec.indices = {0, 1};
  const std::string good = testing_support::GifFile(spec);
  // Searches for the image separator ',' past the 13-byte header and the 12-byte global table of
  // four 3-byte entries. From the separator, width sits at +5 and height at +7, both
  // little-endian, and with no local table the LZW minimum code size sits at +10.
  const size_t descriptor = good.find(',', 13 + 12);
  std::string badCodeSize = good;
  // 9 is above 8, the largest minimum code size GIF allows.
  badCodeSize[descriptor + 10] = 9;
  std::string zeroWidth = good;
  zeroWidth[descriptor + 5] = 0;
  zeroWidth[descriptor + 6] = 0;
  std::string huge = good;
  // Both sides become 0xFFFF, 65535.
  huge[descriptor + 5] = huge[descriptor + 6] = huge[descriptor + 7] = huge[descriptor + 8] =
      '\xFF';
  // 4000 by 4000 (within the size limit) from a handful of data bytes.
  std::string unfillable = good;
  unfillable[descriptor + 5] = unfillable[descriptor + 7] = '\xA0';
  unfillable[descriptor + 6] = unfillable[descriptor + 8] = '\x0F';
  // GIF88a is neither 87a nor 89a; 25 bytes end right after the global table, with or without the
  // ';' trailer; 15 bytes end two bytes into that table.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"signature", "GIF88a" + good.substr(6)},
      {"more pixels than the data could fill", unfillable},
      {"minimum code size 9", badCodeSize},
      {"width 0", zeroWidth},
      {"65535 a side", huge},
      {"trailer before any image", good.substr(0, 13 + 12) + ";"},
      {"end before any image", good.substr(0, 13 + 12)},
      {"cut colour table", good.substr(0, 15)},
  };
  // The unchanged file must read, so each refusal below comes from its one change.
  ASSERT_NE(ReadGif(good), nullptr);
  for (const Case& c : cases) EXPECT_EQ(ReadGif(c.bytes), nullptr) << c.name;
}

// ---- PNG

std::unique_ptr<ImageLib::Image> ReadPng(const PngSpec& spec) {
  TempDir dir;
  const std::string bytes = testing_support::PngFile(spec);
  // An empty result would mean the builder could not encode the spec; checking here keeps that
  // apart from a reader refusal.
  EXPECT_FALSE(bytes.empty());
  return ImageLib::GetPNGImage(dir.write("a.png", bytes));
}

TEST(PngReader, EveryKindComesOutAsEightBitArgb) {
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> want;
  };
  std::vector<Case> cases;
  {
    PngSpec s;
    s.width = 3, s.height = 1, s.colorType = 3;
    s.palette = {0x112233, 0x445566, 0x778899};
    s.transparency = {0x00, 0x80};  // the third entry stays opaque
    s.rows = {2, 0, 1};
    // Indices 2, 0, 1 pick the third, first and second entries; alphas FF, 00 and 80 come from the
    // transparency list.
    cases.push_back({"palette with transparency", s, {0xFF778899, 0x00112233, 0x80445566}});
  }
  {
    PngSpec s;
    s.width = 2, s.height = 1, s.colorType = 0;
    s.rows = {0x00, 0xC8};
    // An 8-bit grey sample is copied into all three colour bytes.
    cases.push_back({"grey", s, {0xFF000000, 0xFFC8C8C8}});
  }
  {
    PngSpec s;
    s.width = 8, s.height = 1, s.colorType = 0, s.bitDepth = 1;
    // 0xA0 is the bits 1010 0000, read from the top bit: white, black, white, then five black.
    s.rows = {0xA0};
    cases.push_back({"1-bit grey",
                     s,
                     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000,
                      0xFF000000, 0xFF000000}});
  }
  {
    PngSpec s;
    s.width = 1, s.height = 1, s.colorType = 6, s.bitDepth = 16;
    s.rows = {0x12, 0xFF, 0x34, 0x00, 0x56, 0x77, 0x80, 0x01};
    // Each 16-bit sample keeps its high byte: red 12, green 34, blue 56, alpha 80, giving
    // 0x80123456.
    cases.push_back({"16-bit RGBA", s, {0x80123456}});
  }
  {
    PngSpec s;
    // At 9 by 9 every Adam7 pass holds pixels, and the ninth row and column fall in a second,
    // partly filled 8 by 8 block.
    s.width = 9, s.height = 9, s.colorType = 2, s.interlaced = true;
    std::vector<uint32_t> want;
    for (int i = 0; i < 81; ++i) {
      // The samples are listed in picture order, matching want pixel for pixel.
      s.rows.insert(s.rows.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
      want.push_back(0xFF000000 | uint32_t(i) << 16 | uint32_t(2 * i) << 8 | uint32_t(255 - i));
    }
    cases.push_back({"interlaced RGB", s, want});
  }
  {
    PngSpec s;
    s.width = 1, s.height = 2, s.colorType = 4;
    s.rows = {0x40, 0x80, 0x90, 0xFF};
    // Grey 40 with alpha 80, then grey 90 fully opaque.
    cases.push_back({"grey with alpha", s, {0x80404040, 0xFF909090}});
  }
  for (const Case& c : cases) {
    auto image = ReadPng(c.spec);
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(ImageLibPixels(*image), c.want) << c.name;
  }
}

TEST(PngReader, DamagedAndOversizedFilesGiveNull) {
  const std::string good = testing_support::PngFileArgb(3, 2, kSmall.data());
  std::string corrupt = good;
  // Flipping bits of one byte in the middle damages the content while keeping the length.
  corrupt[good.size() / 2] = char(corrupt[good.size() / 2] ^ 0x55);
  PngSpec wide;
  // 20000 by 1 at one bit per pixel is only 2500 bytes of samples, so a refusal comes from the
  // declared width rather than from the file's size.
  wide.width = 20000, wide.height = 1, wide.colorType = 0, wide.bitDepth = 1;
  wide.rows.assign(2500, 0);
  TempDir dir;
  // Cutting the last 20 bytes removes the 12-byte end chunk and part of the chunk before it.
  EXPECT_EQ(ImageLib::GetPNGImage(dir.write("a.png", good.substr(0, good.size() - 20))), nullptr);
  EXPECT_EQ(ImageLib::GetPNGImage(dir.write("b.png", corrupt)), nullptr);
  EXPECT_EQ(ImageLib::GetPNGImage(dir.write("c.png", testing_support::PngFile(wide))), nullptr);
  EXPECT_EQ(ImageLib::GetPNGImage(dir.write("d.png", "not a png")), nullptr);
  // dir.file names a path in the directory without writing anything there.
  EXPECT_EQ(ImageLib::GetPNGImage(dir.file("missing.png")), nullptr);
}

// ---- JPEG

TEST(JpegReader, GreyAndColourAreReadCmykIsRefused) {
  // Grey values run 0, 2, ..., 254; every RGB pixel is 200, 100, 50; the four-channel data is
  // uniform.
  std::vector<uint8_t> grey(16 * 8), rgb, cmyk(16 * 8 * 4, 0x40);
  for (int i = 0; i < 16 * 8; ++i) {
    grey[size_t(i)] = uint8_t(i * 2);
    rgb.insert(rgb.end(), {200, 100, 50});
  }
  TempDir dir;
  auto image =
      ImageLib::GetJPEGImage(dir.write("g.jpg", testing_support::JpegFile(16, 8, 1, grey, 95)));
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 16 * 8; ++i) {
    const uint32_t p = image->mBits[size_t(i)];
    EXPECT_EQ(p >> 24, 0xFFu);
    // Green equal to blue shows that a grey source is expanded to equal channels.
    EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);  // grey
    EXPECT_NEAR(int(p & 0xFF), i * 2, 6) << i;
  }
  image = ImageLib::GetJPEGImage(dir.write("c.jpg", testing_support::JpegFile(16, 8, 3, rgb, 95)));
  ASSERT_NE(image, nullptr);
  // Pixel 40 is row 2, column 8 of the 16 by 8 picture, which is one colour throughout.
  const uint32_t p = image->mBits[40];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 200, 4);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 100, 4);
  EXPECT_NEAR(int(p & 0xFF), 50, 4);

  // Four components, CMYK, are refused.
  EXPECT_EQ(
      ImageLib::GetJPEGImage(dir.write("k.jpg", testing_support::JpegFile(16, 8, 4, cmyk, 90))),
      nullptr);
}

TEST(JpegReader, TruncatedEmptyAndForeignFilesGiveNull) {
  std::vector<uint8_t> rgb(64 * 64 * 3, 0x80);
  const std::string good = testing_support::JpegFile(64, 64, 3, rgb, 90);
  TempDir dir;
  // The intact file reads; half of it, nothing at all, and six bytes of another format's signature
  // do not.
  EXPECT_NE(ImageLib::GetJPEGImage(dir.write("a.jpg", good)), nullptr);
  EXPECT_EQ(ImageLib::GetJPEGImage(dir.write("b.jpg", good.substr(0, good.size() / 2))), nullptr);
  EXPECT_EQ(ImageLib::GetJPEGImage(dir.write("c.jpg", "")), nullptr);
  EXPECT_EQ(ImageLib::GetJPEGImage(dir.write("d.jpg", "GIF89a")), nullptr);
}

// A file whose scan stops early but that still ends properly (the end marker follows the cut)
// is not a whole image: the decoder would grey out the rest.
TEST(JpegReader, ScanCutBeforeTheEndMarkerGivesNull) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 64 * 64; ++i)
    rgb.insert(rgb.end(), {uint8_t(i * 7), uint8_t(i / 64 * 4), uint8_t(i % 64 * 4)});
  const std::string good = testing_support::JpegFile(64, 64, 3, rgb, 90);
  // FF DA is the JPEG start-of-scan marker, so every cut below falls inside the scan data.
  const size_t scan = good.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  TempDir dir;
  // Cuts 20 bytes into the scan, halfway between scan and end, and 40 bytes before the end.
  for (const size_t cut : {scan + 20, (scan + good.size()) / 2, good.size() - 40}) {
    // Appending FF D9, the end-of-image marker, makes the short file end properly.
    const std::string bytes = good.substr(0, cut) + "\xFF\xD9";
    EXPECT_EQ(ImageLib::GetJPEGImage(dir.write("cut.jpg", bytes)), nullptr) << cut;
  }
}

// The file's size bounds the picture: a header that declares far more blocks than the file has
// bits is refused before the decoder's buffers or the picture are allocated, whatever the
// coding; the least a real file takes a block (one colour, tables made for it) still reads.
// Arithmetic coding, which reads past the end of its data unnoticed, is refused.
TEST(JpegReader, DeclaredSizeIsCheckedAgainstTheFileFirst) {
  if (!WatchAllocations()) GTEST_SKIP() << "allocations are watched in AddressSanitizer builds";
  using testing_support::JpegCoding;
  const std::vector<uint8_t> grey(16 * 8, 0x80);
  const std::vector<uint8_t> flat(512 * 512 * 3, 0x60);
  TempDir dir;
  for (const JpegCoding coding :
       {JpegCoding::baseline, JpegCoding::optimized, JpegCoding::progressive}) {
    SCOPED_TRACE(int(coding));
    std::string bytes = testing_support::JpegFile(16, 8, 1, grey, 95, coding);
    // FF C0 starts a baseline frame header, used by the baseline and optimized codings;
    // progressive files use FF C2.
    size_t frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos) frame = bytes.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    // Height 4096, width 16384, big-endian after the length and the precision.
    bytes.replace(frame + 5, 4, std::string("\x10\x00\x40\x00", 4));
    // The reset comes just before the read, so building the bytes does not count.
    WatchAllocations();
    EXPECT_EQ(ImageLib::GetJPEGImage(dir.write("big.jpg", bytes)), nullptr);
    EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20);
    // A flat 512 by 512 picture at quality 50 codes each block in about the fewest bits a real
    // file uses, so it must pass the bound that the large header fails.
    EXPECT_NE(ImageLib::GetJPEGImage(
                  dir.write("flat.jpg", testing_support::JpegFile(512, 512, 3, flat, 50, coding))),
              nullptr);
  }
  EXPECT_EQ(
      ImageLib::GetJPEGImage(dir.write(
          "arith.jpg", testing_support::JpegFile(16, 8, 1, grey, 95, JpegCoding::arithmetic))),
      nullptr);
}

// ---- WebP and the writers

TEST(WebpReader, LosslessFileReadsBackExactly) {
  TempDir dir;
  auto image =
      ImageLib::GetWebPImage(dir.write("a.webp", testing_support::WebpFile(3, 2, kSmall.data())));
  ASSERT_NE(image, nullptr);
  std::vector<uint32_t> want = kSmall;
  want[2] = 0;  // an invisible pixel's colour may be dropped by the encoder
  std::vector<uint32_t> got = ImageLibPixels(*image);
  // Only the alpha byte of the invisible pixel is compared, since its colour may differ.
  got[2] &= 0xFF000000;
  EXPECT_EQ(got, want);
  EXPECT_EQ(ImageLib::GetWebPImage(dir.write("b.webp", "RIFF\x10\0\0\0WEBPVP8 ")), nullptr);
}

// A lossy frame's header that declares far more macroblocks than the file could code is
// refused before the picture is allocated; a picture of one colour, the least a real file
// takes a macroblock, still reads.
TEST(WebpReader, DeclaredSizeIsCheckedAgainstTheFileFirst) {
  if (!WatchAllocations()) GTEST_SKIP() << "allocations are watched in AddressSanitizer builds";
  const std::vector<uint32_t> small(16 * 16, 0xFF336699);
  std::string bytes = testing_support::WebpFileLossy(16, 16, small.data(), 80);
  // Bytes 12 to 15 hold the first chunk's tag; "VP8 " with a space marks a lossy frame.
  ASSERT_EQ(bytes.compare(12, 4, "VP8 "), 0);
  TempDir dir;
  EXPECT_NE(ImageLib::GetWebPImage(dir.write("small.webp", bytes)), nullptr);
  // The frame's width and height (14 bits each, little-endian) follow its tag and start code.
  bytes.replace(26, 4, std::string("\xFF\x3F\x00\x10", 4));
  // The reset comes just before the read, after the file was built and written.
  WatchAllocations();
  EXPECT_EQ(ImageLib::GetWebPImage(dir.write("big.webp", bytes)), nullptr);
  EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20);
  const std::vector<uint32_t> flat(1024 * 1024, 0xFF336699);
  const std::string flatBytes = testing_support::WebpFileLossy(1024, 1024, flat.data(), 50);
  auto image = ImageLib::GetWebPImage(dir.write("flat.webp", flatBytes));
  // The file's size is printed if the flat picture is refused, showing how close it came to the
  // bound.
  ASSERT_NE(image, nullptr) << flatBytes.size() << " bytes";
  EXPECT_EQ(image->mWidth, 1024);
}

std::unique_ptr<ImageLib::Image> ImageLibMakeImage(int width, int height,
                                                   const std::vector<uint32_t>& pixels) {
  auto image = std::make_unique<ImageLib::Image>();
  image->Create(width, height);
  // The copy assumes mBits, as set up by Create, has room for all of pixels.
  std::copy(pixels.begin(), pixels.end(), image->mBits.get());
  return image;
}

TEST(ImageWriters, PngRoundTripsExactlyJpegWithinTolerance) {
  TempDir dir;
  std::vector<uint32_t> gradient;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      gradient.push_back(uint32_t(x * 16) << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 |
                         99);
  const auto made = ImageLibMakeImage(16, 16, gradient);
  const ImageLib::Image& image = *made;

  ASSERT_TRUE(ImageLib::WritePNGImage(dir.file("out.png"), image));
  auto back = ImageLib::GetPNGImage(dir.file("out.png"));
  ASSERT_NE(back, nullptr);
  // PNG keeps every word, alpha included.
  EXPECT_EQ(ImageLibPixels(*back), gradient);

  ASSERT_TRUE(ImageLib::WriteJPEGImage(dir.file("out.jpg"), image, 95));
  back = ImageLib::GetJPEGImage(dir.file("out.jpg"));
  ASSERT_NE(back, nullptr);
  for (size_t i = 0; i < gradient.size(); ++i) {
    // JPEG has no alpha, so it comes back as FF, and each colour byte must be within 8 of the
    // input.
    EXPECT_EQ(back->mBits[i] >> 24, 0xFFu);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((back->mBits[i] >> shift) & 0xFF), int((gradient[i] >> shift) & 0xFF), 8)
          << i;
  }
}

TEST(ImageWriters, FailureLeavesNoFile) {
  TempDir dir;
  // Wider than either format allows: the libraries refuse it after the file was created.
  ImageLib::Image wide;
  wide.mWidth = 1000001;
  wide.mHeight = 1;
  // mBits is set by hand, so no Create call stands between the width and the writers.
  wide.mBits = std::make_unique<uint32_t[]>(size_t(wide.mWidth));
  EXPECT_FALSE(ImageLib::WritePNGImage(dir.file("wide.png"), wide));
  EXPECT_FALSE(ImageLib::WriteJPEGImage(dir.file("wide.jpg"), wide, 80));
  EXPECT_FALSE(std::filesystem::exists(dir.file("wide.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("wide.jpg")));
  // The folder "none" does not exist, so the file cannot be created.
  EXPECT_FALSE(ImageLib::WritePNGImage(dir.file("none/x.png"), *ImageLibMakeImage(1, 1, {0})));
  // An Image with no pixels is refused.
  EXPECT_FALSE(ImageLib::WritePNGImage(dir.file("empty.png"), ImageLib::Image()));
}

// ---- The entry point

class GetImageTest : public ::testing::Test {
 protected:
  // Returns the written file's path.
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir.write(name, bytes);
  }
  // A 3 by 2 TGA of one colour; each file in these tests has its own first pixel, so the result
  // shows which file was read.
  std::string Solid(uint32_t argb) {
    const std::vector<uint32_t> pixels(6, argb);
    return testing_support::TgaFile(3, 2, pixels.data());
  }
  std::string Path(const std::string& name) { return dir.file(name); }

  TempDir dir;
};

TEST_F(GetImageTest, ExtensionPicksTheReaderAndNoneTriesEveryFormatInOrder) {
  Write("a.tga", Solid(0xFF000001));
  Write("a.jpg", testing_support::JpegFile(3, 2, 1, std::vector<uint8_t>(6, 0), 90));
  Write("b.png", testing_support::PngFileArgb(3, 2, std::vector<uint32_t>(6, 0xFF000004).data()));
  Write("b.WEBP", testing_support::WebpFile(3, 2, std::vector<uint32_t>(6, 0xFF000005).data()));
  Write("c.wep", testing_support::WebpFile(3, 2, std::vector<uint32_t>(6, 0xFF000006).data()));
  Write("d.tga", testing_support::PngFileArgb(3, 2, kSmall.data()));  // a PNG under a TGA name

  // "a" gets the TGA although a.jpg exists, so TGA is tried before JPEG; an upper-case extension
  // still reaches the file; "d.tga" holds a PNG and fails, so the extension alone picks the
  // reader.
  struct Case {
    const char* name;
    uint32_t first;  // 0: no image
  } cases[] = {
      {"a", 0xFF000001},     {"a.TGA", 0xFF000001}, {"b", 0xFF000004},
      {"b.PNG", 0xFF000004}, {"c", 0xFF000006},     {"c.wep", 0xFF000006},
      {"a.bmp", 0},          {"d.tga", 0},          {"missing.png", 0},
  };
  for (const Case& c : cases) {
    auto image = ImageLib::GetImage(Path(c.name), false);
    if (c.first == 0) {
      EXPECT_EQ(image, nullptr) << c.name;
    } else {
      ASSERT_NE(image, nullptr) << c.name;
      EXPECT_EQ(image->mBits[0], c.first) << c.name;
    }
  }
  // ".webp" is tried before ".wep", with the file system's letter case.
  std::filesystem::rename(Path("b.WEBP"), Path("b.webp"));
  // With b.png broken, "b" moves past PNG, and the value 5 shows that b.webp was the next file
  // read.
  Write("b.png", "broken");
  auto image = ImageLib::GetImage(Path("b"), false);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mBits[0], 0xFF000005u);
}

TEST_F(GetImageTest, AlphaImagesAreFoundBesideTheColourImage) {
  Write("images/ball.png",
        testing_support::PngFileArgb(3, 2, std::vector<uint32_t>(6, 0xFF336699).data()));
  // First "_ball.png", then "ball_" with every extension.
  Write("images/ball_.tga", Solid(0xFF000011));
  // The pixels of ball_.tga hold 0x11 in the low byte, which becomes the alpha of ball.png's
  // colour 0x336699.
  auto image = ImageLib::GetImage(Path("images/ball.png"), true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mBits[0], 0x11336699u);

  Write("images/_ball.png",
        testing_support::PngFileArgb(3, 2, std::vector<uint32_t>(6, 0xFF000022).data()));
  // Once _ball.png exists it takes precedence: alpha 0x22, checked here on the last pixel.
  image = ImageLib::GetImage(Path("images/ball.png"), true);
  EXPECT_EQ(image->mBits[5], 0x22336699u);

  // Without lookForAlpha the colour image is left alone.
  EXPECT_EQ(ImageLib::GetImage(Path("images/ball.png"), false)->mBits[0], 0xFF336699u);
}

TEST_F(GetImageTest, AlphaImageOfAnotherSizeIsIgnored) {
  Write("x.tga", Solid(0xFF445566));
  const std::vector<uint32_t> one(1, 0xFF000000);
  Write("_x.tga", testing_support::TgaFile(1, 1, one.data()));
  // A 1 by 1 alpha image does not match 3 by 2, so the colour image keeps its alpha FF.
  EXPECT_EQ(ImageLib::GetImage(Path("x.tga"), true)->mBits[0], 0xFF445566u);
}

TEST_F(GetImageTest, AlphaImageAloneGivesTheAlphaColour) {
  Write("glow_.tga", Solid(0xFF0000AB));
  // With no glow.tga, the alpha image alone gives alpha 0xAB and the colour gAlphaColor, 0xFFFFFF
  // by default.
  auto image = ImageLib::GetImage(Path("glow.tga"), true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mBits[0], 0xABFFFFFFu);

  ImageLib::gAlphaColor = 0x102030;
  // "glow" without an extension also finds glow_.tga.
  image = ImageLib::GetImage(Path("glow"), true);
  // The global is restored before the assertions, so a failing ASSERT cannot leave it changed for
  // later tests.
  ImageLib::gAlphaColor = 0xFFFFFF;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mBits[0], 0xAB102030u);
}

}  // namespace
