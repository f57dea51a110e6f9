#pragma once
// The tutorial screens a level asks the game screen to open, and the dark veil they show with
// the highlighted pictures cut out of it. The veil keeps what was cut out where; drawing comes
// with the game's screens.
#include <map>
#include <string>
#include <vector>

#include "vorna/math/Vector2.h"
#include "vorna/screens/ScreenSystem.h"

namespace Lark {
class Image;
}

namespace vorna::petalis {

class BoardManager;
class CellSkin;
class GameSession;

// A black veil at alpha 125 over the screen with see-through holes.
struct Veil {
  struct Hole {
    math::Point2<int> point;         // top-left on screen
    const Lark::Image* image;        // the picture whose opaque pixels are cut out; may be null
    math::Point2<int> cell{-1, -1};  // the board cell, for a cut-out cell
  };
  int width = 0;
  int height = 0;
  int alpha = 0;
  std::vector<Hole> holes;
};

// A veil of the size, filled black at alpha 125.
void fill_dark_veil(Veil& veil, int width, int height);
// Makes the veil see-through where the image is opaque, the image placed at the point.
void cut_out_image(Veil& veil, const math::Point2<int>& point, const Lark::Image* image);
// cut_out_image with the image and screen place of one board cell.
void cut_out_cell(Veil& veil, BoardManager& board, const CellSkin& skin,
                  const math::Point2<int>& cell);

class TutorialScreen : public screens::Screen {
 public:
  explicit TutorialScreen(std::string kind) : kind_(std::move(kind)) {}
  // "first", "bouquets" or "simple".
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// A one-message tutorial: the veil, the text key in a balloon at a point, flipped as asked; the
// id joins the user's shown tutorials when it is dismissed.
class TutorialSimpleScreen : public TutorialScreen {
 public:
  TutorialSimpleScreen(GameSession& session, Veil veil, std::string text,
                       const math::Point2<int>& point, std::string id, bool flip_horizontally,
                       bool flip_vertically)
      : TutorialScreen("simple"),
        session_(&session),
        veil_(std::move(veil)),
        text_(std::move(text)),
        point_(point),
        id_(std::move(id)),
        flip_horizontally_(flip_horizontally),
        flip_vertically_(flip_vertically) {}

  const Veil& veil() const { return veil_; }
  const std::string& text() const { return text_; }
  const math::Point2<int>& point() const { return point_; }
  const std::string& id() const { return id_; }
  bool flip_horizontally() const { return flip_horizontally_; }
  bool flip_vertically() const { return flip_vertically_; }
  // A number the text shows in place of its placeholder ("%left%").
  void set_param(const std::string& placeholder, int value) { params_[placeholder] = value; }
  const std::map<std::string, int>& params() const { return params_; }
  // The player closes it: the id is shown for the current user.
  void dismiss();

 private:
  GameSession* session_;
  Veil veil_;
  std::string text_;
  math::Point2<int> point_;
  std::string id_;
  bool flip_horizontally_;
  bool flip_vertically_;
  std::map<std::string, int> params_;
};

}  // namespace vorna::petalis
