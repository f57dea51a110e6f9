#pragma once
// An image whose 32-bit ARGB pixels live in memory and are drawn into by software. Around the
// pixels it keeps the forms that drawing needs, each rebuilt lazily after a change: an 8-bit
// palette form, a copy premultiplied into the display's pixel format, two run-length tables and a
// compressed copy from which purged pixels are restored.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "lark/graphics/Image.h"

namespace Lark {

class LarkAppBase;
class NativeDisplay;
class TextureData;

class MemoryImage : public Image {
 public:
  static constexpr uint32_t kGuardWord = 0x4beefade;

  // Bound to the process-wide application (none when there is no application).
  MemoryImage();
  explicit MemoryImage(LarkAppBase* app);
  // Restores a purged source for the copy and purges it again afterwards.
  MemoryImage(const MemoryImage& other);
  ~MemoryImage() override;

  void do_lock(Lock& lock, const Rect& rect, int mode) override;
  void do_unlock(Lock& lock) override;
  Color do_get_pixel(int x, int y) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void EraseRect(const Rect& rect) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                int drawMode) override;
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                      int drawMode) override;
  void FillSpansWithCoverage(const int* spans, int count, const Color& color, int drawMode,
                             const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                             int coverHeight) override;
  void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color,
           int drawMode) override;
  void BltFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                const Color& color, int drawMode) override;
  void BltWithRotation(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode, double angle, float centerX,
                       float centerY) override;
  void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                  const Color& color, int drawMode, bool nearest) override;
  void BltTransformed(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                      const Color& color, int drawMode, const Rect& srcRect, bool filter) override;
  void BltTexturedTriangles(Image* texture, const TexturedVertex* vertices, int triangleCount,
                            const Rect& clip, const Color& color, int drawMode, float offsetX,
                            float offsetY, bool filter) override;
  void BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                  int drawMode) override;
  // The stretch drawn mirrored left to right: the clipped part shows the source region measured
  // from the right-hand side (GetStretchRectsMirrored).
  void StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, bool nearest) override;
  // A new size and no pixels; the next GetBits gives blank pixels.
  void Create(int width, int height) override;

  // The pixels converted to the display's format with each channel premultiplied by alpha and the
  // alpha kept in the top byte (256 words for a palettised image); built on first use.
  virtual uint32_t* GetPremultipliedNativeBits(const NativeDisplay* display);
  // One byte per pixel: how many pixels, itself included, remain in its run of transparent,
  // opaque or translucent pixels within the row (at most 255); built on first use.
  virtual uint8_t* GetAlphaRunLengths();
  // The same over two classes: the premultiplied display colour is zero, or not.
  virtual uint8_t* GetAdditiveRunLengths(const NativeDisplay* display);
  // Keeps a compressed copy and frees the pixels; the pixels stay when compression does not pay.
  virtual void PurgeBits();
  virtual void DeleteCachedData();
  virtual void DeleteDeviceData();
  virtual void DeleteAllDerivedData();
  virtual void ReinitDeviceData();
  // The pixels changed: drops what was derived from them.
  virtual void MarkBitsChanged();
  // Rescans the alpha flags after a change, unless they were set by hand.
  virtual void UpdateAlphaFlags();
  virtual void DropNativeData();
  virtual void Clear();
  virtual void SetBits(const uint32_t* bits, int width, int height, bool rescan = true);
  // The pixels, row after row: restored from the compressed copy when purged, else blank ones
  // made when there are none.
  virtual uint32_t* GetBits();
  virtual void SetAlphaFlags(bool transparency, bool translucency);
  virtual void SetDrawFlag(bool flag);
  // Converts to the palette form when the image has at most 256 distinct ARGB values.
  virtual bool Palettize();

  // Takes the cell grid and the animation information of another image.
  void CopyGridAndAnim(const Image& image);

  // The stretch's mapping: clipped = dest ∩ clip, and the source region that the clipped part
  // shows; false when that region has no positive size. The mirrored form measures the source
  // offset from the right-hand side.
  static bool GetStretchRects(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                              RectD& srcOut, Rect& clippedDest);
  static bool GetStretchRectsMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                      RectD& srcOut, Rect& clippedDest);
  // The box of the source rectangle turned by angle about (x + centerX, y + centerY), kept within
  // ±10 000 000 and clipped; false when nothing is left.
  static bool GetRotatedBounds(float x, float y, const Rect& srcRect, const Rect& clip,
                               double angle, RectD& bounds, float centerX, float centerY);
  // The software matrix blit, drawn by the triangle rasteriser into pixels laid out like this
  // image's (its own, or a locked surface's of its size) with the given pitch and format code.
  // The source rectangle, centred on the origin, goes through the matrix and is moved by
  // (x - 0.5, y - 0.5); only its part inside the source image is drawn, where it would have
  // been. False when nothing was handed to the rasteriser (an empty source or clip, a source
  // that is no memory image, a draw mode other than 0).
  bool BltMatrixToBits(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                       const Color& color, int drawMode, const Rect& srcRect, void* bits, int pitch,
                       int formatCode, bool filter);
  // The software textured-triangle path into such pixels: every triangle moved by the offset,
  // its texture coordinates mapped by u' = uOffset + u * uScale (and likewise v) into the
  // pixels of the texture's root image, which is drawn from when it is a memory image
  // (otherwise the triangles are untextured). False when nothing was handed to the rasteriser.
  bool DrawTrianglesToBits(Image* texture, const TexturedVertex* vertices, int triangleCount,
                           const Rect& clip, const Color& color, int drawMode, void* bits,
                           int pitch, int formatCode, float offsetX, float offsetY, bool filter,
                           float uOffset, float vOffset, float uScale, float vScale);
  // The rasteriser's format for this image's pixels: 0x888 (alpha written opaque) when the
  // alpha flags were set by hand and both are clear, else 0x8888 (alpha composed).
  int RasterFormatCode() const;
  // The filtered stretch of a source region into destRect (already clipped), its columns in
  // reverse order when mirrored. Mode 3 copies the filtered pixels (from a source without a
  // palette); otherwise a white colour goes over without the destination's alpha and any other
  // colour is composited as by the plain blit.
  void SmoothStretch(MemoryImage* source, const Rect& destRect, const RectD& srcRect,
                     const Color& color, int drawMode, bool mirror = false);

  // Pixel store. The names below are read directly by the software rasteriser.
  std::recursive_mutex mLock;  // held while the pixels are purged or restored
  uint32_t* mBits = nullptr;   // width * height words and the guard word; null when absent
  std::unique_ptr<char, decltype(&std::free)> mCompressedBits{nullptr, &std::free};
  int mBitsChangedCount = 0;
  uint32_t mCompressedLength = 0;
  TextureData* mTextureData = nullptr;  // owned by the 3-D display
  uint32_t mTextureFlags = 8;
  std::unique_ptr<uint32_t[]> mColorTable;   // 256 ARGB words in palette form
  std::unique_ptr<uint8_t[]> mColorIndices;  // one per pixel in palette form
  bool mAlphaFlagsByHand = false;
  bool mHasTransparency = false;  // some pixel has alpha 0
  bool mHasTranslucency = false;  // some pixel has alpha 1 to 254
  bool mDrawFlag = false;
  bool mPurgeAfterUpload = true;
  bool mPalettized = false;
  std::unique_ptr<uint32_t[]> mNativeAlphaData;
  std::unique_ptr<uint8_t[]> mRLAlphaData;
  std::unique_ptr<uint8_t[]> mRLAdditiveData;
  bool mBitsChanged = false;
  LarkAppBase* mApp = nullptr;

 protected:
  size_t PixelCount() const;
  // The 32-bit colour of pixel i, from the palette form when there is one.
  uint32_t PixelAt(size_t i);
  // The application's additive saturation table.
  const uint8_t* SaturationTable() const;

 private:
  void AllocateBits();
  void FreeBits();
  void NormalBlt(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color,
                 bool mirror);
  void AdditiveBlt(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color,
                   bool mirror);
  void BltDispatch(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode, bool mirror);
  void StretchDispatch(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode, bool nearest, bool mirror);
};

}  // namespace Lark
