#include "vorna/tindra/gui/StringButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/lark/widgets/WidgetTestSupport.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/PropertyValueSelecter.h"
#include "vorna/tindra/gui/skin_fixture.h"
#include "vorna/tindra/gui/spot_fixture.h"
#include "vorna/tindra/tools/TextSpotProp.h"
#include "vorna/tindra/tools/TindraVisualHoldersManager.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;

// Buttons under "root/menu" styled by "root/styles/plain": fonts by resource id ("small" 6
// pixels a character, "wide" 8), white, yellow and grey.
class StringButtonTest : public ::testing::Test {
 protected:
  StringButtonTest() {
    wide.set_width(L'P', 8);
    skin.resources.fonts["small"] = &small;
    skin.resources.fonts["wide"] = &wide;
    StandardManagers::put(false, "root/styles/plain",
                          {{"normal_font", "small"},
                           {"active_font", "wide"},
                           {"normal_color", "255; 255; 255; 255"},
                           {"active_color", "250; 220; 90; 255"},
                           {"disabled_color", "128; 128; 128; 255"}});
    parent.set_dimensions({800, 600});
  }
  static std::string own(const std::string& button, const char* name) {
    return StandardManagers::value(false, "root/menu/" + button, name);
  }

  testing::SkinFixture skin{"<menu/>"};
  testing_support::FixedWidthFont small;
  testing_support::FixedWidthFont wide;
  Control parent;
};

TEST_F(StringButtonTest, DefaultsSizeTheButtonToItsTextAndWriteTheSizeBack) {
  StringButton play(&parent, "root/menu/play", "root/styles/plain");
  play.set_label(L"Play");
  EXPECT_EQ(play.dimensions(), math::Dimensions2<int>(24, 10));
  EXPECT_EQ(own("play", "dimensions"), "24; 10");
  EXPECT_EQ(own("play", "align"), "left");
  EXPECT_EQ(own("play", "auto_resize_by_content"), "true");
  EXPECT_EQ(StandardManagers::value(false, "root/styles/plain", "sound_path"),
            "data/sounds/buttons/simple_button_%state%");
  EXPECT_EQ(play.sound_path(), "data/sounds/buttons/simple_button_%state%");
  ASSERT_NE(play.image_of_state(2), nullptr);
  EXPECT_EQ(play.image_of_state(2)->GetWidth(), 24) << "the press effect stays inside";
}

// With the property editor's registry in place a button offers the texts of its alignment and
// of its resizing under its own node; without it nothing is registered.
TEST_F(StringButtonTest, OffersItsAlignmentAndResizingTextsToThePropertyEditor) {
  StringButton before(&parent, "root/menu/before", "root/styles/plain");
  set_value_selecter_registry(std::make_unique<ValueSelecterRegistry>());
  StringButton play(&parent, "root/menu/play", "root/styles/plain");
  ValueSelecterRegistry& registry = *value_selecter_registry();
  const properties::PropertyValueSelecter* align = registry.find("root/menu/play", "align");
  const properties::PropertyValueSelecter* resize =
      registry.find("root/menu/play", "auto_resize_by_content");
  ASSERT_NE(align, nullptr);
  ASSERT_NE(resize, nullptr);
  EXPECT_STREQ(align->value_name(1), "center");
  EXPECT_EQ(align->count(), 3);
  EXPECT_STREQ(resize->value_name(0), "true");
  EXPECT_EQ(resize->count(), 2);
  EXPECT_EQ(registry.find("root/menu/before", "align"), nullptr);
  set_value_selecter_registry(nullptr);
}

TEST_F(StringButtonTest, CentredButtonKeepsItsSizeAndCentresTheText) {
  StandardManagers::put(false, "root/menu/ok", {{"align", "center"}, {"dimensions", "80; 20"}});
  StringButton ok(&parent, "root/menu/ok", "root/styles/plain");
  ok.set_label(L"OK");
  EXPECT_EQ(own("ok", "auto_resize_by_content"), "false");
  EXPECT_EQ(ok.dimensions(), math::Dimensions2<int>(80, 20));
  Lark::Image* image = ok.current_image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 80);
  // "OK" is 12 pixels wide: it starts at (80 - 12) / 2.
  EXPECT_EQ(image->get_pixel(33, 4).mAlpha, 0);
  EXPECT_EQ(image->get_pixel(34, 4).mAlpha, 255);
  // A later change of the alignment leaves auto resize alone.
  StandardManagers::manager(false)
      ->find_properties("root/menu/ok")
      ->own_property("align")
      ->set_value("left");
  EXPECT_EQ(own("ok", "auto_resize_by_content"), "false");
}

