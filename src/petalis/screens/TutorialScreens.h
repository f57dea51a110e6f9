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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/Cell.h"
#include "petalis/board/TextParams.h"
#include "petalis/view/BouquetsControl.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {
class ImagePushButton;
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

// A tutorial that asks the player for moves on the board. The level screen does not end the
// level while such a tutorial is open over it: the run a move it asked for starts may reach the
// level's goal, and the board an ended level takes away would leave the tutorial waiting for
// its next move for ever. The goal counts once the tutorial has closed.
class BoardMovesTutorial {
 public:
  virtual ~BoardMovesTutorial() = default;
};

// Every pixel of the veil becomes (0, 0, 0, 125).
void fill_dark_veil(Lark::MemoryImage& veil);
// Clears the veil where the mask (drawn at the position) is opaque; the part of the mask past
// the veil's edges is ignored. A null mask cuts nothing.
void cut_out_image(Lark::MemoryImage& veil, const math::Point2<int>& position, Lark::Image* mask);
// cut_out_image with the cell view's current image at the board position plus the view's.
void cut_out_cell(Lark::MemoryImage& veil, BoardManager& board, const CellSkin& skin,
                  const CellIndex& cell);
// Clears the veil by what the control draws (it and its children, drawn into a cleared image of
// its size) at its place on screen: a balloon leaves its frame and content visible, not the
// corners around them.
void cut_out_control(Lark::MemoryImage& veil, tindra::Control& control);
// A buyer as its hints show it: its balloon (cut_out_control; none while it shows no balloon)
// and its picture at its place.
void cut_out_buyer(Lark::MemoryImage& veil, const BouquetsControl::BuyerView& buyer);
// Where a hint about the buyer points: the middle of its balloon's bottom edge (of the buyer's
// own while it shows no balloon), in screen coordinates.
math::Point2<int> buyer_hint_point(const BouquetsControl::BuyerView& buyer);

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
// Clears a whole rectangle: the place of a control that draws nothing of its own.
void cut_out_rect(Veil& veil, const math::Point2<int>& point, const math::Dimensions2<int>& size);
// Clears the veil where the control shows: the control drawn into a cleared image of its size,
// cut out at its place on screen. What it leaves transparent (the corners of a board that is
// not a rectangle) stays dark.
void cut_out_control(Veil& veil, tindra::Control& control);
void cut_out_buyer(Veil& veil, const BouquetsControl::BuyerView& buyer);
// cut_out_image with the skin's picture at the key; only the hole is recorded while no skin
// holds it.
void cut_out_skin_image(Veil& veil, const math::Point2<int>& point, const std::string& key);

// One step of the veil fading in (direction 1) or out (-1) over half a second: the alpha moves
// by 2 x step and stops at 1 or 0; true once it is there.
bool fade_veil(float& alpha, float direction, float step);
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
  // Whether the screen point lies on the content (left and top edges included).
  bool content_hit(const math::Point2<int>& point) const;
  // Lays the balloon out again after its flips changed.
  void relayout();
  // Shows it above every screen (once placed).
  void show();
  // Shows it as a child of the control instead.
  void show_in(tindra::Control& parent);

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

// A control over a balloon's content with the close image at its top-right corner; it takes
// part in every left press and never reports one as handled. The simple tutorial's calls back
// for presses inside it, the bouquets tutorial's for every press with its place.
class TutorialClickHandler : public tindra::Control {
 public:
  using Callback = std::function<void(const math::Point2<int>&)>;
  TutorialClickHandler(tindra::Control& content, bool whole_screen, Callback callback);
  ~TutorialClickHandler() override;

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  // The close image at the top-right corner.
  tindra::Control& close_image() const;

 private:
  bool whole_screen_;
  Callback callback_;
  std::unique_ptr<tindra::ImagePushButton> close_;
};

// The bouquets tutorial: once every buyer has come, the game pauses and a balloon points at the
// buyers' orders over a veil that leaves the bouquets roll visible. A click on the balloon ends
// it (only "bouquets_buers_order" is recorded); a click on a waiting buyer makes it order and
// explains its comb ("bouquets_buers_comb" too), and a click on that balloon ends it. Clicks
// elsewhere change nothing. The game goes on when the last balloon is clicked.
class TutorialBouquetsScreen : public tindra::BasicScreen {
 public:
  // The level must show its buyers.
  TutorialBouquetsScreen(GameSession& session, Level& level);
  ~TutorialBouquetsScreen() override;

  void on_calculate() override;
  void draw(Lark::Graphics* g) override;

  // 0 waiting for the buyers, 1 fading in, 2 the orders' balloon, 3 the comb's balloon, 4
  // fading out, 5 done.
  int mode() const { return mode_; }
  float veil_alpha() const { return veil_alpha_; }
  const Lark::MemoryImage& veil() const { return *veil_; }
  TutorialBalloon* balloon() const { return balloon_.get(); }
  tindra::Control* close_image() const;

 private:
  void show_balloon(const std::string& text, const math::Point2<int>& anchor);
  void hide_balloon();
  bool fade(float direction);

  GameSession* session_;
  float step_;
  Level* level_;
  GameState* game_;
  std::unique_ptr<Lark::MemoryImage> veil_;
  float veil_alpha_ = 0;
  int mode_ = 0;
  bool clicked_ = false;
  math::Point2<int> click_position_{0, 0};
  std::unique_ptr<TutorialBalloon> balloon_;
  std::unique_ptr<TutorialClickHandler> click_handler_;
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

  // The message speaks of the box (a cell, a picture): the balloon then stands beside it, its
  // tail at the point's x on the box's top edge, or on its bottom edge when the balloon opens
  // downwards (near the screen's top), never over it.
  void aim_at(const math::Point2<int>& top_left, const math::Dimensions2<int>& size);

  const Veil& veil() const { return veil_; }
  const std::string& text() const { return text_; }
  const math::Point2<int>& point() const { return point_; }
  const std::string& id() const { return id_; }
  bool flip_horizontally() const { return flip_horizontally_; }
  bool flip_vertically() const { return flip_vertically_; }
  // The numbers the text shows in place of its placeholders ("%left%"), set_text_param's.
  tindra::WideSubstitutions& params() { return params_; }
  const tindra::WideSubstitutions& params() const { return params_; }

  // 0 fading in, 1 waiting for the click, 2 fading out, 3 done.
  int mode() const { return mode_; }
  float veil_alpha() const { return veil_alpha_; }
  // The balloon shown in mode 1, else null, and its close image.
  TutorialBalloon* balloon() const { return balloon_.get(); }
  tindra::Control* close_image() const;

 private:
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
  // The box aimed at; none when its height is 0.
  math::Point2<int> aim_{0, 0};
  math::Dimensions2<int> aim_size_{0, 0};
  tindra::WideSubstitutions params_;
  float veil_alpha_ = 0;
  int mode_ = 0;
  bool closed_ = false;
  std::unique_ptr<TutorialBalloon> balloon_;
  std::unique_ptr<TutorialClickHandler> click_handler_;
};

}  // namespace vorna::petalis
