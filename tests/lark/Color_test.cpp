/*
 * Checks how Color packs into a 32-bit value with alpha in the top byte, and what its defaults and
 * equality give.
 */
#include <gtest/gtest.h>

#include "lark/Color.h"

namespace Lark {
namespace {

TEST(Color, PackedValueKeepsItsAlphaByte) {
  Color transparentRed(0x00FF0000);
  EXPECT_EQ(transparentRed, Color(255, 0, 0, 0));
  Color opaqueRed(int(0xFFFF0000u));
  EXPECT_EQ(opaqueRed, Color(255, 0, 0, 255));
  EXPECT_EQ(uint32_t(opaqueRed.ToInt()), 0xFFFF0000u);
  // The packed order is alpha, red, green, blue from the top byte: (0x12, 0x34, 0x56, 0x78) gives
  // 0x78123456.
  EXPECT_EQ(uint32_t(Color(0x12, 0x34, 0x56, 0x78).ToInt()), 0x78123456u);
}

TEST(Color, DefaultsAndEquality) {
  EXPECT_EQ(Color(), Color(0, 0, 0, 255));
  EXPECT_EQ(Color(1, 2, 3), Color(1, 2, 3, 255));
  EXPECT_NE(Color(255, 255, 255, 255), Color(255, 255, 255, 254));
  EXPECT_EQ(Color::Opaque(Color(9, 8, 7, 6)), Color(9, 8, 7, 255));
}

TEST(Color, OutOfRangeComponentsSpillIntoNeighbours) {
  // Nothing clamps: a green of 256 carries into red.
  EXPECT_EQ(uint32_t(Color(0, 256, 0, 0).ToInt()), 0x00010000u);
}

}  // namespace
}  // namespace Lark
