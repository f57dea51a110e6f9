#include "lark/resources/ImageLib.h"

#include <png.h>
#include <webp/decode.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// The JPEG library's header needs the C library's FILE first.
#include <jerror.h>
#include <jpeglib.h>

#include "lark/data/PakFile.h"

namespace ImageLib {

uint32_t gAlphaColor = 0xFFFFFF;
bool gAutoLoadAlpha = true;

bool SizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

bool Image::Create(int width, int height) {
  if (!SizeAllowed(width, height)) return false;
  mBits = std::make_unique<uint32_t[]>(size_t(width) * size_t(height));
  mWidth = width;
  mHeight = height;
  return true;
}

namespace {

// An archive-aware file closed when the reader leaves.
class OpenFile {
 public:
  explicit OpenFile(const std::string& name) : mFile(PakFileOpen(name.c_str(), "rb")) {}
  ~OpenFile() {
    if (mFile != nullptr) PakFileClose(mFile);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ArchiveFile* Get() const { return mFile; }

 private:
  ArchiveFile* mFile;
};

unsigned Le16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// The bytes from the file's position to its end, the position kept; -1 when unknown.
int64_t BytesLeft(ArchiveFile* file) {
  const int32_t here = PakFileTell(file);
  if (here < 0 || PakFileSeek(file, 0, 2) != 0) return -1;
  const int32_t end = PakFileTell(file);
  if (end < here || PakFileSeek(file, here, 0) != 0) return -1;
  return int64_t(end) - here;
}

// ---- TGA: uncompressed 32-bit true colour, rows from the bottom.

}  // namespace

std::unique_ptr<Image> GetTGAImage(const std::string& name) {
  OpenFile file(name);
  if (file.Get() == nullptr) return nullptr;
  uint8_t header[18];
  if (PakFileRead(header, 1, sizeof header, file.Get()) != sizeof header) return nullptr;
  const unsigned idLength = header[0], colorMapType = header[1], imageType = header[2];
  const unsigned width = Le16(header + 12), height = Le16(header + 14);
  const unsigned depth = header[16], descriptor = header[17];
  // Only what the row copy below reads right: no ID field, no colour map, true colour, 32 bits,
  // rows stored from the bottom.
  if (idLength != 0 || colorMapType != 0 || imageType != 2 || depth != 32) return nullptr;
  if ((descriptor & 0x20) != 0) return nullptr;
  // The pixels must be in the file before any memory is taken for them.
  if (BytesLeft(file.Get()) < int64_t(width) * height * 4) return nullptr;
  auto image = std::make_unique<Image>();
  if (!image->Create(int(width), int(height))) return nullptr;
  for (int y = image->mHeight - 1; y >= 0; --y)
    if (PakFileRead(image->Row(y), 4, width, file.Get()) != width) return nullptr;
  return image;
}

// ---- GIF: the first image of the file, LZW-decoded into palette colours.

namespace {

class GifReader {
 public:
  GifReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  std::unique_ptr<Image> Read();

 private:
  static constexpr int kMaxCodes = 4096;

