#pragma once
// The tutorials' shared parts and the one-message tutorial.
//
// The veil: a screen-sized image, black at alpha 125, drawn over the level; the tutorials cut
// see-through holes into it where a picture (a cell, a control, a buyer) is to stay visible.
// A hole is cut by a mask: where the mask is opaque the veil becomes clear, where it is half
// transparent the veil keeps half its alpha (alpha' = trunc(alpha x (255 - mask alpha) / 255
// + 0.5)). Holes accumulate until the veil is filled dark again.
//
// The balloon: an exclamation mark and a text in the tutorial balloon frame, placed so that its
// tail points at an anchor and kept inside the 800 x 600 screen. It stands above every screen
// (a top-level widget) so that it takes the pointer before the tutorial screen beneath it.
//
// TutorialSimpleScreen shows one message over a veil its maker prepared: the veil fades in, the
// balloon waits for a left click inside it (clicks elsewhere are ignored), the veil fades out,
// and the id joins the current user's shown tutorials. The game is paused for the whole life of
// the screen.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class Control;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class BoardManager;
class CellSkin;
class GameSession;
class GameState;
class Level;

// The logical screen the tutorials cover.
inline constexpr int kTutorialScreenWidth = 800;
inline constexpr int kTutorialScreenHeight = 600;
// The veil's alpha where nothing is cut out.
inline constexpr int kVeilAlpha = 125;

// Every pixel of the veil becomes (0, 0, 0, 125).
void fill_dark_veil(Lark::MemoryImage& veil);
// Clears the veil where the mask (drawn at the position) is opaque; the part of the mask past
// the veil's edges is ignored. A null mask cuts nothing.
void cut_out_image(Lark::MemoryImage& veil, const math::Point2<int>& position, Lark::Image* mask);
// cut_out_image with the cell view's current image at the board position plus the view's.
void cut_out_cell(Lark::MemoryImage& veil, BoardManager& board, const CellSkin& skin,
                  const CellIndex& cell);

// The veil a level prepares for a tutorial: the image and, for the level's own checks, what
// was cut out where.
struct Veil {
  struct Hole {
    math::Point2<int> point;         // top-left on screen
    const Lark::Image* image;        // the mask; null cuts nothing
    math::Point2<int> cell{-1, -1};  // the board cell, for a cut-out cell
  };
  boost::shared_ptr<Lark::MemoryImage> image;
  std::vector<Hole> holes;
};

// A new veil image of the size, filled dark; the holes are forgotten.
void fill_dark_veil(Veil& veil, int width, int height);
void cut_out_image(Veil& veil, const math::Point2<int>& point, const Lark::Image* image);
void cut_out_cell(Veil& veil, BoardManager& board, const CellSkin& skin,
                  const math::Point2<int>& cell);

// Draws the veil at (0, 0): nothing at alpha 0, plainly at 1, else in white of that alpha.
void draw_veil(Lark::Graphics& g, Lark::MemoryImage& veil, float alpha);

// Where a balloon of the size goes so that its tail points at the anchor: to the left of and
// above the anchor; flipped horizontally it opens to the right, flipped vertically below. The
// borders are the frame's left and right border widths. The place is then kept inside the
// 800 x 600 screen.
math::Point2<int> tutorial_balloon_position(const math::Dimensions2<int>& size, float border_left,
                                            float border_right, const math::Point2<int>& anchor,
                                            bool flip_horizontally, bool flip_vertically);
// Places a balloon of the first tutorial (which opens only upwards); a vertically flipped one
// raises "Cant place tutorial baloon".
void place_tutorial_balloon(tindra::Tooltip& balloon, const math::Point2<int>& anchor);

// A tutorial balloon shown above every screen while it lives: the exclamation image and the
// text, `extra_width` pixels more room at the right of the content, flipped as asked. The
// balloon is placed by its owner and removed from the widget manager when destroyed.
class TutorialBalloon {
 public:
  TutorialBalloon(tindra::ScreenSystem& screens, const std::wstring& text, int extra_width,
                  bool flip_horizontally, bool flip_vertically);
  ~TutorialBalloon();
  TutorialBalloon(const TutorialBalloon&) = delete;
  TutorialBalloon& operator=(const TutorialBalloon&) = delete;

  tindra::Tooltip& tooltip() const { return *tooltip_; }
  tindra::Control& content() const { return *content_; }
  // The content's rectangle on screen: left, top, right, bottom.
  bool content_hit(const math::Point2<int>& point) const;
  // Lays the balloon out again after its flips changed.
  void relayout();
  // Shows it above every screen (once placed).
  void show();

 private:
  tindra::ScreenSystem* screens_;
  boost::shared_ptr<tindra::Control> content_;
  boost::shared_ptr<tindra::Tooltip> tooltip_;
  bool shown_ = false;
};

// The game state the tutorials pause: the running level's, else the session's game.
GameState* tutorial_game(GameSession& session);
// The screen system the tutorials go on: the application's, or the session's when it is the
// toolkit's. Raises "No screen system for the tutorial" without one.
tindra::ScreenSystem& tutorial_screen_system(GameSession& session);

// Stands for the bouquets tutorial until it is built.
class TutorialScreen : public screens::Screen {
 public:
  explicit TutorialScreen(std::string kind) : kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

class TutorialSimpleScreen : public tindra::BasicScreen {
 public:
  // The text is a key of the language texts; the veil's image is drawn as it is (a veil
  // without an image shows none). With neither flip asked for, the balloon opens to the right
  // when it would reach the left edge and downwards when it would reach the top.
  TutorialSimpleScreen(GameSession& session, Veil veil, std::string text,
                       const math::Point2<int>& point, std::string id, bool flip_horizontally,
                       bool flip_vertically);
  ~TutorialSimpleScreen() override;

  void on_calculate() override;
  void draw(Lark::Graphics* g) override;

  const Veil& veil() const { return veil_; }
  const std::string& text() const { return text_; }
  const math::Point2<int>& point() const { return point_; }
  const std::string& id() const { return id_; }
  bool flip_horizontally() const { return flip_horizontally_; }
  bool flip_vertically() const { return flip_vertically_; }
  // A number the text shows in place of its placeholder ("%left%").
  void set_param(const std::string& placeholder, int value) { params_[placeholder] = value; }
  const std::map<std::string, int>& params() const { return params_; }

  // 0 fading in, 1 waiting for the click, 2 fading out, 3 done.
  int mode() const { return mode_; }
  float veil_alpha() const { return veil_alpha_; }
  // The balloon shown in mode 1, else null.
  TutorialBalloon* balloon() const { return balloon_.get(); }

 private:
  class ClickHandler;
  void show_balloon();
  void hide_balloon();

  GameSession* session_;
  float step_;
  Level* level_;
  Veil veil_;
  std::string text_;
  math::Point2<int> point_;
  std::string id_;
  bool flip_horizontally_;
  bool flip_vertically_;
  std::map<std::string, int> params_;
  float veil_alpha_ = 0;
  int mode_ = 0;
  bool closed_ = false;
  std::unique_ptr<TutorialBalloon> balloon_;
  std::unique_ptr<ClickHandler> click_handler_;
};

}  // namespace vorna::petalis
