/*
 * Maps a combination's cell count to a rating: a sound word, a skin text and an image of that
 * text. on_combination asks the renderer for the image, picks the combination's middle cell, and
 * hands the image, the cell's centre and the plain text to the float controller. It then plays the
 * rating's sound when there is one.
 */
#include "petalis/effects/StringForSubmitImageStarter.h"

#include <vector>

#include "lark/Color.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/TextImage.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
const char* const kTextPath = "root/submit_string/";
}  // namespace

std::string submit_rating_word(int cells) {
  if (cells == 4) return "good";
  if (cells <= 6) return "more_good";
  if (cells <= 8) return "perfect";
  if (cells <= 10) return "excellent";
  // Sizes above 10 have no word, so no sound is played for them.
  return "";
}

std::string submit_rating_sound(int cells) {
  const std::string word = submit_rating_word(cells);
  return word.empty() ? word : "/board/" + word;
}

std::wstring SubmitStringRenderer::text(int cells) {
  tindra::Skin* skin = tindra::skin();
  // For 5 cells, the text key is "root/submit_string/@l5", while the colour key is the same path
  // with "l5" and no "@".
  const std::string key = std::string(kTextPath) + "@l" + std::to_string(cells);
  if (!skin || !skin->text_exists(key)) return L"";
  return skin->get_text(key);
}

boost::shared_ptr<Lark::Image> SubmitStringRenderer::render(int cells) {
  const std::wstring shown = text(cells);
  if (shown.empty()) return nullptr;
  tindra::Skin* skin = tindra::skin();
  // The font is fetched on the first render that has text and is then reused by every later call.
  if (!font_) font_ = skin->font("root/for_submit_strings/font");
  const Lark::Color colour = skin->get_color(std::string(kTextPath) + "l" + std::to_string(cells));
  return render_text_image(font_, shown, colour);
}

void StringForSubmitImageStarter::on_combination(BoardManager& board, const CellSet& cells) {
  const int n = int(cells.size());
  const boost::shared_ptr<Lark::Image> image = renderer_->render(n);
  // Without a text there is neither a floating image nor a sound.
  if (!image) return;
  // The set is ordered by row, then column: its middle element is the middle cell.
  const std::vector<CellIndex> sorted(cells.begin(), cells.end());
  // n / 2 picks index 2 both for 5 cells (the third) and for 4 cells (the later of the two middle
  // cells).
  const CellIndex& middle = sorted[size_t(n / 2)];
  effects_->float_image(image, board.cell_centre(middle), nullptr, SubmitStringRenderer::text(n));
  const std::string sound = submit_rating_sound(n);
  if (!sound.empty()) play_game_sound(sound);
}

}  // namespace vorna::petalis
