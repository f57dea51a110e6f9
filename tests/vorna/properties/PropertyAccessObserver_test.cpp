/*
 * Checks the global property-access observer. Recorder installs itself for its lifetime and logs
 * each report as "path name type 'value'". It also passes every report to the base class, whose
 * lookup returns the view last reported for a path and name. Typed reads on a TindraPropertyHolder
 * report a kind string for every call, while dimension and offset reads report nothing. No report
 * happens without an installed observer or with a holder whose manager is unknown.
 */
#include "vorna/properties/PropertyAccessObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/TindraPropertyHolder.h"

namespace vorna::properties {
namespace {

using Lines = std::vector<std::string>;

// Installed for its lifetime; keeps the base's record and lists every report.
struct Recorder : PropertyAccessObserver {
  // Only one observer is installed at a time. The destructor clears it, so later reads don't reach
  // a destroyed object.
  Recorder() { set_property_access_observer(this); }
  ~Recorder() override { set_property_access_observer(nullptr); }
  void on_access(const std::string& path, const std::string& name,
                 const PropertyViewPtr& view) override {
    // Calling the base keeps the record that lookup queries below.
    PropertyAccessObserver::on_access(path, name, view);
    seen.push_back(path + " " + name + " " + view->type + " '" + view->value + "'");
  }
  Lines seen;
};

TEST(PropertyAccessObserver, EveryTypedReadReportsItsKindOnce) {
  testing_support::StandardManagers managers;
  tindra::TindraPropertyHolder holder("root/menu", false);
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* reported;  // null: nothing
  };
  const Case cases[] = {
      {"text", [&] { holder.get_value("label", "x"); }, "root/menu label string ''"},
      {"int", [&] { holder.get_int("count", 3); }, "root/menu count integer ''"},
      {"float", [&] { holder.get_float("speed", 0.5f); }, "root/menu speed float ''"},
      {"bool", [&] { holder.get_bool("shown", true); }, "root/menu shown bool ''"},
      {"position",
       [&] {
         holder.get_position("position", {1, 2});
       },
       "root/menu position position ''"},
      {"colour", [&] { holder.get_color("color", {}); }, "root/menu color color ''"},
      {"size",
       [&] {
         holder.get_dimensions("dimensions", {1, 2});
       },
       nullptr},
      {"offset",
       [&] {
         holder.get_offset("offset", {1, 2});
       },
       nullptr},
  };
  // Installed only now. The lambdas capture just the holder, so the reads happen inside the loop
  // while the recorder is in place.
  Recorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.seen.clear();
    c.read();
    // A second read of an existing property reports the same.
    c.read();
    if (c.reported)
      EXPECT_EQ(recorder.seen, (Lines{c.reported, c.reported}));
    else
      EXPECT_TRUE(recorder.seen.empty());
  }
  // The plain read that follows a typed one reports its own kind again.
  holder.get_value("speed", "");
  // The plain get_value read of speed replaces the float kind, so lookup gives the last report for
  // a name.
  EXPECT_EQ(recorder.lookup("root/menu", "speed")->type, "string");
  EXPECT_EQ(recorder.lookup("root/menu", "count")->type, "integer");
  // Offset reads were never reported, and the path is part of the key, so both lookups find
  // nothing.
  EXPECT_FALSE(recorder.lookup("root/menu", "offset"));
  EXPECT_FALSE(recorder.lookup("root/other", "count"));
}

TEST(PropertyAccessObserver, NothingIsToldWithoutAnObserverOrANode) {
  testing_support::StandardManagers managers;
  EXPECT_EQ(property_access_observer(), nullptr);
  // Reading while no observer is installed must work and leave nothing behind for the recorder
  // made afterwards.
  tindra::TindraPropertyHolder("root/menu", false).get_int("count", 1);
  Recorder recorder;
  tindra::TindraPropertyHolder unbound("no_such_manager", "root/menu");
  // A holder whose manager is not found returns the given defaults and reports nothing.
  EXPECT_EQ(unbound.get_int("count", 7), 7);
  EXPECT_EQ(unbound.get_position("position", {1, 2}), math::Point2<int>(1, 2));
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(make_property_view("float", "1.5")->value, "1.5");
}

}  // namespace
}  // namespace vorna::properties
