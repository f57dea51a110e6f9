#pragma once
// The controls and effects the clearing, puzzle and shooting levels use beside the common
// ones: their state and rules, without drawing (as the other game controls).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/board/BoardShape.h"
#include "petalis/board/Cell.h"
#include "petalis/board/GameEvents.h"
#include "petalis/controls/GameControls.h"
#include "petalis/view/Controller.h"

namespace vorna::io {
class IStream;
class OStream;
}  // namespace vorna::io

namespace vorna::petalis {

class Board;
class CellSkin;
class CellView;
class ControllerList;

// The fairy beside a fairy level's board: a control and a listener of the game events. Its
// record: int32 version (written 0, ignored); the bind-cell map (int32 count, then per entry in
// board order int32 x, int32 y, int32 bind index); the bind flags (int32 count, 6 when written,
// -2 meaning the count follows, then one byte per bind, 1 while the bind is still shown).
class FairyControl : public GameControl, public GameEventsListener {
 public:
  static constexpr int kBinds = 6;
  FairyControl(const std::string& path, std::string type);
  const std::string& type() const { return type_; }
  void update(float dt) { updated_seconds_ += dt; }
  float updated_seconds() const { return updated_seconds_; }
  // Where its layout puts it when the board stands in place.
  const math::Point2<int>& home_position() const { return home_; }
  const std::map<CellIndex, int>& binds() const { return binds_; }
  const std::vector<bool>& bind_shown() const { return bind_shown_; }

  void write(io::OStream& out) const;
  // A damaged record fails the stream and leaves the fairy as it was.
  void read(io::IStream& in);

 private:
  std::string type_;
  math::Point2<int> home_{20, 300};
  std::map<CellIndex, int> binds_;
  std::vector<bool> bind_shown_;
  float updated_seconds_ = 0;
};

// Blinks the board's cells under one cover (web or weed) every period once started. It covers
// the board: its place and size are the skin's board place and size.
class HighlightCoverControl : public GameControl {
 public:
  HighlightCoverControl(GameControl* parent, const Board& board, const CellSkin& skin, int cover);
  ~HighlightCoverControl() override;
  void start(float period);
  bool is_active() const { return active_; }
  // Counts the period down; at its end the covered cells blink (they are counted in blinks)
  // and the next period begins.
  void update(float dt);
  int blinks() const { return blinks_; }
  const std::vector<CellIndex>& last_blink() const { return last_blink_; }
  float period() const { return period_; }

 private:
  const Board* board_;
  int cover_;
  bool active_ = false;
  float period_ = 0;
  float countdown_ = 0;
  int blinks_ = 0;
  std::vector<CellIndex> last_blink_;
};

class HighlightWebControl : public HighlightCoverControl {
 public:
  HighlightWebControl(GameControl* parent, const Board& board, const CellSkin& skin)
      : HighlightCoverControl(parent, board, skin, kCoverWeb) {}
};

class HighlightWeedControl : public HighlightCoverControl {
 public:
  HighlightWeedControl(GameControl* parent, const Board& board, const CellSkin& skin)
      : HighlightCoverControl(parent, board, skin, kCoverWeed) {}
};

// The puzzle's sample picture; its completion runs kCompletionTime seconds.
class PuzzleSampleControl : public GameControl {
 public:
  static constexpr float kCompletionTime = 1.0f;
  PuzzleSampleControl(const std::string& path, const PuzzleMap& map, const CellSkin& skin)
      : GameControl(path), map_(&map), skin_(&skin) {}
  const PuzzleMap& map() const { return *map_; }
  void start_completion() {
    completing_ = true;
    elapsed_ = 0;
  }
  // True while the completion runs.
  bool update_completion(float dt);
  // 0 before the completion, 1 once it has run.
  float progress() const;

 private:
  const PuzzleMap* map_;
  const CellSkin* skin_;
  bool completing_ = false;
  float elapsed_ = 0;
};

// An image beside a text (the content of a hint): the text key and its numbers. It stands in
// for the drawn ImageWithTextControl of the common controls until the level kinds build that.
class ImageWithTextHint : public GameControl {
 public:
  ImageWithTextHint(const Lark::Image* image, float scale, std::string text,
                    std::map<std::string, int> params, int flags)
      : image_(image),
        scale_(scale),
        text_(std::move(text)),
        params_(std::move(params)),
        flags_(flags) {}
  const Lark::Image* image() const { return image_; }
  float scale() const { return scale_; }
  const std::string& text() const { return text_; }
  const std::map<std::string, int>& params() const { return params_; }
  int flags() const { return flags_; }

 private:
  const Lark::Image* image_;
  float scale_;
  std::string text_;
  std::map<std::string, int> params_;
  int flags_;
};

// A shot flower flying to its counter: it arrives after kFlightTime seconds and is then done.
// It marks its visualizer for drawing at every update.
class GatherShootedFlowerController : public Controller {
 public:
  static constexpr float kFlightTime = 0.8f;
  GatherShootedFlowerController(const boost::shared_ptr<CellView>& view,
                                const boost::shared_ptr<Cell>& cell,
                                std::function<void()> mark_dirty, const math::Point2<int>& target,
                                const math::Dimensions2<int>& size);
  void update(float dt) override;
  bool has_arrived() const { return elapsed_ >= kFlightTime; }
  const Cell& cell() const { return *cell_; }
  const math::Point2<int>& target() const { return target_; }
  const math::Dimensions2<int>& size() const { return size_; }

 private:
  boost::shared_ptr<CellView> view_;
  boost::shared_ptr<Cell> cell_;
  std::function<void()> mark_dirty_;
  math::Point2<int> target_;
  math::Dimensions2<int> size_;
  float elapsed_ = 0;
};

}  // namespace vorna::petalis
