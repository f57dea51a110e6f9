/*
 * Keeps the property window's host in a file-level pointer and gives the layout editor its holder
 * list. The host is not owned: set_instance replaces the pointer and destroy_instance only clears
 * it.
 */
#include "vorna/tindra/DeveloperTools.h"

#include <algorithm>

namespace vorna::tindra {

namespace {
PropertyWndHost* g_property_window_host = nullptr;
}  // namespace

PropertyWndHost* PropertyWndHost::instance() { return g_property_window_host; }

void PropertyWndHost::set_instance(PropertyWndHost* host) { g_property_window_host = host; }

void PropertyWndHost::destroy_instance() { g_property_window_host = nullptr; }

void TindraVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder) {
  // Removing first keeps each holder in the list at most once.
  remove_holder(holder);
  holders_.push_back(holder);
}

void TindraVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder) {
  holders_.erase(std::remove(holders_.begin(), holders_.end(), holder), holders_.end());
}

bool visual_holders_active() {
  // Null, or a manager of another type, counts as inactive.
  const auto* editor = dynamic_cast<TindraVisualHoldersManager*>(get_visual_holders_manager());
  return editor != nullptr && editor->is_shown();
}

}  // namespace vorna::tindra
