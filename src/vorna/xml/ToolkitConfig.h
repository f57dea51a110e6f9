#pragma once
// The toolkit's read-only values of the application configuration, one accessor each. They
// are meaningful once the application table has been loaded and its values loaded.
namespace vorna::tindra {

// "app/@dt": the toolkit's fixed update step in seconds (default 0.032).
float update_step_seconds();
// Replaces the default of "app/@dt"; the game's start-up sets 0.01 before the configuration is
// read.
void set_update_step_default(float seconds);
// "app/@dt_fixed" (default true): whether the update step is fixed.
bool update_step_fixed();
// "app/@allow_sleep" (default false): the framework's allow-sleep setting.
bool allow_sleep_enabled();
// "app/@use_visual_property_holders" (default false).
bool visual_property_holders_enabled();
// "app/@mouse_hover_time" (default -1): the window's mouse hover tracking time.
int mouse_hover_time();
// "app/@save_window_pos" (default false): whether the window position is saved.
bool save_window_pos_enabled();
// "debug/@can_edit_text" (default false), read by the string buttons' text editing.
bool text_editing_enabled();
// "debug/@can_edit_text" (default false): a second value of the same key, read by the visual
// layout editor.
bool layout_editor_text_editing_enabled();
// "debug/@create_path_in_language_xml" (default false): the skin's text lookup creates a
// missing text key in the language texts.
bool create_path_in_language_xml();

}  // namespace vorna::tindra
