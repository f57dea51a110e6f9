/*
 * Keeps a container's children in drawing order, lowest z-priority first, and handles attaching
 * them to and detaching them from a widget manager. It also does the reordering, the dirty marking
 * and the update walks. Invalidation climbs parent links up to a container without a parent. Among
 * that root's children, the siblings drawn above a dirtied child are dirtied too, and for
 * translucent children those below as well. The update walks keep a cursor member that EraseChild
 * can advance, so a child may be removed while siblings are updated.
 */
#include "lark/widgets/WidgetContainer.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "lark/widgets/Widget.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetRect() { return Rect(mX, mY, mWidth, mHeight); }

bool WidgetContainer::Intersects(WidgetContainer* other) {
  Rect a = GetRect();
  Rect b = other->GetRect();
  // Empty rectangles never intersect, even when their corner lies inside the other one.
  if (a.mWidth <= 0 || a.mHeight <= 0 || b.mWidth <= 0 || b.mHeight <= 0) return false;
  return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight &&
         b.mY < a.mY + a.mHeight;
}

WidgetContainer::WidgetList::iterator WidgetContainer::Find(Widget* widget) {
  return std::find(mWidgets.begin(), mWidgets.end(), widget);
}

bool WidgetContainer::HasWidget(Widget* widget) { return Find(widget) != mWidgets.end(); }

// From the hint, skips children of lower priority and inserts before an equal one, or at the very
// front. Otherwise it walks back past higher ones. With priorities [0,0,1,2] and new priority 1,
// hint end gives [0,0,1,new,2] and hint begin gives [0,0,new,1,2].
void WidgetContainer::InsertWidgetHelper(WidgetList::iterator hint, Widget* widget) {
  const int priority = widget->mZPriority;
  auto it = hint;
  while (it != mWidgets.end() && (*it)->mZPriority < priority) ++it;
  if (it != mWidgets.end() && (it == mWidgets.begin() || (*it)->mZPriority == priority)) {
    mWidgets.insert(it, widget);
    return;
  }
  // Either a child of a higher priority or the end: go back to the nearest child that may stay
  // below the new one.
  while (it != mWidgets.begin()) {
    auto previous = std::prev(it);
    if ((*previous)->mZPriority <= priority) break;
    it = previous;
  }
  mWidgets.insert(it, widget);
}

void WidgetContainer::EraseChild(WidgetList::iterator it) {
  // If the walk's cursor is on the erased child, it moves to the next child and the walk is told
  // not to advance, so that sibling is not skipped.
  if (mUpdateCursor == it) {
    ++mUpdateCursor;
    mChangedDuringWalk = true;
  }
  mWidgets.erase(it);
}

void WidgetContainer::AddWidget(Widget* widget) {
  if (widget == nullptr || HasWidget(widget)) return;
  InsertWidgetHelper(mWidgets.end(), widget);
  // The child takes this container's manager, which may be null; the attach hook and hover recheck
  // run only with a manager.
  widget->mManager = mManager;
  widget->mParent = this;
  if (mManager != nullptr) {
    widget->OnAttached(mManager);
    widget->InvalidateWithOverlaps();
    mManager->RecheckHover();
  }
  Invalidate();
}

void WidgetContainer::DetachFromManager(Widget* widget) {
  WidgetManager* manager = widget->mManager;
  if (manager == nullptr) return;
  // A copy: the hooks below may change the list.
  std::vector<Widget*> children(widget->mWidgets.begin(), widget->mWidgets.end());
  // Children are detached depth first, before the widget's own hooks run.
  for (Widget* child : children) widget->DetachFromManager(child);
  manager->OnWidgetDisabled(widget);
  manager->ForgetInModalRecords(widget);
  widget->OnDetached(manager);
  widget->InvalidateChildWithOverlaps(widget);
  // Cleared last, so the hooks above still see the manager.
  widget->mManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget) {
  if (widget == nullptr || !HasWidget(widget)) return;
  // Detaching runs while the parent link is still set, so the removal's redraw climbs through this
  // container.
  DetachFromManager(widget);
  widget->mParent = nullptr;
  // Looked up again because the detach hooks may have changed the list.
  auto it = Find(widget);
  if (it != mWidgets.end()) EraseChild(it);
}