  int Byte() { return mPos < mSize ? mData[mPos++] : -1; }
  bool Bytes(size_t count, const uint8_t** out) {
    if (mSize - mPos < count) return false;
    *out = mData + mPos;
    mPos += count;
    return true;
  }
  // One sub-block: its length (0 ends a list, -1 at the end of the file) and its bytes.
  int DataBlock(const uint8_t** out) {
    const int length = Byte();
    if (length <= 0) return length;
    return Bytes(size_t(length), out) ? length : -1;
  }
  bool ReadColorTable(int count, uint32_t* palette) {
    const uint8_t* rgb = nullptr;
    if (!Bytes(size_t(count) * 3, &rgb)) return false;
    for (int i = 0; i < count; ++i)
      palette[i] =
          0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
  }
  bool Decode(Image& image, bool interlaced, const uint32_t* palette, int transparent);

  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

std::unique_ptr<Image> GifReader::Read() {
  const uint8_t* p = nullptr;
  if (!Bytes(6, &p) || (std::memcmp(p, "GIF87", 5) != 0 && std::memcmp(p, "GIF89", 5) != 0))
    return nullptr;
  if (!Bytes(7, &p)) return nullptr;
  // Indices without a colour, and every index when there is no table, are opaque black.
  uint32_t globalPalette[256];
  std::fill(globalPalette, globalPalette + 256, 0xFF000000u);
  if ((p[4] & 0x80) != 0 && !ReadColorTable(2 << (p[4] & 7), globalPalette)) return nullptr;

  int transparent = -1;
  for (;;) {
    const int introducer = Byte();
    if (introducer < 0 || introducer == ';') return nullptr;
    if (introducer == ',') break;
    if (introducer != '!') continue;
    const int label = Byte();
    if (label < 0) return nullptr;
    const uint8_t* block = nullptr;
    const uint8_t* last = nullptr;
    int lastLength = 0;
    for (int length; (length = DataBlock(&block)) != 0;) {
      if (length < 0) return nullptr;
      last = block;
      lastLength = length;
    }
    if (label == 0xF9 && last != nullptr && lastLength >= 4 && (last[0] & 1) != 0)
      transparent = last[3];
  }

  if (!Bytes(9, &p)) return nullptr;
  const unsigned width = Le16(p + 4), height = Le16(p + 6);
  const unsigned packed = p[8];
  // The n-th code after a clear stands for at most n pixels (and never more than the table's
  // longest string), and every code takes at least one bit: a picture larger than the rest of
  // the file could ever fill is refused before its pixels are allocated.
  const int64_t codes = int64_t(mSize - mPos) * 8;
  const int64_t kLongest = kMaxCodes + 1;
  const int64_t mostPixels = codes <= kLongest
                                 ? codes * (codes + 1) / 2
                                 : kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
  if (int64_t(width) * int64_t(height) > mostPixels) return nullptr;
  auto image = std::make_unique<Image>();
  if (!image->Create(int(width), int(height))) return nullptr;
  uint32_t palette[256];
  std::memcpy(palette, globalPalette, sizeof palette);
  if ((packed & 0x80) != 0) {
    std::fill(palette, palette + 256, 0xFF000000u);
    if (!ReadColorTable(2 << (packed & 7), palette)) return nullptr;
  }
  if (!Decode(*image, (packed & 0x40) != 0, palette, transparent)) return nullptr;
  return image;
}

// The row order: straight down, or the four interlace passes.
std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(size_t(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

bool GifReader::Decode(Image& image, bool interlaced, const uint32_t* palette, int transparent) {
  const int minCodeSize = Byte();
  if (minCodeSize < 0 || minCodeSize > 8) return false;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  int codeSize = minCodeSize + 1;
  int mask = (1 << codeSize) - 1;
  int nextFree = clearCode + 2;
  int previous = -1;
  int firstByte = 0;

  uint16_t prefix[kMaxCodes] = {};
  uint8_t suffix[kMaxCodes] = {};
  for (int i = 0; i < clearCode; ++i) suffix[i] = uint8_t(i);
  uint8_t stack[kMaxCodes + 1];
  int stackSize = 0;

  const uint8_t* block = nullptr;
  int blockLength = 0, blockPos = 0;
  uint32_t bits = 0;
  int bitCount = 0;

  const std::vector<int> rows = GifRowOrder(image.mHeight, interlaced);
  for (int row : rows) {
    uint32_t* out = image.Row(row);
    for (int x = 0; x < image.mWidth; ++x) {
      while (stackSize == 0) {
        while (bitCount < codeSize) {
          if (blockPos == blockLength) {
            blockLength = DataBlock(&block);
            blockPos = 0;
            if (blockLength < 1) return true;  // the data ended: the rest stays transparent
          }
          bits |= uint32_t(block[blockPos++]) << bitCount;
          bitCount += 8;
        }
        int code = int(bits & uint32_t(mask));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code > nextFree || code == endCode) return true;
        if (code == clearCode) {
          codeSize = minCodeSize + 1;
          mask = (1 << codeSize) - 1;
          nextFree = clearCode + 2;
          previous = -1;
          continue;
        }
        if (previous < 0) {
          if (code >= clearCode) return true;  // a table code before any entry exists
          stack[stackSize++] = suffix[code];
          firstByte = code;
          previous = code;
          continue;
        }
        const int incoming = code;
        if (code == nextFree) {
          stack[stackSize++] = uint8_t(firstByte);
          code = previous;
        }
        while (code >= clearCode) {
          if (stackSize >= kMaxCodes) return true;
          stack[stackSize++] = suffix[code];
          code = prefix[code];
        }
        firstByte = suffix[code];
        stack[stackSize++] = uint8_t(firstByte);
        // A full table is kept as it is until the next clear code.
        if (nextFree < kMaxCodes) {
          prefix[nextFree] = uint16_t(previous);
          suffix[nextFree] = uint8_t(firstByte);
          ++nextFree;
          if ((nextFree & mask) == 0 && nextFree < kMaxCodes) {
            ++codeSize;
            mask = mask * 2 + 1;
          }
        }
        previous = incoming;
      }
      const int index = stack[--stackSize];
      out[x] = index == transparent ? 0 : palette[index];
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Image> GetGIFImage(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!PakFileReadAll(name.c_str(), bytes)) return nullptr;
  return GifReader(bytes.data(), bytes.size()).Read();
}

// ---- PNG and JPEG through their libraries. Their errors jump back into the decode functions
// below, whose frames and whose callees' frames hold no object with a destructor.

namespace {

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<ArchiveFile*>(png_get_io_ptr(png));
  if (PakFileRead(data, 1, length, file) != length) png_error(png, "Read Error");
}

// Deflate stores at most 1032 bytes in one, each byte at most eight 1-bit pixels.
constexpr int64_t kMostPngPixelsPerByte = 1032 * 8;

bool DecodePng(png_structp png, png_infop info, Image* image, int64_t fileSize) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!SizeAllowed(width, height)) return false;
  // A picture the file's bytes could never fill is refused before its pixels are allocated.
  if (int64_t(width) * int64_t(height) > fileSize * kMostPngPixelsPerByte) return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
  if (!image->Create(int(width), int(height))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < image->mHeight; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(image->Row(y)), nullptr);
  png_read_end(png, nullptr);
  return true;
}

bool EncodePng(png_structp png, png_infop info, const Image* image, std::FILE* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out);
  png_color_8 significant{};
  significant.red = significant.green = significant.blue = significant.alpha = 8;
  png_set_sBIT(png, info, &significant);
  png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < image->mHeight; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(image->mBits.get() +
                                                         size_t(y) * size_t(image->mWidth)));
  png_write_end(png, nullptr);
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Messages are not printed: a failed file gives null.
void JpegOutputMessage(j_common_ptr) {}

// A warning that the data ended before the image did (the decoder would fill the rest with
// grey) fails the file like an error; other warnings are let through.
void JpegEmitMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF)) info->err->error_exit(info);
  if (level < 0) ++info->err->num_warnings;
}

void InitJpegError(JpegError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegOutputMessage;
  error.manager.emit_message = JpegEmitMessage;
}

// The decompressor's data source over an open archive-aware file.
struct PakSourceManager {
  jpeg_source_mgr manager;
  ArchiveFile* file;
  bool startOfFile;
  JOCTET buffer[4096];
};

PakSourceManager* SourceOf(j_decompress_ptr info) {
  return reinterpret_cast<PakSourceManager*>(info->src);
}

void JpegFail(j_decompress_ptr info, int code) {
  info->err->msg_code = code;
  info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

void PakSourceInit(j_decompress_ptr info) { SourceOf(info)->startOfFile = true; }

boolean PakSourceFill(j_decompress_ptr info) {
  PakSourceManager* source = SourceOf(info);
  const size_t count = PakFileRead(source->buffer, 1, sizeof source->buffer, source->file);
  // A file that ends before its image does is an error, not a picture with a grey rest.
  if (count == 0) JpegFail(info, source->startOfFile ? JERR_INPUT_EMPTY : JERR_INPUT_EOF);
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = count;
  source->startOfFile = false;
  return TRUE;
}

void PakSourceSkip(j_decompress_ptr info, long count) {
  PakSourceManager* source = SourceOf(info);
  while (count > long(source->manager.bytes_in_buffer)) {
    count -= long(source->manager.bytes_in_buffer);
    PakSourceFill(info);
  }
  if (count > 0) {
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= size_t(count);
  }
}

void PakSourceTerm(j_decompress_ptr) {}

// Every block of a scan's components takes at least one bit of Huffman-coded data (each code
// has a bit at least, and a scan whose data runs out fails), so the blocks of the first scan
// bound the picture a file of that size can hold. Arithmetic-coded scans have no such bound and
// read past the end of their data without a warning, so a cut file would pass for a whole one:
// they are refused.
bool JpegFileCanHold(const jpeg_decompress_struct* info, int64_t fileBytes) {
  if (info->arith_code) return false;
  int64_t blocks = 0;
  for (int i = 0; i < info->comps_in_scan; ++i)
    blocks += int64_t(info->cur_comp_info[i]->width_in_blocks) *
              int64_t(info->cur_comp_info[i]->height_in_blocks);
  return blocks <= fileBytes * 8;
}

bool DecodeJpeg(jpeg_decompress_struct* info, JpegError* error, PakSourceManager* source,
                Image* image, int64_t fileBytes) {
  if (setjmp(error->jump)) return false;
  jpeg_create_decompress(info);
  info->src = &source->manager;
  jpeg_read_header(info, TRUE);
  // Grey stays grey; colour comes out as B, G, R and an opaque A, the bytes of an ARGB word.
  switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr:
    case JCS_RGB: info->out_color_space = JCS_EXT_BGRA; break;
    default: return false;  // CMYK and the like
  }
  if (!SizeAllowed(info->image_width, info->image_height)) return false;
  // Before the decoder's buffers and the picture are allocated.
  if (!JpegFileCanHold(info, fileBytes)) return false;
  jpeg_start_decompress(info);
  const int components = info->output_components;
  if ((components != 1 && components != 4) ||
      !image->Create(int(info->output_width), int(info->output_height)))
    return false;
  JSAMPARRAY grey = info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                            info->output_width, 1);
  while (info->output_scanline < info->output_height) {
    uint32_t* out = image->Row(int(info->output_scanline));
    if (components == 4) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
      jpeg_read_scanlines(info, &row, 1);
      continue;
    }
    jpeg_read_scanlines(info, grey, 1);
    for (int x = 0; x < image->mWidth; ++x) out[x] = 0xFF000000u | uint32_t(grey[0][x]) * 0x010101u;
  }
  jpeg_finish_decompress(info);
  return true;
}

