#pragma once
// Parts of the screen to draw again, for a widget that changes a small part of itself (the
// star trail behind the cursor): the manager's next DrawScreen draws every visible top-level
// widget over the parts marked since its last one, clipped to their bounding rectangle, from the
// bottom up, besides the widgets that are dirty as a whole. Main thread only.
#include "lark/Rect.h"

namespace Lark {

class WidgetManager;

// Marks a rectangle of the manager's screen, in the manager's coordinates; the part outside the
// manager and an empty rectangle mark nothing.
void InvalidateArea(WidgetManager& manager, const Rect& rect);
// The bounding rectangle of the parts marked and not drawn yet; empty when there are none.
Rect PendingDirtyArea(const WidgetManager& manager);
// The same, which the manager then forgets (its draw, and its end).
Rect TakeDirtyArea(const WidgetManager& manager);

}  // namespace Lark