void WidgetContainer::OnWidgetDisabled(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive) {
  while (!mWidgets.empty()) {
    Widget* widget = mWidgets.front();
    // Removes from the front until the list is empty, so children that the hooks add during
    // removal are removed as well.
    RemoveWidget(widget);
    // Grandchildren are removed after the child has left this container.
    if (recursive) widget->RemoveAllWidgets(deleteWidgets, recursive);
    if (deleteWidgets) delete widget;
  }
}

void WidgetContainer::SetFocus(Widget*) {}

// Walks the subtree in pre-order, children in list order, and returns true when a comes before b.
// found stops the search at whichever of the two is met first, and stays false with a false result
// if neither is present.
bool WidgetContainer::FindInPreOrder(Widget* a, Widget* b, bool& found) {
  for (Widget* child : mWidgets) {
    if (child == a) {
      found = true;
      return true;
    }
    if (child == b) {
      found = true;
      return false;
    }
    bool below = child->FindInPreOrder(a, b, found);
    if (found) return below;
  }
  return false;
}

bool WidgetContainer::IsDrawnBelow(Widget* a, Widget* b) {
  // A container is drawn below everything inside it.
  if (static_cast<WidgetContainer*>(a) == this) return true;
  if (static_cast<WidgetContainer*>(b) == this) return false;
  bool found = false;
  return FindInPreOrder(a, b, found);
}

void WidgetContainer::InvalidateAll() {
  Invalidate();
  for (Widget* child : mWidgets) {
    // Setting the flag first makes the child's own Invalidate stop early in InvalidateChild, so no
    // root overlap pass runs for each child.
    child->mDirty = true;
    child->InvalidateAll();
  }
}

