#pragma once
// The node of the widget tree: an ordered list of child widgets (not owned), a rectangle relative
// to the parent, links to the parent and to the manager, update counters, a dirty flag and the
// flag masks that switch update, drawing, clipping, pointer input and focus for a subtree.
#include <list>

#include "lark/Point.h"
#include "lark/Rect.h"

namespace Lark {

class Graphics;
class Widget;
class WidgetManager;

// The bits of the effective flags.
enum WidgetFlags {
  WIDGETFLAGS_UPDATE = 1,
  WIDGETFLAGS_MARK_DIRTY = 2,
  WIDGETFLAGS_DRAW = 4,
  WIDGETFLAGS_CLIP = 8,
  WIDGETFLAGS_ALLOW_MOUSE = 16,
  WIDGETFLAGS_ALLOW_FOCUS = 32,
};

// What the update, draw and point-search walks carry: the flags of the nodes drawn at or above the
// modal widget, those of the nodes drawn below it, and whether the walk has passed it.
struct ModalFlags {
  int mOverFlags = 0;
  int mUnderFlags = 0;
  bool mIsOver = true;

  int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }
};

// Applies a node's add and remove masks to both values of a record and puts them back when it goes
// out of scope; the passed-the-modal-widget bool is never restored.
class FlagsMod {
 public:
  FlagsMod(ModalFlags& flags, int addFlags, int removeFlags)
      : mFlags(flags), mOver(flags.mOverFlags), mUnder(flags.mUnderFlags) {
    flags.mOverFlags = (flags.mOverFlags | addFlags) & ~removeFlags;
    flags.mUnderFlags = (flags.mUnderFlags | addFlags) & ~removeFlags;
  }
  ~FlagsMod() {
    mFlags.mOverFlags = mOver;
    mFlags.mUnderFlags = mUnder;
  }
  FlagsMod(const FlagsMod&) = delete;
  FlagsMod& operator=(const FlagsMod&) = delete;

 private:
  ModalFlags& mFlags;
  int mOver;
  int mUnder;
};

class WidgetContainer {
 public:
  using WidgetList = std::list<Widget*>;

  WidgetContainer() = default;
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;

  virtual ~WidgetContainer();
  virtual Rect GetRect();
  // True when the two rectangles overlap; an empty rectangle overlaps nothing.
  virtual bool Intersects(WidgetContainer* other);
  virtual void AddWidget(Widget* widget);
  virtual void RemoveWidget(Widget* widget);
  virtual bool HasWidget(Widget* widget);
  virtual void OnWidgetDisabled(Widget* widget);
  // Removes every child; recursive also empties the children's own lists, deleteWidgets destroys
  // the removed children.
  virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
  virtual void SetFocus(Widget* widget);
  // True when a comes before b in a pre-order walk of this subtree.
  virtual bool IsDrawnBelow(Widget* a, Widget* b);
  virtual void InvalidateAll();
  virtual void BringToFront(Widget* widget);
  virtual void SendToBack(Widget* widget);
  virtual void PlaceBehind(Widget* widget, Widget* reference);
  virtual void PlaceInFront(Widget* widget, Widget* reference);
  virtual Point AbsolutePosition();
  virtual void InvalidateChild(Widget* child);
  virtual void Invalidate();
  virtual void InvalidateChildWithOverlaps(Widget* child);
  virtual void InvalidateWithOverlaps();
  virtual void OnAttached(WidgetManager* manager);
  virtual void OnDetached(WidgetManager* manager);
  virtual void Update();
  virtual void UpdateTree(ModalFlags& flags);
  virtual void UpdateFraction(float fraction);
  virtual void UpdateTreeFraction(ModalFlags& flags, float fraction);
  virtual void Draw(Graphics* g);
  virtual void DrawTree(ModalFlags& flags, Graphics* g);
  virtual void OnSystemSettingsChangedTree();
  virtual void OnSystemSettingsChanged();

  // The topmost child under (x, y), given in this container's coordinates, that the flags let the
  // pointer reach; localX and localY receive the point in that widget's coordinates.
  Widget* FindWidgetAt(int x, int y, int flags, int* localX, int* localY);

  const WidgetList& GetChildren() const { return mWidgets; }
  bool IsRoot() const { return mParent == nullptr; }

  WidgetList mWidgets;
  WidgetManager* mManager = nullptr;
  WidgetContainer* mParent = nullptr;
  bool mChangedDuringWalk = false;
  WidgetList::iterator mUpdateCursor = mWidgets.end();
  int mLastUpdateStamp = 0;
  int mUpdateCount = 0;
  bool mDirty = false;
  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;
  bool mTranslucent = false;  // what lies below shows through
  bool mClip = true;
  int mAddFlags = 0;
  int mRemoveFlags = 0;
  int mOverlayPriority = 0;
  int mZPriority = 0;  // the sort key of the children list

 protected:
  // Inserts by z priority, starting from the hint.
  void InsertWidgetHelper(WidgetList::iterator hint, Widget* widget);
  // Erases a child, first moving the update cursor off it.
  void EraseChild(WidgetList::iterator it);
  // The part of InvalidateChild and InvalidateChildWithOverlaps that only the root does.
  void InvalidateOverlapsAtRoot(Widget* child);
  void InvalidateAboveAtRoot(Widget* child);
  WidgetList::iterator Find(Widget* widget);
  // Detaches a widget and its subtree from the manager before it leaves this container.
  void DetachFromManager(Widget* widget);
  bool FindInPreOrder(Widget* a, Widget* b, bool& found);
};

}  // namespace Lark
