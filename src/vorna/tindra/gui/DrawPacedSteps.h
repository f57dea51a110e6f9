#pragma once
// The clock of a screen effect that runs on the update steps but only while its screen is seen:
// the screen reports each draw, and each calculation asks whether time moves in it. Time moves
// in every calculation once something has been drawn, so an effect keeps its length in real
// time however slowly the window draws; after a run of calculations without any draw (the
// window hidden or minimised) it stands until the next draw.
//
// While a demo records or plays, time moves in every calculation whatever was drawn: the
// updates, not the frames the window found time to draw, decide what a playback shows. The
// effects that wait for a draw of their own ask follows_draws() for the same rule.
namespace vorna::tindra {

class DrawPacedSteps {
 public:
  // The application draws at least once every ten update steps while its window shows.
  static constexpr int kStepsWithoutDraw = 10;

  // `drawn`: whether the first calculation counts as following a draw.
  explicit DrawPacedSteps(bool drawn = false) : drawn_(drawn), started_(drawn) {}

  void on_draw() {
    drawn_ = true;
    started_ = true;
  }
  // False while a demo records or plays: time then moves in every calculation.
  static bool follows_draws();

  // Whether time moves in this calculation.
  bool step() {
    if (!follows_draws()) {
      drawn_ = false;
      started_ = true;
      since_draw_ = 0;
      return true;
    }
    if (drawn_) {
      drawn_ = false;
      since_draw_ = 0;
      return true;
    }
    return started_ && ++since_draw_ < kStepsWithoutDraw;
  }
  bool drawn() const { return drawn_; }

 private:
  bool drawn_;
  bool started_;
  int since_draw_ = 0;
};

}  // namespace vorna::tindra
