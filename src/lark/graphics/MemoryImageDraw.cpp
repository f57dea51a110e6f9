// The memory image's software drawing: fills, lines, coverage spans and the plain, additive and
// mirrored blits.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/SoftwareBlend.h"

namespace Lark {

namespace blend {

Source ResolveSource(Image* source, const Rect& srcRect) {
  Source out;
  if (source == nullptr) return out;
  Rect rect = srcRect;
  auto clipTo = [&](const Image* image) {
    const int right = rect.mX + rect.mWidth;
    const int bottom = rect.mY + rect.mHeight;
    const int cutLeft = std::max(0, -rect.mX);
    const int cutTop = std::max(0, -rect.mY);
    const int cutRight = std::max(0, right - image->mWidth);
    const int cutBottom = std::max(0, bottom - image->mHeight);
    rect = Rect(rect.mX + cutLeft, rect.mY + cutTop, rect.mWidth - cutLeft - cutRight,
                rect.mHeight - cutTop - cutBottom);
    out.cutLeft += cutLeft;
    out.cutTop += cutTop;
    out.cutRight += cutRight;
    out.cutBottom += cutBottom;
  };
  Image* image = source;
  clipTo(image);
  while (image->mParent != nullptr) {
    rect.mX += image->mSubRect.mX;
    rect.mY += image->mSubRect.mY;
    image = image->mParent;
    clipTo(image);
  }
  image->mDrawn = true;
  out.image = dynamic_cast<MemoryImage*>(image);
  out.rect = rect;
  if (rect.mWidth <= 0 || rect.mHeight <= 0) out.image = nullptr;
  return out;
}

}  // namespace blend

namespace {

// Reads the pixels of a blit source row by row, from the palette form when there is one.
struct SourceReader {
  const uint32_t* bits = nullptr;
  const uint32_t* palette = nullptr;
  const uint8_t* indices = nullptr;
  int stride = 0;

  explicit SourceReader(MemoryImage* image) : stride(image->mWidth) {
    if (image->mColorTable && image->mColorIndices) {
      palette = image->mColorTable.get();
      indices = image->mColorIndices.get();
    } else {
      bits = image->GetBits();
    }
  }
  uint32_t At(int x, int y) const {
    const size_t i = size_t(y) * size_t(stride) + size_t(x);
    return palette != nullptr ? palette[indices[i]] : bits[i];
  }
};

}  // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
  const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) return;
  uint32_t* bits = GetBits();
  for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
    uint32_t* row = bits + size_t(y) * size_t(mWidth);
    if (color.mAlpha == 255) {
      std::fill(row + r.mX, row + r.mX + r.mWidth, uint32_t(color.ToInt()));
    } else {
      for (int x = r.mX; x < r.mX + r.mWidth; ++x)
        row[x] = blend::Fill(row[x], color, uint32_t(color.mAlpha));
    }
  }
  MarkBitsChanged();
}

void MemoryImage::EraseRect(const Rect& rect) {
  const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) return;
  uint32_t* bits = GetBits();
  for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
    uint32_t* row = bits + size_t(y) * size_t(mWidth);
    std::fill(row + r.mX, row + r.mX + r.mWidth, 0u);
  }
  MarkBitsChanged();
}

void MemoryImage::FillSpansWithCoverage(const int* spans, int count, const Color& color, int,
                                        const uint8_t* coverage, int coverX, int coverY,
                                        int coverWidth, int coverHeight) {
  if (count <= 0) return;
  uint32_t* bits = GetBits();
  for (int s = 0; s < count; ++s) {
    const int y = spans[3 * s], x = spans[3 * s + 1], width = spans[3 * s + 2];
    const int cy = y - coverY;
    if (y < 0 || y >= mHeight || cy < 0 || cy >= coverHeight) continue;
    for (int col = 0; col < width; ++col) {
      const int dx = x + col;
      const int cx = x - coverX + col;
      if (dx < 0 || dx >= mWidth || cx < 0 || cx >= coverWidth) continue;
      const uint32_t cov = coverage[size_t(cy) * size_t(coverWidth) + size_t(cx)];
      const uint32_t w = (uint32_t(color.mAlpha) * (cov + 1)) >> 8;
      if (w >= 1) {
        uint32_t& d = bits[size_t(y) * size_t(mWidth) + size_t(dx)];
        d = blend::Fill(d, color, w);
      }
    }
  }
  MarkBitsChanged();
}

