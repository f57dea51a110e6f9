/*
 * Splits a memory image into a grid of GPU textures and uploads its pixels into them.
 * ComputeLayout picks one main piece size from the shared limits and the image's texture flags,
 * plus smaller power-of-two sizes for the right column, bottom row and corner; pieces are stored
 * row-major, columns times rows. CreateTextures chooses a format, rebuilds that grid only when
 * size, format or flags change, and otherwise just re-uploads. GetPiece maps an image point back
 * to the piece texture holding it and that piece's UV range.
 */
#include "lark/graphics/TextureData.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lark/DrawStats.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/GpuDevice.h"

namespace gpu = platform::gpu;

namespace Lark {

// One process-wide TextureLimits, default-constructed on first call; layouts copy its values, so
// later changes only affect layouts computed afterwards.
TextureLimits& GetTextureLimits() {
  static TextureLimits limits;
  return limits;
}

// An unrecognized flag leaves format untouched, so callers must initialize it first;
// CreateD3DTexture starts it at 0.
void D3DFormatFromTextureFlag(int flag, int& format) {
  switch (flag) {
    case kTextureARGB8888: format = gpu::kA8R8G8B8; break;
    case kTextureARGB4444: format = gpu::kA4R4G4B4; break;
    case kTextureRGB565: format = gpu::kR5G6B5; break;
    case kTexturePalette8: format = 41; break;
    default: break;
  }
}

namespace {

bool TextureDataIsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Any n of 1 or less gives 1, so a zero-length side still yields a 1-texel piece.
int NextPowerOfTwo(int n) {
  int c = 1;
  while (c < n) c *= 2;
  return c;
}

}  // namespace

// A side of n texels becomes one power of two when that wastes at most 64 texels; otherwise
// pieces of the largest power of two below it whose remainder is under 64 texels or is itself a
// power of two.
int TexturePieceLength(int n) {
  // Built once on first call for every length below 2048; longer sides are capped at 2048 and
  // negative ones get 1.
  static const std::array<int, 2048> table = [] {
    std::array<int, 2048> t{};
    for (int i = 0; i < 2048; ++i) {
      int c = NextPowerOfTwo(i);
      if (c - i <= 64) {
        t[static_cast<size_t>(i)] = c;
        continue;
      }
      int d = c / 2;
      while (d > 1 && i % d > 63 && !TextureDataIsPowerOfTwo(i % d)) d /= 2;
      t[static_cast<size_t>(i)] = d;
    }
    return t;
  }();
  if (n < 0) return 1;
  if (n >= 2048) return 2048;
  return table[static_cast<size_t>(n)];
}

void GetTexturePieceSize(int& width, int& height, bool roundUp, bool fit, uint32_t flags) {
  const TextureLimits& limits = GetTextureLimits();
  // Flag bit 2 forces fixed 64x64 pieces, skipping fitting, the minimum sizes and the aspect
  // correction.
  if ((flags & 2) != 0) {
    width = height = 64;
    return;
  }
  if (fit) {
    auto side = [&](int n, int maximum) {
      if (n >= maximum) return maximum;
      // roundUp, used for edge pieces, or flag bit 1 forces a single power of two; otherwise
      // TexturePieceLength may choose a smaller piece that tiles the side.
      return roundUp || (flags & 1) != 0 ? NextPowerOfTwo(n) : TexturePieceLength(n);
    };
    width = side(width, limits.maxWidth);
    height = side(height, limits.maxHeight);
  }
  width = std::max(width, limits.minWidth);
  height = std::max(height, limits.minHeight);
  // The shorter side doubles until the ratio fits: with aspect 8, 512x32 becomes 512x64. An aspect
  // limit below 1 is treated as 1.
  const int64_t aspect = std::max(limits.maxAspectRatio, 1);
  if (width > 0 && height > 0) {
    while (aspect * height < width) height *= 2;
    while (aspect * width < height) width *= 2;
  }
}

namespace {

// Copies rows through a per-pixel conversion; palette images convert their palette entries.
template <typename Texel, typename Convert>
void CopyRows(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy, int length,
              bool extendRight, Convert convert) {
  // Rows are assumed tightly packed at the image width, so texel i of row r is read at (sy + r) *
  // width + sx + i.
  const int stride = image->GetWidth();
  // Only an image with both a color table and indices is read through its palette.
  const bool palette = image->mColorTable && image->mColorIndices;
  const uint32_t* bits = palette ? nullptr : image->GetBits();
  auto* row = static_cast<uint8_t*>(dest);
  for (int r = 0; r < rows; ++r, row += pitch) {
    auto* out = reinterpret_cast<Texel*>(row);
    const size_t start =
        static_cast<size_t>(sy + r) * static_cast<size_t>(stride) + static_cast<size_t>(sx);
    for (int i = 0; i < length; ++i) {
      size_t at = start + static_cast<size_t>(i);
      uint32_t argb = palette ? image->mColorTable[image->mColorIndices[at]] : bits[at];
      // The conversion also receives the index, which lets the 8-bit copy write the raw palette
      // index.
      out[i] = convert(argb, at);
    }
    // Writes one texel past length, repeating the last one; the caller must leave room, which
    // UploadImageTexture does by passing this only when cw < width.
    if (extendRight && length > 0) out[length] = out[length - 1];
  }
}

}  // namespace

void CopyImageToTexture32(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                          int length, bool extendRight) {
  CopyRows<uint32_t>(rows, dest, pitch, image, sx, sy, length, extendRight,
                     [](uint32_t argb, size_t) { return argb; });
}

void CopyImageToTexture4444(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                            int length, bool extendRight) {
  CopyRows<uint16_t>(rows, dest, pitch, image, sx, sy, length, extendRight,
                     [](uint32_t argb, size_t) { return ToTexel4444(argb); });
}

void CopyImageToTexture565(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                           int length, bool extendRight) {
  CopyRows<uint16_t>(rows, dest, pitch, image, sx, sy, length, extendRight,
                     [](uint32_t argb, size_t) { return ToTexel565(argb); });
}

void CopyImageToTexture8(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                         int length, bool extendRight) {
  // Without indices nothing is written and the locked texels keep whatever they held.
  if (!image->mColorIndices) return;  // only palette images have indices
  const uint8_t* indices = image->mColorIndices.get();
  CopyRows<uint8_t>(rows, dest, pitch, image, sx, sy, length, extendRight,
                    [indices](uint32_t, size_t at) { return indices[at]; });
}

// ---------------------------------------------------------------------------------------------

TextureData::~TextureData() { ReleasePieces(); }

// Releases every non-null texture, then empties the grid, so a later CreateTextures sees no pieces
// and rebuilds.
void TextureData::ReleasePieces() {
  for (TexturePiece& piece : mPieces) {
    if (piece.mTexture != nullptr) piece.mTexture->release();
  }
  mPieces.clear();
  mTextureBytes = 0;
}

void TextureData::ComputeLayout(MemoryImage* image) {
  const int w = image->GetWidth(), h = image->GetHeight();
  const uint32_t flags = image->mTextureFlags;
  mPieceWidth = w, mPieceHeight = h;
  GetTexturePieceSize(mPieceWidth, mPieceHeight, false, true, flags);
  // Example, assuming limits allow it: 700x200 gives 128x256 main pieces; the right column's 60
  // rounds up to 64 wide, and the bottom row's 200 (200 % 256) rounds up to 256 tall.
  int rw = w % mPieceWidth, rh = mPieceHeight;
  if (rw > 0) {
    GetTexturePieceSize(rw, rh, true, true, flags);
  } else {
    rw = mPieceWidth;
  }
  int bw = mPieceWidth, bh = h % mPieceHeight;
  if (bh > 0) {
    GetTexturePieceSize(bw, bh, true, true, flags);
  } else {
    bh = mPieceHeight;
  }
  // The corner combines the right column's width with the bottom row's height.
  int cw = rw, ch = bh;
  GetTexturePieceSize(cw, ch, true, true, flags);
  mColumns = (w + mPieceWidth - 1) / mPieceWidth;
  mRows = (h + mPieceHeight - 1) / mPieceHeight;
  mPieces.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows),
                 TexturePiece{nullptr, mPieceWidth, mPieceHeight});
  if (!mPieces.empty()) {
    for (int r = 0; r < mRows; ++r) {
      // The last row is written after the last column and the corner last, so the bottom-right
      // slot ends up with the corner size.
      mPieces[static_cast<size_t>(r * mColumns + mColumns - 1)] = TexturePiece{nullptr, rw, rh};
    }
    for (int c = 0; c < mColumns; ++c) {
      mPieces[static_cast<size_t>((mRows - 1) * mColumns + c)] = TexturePiece{nullptr, bw, bh};
    }
    mPieces.back() = TexturePiece{nullptr, cw, ch};
  }
  // Measured in whole pieces: 700 / 128 gives 5.47.
  mMaxU = static_cast<float>(w) / static_cast<float>(mPieceWidth);
  mMaxV = static_cast<float>(h) / static_cast<float>(mPieceHeight);
}

