/*
 * Builds image files in memory for decoder tests, each returned as a byte string. TGA and GIF are
 * written field by field: GifFile lays out the container and GifImageData the pixel codes. PNG,
 * JPEG and WebP go through libpng, libjpeg and libwebp, with PngFile driving libpng through
 * EncodePng.
 */
#include "support/lark/ImageFiles.h"

#include <png.h>
#include <webp/encode.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace testing_support {

namespace {

// Little-endian: low byte first.
void Put16(std::string& out, int value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

}  // namespace

// Writes the fields in header order. A non-zero colour-map type declares two 24-bit entries from
// index 0. Both origins are written as 0.
std::string TgaHeader(int idLength, int colorMapType, int imageType, int width, int height,
                      int depth, int descriptor) {
  std::string out;
  out += char(idLength);
  out += char(colorMapType);
  out += char(imageType);
  Put16(out, 0);  // first colour-map index
  Put16(out, colorMapType != 0 ? 2 : 0);
  out += char(colorMapType != 0 ? 24 : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out += char(depth);
  out += char(descriptor);
  return out;
}

// Rows are written from the last to the first. Pixels are copied as they lie in memory, which on a
// little-endian machine is B, G, R, A per pixel.
std::string TgaFile(int width, int height, const uint32_t* argb) {
  std::string out = TgaHeader(0, 0, 2, width, height, 32, 8);
  for (int y = height - 1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(argb + size_t(y) * size_t(width)), size_t(width) * 4);
  return out;
}

// Every code has the fixed width minCodeSize + 1 because a clear code precedes each run, so the
// width never has to grow. Codes are packed from the low bit up. With minCodeSize 2 there is clear
// 4, 3-bit codes and run 2, so indices 0 1 2 3 give codes 4 0 1 4 2 3 5.
std::string GifImageData(const std::vector<uint8_t>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int codeSize = minCodeSize + 1;
  std::string codes;
  uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= uint32_t(code) << count;
    count += codeSize;
    while (count >= 8) {
      codes += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  // After a clear, the n-th code adds table entry clear + n; the code size grows when that
  // reaches 2 * clear, so at most clear - 2 codes follow each clear.
  const int run = clear - 2 > 0 ? clear - 2 : 1;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % size_t(run) == 0) emit(clear);
    emit(indices[i]);
  }
  emit(clear + 1);
  // Flushes the last partial byte, its unused high bits zero.
  if (count > 0) codes += char(bits & 0xFF);

  // The data starts with the minimum code size, then sub-blocks of at most 255 bytes, each led by
  // its length, ending with an empty block.
  std::string out(1, char(minCodeSize));
  for (size_t i = 0; i < codes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - i);
    out += char(n);
    out.append(codes, i, n);
  }
  out += '\0';
  return out;
}

// tableBits is the smallest value whose 2 << tableBits entries cover the palette, at most 7. For
// example, five colours give 2 and an 8-entry table padded with black. Colours are read as
// 0xRRGGBB, and an empty palette writes no table.
std::string GifFile(const GifSpec& spec) {
  int tableBits = 0;
  while ((2 << tableBits) < int(spec.palette.size()) && tableBits < 7) ++tableBits;
  std::string table;
  for (int i = 0; i < (2 << tableBits); ++i) {
    const uint32_t c = size_t(i) < spec.palette.size() ? spec.palette[size_t(i)] : 0;
    table += char(c >> 16);
    table += char(c >> 8);
    table += char(c);
  }
  const bool hasTable = !spec.palette.empty();
  std::string out = "GIF89a";
  Put16(out, spec.width);
  Put16(out, spec.height);
  out += char(hasTable && !spec.localTable ? 0x80 | tableBits : 0);
  out += '\0';
  out += '\0';
  if (hasTable && !spec.localTable) out += table;
  if (spec.transparent >= 0) {
    out += "\x21\xF9\x04\x01";
    Put16(out, 0);
    out += char(spec.transparent);
    out += '\0';
  }
  out += ',';
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, spec.width);
  Put16(out, spec.height);
  out += char((hasTable && spec.localTable ? 0x80 | tableBits : 0) | (spec.interlaced ? 0x40 : 0));
  if (hasTable && spec.localTable) out += table;
  out += GifImageData(spec.indices, spec.minCodeSize);
  out += ';';
  return out;
}

