#pragma once
// A memory image whose picture can also live in a surface of the 2-D display. An image without
// translucent pixels is converted once into the display's format (its transparent pixels becoming
// a source colour key no visible pixel uses) and then drawn by the display's blits; drawing into
// a surface image writes the surface's 16- or 32-bit pixels straight into the locked surface, after
// which the surface is the only copy of the picture. GetBits reads such a picture back.
//
// On the screen image of a display in 3-D mode every draw goes to the 3-D display instead.
#include <cstdint>

#include "lark/graphics/DDInterface.h"
#include "lark/graphics/MemoryImage.h"

namespace Lark {

class DDImage : public MemoryImage {
 public:
  // On the process-wide application's display.
  DDImage();
  explicit DDImage(DDInterface* display);
  ~DDImage() override;
  DDImage(const DDImage&) = delete;
  DDImage& operator=(const DDImage&) = delete;

  bool FillPolygon3D(const Point* points, int count, const Rect* clip, const Color& color,
                     int drawMode, int offsetX, int offsetY) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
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
  void BltTexturedTriangles3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                              int triangleCount, const Rect& clip, const Color& color, int drawMode,
                              float offsetX, float offsetY, bool filter) override;
  void BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                  int drawMode) override;
  void StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, bool nearest) override;
  void Create(int width, int height) override;
  void PurgeBits() override;
  void DeleteAllDerivedData() override;
  void MarkBitsChanged() override;
  void UpdateAlphaFlags() override;
  void DropNativeData() override;
  // The memory pixels; a picture whose only copy is the surface is read back first (channels
  // widened by repeating their top bits, alpha 255, pixels of the colour key 0).
  uint32_t* GetBits() override;
  bool Palettize() override;

  virtual void SetSurfaceInVideoMemory(bool video);
  virtual bool EnsureSurface();
  virtual bool LockSurface();
  virtual bool UnlockSurface();
  // Adopts a surface made elsewhere (the display's own); the image takes its size.
  virtual DeviceResult SetSurface(SurfacePtr surface);

  // Makes and fills the surface when there is none; true when the image has one afterwards.
  bool GenerateSurface();
  // The surface, generated when missing; null when that fails.
  platform::dd::Surface* GetSurface();
  // Gives the surface up; the picture is kept in memory first.
  void ReleaseSurface();
  // Frees the memory pixels and everything derived from them once the surface holds the only copy
  // of the picture; the picture is read back from the surface when asked for.
  void DeleteNonSurfaceData();
  void DropMemoryPixels() { DeleteNonSurfaceData(); }

  // True on the screen image of a display in 3-D mode.
  bool Is3DScreen() const;
  // The memory rule: draws that the surface cannot hold stay in memory.
  bool DrawsInMemory() const;

  // The software blitters into the locked surface; the caller has clipped the rectangle.
  void NormalBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void NormalBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void AdditiveBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void MultiplyBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void MultiplyBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color);
  void NormalFillRect(const Rect& rect, const Color& color);
  void AdditiveFillRect(const Rect& rect, const Color& color);
  void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void DrawSmoothLine(double x1, double y1, double x2, double y2, const Color& color);

  DDInterface* mDisplay;
  SurfacePtr mSurface;
  bool mSurfaceAdopted = false;
  bool mNoColorKey = false;
  bool mVideoMemory = false;
  bool mColorKeyTransparency = false;
  bool mWantsSurface = false;
  bool mMemoryOnly = false;
  int mLockCount = 0;
  platform::dd::SurfaceDesc mLockDesc;
  // The surface holds the only copy of the picture.
  bool mSurfaceOnly = false;

 private:
  // One entry of the blitter family: resolves the source, locks, runs body, unlocks.
  template <class Body>
  void WithSource(Image* source, Rect srcRect, Body body);
  void ReadBackSurface();
  // The blitter of the draw mode (0 normal, 1 additive, 2 multiply; others draw nothing), then the
  // memory pixels are dropped.
  void BltByMode(Image* root, int x, int y, const Rect& src, const Color& color, int drawMode,
                 bool mirror);
  // The plain and the smooth line: 3-D screen, memory, rectangles, or the surface line.
  void DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                   bool smooth);
  // The nearest stretch in software from the source's display-format cache.
  void StretchNearest(Image* source, const Rect& srcRect, const RectD& srcD, const Rect& clipped,
                      const Color& color, int drawMode, bool mirror);
};

}  // namespace Lark
