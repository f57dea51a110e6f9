// The memory image's blits that do not copy pixel for pixel: the rotated blit (also the blit at a
// sub-pixel position), the nearest and smooth stretches, and the blit through a matrix and the
// textured triangles, which the software triangle rasteriser draws.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/SoftwareBlend.h"
#include "lark/raster/TriangleRasteriser.h"

namespace Lark {

namespace {

// Each rotated corner is clamped to plus or minus this value before the bounding box is taken, so
// a huge position or pivot still gives a finite box whose origin fits the int conversions in
// BltWithRotation.
constexpr double kCoordinateLimit = 10000000.0;

// A clip rectangle is never allowed to reach outside the destination's pixels.
Rect ClipToImage(const Rect& clip, const Image& image) {
  return clip.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
}

}  // namespace

// Turns the four corners of srcRect about the pivot (centerX, centerY), measured from the
// rectangle's top-left placed at (x, y), and takes their axis-aligned box cut to clip; false means
// nothing is left to draw. Example: w 4, h 2, pivot 0, angle pi/2 (c 0, s 1): the top-right corner
// lands at (x, y - 4) and the bottom-left at (x + 2, y), so the box spans x to x + 2 and y - 4 to
// y.
bool MemoryImage::GetRotatedBounds(float x, float y, const Rect& srcRect, const Rect& clip,
                                   double angle, RectD& bounds, float centerX, float centerY) {
  const float c = float(std::cos(angle));
  const float s = float(std::sin(angle));
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int corner = 0; corner < 4; ++corner) {
    // Bit 0 of corner picks the right edge and bit 1 the bottom edge, so the loop visits all four
    // corners.
    const float dx = float(corner & 1 ? srcRect.mWidth : 0) - centerX;
    const float dy = float(corner & 2 ? srcRect.mHeight : 0) - centerY;
    double px = x + centerX + dx * c + dy * s;
    double py = y + centerY - dx * s + dy * c;
    px = std::clamp(px, -kCoordinateLimit, kCoordinateLimit);
    py = std::clamp(py, -kCoordinateLimit, kCoordinateLimit);
    // The first corner seeds all four extremes, so the zero initial values never join the
    // comparison.
    if (corner == 0 || px < minX) minX = px;
    if (corner == 0 || px > maxX) maxX = px;
    if (corner == 0 || py < minY) minY = py;
    if (corner == 0 || py > maxY) maxY = py;
  }
  bounds = RectD(minX, minY, maxX - minX, maxY - minY).Intersection(RectD(clip));
  return bounds.mWidth > 0 && bounds.mHeight > 0;
}

