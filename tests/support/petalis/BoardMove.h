#pragma once
// A level over a board text with its board manager, for tests of the board: the events the
// game's listeners hear, written as text, and the sounds played.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/Controller.h"
#include "support/petalis/TestLevel.h"
#include "support/petalis/board/BoardText.h"
#include "support/petalis/board/ScriptedGenerator.h"
#include "support/platform/TempDir.h"

namespace board_test {

using namespace vorna::petalis;
using testing_support::board_from_text;
using testing_support::board_to_text;
using Log = std::vector<std::string>;

inline std::string at(const CellIndex& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Writes the events it hears.
class Trace : public GameEventsListener {
 public:
  explicit Trace(Log& log) : log_(&log) {}
  void on_cell_moved(BoardManager&, const CellIndex& p) override { note("moved " + at(p)); }
  void on_turn_done(BoardManager&, const CellList& cells) override {
    note("turn " + std::to_string(cells.size()));
  }
  void on_combination(BoardManager&, const CellSet& cells) override {
    std::string text = "combination";
    for (const CellIndex& p : cells) text += " " + at(p);
    note(text);
  }
  void on_cell_removed(BoardManager&, const CellIndex& p) override { note("removed " + at(p)); }
  void on_board_settled(BoardManager&) override { note("settled"); }
  void on_comb(BoardManager&, const boost::shared_ptr<Comb>&, const CombPlace& place) override {
    std::string text = "comb";
    for (const CellIndex& p : place.cells) text += " " + at(p);
    note(text);
  }

 private:
  void note(const std::string& text) { log_->push_back(text); }
  Log* log_;
};

inline LevelDescription shape_of(const Board& board) {
  LevelDescription d;
  d.board.width = board.width();
  d.board.height = board.height();
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) d.board.flags.push_back(board.at(x, y).flags());
  }
  return d;
}

inline LevelDescription adjusted(LevelDescription d,
                                 const std::function<void(LevelDescription&)>& adjust) {
  if (adjust) adjust(d);
  return d;
}

// A level over a board text (its views marked as the text says), its board manager, the event
// trace and the sounds played.
class Move {
 public:
  // `bonuses` is the level file's local bonus table of a survival game; without one the game
  // has no level file.
  Move(const std::string& text, std::unique_ptr<CellGenerator> generator,
       const std::string& bonuses = std::string(),
       const std::function<void(LevelDescription&)>& adjust = {},
       const std::function<void(testing_support::TestLevel&)>& prepare = {})
      : game_(bonuses.empty() ? "adventure" : "survival",
              bonuses.empty() ? dir_.file("missing.xml")
                              : dir_.write("levels.xml", "<root>" + bonuses + "</root>")),
        text_(testing_support::parse_board_text(text)),
        cells_(text_.board),
        description_(adjusted(shape_of(cells_), adjust)),
        generator_(std::move(generator)),
        level_(game_, description_, *generator_),
        trace_(events) {
    game_.set_current_level(&level_);
    game_.listeners().add(&trace_);
    for (int y = 0; y < cells_.height(); ++y) {
      for (int x = 0; x < cells_.width(); ++x) level_.board().set(x, y, cells_.at(x, y));
    }
    previous_sounds_ =
        set_game_sound_player([this](const std::string& name) { sounds.push_back(name); });
    if (prepare) prepare(level_);
    manager_ = std::make_unique<BoardManager>(level_);
    presentation_ = std::make_unique<BoardPresentation>(*manager_, level_);
    testing_support::apply_busy_marks(text_, manager_->places());
  }
  ~Move() {
    presentation_.reset();
    manager_.reset();
    game_.listeners().remove(&trace_);
    set_game_sound_player(previous_sounds_);
  }

  void start() { manager_->start(); }
  // Starts the board drawn in the control (may be null).
  void start(BoardControl* control) {
    presentation_->set_control(control);
    manager_->start();
  }
  // One frame: the controllers, then the board manager.
  void step(float dt = 0.01f) {
    level_.controllers().update(dt);
    manager_->update();
  }
  // Frames until the board settled; false when it did not within `frames`.
  bool settle(int frames = 2000) {
    for (int i = 0; i < frames; ++i) {
      step();
      // The board manager's submit effects stay in the list besides the resident ones.
      if (manager_->is_settled() && level_.controllers().size() <= resident + 1) return true;
    }
    return false;
  }
  // Frames until every submit effect (floating points, bonus icons in flight) has played; false
  // when they still play after `frames`.
  bool finish_effects(int frames = 2000) {
    for (int i = 0; i < frames && manager_->submit_effects_running(); ++i) step();
    return !manager_->submit_effects_running();
  }
  std::string board() { return board_to_text(level_.board()); }

  BoardManager& manager() { return *manager_; }
  // The views and effects that animate the board manager.
  BoardPresentation& presentation() { return *presentation_; }
  BoardView& view() { return presentation_->view(); }
  testing_support::TestLevel& level() { return level_; }
  GameState& game() { return game_; }

  Log events;
  Log sounds;
  // Controllers that stay in the list for the whole level (the selection's nudges).
  size_t resident = 0;

 private:
  testing_support::TempDir dir_;
  GameState game_;
  testing_support::BoardText text_;
  Board cells_;
  LevelDescription description_;
  std::unique_ptr<CellGenerator> generator_;
  testing_support::TestLevel level_;
  Trace trace_;
  GameSoundPlayer previous_sounds_;
  std::unique_ptr<BoardManager> manager_;
  std::unique_ptr<BoardPresentation> presentation_;
};

inline std::unique_ptr<CellGenerator> script(std::deque<int> kinds, int rest = 7) {
  return std::make_unique<testing_support::ScriptedGenerator>(std::vector<int>{rest},
                                                              std::move(kinds));
}

}  // namespace board_test
