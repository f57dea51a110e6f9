#pragma once
// The vertex of textured triangle lists (36 bytes).
#include <cstdint>

namespace Lark {

struct TexturedVertex {
  float x, y, z, rhw;
  float u, v;      // 0 to 1 over the texture image
  float u2, v2;    // in the second texture
  uint32_t color;  // ARGB; 0 draws with the draw colour
};
static_assert(sizeof(TexturedVertex) == 36);

}  // namespace Lark
