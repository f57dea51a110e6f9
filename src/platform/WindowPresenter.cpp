/*
 * Draws memory-display frames into an SDL window's own surface and reads the shown pixels back.
 * open_window starts the video subsystem and creates a window that the presenter then owns; the
 * destructor tears both down again. The plain constructor only borrows a window. present wraps the
 * frame's bytes in a temporary surface without copying them. It then copies the frame pixel for
 * pixel, scales it with black bars, or places it at the top left on black, and finally updates the
 * window.
 */
#include "platform/WindowPresenter.h"

#include <SDL.h>

#include "platform/Window.h"

namespace platform::dd {

namespace {
// Three 16-bit formats must match exactly. A 32-bit format with red in the low byte becomes BGR888
// and any other 32-bit format becomes RGB888. Everything else, such as 24-bit, is unknown, and
// present drops those frames.
uint32_t sdl_format(const PixelFormat& f) {
  if (f == PixelFormat::rgb565()) return SDL_PIXELFORMAT_RGB565;
  if (f == PixelFormat::rgb555()) return SDL_PIXELFORMAT_RGB555;
  if (f == PixelFormat::bgr565()) return SDL_PIXELFORMAT_BGR565;
  if (f.bits == 32 && f.red_mask == 0xFF && f.blue_mask == 0xFF0000) return SDL_PIXELFORMAT_BGR888;
  if (f.bits == 32) return SDL_PIXELFORMAT_RGB888;
  return SDL_PIXELFORMAT_UNKNOWN;
}
}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window) : window_(window) {}

WindowPresenter::~WindowPresenter() {
  // Set only by open_window, so a borrowed window is never destroyed and the subsystem's init
  // count stays balanced.
  if (owns_window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

std::unique_ptr<WindowPresenter> WindowPresenter::open_window(const std::string& title, int width,
                                                              int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (window == nullptr) {
    // Undoes the init above so a failed open leaves the video subsystem's count unchanged.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  auto presenter = std::make_unique<WindowPresenter>(window);
  presenter->owns_window_ = true;
  return presenter;
}

bool WindowPresenter::read_pixels(std::vector<uint32_t>* argb, int* width, int* height) const {
  if (window_ == nullptr || argb == nullptr) return false;
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (shown == nullptr || shown->w <= 0 || shown->h <= 0) return false;
  // The destination pitch is w*4, so rows are packed without padding. If the conversion fails, the
  // vector stays resized but width and height are left untouched.
  argb->assign(size_t(shown->w) * size_t(shown->h), 0);
  if (SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                        SDL_PIXELFORMAT_ARGB8888, argb->data(), shown->w * 4) != 0)
    return false;
  *width = shown->w;
  *height = shown->h;
  return true;
}

bool WindowPresenter::is_ready() const {
  return window_ != nullptr && SDL_GetWindowSurface(window_) != nullptr;
}

void WindowPresenter::present(const Frame& frame) {
  if (window_ == nullptr || frame.width <= 0 || frame.height <= 0) return;
  const uint32_t format = sdl_format(frame.format);
  if (format == SDL_PIXELFORMAT_UNKNOWN) return;
  // The surface follows the window's size: SDL makes it anew after the window was resized.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  // The surface points into frame.pixels, so it is freed before present returns. The pitch assumes
  // tightly packed rows: a frame 640 wide at 16 bits has 1280 bytes per row.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(frame.pixels.data()), frame.width, frame.height, frame.format.bits,
      frame.width * (frame.format.bits / 8), format);
  if (source == nullptr) return;
  // Without blending, the blit copies source pixels as they are instead of mixing them with what
  // the window showed.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  if (target->w == frame.width && target->h == frame.height) {
    SDL_BlitSurface(source, nullptr, target, nullptr);
  } else if (frame.full_screen) {
    const WindowRect fit = fit_keeping_shape(frame.width, frame.height, target->w, target->h);
    // Black bars where the picture leaves the window uncovered.
    const uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    // The bars are top, bottom, left and right. If fit were 960x720 at x=160, y=0 in a 1280x720
    // window, the top and bottom bars would have zero height and be skipped, and the side bars
    // would each be 160 wide.
    const SDL_Rect bars[4] = {
        {0, 0, target->w, fit.y},
        {0, fit.y + fit.height, target->w, target->h - fit.y - fit.height},
        {0, fit.y, fit.x, fit.height},
        {fit.x + fit.width, fit.y, target->w - fit.x - fit.width, fit.height}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, black);
    SDL_Rect dest{fit.x, fit.y, fit.width, fit.height};
    SDL_BlitScaled(source, nullptr, target, &dest);
  } else {
    // A window of another size than its frame: the frame at the top left, black round it.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_BlitSurface(source, nullptr, target, nullptr);
  }
  SDL_FreeSurface(source);
  // Nothing drawn above becomes visible until this call.
  SDL_UpdateWindowSurface(window_);
}

}  // namespace platform::dd