namespace {

// Horizontal and vertical lines are rectangle fills of the covered pixels; true when handled.
bool StraightLine(MemoryImage& image, double x1, double y1, double x2, double y2,
                  const Color& color, int drawMode) {
  if (y1 != y2 && x1 == x2) {
    const int top = int(std::min(y1, y2)), bottom = int(std::max(y1, y2));
    image.FillRect(Rect(int(x1), top, 1, bottom - top + 1), color, drawMode);
    return true;
  }
  if (y1 == y2) {
    const int left = int(std::min(x1, x2)), right = int(std::max(x1, x2));
    image.FillRect(Rect(left, int(y1), right - left + 1, 1), color, drawMode);
    return true;
  }
  return false;
}

}  // namespace

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                           int drawMode) {
  if (StraightLine(*this, x1, y1, x2, y2, color, drawMode)) return;
  if (drawMode != 0 && drawMode != 1) return;
  uint32_t* bits = GetBits();
  const uint8_t* sat = SaturationTable();
  const uint32_t ca = uint32_t(color.mAlpha);
  const uint32_t channels[3] = {uint32_t(color.mRed), uint32_t(color.mGreen),
                                uint32_t(color.mBlue)};
  auto plot = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint32_t& d = bits[size_t(y) * size_t(mWidth) + size_t(x)];
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const uint32_t dc = (d >> shift) & 0xFF;
      const uint32_t c = channels[k];
      uint32_t v;
      if (drawMode == 1) {
        v = sat[dc + (c * ca) / 255];
      } else if (ca == 255) {
        v = (c * 255 + 127) >> 8;
      } else {
        const uint32_t p = ((((ca * c + 128) >> 8) * 255 + 127) >> 8);
        v = p + (((256 - ca) * dc + 127) >> 8);
      }
      out |= (v & 0xFF) << shift;
    }
    d = out;
  };

  const bool yMajor = std::fabs(y2 - y1) >= std::fabs(x2 - x1);
  // Walk along the major axis from the end point with the smaller major coordinate.
  double majorStart = yMajor ? y1 : x1, majorEnd = yMajor ? y2 : x2;
  double minorStart = yMajor ? x1 : y1, minorEnd = yMajor ? x2 : y2;
  if (majorStart > majorEnd) {
    std::swap(majorStart, majorEnd);
    std::swap(minorStart, minorEnd);
  }
  const double dMajor = majorEnd - majorStart;
  const double dMinor = std::fabs(minorEnd - minorStart);
  const int minorStep = minorEnd >= minorStart ? 1 : -1;
  const double minorLow = std::min(minorStart, minorEnd),
               minorHigh = std::max(minorStart, minorEnd);
  int decision = int(2 * dMinor - dMajor);
  const int growStraight = int(2 * dMinor);
  const int growDiagonal = int(2 * (dMinor - dMajor));
  int minor = int(minorStart);
  for (int major = int(majorStart); major <= majorEnd; ++major) {
    if (yMajor)
      plot(minor, major);
    else
      plot(major, minor);
    if (decision < 1) {
      decision += growStraight;
    } else {
      decision += growDiagonal;
      minor += minorStep;
      if (minor < minorLow || minor > minorHigh) break;
    }
  }
  MarkBitsChanged();
}

void MemoryImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                                 int drawMode) {
  if (StraightLine(*this, x1, y1, x2, y2, color, drawMode)) return;
  if (drawMode != 0) return;
  uint32_t* bits = GetBits();
  auto plot = [&](int x, int y, int weight) {
    if (color.mAlpha != 255) weight = ((color.mAlpha + 1) * weight) >> 8;
    if (weight <= 0 || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint32_t& d = bits[size_t(y) * size_t(mWidth) + size_t(x)];
    d = blend::Fill(d, color, uint32_t(weight));
  };

  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int x = int(x1), y = int(y1);
  const int endX = int(x2), endY = int(y2);
  const int dx = std::abs(endX - x), dy = endY - y;
  const int xStep = endX >= x ? 1 : -1;
  uint32_t error = uint32_t(std::fabs(y1 - y) * std::fabs(x1 - x) * 65536);
  const bool yMajor = dx < dy;
  const int steps = yMajor ? dy : dx;
  const uint32_t growth =
      steps == 0 ? 0 : uint32_t((yMajor ? double(dx) / dy : double(dy) / dx) * 65536);

  plot(x, y, 255 - int(error >> 8));
  int e = int(error >> 8);
  for (int step = 1; step < steps; ++step) {
    error += growth;
    bool minorAdvance = error > 0xFFFF;
    error &= 0xFFFF;
    if (yMajor) {
      if (minorAdvance) x += xStep;
      ++y;
    } else {
      if (minorAdvance) ++y;
      x += xStep;
    }
    e = int(error >> 8);
    plot(x, y, 255 - e);
    if (yMajor) {
      if (x < mWidth - 1) plot(x + xStep, y, e);
    } else {
      if (y < mHeight - 1) plot(x, y + 1, e);
    }
  }
  if (steps > 0) plot(endX, endY, 255 - e);
  MarkBitsChanged();
}

void MemoryImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                      int drawMode) {
  BltDispatch(source, x, y, srcRect, color, drawMode, false);
}

void MemoryImage::BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                             int drawMode) {
  BltDispatch(source, x, y, srcRect, color, drawMode, true);
}

