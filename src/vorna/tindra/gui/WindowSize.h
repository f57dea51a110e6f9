#pragma once
// The width of the application's window, for the controls that size themselves by it: the
// application's when one runs, else the skin's screen width, else 800.
#include "lark/LarkAppBase.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

inline int application_width() {
  if (Lark::gAppBase != nullptr && Lark::gAppBase->mWidth > 0) return Lark::gAppBase->mWidth;
  return screen_dimensions().width > 0 ? screen_dimensions().width : 800;
}

}  // namespace vorna::tindra
