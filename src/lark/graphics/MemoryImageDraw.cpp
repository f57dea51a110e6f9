// The memory image's software drawing: fills, lines, coverage spans and the plain, additive and
// mirrored blits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/SoftwareBlend.h"

namespace Lark {

namespace blend {

// Clips the source rectangle to the image, then climbs through the parent images, moving it by
// each sub-rectangle's offset and clipping again, so the result lies in the root image's pixels;
// cuts add up per side for callers to move the destination. A rectangle (-2, 0, 10, 5) in a 6-wide
// image gives cuts of 2 on the left and 2 on the right and the rectangle (0, 0, 6, 5).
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
  // The root is marked drawn even when the rectangle turns out empty or the root is no memory
  // image.
  image->mDrawn = true;
  out.image = dynamic_cast<MemoryImage*>(image);
  out.rect = rect;
  // A rectangle clipped to nothing gives no image, so callers draw nothing.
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

  // The palette form is read as it is; only an image without one has GetBits called, which may
  // restore purged pixels.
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
  // The draw mode is ignored. A rectangle wholly outside the image draws nothing and leaves the
  // caches.
  const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) return;
  uint32_t* bits = GetBits();
  for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
    uint32_t* row = bits + size_t(y) * size_t(mWidth);
    // Opaque colours are stored as they are; others blend each pixel with the colour's alpha as
    // weight.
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
    // Each span is three ints: row, first column and width.
    const int y = spans[3 * s], x = spans[3 * s + 1], width = spans[3 * s + 2];
    const int cy = y - coverY;
    // Rows outside the image or the coverage mask are skipped; columns likewise below.
    if (y < 0 || y >= mHeight || cy < 0 || cy >= coverHeight) continue;
    for (int col = 0; col < width; ++col) {
      const int dx = x + col;
      const int cx = x - coverX + col;
      if (dx < 0 || dx >= mWidth || cx < 0 || cx >= coverWidth) continue;
      const uint32_t cov = coverage[size_t(cy) * size_t(coverWidth) + size_t(cx)];
      // The weight is alpha scaled by (coverage + 1) / 256: alpha 255 at coverage 127 gives 127,
      // and coverage 0 always gives 0, so nothing is blended.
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
  // Vertical: equal x and differing y. Both end rows are filled, so y from 2 to 5 gives height 4;
  // int() truncates the coordinates toward zero.
  if (y1 != y2 && x1 == x2) {
    const int top = int(std::min(y1, y2)), bottom = int(std::max(y1, y2));
    image.FillRect(Rect(int(x1), top, 1, bottom - top + 1), color, drawMode);
    return true;
  }
  // Equal y with equal x lands here too, as a single pixel.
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
  // Straight lines above ignore the mode; other lines are drawn only in modes 0 and 1.
  if (drawMode != 0 && drawMode != 1) return;
  uint32_t* bits = GetBits();
  const uint8_t* sat = SaturationTable();
  const uint32_t ca = uint32_t(color.mAlpha);
  const uint32_t channels[3] = {uint32_t(color.mRed), uint32_t(color.mGreen),
                                uint32_t(color.mBlue)};
  auto plot = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint32_t& d = bits[size_t(y) * size_t(mWidth) + size_t(x)];
    // The plotted pixel is always opaque.
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const uint32_t dc = (d >> shift) & 0xFF;
      const uint32_t c = channels[k];
      uint32_t v;
      if (drawMode == 1) {
        // Additive: the destination channel plus the colour channel scaled by alpha, looked up in
        // the saturation table.
        v = sat[dc + (c * ca) / 255];
      } else if (ca == 255) {
        // An opaque colour gives c * 255 / 256 rounded down after adding 127: 255 gives 254.
        v = (c * 255 + 127) >> 8;
      } else {
        // Translucent: the colour premultiplied by alpha plus the destination weighted by 256 -
        // alpha; alpha 128 and colour 255 over 0 give 127.
        const uint32_t p = ((((ca * c + 128) >> 8) * 255 + 127) >> 8);
        v = p + (((256 - ca) * dc + 127) >> 8);
      }
      out |= (v & 0xFF) << shift;
    }
    d = out;
  };

  // Lines of equal extent in both axes take y as the major axis.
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
  // Bresenham's decision terms from the real-valued extents, truncated to int.
  int decision = int(2 * dMinor - dMajor);
  const int growStraight = int(2 * dMinor);
  const int growDiagonal = int(2 * (dMinor - dMajor));
  int minor = int(minorStart);
  // The walk runs while the integer major coordinate has not passed the end, so both end points
  // are plotted.
  for (int major = int(majorStart); major <= majorEnd; ++major) {
    if (yMajor)
      plot(minor, major);
    else
      plot(major, minor);
    // Below 1 the walk steps straight along the major axis; otherwise the minor coordinate moves
    // too.
    if (decision < 1) {
      decision += growStraight;
    } else {
      decision += growDiagonal;
      minor += minorStep;
      // The walk stops once the minor coordinate leaves the span between the end points.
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
    // A translucent colour scales the weight by (alpha + 1) / 256.
    if (color.mAlpha != 255) weight = ((color.mAlpha + 1) * weight) >> 8;
    if (weight <= 0 || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint32_t& d = bits[size_t(y) * size_t(mWidth) + size_t(x)];
    d = blend::Fill(d, color, uint32_t(weight));
  };

  // Ordering the points by y makes y grow along the walk.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int x = int(x1), y = int(y1);
  const int endX = int(x2), endY = int(y2);
  const int dx = std::abs(endX - x), dy = endY - y;
  const int xStep = endX >= x ? 1 : -1;
  // The starting error is the product of the first point's fractional parts, in 16.16 fixed point.
  uint32_t error = uint32_t(std::fabs(y1 - y) * std::fabs(x1 - x) * 65536);
  // x is the major axis when dx >= dy, ties included.
  const bool yMajor = dx < dy;
  const int steps = yMajor ? dy : dx;
  // The slope in 16.16: dx 2 and dy 4 give 0x8000, so x moves on every second row.
  const uint32_t growth =
      steps == 0 ? 0 : uint32_t((yMajor ? double(dx) / dy : double(dy) / dx) * 65536);

  // The first pixel gets 255 less the error's top byte.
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
    // Each step splits 255 between the pixel on the line and its neighbour in the minor direction,
    // by the error's top byte.
    plot(x, y, 255 - e);
    if (yMajor) {
      // The neighbour is not plotted when the line pixel sits at the last column or row.
      if (x < mWidth - 1) plot(x + xStep, y, e);
    } else {
      if (y < mHeight - 1) plot(x, y + 1, e);
    }
  }
  // The end point takes the last step's weight.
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
  // For a mirror, the destination's left cut removes source columns from the right: a 10-wide
  // mirrored blit at x -3 keeps source columns 0 to 6.
  Rect s(src.rect.mX + (mirror ? cutRight : cutLeft), src.rect.mY + (visible.mY - dest.mY),
         visible.mWidth, visible.mHeight);
  if (drawMode == 0)
    NormalBlt(src.image, visible.mX, visible.mY, s, color, mirror);
  else
    AdditiveBlt(src.image, visible.mX, visible.mY, s, color, mirror);
  // Only the destination's caches are dropped; the source's stay.
  MarkBitsChanged();
}

