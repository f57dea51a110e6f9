#pragma once
// The rating text of a combination ("good", "perfect", ...): a game-events listener of the
// board manager that floats the language's text for the combination's size up from the
// combination's middle cell and plays the rating's sound.
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/board/GameEvents.h"

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::petalis {

class FloatStringForSubmitController;

// The sound word of a combination of n cells: "good" for 4, "more_good" for 5 and 6 (and for 3
// or fewer), "perfect" for 7 and 8, "excellent" for 9 and 10, empty (no sound) for 11 or more.
std::string submit_rating_word(int cells);
// The id of the sound played with the rating (play_game_sound): "/board/" + the word; empty
// when there is no word.
std::string submit_rating_sound(int cells);

// Renders the rating texts in the font "root/for_submit_strings/font".
class SubmitStringRenderer {
 public:
  // The font is looked up when first needed; a missing font raises the skin's error.
  SubmitStringRenderer() = default;
  // The text "root/submit_string/@l<n>" in the colour of "root/submit_string/l<n>"; null when
  // the language has no text for n (or no skin is installed).
  boost::shared_ptr<Lark::Image> render(int cells);
  // The text shown for n cells; empty when there is none.
  static std::wstring text(int cells);

 private:
  Lark::Font* font_ = nullptr;
};

class StringForSubmitImageStarter : public GameEventsListener {
 public:
  // Neither is owned.
  StringForSubmitImageStarter(SubmitStringRenderer* renderer,
                              FloatStringForSubmitController* effects)
      : renderer_(renderer), effects_(effects) {}
  void on_combination(BoardManager& board, const CellSet& cells) override;

 private:
  SubmitStringRenderer* renderer_;
  FloatStringForSubmitController* effects_;
};

}  // namespace vorna::petalis
