#pragma once
// The per-frame drawing statistics of the developer overlay: the drawing code adds what it drew,
// the running application keeps each frame's figures and their maxima (LarkAppBase).
#include <cstdint>

namespace Lark {

enum DrawStat {
  DRAWSTAT_TRIANGLES = 0,
  DRAWSTAT_PIXELS,
  DRAWSTAT_TEXELS,
  DRAWSTAT_CALLS,
  NUM_DRAWSTATS
};

// Adds to this frame's figure of the running application; nothing without one. Safe from any
// thread (a loading thread may draw into its images).
void AddDrawStat(DrawStat stat, int64_t amount);

}  // namespace Lark
