#pragma once
// Images of the 3-D path. A D3DImage draws into itself through the 3-D display instead of by
// software; an RTImage is one backed by a render-target texture: between begin_draw and end_draw
// everything drawn into it goes to that texture, and its pixels are read back on demand.
#include <cstdint>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "platform/GpuDevice.h"

namespace Lark {

class D3DInterface;
class LarkAppBase;

// The hardware drawing path of the application's display; null when it has none.
D3DInterface* ApplicationD3DInterface(LarkAppBase* app);

class D3DImage : public MemoryImage {
 public:
  D3DImage(LarkAppBase* app, D3DInterface* d3d);
  ~D3DImage() override = default;
  D3DImage(const D3DImage&) = delete;
  D3DImage& operator=(const D3DImage&) = delete;

  bool FillPolygon3D(const Point* points, int count, const Rect* clip, const Color& color,
                     int drawMode, int offsetX, int offsetY) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                int drawMode) override;
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                      int drawMode) override;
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
  void ReinitDeviceData() override;

  D3DInterface* mD3DInterface = nullptr;  // not owned

 protected:
  // The interface when it has a device, else null.
  D3DInterface* Ready() const;
};

class RTImage : public D3DImage {
 public:
  // On the application's display.
  RTImage();
  RTImage(LarkAppBase* app, D3DInterface* d3d);
  ~RTImage() override;

  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  void do_lock(Lock& lock, const Rect& rect, int mode) override;
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  void do_unlock(Lock& lock) override;
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  Color do_get_pixel(int x, int y) override;
  void Create(int width, int height) override;
  bool IsReady() override;
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  void begin_draw() override;
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  void end_draw() override;
  void* GetRenderTexture() override;
  // The pixels read back from the render texture (at every call when there is one).
  uint32_t* GetBits() override;
  // Releases every device object; the next begin_draw makes the texture again.
  // NOLINTNEXTLINE(readability-identifier-naming): the image interface's name
  virtual void cleanup();

  void SetViewport(int x, int y, int width, int height, float minZ, float maxZ);

  platform::gpu::Texture* mRenderTexture = nullptr;
  platform::gpu::Viewport mViewport;
  platform::gpu::Viewport mSavedViewport;
  platform::gpu::Texture* mSavedRenderTarget = nullptr;
  bool mDrawing = false;  // between begin_draw and end_draw
  uint32_t mSavedSeparateAlpha = 0;
  uint32_t mSavedBlendOpAlpha = 1;
  std::vector<uint32_t> mCopy;  // the read-back copy while a lock is open

 private:
  // Reads the render texture into `out` (width x height words); false on failure.
  bool ReadBack(uint32_t* out);
};

}  // namespace Lark
