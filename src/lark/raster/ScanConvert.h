#pragma once
// The scan conversion every member shares: vertex sort, long and short edges, per-row and
// per-pixel attribute steps in fixed point, and the top-left fill rule. A pixel whose centre
// (x, y) is integer is covered when top.y <= y < bottom.y and leftX <= x < rightX at its row.
//
// Arithmetic is 32-bit with wrap-around and 64-bit for the wide products (low 64 bits kept),
// so that the degenerate set-ups of extreme slivers yield meaningless values rather than
// undefined behaviour. Spans are additionally kept within the triangle's own column range,
// so even such a sliver writes only inside the rectangle its vertices span.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "lark/raster/TriangleRasteriser.h"

namespace Lark::TriangleRasteriser::detail {

inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Shl16(int32_t a) { return int32_t(uint32_t(a) << 16); }

// Smallest whole number not below a 16.16 value.
inline int32_t Ceil16(int32_t a) { return int32_t((int64_t(a) + 0xFFFF) >> 16); }

// Low 64 bits of the signed product.
inline int64_t WideMul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// (a x b) >> n, keeping the low 32 bits of the result.
inline int32_t MulShift(int64_t a, int64_t b, int n) { return int32_t(WideMul(a, b) >> n); }

// 2^48 / d: the reciprocal of a 16.16 distance in 32.32 form. d is never 0.
inline int64_t Recip(int32_t d) { return (int64_t(1) << 48) / d; }

// Which FixedVertex fields a member carries along the spans, in this order: u, v (textured),
// then alpha, red, green, blue (vertex colours).
template <bool kTextured, bool kColors>
struct Carried {
  static constexpr int kCount = (kTextured ? 2 : 0) + (kColors ? 4 : 0);
  static constexpr int kU = 0;
  static constexpr int kV = 1;
  static constexpr int kAlpha = kTextured ? 2 : 0;
  static constexpr int kRed = kAlpha + 1;
  static constexpr int kGreen = kAlpha + 2;
  static constexpr int kBlue = kAlpha + 3;

  static int32_t Field(const FixedVertex& f, int i) {
    if constexpr (kTextured) {
      if (i == kU) return f.u;
      if (i == kV) return f.v;
    }
    switch (i - kAlpha) {
      case 0: return f.alpha;
      case 1: return f.red;
      case 2: return f.green;
      default: return f.blue;
    }
  }
};

template <int kCount>
using Values = std::array<uint32_t, size_t(kCount)>;

// Walks the triangle's rows and calls span(firstPixelAddress, pixelCount, values, stepX) for
// every non-empty span, top to bottom. values holds the carried attributes at the span's first
// pixel; adding stepX moves them one pixel to the right.
template <class Fields, size_t kPixelBytes, class SpanFn>
inline void Walk(const FixedVertex* e, uint8_t* dest, ptrdiff_t rowStep, SpanFn&& span) {
  constexpr int N = Fields::kCount;

  const FixedVertex* top = &e[0];
  const FixedVertex* mid = &e[1];
  if (!(e[0].y <= e[1].y)) std::swap(top, mid);
  const FixedVertex* bottom = &e[2];
  if (mid->y > bottom->y) std::swap(mid, bottom);
  if (top->y > mid->y) std::swap(top, mid);

  const int32_t firstRow = Ceil16(top->y);
  const int32_t midRow = Ceil16(mid->y);
  const int32_t endRow = Ceil16(bottom->y);
  if (firstRow == endRow) return;

  // Long edge, top to bottom.
  const int64_t invL = Recip(Sub32(bottom->y, top->y));
  int32_t slopeL = MulShift(Sub32(bottom->x, top->x), invL, 32);
  std::array<int32_t, size_t(N)> stepL{};
  for (int c = 0; c < N; ++c)
    stepL[c] = MulShift(Sub32(Fields::Field(*bottom, c), Fields::Field(*top, c)), invL, 32);

  const int32_t midDy = Sub32(mid->y, top->y);
  const int32_t uMid = Add32(top->x, MulShift(slopeL, midDy, 16));
  if (uMid == mid->x) return;

  // Per-pixel steps: the middle vertex's value less the long edge's value at its height, over
  // the horizontal distance between them.
  const int64_t invW = Recip(Sub32(mid->x, uMid));
  std::array<int32_t, size_t(N)> stepX{};
  for (int c = 0; c < N; ++c) {
    const int64_t onLong = WideMul(stepL[c], midDy) >> 16;
    const int64_t diff = int64_t(uint64_t(int64_t(Fields::Field(*mid, c))) - uint64_t(onLong) -
                                 uint64_t(int64_t(Fields::Field(*top, c))));
    stepX[c] = MulShift(diff, invW, 32);
  }

  const int32_t pre = Sub32(Shl16(firstRow), top->y);
  int32_t longX = Add32(top->x, MulShift(slopeL, pre, 16));
  Values<N> longValue{};
  for (int c = 0; c < N; ++c)
    longValue[c] = uint32_t(Add32(Fields::Field(*top, c), MulShift(stepL[c], pre, 16)));

  const bool longIsLeft = uMid < mid->x;
  const int32_t minPixel = Ceil16(std::min({e[0].x, e[1].x, e[2].x}));
  const int32_t endPixelLimit = Ceil16(std::max({e[0].x, e[1].x, e[2].x}));
  Values<N> step;
  for (int c = 0; c < N; ++c) step[c] = uint32_t(stepX[c]);

  uint8_t* row = dest + ptrdiff_t(firstRow) * rowStep;
  auto walkRows = [&](int32_t from, int32_t to, int32_t shortX, int32_t slopeS) {
    for (int32_t y = from; y < to; ++y) {
      const int32_t leftX = longIsLeft ? longX : shortX;
      const int32_t rightX = longIsLeft ? shortX : longX;
      const int32_t firstPixel = std::max(Ceil16(leftX), minPixel);
      const int32_t endPixel = std::min(Ceil16(rightX), endPixelLimit);
      if (endPixel > firstPixel) {
        const int64_t offset = int64_t(firstPixel) * 65536 - longX;
        Values<N> value;
        for (int c = 0; c < N; ++c)
          value[c] = longValue[c] + uint32_t(int32_t(WideMul(stepX[c], offset) >> 16));
        span(row + ptrdiff_t(firstPixel) * ptrdiff_t(kPixelBytes), endPixel - firstPixel, value,
             step);
      }
      longX = Add32(longX, slopeL);
      shortX = Add32(shortX, slopeS);
      for (int c = 0; c < N; ++c) longValue[c] += uint32_t(stepL[c]);
      row += rowStep;
    }
  };

  if (midRow != firstRow) {
    const int32_t slopeS = MulShift(Sub32(mid->x, top->x), Recip(midDy), 32);
    walkRows(firstRow, midRow, Add32(top->x, MulShift(slopeS, pre, 16)), slopeS);
  }
  if (endRow != midRow) {
    const int32_t slopeS = MulShift(Sub32(bottom->x, mid->x), Recip(Sub32(bottom->y, mid->y)), 32);
    const int32_t pre2 = Sub32(Shl16(midRow), mid->y);
    walkRows(midRow, endRow, Add32(mid->x, MulShift(slopeS, pre2, 16)), slopeS);
  }
}

}  // namespace Lark::TriangleRasteriser::detail
