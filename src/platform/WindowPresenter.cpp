#include "platform/WindowPresenter.h"

#include <SDL.h>

#include <algorithm>

namespace platform::dd {

namespace {
uint32_t SdlFormat(const PixelFormat& f) {
  if (f == PixelFormat::Rgb565()) return SDL_PIXELFORMAT_RGB565;
  if (f == PixelFormat::Rgb555()) return SDL_PIXELFORMAT_RGB555;
  if (f == PixelFormat::Bgr565()) return SDL_PIXELFORMAT_BGR565;
  if (f.mBits == 32 && f.mRedMask == 0xFF && f.mBlueMask == 0xFF0000) return SDL_PIXELFORMAT_BGR888;
  if (f.mBits == 32) return SDL_PIXELFORMAT_RGB888;
  return SDL_PIXELFORMAT_UNKNOWN;
}
}  // namespace

struct WindowPresenter::State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  uint32_t format = SDL_PIXELFORMAT_UNKNOWN;
  bool ownsWindow = false;
};

WindowPresenter::WindowPresenter(SDL_Window* window) : mState(std::make_unique<State>()) {
  mState->window = window;
  if (window != nullptr) {
    mState->renderer = SDL_GetRenderer(window);
    if (mState->renderer == nullptr) mState->renderer = SDL_CreateRenderer(window, -1, 0);
  }
}

WindowPresenter::~WindowPresenter() {
  if (mState->texture != nullptr) SDL_DestroyTexture(mState->texture);
  if (mState->ownsWindow) {
    if (mState->renderer != nullptr) SDL_DestroyRenderer(mState->renderer);
    SDL_DestroyWindow(mState->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

std::unique_ptr<WindowPresenter> WindowPresenter::OpenWindow(const std::string& title, int width,
                                                             int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  auto presenter = std::make_unique<WindowPresenter>(window);
  presenter->mState->ownsWindow = true;
  return presenter;
}

bool WindowPresenter::ReadPixels(std::vector<uint32_t>* argb, int* width, int* height) const {
  const State& s = *mState;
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

bool WindowPresenter::IsReady() const { return mState->renderer != nullptr; }

void WindowPresenter::Present(const Frame& frame) {
  State& s = *mState;
  if (s.renderer == nullptr || frame.mWidth <= 0 || frame.mHeight <= 0) return;
  const uint32_t format = SdlFormat(frame.mFormat);
  if (format == SDL_PIXELFORMAT_UNKNOWN) return;
  if (s.texture == nullptr || s.width != frame.mWidth || s.height != frame.mHeight ||
      s.format != format) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.mWidth,
                                  frame.mHeight);
    s.width = frame.mWidth;
    s.height = frame.mHeight;
    s.format = format;
    if (s.texture == nullptr) return;
  }
  const int pitch = frame.mWidth * (frame.mFormat.mBits / 8);
  SDL_UpdateTexture(s.texture, nullptr, frame.mPixels.data(), pitch);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(s.renderer, &outW, &outH);
  SDL_Rect dest{0, 0, frame.mWidth, frame.mHeight};
  if (frame.mFullScreen && outW > 0 && outH > 0) {
    const double scale = std::min(double(outW) / frame.mWidth, double(outH) / frame.mHeight);
    dest.w = int(frame.mWidth * scale);
    dest.h = int(frame.mHeight * scale);
    dest.x = (outW - dest.w) / 2;
    dest.y = (outH - dest.h) / 2;
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &dest);
  SDL_RenderPresent(s.renderer);
}

}  // namespace platform::dd
