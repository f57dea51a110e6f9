/*
 * Draws the cursor image centred on the pointer; nothing happens when the image or graphics is
 * null.
 */
#include "lark/CursorDrawer.h"

#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"

namespace Lark {

void CursorImageDrawer::Draw(Graphics* g, int x, int y) {
  if (mImage == nullptr || g == nullptr) return;
  g->DrawImage(mImage, x - mImage->mWidth / 2, y - mImage->mHeight / 2);
}

}  // namespace Lark
