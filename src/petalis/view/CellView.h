#pragma once
// The views of the board: one CellView per place, bound to the board's cell at that place by
// address, and the BoardView that holds them and draws them.
//
// A view draws its cell's image from the skin at its position (the float one while it moves),
// faded by its alpha and grown or shrunk about its centre by its scale, then the cover over it
// with the same placement, then the bonus icon the cell carries (an animation under
// "root/bonuses/" + the bonus name, moved by its "icon_offset"; not while the cell arrives or
// leaves). The view keeps the icon's property holder while it shows the icon, so a change of
// "icon_offset" (the property window, the layout editor) moves the icon at the next draw. Faded and
// scaled images are drawn straight onto the target clipped to the screen (0, 0, 800, 600). A view
// whose skin has no pictures draws nothing.
//
// Whether a place is busy is the board's state (CellLocks): the view of a place locks, unlocks
// and asks the board's locks of its place. A view off the grid (a shot flower) has no place and
// counts its own holds.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardAnimator.h"
#include "petalis/board/Cell.h"
#include "petalis/board/CellLocks.h"
#include "vorna/math/Vector2.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class AnimationSpot;
class Control;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class CellSkin;
class ControllerList;

// How many cell views were made in this process (every shown cell, falling flower and flying
// picture has one): a level played without being shown makes none.
long cell_views_made();

class CellView {
 public:
  // A view off the grid.
  CellView(Cell* cell, const CellSkin* skin);
  // The view of a place of the board whose busy places the locks hold (not owned).
  CellView(Cell* cell, const CellSkin* skin, CellLocks* locks, const CellIndex& place);
  ~CellView();
  CellView(const CellView&) = delete;
  CellView& operator=(const CellView&) = delete;

  Cell* get_cell() const { return cell_; }
  const CellSkin* get_skin() const { return skin_; }
  Lark::Image* get_image() const { return image_; }
  // Picks the image for the cell's kind and state again.
  void refresh_image();
  // How many times refresh_image ran.
  int refresh_count() const { return refreshes_; }

  void lock();
  void unlock();
  bool is_busy() const { return busy_count() > 0; }
  int busy_count() const;

  // Set while the view's cell falls out of its place.
  void set_falling(bool on);
  bool is_falling() const;
  // Set while the cell grows in as a new cell.
  void set_arriving(bool on) { arriving_ = on; }
  bool is_arriving() const { return arriving_; }
  // Set while the cell is being removed.
  void set_removing(bool on) { removing_ = on; }
  bool is_removing() const { return removing_; }

  // Sets the integer and the float position; the integer one is used.
  void set_position(const math::Point2<int>& p);
  void set_position(int x, int y) { set_position({x, y}); }
  // Sets the float position and the integer one rounded (halves up); the float one is used.
  void set_position_f(const math::Point2<float>& p);
  void set_position_f(float x, float y) { set_position_f({x, y}); }
  const math::Point2<int>& get_position() const { return position_; }
  int get_x() const { return position_.x; }
  int get_y() const { return position_.y; }
  const math::Point2<float>& get_float_position() const { return float_position_; }
  bool uses_float_position() const { return use_float_; }

  // Opacity, kept within [0, 1].
  void set_alpha(float alpha);
  float get_alpha() const { return alpha_; }
  // Size factor, never negative.
  void set_scale(float scale);
  float get_scale() const { return scale_; }

  // Advances the bonus icon's animation; true while it plays (false without an icon).
  bool update(float dt);
  // Nothing when the image is null, alpha is 0 or scale is 0. Positions are relative to the
  // graphics' origin.
  void draw(Lark::Graphics& g);
  // Follows the cell's bonus name: no name drops the icon, a new name builds its icon and
  // starts it. Raises the skin's error for a name without a skin entry.
  void update_icon();
  // Hands the icon over (a bonus icon flying off) and leaves the view without one until the
  // cell's bonus name changes.
  boost::shared_ptr<tindra::AnimationSpot> take_icon();
  const boost::shared_ptr<tindra::AnimationSpot>& get_icon() const { return icon_; }
  const std::string& icon_text() const { return icon_text_; }
  const math::Vector2<int>& icon_offset() const { return icon_offset_; }

 private:
  void draw_image(Lark::Graphics& g, Lark::Image* image, int width, int height);

