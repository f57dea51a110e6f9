#pragma once
// A level's count-down: the seconds left to reach the goal. It is game state: the level counts
// it down whether or not it is shown, and its clock control only shows it.
namespace vorna::petalis {

class Countdown {
 public:
  explicit Countdown(float seconds = 0) : time_(seconds) {}

  void set_time(float seconds) { time_ = seconds; }
  float time() const { return time_; }
  // Counts down by dt, not below 0, unless stopped.
  void update(float dt) {
    if (stopped_) return;
    time_ -= dt;
    if (time_ < 0) time_ = 0;
  }
  // Stopped, it stands where it is for good (the level has ended).
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  bool is_time_over() const { return time_ <= 0; }

 private:
  float time_;
  bool stopped_ = false;
};

}  // namespace vorna::petalis