// A rotation of zero about the origin: the position keeps its fraction, so the blit goes through
// the bilinear path below and lands between pixels.
void MemoryImage::BltFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                           const Color& color, int drawMode) {
  BltWithRotation(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BltWithRotation(Image* source, float x, float y, const Rect& srcRect,
                                  const Rect& clip, const Color& color, int drawMode, double angle,
                                  float centerX, float centerY) {
  const blend::Source src = blend::ResolveSource(source, srcRect);
  // A null image from ResolveSource ends the draw before anything is read.
  if (src.image == nullptr) return;
  // Only the part of the source rectangle inside its image is drawn, where it would have been.
  x += float(src.cutLeft);
  y += float(src.cutTop);
  // The pivot is given from the asked rectangle's corner; it moves back by the same cut so it
  // stays at the same place once the origin has moved forward.
  centerX -= float(src.cutLeft);
  centerY -= float(src.cutTop);

  RectD box;
  if (!GetRotatedBounds(x, y, src.rect, ClipToImage(clip, *this), angle, box, centerX, centerY))
    return;
  const int bx = int(box.mX), by = int(box.mY);
  // Last column index relative to bx, from the truncated box width: a width of 10.5 gives 9.
  const int lastColumn = int(box.mWidth - 1);

  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // Per-column steps through the source in 16.16 fixed point: at angle 0, du is 65536 (one texel
  // per pixel) and dv is 0.
  const int64_t du = int64_t(cosA * 65536), dv = int64_t(sinA * 65536);
  const int64_t W = src.rect.mWidth, H = src.rect.mHeight;

  MemoryImage* image = src.image;
  // A palettised image is read through its colour table; otherwise the 32-bit pixels are read
  // directly, so exactly one of texels and palette is set.
  const uint32_t* palette =
      image->mColorTable && image->mColorIndices ? image->mColorTable.get() : nullptr;
  const uint8_t* indices = palette != nullptr ? image->mColorIndices.get() : nullptr;
  const uint32_t* texels = palette != nullptr ? nullptr : image->GetBits();
  const size_t stride = size_t(image->mWidth);
  // Fetches one texel by coordinates relative to src.rect, within the image's full stride.
  auto texel = [&](int64_t tx, int64_t ty) {
    const size_t i = size_t(src.rect.mY + ty) * stride + size_t(src.rect.mX + tx);
    return palette != nullptr ? palette[indices[i]] : texels[i];
  };

  const bool white = blend::IsWhite(color);
  // The colour channels carry +1 so that after the final shift by 16 a channel of 255 leaves the
  // sample unchanged.
  const uint32_t cr = uint32_t(color.mRed) + 1, cg = uint32_t(color.mGreen) + 1,
                 cb = uint32_t(color.mBlue) + 1, ca = uint32_t(color.mAlpha);
  const uint8_t* sat = SaturationTable();
  uint32_t* bits = GetBits();
  bool drew = false;

  for (int i = 0; i < box.mHeight; ++i) {
    const int py = by + i;
    // Each row starts from its leftmost box pixel, taken back through the inverse rotation into
    // source coordinates (relative to src.rect) in 16.16 fixed point.
    const float ox = float(bx) - x - centerX;
    const float oy = float(py) - y - centerY;
    int64_t u = int64_t(65536 * (centerX + ox * cosA - oy * sinA));
    int64_t v = int64_t(65536 * (centerY + ox * sinA + oy * cosA));

    // Narrow the row to the columns whose 2 by 2 texel block lies inside the source rectangle.
    int64_t s = 0, e = lastColumn;
    // Cuts [s, e] to the columns where the coordinate p + k * dp has an integer part between 0 and
    // size - 2; false means no column of this row qualifies. The divisions only estimate the ends,
    // which the loops after it settle exactly.
    auto narrow = [&](int64_t p, int64_t dp, int64_t size, bool isV) {
      if (dp < 0) {
        // Moving down and already below zero, every later column is below zero too.
        if ((p >> 16) < 0) return false;
        s = std::max(s, (size * 65536 - p - 0x27FFF) / dp);
        e = std::min(e, isV ? -(p / dp) : (0x7FFF - p) / dp);
      } else if (dp > 0) {
        // Moving up and already past the last full block, every later column is too.
        if ((p >> 16) >= size - 1) return false;
        s = std::max(s, (65536 - p) / dp);
        e = std::min(e, (size * 65536 - p - 0x17FFF) / dp);
      } else if (!(p >= 0 && p < size * 65536 - 65536)) {
        return false;
      }
      return true;
    };
    if (!narrow(u, du, W, false) || !narrow(v, dv, H, true)) continue;
    auto inside = [&](int64_t k) {
      const int64_t uu = (u + k * du) >> 16, vv = (v + k * dv) >> 16;
      return uu >= 0 && uu <= W - 2 && vv >= 0 && vv <= H - 2;
    };
    while (s <= e && !inside(s)) ++s;
    while (e >= s && !inside(e)) --e;
    if (s > e) continue;
    // u and v move to the first drawn column; the loop then adds one step per column.
    u += s * du;
    v += s * dv;

    uint32_t* d = bits + size_t(py) * size_t(mWidth);
    for (int64_t col = s; col <= e; ++col, u += du, v += dv) {
      const int64_t tx = u >> 16, ty = v >> 16;
      uint32_t t[4];
      if (palette == nullptr) {
        // A direct pixel image reads the block as top-left, top-right, bottom-left and
        // bottom-right, the order of the weights in w.
        const uint32_t* top = texels + size_t(src.rect.mY + ty) * stride + size_t(src.rect.mX + tx);
        t[0] = top[0];
        t[1] = top[1];
        t[2] = top[stride];
        t[3] = top[stride + 1];
      } else {
        t[0] = texel(tx, ty);
        t[1] = texel(tx + 1, ty);
        t[2] = texel(tx, ty + 1);
        t[3] = texel(tx + 1, ty + 1);
      }
      // The products stay below 2^32: fx and fy are at least 1.
      const uint32_t fx = uint32_t((u & 0xFFFE) + 1), fy = uint32_t((v & 0xFFFE) + 1);
      // Bilinear weights in 16-bit fixed point that together come to about 65536; at a half-texel
      // fraction in both directions each is about a quarter.
      const uint32_t w[4] = {((65536 - fx) * (65536 - fy)) >> 16, (fx * (65536 - fy)) >> 16,
                             ((65536 - fx) * fy) >> 16, (fx * fy) >> 16};
      uint32_t wa[4];
      uint32_t sum = 0;
      for (int k = 0; k < 4; ++k) {
        // Each weight is scaled by its texel's alpha (and by the colour's alpha when not white),
        // so sum is the interpolated coverage, 0 to about 255, and the colour channels below are
        // alpha-weighted.
        wa[k] = (w[k] * (t[k] >> 24)) >> 16;
        if (!white) wa[k] = (wa[k] * ca) >> 8;
        sum += wa[k];
      }
      // A fully transparent sample leaves the destination pixel untouched.
      if (sum == 0) continue;
      uint32_t pr = 0, pg = 0, pb = 0;
      for (int k = 0; k < 4; ++k) {
        pr += ((t[k] >> 16) & 0xFF) * wa[k];
        pg += ((t[k] >> 8) & 0xFF) * wa[k];
        pb += (t[k] & 0xFF) * wa[k];
      }
      if (white) {
        // Shifting by 8 undoes the 0 to 255 scale of the weights, leaving alpha-premultiplied
        // channels.
        pr >>= 8;
        pg >>= 8;
        pb >>= 8;
      } else {
        pr = uint32_t((uint64_t(pr) * cr) >> 16);
        pg = uint32_t((uint64_t(pg) * cg) >> 16);
        pb = uint32_t((uint64_t(pb) * cb) >> 16);
      }
      uint32_t& out = d[bx + col];
      const uint32_t dv32 = out;
      const uint32_t dr = (dv32 >> 16) & 0xFF, dg = (dv32 >> 8) & 0xFF, db = dv32 & 0xFF;
      // drawMode 0 blends over the destination; any other mode adds the channels through the
      // saturation table and keeps the destination's alpha.
      if (drawMode == 0) {
        // Coverage above 250 counts as opaque: the premultiplied colour is written with full
        // alpha.
        if (sum > 250) {
          out = 0xFF000000u | pr << 16 | pg << 8 | pb;
        } else {
          const uint32_t inv = 256 - sum;
          const uint32_t da = dv32 >> 24;
          // a is the combined coverage on a 1 to 256 scale; mix divides the premultiplied sum by
          // it to get straight colour. Example: a transparent destination (da 0) and sum 128 give
          // a 128, stored alpha 127, and each channel p * 256 / 128, that is 2p.
          const uint32_t a = 256 - (((256 - da) * inv) >> 8);
          auto mix = [&](uint32_t dc, uint32_t p) {
            return ((((dc * da) >> 8) * inv + p * 256) / a) & 0xFF;
          };
          out = (a - 1) << 24 | mix(dr, pr) << 16 | mix(dg, pg) << 8 | mix(db, pb);
        }
      } else {
        out = (dv32 & 0xFF000000u) | uint32_t(sat[dr + pr]) << 16 | uint32_t(sat[dg + pg]) << 8 |
              sat[db + pb];
      }
      drew = true;
    }
  }
  // The change is marked only when at least one pixel was written.
  if (drew) MarkBitsChanged();
}

// Maps the part of destRect that survives clip back onto srcRect in proportion. Example: source
// width 100 stretched to a dest width 50 at x 0, with the clip from 10 width 20: sx is 2, so the
// source starts 20 after srcRect.mX and is 100 + 2 * (20 - 50) = 40 wide.
bool MemoryImage::GetStretchRects(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                  RectD& srcOut, Rect& clippedDest) {
  if (destRect.mWidth <= 0 || destRect.mHeight <= 0) return false;
  clippedDest = destRect.Intersection(clip);
  const double sx = double(srcRect.mWidth) / destRect.mWidth;
  const double sy = double(srcRect.mHeight) / destRect.mHeight;
  srcOut = RectD(sx * (clippedDest.mX - destRect.mX) + srcRect.mX,
                 sy * (clippedDest.mY - destRect.mY) + srcRect.mY,
                 srcRect.mWidth + sx * (clippedDest.mWidth - destRect.mWidth),
                 srcRect.mHeight + sy * (clippedDest.mHeight - destRect.mHeight));
  return srcOut.mWidth > 0 && srcOut.mHeight > 0;
}

bool MemoryImage::GetStretchRectsMirrored(const Rect& srcRect, const Rect& clip,
                                          const Rect& destRect, RectD& srcOut, Rect& clippedDest) {
  // Only the horizontal start changes: the leftmost drawn column shows the source's right side, so
  // the offset is measured from the dest's right edge. With the example above the source starts at
  // 2 * (50 - 10 - 20) = 40 and spans 40 to 80.
  if (!GetStretchRects(srcRect, clip, destRect, srcOut, clippedDest)) return false;
  const double sx = double(srcRect.mWidth) / destRect.mWidth;
  srcOut.mX =
      sx * (destRect.mX + destRect.mWidth - clippedDest.mX - clippedDest.mWidth) + srcRect.mX;
  return true;
}

void MemoryImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect,
                             const Rect& clip, const Color& color, int drawMode, bool nearest) {
  StretchDispatch(source, destRect, srcRect, clip, color, drawMode, nearest, false);
}

void MemoryImage::StretchBltFlipped(Image* source, const Rect& destRect, const Rect& srcRect,
                                    const Rect& clip, const Color& color, int drawMode,
                                    bool nearest) {
  StretchDispatch(source, destRect, srcRect, clip, color, drawMode, nearest, true);
}

void MemoryImage::StretchDispatch(Image* source, const Rect& destRect, const Rect& srcRect,
                                  const Rect& clip, const Color& color, int drawMode, bool nearest,
                                  bool mirror) {
  const blend::Source src = blend::ResolveSource(source, srcRect);
  // A source rectangle reaching outside its image is refused before any pixel is read.
  if (src.image == nullptr || src.cutLeft != 0 || src.cutTop != 0 || src.cutRight != 0 ||
      src.cutBottom != 0)
    return;
  RectD region;
  Rect target;
  const Rect visible = ClipToImage(clip, *this);
  const bool mapped = mirror ? GetStretchRectsMirrored(src.rect, visible, destRect, region, target)
                             : GetStretchRects(src.rect, visible, destRect, region, target);
  // A stretch whose target is cut away entirely draws nothing.
  if (!mapped || target.mWidth <= 0 || target.mHeight <= 0) return;
  if (!nearest) {
    SmoothStretch(src.image, target, region, color, drawMode, mirror);
    return;
  }

  // Every row is gathered in drawing order (right to left from the source when mirrored) and
  // composited like a row of the plain blit, the colour included.
  MemoryImage* image = src.image;
  // Sample positions are capped at the last column and row of the source rectangle, since the
  // truncated steps can reach one past its edge.
  const int right = src.rect.mX + src.rect.mWidth - 1;
  const int bottom = src.rect.mY + src.rect.mHeight - 1;
  std::vector<int> columns(size_t(target.mWidth));
  for (int i = 0; i < target.mWidth; ++i)
    columns[size_t(i)] = std::min(right, int(region.mX + i * (region.mWidth / target.mWidth)));
  // Reversing the column table mirrors the row horizontally; rows are never flipped.
  if (mirror) std::reverse(columns.begin(), columns.end());
  const bool palette = image->mColorTable && image->mColorIndices;
  const uint32_t* texels = palette ? nullptr : image->GetBits();
  std::vector<uint32_t> line(size_t(target.mWidth));
  uint32_t* bits = GetBits();
  for (int j = 0; j < target.mHeight; ++j) {
    // The source row for target row j, chosen like the columns.
    const int sy = std::min(bottom, int(region.mY + j * (region.mHeight / target.mHeight)));
    const size_t sourceRow = size_t(sy) * size_t(image->mWidth);
    for (size_t i = 0; i < line.size(); ++i) {
      const size_t at = sourceRow + size_t(columns[i]);
      line[i] = palette ? image->mColorTable[image->mColorIndices[at]] : texels[at];
    }
    uint32_t* d = bits + size_t(target.mY + j) * size_t(mWidth) + size_t(target.mX);
    blend::OverRun(d, line.data(), target.mWidth, color);
  }
  MarkBitsChanged();
}

namespace {

// Spreads one source line of n samples (channel accumulators of 4 per sample) onto the
// accumulators of the target line: each target index k (from 1; 0 is a margin) receives a
// weighted share. Shrinking splits each sample's interval between the targets it covers; growing
// blends the two nearest samples.
template <class AddSample>
void Resample(double regionStart, double regionSize, int firstSample, int sampleCount,
              int targetCount, int unit, int accumulatorCount, AddSample add) {
  const int lastSample = firstSample + sampleCount - 1;
  // Shrinking, or the same size: scale is the width of one sample in target units, at most 1.
  // Example: region 0 size 4 into 2 targets: samples 0 and 1 both start inside accumulator 1 and
  // each add half a unit there.
  if (regionSize >= targetCount) {
    const double scale = targetCount / regionSize;
    for (int j = 0; j < sampleCount; ++j) {
      const double start = scale * (firstSample - regionStart) + 1 + j * scale;
      const double end = start + scale;
      const int k = int(std::floor(start));
      // A sample that maps outside the accumulators adds nothing.
      if (k < 0 || k >= accumulatorCount) continue;
      if (end <= k + 1) {
        add(k, firstSample + j, uint32_t(scale * unit));
      } else {
        // A sample that straddles a target boundary is split by the share of its width on each
        // side.
        add(k, firstSample + j, uint32_t((k + 1 - start) * unit));
        if (k + 1 < accumulatorCount) add(k + 1, firstSample + j, uint32_t((end - (k + 1)) * unit));
      }
    }
  } else {
    for (int i = 0; i < targetCount; ++i) {
      // Growing: with more than one target, the first and last targets land exactly on the
      // region's first and last positions. Example: region 0 size 2 into 4 targets gives p of 0,
      // 1/3, 2/3 and 1.
      const double p = targetCount == 1 ? regionStart + i * (regionSize / targetCount)
                                        : regionStart + i * (regionSize - 1) / (targetCount - 1);
      const int s0 = std::clamp(int(p), firstSample, lastSample);
      const int s1 = std::clamp(int(p) + 1, firstSample, lastSample);
      // The two nearest samples share exactly one unit, clamped to the samples read.
      const uint32_t w0 = uint32_t((1 - (p - int(p))) * unit);
      add(i + 1, s0, w0);
      add(i + 1, s1, uint32_t(unit) - w0);
    }
  }
}

}  // namespace

// Two-pass filtered stretch: columns are resampled into per-row accumulators, then rows are
// combined into each target row. srcRect may be fractional; x0 to x1 and y0 to y1 are the whole
// source pixels it touches, kept inside the image.
void MemoryImage::SmoothStretch(MemoryImage* source, const Rect& destRect, const RectD& srcRect,
                                const Color& color, int drawMode, bool mirror) {
  const int x0 = std::max(0, int(std::floor(srcRect.mX)));
  const int y0 = std::max(0, int(std::floor(srcRect.mY)));
  const int x1 = std::min(source->mWidth, int(std::ceil(srcRect.mX + srcRect.mWidth)));
  const int y1 = std::min(source->mHeight, int(std::ceil(srcRect.mY + srcRect.mHeight)));
  if (x1 <= x0 || y1 <= y0 || destRect.mWidth <= 0 || destRect.mHeight <= 0) return;
  const int cw = destRect.mWidth, ch = destRect.mHeight;
  const int rowsRead = y1 - y0;
  // Accumulator 0 is the margin and 1 to cw (1 to ch) are the drawn ones; the extra slots take
  // samples that spill past the last target.
  const int accW = cw + 4, accH = ch + 4;
  const bool palette = source->mColorTable && source->mColorIndices;
  const uint32_t* texels = palette ? nullptr : source->GetBits();
  auto pixel = [&](int x, int y) {
    const size_t i = size_t(y) * size_t(source->mWidth) + size_t(x);
    return palette ? source->mColorTable[source->mColorIndices[i]] : texels[i];
  };

  // The taps of both passes, worked out once: (target accumulator, source sample, weight).
  struct Tap {
    int k;
    int sample;
    uint32_t weight;
  };
  auto taps = [](double start, double size, int first, int count, int targets, int unit,
                 int accumulators) {
    std::vector<Tap> list;
    Resample(start, size, first, count, targets, unit, accumulators,
             [&](int k, int sample, uint32_t w) {
               list.push_back({k, sample, w});
             });
    return list;
  };
  // The units 257 and 256 multiply into every accumulator; a full channel of 255 gives 255 * 257 *
  // 256 >> 16 = 255 once both passes are done.
  const std::vector<Tap> across = taps(srcRect.mX, srcRect.mWidth, x0, x1 - x0, cw, 257, accW);
  // The vertical taps by the target row they feed (rows 1 to ch are the ones drawn).
  std::vector<Tap> down = taps(srcRect.mY, srcRect.mHeight, y0, rowsRead, ch, 256, accH);
  // Sorting the vertical taps by target row lets the row loop take them in one forward pass;
  // stable_sort keeps their order within a row.
  std::stable_sort(down.begin(), down.end(), [](const Tap& a, const Tap& b) { return a.k < b.k; });

  // Horizontal pass: every source row read becomes accW accumulators of 4 channels.
  std::vector<uint32_t> rows(size_t(rowsRead) * size_t(accW) * 4, 0);
  for (int r = 0; r < rowsRead; ++r) {
    uint32_t* acc = rows.data() + size_t(r) * size_t(accW) * 4;
    for (const Tap& t : across) {
      const uint32_t p = pixel(t.sample, y0 + r);
      uint32_t* a = acc + size_t(t.k) * 4;
      a[0] += (p >> 24) * t.weight;
      a[1] += ((p >> 16) & 0xFF) * t.weight;
      a[2] += ((p >> 8) & 0xFF) * t.weight;
      a[3] += (p & 0xFF) * t.weight;
    }
  }

  // Each filtered row is laid out in drawing order (reversed when mirrored). Without a colour
  // it goes over the destination without the destination's alpha; a colour is applied once, by
  // compositing the row like a row of the plain blit.
  uint32_t* bits = GetBits();
  // copy mode (drawMode 3 on a direct pixel source) writes the filtered row over the destination,
  // its alpha included, without a colour.
  const bool copy = drawMode == 3 && !palette;
  const bool white = blend::IsWhite(color);
  std::vector<uint32_t> line(size_t(cw), 0);
  std::vector<uint32_t> filtered(size_t(cw) * 4);
  auto tap = down.begin();
  for (int j = 0; j < ch; ++j) {
    // Vertical pass for this row: the filtered source rows that feed it, weighted.
    std::fill(filtered.begin(), filtered.end(), 0);
    while (tap != down.end() && tap->k < j + 1) ++tap;
    for (; tap != down.end() && tap->k == j + 1; ++tap) {
      // Starts at accumulator 1 of the source row, so filtered holds the cw drawn columns.
      const uint32_t* from = rows.data() + (size_t(tap->sample - y0) * size_t(accW) + 1) * 4;
      for (size_t n = 0; n < filtered.size(); ++n) filtered[n] += from[n] * tap->weight;
    }
    const uint32_t* acc = filtered.data();
    for (int i = 0; i < cw; ++i, acc += 4) {
      // The shift by 16 removes both units; the rounding of the weights can overshoot, hence the
      // clamp to 255.
      const uint32_t a = std::min<uint32_t>(acc[0] >> 16, 255);
      const uint32_t r = std::min<uint32_t>(acc[1] >> 16, 255);
      const uint32_t g = std::min<uint32_t>(acc[2] >> 16, 255);
      const uint32_t b = std::min<uint32_t>(acc[3] >> 16, 255);
      // Mirroring writes column i at the opposite end of the row.
      line[size_t(mirror ? cw - 1 - i : i)] = a << 24 | r << 16 | g << 8 | b;
    }
    uint32_t* d = bits + size_t(destRect.mY + j) * size_t(mWidth) + size_t(destRect.mX);
    if (copy) {
      std::copy(line.begin(), line.end(), d);
    } else if (!white) {
      blend::OverRun(d, line.data(), cw, color);
    } else {
      for (int i = 0; i < cw; ++i) {
        const uint32_t p = line[size_t(i)];
        const uint32_t a = p >> 24;
        if (a == 0) continue;
        const uint32_t dv = d[i];
        const uint32_t da = dv >> 24;
        // The destination's alpha grows toward 255 by the remaining share: a transparent
        // destination with a sample alpha of 128 gets 128.
        const uint32_t na = da + ((255 - da) * a) / 255;
        auto mix = [&](int shift) {
          const uint32_t dc = (dv >> shift) & 0xFF, sc = (p >> shift) & 0xFF;
          return std::min<uint32_t>(((dc * (256 - a)) >> 8) + ((a * sc) >> 8), 255) << shift;
        };
        d[i] = na << 24 | mix(16) | mix(8) | mix(0);
      }
    }
  }
  MarkBitsChanged();
}

namespace {

// The rasteriser's member table is filled on the first draw that needs it (start-up need not
// have run: tools and tests draw memory images without an application); filling it again is
// harmless, and the static's initialisation makes the first fill thread-safe.
void EnsureRasteriserTable() {
  static const bool filled = (TriangleRasteriser::FillTable(), true);
  (void)filled;
}

}  // namespace

// Chooses the rasteriser's 888 format only when the alpha flags were set by hand and the image has
// neither transparency nor translucency; otherwise 8888.
int MemoryImage::RasterFormatCode() const {
  return mAlphaFlagsByHand && !mHasTransparency && !mHasTranslucency
             ? TriangleRasteriser::kFormat888
             : TriangleRasteriser::kFormat8888;
}

// Draws srcRect through matrix as a quad of two triangles into bits. Only drawMode 0 is handled;
// false means nothing was drawn, so callers skip marking a change.
bool MemoryImage::BltMatrixToBits(Image* source, float x, float y, const Matrix3& matrix,
                                  const Rect& clip, const Color& color, int drawMode,
                                  const Rect& srcRect, void* bits, int pitch, int formatCode,
                                  bool filter) {
  const blend::Source src = blend::ResolveSource(source, srcRect);
  if (src.image == nullptr || drawMode != 0 || bits == nullptr) return false;
  const Rect visible = ClipToImage(clip, *this);
  if (visible.mWidth <= 0 || visible.mHeight <= 0) return false;

  // The corners of the asked rectangle about the origin, each edge moved in by what the source
  // resolution cut off, so the part that is drawn keeps its place.
  const float halfW = float(srcRect.mWidth) / 2, halfH = float(srcRect.mHeight) / 2;
  // Example: srcRect 10 wide with cutLeft 2 gives left -3 and right 5 about the centre.
  const float left = -halfW + float(src.cutLeft), right = halfW - float(src.cutRight);
  const float top = -halfH + float(src.cutTop), bottom = halfH - float(src.cutBottom);
  const float textureW = float(src.image->mWidth), textureH = float(src.image->mHeight);
  // Texture coordinates are fractions of the whole image holding the pixels, not of the rectangle.
  const float u0 = float(src.rect.mX) / textureW;
  const float u1 = float(src.rect.mX + src.rect.mWidth) / textureW;
  const float v0 = float(src.rect.mY) / textureH;
  const float v1 = float(src.rect.mY + src.rect.mHeight) / textureH;

  // Top-left, top-right, bottom-left, bottom-right: as a strip, the two triangles of the quad.
  TriangleRasteriser::Vertex quad[4] = {{left, top, u0, v0, 0xFFFFFFFF},
                                        {right, top, u1, v0, 0xFFFFFFFF},
                                        {left, bottom, u0, v1, 0xFFFFFFFF},
                                        {right, bottom, u1, v1, 0xFFFFFFFF}};
  // The matrix turns the quad about its centre; the result is then moved by x, y less half a
  // pixel.
  const float moveX = x - 0.5f, moveY = y - 0.5f;
  for (TriangleRasteriser::Vertex& corner : quad) {
    float px, py;
    matrix.TransformPoint(corner.x, corner.y, px, py);
    corner.x = px + moveX;
    corner.y = py + moveY;
  }
  EnsureRasteriserTable();
  // The four corners go to the rasteriser as a strip with no vertex colours.
  TriangleRasteriser::DrawTriangles(quad, 4, src.image, color, drawMode, visible, bits, pitch,
                                    formatCode, filter, false);
  return true;
}

// Draws triangleCount triangles from consecutive groups of three vertices, with the texture's root
// pixels or none when the root is not a MemoryImage. Only drawMode 0 is handled.
bool MemoryImage::DrawTrianglesToBits(Image* texture, const TexturedVertex* vertices,
                                      int triangleCount, const Rect& clip, const Color& color,
                                      int drawMode, void* bits, int pitch, int formatCode,
                                      float offsetX, float offsetY, bool filter, float uOffset,
                                      float vOffset, float uScale, float vScale) {
  if (vertices == nullptr || triangleCount <= 0 || drawMode != 0 || bits == nullptr) return false;
  const Rect visible = ClipToImage(clip, *this);
  if (visible.mWidth <= 0 || visible.mHeight <= 0) return false;
  MemoryImage* pixels =
      texture != nullptr ? dynamic_cast<MemoryImage*>(texture->GetRootImage()) : nullptr;

  EnsureRasteriserTable();
  for (int t = 0; t < triangleCount; ++t) {
    const TexturedVertex* corners = vertices + size_t(t) * 3;
    TriangleRasteriser::Vertex triangle[3];
    bool vertexColors = false;
    for (int i = 0; i < 3; ++i) {
      const TexturedVertex& c = corners[i];
      // Each corner is moved by the offset, and its texture coordinates are mapped by the offset
      // and scale.
      triangle[i] = {c.x + offsetX, c.y + offsetY, uOffset + c.u * uScale, vOffset + c.v * vScale,
                     c.color};
      // Vertex colours are used only when at least one corner's colour is non-zero.
      vertexColors = vertexColors || c.color != 0;
    }
    TriangleRasteriser::DrawTriangles(triangle, 3, pixels, color, drawMode, visible, bits, pitch,
                                      formatCode, filter, vertexColors);
  }
  return true;
}

void MemoryImage::BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                                 const Rect& clip, const Color& color, int drawMode,
                                 const Rect& srcRect, bool filter) {
  // Pitch is mWidth * 4: bytes per row of 32-bit pixels.
  if (BltMatrixToBits(source, x, y, matrix, clip, color, drawMode, srcRect, GetBits(), mWidth * 4,
                      RasterFormatCode(), filter))
    MarkBitsChanged();
}

