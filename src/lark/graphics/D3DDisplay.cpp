/*
 * Adapts the display interface to the Direct3D wrapper held in mD3D: each method forwards to it,
 * and each image draw first requires the source to be a MemoryImage, doing nothing for any other
 * image type. Error text comes from the process-wide gD3DLastError rather than from the display,
 * and transforms are seen only through the wrapper's transform stack.
 */
#include "lark/graphics/D3DDisplay.h"

#include "lark/graphics/MemoryImage.h"

namespace Lark {

// The window frame, the int after the size and the rect are not used; the display's own mWindow
// goes to the wrapper instead.
bool D3DDisplay::Init(platform::dd::WindowFrame*, int width, int height, int, const Rect&,
                      bool windowed) {
  return mD3D.Init(mWindow, width, height, windowed);
}

void D3DDisplay::Cleanup() { mD3D.ReleaseDevice(); }

bool D3DDisplay::HasDevice() const { return mD3D.GetDevice() != nullptr; }

// PendingError and ErrorText return the same shared text, and neither clears it.
std::string D3DDisplay::PendingError() const { return gD3DLastError; }

std::string D3DDisplay::ErrorText() const { return gD3DLastError; }

bool D3DDisplay::Flush() { return mD3D.Flush(); }

void D3DDisplay::ReleaseImageTexture(MemoryImage* image) { mD3D.ReleaseImageTexture(image); }

// True while at least one transform is on the wrapper's stack.
bool D3DDisplay::HasTransform() const { return !mD3D.mTransformStack.empty(); }

void D3DDisplay::FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                             int drawMode, int offsetX, int offsetY, Graphics* g) {
  mD3D.FillPolygon(points, count, clip, color, drawMode, offsetX, offsetY, g);
}

void D3DDisplay::FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g) {
  mD3D.FillRect(rect, color, drawMode, g);
}

void D3DDisplay::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                          int drawMode, Graphics* g) {
  mD3D.DrawLine(x1, y1, x2, y2, color, drawMode, g);
}

void D3DDisplay::Blt(Image* source, float x, float y, const Rect& srcRect, const Color& color,
                     int drawMode, bool mirror, Graphics* g) {
  // A source that is not a MemoryImage is skipped silently, as in every image draw below.
  auto* image = dynamic_cast<MemoryImage*>(source);
  if (image == nullptr) return;
  // Both branches pass the same arguments; only the wrapper call differs.
  if (mirror) {
    mD3D.BltMirrored(image, x, y, srcRect, color, drawMode, g, false);
  } else {
    mD3D.Blt(image, x, y, srcRect, color, drawMode, g, false);
  }
}

void D3DDisplay::BltClipped(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, Graphics* g) {
  if (auto* image = dynamic_cast<MemoryImage*>(source)) {
    mD3D.BltTranslated(image, x, y, srcRect, clip, color, drawMode, g);
  }
}

void D3DDisplay::BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX,
                            float centerY, Graphics* g) {
  if (auto* image = dynamic_cast<MemoryImage*>(source)) {
    // The wrapper takes the clip right after the position and the source rectangle last, so any
    // change here must keep that order.
    mD3D.BltRotated(image, x, y, clip, color, drawMode, angle, centerX, centerY, srcRect, g);
  }
}

void D3DDisplay::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect,
                            const Rect& clip, const Color& color, int drawMode, bool nearest,
                            bool mirror, Graphics* g) {
  if (auto* image = dynamic_cast<MemoryImage*>(source)) {
    mD3D.StretchBlt(image, destRect, srcRect, clip, color, drawMode, nearest, g, mirror);
  }
}

void D3DDisplay::BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                                const Rect& clip, const Color& color, int drawMode,
                                const Rect& srcRect, bool filter, Graphics* g) {
  if (auto* image = dynamic_cast<MemoryImage*>(source)) {
    // The clip goes by address, and the position moves to the end of the wrapper's arguments.
    mD3D.BltTransformed(image, &clip, color, drawMode, srcRect, matrix, filter, g, x, y, true);
  }
}

void D3DDisplay::DrawTriangles(Image* texture, const TexturedVertex* vertices, int triangleCount,
                               const Rect&, const Color& color, int drawMode, float offsetX,
                               float offsetY, bool filter, const float* transform,
                               const float* secondTransform, bool threeD, Graphics* g) {
  auto* image = dynamic_cast<MemoryImage*>(texture);
  // A null vertex array or a count of zero or less draws nothing, so the wrapper is never called
  // without triangles.
  if (image == nullptr || vertices == nullptr || triangleCount <= 0) return;
  // threeD picks the 3D variant; both take the same arguments in the same order.
  if (threeD) {
    mD3D.DrawTrianglesTex3D(vertices, triangleCount, color, drawMode, image, g, offsetX, offsetY,
                            filter, transform, secondTransform);
  } else {
    mD3D.DrawTrianglesTex(vertices, triangleCount, color, drawMode, image, g, offsetX, offsetY,
                          filter, transform, secondTransform);
  }
}

}  // namespace Lark
