#pragma once
// Shows the memory display's frames in an SDL window through a streaming texture. Main thread
// only. A full-screen frame is scaled to the window's output size, keeping its aspect; a
// windowed frame is shown pixel for pixel.
#include <memory>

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

  void Present(const Frame& frame) override;
  // False when the renderer could not be made; frames are then dropped.
  bool IsReady() const;

 private:
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace platform::dd
