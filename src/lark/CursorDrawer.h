#pragma once
// Software cursors: what the display draws over the screen at the pointer's place.
#include "lark/graphics/DDInterface.h"

namespace Lark {

class Graphics;
class Image;

// Draws an image (not owned) centred on the pointer.
class CursorImageDrawer : public BaseCursorDrawer {
 public:
  explicit CursorImageDrawer(Image* image) : mImage(image) {}
  void Draw(Graphics* g, int x, int y) override;

  Image* mImage;
};

}  // namespace Lark
