#pragma once
// What the 2-D display and its screen image ask of the 3-D display: setting it up for a window,
// presenting, its last error, and every draw of the screen image forwarded with the screen
// image's last drawing context.
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/Matrix3.h"
#include "lark/Point.h"
#include "lark/Rect.h"
#include "lark/graphics/TexturedVertex.h"

namespace platform::dd {
struct WindowFrame;
}

namespace Lark {

class Graphics;
class Image;
class MemoryImage;

// The textures of a triangle draw on the 3-D path: `transform` and `second` receive where the
// texture and the context's second texture lie in their parents (offset u, v, scale u, v; 0, 0,
// 1, 1 for a root image), the context's second texture is replaced by its parent, and the root
// of the texture comes back marked drawn.
Image* TriangleTextures(Image* texture, Graphics* context, float transform[4], float second[4]);

class Display3D {
 public:
  virtual ~Display3D() = default;

  // Sets the device up; false with ErrorText() on failure.
  virtual bool Init(platform::dd::WindowFrame* window, int width, int height, int refreshRate,
                    const Rect& presentation, bool windowed) = 0;
  virtual void Cleanup() = 0;
  virtual bool HasDevice() const = 0;
  // A failure recorded since the last presentation; empty when none.
  virtual std::string PendingError() const = 0;
  virtual std::string ErrorText() const = 0;
  // Ends the frame's scene and presents it.
  virtual bool Flush() = 0;
  virtual void ReleaseImageTexture(MemoryImage* image) = 0;
  // True while a transform is pushed on the device.
  virtual bool HasTransform() const = 0;

  virtual void FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                           int drawMode, int offsetX, int offsetY, Graphics* g) = 0;
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g) = 0;
  virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                        int drawMode, Graphics* g) = 0;
  virtual void Blt(Image* source, float x, float y, const Rect& srcRect, const Color& color,
                   int drawMode, bool mirror, Graphics* g) = 0;
  virtual void BltClipped(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, Graphics* g) = 0;
  virtual void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centerX,
                          float centerY, Graphics* g) = 0;
  virtual void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect,
                          const Rect& clip, const Color& color, int drawMode, bool nearest,
                          bool mirror, Graphics* g) = 0;
  virtual void BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                              const Rect& clip, const Color& color, int drawMode,
                              const Rect& srcRect, bool filter, Graphics* g) = 0;
  virtual void DrawTriangles(Image* texture, const TexturedVertex* vertices, int triangleCount,
                             const Rect& clip, const Color& color, int drawMode, float offsetX,
                             float offsetY, bool filter, const float* transform,
                             const float* secondTransform, bool threeD, Graphics* g) = 0;
};

}  // namespace Lark
