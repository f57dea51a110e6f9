#pragma once
// Image files: TGA, JPEG, GIF, PNG and WebP decoded into 32-bit ARGB pixels, and PNG and JPEG
// written from them. Every reader goes through the archive-aware file functions, so an image is
// found in the packed archive first and on the disk otherwise; the writers write to the disk.
//
// One size limit serves every reader and is checked before any pixel memory is allocated: at
// most kMaxSide pixels a side and kMaxPixels pixels in all. Nor does a reader allocate a picture
// larger than the file's bytes could fill (by the least bytes its format codes a pixel or a
// block in); JPEG's arithmetic coding, which has no such bound, is not read. A file that is
// damaged, truncated, larger than the limit or of a kind a reader does not handle gives null,
// never a half-read picture.
#include <cstdint>
#include <memory>
#include <string>

namespace ImageLib {

inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t(1) << 26;

// True when an image of that size may be made: both sides at least 1 and within the limit.
bool SizeAllowed(int64_t width, int64_t height);

// A decoded image: rows from the top, each pixel 0xAARRGGBB (bytes B, G, R, A in memory).
class Image {
 public:
  Image() = default;
  virtual ~Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Zero-filled pixels of the size; false (and nothing allocated) beyond the size limit.
  bool Create(int width, int height);
  uint32_t* Row(int y) { return mBits.get() + size_t(y) * size_t(mWidth); }

  int mWidth = 0;
  int mHeight = 0;
  std::unique_ptr<uint32_t[]> mBits;
};

// The colour given to the pixels of an alpha image that stands without a colour image
// (0xFFFFFF, white, unless a loader sets it around one load).
extern uint32_t gAlphaColor;
// Whether GetImage looks for separate alpha images; on from the start.
extern bool gAutoLoadAlpha;

// The one entry point for reading. The extension picks the reader (".tga", ".jpg", ".gif",
// ".png", ".webp", ".wep", any letter case); a name without one tries each in that order with
// the same base name. With lookForAlpha, an alpha image beside the file ("dir/_name.ext", else
// "dir/name_" with every extension) gives the colour image its alpha from its blue channel.
std::unique_ptr<Image> GetImage(const std::string& name, bool lookForAlpha);

// The readers, each for one file.
std::unique_ptr<Image> GetTGAImage(const std::string& name);
std::unique_ptr<Image> GetJPEGImage(const std::string& name);
std::unique_ptr<Image> GetGIFImage(const std::string& name);
std::unique_ptr<Image> GetPNGImage(const std::string& name);
std::unique_ptr<Image> GetWebPImage(const std::string& name);

// The writers: 8-bit RGBA PNG, and baseline RGB JPEG of quality 0 to 100 (alpha dropped). False
// when writing failed, and then no file is left behind.
bool WritePNGImage(const std::string& name, const Image& image);
bool WriteJPEGImage(const std::string& name, const Image& image, int quality);

}  // namespace ImageLib
