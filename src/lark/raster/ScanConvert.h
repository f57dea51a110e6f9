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

// One triangle's rows, top to bottom: the set-up of the long and short edges and the per-pixel
// steps, then each row's span in turn. Every member's walk goes through it, so a triangle gives
// the same spans however its rows are visited.
template <class Fields>
class TriangleRows {
 public:
  static constexpr int N = Fields::kCount;

  // Sets the triangle up; false when it covers no row.
  bool Start(const FixedVertex* e) {
    mTop = &e[0];
    mMid = &e[1];
    if (!(e[0].y <= e[1].y)) std::swap(mTop, mMid);
    mBottom = &e[2];
    if (mMid->y > mBottom->y) std::swap(mMid, mBottom);
    if (mTop->y > mMid->y) std::swap(mTop, mMid);

    const int32_t firstRow = Ceil16(mTop->y);
    mMidRow = Ceil16(mMid->y);
    mEndRow = Ceil16(mBottom->y);
    if (firstRow == mEndRow) return false;

    // Long edge, top to bottom.
    const int64_t invL = Recip(Sub32(mBottom->y, mTop->y));
    mSlopeL = MulShift(Sub32(mBottom->x, mTop->x), invL, 32);
    for (int c = 0; c < N; ++c)
      mStepL[c] = MulShift(Sub32(Fields::Field(*mBottom, c), Fields::Field(*mTop, c)), invL, 32);

    const int32_t midDy = Sub32(mMid->y, mTop->y);
    const int32_t uMid = Add32(mTop->x, MulShift(mSlopeL, midDy, 16));
    if (uMid == mMid->x) return false;

    // Per-pixel steps: the middle vertex's value less the long edge's value at its height, over
    // the horizontal distance between them.
    const int64_t invW = Recip(Sub32(mMid->x, uMid));
    for (int c = 0; c < N; ++c) {
      const int64_t onLong = WideMul(mStepL[c], midDy) >> 16;
      const int64_t diff = int64_t(uint64_t(int64_t(Fields::Field(*mMid, c))) - uint64_t(onLong) -
                                   uint64_t(int64_t(Fields::Field(*mTop, c))));
      mStepX[c] = MulShift(diff, invW, 32);
      mStep[c] = uint32_t(mStepX[c]);
    }

    const int32_t pre = Sub32(Shl16(firstRow), mTop->y);
    mLongX = Add32(mTop->x, MulShift(mSlopeL, pre, 16));
    for (int c = 0; c < N; ++c)
      mLongValue[c] = uint32_t(Add32(Fields::Field(*mTop, c), MulShift(mStepL[c], pre, 16)));

    mLongIsLeft = uMid < mMid->x;
    mMinPixel = Ceil16(std::min({e[0].x, e[1].x, e[2].x}));
    mEndPixelLimit = Ceil16(std::max({e[0].x, e[1].x, e[2].x}));

    mRow = firstRow;
    if (mMidRow != firstRow) {
      mSlopeS = MulShift(Sub32(mMid->x, mTop->x), Recip(midDy), 32);
      mShortX = Add32(mTop->x, MulShift(mSlopeS, pre, 16));
    } else {
      StartLowerPart();
    }
    return true;
  }

  int32_t Row() const { return mRow; }
  int32_t EndRow() const { return mEndRow; }
  // Adding the step moves the carried values one pixel to the right.
  const Values<N>& Step() const { return mStep; }

  // The span of the current row: false when it is empty, else its first pixel, its pixel count
  // and the carried values at its first pixel.
  [[gnu::always_inline]] bool Span(int32_t* firstPixel, int32_t* count, Values<N>* value) const {
    const int32_t leftX = mLongIsLeft ? mLongX : mShortX;
    const int32_t rightX = mLongIsLeft ? mShortX : mLongX;
    const int32_t first = std::max(Ceil16(leftX), mMinPixel);
    const int32_t end = std::min(Ceil16(rightX), mEndPixelLimit);
    if (end <= first) return false;
    const int64_t offset = int64_t(first) * 65536 - mLongX;
    for (int c = 0; c < N; ++c)
      (*value)[c] = mLongValue[c] + uint32_t(int32_t(WideMul(mStepX[c], offset) >> 16));
    *firstPixel = first;
    *count = end - first;
    return true;
  }

  // On to the next row; the short edge turns at the middle vertex.
  [[gnu::always_inline]] void Next() {
    mLongX = Add32(mLongX, mSlopeL);
    mShortX = Add32(mShortX, mSlopeS);
    for (int c = 0; c < N; ++c) mLongValue[c] += uint32_t(mStepL[c]);
    if (++mRow == mMidRow && mMidRow != mEndRow) StartLowerPart();
  }

 private:
  // The short edge from the middle vertex to the bottom one.
  void StartLowerPart() {
    mSlopeS = MulShift(Sub32(mBottom->x, mMid->x), Recip(Sub32(mBottom->y, mMid->y)), 32);
    const int32_t pre = Sub32(Shl16(mMidRow), mMid->y);
    mShortX = Add32(mMid->x, MulShift(mSlopeS, pre, 16));
  }

