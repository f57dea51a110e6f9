#pragma once
// The loading screen: loads a resource group a piece at a time within a time budget per frame,
// lets the game draw the progress, and calls a completion function once the group is loaded
// (on every calculation from then on, until the game leaves the screen). The game derives its
// own loading screen from it.
#include <string>

#include <boost/function.hpp>

#include "vorna/tindra/BasicScreen.h"

namespace Lark {
class Graphics;
}  // namespace Lark

namespace vorna::tindra {

class ResourceManager;

class LoadingScreen : public BasicScreen {
 public:
  // Draws the progress: the graphics and the loaded part of the group, 0 to 1.
  using ProgressFunction = boost::function<void(Lark::Graphics*, float)>;
  using CompletionFunction = boost::function<void()>;

  // A screen without a skin path of its own, the size of the window; it loads from the screen
  // system's resource manager.
  LoadingScreen(ScreenSystem& system, const std::string& group, ProgressFunction progress,
                CompletionFunction completion, unsigned int budget_ms);
  ~LoadingScreen() override;

  // The first time only: begins loading the group.
  void on_show() override;
  // Loads resources until the group is loaded or the budget is used (at least one a frame);
  // once loaded, calls the completion function. A resource that fails raises
  // std::runtime_error "Can't load resources" followed by the manager's error text, which is
  // logged first.
  void on_calculate() override;
  void draw(Lark::Graphics* g) override;

  // A fixed number of resources per calculation instead of the time budget (runs that must
  // repeat exactly: tests, demo playback); 0 or less goes back to the budget.
  void set_items_per_step(int items) { items_per_step_ = items; }
  int items_per_step() const { return items_per_step_; }

  bool started() const { return started_; }
  bool done() const { return done_; }
  // The loaded part of the group: 1 for an empty group.
  float progress() const;

 private:
  ResourceManager* resources_;
  ProgressFunction progress_;
  CompletionFunction completion_;
  unsigned int budget_ms_;
  std::string group_;
  int items_per_step_ = 0;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace vorna::tindra
