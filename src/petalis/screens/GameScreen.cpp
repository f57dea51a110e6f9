#include "petalis/screens/GameScreen.h"

namespace vorna::petalis {

void GameScreen::show_warning_balloon(const std::string& text) { balloons_.push_back(text); }

void GameScreen::close_warning_balloon() {
  if (!balloons_.empty()) balloons_.pop_front();
}

}  // namespace vorna::petalis
