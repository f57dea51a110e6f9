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

class LarkAppBase;
extern LarkAppBase* gAppBase;

// The body of AddDrawStat once there is something to add.
void AddToDrawStat(DrawStat stat, int64_t amount);

// Adds to this frame's figure of the running application; nothing without one. Safe from any
// thread (a loading thread may draw into its images), though two threads adding at the same
// moment may lose one addition. Inline, so that drawing without an application pays one test.
inline void AddDrawStat(DrawStat stat, int64_t amount) {
  if (gAppBase != nullptr && amount > 0) AddToDrawStat(stat, amount);
}

}  // namespace Lark