  const FixedVertex* mTop = nullptr;
  const FixedVertex* mMid = nullptr;
  const FixedVertex* mBottom = nullptr;
  int32_t mRow = 0, mMidRow = 0, mEndRow = 0;
  int32_t mSlopeL = 0, mSlopeS = 0, mLongX = 0, mShortX = 0;
  int32_t mMinPixel = 0, mEndPixelLimit = 0;
  bool mLongIsLeft = false;
  std::array<int32_t, size_t(N)> mStepL{}, mStepX{};
  Values<N> mLongValue{}, mStep{};
};

// Walks the triangle's rows and calls span(firstPixelAddress, pixelCount, values, stepX) for
// every non-empty span, top to bottom. values holds the carried attributes at the span's first
// pixel; adding stepX moves them one pixel to the right.
template <class Fields, size_t kPixelBytes, class SpanFn>
inline void Walk(const FixedVertex* e, uint8_t* dest, ptrdiff_t rowStep, SpanFn&& span) {
  TriangleRows<Fields> rows;
  if (!rows.Start(e)) return;
  uint8_t* row = dest + ptrdiff_t(rows.Row()) * rowStep;
  for (; rows.Row() < rows.EndRow(); rows.Next(), row += rowStep) {
    int32_t first, count;
    Values<Fields::kCount> value;
    if (rows.Span(&first, &count, &value))
      span(row + ptrdiff_t(first) * ptrdiff_t(kPixelBytes), count, value, rows.Step());
  }
}

// Walks two triangles (six records) row by row together: in each row the first one's span, then
// the second one's, so every pixel meets them in the order of drawing the two one after the
// other. Where the second span takes up exactly where the first ends (its first pixel next to
// the first span's last, the same steps, and the values the first span reaches there), the row
// is one span: the two halves of a quad drawn as whole rows.
template <class Fields, size_t kPixelBytes, class SpanFn>
inline void WalkPair(const FixedVertex* e, uint8_t* dest, ptrdiff_t rowStep, SpanFn&& span) {
  constexpr int N = Fields::kCount;
  TriangleRows<Fields> a, b;
  const bool hasA = a.Start(e);
  const bool hasB = b.Start(e + 3);
  if (!hasA || !hasB || a.Step() != b.Step()) {
    // Nothing would join: the two one after the other.
    Walk<Fields, kPixelBytes>(e, dest, rowStep, span);
    Walk<Fields, kPixelBytes>(e + 3, dest, rowStep, span);
    return;
  }
  const Values<N>& step = a.Step();
  // One row: the first span, then the second, or the two as one.
  const auto draw = [&](uint8_t* row, bool inA, int32_t firstA, int32_t countA,
                        const Values<N>& valueA, bool inB, int32_t firstB, int32_t countB,
                        const Values<N>& valueB) {
    if (inA && inB && firstB == firstA + countA) {
      bool joined = true;
      for (int c = 0; c < N; ++c)
        joined = joined && valueB[c] == valueA[c] + step[c] * uint32_t(countA);
      if (joined) {
        span(row + ptrdiff_t(firstA) * ptrdiff_t(kPixelBytes), countA + countB, valueA, step);
        return;
      }
    }
    if (inA) span(row + ptrdiff_t(firstA) * ptrdiff_t(kPixelBytes), countA, valueA, step);
    if (inB) span(row + ptrdiff_t(firstB) * ptrdiff_t(kPixelBytes), countB, valueB, step);
  };
  int32_t firstA = 0, countA = 0, firstB = 0, countB = 0;
  Values<N> valueA{}, valueB{};
  if (a.Row() == b.Row() && a.EndRow() == b.EndRow()) {
    // The same rows, as the two halves of an axis-aligned quad have.
    uint8_t* row = dest + ptrdiff_t(a.Row()) * rowStep;
    for (; a.Row() < a.EndRow(); a.Next(), b.Next(), row += rowStep) {
      const bool inA = a.Span(&firstA, &countA, &valueA);
      const bool inB = b.Span(&firstB, &countB, &valueB);
      draw(row, inA, firstA, countA, valueA, inB, firstB, countB, valueB);
    }
    return;
  }
  const int32_t firstRow = std::min(a.Row(), b.Row());
  const int32_t endRow = std::max(a.EndRow(), b.EndRow());
  uint8_t* row = dest + ptrdiff_t(firstRow) * rowStep;
  for (int32_t y = firstRow; y < endRow; ++y, row += rowStep) {
    const bool rowOfA = a.Row() == y && y < a.EndRow();
    const bool rowOfB = b.Row() == y && y < b.EndRow();
    const bool inA = rowOfA && a.Span(&firstA, &countA, &valueA);
    const bool inB = rowOfB && b.Span(&firstB, &countB, &valueB);
    if (rowOfA) a.Next();
    if (rowOfB) b.Next();
    draw(row, inA, firstA, countA, valueA, inB, firstB, countB, valueB);
  }
}

}  // namespace Lark::TriangleRasteriser::detail