int TextureData::ChooseFormat(MemoryImage* image) {
  // Runs before the alpha flags are read, so transparency reflects the current pixels.
  image->DeleteCachedData();
  image->UpdateAlphaFlags();
  const int allowed = GetTextureLimits().allowedFormats;
  const uint32_t flags = image->mTextureFlags;
  // Only 8888, 565 or 4444 can result. 565 needs a fully opaque image, 565 allowed and flag bit 8
  // clear.
  int format = kTextureARGB8888;
  if (!image->mHasTransparency && !image->mHasTranslucency && (allowed & kTextureRGB565) != 0 &&
      (flags & 8) == 0) {
    format = kTextureRGB565;
  }
  if (format == kTextureARGB8888) {
    // Flag bit 4 prefers 4444 when allowed, and also falls back to it when 8888 is not allowed.
    if ((flags & 4) != 0) {
      if ((allowed & kTextureARGB4444) != 0 || (allowed & kTextureARGB8888) == 0) {
        format = kTextureARGB4444;
      }
    } else if ((allowed & kTextureARGB8888) == 0) {
      format = kTextureARGB4444;
    }
  }
  return format;
}

namespace {

gpu::Texture* CreateD3DTexture(gpu::Device* device, int width, int height, int format) {
  // Stage 0 is cleared before creating; a failure reported by CheckD3DResult aborts with no
  // texture.
  if (CheckD3DResult(device->set_texture(0, nullptr), "SetTexture NULL")) return nullptr;
  int d3dFormat = 0;
  D3DFormatFromTextureFlag(format, d3dFormat);
  gpu::Texture* texture = nullptr;
  gpu::Result r =
      device->create_texture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0,
                             static_cast<gpu::Format>(d3dFormat), gpu::kPoolManaged, &texture);
  return gpu::failed(r) ? nullptr : texture;
}

