/*
 * Declares D3DDisplay, the Display3D whose overrides send the 2-D display's set-up, error queries,
 * presenting and drawing to the one D3DInterface it holds by value. Outside code reaches that
 * interface through Interface(). SetWindow only stores the SDL window pointer and does nothing
 * else with it. The overrides are only declared here, so their behaviour is defined elsewhere.
 */
#pragma once
// The 3-D display as the 2-D display sees it: set-up for its window, presenting, the last error,
// and the screen image's draws handed to the hardware drawing path.
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/Display3D.h"

namespace Lark {

class D3DDisplay : public Display3D {
 public:
  D3DDisplay() = default;
  ~D3DDisplay() override = default;

  // The window presents through SDL's GL context; without one the device runs headless.
  void SetWindow(SDL_Window* window) { mWindow = window; }
  // Returns the member itself, not a copy. ApplicationD3DInterface hands this address to images,
  // so it is valid only while this display lives.
  D3DInterface& Interface() { return mD3D; }

  bool Init(platform::dd::WindowFrame* window, int width, int height, int refreshRate,
            const Rect& presentation, bool windowed) override;
  void Cleanup() override;
  bool HasDevice() const override;
  std::string PendingError() const override;
  std::string ErrorText() const override;
  bool Flush() override;
  void ReleaseImageTexture(MemoryImage* image) override;
  bool HasTransform() const override;

  void FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                   int drawMode, int offsetX, int offsetY, Graphics* g) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                Graphics* g) override;
  void Blt(Image* source, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
           bool mirror, Graphics* g) override;
  void BltClipped(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                  const Color& color, int drawMode, Graphics* g) override;
  void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                  const Color& color, int drawMode, double angle, float centerX, float centerY,
                  Graphics* g) override;
  void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                  const Color& color, int drawMode, bool nearest, bool mirror,
                  Graphics* g) override;
  void BltTransformed(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                      const Color& color, int drawMode, const Rect& srcRect, bool filter,
                      Graphics* g) override;
  void DrawTriangles(Image* texture, const TexturedVertex* vertices, int triangleCount,
                     const Rect& clip, const Color& color, int drawMode, float offsetX,
                     float offsetY, bool filter, const float* transform,
                     const float* secondTransform, bool threeD, Graphics* g) override;

 private:
  // Held by value, so the interface and its device state end with the display, and so do the
  // pointers that Interface() has handed out.
  D3DInterface mD3D;
  // Not owned: the defaulted destructor leaves the SDL window alone. The pointer stays null until
  // SetWindow is called.
  SDL_Window* mWindow = nullptr;
};

}  // namespace Lark
