/*
 * Drives loading of one resource group across frames. on_show starts the group once, each
 * on_calculate loads pieces until its step ends by count or by the millisecond budget, and draw
 * hands progress() to the game's function. Once every resource is loaded, done_ is set and each
 * later calculation calls the completion function instead of loading.
 */
#include "vorna/tindra/gui/LoadingScreen.h"

#include <exception>
#include <utility>

#include "lark/LarkAppBase.h"
#include "vorna/ErrorInfo.h"
#include "vorna/Exception.h"
#include "vorna/Log.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/base/FrameTimer.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

// The application's window size, else the configured screen size.
math::Dimensions2<int> window_dimensions() {
  if (Lark::gAppBase != nullptr) return {Lark::gAppBase->mWidth, Lark::gAppBase->mHeight};
  return screen_dimensions();
}

}  // namespace

LoadingScreen::LoadingScreen(ScreenSystem& system, const std::string& group,
                             ProgressFunction progress, CompletionFunction completion,
                             unsigned int budget_ms)
    : BasicScreen(system, std::string()),
      resources_(system.resource_manager()),
      progress_(std::move(progress)),
      completion_(std::move(completion)),
      budget_ms_(budget_ms),
      group_(group) {
  control()->set_dimensions(window_dimensions());
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::on_show() {
  BasicScreen::on_show();
  // started_ keeps a second show of the screen from starting the group again.
  if (started_) return;
  started_ = true;
  resources_->start_group_load(group_);
}

void LoadingScreen::on_calculate() {
  BasicScreen::on_calculate();
  if (done_) {
    if (completion_) completion_();
    return;
  }
  if (!started_) return;
  FrameTimer timer;
  // The count is checked before each load, so a complete or empty group ends without loading.
  // loaded counts this call's loads: with 3 items per step the third load ends the call, and in
  // budget mode one load always happens before the timer is read.
  for (int loaded = 1;; ++loaded) {
    if (resources_->loaded_count() == resources_->total_count()) {
      done_ = true;
      control()->mark_dirty();
      return;
    }
    try {
      resources_->load_next();
    } catch (const std::exception& error) {
      // The manager's error text goes to the error log before the failure is raised from this
      // screen.
      channel::error().line() << resources_->ErrorText();
      raise_runtime_error(VORNA_SOURCE_POSITION_IN("vorna::tindra::LoadingScreen::on_calculate"),
                          error.what());
    }
    const bool used = items_per_step_ > 0 ? loaded >= items_per_step_
                                          : timer.elapsed_milliseconds() >= budget_ms_;
    if (used) {
      control()->mark_dirty();
      return;
    }
  }
}

float LoadingScreen::progress() const {
  const int total = resources_->total_count();
  // An empty group counts as fully loaded, which avoids dividing by zero.
  if (total <= 0) return 1.0f;
  return static_cast<float>(resources_->loaded_count()) / static_cast<float>(total);
}

void LoadingScreen::draw(Lark::Graphics* g) {
  if (progress_) progress_(g, progress());
}

}  // namespace vorna::tindra
