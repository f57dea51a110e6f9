/*
 * Sends clipboard text to SDL when a real video driver runs, and otherwise to a mutex-guarded
 * string held in the process.
 */
#include "platform/Clipboard.h"

#include <SDL2/SDL.h>

#include <mutex>

#include "platform/Window.h"

namespace platform {
namespace {

std::mutex& memory_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& memory_text() {
  // Never freed, so the text stays usable during static destruction.
  static auto* text = new std::string;
  return *text;
}

}  // namespace

void set_clipboard_text(const std::string& utf8) {
  if (has_real_video()) {
    SDL_SetClipboardText(utf8.c_str());
    return;
  }
  std::lock_guard<std::mutex> lock(memory_mutex());
  memory_text() = utf8;
}

std::string clipboard_text() {
  if (has_real_video()) {
    char* text = SDL_GetClipboardText();
    // A null reply from SDL reads as empty.
    std::string result = text != nullptr ? text : "";
    SDL_free(text);
    return result;
  }
  std::lock_guard<std::mutex> lock(memory_mutex());
  return memory_text();
}

}  // namespace platform