TEST_F(StringButtonTest, OneStyleRestylesEveryButtonThatUsesIt) {
  StringButton a(&parent, "root/menu/a", "root/styles/plain");
  StandardManagers::put(false, "root/menu/b", {{"button_style", "root/styles/plain"}});
  StringButton b(&parent, "root/menu/b", "");
  a.set_label(L"Play");
  b.set_label(L"Play");
  EXPECT_EQ(a.dimensions().width, 24);
  StandardManagers::manager(false)
      ->find_properties("root/styles/plain")
      ->own_property("normal_font")
      ->set_value("wide");
  a.refresh();
  b.refresh();
  EXPECT_EQ(a.dimensions().width, 26);
  EXPECT_EQ(b.dimensions().width, 26);
}

TEST_F(StringButtonTest, BackImageLargerThanTheTextSizesTheButton) {
  auto back = boost::make_shared<Lark::MemoryImage>();
  back->Create(40, 30);
  skin.resources.files["images/back.png"] = back;
  StandardManagers::put(false, "root/menu/back",
                        {{"back_image", "images/back.png"}, {"back_offset", "5; 6"}});
  StringButton button(&parent, "root/menu/back", "root/styles/plain");
  button.set_label(L"Go");
  EXPECT_EQ(button.back_image(), back.get());
  EXPECT_EQ(button.dimensions(), math::Dimensions2<int>(40, 30));
  EXPECT_EQ(button.current_image()->GetWidth(), 12);
}

// The layout editor moves a button through its holder: the move lands in the "position"
// property of the button's node, which the property files save, and the button stands there.
// A placement through the property moves the button as before.
TEST_F(StringButtonTest, AMoveThroughTheHolderIsWrittenToThePositionProperty) {
  StandardManagers::put(false, "root/menu/play", {{"position", "10; 20"}});
  StringButton play(&parent, "root/menu/play", "root/styles/plain");
  ASSERT_EQ(play.position(), math::Point2<int>(10, 20));
  StandardManagers::manager(false)->set_modified(false);
  RectanglePropertyHolderBase& holder = play;
  holder.set_position({40, 35});
  EXPECT_EQ(play.position(), math::Point2<int>(40, 35));
  EXPECT_EQ(holder.get_position(), math::Point2<int>(40, 35));
  EXPECT_EQ(own("play", "position"), "40; 35");
  EXPECT_TRUE(StandardManagers::manager(false)->is_modified());
  StandardManagers::manager(false)
      ->find_properties("root/menu/play")
      ->find_property("position")
      ->set_value("7; 8");
  EXPECT_EQ(play.position(), math::Point2<int>(7, 8));
}

TEST_F(StringButtonTest, WithoutFontNothingIsDrawnAndTheSizeStays) {
  StringButton bare(&parent, "root/menu/bare", "root/styles/none");
  bare.set_label(L"Play");
  EXPECT_EQ(bare.current_image(), nullptr);
  EXPECT_EQ(bare.dimensions(), math::Dimensions2<int>(50, 50));
}

TEST_F(StringButtonTest, MaskedHitTestMissesWhereTheImageIsClearOrAbsent) {
  StandardManagers::put(
      false, "root/menu/masked",
      {{"use_by_mask", "true"}, {"auto_resize_by_content", "false"}, {"dimensions", "40; 10"}});
  StringButton masked(&parent, "root/menu/masked", "root/styles/plain");
  masked.set_position({100, 100});
  masked.set_label(L"ab");  // 12 by 10 of label; the image is the control's 40 by 10
  struct Case {
    math::Point2<int> point;
    bool hit;
  } cases[] = {
      {{101, 101}, true},   // on 'a'
      {{105, 101}, false},  // the gap between the letters
      {{130, 105}, false},  // inside the control, no text
      {{99, 105}, false},   // outside the control
      {{140, 105}, false},  // the far edge
  };
  for (const Case& c : cases) EXPECT_EQ(masked.hit_test(c.point), c.hit) << c.point.x;
  // Without any image the rectangle decides.
  StandardManagers::put(false, "root/menu/blank", {{"use_by_mask", "true"}});
  StringButton blank(&parent, "root/menu/blank", "root/styles/none");
  EXPECT_TRUE(blank.hit_test({10, 10}));
  EXPECT_FALSE(blank.hit_test({50, 10}));
}