  Cell* cell_;
  const CellSkin* skin_;
  CellLocks* locks_ = nullptr;
  CellIndex place_;
  Lark::Image* image_ = nullptr;
  int refreshes_ = 0;
  math::Point2<int> position_;
  math::Point2<float> float_position_;
  float alpha_ = 1;
  float scale_ = 1;
  int busy_ = 0;
  bool falling_ = false;
  bool arriving_ = false;
  bool removing_ = false;
  bool use_float_ = false;
  boost::shared_ptr<tindra::AnimationSpot> icon_;
  // Keeps "icon_offset" of the icon's bonus bound to icon_offset_.
  std::unique_ptr<tindra::TindraPropertyHolder> icon_holder_;
  math::Vector2<int> icon_offset_;
  std::string icon_text_;
};

// The board view shows the moves of its board manager: each step is a one-shot controller in
// the level's controller list (set_controllers), redrawing the board control (set_parent).
class BoardView : public BoardAnimator {
 public:
  // One view per place, row by row, placed at the skin's pixel position of the place, over
  // the board's locks (not owned). The board's cells must stay in place while the views live.
  BoardView(Board* board, CellLocks* locks, const CellSkin* skin);
  // The same over locks of its own (the holes held once), for a board shown without a board
  // manager.
  BoardView(Board* board, const CellSkin* skin);

  // The view of a place; a place outside the board raises std::out_of_range.
  CellView& at(int x, int y) const;
  CellView& at(const CellIndex& p) const { return at(p.x, p.y); }
  const boost::shared_ptr<CellView>& view_ptr(const CellIndex& p) const;
  Board* get_board() const { return board_; }
  const CellSkin* get_skin() const { return skin_; }
  CellLocks& locks() const { return *locks_; }

  // The list the moves' controllers run in (not owned); none: a started step never completes.
  void set_controllers(ControllerList* controllers) { controllers_ = controllers; }
  // The control the moves redraw (may be null).
  void set_parent(tindra::Control* parent) { parent_ = parent; }
  tindra::Control* parent() const { return parent_; }

  void rotate(const CellList& cells, Done done) override;
  // At the end the view is opaque again before the completion runs.
  void remove(const CellIndex& position, int kind, Done done) override;
  void fall(const CellIndex& from, const CellIndex& to, Done done) override;
  // At the end the view is at its full size again before the completion runs.
  void arrive(const CellIndex& position, Done done) override;
  // Picks the view's image again.
  void cell_changed(const CellIndex& position) override;
  // Picks the view's image again and puts the view at the skin's pixel position of its place.
  void cell_placed(const CellIndex& position) override;

  // Adds (or takes) one to the busy counter of the view of every position.
  void lock(const CellList& cells) const;
  void unlock(const CellList& cells) const;

  // Updates every view (all of them); true when any icon still plays.
  bool update(float dt);
  // Draws the views in the order of their cells' ids (later cells over earlier ones, equal ids
  // in place order), each followed, when its cell is marked by the selection, by the state
  // silhouette of the cell at the view's position.
  void draw(Lark::Graphics& g) const;

 private:
  size_t index_of(int x, int y) const;

  Board* board_;
  std::unique_ptr<CellLocks> own_locks_;
  CellLocks* locks_;
  const CellSkin* skin_;
  ControllerList* controllers_ = nullptr;
  tindra::Control* parent_ = nullptr;
  std::vector<boost::shared_ptr<CellView>> views_;
};

}  // namespace vorna::petalis

namespace vorna::petalis {

// Each target pixel whose alpha is lower than the source pixel's at the same place takes the
// source pixel; the source's top-left lies at (x, y) of the target, and what falls outside is
// skipped.
void stamp_max_alpha(Lark::MemoryImage& target, Lark::MemoryImage& source, int x, int y);
// Every pixel of the image keeps its colour and gets the AND of its alpha and the mask's alpha
// at the same place (the mask is at least the image's size).
void mask_alpha(Lark::MemoryImage& image, Lark::MemoryImage& mask);
// Draws the board's frame, shadow and back into the target (cleared first) for the places that
// are not holes: one of the four frame variants "root/border_and_shadow_N" with its centre
// "root/center_N", and one of the two backs "root/board_back_N", picked with rand(). The target
// covers the board with a margin of 5 pixels: a place's frame stamp lies at the board's
// position plus the place's pixel position minus 5.
void draw_board_frame(Lark::MemoryImage& target, const Board& board, const CellSkin& skin);

}  // namespace vorna::petalis
