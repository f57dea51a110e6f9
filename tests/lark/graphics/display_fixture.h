#pragma once
// A 2-D display on the memory back end for tests: an application, a window on a small desktop of
// a chosen format, and a sink that keeps every presented frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Display3D.h"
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

// A 3-D display that records what it was asked.
class Recording3D : public Display3D {
 public:
  bool Init(dd::WindowFrame*, int, int, int, const Rect&, bool) override { return mInitOk; }
  void Cleanup() override {}
  bool HasDevice() const override { return true; }
  std::string PendingError() const override { return mPending; }
  std::string ErrorText() const override { return "no device"; }
  bool Flush() override {
    ++mFlushes;
    return true;
  }
  void ReleaseImageTexture(MemoryImage*) override {}
  bool HasTransform() const override { return false; }
  void FillPolygon(const Point*, int, const Rect*, const Color&, int, int, int,
                   Graphics*) override {}
  void FillRect(const Rect& rect, const Color&, int, Graphics*) override {
    mCalls.push_back("FillRect " + std::to_string(rect.mX) + "," + std::to_string(rect.mY));
  }
  void DrawLine(double, double, double, double, const Color&, int, Graphics*) override {
    mCalls.push_back("DrawLine");
  }
  void Blt(Image*, float, float, const Rect&, const Color&, int, bool mirror, Graphics*) override {
    mCalls.push_back(mirror ? "BltMirror" : "Blt");
  }
  void BltClipped(Image*, float, float, const Rect&, const Rect&, const Color&, int,
                  Graphics*) override {
    mCalls.push_back("BltClipped");
  }
  void BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                  float, Graphics*) override {
    mCalls.push_back("BltRotated");
  }
  void StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool,
                  bool mirror, Graphics*) override {
    mCalls.push_back(mirror ? "StretchBltMirror" : "StretchBlt");
  }
  void BltTransformed(Image*, float, float, const Matrix3&, const Rect&, const Color&, int,
                      const Rect&, bool, Graphics*) override {
    mCalls.push_back("BltTransformed");
  }
  void DrawTriangles(Image*, const TexturedVertex*, int, const Rect&, const Color&, int, float,
                     float, bool, const float* transform, const float*, bool threeD,
                     Graphics*) override {
    mCalls.push_back(threeD ? "Triangles3D" : "Triangles");
    mTransform.assign(transform, transform + 4);
  }

  bool mInitOk = true;
  std::string mPending;
  int mFlushes = 0;
  std::vector<std::string> mCalls;
  std::vector<float> mTransform;
};

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() { dd::reset_hooks(); }
  ~DisplayTest() override {
    Stop();
    dd::reset_hooks();
  }

  // Sets up a display of width by height in the format; false when Init failed.
  int Start(const dd::PixelFormat& format, bool windowed = true, int width = 64, int height = 48) {
    dd::hooks().desktop_format = format;
    dd::hooks().desktop_width = 160;
    dd::hooks().desktop_height = 120;
    app.mIs3D = false;
    app.mWidth = width;
    app.mHeight = height;
    window = dd::WindowFrame{10, 8, width, height, 0};
    if (display == nullptr) {
      display = new DDInterface(&app);
      app.mDDInterface = display;
    }
    const int result = display->Init(&window, windowed);
    if (display->mDirectDraw7) display->mDirectDraw7->set_presenter(sink);
    return result;
  }

  // Sets up a 64 by 48 display in 3-D mode on the recording 3-D display; the display is deleted
  // by the caller, before the 3-D display goes.
  int Start3D(Recording3D& d3d) {
    app.mD3DInterface = &d3d;
    display = new DDInterface(&app);
    app.mDDInterface = display;
    app.mIs3D = true;
    app.mWidth = 64;
    app.mHeight = 48;
    window = dd::WindowFrame{0, 0, 64, 48, 0};
    return display->Init(&window, true);
  }
  // The fixture owns the display: the application forgets it before it goes.
  void Stop() {
    if (app.mDDInterface == display) app.mDDInterface = nullptr;
    delete display;
    display = nullptr;
  }

  // A surface image of the pixels on the display.
  std::unique_ptr<DDImage> Image(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<DDImage>(display);
    image->SetBits(pixels.data(), w, h);
    return image;
  }

  // The screen image's surface pixel at (x, y).
  uint32_t ScreenPixel(int x, int y) { return display->mDrawSurface->pixel_at(x, y); }

  QuietDebugOutput quiet;
  LarkAppBase app;
  DDInterface* display = nullptr;
  dd::WindowFrame window;
  std::shared_ptr<dd::RecordingPresenter> sink = std::make_shared<dd::RecordingPresenter>();
};

}  // namespace Lark