TEST_F(StringButtonTest, PictureOfTheFourStates) {
  StringButton button(&parent, "root/menu/states", "root/styles/plain");
  button.set_label(L"Play");
  testing::Canvas canvas(4 * 30, 14);
  for (int state = 0; state < 4; ++state)
    canvas.g.DrawImage(button.image_of_state(state), 2 + 30 * state, 2);
  EXPECT_TRUE(canvas.matches("spots/string_button.png"));
}

// The in-place editor of the label, driven as the layout editor drives it.
class LabelEditing : public StringButtonTest {
 protected:
  LabelEditing() {
    vorna::tindra::skin()->set_text(kKey, L"ab\\ncd");
    button.set_label_key(kKey);
    editor = &button.enable_label_editing();
  }
  // The text as the label shows it while editing (with the caret); the language text must
  // always hold it without the caret.
  std::wstring stored() const {
    std::wstring shown = editor->text();
    if (editor->is_editing()) shown.insert(size_t(editor->caret()), 1, L'_');
    EXPECT_EQ(vorna::tindra::skin()->get_text(kKey), editor->text()) << "no caret is stored";
    return shown;
  }

  static constexpr const char* kKey = "root/menu/edit/@label";
  StringButton button{&parent, "root/menu/edit", "root/styles/plain"};
  StringButtonPropEventListener* editor = nullptr;
  Lark::testing::RecordingApp app;
};

TEST_F(LabelEditing, CaretEscapesAndEditingKeys) {
  EXPECT_EQ(button.label(), L"ab\ncd") << "the label shows the text with its escape replaced";
  editor->on_begin_edit();
  EXPECT_EQ(stored(), L"ab\\ncd_") << "the caret at the end";
  struct Step {
    int key;  // 0: type `c`
    wchar_t c;
    const wchar_t* text;
  } steps[] = {
      {37, 0, L"ab\\nc_d"},                        // Left
      {37, 0, L"ab\\n_cd"}, {37, 0, L"ab_\\ncd"},  // over the escape as one character
      {39, 0, L"ab\\n_cd"},                        // Right, the same
      {8, 0, L"ab_cd"},                            // Backspace takes the escape whole
      {0, L'X', L"abX_cd"}, {46, 0, L"abX_d"},     // Delete
      {36, 0, L"_abXd"},                           // Home
      {8, 0, L"_abXd"},                            // nothing before the start
      {35, 0, L"abXd_"},                           // End
      {46, 0, L"abXd_"},                           // nothing after the end
      {13, 0, L"abXd\n_"},                         // Return: a newline character
  };
  for (const Step& step : steps) {
    if (step.key == 0)
      editor->on_char(step.c, false);
    else
      editor->on_key(step.key, false, false);
    EXPECT_EQ(stored(), step.text) << step.key;
  }
  editor->on_char(L'Y', true);  // with Control: not typed
  editor->on_char(wchar_t(8), false);
  editor->on_char(wchar_t(13), false);  // Return's character: the key gave the line break
  editor->on_char(wchar_t(9), false);
  EXPECT_EQ(stored(), L"abXd\n_");
  editor->on_end_edit();
  EXPECT_EQ(stored(), L"abXd\n");
  EXPECT_FALSE(editor->is_editing());
}

TEST_F(LabelEditing, UndoRedoAndPaste) {
  editor->on_begin_edit();
  editor->on_char(L'1', false);
  editor->on_char(L'2', false);
  app.mClipboard = "xy";
  editor->on_key('V', true, false);
  EXPECT_EQ(stored(), L"ab\\ncd12xy_");
  editor->on_key('Z', true, false);
  EXPECT_EQ(stored(), L"ab\\ncd12_") << "undo of the paste; the caret kept inside the text";
  editor->on_key('Z', true, false);
  EXPECT_EQ(stored(), L"ab\\ncd1_");
  // The store keeps only texts from before an edit: the first redo sets the text the last undo
  // gave again, the next one the text before the following edit.
  editor->on_key('Z', true, true);
  EXPECT_EQ(stored(), L"ab\\ncd1_");
  editor->on_key('Z', true, true);
  EXPECT_EQ(stored(), L"ab\\ncd1_2") << "redo; the caret stays where it was";
  editor->on_key('Z', false, true);  // Shift without Control: nothing
  EXPECT_EQ(stored(), L"ab\\ncd1_2");
}

