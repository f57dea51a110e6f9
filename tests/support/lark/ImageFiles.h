#pragma once
// Image files made in memory for the tests, the fuzz seeds and the benchmarks: TGA and GIF built
// byte by byte, PNG, JPEG and WebP through their libraries' encoders.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The 18-byte TGA header.
std::string TgaHeader(int idLength, int colorMapType, int imageType, int width, int height,
                      int depth, int descriptor);
// A 32-bit true-colour TGA of 0xAARRGGBB pixels given from the top row; rows stored bottom up.
std::string TgaFile(int width, int height, const uint32_t* argb);

struct GifSpec {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB; the table size is the next power of two
  bool localTable = false;        // the palette as the image's own table, no global one
  bool interlaced = false;
  int transparent = -1;  // a graphic control extension naming this index
  int minCodeSize = 8;
  std::vector<uint8_t> indices;  // in stream order (the interlace passes' row order)
};
// The LZW data: the minimum code size byte, the sub-blocks and their terminator. Codes stay
// one size: a clear code comes before the table would grow.
std::string GifImageData(const std::vector<uint8_t>& indices, int minCodeSize);
std::string GifFile(const GifSpec& spec);

struct PngSpec {
  int width = 0;
  int height = 0;
  int colorType = 6;  // the PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey-alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows;          // the packed rows as the file stores them, top first
  std::vector<uint32_t> palette;      // 0xRRGGBB
  std::vector<uint8_t> transparency;  // tRNS: alpha per palette entry
};
std::string PngFile(const PngSpec& spec);
// 8-bit RGBA from 0xAARRGGBB pixels.
std::string PngFileArgb(int width, int height, const uint32_t* argb);

// How the JPEG's scans are coded: one sequential scan with the standard Huffman tables, with
// tables made for the picture, the standard progression, or arithmetic coding.
enum class JpegCoding { baseline, optimized, progressive, arithmetic };
// components 1 (grey), 3 (RGB) or 4 (CMYK); samples interleaved, rows from the top.
std::string JpegFile(int width, int height, int components, const std::vector<uint8_t>& samples,
                     int quality, JpegCoding coding = JpegCoding::baseline);

// Lossless, so the pixels read back exactly.
std::string WebpFile(int width, int height, const uint32_t* argb);
// Lossy (a VP8 frame; with alpha, an extended file), quality 0 to 100.
std::string WebpFileLossy(int width, int height, const uint32_t* argb, float quality);

}  // namespace testing_support