void MemoryImage::BltDispatch(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                              int drawMode, bool mirror) {
  if (drawMode != 0 && drawMode != 1) return;
  const blend::Source src = blend::ResolveSource(source, srcRect);
  if (src.image == nullptr) return;
  // The part of the source rectangle outside its image is not drawn; the rest stays in place.
  x += mirror ? src.cutRight : src.cutLeft;
  y += src.cutTop;
  // Clip the destination rectangle to this image and move the source edges with it.
  Rect dest(x, y, src.rect.mWidth, src.rect.mHeight);
  const Rect visible = dest.Intersection(Rect(0, 0, mWidth, mHeight));
  if (visible.mWidth <= 0 || visible.mHeight <= 0) return;
  const int cutLeft = visible.mX - dest.mX;
  const int cutRight = dest.mX + dest.mWidth - (visible.mX + visible.mWidth);
  Rect s(src.rect.mX + (mirror ? cutRight : cutLeft), src.rect.mY + (visible.mY - dest.mY),
         visible.mWidth, visible.mHeight);
  if (drawMode == 0)
    NormalBlt(src.image, visible.mX, visible.mY, s, color, mirror);
  else
    AdditiveBlt(src.image, visible.mX, visible.mY, s, color, mirror);
  MarkBitsChanged();
}

void MemoryImage::NormalBlt(MemoryImage* source, int x, int y, const Rect& s, const Color& color,
                            bool mirror) {
  uint32_t* bits = GetBits();
  const SourceReader reader(source);
  const int step = mirror ? -1 : 1;
  const bool white = blend::IsWhite(color);
  if (white && !mHasTransparency && !mHasTranslucency) {
    // Opaque destination: whole runs of opaque source pixels are copied, transparent ones skipped.
    const uint8_t* runs = source->GetAlphaRunLengths();
    for (int row = 0; row < s.mHeight; ++row) {
      const int sy = s.mY + row;
      uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(mirror ? x + s.mWidth - 1 : x);
      const uint8_t* run = runs + size_t(sy) * size_t(source->mWidth);
      int col = 0;
      while (col < s.mWidth) {
        const int sx = s.mX + col;
        const int n = std::min<int>(run[sx], s.mWidth - col);
        const uint32_t alpha = reader.At(sx, sy) >> 24;
        if (alpha == 255) {
          for (int k = 0; k < n; ++k) d[(col + k) * step] = reader.At(sx + k, sy);
        } else if (alpha != 0) {
          for (int k = 0; k < n; ++k) {
            const uint32_t p = reader.At(sx + k, sy);
            uint32_t& out = d[(col + k) * step];
            out = blend::OverWhite(out | 0xFF000000u, p, p >> 24);
          }
        }
        col += n;
      }
    }
    return;
  }
  for (int row = 0; row < s.mHeight; ++row) {
    const int sy = s.mY + row;
    uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(mirror ? x + s.mWidth - 1 : x);
    for (int col = 0; col < s.mWidth; ++col) {
      uint32_t& out = d[col * step];
      out = blend::OverColored(out, reader.At(s.mX + col, sy), color);
    }
  }
}

void MemoryImage::AdditiveBlt(MemoryImage* source, int x, int y, const Rect& s, const Color& color,
                              bool mirror) {
  uint32_t* bits = GetBits();
  const SourceReader reader(source);
  const uint8_t* sat = SaturationTable();
  const int step = mirror ? -1 : 1;
  const bool white = blend::IsWhite(color);
  const bool translucent = source->mHasTranslucency;
  const uint32_t ca = uint32_t(color.mAlpha);
  const uint32_t kr = (ca * uint32_t(color.mRed)) / 255;
  const uint32_t kg = (uint32_t(color.mGreen) * ca) / 255;
  const uint32_t kb = (ca * uint32_t(color.mBlue)) / 255;
  for (int row = 0; row < s.mHeight; ++row) {
    const int sy = s.mY + row;
    uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(mirror ? x + s.mWidth - 1 : x);
    for (int col = 0; col < s.mWidth; ++col) {
      const uint32_t p = reader.At(s.mX + col, sy);
      const uint32_t sa = p >> 24, sr = (p >> 16) & 0xFF, sg = (p >> 8) & 0xFF, sb = p & 0xFF;
      uint32_t tr, tg, tb;
      if (white) {
        tr = translucent ? (sr * sa) >> 8 : sr;
        tg = translucent ? (sg * sa) >> 8 : sg;
        tb = translucent ? (sb * sa) >> 8 : sb;
      } else if (translucent) {
        tr = ((kr * sr) * sa) >> 16;
        tg = (sa * (sg * kg)) >> 16;
        tb = (sa * ((kb * sb) >> 8)) >> 8;
      } else {
        tr = (kr * sr) >> 8;
        tg = (sg * kg) >> 8;
        tb = (kb * sb) >> 8;
      }
      uint32_t& out = d[col * step];
      const uint32_t dv = out;
      out = (dv & 0xFF000000u) | uint32_t(sat[((dv >> 16) & 0xFF) + tr]) << 16 |
            uint32_t(sat[((dv >> 8) & 0xFF) + tg]) << 8 | sat[(dv & 0xFF) + tb];
    }
  }
}

}  // namespace Lark