// A label and a text spot edited with the same keys hold the same text after every key: both
// editors keep their history in the text tools' undo store.
TEST_F(LabelEditing, ALabelUndoesAndRedoesAsATextSpotDoes) {
  struct Key {
    int key;  // 0: type `c`
    wchar_t c;
    bool control = false;
    bool shift = false;
  };
  const Key z{'Z', 0, true, false};
  const Key shift_z{'Z', 0, true, true};
  const std::vector<std::vector<Key>> cases = {
      {{0, L'1'}, {0, L'2'}, {0, L'3'}, z, z, shift_z, shift_z, shift_z, shift_z},
      {{8, 0}, {8, 0}, z, z, z, shift_z, shift_z, shift_z},
      {{13, 0}, {46, 0}, z, shift_z, {0, L'y'}, shift_z, z},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    StringButton label(&parent, "root/menu/same", "root/styles/plain");
    vorna::tindra::skin()->set_text("root/menu/same/@label", L"ab");
    label.set_label_key("root/menu/same/@label");
    StringButtonPropEventListener& label_editor = label.enable_label_editing();
    label_editor.on_begin_edit();
    vorna::tindra::skin()->set_text("texts/same", L"ab");
    TextSpotProp spot(&parent, "root/same_spot", "texts/same", kCommonPropertyManagerId,
                      kCommonPropertyManagerId);
    TextSpotPropEventListener spot_editor(&spot);
    spot_editor.on_select(&spot.spot_holder());
    for (const Key& k : cases[i]) {
      spot_editor.set_ctrl_down(k.control);
      spot_editor.set_shift_down(k.shift);
      if (k.key == 0) {
        label_editor.on_char(k.c, k.control);
        spot_editor.on_char(&spot.spot_holder(), k.c);
      } else {
        label_editor.on_key(k.key, k.control, k.shift);
        spot_editor.on_key_down(&spot.spot_holder(), k.key);
      }
      EXPECT_EQ(label_editor.text(), spot.stored_text()) << "after key " << k.key;
    }
    EXPECT_EQ(label_editor.undo_redo()->can_undo(), spot.undo_redo()->can_undo());
    EXPECT_EQ(label_editor.undo_redo()->can_redo(), spot.undo_redo()->can_redo());
  }
}

TEST_F(LabelEditing, DestroyingTheButtonWhileEditingRemovesTheCaret) {
  auto other = std::make_unique<StringButton>(&parent, "root/menu/other", "root/styles/plain");
  vorna::tindra::skin()->set_text("root/menu/other/@label", L"go");
  other->set_label_key("root/menu/other/@label");
  other->enable_label_editing().on_begin_edit();
  EXPECT_EQ(other->label(), L"go_");
  EXPECT_EQ(vorna::tindra::skin()->get_text("root/menu/other/@label"), L"go");
  other.reset();
  EXPECT_EQ(vorna::tindra::skin()->get_text("root/menu/other/@label"), L"go");
}

TEST_F(LabelEditing, APublishedLayoutEditorReachesTheLabelEditorUntilTheButtonGoes) {
  TindraVisualHoldersManager layout_editor;
  set_visual_holders_manager(&layout_editor);
  auto other = std::make_unique<StringButton>(&parent, "root/menu/other", "root/styles/plain");
  vorna::tindra::skin()->set_text("root/menu/other/@label", L"go");
  other->set_label_key("root/menu/other/@label");
  other->enable_label_editing();
  properties::PropertyHolder* holder = other.get();
  const auto& links = layout_editor.impl().listeners;
  ASSERT_EQ(links.count(holder), 1u);
  TindraVisualHoldersEventListener& link = *links.at(holder).front();
  link.on_select(holder);
  link.on_char(holder, L'!');
  EXPECT_EQ(other->label(), L"go!_");
  link.set_ctrl_down(true);
  link.on_key_down(holder, 'Z');
  EXPECT_EQ(vorna::tindra::skin()->get_text("root/menu/other/@label"), L"go");
  link.on_deselect(holder);
  EXPECT_EQ(other->label(), L"go");
  other.reset();
  EXPECT_EQ(links.count(holder), 0u) << "the link leaves with the button";
  set_visual_holders_manager(nullptr);
}

}  // namespace
}  // namespace vorna::tindra
