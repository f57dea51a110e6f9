#include "platform/WindowPresenter.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Window.h"

namespace platform::dd {

namespace {
uint32_t sdl_format(const PixelFormat& f) {
  if (f == PixelFormat::rgb565()) return SDL_PIXELFORMAT_RGB565;
  if (f == PixelFormat::rgb555()) return SDL_PIXELFORMAT_RGB555;
  if (f == PixelFormat::bgr565()) return SDL_PIXELFORMAT_BGR565;
  if (f.bits == 32 && f.red_mask == 0xFF && f.blue_mask == 0xFF0000) return SDL_PIXELFORMAT_BGR888;
  if (f.bits == 32) return SDL_PIXELFORMAT_RGB888;
  return SDL_PIXELFORMAT_UNKNOWN;
}
}  // namespace

struct WindowPresenter::State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  uint32_t format = SDL_PIXELFORMAT_UNKNOWN;
  bool owns_window = false;
};

WindowPresenter::WindowPresenter(SDL_Window* window) : state_(std::make_unique<State>()) {
  state_->window = window;
  if (window != nullptr) {
    state_->renderer = SDL_GetRenderer(window);
    if (state_->renderer == nullptr) state_->renderer = SDL_CreateRenderer(window, -1, 0);
  }
}

WindowPresenter::~WindowPresenter() {
  if (state_->texture != nullptr) SDL_DestroyTexture(state_->texture);
  if (state_->owns_window) {
    if (state_->renderer != nullptr) SDL_DestroyRenderer(state_->renderer);
    SDL_DestroyWindow(state_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

std::unique_ptr<WindowPresenter> WindowPresenter::open_window(const std::string& title, int width,
                                                              int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  auto presenter = std::make_unique<WindowPresenter>(window);
  presenter->state_->owns_window = true;
  return presenter;
}

bool WindowPresenter::read_pixels(std::vector<uint32_t>* argb, int* width, int* height) const {
  const State& s = *state_;
  if (s.renderer == nullptr || argb == nullptr) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  argb->assign(size_t(w) * size_t(h), 0);
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(), w * 4) != 0)
    return false;
  *width = w;
  *height = h;
  return true;
}

bool WindowPresenter::is_ready() const { return state_->renderer != nullptr; }

void WindowPresenter::present(const Frame& frame) {
  State& s = *state_;
  if (s.renderer == nullptr || frame.width <= 0 || frame.height <= 0) return;
  const uint32_t format = sdl_format(frame.format);
  if (format == SDL_PIXELFORMAT_UNKNOWN) return;
  if (s.texture == nullptr || s.width != frame.width || s.height != frame.height ||
      s.format != format) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                  frame.height);
    s.width = frame.width;
    s.height = frame.height;
    s.format = format;
    if (s.texture == nullptr) return;
  }
  const int pitch = frame.width * (frame.format.bits / 8);
  SDL_UpdateTexture(s.texture, nullptr, frame.pixels.data(), pitch);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(s.renderer, &outW, &outH);
  SDL_Rect dest{0, 0, frame.width, frame.height};
  if (frame.full_screen && outW > 0 && outH > 0) {
    const WindowRect fit = fit_keeping_shape(frame.width, frame.height, outW, outH);
    dest = SDL_Rect{fit.x, fit.y, fit.width, fit.height};
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &dest);
  SDL_RenderPresent(s.renderer);
}

}  // namespace platform::dd