void UploadImageTexture(gpu::Texture* texture, MemoryImage* image, int x, int y, int width,
                        int height, int format) {
  if (texture == nullptr) return;
  gpu::LockedRect locked;
  if (CheckD3DResult(texture->lock(&locked, 0), "Lock Texture")) return;
  // Clips the copy to the image; a piece hanging past the right or bottom edge is only partly
  // filled.
  const int cw = std::min(image->GetWidth() - x, width);
  const int ch = std::min(image->GetHeight() - y, height);
  if (cw > 0 && ch > 0) {
    const bool extend = cw < width;
    switch (format) {
      case kTextureARGB4444:
        CopyImageToTexture4444(ch, locked.bits, locked.pitch, image, x, y, cw, extend);
        break;
      case kTextureRGB565:
        CopyImageToTexture565(ch, locked.bits, locked.pitch, image, x, y, cw, extend);
        break;
      case kTexturePalette8:
        CopyImageToTexture8(ch, locked.bits, locked.pitch, image, x, y, cw, extend);
        break;
      default: CopyImageToTexture32(ch, locked.bits, locked.pitch, image, x, y, cw, extend); break;
    }
    AddDrawStat(DRAWSTAT_TEXELS, int64_t{cw} * ch);
    // Copies the last copied row into the next one, so sampling just past the image's bottom edge
    // repeats edge texels, as extend does at the right edge.
    if (ch < height) {
      auto* bits = static_cast<uint8_t*>(locked.bits);
      std::memcpy(bits + static_cast<size_t>(ch) * static_cast<size_t>(locked.pitch),
                  bits + static_cast<size_t>(ch - 1) * static_cast<size_t>(locked.pitch),
                  static_cast<size_t>(locked.pitch));
    }
  }
  CheckD3DResult(texture->unlock(), "Texture Unlock");
}

}  // namespace

