/*
 * Tests the Tindra layer over property managers. A process-wide registry keeps managers by id, and
 * the fixture adds the two standard ones, common and language, over XML files in a temporary
 * folder. move_property shifts a property between these two managers, and a TindraPropertyHolder
 * reading a property found only in the other standard manager moves it into its own. Further cases
 * cover a holder made for a base named by a parent's property, and a parent holder found by key
 * path.
 */
#include "vorna/properties/TindraPropertyHolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "support/platform/TempDir.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"
#include "vorna/properties/property_fixture.h"

namespace {

using property_testing::calls;
using property_testing::recorder;
using testing_support::TempDir;
using vorna::properties::Properties;
using vorna::properties::Property;
using vorna::tindra::common_property_manager;
using vorna::tindra::kCommonPropertyManagerId;
using vorna::tindra::kLangPropertyManagerId;
using vorna::tindra::lang_property_manager;
using vorna::tindra::make_property_holder;
using vorna::tindra::move_property;
using vorna::tindra::PropertyManagerRegistry;
using vorna::tindra::TindraPropertyHolder;
using vorna::tindra::TindraPropertyManager;

using Lines = std::vector<std::string>;

// An installed registry with the two standard managers over files in a temporary folder.
struct RegistryFixture : testing::Test {
  TempDir dir;
  // The fixture owns the registry, while the free functions reach it through the installed
  // pointer.
  std::unique_ptr<PropertyManagerRegistry> registry = std::make_unique<PropertyManagerRegistry>();

  RegistryFixture() {
    // The registry is installed before managers are added, so lookups made during the test find
    // it.
    vorna::tindra::set_property_manager_registry(registry.get());
    registry->add(kCommonPropertyManagerId, dir.file("xml/properties.xml"));
    registry->add(kLangPropertyManagerId, dir.file("xml/en/properties_en.xml"));
  }
  ~RegistryFixture() override {
    // The registry is destroyed while still installed and then uninstalled, so the global pointer
    // never outlives it.
    registry.reset();
    vorna::tindra::set_property_manager_registry(nullptr);
  }

  // Finds or creates the node at path in the given manager, then adds each name/value pair to it.
  static Properties* node(TindraPropertyManager* m, const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& props) {
    Properties* n = m->find_properties(path);
    if (!n) n = m->create_properties(path);
    for (const auto& [name, value] : props)
      n->add_property(boost::make_shared<Property>(name, value));
    return n;
  }
  // Answers "(none)" when either the node or the property is missing, so one string comparison
  // covers both cases.
  static std::string value(TindraPropertyManager* m, const std::string& path,
                           const std::string& name) {
    const Properties* n = m->find_properties(path);
    const Property* p = n ? n->own_property(name) : nullptr;
    return p ? p->value() : "(none)";
  }
};

TEST_F(RegistryFixture, TheRegistryHoldsManagersById) {
  EXPECT_EQ(vorna::tindra::property_manager(kCommonPropertyManagerId), common_property_manager());
  // true selects the common manager and false the language one.
  EXPECT_EQ(vorna::tindra::standard_property_manager(true), common_property_manager());
  EXPECT_EQ(vorna::tindra::standard_property_manager(false), lang_property_manager());
  EXPECT_NE(common_property_manager(), lang_property_manager());
  EXPECT_EQ(vorna::tindra::property_manager("other"), nullptr);
  EXPECT_EQ(common_property_manager()->file_name(), dir.file("xml/properties.xml"));

  // Replacing a manager saves the old one first, and the new one reads what it wrote.
  node(common_property_manager(), "root/a", {{"x", "1"}});
  TindraPropertyManager* replaced =
      registry->add(kCommonPropertyManagerId, dir.file("xml/properties.xml"));
  EXPECT_EQ(value(replaced, "root/a", "x"), "1");

  node(lang_property_manager(), "root/b", {{"y", "2"}});
  // Removing the language manager writes its file: the saved XML holds y="2".
  registry->remove(kLangPropertyManagerId);
  EXPECT_EQ(lang_property_manager(), nullptr);
  EXPECT_NE(TempDir::read(dir.file("xml/en/properties_en.xml")).find("y=\"2\""), std::string::npos);

  // Uninstalling makes every lookup null. The registry is installed again so the test ends as it
  // began.
  vorna::tindra::set_property_manager_registry(nullptr);
  EXPECT_EQ(common_property_manager(), nullptr);
  vorna::tindra::set_property_manager_registry(registry.get());
}

// One move case. source and target hold the own properties of root/menu in each manager, and an
// empty target means no target node. source_node_stays says whether the source node survives the
// move, and target_value is the expected text in the target, "(none)" when absent.
struct MoveCase {
  const char* label;
  bool into_common;
  // The source's node: own properties; the target's node (empty: none).
  std::vector<std::pair<std::string, std::string>> source;
  std::vector<std::pair<std::string, std::string>> target;
  bool source_node_stays;
  std::string target_value;
};

class MoveProperty : public RegistryFixture, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveProperty, TakesThePropertyFromTheOtherManager) {
  const MoveCase& c = GetParam();
  // The target is the manager selected by into_common, and the source is the other one.
  TindraPropertyManager* source = vorna::tindra::standard_property_manager(!c.into_common);
  TindraPropertyManager* target = vorna::tindra::standard_property_manager(c.into_common);
  node(source, "root/menu", c.source);
  if (!c.target.empty()) node(target, "root/menu", c.target);
  move_property("root/menu", "position", c.into_common);
  EXPECT_EQ(source->find_properties("root/menu") != nullptr, c.source_node_stays);
  // In every row the source ends without "position".
  EXPECT_EQ(value(source, "root/menu", "position"), "(none)");
  EXPECT_EQ(value(target, "root/menu", "position"), c.target_value);
}

