/*
 * Reduces fractions by their greatest common divisor and compares them with the display set-up's
 * integer-division aspect test.
 */
#include "lark/Ratio.h"

namespace Lark {

// Set(1920, 1080): the loop leaves p = 120, which gives 16:9.
void Ratio::Set(int numerator, int denominator) {
  int p = numerator;
  int q = denominator;
  while (q != 0) {
    int r = p % q;
    p = q;
    q = r;
  }
  mNumerator = numerator / p;
  mDenominator = denominator / p;
}

bool Ratio::operator<(const Ratio& other) const {
  return other.mDenominator * mNumerator / mDenominator < other.mNumerator ||
         mNumerator < other.mNumerator * mDenominator / other.mDenominator;
}

}  // namespace Lark