bool EncodeJpeg(jpeg_compress_struct* info, JpegError* error, const Image* image, int quality,
                std::FILE* out, JSAMPLE* row) {
  if (setjmp(error->jump)) return false;
  jpeg_create_compress(info);
  jpeg_stdio_dest(info, out);
  info->image_width = JDIMENSION(image->mWidth);
  info->image_height = JDIMENSION(image->mHeight);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    const uint32_t* in = image->mBits.get() + size_t(info->next_scanline) * size_t(image->mWidth);
    for (int x = 0; x < image->mWidth; ++x) {
      row[3 * x] = JSAMPLE(in[x] >> 16);
      row[3 * x + 1] = JSAMPLE(in[x] >> 8);
      row[3 * x + 2] = JSAMPLE(in[x]);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(info, rows, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

// Closes a written file; a writer that failed removes what it wrote.
bool FinishWrite(std::FILE* out, const std::string& name, bool written) {
  const bool closed = std::fclose(out) == 0;
  if (written && closed) return true;
  std::remove(name.c_str());
  return false;
}

}  // namespace

std::unique_ptr<Image> GetPNGImage(const std::string& name) {
  OpenFile file(name);
  if (file.Get() == nullptr || PakFileSeek(file.Get(), 0, 2) != 0) return nullptr;
  const int64_t fileSize = PakFileTell(file.Get());
  if (fileSize < 0 || PakFileSeek(file.Get(), 0, 0) != 0) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  auto image = std::make_unique<Image>();
  bool decoded = false;
  if (info != nullptr) {
    png_set_read_fn(png, file.Get(), PngRead);
    decoded = DecodePng(png, info, image.get(), fileSize);
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return decoded ? std::move(image) : nullptr;
}

std::unique_ptr<Image> GetJPEGImage(const std::string& name) {
  OpenFile file(name);
  if (file.Get() == nullptr) return nullptr;
  const int64_t fileBytes = BytesLeft(file.Get());
  if (fileBytes < 0) return nullptr;
  jpeg_decompress_struct info{};
  JpegError error{};
  InitJpegError(error);
  info.err = &error.manager;
  PakSourceManager source{};
  source.file = file.Get();
  source.manager.init_source = PakSourceInit;
  source.manager.fill_input_buffer = PakSourceFill;
  source.manager.skip_input_data = PakSourceSkip;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = PakSourceTerm;
  auto image = std::make_unique<Image>();
  const bool decoded = DecodeJpeg(&info, &error, &source, image.get(), fileBytes);
  jpeg_destroy_decompress(&info);
  return decoded ? std::move(image) : nullptr;
}

namespace {

// A lossy frame codes the modes of each 16 x 16 macroblock in its first partition, which the
// file holds whole, and they take three bits at the least (their probabilities are fixed), so a
// file of n bytes holds at most 8n / 3 macroblocks; the bound allows for 4n and a little. A
// lossless picture has no such bound: a code of one symbol takes no bits, and a few bytes may
// fill the largest picture.
bool WebpFileCanHold(const WebPBitstreamFeatures& features, size_t fileBytes) {
  if (features.format != 1) return true;
  const int64_t macroblocks =
      int64_t((features.width + 15) / 16) * int64_t((features.height + 15) / 16);
  return macroblocks <= int64_t(fileBytes) * 4 + 64;
}

}  // namespace

std::unique_ptr<Image> GetWebPImage(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!PakFileReadAll(name.c_str(), bytes)) return nullptr;
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK ||
      !SizeAllowed(features.width, features.height) || !WebpFileCanHold(features, bytes.size()))
    return nullptr;
  // Decoded straight into the picture: the pixels are allocated once.
  auto image = std::make_unique<Image>();
  if (!image->Create(features.width, features.height)) return nullptr;
  const size_t rowBytes = size_t(features.width) * 4;
  if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), reinterpret_cast<uint8_t*>(image->mBits.get()),
                         rowBytes * size_t(features.height), int(rowBytes)) == nullptr)
    return nullptr;
  return image;
}

