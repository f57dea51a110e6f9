#pragma once
// Property holders of things placed on screen: a position and a size that the layout editor
// moves and resizes. RectanglePropertyHolder keeps them in the properties "position" and
// "dimensions" of its node, in the pair text form ("10; 20").
#include <string>

#include "vorna/math/Vector2.h"
#include "vorna/properties/TindraPropertyHolder.h"

namespace vorna::tindra {

class RectanglePropertyHolderBase : public TindraPropertyHolder {
 public:
  RectanglePropertyHolderBase(const std::string& manager_id, const std::string& path)
      : TindraPropertyHolder(manager_id, path) {}

  virtual math::Point2<int> get_position() = 0;
  virtual math::Dimensions2<int> get_dimensions() = 0;
  virtual void set_position(const math::Point2<int>& position) = 0;
  virtual void set_dimensions(const math::Dimensions2<int>& dimensions) = 0;
  // Where the thing is on screen (the position for a holder that is not nested).
  virtual math::Point2<int> get_screen_position() = 0;
  virtual bool is_editable() = 0;

  using TindraPropertyHolder::get_dimensions;
  using TindraPropertyHolder::get_position;
};

class RectanglePropertyHolder : public RectanglePropertyHolderBase {
 public:
  // Defaults: position (0, 0), dimensions (50, 50).
  RectanglePropertyHolder(const std::string& path, bool common);
  // A width or height below 1 becomes 50.
  RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, bool common);
  RectanglePropertyHolder(const std::string& path, const std::string& manager_id);
  RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, const std::string& manager_id);
  ~RectanglePropertyHolder() override;

  math::Point2<int> get_position() override;
  math::Dimensions2<int> get_dimensions() override;
  void set_position(const math::Point2<int>& position) override;
  void set_dimensions(const math::Dimensions2<int>& dimensions) override;
  math::Point2<int> get_screen_position() override { return get_position(); }
  bool is_editable() override { return true; }

  using RectanglePropertyHolderBase::get_dimensions;
  using RectanglePropertyHolderBase::get_position;

 protected:
  // Registered like the others but without creating "position" and "dimensions": for a holder
  // that binds only some of them itself.
  struct Unfilled {};
  RectanglePropertyHolder(Unfilled, const std::string& path, const std::string& manager_id);

 private:
  void set_pair(const char* name, int first, int second);
};

}  // namespace vorna::tindra
