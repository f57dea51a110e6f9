#pragma once
// The first tutorial: it teaches the basic move on a fixed board. It darkens the level screen,
// leaves a see-through hole over one triangle of cells, shows a balloon with an instruction and
// lets the player do exactly the move it asks for; every other click is ignored. The board comes
// from the data file "data/tutorial/board.dat", read into the level's board of the same size.
//
// Its steps (cells are (x, y) board places):
//   0  waits until the board has come to rest on the screen; then the veil with the triangle
//      (4,7) (5,7) (5,8) cut out;
//   1  fades the veil in; then the balloon "root/tutorial/@rotate_1" at cell (5,7), whose close
//      button turns the triangle for the player, and a flashing marker;
//   2  waits for the left click that turns exactly that triangle (three cells moved); then the
//      game pauses (the run it made waits), the veil shows the run (3,8) (4,8) (5,8) and the
//      balloon "root/tutorial/@show_chain";
//   3  waits for a click inside the balloon; the game goes on, the veil without holes;
//   4  fades the veil out;
//   5  waits while the chain plays out (removals, falls, arrivals); then the veil with the
//      gather control's place ("root/tutorial/gather_ctrl_fader" at (0, 110));
//   6  fades the veil in; then the balloon "root/tutorial/@show_gather_ctrl";
//   7  waits for a click inside the balloon; then the triangle (0,6) (1,6) (0,7) cut out and the
//      balloon "root/tutorial/@rotate_2", whose close button turns it the other way;
//   8  waits for the right click that turns exactly that triangle;
//   9  fades the veil out; then "first_screen" joins the current user's shown tutorials and the
//      screen pops itself;
//   10 done.
// The game cannot be saved while the tutorial lives, and the level does not end under it.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "petalis/board/Cell.h"
#include "petalis/board/GameEvents.h"
#include "petalis/screens/TutorialScreens.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::petalis {

class BoardManager;
class GameSession;
class GameState;
class Level;
class TutorialBalloon;

class TutorialFirstScreen : public tindra::BasicScreen,
                            public BoardMovesTutorial,
                            private GameEventsListener {
 public:
  // The tutorial over the level, its board read from "data/tutorial/board.dat". None when the
  // level shows no board, or when the file is missing, damaged or of another size than the
  // level's board: then one warning names the file, the level's board stays as it was and the
  // level goes on without the tutorial.
  static std::unique_ptr<TutorialFirstScreen> create(GameSession& session, Level& level);
  ~TutorialFirstScreen() override;

  void on_calculate() override;
  void draw(Lark::Graphics* g) override;

  int mode() const { return mode_; }
  float veil_alpha() const { return veil_alpha_; }
  const Lark::MemoryImage& veil() const { return *veil_; }
  // The balloon shown, or null.
  TutorialBalloon* balloon() const { return balloon_.get(); }
  // The balloon's close button, or null.
  tindra::Control* close_button() const;
  // The flash marker: its image (null when none), place and alpha.
  const Lark::Image* marker_image() const { return marker_image_; }
  const math::Point2<int>& marker_position() const { return marker_position_; }
  float marker_alpha() const { return marker_alpha_; }

 private:
  class InputHandler;

  TutorialFirstScreen(GameSession& session, Level& level);
  void on_cell_moved(BoardManager& board, const CellIndex& position) override;
  void veil_with_cells(const CellList& cells);
  void show_balloon(const std::string& text, const math::Point2<int>& anchor,
                    const std::function<void()>& close_action, bool flip_horizontally);
  void hide_balloon();
  void set_marker(const std::string& image, const math::Point2<int>& position);
  // The marker over the selection of the triangle of these cells as the board draws it; at the
  // fallback place when the board has no such triangle.
  void set_marker_on(const CellList& cells, const math::Point2<int>& fallback);
  void take_balloon_clicks();
  math::Point2<int> cell_anchor(const CellIndex& cell) const;
  void rotate(const CellList& cells);
  bool fade(float direction);

  GameSession* session_;
  GameState* game_;
  float step_;
  std::unique_ptr<Lark::MemoryImage> veil_;
  float veil_alpha_ = 0;
  int mode_ = 0;
  Level* level_;
  BoardManager* board_manager_;
  std::unique_ptr<TutorialBalloon> balloon_;
  std::unique_ptr<tindra::Control> close_button_;
  math::Point2<int> marker_position_{0, 0};
  float marker_alpha_ = 0;
  float marker_speed_ = 2;
  Lark::Image* marker_image_ = nullptr;
  std::unique_ptr<InputHandler> input_;
  int moved_cells_ = 0;
};

}  // namespace vorna::petalis
