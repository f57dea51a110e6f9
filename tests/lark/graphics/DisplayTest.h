#pragma once
// A 2-D display on the memory back end for tests: an application, a window on a small desktop of
// a chosen format, and a sink that keeps every presented frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "platform/Debugger.h"
#include "platform/MemoryDisplay.h"

namespace Lark {

namespace dd = platform::dd;

// Keeps the display's size report out of the test output.
class QuietDebugOutput : public platform::DebugOutputSink {
 public:
  QuietDebugOutput() { platform::set_debug_output_sink(this); }
  ~QuietDebugOutput() override { platform::set_debug_output_sink(nullptr); }
  void write(std::string_view text) override { mText += text; }
  std::string mText;
};

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() { dd::ResetHooks(); }
  ~DisplayTest() override {
    delete display;
    dd::ResetHooks();
  }

  // Sets up a display of width by height in the format; false when Init failed.
  int Start(const dd::PixelFormat& format, bool windowed = true, int width = 64, int height = 48) {
    dd::Hooks().mDesktopFormat = format;
    dd::Hooks().mDesktopWidth = 160;
    dd::Hooks().mDesktopHeight = 120;
    app.mIs3D = false;
    app.mWidth = width;
    app.mHeight = height;
    window = dd::WindowFrame{10, 8, width, height, 0};
    if (display == nullptr) {
      display = new DDInterface(&app);
      app.mDDInterface = display;
    }
    const int result = display->Init(&window, windowed);
    if (display->mDirectDraw7) display->mDirectDraw7->SetPresenter(sink);
    return result;
  }

  // A surface image of the pixels on the display.
  std::unique_ptr<DDImage> Image(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<DDImage>(display);
    image->SetBits(pixels.data(), w, h);
    return image;
  }

  // The screen image's surface pixel at (x, y).
  uint32_t ScreenPixel(int x, int y) { return display->mDrawSurface->PixelAt(x, y); }

  QuietDebugOutput quiet;
  LarkAppBase app;
  DDInterface* display = nullptr;
  dd::WindowFrame window;
  std::shared_ptr<dd::RecordingPresenter> sink = std::make_shared<dd::RecordingPresenter>();
};

}  // namespace Lark
