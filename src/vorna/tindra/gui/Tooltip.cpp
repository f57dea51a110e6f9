#include "vorna/tindra/gui/Tooltip.h"

#include "lark/widgets/WidgetManager.h"

namespace vorna::tindra {

Tooltip::~Tooltip() {
  // A tooltip shown as the popup leaves the widget manager with it.
  Lark::WidgetManager* manager = widget()->mManager;
  if (manager != nullptr && manager->mPopupWidget == widget()) manager->ClearPopup();
}

}  // namespace vorna::tindra