namespace {

void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void PngFlush(png_structp) {}

// The library's errors jump back here; nothing in this frame has a destructor.
bool EncodePng(png_structp png, png_infop info, const PngSpec* spec, std::string* out,
               png_color* palette, int paletteSize) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, PngAppend, PngFlush);
  png_set_IHDR(png, info, png_uint_32(spec->width), png_uint_32(spec->height), spec->bitDepth,
               spec->colorType, spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) png_set_PLTE(png, info, palette, paletteSize);
  if (!spec->transparency.empty())
    png_set_tRNS(png, info, spec->transparency.data(), int(spec->transparency.size()), nullptr);
  png_write_info(png, info);
  // The pass count is 7 for Adam7 and 1 otherwise, and each pass takes every row again. rowBytes
  // requires rows to hold height equal rows.
  const int passes = png_set_interlace_handling(png);
  const size_t rowBytes = spec->rows.size() / size_t(spec->height);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < spec->height; ++y)
      png_write_row(png, spec->rows.data() + size_t(y) * rowBytes);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// The write structures are destroyed whether or not encoding succeeded. A failure yields an empty
// string.
std::string PngFile(const PngSpec& spec) {
  std::string out;
  std::vector<png_color> palette;
  for (uint32_t c : spec.palette)
    palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = EncodePng(png, info, &spec, &out, palette.data(), int(palette.size()));
  png_destroy_write_struct(&png, &info);
  return ok ? out : std::string();
}

// Reorders each 0xAARRGGBB pixel into R, G, B, A bytes, row after row.
std::string PngFileArgb(int width, int height, const uint32_t* argb) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    spec.rows.push_back(uint8_t(argb[i] >> 16));
    spec.rows.push_back(uint8_t(argb[i] >> 8));
    spec.rows.push_back(uint8_t(argb[i]));
    spec.rows.push_back(uint8_t(argb[i] >> 24));
  }
  return PngFile(spec);
}

// The colour space follows the component count: 1 grey, 3 RGB, anything else CMYK. Quality is
// forced to baseline tables; coding then picks progressive scans, optimised Huffman tables or
// arithmetic coding. jpeg_mem_dest allocates the output, which is copied out and then freed.
std::string JpegFile(int width, int height, int components, const std::vector<uint8_t>& samples,
                     int quality, JpegCoding coding) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (coding == JpegCoding::progressive) jpeg_simple_progression(&info);
  if (coding == JpegCoding::optimized) info.optimize_coding = TRUE;
  if (coding == JpegCoding::arithmetic) info.arith_code = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  // Feeds one row per call, copied from samples at next_scanline * width * components.
  while (info.next_scanline < info.image_height) {
    const size_t stride = size_t(width) * size_t(components);
    row.assign(samples.begin() + long(info.next_scanline * stride),
               samples.begin() + long((info.next_scanline + 1) * stride));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// On a little-endian machine, each ARGB pixel lies in memory as B, G, R, A, the order the BGRA
// encoder reads. The stride is width * 4.
std::string WebpFile(int width, int height, const uint32_t* argb) {
  uint8_t* data = nullptr;
  const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(argb), width, height,
                                             width * 4, &data);
  std::string out(reinterpret_cast<char*>(data), size);
  WebPFree(data);
  return out;
}

std::string WebpFileLossy(int width, int height, const uint32_t* argb, float quality) {
  uint8_t* data = nullptr;
  const size_t size = WebPEncodeBGRA(reinterpret_cast<const uint8_t*>(argb), width, height,
                                     width * 4, quality, &data);
  std::string out(reinterpret_cast<char*>(data), size);
  WebPFree(data);
  return out;
}

}  // namespace testing_support
