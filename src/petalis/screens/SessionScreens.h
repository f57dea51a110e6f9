#pragma once
// The high-score tables the game session opens (the map of a game is in
// petalis/map/GlobalMapScreen.h, the new-or-continue prompt in MessageScreens.h). It holds what
// the session gives it; its drawing and input come with the game's screens.
#include <string>

#include "vorna/screens/ScreenSystem.h"

namespace vorna::petalis {

class HighScoresScreen : public screens::Screen {
 public:
  HighScoresScreen(const std::string& mode, int rank, int score)
      : mode_(mode), rank_(rank), score_(score) {}
  const std::string& mode() const { return mode_; }
  // The place of the score to highlight, -1 when it is not in the table.
  int rank() const { return rank_; }
  int score() const { return score_; }

 private:
  std::string mode_;
  int rank_;
  int score_;
};

}  // namespace vorna::petalis
