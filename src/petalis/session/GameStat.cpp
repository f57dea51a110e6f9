/*
 * Keeps the player's running points, gold and play time for one game and adds each finished
 * level's counts to lifetime totals. As a listener registered on the game's list, it scores every
 * combination and ordered comb the board reports. Those points go to the game, to the running
 * level's statistics when a level runs, and to floating numbers on the board. Both records start
 * with a version, are read into locals first, and are taken over only when the stream is still ok.
 */
#include "petalis/session/GameStat.h"

#include <algorithm>

#include "lark/Color.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/TextImage.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {
// Written at the head of both records; reading takes it but never checks it.
constexpr int kGameStatVersion = 0;
// Both the cell text that marks a doubling cell and the key of the image floated from it.
const char* const kDoubler = "x2";
}  // namespace

void LevelStat::write(io::OStream& out) const {
  // The field order here is the record layout, and read() must take the fields in the same order.
  out << kGameStatVersion << points_ << gold_ << turns_ << max_avalanche_ << combs_ << butterflies_;
}

void LevelStat::read(io::IStream& in) {
  int version = 0;
  LevelStat s;
  in >> version >> s.points_ >> s.gold_ >> s.turns_ >> s.max_avalanche_ >> s.combs_ >>
      s.butterflies_;
  // Only a stream that read every field replaces the statistics; the version is not compared.
  if (in.ok()) *this = s;
}

void score_combination(Board& board, const CellSet& cells, int chain,
                       const std::function<bool(const CellIndex&)>& minimum,
                       std::vector<CellPoints>& out, CellList& doubled) {
  // Both outputs are cleared first, so a combination under 3 cells leaves them empty rather than
  // stale.
  out.clear();
  doubled.clear();
  const int n = int(cells.size());
  if (n < 3) return;
  int multiplier = 1;
  for (const CellIndex& p : cells) {
    Cell& cell = board.at(p);
    // Doublers multiply: two "x2" cells give 4. Clearing the text means a cell doubles only the
    // combination that removes it.
    if (cell.text() == kDoubler) {
      multiplier *= 2;
      doubled.push_back(p);
      cell.set_text(std::string());
    }
  }
  // For example, chain 3 with n = 4 gives 10 / 4 + 0.5 = 3.0, a bonus of 3; chain 1 always gives
  // 0.
  const int chain_bonus = int(double(5 * (chain - 1)) / double(n) + 0.5);
  for (const CellIndex& p : cells) {
    // For example, with n = 4 and chain 3, a healthy cell scores 5 + 3 + 5 = 13 and an ill one 2 +
    // 3 + 5 = 10; one doubler makes these 26 and 20.
    int points = (board.at(p).state() == kStateIll ? 2 : 5) + chain_bonus + 5 * (n - 3);
    // The minimum replaces the whole sum but is still multiplied, so a minimum cell under one
    // doubler scores 2.
    if (minimum && minimum(p)) points = 1;
    out.push_back({p, points * multiplier});
  }
}

// The value is per cell, so a 4-cell comb gives 40 to each cell, 160 in all.
int comb_cell_points(size_t cells) { return 10 * int(cells); }

// Only the pointer to the game is kept, so the game and its listener list must outlive the
// statistics.
GameStat::GameStat(GameState& game) : game_(&game) { game_->listeners().add(this); }

GameStat::~GameStat() { game_->listeners().remove(this); }

void GameStat::on_combination(BoardManager& board, const CellSet& cells) {
  // Between levels this is null; the lambda then reports no minimum, and no level statistics are
  // touched.
  Level* level = game_->current_level();
  std::vector<CellPoints> points;
  CellList doubled;
  score_combination(
      board.board(), cells, board.chain_count(),
      [level](const CellIndex& p) { return level && level->scores_minimum(p); }, points, doubled);
  for (const CellIndex& p : doubled) board.float_image(kDoubler, x2_image(), p);
  // The sound plays once however many cells doubled.
  if (!doubled.empty()) play_game_sound("/board/local_bonus/x2");
  for (const CellPoints& p : points) {
    add_points(p.points);
    board.add_float_points(p.points, p.position);
    if (level) level->stat().add_points(p.points);
  }
}

const boost::shared_ptr<Lark::MemoryImage>& GameStat::x2_image() {
  // Built only on first use; without a skin the font is null and the text empty.
  if (!x2_image_) {
    tindra::Skin* skin = tindra::skin();
    // A missing font raises the skin's error.
    x2_image_ = render_text_image(skin ? skin->font("root/x2_float_string/font") : nullptr,
                                  skin ? skin->get_text("root/bonus_float_string/@x2") : L"",
                                  Lark::Color(100, 100, 255, 255));
  }
  return x2_image_;
}

void GameStat::on_comb(BoardManager& board, const boost::shared_ptr<Comb>& /*comb*/,
                       const CombPlace& place) {
  Level* level = game_->current_level();
  // Every cell of the comb gets the same value, computed once from the comb's size.
  const int points = comb_cell_points(place.cells.size());
  for (const CellIndex& p : place.cells) {
    add_points(points);
    board.add_float_points(points, p);
    if (level) level->stat().add_points(points);
  }
}

void GameStat::add_gold(int n) {
  gold_ += n;
  // Gold the game gets with no running level goes to the game's count only.
  if (Level* level = game_->current_level()) level->stat().add_gold(n);
}

// The running points and gold stay as they are; only the totals and the longest chain change.
void GameStat::add_level_stat(const LevelStat& level) {
  total_points_ += level.points();
  total_gold_ += level.gold();
  total_turns_ += level.turns();
  total_combs_ += level.combs();
  total_butterflies_ += level.butterflies();
  max_avalanche_ = std::max(max_avalanche_, level.max_avalanche());
}

void GameStat::write(io::OStream& out) const {
  // Time is the only float and comes last; read() mirrors this order.
  out << kGameStatVersion << points_ << gold_ << total_points_ << total_gold_ << total_turns_
      << max_avalanche_ << total_combs_ << total_butterflies_ << time_;
}

void GameStat::read(io::IStream& in) {
  int version = 0, points = 0, gold = 0, total_points = 0, total_gold = 0, total_turns = 0,
      max_avalanche = 0, total_combs = 0, total_butterflies = 0;
  float time = 0;
  in >> version >> points >> gold >> total_points >> total_gold >> total_turns >> max_avalanche >>
      total_combs >> total_butterflies >> time;
  // On a failed stream nothing is assigned, so a half-read record cannot mix old and new values.
  if (!in.ok()) return;
  points_ = points;
  gold_ = gold;
  total_points_ = total_points;
  total_gold_ = total_gold;
  total_turns_ = total_turns;
  max_avalanche_ = max_avalanche;
  total_combs_ = total_combs;
  total_butterflies_ = total_butterflies;
  time_ = time;
}

}  // namespace vorna::petalis