namespace {

// The source pixels of one blit row in drawing order (left to right on the destination):
// straight from the image when it can be, else gathered from the palette or reversed for a
// mirrored blit into a buffer kept between rows.
class SourceRow {
 public:
  SourceRow(MemoryImage* image, bool mirror) : mReader(image), mIrror(mirror) {}
  // Unmirrored plain rows point straight into the image; other rows are copied into the buffer,
  // reversed when mirrored, so a pointer lasts only until the next Get.
  const uint32_t* Get(int x, int y, int width) {
    if (mReader.palette == nullptr && !mIrror)
      return mReader.bits + size_t(y) * size_t(mReader.stride) + size_t(x);
    mBuffer.resize(size_t(width));
    for (int k = 0; k < width; ++k)
      mBuffer[size_t(mIrror ? width - 1 - k : k)] = mReader.At(x + k, y);
    return mBuffer.data();
  }

 private:
  SourceReader mReader;
  bool mIrror;
  std::vector<uint32_t> mBuffer;
};

}  // namespace

void MemoryImage::NormalBlt(MemoryImage* source, int x, int y, const Rect& s, const Color& color,
                            bool mirror) {
  uint32_t* bits = GetBits();
  const bool white = blend::IsWhite(color);
  // A white colour over an opaque destination takes the run paths; a tint or a see-through
  // destination goes through OverRun below.
  if (white && !mHasTransparency && !mHasTranslucency) {
    // Opaque destination: whole runs of opaque source pixels are copied, transparent ones skipped.
    const SourceReader reader(source);
    const bool direct = reader.palette == nullptr && !mirror;
    // The source's flags are refreshed before they are trusted; flags set by hand never allow the
    // bulk copy.
    source->UpdateAlphaFlags();
    if (direct && source != this && !source->mAlphaFlagsByHand && !source->mHasTransparency &&
        !source->mHasTranslucency) {
      // The scan of the source's pixels found every one opaque: the rows are copied in one pass,
      // in a single copy when source and destination rows lie end to end.
      const uint32_t* from = reader.bits + size_t(s.mY) * size_t(reader.stride) + size_t(s.mX);
      uint32_t* to = bits + size_t(y) * size_t(mWidth) + size_t(x);
      const size_t rowBytes = size_t(s.mWidth) * sizeof *from;
      // Rows lie end to end only when both images are as wide as the blit, so the whole block is
      // one copy.
      if (s.mWidth == mWidth && s.mWidth == reader.stride) {
        std::memcpy(to, from, rowBytes * size_t(s.mHeight));
      } else {
        for (int row = 0; row < s.mHeight; ++row)
          std::memcpy(to + size_t(row) * size_t(mWidth), from + size_t(row) * size_t(reader.stride),
                      rowBytes);
      }
      return;
    }
    // The run table lets a whole run of one alpha class be handled at once.
    const uint8_t* runs = source->GetAlphaRunLengths();
    uint32_t gathered[256];  // a run is at most 255 pixels
    for (int row = 0; row < s.mHeight; ++row) {
      const int sy = s.mY + row;
      // Mirrored rows start at the right end and are written leftward through d[-(col + k)].
      uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(mirror ? x + s.mWidth - 1 : x);
      const uint8_t* run = runs + size_t(sy) * size_t(source->mWidth);
      int col = 0;
      while (col < s.mWidth) {
        const int sx = s.mX + col;
        // A run is cut at the blit's right edge.
        int n = std::min<int>(run[sx], s.mWidth - col);
        const uint32_t alpha = reader.At(sx, sy) >> 24;
        if (direct) {
          // Runs are at most 255 pixels: one copy or blend goes on over the next runs of the
          // same kind.
          auto kind = [](uint32_t a) { return a == 0 ? 0 : a == 255 ? 2 : 1; };
          while (col + n < s.mWidth && kind(reader.At(sx + n, sy) >> 24) == kind(alpha))
            n += std::min<int>(run[sx + n], s.mWidth - col - n);
        }
        // Transparent runs are skipped, leaving the destination as it was.
        if (alpha != 0) {
          const uint32_t* p = gathered;
          if (direct)
            p = reader.bits + size_t(sy) * size_t(reader.stride) + size_t(sx);
          else
            for (int k = 0; k < n; ++k) gathered[k] = reader.At(sx + k, sy);
          if (!mirror) {
            // Opaque runs are copied; translucent ones are blended over the opaque destination.
            if (alpha == 255)
              std::memcpy(d + col, p, size_t(n) * sizeof *p);
            else
              blend::OverOpaqueRun(d + col, p, n);
          } else {
            for (int k = 0; k < n; ++k) {
              uint32_t& out = d[-(col + k)];
              // Mirrored translucent pixels blend over the destination forced opaque.
              out = alpha == 255 ? p[k] : blend::OverWhite(out | 0xFF000000u, p[k], p[k] >> 24);
            }
          }
        }
        col += n;
      }
    }
    return;
  }
  // Each row is blended by OverRun with the colour, read in drawing order.
  SourceRow rows(source, mirror);
  for (int row = 0; row < s.mHeight; ++row) {
    const int sy = s.mY + row;
    uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(x);
    blend::OverRun(d, rows.Get(s.mX, sy, s.mWidth), s.mWidth, color);
  }
}

void MemoryImage::AdditiveBlt(MemoryImage* source, int x, int y, const Rect& s, const Color& color,
                              bool mirror) {
  uint32_t* bits = GetBits();
  const uint8_t* sat = SaturationTable();
  const bool saturating = blend::IsSaturating(sat);
  SourceRow rows(source, mirror);
  for (int row = 0; row < s.mHeight; ++row) {
    const int sy = s.mY + row;
    uint32_t* d = bits + size_t(y + row) * size_t(mWidth) + size_t(x);
    // The source's translucency flag is passed as last computed; this path does not rescan it.
    blend::AddRun(d, rows.Get(s.mX, sy, s.mWidth), s.mWidth, color, source->mHasTranslucency, sat,
                  saturating);
  }
}

}  // namespace Lark