void WidgetContainer::BringToFront(Widget* widget) {
  auto it = Find(widget);
  if (it == mWidgets.end()) return;
  EraseChild(it);
  // Goes last among children of equal z-priority, while SendToBack puts it first among them.
  InsertWidgetHelper(mWidgets.end(), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::SendToBack(Widget* widget) {
  auto it = Find(widget);
  if (it == mWidgets.end()) return;
  EraseChild(it);
  InsertWidgetHelper(mWidgets.begin(), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::PlaceBehind(Widget* widget, Widget* reference) {
  auto it = Find(widget);
  if (it == mWidgets.end()) return;
  EraseChild(it);
  // The search starts at the reference, so the widget lands just before it when priorities allow.
  // A reference not in the list makes this act like BringToFront.
  InsertWidgetHelper(Find(reference), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::PlaceInFront(Widget* widget, Widget* reference) {
  auto it = Find(widget);
  if (it == mWidgets.end()) return;
  EraseChild(it);
  auto hint = Find(reference);
  if (hint != mWidgets.end()) ++hint;
  InsertWidgetHelper(hint, widget);
  widget->OnOrderChanged();
}

Point WidgetContainer::AbsolutePosition() {
  // Sums the offsets up to the container without a parent, whose own position counts too.
  if (mParent == nullptr) return Point(mX, mY);
  Point p = mParent->AbsolutePosition();
  return Point(mX + p.mX, mY + p.mY);
}

void WidgetContainer::InvalidateAboveAtRoot(Widget* child) {
  auto it = Find(child);
  if (it == mWidgets.end()) return;
  // Siblings after the child are drawn over it, so each visible one that overlaps it is dirtied.
  for (++it; it != mWidgets.end(); ++it) {
    Widget* sibling = *it;
    if (sibling->mVisible && sibling->Intersects(child)) InvalidateChild(sibling);
  }
}

void WidgetContainer::InvalidateOverlapsAtRoot(Widget* child) {
  auto it = Find(child);
  if (it == mWidgets.end()) return;
  // The part of the child that the screen shows; an opaque sibling below that covers all of it
  // hides everything further down.
  Rect shown = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
  const bool hasArea = shown.mWidth > 0 && shown.mHeight > 0;
  for (auto below = it; below != mWidgets.begin();) {
    --below;
    Widget* sibling = *below;
    if (!sibling->mVisible) continue;
    if (hasArea && !sibling->mNotOpaque && !sibling->mTranslucent &&
        sibling->Contains(shown.mX, shown.mY) &&
        sibling->Contains(shown.mX + shown.mWidth - 1, shown.mY + shown.mHeight - 1)) {
      sibling->Invalidate();
      break;
    }
    // Other siblings below are dirtied only where they overlap the child.
    if (sibling->Intersects(child)) InvalidateChild(sibling);
  }
  // The walk starts at the child itself, which is already dirty, so InvalidateChild returns at
  // once for it.
  for (auto above = it; above != mWidgets.end(); ++above) {
    Widget* sibling = *above;
    if (sibling->mVisible && sibling->Intersects(child)) InvalidateChild(sibling);
  }
}

void WidgetContainer::InvalidateChild(Widget* child) {
  // An already dirty child stops here, which ends the recursion between overlapping dirty
  // siblings.
  if (child->mDirty) return;
  Invalidate();
  child->mDirty = true;
  // Overlap marking happens only among the root's children; deeper containers just pass the mark
  // upward.
  if (!IsRoot()) return;
  // A translucent child also needs the siblings below it, since they show through.
  if (child->mTranslucent) {
    InvalidateOverlapsAtRoot(child);
  } else {
    InvalidateAboveAtRoot(child);
  }
}

void WidgetContainer::Invalidate() {
  if (mParent != nullptr) {
    mParent->InvalidateChild(static_cast<Widget*>(this));
  } else {
    mDirty = true;
  }
}

void WidgetContainer::InvalidateChildWithOverlaps(Widget* child) {
  // Unlike InvalidateChild, this marks the child even if it is already dirty and always repeats
  // the root overlap pass.
  InvalidateWithOverlaps();
  child->mDirty = true;
  if (IsRoot()) InvalidateOverlapsAtRoot(child);
}

void WidgetContainer::InvalidateWithOverlaps() {
  if (mParent != nullptr) {
    mParent->InvalidateChildWithOverlaps(static_cast<Widget*>(this));
  } else {
    mDirty = true;
  }
}

void WidgetContainer::OnAttached(WidgetManager* manager) {
  std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
  for (Widget* child : children) {
    child->mManager = manager;
    // Each child passes the manager further down through its own OnAttached. Walking a copy allows
    // hooks to change the list.
    child->OnAttached(manager);
    Invalidate();
  }
}

void WidgetContainer::OnDetached(WidgetManager* manager) {
  std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
  for (Widget* child : children) {
    if (manager != nullptr) manager->OnWidgetDisabled(child);
    child->OnDetached(manager);
    child->mManager = nullptr;
  }
  // A container that is the manager's popup widget clears that link when detached.
  if (manager != nullptr && static_cast<WidgetContainer*>(manager->mPopupWidget) == this) {
    manager->mPopupWidget = nullptr;
  }
}

void WidgetContainer::Update() { ++mUpdateCount; }

void WidgetContainer::UpdateTree(ModalFlags& flags) {
  FlagsMod mod(flags, mAddFlags, mRemoveFlags);
  const int effective = flags.GetFlags();
  if (effective & WIDGETFLAGS_MARK_DIRTY) Invalidate();
  if (mManager == nullptr) return;
  // The stamp limits Update to once per manager update count, even if the tree is walked again
  // within it.
  if ((effective & WIDGETFLAGS_UPDATE) && mManager->mUpdateCount != mLastUpdateStamp) {
    mLastUpdateStamp = mManager->mUpdateCount;
    Update();
  }
  // A child may remove or reorder children during its update: the removal moves the cursor to
  // the next child and marks the walk, which then does not advance again.
  mUpdateCursor = mWidgets.begin();
  while (mUpdateCursor != mWidgets.end()) {
    mChangedDuringWalk = false;
    Widget* child = *mUpdateCursor;
    // Reaching the modal widget sets flags.mIsOver before that child is walked.
    if (mManager != nullptr && child == mManager->mModalWidget) flags.mIsOver = true;
    child->UpdateTree(flags);
    if (!mChangedDuringWalk) ++mUpdateCursor;
  }
  mChangedDuringWalk = true;
}

void WidgetContainer::UpdateFraction(float) {}

void WidgetContainer::UpdateTreeFraction(ModalFlags& flags, float fraction) {
  if (mManager == nullptr) return;
  FlagsMod mod(flags, mAddFlags, mRemoveFlags);
  // Unlike UpdateTree, there is no stamp, so the fraction update runs on every call.
  if (flags.GetFlags() & WIDGETFLAGS_UPDATE) UpdateFraction(fraction);
  mUpdateCursor = mWidgets.begin();
  while (mUpdateCursor != mWidgets.end()) {
    mChangedDuringWalk = false;
    Widget* child = *mUpdateCursor;
    if (mManager != nullptr && child == mManager->mModalWidget) flags.mIsOver = true;
    child->UpdateTreeFraction(flags, fraction);
    if (!mChangedDuringWalk) ++mUpdateCursor;
  }
  mChangedDuringWalk = true;
}

void WidgetContainer::OnSystemSettingsChangedTree() {
  OnSystemSettingsChanged();
  std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
  for (Widget* child : children) child->OnSystemSettingsChangedTree();
}

void WidgetContainer::OnSystemSettingsChanged() {}

Widget* WidgetContainer::FindWidgetAt(int x, int y, int flags, int* localX, int* localY) {
  flags = (flags | mAddFlags) & ~mRemoveFlags;
  bool belowModal = false;
  for (auto it = mWidgets.rbegin(); it != mWidgets.rend(); ++it) {
    Widget* child = *it;
    int childFlags = (flags | child->mAddFlags) & ~child->mRemoveFlags;
    // Children met after the modal widget in this top-down search, which lie below it, also get
    // the manager's modal flags.
    if (belowModal) {
      childFlags =
          (childFlags | mManager->mModalFlags.mAddFlags) & ~mManager->mModalFlags.mRemoveFlags;
    }
    if (mManager != nullptr && child == mManager->mModalWidget) belowModal = true;
    if (!(childFlags & WIDGETFLAGS_ALLOW_MOUSE) || !child->mVisible) continue;
    const int childX = x - child->mX;
    const int childY = y - child->mY;
    // A hit on a descendant wins over the child itself; the point is passed down in the child's
    // coordinates.
    if (Widget* found = child->FindWidgetAt(childX, childY, childFlags, localX, localY)) {
      return found;
    }
    Rect inner = child->InnerRect();
    // The child itself is hit only if it is mouse-visible, the point lies inside its inset
    // rectangle in this container's coordinates and its HitTest agrees. localX and localY then get
    // the point in the child's coordinates.
    if (child->mMouseVisible && x >= inner.mX && x < inner.mX + inner.mWidth && y >= inner.mY &&
        y < inner.mY + inner.mHeight && child->HitTest(childX, childY)) {
      if (localX != nullptr) *localX = childX;
      if (localY != nullptr) *localY = childY;
      return child;
    }
  }
  // When nothing is hit, the result is null and the local outputs are left unchanged.
  return nullptr;
}

}  // namespace Lark
