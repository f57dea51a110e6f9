#pragma once
// The level screen. So far only its warning balloon: a short text shown over the level
// (queued while another is shown). Nothing is drawn yet; the texts wait in the queue until
// the balloon is closed.
#include <deque>
#include <string>

namespace vorna::petalis {

class GameScreen {
 public:
  virtual ~GameScreen() = default;

  // Shows the text at once when no balloon is shown, else queues it.
  void show_warning_balloon(const std::string& text);
  bool is_warning_balloon_shown() const { return !balloons_.empty(); }
  // The text shown; empty when none is.
  std::string shown_warning() const {
    return balloons_.empty() ? std::string() : balloons_.front();
  }
  // Closes the shown balloon; the next queued text, if any, shows.
  void close_warning_balloon();

 private:
  std::deque<std::string> balloons_;
};

}  // namespace vorna::petalis