void TextureData::CreateTextures(MemoryImage* image, gpu::Device* device) {
  const int format = ChooseFormat(image);
  // A changed size, format or flags, or an empty grid, discards all pieces; otherwise existing
  // textures are reused and only refilled.
  const bool rebuild = image->GetWidth() != mImageWidth || image->GetHeight() != mImageHeight ||
                       format != mFormat || image->mTextureFlags != mImageFlags || mPieces.empty();
  if (rebuild) {
    ReleasePieces();
    mFormat = format;
    mImageFlags = image->mTextureFlags;
    ComputeLayout(image);
  }
  // Counts only the top-level piece size for each piece.
  const int bytesPerTexel = format == kTexturePalette8 ? 1 : format == kTextureARGB8888 ? 4 : 2;
  size_t index = 0;
  // These loops walk pieces in the same row-major order ComputeLayout stored them, so index
  // matches each piece's slot.
  for (int y = 0; y < image->GetHeight(); y += mPieceHeight) {
    for (int x = 0; x < image->GetWidth(); x += mPieceWidth, ++index) {
      TexturePiece& piece = mPieces[index];
      if (rebuild) {
        piece.mTexture = CreateD3DTexture(device, piece.mWidth, piece.mHeight, format);
        if (piece.mTexture == nullptr) {
          // mFormat set to none forces a rebuild on the next call; pieces already created stay in
          // the grid until then.
          mFormat = kTextureNone;
          return;
        }
        mTextureBytes += piece.mWidth * piece.mHeight * bytesPerTexel;
      }
      // Every call uploads every piece, whether or not the grid was rebuilt.
      UploadImageTexture(piece.mTexture, image, x, y, piece.mWidth, piece.mHeight, format);
    }
  }
  mImageWidth = image->GetWidth();
  mImageHeight = image->GetHeight();
  mFormat = format;
  // Records the image change count these textures now reflect.
  mChangeCount = image->mBitsChangedCount;
}

gpu::Texture* TextureData::GetPiece(int x, int y, int& width, int& height, float& u0, float& v0,
                                    float& u1, float& v1) const {
  // Rejects negative points, an unset layout and points past the last column; rows past the end
  // are caught by the index check.
  if (x < 0 || y < 0 || mPieceWidth <= 0 || mPieceHeight <= 0 || x / mPieceWidth >= mColumns) {
    return nullptr;
  }
  const size_t index = static_cast<size_t>((y / mPieceHeight) * mColumns + x / mPieceWidth);
  if (index >= mPieces.size()) return nullptr;
  const TexturePiece& piece = mPieces[index];
  const int lx = x % mPieceWidth, ly = y % mPieceHeight;
  // The requested span is clipped to this piece; the caller gets back the width and height
  // actually covered.
  const int right = std::min(lx + width, piece.mWidth);
  const int bottom = std::min(ly + height, piece.mHeight);
  width = right - lx;
  height = bottom - ly;
  // Example: 128-wide pieces, x = 300, width 100 gives column 2 with lx = 44, width 84, u0 =
  // 0.34375 and u1 = 1.
  u0 = static_cast<float>(lx) / static_cast<float>(piece.mWidth);
  v0 = static_cast<float>(ly) / static_cast<float>(piece.mHeight);
  u1 = static_cast<float>(right) / static_cast<float>(piece.mWidth);
  v1 = static_cast<float>(bottom) / static_cast<float>(piece.mHeight);
  return piece.mTexture;
}

}  // namespace Lark
