/*
 * Builds the standard widget font, falling back to the process-wide application and then to a font
 * made with no application.
 */
#include "lark/widgets/WidgetFont.h"

#include "lark/LarkAppBase.h"
#include "lark/fonts/SysFont.h"

namespace Lark {

Font* MakeWidgetFont(LarkAppBase* app, int pointSize, int charSet) {
  if (app == nullptr) app = gAppBase;
  if (app == nullptr) return new SysFont("Arial Unicode MS", pointSize);
  return new SysFont(app, "Arial Unicode MS", pointSize, charSet);
}

}  // namespace Lark
