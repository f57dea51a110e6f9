#pragma once
// Value updaters keep a piece of program state in step with a property. The caller of a holder
// read hands over an updater; the holder registers it and calls it at once with the property's
// text, and the property store calls it again with the new text whenever the value changes.
//
// PropertyValueUpdater<T> converts the text and passes the value to a setter;
// ValueUpdater<T> stores it into a variable owned by the caller and then calls an optional
// notification; PropertySimpleUpdater only calls its notification.
//
// Conversions (every text is accepted unless said otherwise):
//   int, float          the leading number, as atoi / atof read it (PropertyText.h)
//   bool                true exactly for the text "true"
//   std::string         the text itself (setters take a const reference)
//   Lark::Color         a list of integers, each followed by one separator character
//                       ("255; 128; 0; 255", see vorna::split_ints); each component is the low 8
//                       bits of its number, alpha 255 when there are three. A setter accepts
//                       three or more numbers, a variable exactly three or four.
//   Point2<int>, Vector2<int>, Dimensions2<int>
//                       the same list with exactly two numbers: x and y, or width and height.
// A text that is not accepted changes nothing and calls nothing.
//
// Setters and notifications are boost::function objects, typically made with boost::bind on
// a member function of the object that owns the holder. Calling an empty setter, or the empty
// notification of a PropertySimpleUpdater, throws boost::bad_function_call, which passes
// through the read or the change that ran the updater; a ValueUpdater skips an empty
// notification.
#include <string>
#include <type_traits>
#include <vector>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/math/Vector2.h"

namespace vorna::properties {

class PropertyValueUpdaterBase {
 public:
  virtual ~PropertyValueUpdaterBase() = default;
  // Receives the property's new text; the base does nothing.
  virtual void update(const std::string& text) { (void)text; }
};

using UpdaterPtr = boost::shared_ptr<PropertyValueUpdaterBase>;
using UpdaterList = std::vector<UpdaterPtr>;

// Who receives a converted value: a setter or a variable (they accept different counts of
// numbers for colours).
enum class UpdateTarget { setter, variable };

// Converts a property text; false when the text is not accepted (out is then unchanged).
bool convert_property_text(const std::string& text, int& out, UpdateTarget target);
bool convert_property_text(const std::string& text, float& out, UpdateTarget target);
bool convert_property_text(const std::string& text, bool& out, UpdateTarget target);
bool convert_property_text(const std::string& text, std::string& out, UpdateTarget target);
bool convert_property_text(const std::string& text, Lark::Color& out, UpdateTarget target);
bool convert_property_text(const std::string& text, math::Point2<int>& out, UpdateTarget target);
bool convert_property_text(const std::string& text, math::Vector2<int>& out, UpdateTarget target);
bool convert_property_text(const std::string& text, math::Dimensions2<int>& out,
                           UpdateTarget target);

// T is the setter's parameter type: int, float, bool, or a const reference to std::string,
// Lark::Color, Point2<int>, Vector2<int> or Dimensions2<int>.
template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
 public:
  using Value = std::remove_cvref_t<T>;
  using Setter = boost::function<void(T)>;

  explicit PropertyValueUpdater(Setter setter) : setter(std::move(setter)) {}

  void update(const std::string& text) override {
    Value value{};
    if (convert_property_text(text, value, UpdateTarget::setter)) setter(value);
  }

  Setter setter;
};

template <class T>
class ValueUpdater : public PropertyValueUpdaterBase {
 public:
  ValueUpdater(T* variable, boost::function<void()> notification)
      : variable(variable), notification(std::move(notification)) {}

  void update(const std::string& text) override {
    T value{};
    if (!convert_property_text(text, value, UpdateTarget::variable)) return;
    *variable = value;
    if (notification) notification();
  }

  T* variable;
  boost::function<void()> notification;
};

class PropertySimpleUpdater : public PropertyValueUpdaterBase {
 public:
  explicit PropertySimpleUpdater(boost::function<void()> notification)
      : notification(std::move(notification)) {}

  void update(const std::string& text) override {
    (void)text;
    notification();
  }

  boost::function<void()> notification;
};

template <class T>
boost::shared_ptr<ValueUpdater<T>> make_value_updater(T* variable,
                                                      boost::function<void()> notification = {}) {
  return boost::make_shared<ValueUpdater<T>>(variable, std::move(notification));
}

}  // namespace vorna::properties
