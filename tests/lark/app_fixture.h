#pragma once
// An application on the dummy video driver with a fake clock, a display that fails on demand and
// exits that unwind instead of ending the test program.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

#include "lark/LarkAppBase.h"
#include "lark/graphics/DDInterface.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/GpuDevice.h"
#include "platform/MemoryDisplay.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Window.h"
#include "support/platform/TempDir.h"

namespace lark_test {

// Thrown by the installed exit handler in place of ending the process.
struct ExitCalled {
  int code;
};

// A memory display whose set-ups fail with the queued result codes, one per set-up. A 3-D set-up
// that succeeds comes up as the 2-D display marked 3-D: the tests here need no 3-D device.
class FakeDisplay : public Lark::DDInterface {
 public:
  explicit FakeDisplay(Lark::LarkAppBase* app) : DDInterface(app) {}
  int Init(platform::dd::WindowFrame* window, bool windowed) override {
    ++mInits;
    mWindowedInits.push_back(windowed);
    mIs3DAtInit.push_back(mApp->mIs3D);
    // Like the real set-up, a failed one has taken the application's mode.
    mIs3D = mApp->mIs3D;
    if (!mResults.empty()) {
      const int result = mResults.front();
      mResults.pop_front();
      if (result != 0) {
        mErrorText = "fake failure";
        return result;
      }
    }
    const bool is3D = mApp->mIs3D;
    mApp->mIs3D = false;
    platform::dd::hooks().monitor_frequency = mRate;
    const int result = DDInterface::Init(window, windowed);
    mApp->mIs3D = is3D;
    mIs3D = is3D;
    mApp->mDisplayIs3D = is3D;
    return result;
  }
  bool Redraw(const Lark::Rect* rect) override {
    ++mRedraws;
    return DDInterface::Redraw(rect);
  }
  bool HasCursor() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return mCursorDrawer != nullptr;
  }

  std::deque<int> mResults;
  std::vector<bool> mWindowedInits;
  std::vector<bool> mIs3DAtInit;
  int mInits = 0;
  int mRedraws = 0;
  int mRate = 60;
};

class TestApp : public Lark::LarkAppBase {
 public:
  TestApp() {
    static std::atomic<int> counter{0};
    // Each application locks its own single-instance name, so parallel tests never meet.
    mProdName = "LarkTest" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    mCompanyName = "LarkTests";
  }
  Lark::DDInterface* NewDisplay() override {
    mFake = new FakeDisplay(this);
    mFake->mResults = mDisplayResults;
    mFake->mRate = mDisplayRate;
    mIs3D = mDisplay3D;
    return mFake;
  }
  void UpdateFrames() override {
    ++mFrames;
    LarkAppBase::UpdateFrames();
  }
  bool DrawDirtyStuff() override {
    ++mDrawCalls;
    const bool presented = LarkAppBase::DrawDirtyStuff();
    if (presented) ++mPresents;
    return presented;
  }

  FakeDisplay* mFake = nullptr;
  std::deque<int> mDisplayResults;
  int mDisplayRate = 60;
  bool mDisplay3D = false;
  int mFrames = 0;
  int mDrawCalls = 0;
  int mPresents = 0;
};

// The environment every application test runs in.
class AppFixture : public ::testing::Test {
 protected:
  AppFixture()
      : mClock(1'000'000'000), mScopedClock(mClock), mAudio(platform::AudioDeviceKind::null) {
    setenv("XDG_DATA_HOME", mData.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", mData.path().c_str(), 1);
    // The applications' stored settings stay in the test's folder: tests running at the same
    // time (or the user's own settings) never see each other's values.
    platform::set_config_folder(mData.file("config"));
    platform::set_work_area_override(platform::WindowRect{0, 0, 1600, 1000});
    Lark::LarkAppBase::SetExitHandler([](int code) { throw ExitCalled{code}; });
    platform::headless_message_box().clear();
    platform::dd::reset_hooks();
    // The 3-D path stays the default of a first start, as on a machine with a 3-D device: the
    // probe's own tests ask the real one.
    platform::gpu::set_renderer_probe([] {
      return platform::gpu::RendererProbe{true, "the tests' 3-D device"};
    });
    Drain();
  }
  ~AppFixture() override {
    platform::gpu::set_renderer_probe(nullptr);
    platform::dd::reset_hooks();
    Lark::LarkAppBase::SetExitHandler(nullptr);
    platform::set_work_area_override(std::nullopt);
    platform::set_config_folder("");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_RUNTIME_DIR");
  }
  // Empties the message queue of earlier tests' leftovers.
  static void Drain() {
    platform::Message message;
    while (platform::peek_message(&message)) {
    }
  }

  testing_support::TempDir mData;
  platform::FakeClock mClock;
  platform::ScopedClock mScopedClock;
  platform::ScopedAudioDeviceKind mAudio;
};

}  // namespace lark_test
