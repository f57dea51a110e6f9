#pragma once
// The system font that the standard widgets make for themselves when they are given none.

namespace Lark {

class Font;
class LarkAppBase;

// A regular "Arial Unicode MS" font (mapped to an installed face) at the point size; the caller
// owns it. A null application means the process-wide one.
Font* MakeWidgetFont(LarkAppBase* app, int pointSize, int charSet);

}  // namespace Lark
