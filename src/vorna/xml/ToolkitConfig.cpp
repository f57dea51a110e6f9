/*
 * Defines the toolkit's values of the application configuration as file-local read-only values,
 * each tied to a key and a default, with one plain accessor function for each.
 */
#include "vorna/xml/ToolkitConfig.h"

#include "vorna/xml/ConfigValue.h"

namespace vorna::tindra {
namespace {

// The default of 0.032 can be replaced through set_update_step_default.
ConfigValueReadOnly<float> update_step("app/@dt", 0.032f);
ConfigValueReadOnly<bool> update_step_is_fixed("app/@dt_fixed", true);
ConfigValueReadOnly<bool> allow_sleep("app/@allow_sleep", false);
ConfigValueReadOnly<bool> use_visual_property_holders("app/@use_visual_property_holders", false);
// The default -1 is passed on unchanged by mouse_hover_time.
ConfigValueReadOnly<int> hover_time("app/@mouse_hover_time", -1);
ConfigValueReadOnly<bool> save_window_pos("app/@save_window_pos", false);
ConfigValueReadOnly<bool> can_edit_text("debug/@can_edit_text", false);
// A second object with the same key and default as can_edit_text, so both accessors read the same
// attribute.
ConfigValueReadOnly<bool> layout_editor_can_edit_text("debug/@can_edit_text", false);
ConfigValueReadOnly<bool> create_language_path("debug/@create_path_in_language_xml", false);

}  // namespace

float update_step_seconds() { return update_step; }
void set_update_step_default(float seconds) { update_step.set_default(seconds); }
bool update_step_fixed() { return update_step_is_fixed; }
bool allow_sleep_enabled() { return allow_sleep; }
bool visual_property_holders_enabled() { return use_visual_property_holders; }
int mouse_hover_time() { return hover_time; }
bool save_window_pos_enabled() { return save_window_pos; }
bool text_editing_enabled() { return can_edit_text; }
bool layout_editor_text_editing_enabled() { return layout_editor_can_edit_text; }
bool create_path_in_language_xml() { return create_language_path; }

}  // namespace vorna::tindra
