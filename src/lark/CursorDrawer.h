#pragma once
// Software cursors: what the display draws over the screen at the pointer's place.
namespace Lark {

class Graphics;
class Image;

class BaseCursorDrawer {
 public:
  virtual ~BaseCursorDrawer() = default;
  // Advances an animated cursor by a number of seconds.
  virtual void Update(float) {}
  virtual void Draw(Graphics* g, int x, int y) = 0;
};

// Draws an image (not owned) centred on the pointer.
class CursorImageDrawer : public BaseCursorDrawer {
 public:
  explicit CursorImageDrawer(Image* image) : mImage(image) {}
  void Draw(Graphics* g, int x, int y) override;

  Image* mImage;
};

}  // namespace Lark
