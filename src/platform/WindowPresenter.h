#pragma once
// Shows the memory display's frames in an SDL window through the window's own surface: no
// renderer, so the software path never loads a GL library. Main thread only. A full-screen
// frame is scaled into the window's real size keeping its shape (fit_keeping_shape, black bars
// round it), the rectangle the pointer is mapped through too; a windowed frame is shown pixel
// for pixel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryDisplay.h"

struct SDL_Window;

namespace platform::dd {

class WindowPresenter : public Presenter {
 public:
  // The window is not owned and must outlive the presenter.
  explicit WindowPresenter(SDL_Window* window);
  ~WindowPresenter() override;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // A presenter on a window of its own (hidden under the dummy video driver); null when the
  // video system or the window cannot be started.
  static std::unique_ptr<WindowPresenter> open_window(const std::string& title, int width,
                                                      int height);

  void present(const Frame& frame) override;
  // False when the window has no surface to show frames in; frames are then dropped.
  bool is_ready() const;
  // What the window shows, as 0xAARRGGBB words row after row; false when it cannot be read.
  bool read_pixels(std::vector<uint32_t>* argb, int* width, int* height) const;

 private:
  SDL_Window* window_ = nullptr;
  bool owns_window_ = false;
};

}  // namespace platform::dd
