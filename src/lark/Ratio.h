#pragma once
// A fraction kept reduced by the greatest common divisor; the application classifies display aspect
// ratios with it. At least one of the two values must be non-zero.

namespace Lark {

class Ratio {
 public:
  int mNumerator = 1;
  int mDenominator = 1;

  Ratio() = default;
  Ratio(int numerator, int denominator) { Set(numerator, denominator); }

  void Set(int numerator, int denominator);

  bool operator==(const Ratio& o) const {
    return mNumerator == o.mNumerator && mDenominator == o.mDenominator;
  }
  bool operator!=(const Ratio& o) const { return !(*this == o); }
  // The aspect test of the display set-up, in integer division: this (c:d) is narrower than other
  // (a:b) when b * c / d < a or c < a * d / b.
  bool operator<(const Ratio& other) const;
};

}  // namespace Lark
