/*
 * Without an application object, draws always pace the clocks; while a demo steps, they do not.
 */
#include "vorna/tindra/gui/DrawPacedSteps.h"

#include "lark/LarkAppBase.h"

namespace vorna::tindra {

bool DrawPacedSteps::follows_draws() {
  return Lark::gAppBase == nullptr || !Lark::gAppBase->IsDemoStepping();
}

}  // namespace vorna::tindra