// A node holding only "position" is removed after the move, while one with other properties stays.
// A target that already has the property keeps its "9; 9". A source lacking the property leaves
// nothing in the target.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveProperty,
    testing::Values(
        MoveCase{"only_property_into_common", true, {{"position", "1; 2"}}, {}, false, "1; 2"},
        MoveCase{"only_property_into_lang", false, {{"position", "1; 2"}}, {}, false, "1; 2"},
        MoveCase{
            "node_keeps_others", true, {{"position", "1; 2"}, {"color", "red"}}, {}, true, "1; 2"},
        MoveCase{
            "target_has_it", true, {{"position", "1; 2"}}, {{"position", "9; 9"}}, false, "9; 9"},
        MoveCase{"source_lacks_it", true, {{"color", "red"}}, {}, true, "(none)"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// When the source node sees "position" only through a base, the move copies the base's value into
// the target. The base and the node's own "color" are left unchanged.
TEST_F(RegistryFixture, MovingAPropertyTheSourceSeesThroughABaseCopiesIt) {
  node(common_property_manager(), "root/styles/plain", {{"position", "5; 5"}});
  Properties* menu = node(common_property_manager(), "root/menu", {{"color", "red"}});
  ASSERT_NE(menu->link_base("root/styles/plain"), nullptr);
  move_property("root/menu", "position", false);
  EXPECT_EQ(value(lang_property_manager(), "root/menu", "position"), "5; 5");
  EXPECT_EQ(value(common_property_manager(), "root/styles/plain", "position"), "5; 5");
  EXPECT_EQ(value(common_property_manager(), "root/menu", "color"), "red");
}

// Built with false, the holder uses the language manager. Its read finds "position" in the common
// tree and moves it there, and since that was the node's only property, the common node is
// removed.
TEST_F(RegistryFixture, AReadMovesThePropertyIntoTheHoldersManager) {
  node(common_property_manager(), "root/menu", {{"position", "10; 20"}});
  TindraPropertyHolder holder("root/menu", false);
  EXPECT_EQ(holder.manager_id(), kLangPropertyManagerId);
  EXPECT_EQ(holder.manager(), lang_property_manager());
  EXPECT_EQ(holder.get_value("position", "0; 0"), "10; 20");
  EXPECT_EQ(common_property_manager()->find_properties("root/menu"), nullptr);
  EXPECT_EQ(value(lang_property_manager(), "root/menu", "position"), "10; 20");
  // Typed reads go the same way.
  node(common_property_manager(), "root/menu", {{"count", "3"}});
  EXPECT_EQ(holder.get_int("count", 0), 3);
  EXPECT_EQ(value(lang_property_manager(), "root/menu", "count"), "3");

  // This constructor takes a manager id directly; an id with no registered manager binds nothing,
  // and reads answer defaults.
  TindraPropertyHolder other("custom_id", "root/menu");
  EXPECT_EQ(other.properties(), nullptr);  // no manager under that id
  EXPECT_EQ(other.get_value("position", "d"), "d");
}

// make_property_holder creates a holder for the path named by "style", with the button as its
// derived holder and the same manager id, and attaches that node as the button node's base. Once
// the button's node is removed, no holder is made and null is returned.
TEST_F(RegistryFixture, AHolderForABaseNamedByAParentProperty) {
  TindraPropertyHolder button("root/buttons/ok", true);
  const boost::shared_ptr<TindraPropertyHolder> style =
      make_property_holder(button, "style", "root/styles/button");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->path(), "root/styles/button");
  EXPECT_EQ(style->derived(), &button);
  EXPECT_EQ(style->manager_id(), kCommonPropertyManagerId);
  EXPECT_EQ(
      button.properties()->bases(),
      std::vector<Properties*>{common_property_manager()->find_properties("root/styles/button")});
  const auto out = calls();
  // "font" is missing from both nodes, so the read answers its default.
  EXPECT_EQ(style->get_value("font", "small", recorder(out, "font")), "small");
  out->clear();
  // The button's node sees "font" through its base; the updater is kept at the button's node.
  EXPECT_EQ(button.properties()->own_property("font"), nullptr);
  style->properties()->own_property("font")->set_value("big");
  EXPECT_EQ(*out, Lines{"font=big"});

  common_property_manager()->remove_properties("root/buttons/ok");
  // The button holder is now unbound, so no base holder can be made for it.
  EXPECT_EQ(make_property_holder(button, "style", "root/styles/button"), nullptr);
}

TEST_F(RegistryFixture, AParentHolderByKeyPathSuppliesLinkedValues) {
  node(common_property_manager(), "root/defaults", {{"color", "1; 1; 1"}});
  TindraPropertyHolder label("root/label", false);
  // This sets, as the label's parent, a holder for root/defaults in the common manager, while the
  // label itself is bound in the language manager.
  label.make_property_holder("root/defaults", kCommonPropertyManagerId);
  ASSERT_NE(label.parent(), nullptr);
  EXPECT_EQ(label.parent()->path(), "root/defaults");
  // The read would move "color" out of the common tree into the language one; the parent's
  // property is only in the common tree at another path, so it stays and is linked.
  EXPECT_EQ(label.get_value("color", "0; 0; 0"), "1; 1; 1");
  EXPECT_TRUE(
      lang_property_manager()->find_properties("root/label")->own_property("color")->is_linked());
}

}  // namespace
