#pragma once
// The textures that hold a memory image's pixels on the 3-D path: a grid of pieces, each a size
// the device accepts, and the helpers that lay the grid out and fill its textures.
#include <cstdint>
#include <vector>

#include "lark/graphics/TexturedVertex.h"

namespace platform::gpu {
class Device;
class Texture;
}  // namespace platform::gpu

namespace Lark {

class Color;
class D3DInterface;
class Graphics;
class Matrix3;
class MemoryImage;
class Rect;

// Texture formats an image's pieces may take: bit values, so that a set of them is a mask.
enum TextureFormat : int {
  kTextureNone = 0,
  kTextureARGB8888 = 1,
  kTextureARGB4444 = 2,
  kTextureRGB565 = 4,
  kTexturePalette8 = 8,
};

// The device's texture limits, set when a device is made and read by the grid layout.
struct TextureLimits {
  int maxWidth = 64, maxHeight = 64;
  int minWidth = 64, minHeight = 64;
  int maxAspectRatio = 1;
  int allowedFormats = 0;  // a mask of TextureFormat values
  bool linearFilter = false;
};
TextureLimits& GetTextureLimits();

// The device format of a texture format; any other value leaves `format` unchanged.
void D3DFormatFromTextureFlag(int flag, int& format);

// The size of a texture for a part of an image (see the piece-size rule in the .cpp): `roundUp`
// makes each side a power of two, `fit` applies the limits, `flags` are the image's texture flags.
void GetTexturePieceSize(int& width, int& height, bool roundUp, bool fit, uint32_t flags);
// The regular piece size along one side of n texels (0 <= n < 2048).
int TexturePieceLength(int n);

// Row copiers: `rows` rows of `length` pixels from (sx, sy) of the image into a locked texture;
// with `extendRight` each row gets one more texel repeating its last.
void CopyImageToTexture32(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                          int length, bool extendRight);
void CopyImageToTexture4444(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                            int length, bool extendRight);
void CopyImageToTexture565(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                           int length, bool extendRight);
void CopyImageToTexture8(int rows, void* dest, int pitch, MemoryImage* image, int sx, int sy,
                         int length, bool extendRight);

inline uint16_t ToTexel4444(uint32_t argb) {
  return static_cast<uint16_t>(((argb >> 16) & 0xF000) | ((argb >> 12) & 0x0F00) |
                               ((argb >> 8) & 0x00F0) | ((argb >> 4) & 0x000F));
}
inline uint16_t ToTexel565(uint32_t argb) {
  return static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) |
                               ((argb >> 3) & 0x001F));
}

struct TexturePiece {
  platform::gpu::Texture* mTexture = nullptr;  // one reference
  int mWidth = 0, mHeight = 0;
};

class TextureData {
 public:
  TextureData() = default;
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  void ReleasePieces();
  void ComputeLayout(MemoryImage* image);
  // Chooses the format, lays the grid out again when the image's size, format or flags changed,
  // and fills every piece from the image's pixels.
  void CreateTextures(MemoryImage* image, platform::gpu::Device* device);
  // The piece holding image point (x, y); width and height shrink to the part inside it, whose
  // texture coordinates come back in u0, v0, u1, v1. Null for a point outside the grid.
  platform::gpu::Texture* GetPiece(int x, int y, int& width, int& height, float& u0, float& v0,
                                   float& u1, float& v1) const;
  // The source rectangle drawn at (x, y), one quad per piece it touches.
  void BltPieces(platform::gpu::Device* device, float x, float y, const Rect& src,
                 const Color& color);
  // The same through a matrix, then moved by (x, y); `centred` puts the rectangle's centre at the
  // origin instead of its corner. Quads leaving the clip rectangle are clipped.
  void BltPiecesTransformed(platform::gpu::Device* device, const Matrix3& matrix, const Rect& src,
                            const Color& color, const Rect* clip, float x, float y, bool centred);
  // Textured triangles of this image (see D3DInterface::DrawTrianglesTex): one batch of ranges
  // for a single piece; over several pieces each triangle is cut along the piece borders and
  // each piece's share drawn with one call. `color` is packed ARGB.
  void DrawTriangles(D3DInterface* owner, platform::gpu::Device* device,
                     const TexturedVertex* vertices, int count, uint32_t color, Graphics* g,
                     float x, float y, const float* transform, const float* second);
  void DrawTriangles3D(platform::gpu::Device* device, const TexturedVertex* vertices, int count,
                       uint32_t color, Graphics* g, float x, float y, const float* transform,
                       const float* second);
  // The format CreateTextures picks for the image.
  static int ChooseFormat(MemoryImage* image);

  D3DInterface* mOwner = nullptr;  // the display that keeps the image in its set
  std::vector<TexturePiece> mPieces;
  int mImageWidth = 0, mImageHeight = 0;
  int mColumns = 0, mRows = 0;
  int mPieceWidth = 64, mPieceHeight = 64;
  int mChangeCount = 0;
  int mTextureBytes = 0;
  float mMaxU = 0, mMaxV = 0;
  int mFormat = kTextureNone;  // 0: no usable pieces
  uint32_t mImageFlags = 0;
  bool mPremultiplied = false;
};

}  // namespace Lark