void MemoryImage::BltTexturedTriangles(Image* texture, const TexturedVertex* vertices,
                                       int triangleCount, const Rect& clip, const Color& color,
                                       int drawMode, float offsetX, float offsetY, bool filter) {
  // A sub-image texture draws from its root image's pixels: its texture coordinates are mapped
  // into the rectangle it shows there.
  float uOffset = 0, vOffset = 0, uScale = 1, vScale = 1;
  if (texture != nullptr) {
    Image* root = texture->GetRootImage();
    // The root is marked drawn even when the view is refused below.
    root->mDrawn = true;
    if (dynamic_cast<MemoryImage*>(root) != nullptr) {
      const blend::Source view =
          blend::ResolveSource(texture, Rect(0, 0, texture->mWidth, texture->mHeight));
      // A view that reaches outside the pixels it stands for is refused before any is read.
      if (view.image == nullptr || view.cutLeft != 0 || view.cutTop != 0 || view.cutRight != 0 ||
          view.cutBottom != 0)
        return;
      const float rootW = float(root->mWidth), rootH = float(root->mHeight);
      // Example: a view at x 64, 32 wide, in a root 256 wide gives uOffset 0.25 and uScale 0.125,
      // so u 1 reads at 0.375.
      uOffset = float(view.rect.mX) / rootW;
      vOffset = float(view.rect.mY) / rootH;
      uScale = float(view.rect.mWidth) / rootW;
      vScale = float(view.rect.mHeight) / rootH;
    }
  }
  if (DrawTrianglesToBits(texture, vertices, triangleCount, clip, color, drawMode, GetBits(),
                          mWidth * 4, RasterFormatCode(), offsetX, offsetY, filter, uOffset,
                          vOffset, uScale, vScale))
    MarkBitsChanged();
}

}  // namespace Lark
