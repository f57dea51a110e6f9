#pragma once
// Butterflies: every few submitted combinations one lands on a random plain cell (cover 5);
// a submitted combination holding a butterfly cell pays its points and counts it in the
// level's statistics. The butterfly's cover stays until the cell's removal ends.
//
// Settings, in the language property file at "root/common/butterlfy" (the node's name is
// spelt so in the stored files): "points" (1000), "min_turns_to_next" (5) and
// "max_turns_to_next" (10), read when the manager is made, and the look of the floating points,
// "font" ("root/butterfly/font") and "color" (opaque black), read when that picture is first
// made. All of them follow later changes of the file; a change of the points, the font or the
// colour draws the picture anew at the next payment.
//
// Record: int32 version (written 0, ignored), on board, remaining, countdown.
#include <boost/shared_ptr.hpp>

#include "petalis/board/GameEvents.h"
#include "vorna/stream.h"

namespace Lark {
class MemoryImage;
}

namespace vorna::tindra {
class TindraPropertyHolder;
}

namespace vorna::petalis {

class BoardGame;
class ControllerList;
class FlyFlowersEffectLayer;

class ButterflyManager : public GameEventsListener {
 public:
  // Reads the settings, draws the first countdown and registers with the game's listeners.
  ButterflyManager(BoardGame& game, int count);
  ~ButterflyManager() override;
  ButterflyManager(const ButterflyManager&) = delete;
  ButterflyManager& operator=(const ButterflyManager&) = delete;

  // Counts the combination down towards the next landing, then pays for its butterflies: while
  // a level runs, each one's points go to the statistics and its points picture floats up from
  // the cell.
  void on_combination(BoardManager& board, const CellSet& cells) override;
  // A removed butterfly cell is collected.
  void on_cell_removed(BoardManager& board, const CellIndex& position) override;
  // The butterfly of a dying cell flies off, not collected.
  void on_cell_dead(BoardManager& board, const CellIndex& position) override;
  // The level hands over its controllers and effect layer when it makes its visualizers; the
  // butterflies float their points through the board manager (from the cell's centre on its
  // screen) and add nothing here.
  void create_visualizers(ControllerList& controllers, FlyFlowersEffectLayer& layer);

  int on_board() const { return on_board_; }
  int remaining() const { return remaining_; }
  int countdown() const { return countdown_; }
  int points() const { return points_; }
  // The floating points of a collected butterfly, made on first use and kept until a setting
  // it shows changes: the skin text "root/bonus_float_string/@butterfly" with "%points%"
  // replaced, laid out centred in an 800 x 600 text spot with the skin's font named by the
  // setting "font" and the colour "color", the picture as large as the laid-out text. Without
  // that font (or without a skin) it is a blank 1 x 1 image.
  const boost::shared_ptr<Lark::MemoryImage>& points_image();

  void write(io::OStream& out) const;
  // Leaves the counts as they were when the stream fails.
  void read(io::IStream& in);

 private:
  // min + rand() mod (max - min) when 0 < min < max, else 0.
  void draw_countdown();
  // Up to 20 random places, two draws each; lands on the first plain, healthy, idle flower
  // without a cover. Only while fewer butterflies are on the board than remain.
  void land(BoardManager& board);
  void drop_points_image() { points_image_.reset(); }

  BoardGame* game_;
  int on_board_ = 0;
  int remaining_;
  int countdown_ = 0;
  int points_ = 1000;
  int min_turns_to_next_ = 5;
  int max_turns_to_next_ = 10;
  boost::shared_ptr<tindra::TindraPropertyHolder> settings_;
  boost::shared_ptr<Lark::MemoryImage> points_image_;
  // Whether changes of the font and the colour are watched (from the picture's first making).
  bool watching_look_ = false;
};

}  // namespace vorna::petalis
