#pragma once
// An application on the dummy video driver with a fake clock, a display that fails on demand and
// exits that unwind instead of ending the test program.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

#include "lark/DDInterface.h"
#include "lark/LarkAppBase.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/platform/TempDir.h"

namespace lark_test {

// Thrown by the installed exit handler in place of ending the process.
struct ExitCalled {
  int code;
};

// A memory display whose set-ups fail with the queued result codes, one per set-up.
class FakeDisplay : public Lark::DDInterface {
 public:
  explicit FakeDisplay(Lark::LarkAppBase* app) : DDInterface(app) {}
  int Init(platform::Window* window, bool windowed) override {
    ++mInits;
    mWindowedInits.push_back(windowed);
    mIs3DAtInit.push_back(mIs3D);
    if (!mResults.empty()) {
      const int result = mResults.front();
      mResults.pop_front();
      if (result != 0) {
        mErrorText = "fake failure";
        return result;
      }
    }
    const int result = DDInterface::Init(window, windowed);
    mRefreshRate = mRate;
    mMillisecondsPerFrame = 1000 / mRate;
    return result;
  }
  bool Redraw(int flags) override {
    ++mRedraws;
    return DDInterface::Redraw(flags);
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
    mFake->mIs3D = mDisplay3D;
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
    platform::set_work_area_override(platform::WindowRect{0, 0, 1600, 1000});
    Lark::LarkAppBase::SetExitHandler([](int code) { throw ExitCalled{code}; });
    platform::headless_message_box().clear();
    Drain();
  }
  ~AppFixture() override {
    Lark::LarkAppBase::SetExitHandler(nullptr);
    platform::set_work_area_override(std::nullopt);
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