bool WritePNGImage(const std::string& name, const Image& image) {
  if (image.mBits == nullptr) return false;
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && EncodePng(png, info, &image, out);
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return FinishWrite(out, name, written);
}

bool WriteJPEGImage(const std::string& name, const Image& image, int quality) {
  if (image.mBits == nullptr) return false;
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info{};
  JpegError error{};
  InitJpegError(error);
  info.err = &error.manager;
  std::vector<JSAMPLE> row(size_t(image.mWidth) * 3);
  const bool written = EncodeJpeg(&info, &error, &image, quality, out, row.data());
  jpeg_destroy_compress(&info);
  return FinishWrite(out, name, written);
}

// ---- The entry point.

namespace {

using Reader = std::unique_ptr<Image> (*)(const std::string&);

struct ImageLibFormat {
  const char* extension;
  Reader reader;
};

constexpr ImageLibFormat kFormats[] = {
    {".tga", GetTGAImage}, {".jpg", GetJPEGImage},  {".gif", GetGIFImage},
    {".png", GetPNGImage}, {".webp", GetWebPImage}, {".wep", GetWebPImage},
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

std::unique_ptr<Image> GetImage(const std::string& name, bool lookForAlpha) {
  const size_t separator = name.find_last_of("\\/");
  const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot >= fileStart;
  const std::string base = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();

  std::unique_ptr<Image> image;
  for (const ImageLibFormat& format : kFormats) {
    if (hasExtension && !SameIgnoringCase(extension, format.extension)) continue;
    image = format.reader(base + format.extension);
    if (image != nullptr) break;
  }
  if (!lookForAlpha || !gAutoLoadAlpha) return image;

  std::unique_ptr<Image> alpha =
      GetImage(name.substr(0, fileStart) + "_" + name.substr(fileStart), false);
  if (alpha == nullptr) alpha = GetImage(base + "_", false);
  if (alpha == nullptr) return image;

  const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
  if (image == nullptr) {
    for (size_t i = 0; i < count; ++i)
      alpha->mBits[i] = (alpha->mBits[i] & 0xFF) << 24 | gAlphaColor;
    return alpha;
  }
  if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight)
    for (size_t i = 0; i < count; ++i)
      image->mBits[i] = (image->mBits[i] & 0x00FFFFFF) | (alpha->mBits[i] & 0xFF) << 24;
  return image;
}

}  // namespace ImageLib
