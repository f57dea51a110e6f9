/*
 * Tests the skin layer that the start-up builds from skin, strings, properties and
 * resource-manifest files. The fixture copies the skin data into a temporary folder and points the
 * common and language property managers at the copies. It then sets the global paths, language and
 * data root and creates both the main skin and the properties skin over a fake resource manager
 * that logs each request. Tests read positions, colours, texts, images, frame data, animations and
 * particle settings. They check both the returned value and what the read leaves stored in the
 * property trees. The destructor destroys both skins and switches on-demand resources off, so no
 * test's global settings reach the next.
 */
#include "vorna/tindra/gui/Skin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"
#include "support/vorna/properties/StandardManagers.h"
#include "vorna/properties/PropertyAccessObserver.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/gui/AnimationData.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/particle_fixture.h"
#include "vorna/xml/ConfigValue.h"

namespace vorna::tindra {
namespace {

using testing_support::StandardManagers;
using Calls = std::vector<std::string>;

// A resource manager that records what the skin asks of it.
struct FakeResources : SkinResources {
  // Reports success for every manifest so that creation goes on; the logged path lets the first
  // test check which manifests were read and in what order.
  bool ReadManifest(const std::string& path) override {
    calls.push_back("manifest " + path);
    return true;
  }
  bool LoadGroup(const std::string& group) override {
    calls.push_back("load " + group);
    // Only the group "Broken" fails, which drives the error path of load_resources.
    return group != "Broken";
  }
  void UnloadGroup(const std::string& group) override { calls.push_back("unload " + group); }
  // A fixed message that ResourcesByIdAndGroups expects to find in the log after the failed group
  // load.
  std::string ErrorText() const override { return "Failed to load image: images/x.png"; }
  Lark::Image* GetImage(const std::string& id, bool load) override {
    // The log entry shows the load flag: "get image" is an on-demand lookup and "loaded image"
    // asks only for an image already loaded.
    calls.push_back(std::string(load ? "get image " : "loaded image ") + id);
    // Without the load flag, only ids inserted into loaded_images are found; with it, every id
    // resolves to the one shared image.
    return loaded_images.count(id) || load ? &image : nullptr;
  }
  Lark::Font* GetFont(const std::string& id, bool load) override {
    calls.push_back(std::string(load ? "get font " : "loaded font ") + id);
    // Every font lookup misses, so font paths always exercise their not-found handling.
    return nullptr;
  }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string& path) override {
    calls.push_back("file " + path);
    // A missing file gives null, which the skin caches as a failure (see
    // ImagesAndFrameDataAreCachedIncludingFailures).
    if (!std::filesystem::exists(path)) return nullptr;
    auto made = boost::make_shared<Lark::MemoryImage>();
    made->Create(64, 8);
    // Four columns over a width of 64 give four frames of 16 pixels, which is the "grid" count the
    // frame-data tests expect for panel.png, since panel.png has no frame file.
    made->mNumCols = 4;
    made->mFilePath = path;
    return made;
  }

  // Every request in arrival order; tests clear it or slice its tail to check sequences.
  Calls calls;
  std::set<std::string> loaded_images;
  // The single image handed out for every found id, so tests compare pointers against it.
  Lark::MemoryImage image;
};

// The skin fixtures copied into a temporary folder, the property managers over the copies, and
// both skins made as the start-up makes them.
class SkinTest : public ::testing::Test {
 protected:
  // Every path and setting is set before create_skin, because the first test expects creation to
  // read both manifests. The properties path is set only afterwards, for create_properties_skin.
  SkinTest() {
    // The tests write and change files under root(), so each test works on its own recursive copy
    // of the shared data.
    std::filesystem::copy(testing_support::test_data("skins"), root(),
                          std::filesystem::copy_options::recursive);
    // StandardManagers::value(false, …) reads the language tree registered here, and value(true,
    // …) reads the common one.
    managers_.registry->add(kCommonPropertyManagerId, root() + "/xml/properties.xml");
    managers_.registry->add(kLangPropertyManagerId, root() + "/xml/xx/properties_xx.xml");
    set_skin_path(root() + "/xml/xx/skin_xx.xml");
    set_language("xx");
    set_language_text_path(root() + "/xml/xx/xx.xml");
    set_resources_path(root() + "/xml/resource.xml");
    set_screen_dimensions(800, 600);
    set_data_root(root() + "/");
    create_skin(&resources_);
    set_properties_path(root() + "/xml/properties.xml");
    create_properties_skin(&resources_);
  }
  ~SkinTest() override {
    destroy_skin();
    destroy_properties_skin();
    // ResourcesByIdAndGroups switches on-demand loading on, so it is reset here for later tests.
    set_resources_on_demand(false);
  }
  std::string root() const { return dir_.file("data"); }

  testing_support::TempDir dir_;
  StandardManagers managers_;
  FakeResources resources_;
};

// The main skin's creation reads the base manifest and then its "_xx" language variant. The skin
// file is flattened into a map from element paths to text.
TEST_F(SkinTest, CreationReadsBothManifestsAndFlattensTheSkinFile) {
  EXPECT_EQ(resources_.calls, (Calls{"manifest " + root() + "/xml/resource.xml",
                                     "manifest " + root() + "/xml/resource_xx.xml"}));
  const auto& map = skin()->skin_map();
  // An attribute of the root element gets a key with a leading "/", unlike deeper keys such as
  // "root/list/item/@label".
  EXPECT_EQ(map.at("/root/@version"), L"1") << "root attributes begin with \"/\"";
  // When sibling elements share a path, the later one's attributes overwrite the earlier ones. An
  // attribute found only on the first sibling survives, as the next check shows.
  EXPECT_EQ(map.at("root/list/item/@label"), L"last") << "siblings overwrite";
  EXPECT_EQ(map.at("root/list/item/@extra"), L"only in the first");
  EXPECT_EQ(map.at("root/notes"), L"free text");
  // The properties skin is built over the common tree, unlike the main skin.
  EXPECT_TRUE(properties_skin()->common());
  EXPECT_TRUE(properties_skin()->skin_map().count("root/tooltip/text/@color"));
}

TEST_F(SkinTest, PairsAndColoursFromTheSkinFile) {
  struct Case {
    const char* path;
    math::Point2<int> position;
    math::Dimensions2<int> dimensions;
    const char* color;
  };
  // A node with no values reads as the zero point, zero dimensions and opaque black "0; 0; 0;
  // 255".
  const Case cases[] = {
      {"root/main_menu", {10, 20}, {10, 0}, "255; 0; 0; 128"},
      {"root/main_menu/play", {10, 20}, {0, 0}, "0; 0; 0; 255"},
      {"root/main_menu/quit", {10, 20}, {0, 0}, "0; 0; 0; 255"},
      {"root/absent", {0, 0}, {0, 0}, "0; 0; 0; 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(skin()->get_position(c.path), c.position);
    EXPECT_EQ(skin()->get_dimensions(c.path), c.dimensions);
    EXPECT_EQ(color_to_text(skin()->get_color(c.path)), c.color);
    // The values now sit in the language tree and read back the same.
    EXPECT_EQ(StandardManagers::value(false, c.path, "position"),
              int_pair_to_text(c.position.x, c.position.y));
    EXPECT_EQ(skin()->get_position(c.path), c.position);
  }
  EXPECT_EQ(skin()->get_offset("root/main_menu/quit"), math::Vector2<int>(0, 0))
      << "three numbers in the skin file";
  EXPECT_EQ(skin()->get_offset("root/main_menu"), math::Vector2<int>(4, 5))
      << "a child node's value in the property tree comes before the node's skin-file value";
  StandardManagers::put(false, "root/stored", {{"offset", "1; 2; 3"}, {"color", "300; 0; 0"}});
  EXPECT_EQ(skin()->get_offset("root/stored"), math::Vector2<int>(1, 2))
      << "three numbers in the property tree";
  // The skin's get_color keeps red at 300. The holder's updater delivers 44, which is 300 minus
  // 256.
  EXPECT_EQ(skin()->get_color("root/stored").mRed, 300);
  Lark::Color updated;
  TindraPropertyHolder("root/stored", false)
      .get_color("color", {}, properties::make_value_updater(&updated));
  EXPECT_EQ(updated.mRed, 44);
}

TEST_F(SkinTest, HolderFirstWithMigrationAndChildNodes) {
  // The property tree wins over the skin file.
  StandardManagers::put(false, "root/main_menu/quit", {{"scale", "2.5"}});
  EXPECT_FLOAT_EQ(skin()->get_float("root/main_menu/quit", "scale"), 2.5f);
  // A value in the common tree moves into the language tree.
  StandardManagers::put(true, "root/main_menu/play", {{"position", "7; 8"}});
  // The common tree's "7; 8" is moved into the language tree and removed from the common one, yet
  // this read still returns the skin file's (10, 20).
  EXPECT_EQ(skin()->get_position("root/main_menu/play"), math::Point2<int>(10, 20))
      << "the result comes from the skin file when the skin's own tree lacked it";
  EXPECT_EQ(StandardManagers::value(false, "root/main_menu/play", "position"), "7; 8");
  EXPECT_EQ(StandardManagers::value(true, "root/main_menu/play", "position"), "(none)");
  // A value of the language property file is read as it is.
  EXPECT_EQ(skin()->get_offset("root/main_menu/play"), math::Vector2<int>(4, 5));
  // Strings copy into the tree with the default.
  EXPECT_EQ(skin()->get_string("root/nowhere", "label", "fallback"), "fallback");
  EXPECT_EQ(StandardManagers::value(false, "root/nowhere", "label"), "fallback");
}

TEST_F(SkinTest, BoolsAndStrictFloats) {
  // Attributes of the skin file decide the first two reads. An absent one gives the default, which
  // is then stored as "true".
  EXPECT_TRUE(skin()->get_bool("root/main_menu/quit", "visible", false));
  EXPECT_FALSE(skin()->get_bool("root/main_menu/quit", "hidden", true));
  EXPECT_TRUE(skin()->get_bool("root/main_menu/quit", "absent", true));
  EXPECT_EQ(StandardManagers::value(false, "root/main_menu/quit", "absent"), "true");
  // Only "True" reads as true here. "1" and "yes" read false even with a true default.
  StandardManagers::put(false, "root/b", {{"a", "True"}, {"b", "1"}, {"c", "yes"}});
  EXPECT_TRUE(skin()->get_bool("root/b", "a", false));
  EXPECT_FALSE(skin()->get_bool("root/b", "b", true));
  EXPECT_FALSE(skin()->get_bool("root/b", "c", true));

  EXPECT_FLOAT_EQ(skin()->get_float("root/main_menu/quit", "scale"), 1.5f);
  // The skin file's bad_scale is not a number, so the default 3 is returned and stored as "3".
  EXPECT_FLOAT_EQ(skin()->get_float("root/main_menu/quit", "bad_scale", 3.0f), 3.0f);
  EXPECT_EQ(StandardManagers::value(false, "root/main_menu/quit", "bad_scale"), "3");
  EXPECT_FLOAT_EQ(skin()->get_float("root/f", "absent", 0.25f), 0.25f);
  // get_int reads the stored 1.5 as 1.
  EXPECT_EQ(skin()->get_int("root/main_menu/quit", "scale"), 1);
  // With no default, a value that is missing everywhere raises a runtime_error whose text names
  // the parameter and the path.
  try {
    skin()->get_float("root/f", "missing");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Attempt to read incorrect value of parameter 'missing' on a path 'root/f'");
  }
  // A leading space makes the stored text unreadable, and a stored text that does not parse throws
  // even when a default is given.
  StandardManagers::put(false, "root/f", {{"padded", " 1.5"}});
  EXPECT_THROW(skin()->get_float("root/f", "padded", 1.0f), std::runtime_error)
      << "a stored text that is not a number raises even with a default";
}

TEST_F(SkinTest, ValueExistence) {
  // The "/@name" form and the (path, name) form both probe for a value. The probe copies the skin
  // file's sound into the language tree.
  EXPECT_TRUE(skin()->value_exist("root/main_menu/play/@sound"));
  EXPECT_EQ(StandardManagers::value(false, "root/main_menu/play", "sound"), "sounds/click");
  EXPECT_TRUE(skin()->value_exist("root/main_menu/play", "offset"));
  EXPECT_FALSE(skin()->value_exist("root/main_menu/play/@nothing"));
  // A path with no "/@" part is rejected with a runtime_error.
  EXPECT_THROW(skin()->value_exist("root/main_menu/play"), std::runtime_error);
  std::string out = "kept";
  // On a miss, try_get_string returns false and leaves the out string as it was.
  EXPECT_FALSE(skin()->try_get_string("root/main_menu", "nothing", out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(skin()->try_get_string("root/list/item", "label", out));
  EXPECT_EQ(out, "last");
}

TEST_F(SkinTest, TextsAndSubstitutions) {
  EXPECT_EQ(skin()->get_text("root/app/@title"), L"Petals in the garden");
  EXPECT_EQ(skin()->get_text("root/intro"), L"Welcome back");
  EXPECT_EQ(skin()->get_text("root/menu/@missing"), L"root/menu/@missing");
  // Each placeholder is replaced at every occurrence in the text, so "%points%" appears twice in
  // the result.
  EXPECT_EQ(skin()->get_text("root/menu/@score", {{L"%points%", L"120"}}),
            L"You got 120 points, 120 in all");
  // A replacement holding its own placeholder is inserted once; a later one is replaced.
  EXPECT_EQ(
      skin()->get_text("root/menu/@hello", {{L"%name%", L"%name% and %z%"}, {L"%z%", L"Zoe"}}),
      L"Hello, %name% and Zoe!");
  EXPECT_EQ(skin()->get_text("root/none", {{L"root", L"x"}}), L"root/none");
  // Replaced text is not scanned again: "aXa" with "a"→"aa" gives "aaXaa" instead of growing
  // further.
  EXPECT_EQ(substitute(std::string("aXa"), {{"a", "aa"}}), "aaXaa");
  // get_path substitutes placeholders and prefixes the data root, while the stored path keeps
  // "%name%".
  EXPECT_EQ(skin()->get_path("root/panel", {{"%name%", "panel"}}), root() + "/images/panel.png");
  EXPECT_EQ(StandardManagers::value(false, "root/panel", "path"), "images/%name%.png");

  skin()->set_text("root/menu/@play", L"Spielen \u00e9\u4e16");
  EXPECT_EQ(skin()->get_text("root/menu/@play"), L"Spielen \u00e9\u4e16");
  // An attribute text set to empty reads back as the attribute's name, "label".
  skin()->set_text("root/new/@label", L"");
  EXPECT_EQ(skin()->get_text("root/new/@label"), L"label");
  skin()->set_text("root/fresh", L"node text");
  EXPECT_TRUE(skin()->text_exists("root/fresh"));
  EXPECT_EQ(skin()->get_text("root/fresh"), L"node text");
  skin()->remove_text("root/fresh");
  skin()->remove_text_attribute("root/new", "label");
  EXPECT_FALSE(skin()->text_exists("root/fresh"));
  EXPECT_FALSE(skin()->text_exists("root/new/@label"));
}

TEST_F(SkinTest, ASecondStringsDocumentFillsGapsAndSavingWritesTheTextsBack) {
  const std::string second = dir_.write(
      "second.xml",
      "<?xml version=\"1.0\"?>\n<root>\n<menu play=\"Other play\" extra=\"From second\" "
      "spare=\"Unread\"/>\n"
      "<intro>Other intro</intro>\n<only>Second node</only>\n<later>Second later</later>\n"
      "</root>\n");
  // The second strings document only fills gaps: keys the first document holds keep their first
  // value.
  skin()->set_second_text_path(second);
  EXPECT_TRUE(skin()->text_exists("root/only"));
  EXPECT_TRUE(skin()->text_exists("root/menu/@extra"));
  EXPECT_EQ(skin()->get_text("root/only"), L"Second node");
  EXPECT_EQ(skin()->get_text("root/menu/@extra"), L"From second");
  EXPECT_EQ(skin()->get_text("root/intro"), L"Welcome back") << "the first document wins";
  EXPECT_EQ(skin()->get_text("root/menu/@play"), L"Play");
  // A node only the second document holds, not read yet: the new text is kept.
  skin()->set_text("root/later", L"Changed");
  EXPECT_EQ(skin()->get_text("root/later"), L"Changed");

  skin()->set_text("root/menu/@play", L"Saved \u00e9\u4e16");
  // Saving writes the imported texts along with the changed ones. The properties skin has no
  // strings file, so its save fails.
  ASSERT_TRUE(skin()->save_texts());
  EXPECT_FALSE(properties_skin()->save_texts()) << "no strings file to write";
  // Re-creating the skin reads the saved strings file. "spare" was never read from the second
  // document, so it was never imported and does not return.
  create_skin(&resources_);
  EXPECT_FALSE(skin()->text_exists("root/menu/@spare")) << "a new skin has no second document";
  EXPECT_EQ(skin()->get_text("root/menu/@play"), L"Saved \u00e9\u4e16");
  EXPECT_EQ(skin()->get_text("root/only"), L"Second node") << "imported texts are saved too";
  EXPECT_EQ(skin()->get_text("root/later"), L"Changed");

  // The strings file itself, or a file that does not load, gives no second document.
  for (const std::string& path : {root() + "/xml/xx/xx.xml", dir_.file("none.xml")}) {
    skin()->set_second_text_path(second);
    ASSERT_TRUE(skin()->text_exists("root/menu/@spare"));
    skin()->set_second_text_path(path);
    EXPECT_FALSE(skin()->text_exists("root/menu/@spare")) << path;
  }
}

TEST_F(SkinTest, MissingTextsAreCreatedWhenConfigured) {
  const std::string config = dir_.write("config.xml",
                                        "<root><debug create_path_in_language_xml=\"true\"/>"
                                        "</root>");
  // With create_path_in_language_xml set, a missing attribute text is created holding the
  // attribute's name, and a missing node text is created empty.
  ASSERT_TRUE(app_config().load(config));
  app_config().load_values();
  EXPECT_EQ(skin()->get_text("root/menu/@options"), L"options");
  EXPECT_TRUE(skin()->text_exists("root/menu/@options"));
  EXPECT_EQ(skin()->get_text("root/extra"), L"");
  EXPECT_TRUE(skin()->text_exists("root/extra"));
  // The flag is written back to false and reloaded, so later tests see the default configuration.
  dir_.write("config.xml", "<root><debug create_path_in_language_xml=\"false\"/></root>");
  ASSERT_TRUE(app_config().load(config));
  app_config().load_values();
}

TEST_F(SkinTest, ResourcesByIdAndGroups) {
  resources_.calls.clear();
  // Off on-demand mode, image() asks only for loaded images and throws when the id is not loaded
  // yet.
  EXPECT_THROW(skin()->image("IMAGE_BUTTON"), std::runtime_error);
  resources_.loaded_images.insert("IMAGE_BUTTON");
  EXPECT_EQ(skin()->image("IMAGE_BUTTON"), &resources_.image);
  try {
    skin()->font("FONT_X");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Font resource not found: FONT_X");
  }
  // get_font on a node with no font id gives null instead of throwing.
  EXPECT_EQ(skin()->get_font("root/empty"), nullptr);
  set_resources_on_demand(true);
  // In on-demand mode, find_image asks the manager to load the image.
  EXPECT_NE(skin()->find_image("IMAGE_SHADE"), nullptr);
  // This load under on-demand mode reaches the manager only once across both calls. The tail shows
  // a single "load Common", which follows the switch back to off.
  skin()->load_resources("Common");
  set_resources_on_demand(false);
  skin()->load_resources("Common");
  skin()->unload_resources("Common");
  testing_support::LogCapture log;
  // A failed group load throws and logs the manager's error text.
  EXPECT_THROW(skin()->load_resources("Broken"), std::runtime_error);
  EXPECT_NE(log.text().find("Failed to load image: images/x.png"), std::string::npos);
  const Calls tail(resources_.calls.end() - 4, resources_.calls.end());
  EXPECT_EQ(tail, (Calls{"get image IMAGE_SHADE", "load Common", "unload Common", "load Broken"}));
}

// The data checks' watch on the lookups: every image and font asked for by id, every text and
// every value read without a fallback is heard with whether the data held it; probes and reads
// with a default are not, and nothing is heard without a recorder.
TEST_F(SkinTest, AnInstalledRecorderHearsEveryReadWithoutAFallback) {
  struct Recorder : KeyReadRecorder {
    void on_read(Kind kind, const std::string& key, bool found) override {
      static const char* const kinds[] = {"image", "font", "text", "value"};
      reads.push_back(std::string(kinds[int(kind)]) + " " + key + (found ? "" : " missing"));
    }
    Calls reads;
  } recorder;
  // The first find_image happens before a recorder is installed and must not be heard.
  resources_.loaded_images.insert("IMAGE_BUTTON");
  skin()->find_image("IMAGE_NONE");
  // Installing a recorder returns the previous one, so null means none was set.
  ASSERT_EQ(set_key_read_recorder(&recorder), nullptr);
  EXPECT_EQ(skin()->find_image("IMAGE_BUTTON"), &resources_.image);
  EXPECT_THROW(skin()->image("IMAGE_NONE"), std::runtime_error);
  skin()->find_font("FONT_X");
  skin()->get_text("root/menu/@play");
  skin()->get_text("root/intro");
  EXPECT_EQ(skin()->get_text("root/menu/@missing"), L"root/menu/@missing");
  skin()->get_position("root/main_menu");
  skin()->get_dimensions("root/absent");
  skin()->get_offset("root/main_menu/quit");
  skin()->get_color("root/absent");
  skin()->get_path("root/panel");
  skin()->get_float("root/main_menu/quit", "scale");
  skin()->get_font("root/no_font");
  // Probes and reads with a default.
  skin()->text_exists("root/menu/@absent");
  skin()->value_exist("root/absent/@position");
  skin()->get_float("root/absent", "scale", 1.0f);
  skin()->get_string("root/absent", "label", "x");
  // Removing the recorder returns it, and the find_image after that is not recorded.
  EXPECT_EQ(set_key_read_recorder(nullptr), &recorder);
  skin()->find_image("IMAGE_NONE");
  // Value reads are reported as "path/@name", and get_font reports its node's "@id" key.
  EXPECT_EQ(recorder.reads,
            (Calls{"image IMAGE_BUTTON", "image IMAGE_NONE missing", "font FONT_X missing",
                   "text root/menu/@play", "text root/intro", "text root/menu/@missing missing",
                   "value root/main_menu/@position", "value root/absent/@dimensions missing",
                   "value root/main_menu/quit/@offset", "value root/absent/@color missing",
                   "value root/panel/@path", "value root/main_menu/quit/@scale",
                   "value root/no_font/@id missing"}));
}

TEST_F(SkinTest, ImagesAndFrameDataAreCachedIncludingFailures) {
  const std::string missing = root() + "/images/none.png";
  // Cached nulls are not tried again: the second request adds no call to the fake manager.
  EXPECT_EQ(skin()->get_image(missing), nullptr);
  const size_t asked = resources_.calls.size();
  EXPECT_EQ(skin()->get_image(missing), nullptr);
  EXPECT_EQ(resources_.calls.size(), asked) << "a cached null is not tried again";

  // The image named by the node's path value is the same cached object as a request for that file
  // by path.
  const auto button = skin()->get_image_by_key("root/main_menu/play");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(skin()->get_image(root() + "/images/button.png"), button);
  const auto frames = skin()->get_animation_data(button.get());
  EXPECT_EQ(frames->frame_count(), 3) << "read from button_anim.dat";
  // Frame data is cached per image, so a repeat request returns the same object.
  EXPECT_EQ(skin()->get_animation_data(button.get()), frames);

  auto panel = skin()->get_image(root() + "/images/panel.png");
  ASSERT_NE(panel, nullptr);
  // panel.png has no frame file, so its frames come from the fake image's four columns.
  EXPECT_EQ(skin()->get_animation_data(panel.get())->frame_count(), 4) << "the grid";
  Lark::MemoryImage unnamed;
  unnamed.Create(10, 10);
  // An image with no file path gets a single frame.
  EXPECT_EQ(skin()->get_animation_data(&unnamed)->frame_count(), 1);
}

TEST_F(SkinTest, ClearingTheImageCacheTriesAFailedFileAgain) {
  const std::string late = root() + "/images/late.png";
  EXPECT_EQ(skin()->get_image(late), nullptr);
  // The file now exists, but the cached failure still hides it until clear_image_cache.
  std::filesystem::copy_file(root() + "/images/button.png", late);
  EXPECT_EQ(skin()->get_image(late), nullptr) << "the failure is cached";
  skin()->clear_image_cache();
  EXPECT_NE(skin()->get_image(late), nullptr);
}

TEST_F(SkinTest, ImageAndFontUpdatersLookUpTheMainSkin) {
  resources_.loaded_images.insert("IMAGE_PANEL");
  StandardManagers::put(false, "root/u", {{"image", "IMAGE_PANEL"}, {"font", "FONT_NONE"}});
  TindraPropertyHolder holder("root/u", false);
  Lark::Image* image = nullptr;
  int notified = 0;
  // The image id resolves through the main skin's resources, and the updater's callback runs once.
  holder.get_value("image", "",
                   properties::make_value_updater<Lark::Image*>(&image, [&] { ++notified; }));
  EXPECT_EQ(image, &resources_.image);
  // Any non-null value, never dereferenced.
  Lark::Font* font = reinterpret_cast<Lark::Font*>(&notified);
  holder.get_value("font", "", properties::make_value_updater<Lark::Font*>(&font));
  EXPECT_EQ(font, nullptr) << "an unknown id gives null";
  EXPECT_EQ(notified, 1);
}

TEST_F(SkinTest, AValueOfAChildNodeIsFoundAndNothingIsStored) {
  // Depth first: everything below "a" comes before "a-b"; "root/menu2" is no child.
  StandardManagers::put(false, "root/menu2", {{"position", "9; 9"}});
  StandardManagers::put(false, "root/menu/a-b", {{"position", "1; 1"}});
  StandardManagers::put(false, "root/menu/a/x", {{"position", "2; 2"}, {"scale", "0.5"}});
  StandardManagers::put(false, "root/menu/a/x/deeper", {{"position", "3; 3"}});
  // Plain text order would put "a-b" before "a/x", because '-' sorts before '/'. The expected (2,
  // 2) shows that children are searched as a tree, depth first.
  EXPECT_EQ(skin()->get_position("root/menu"), math::Point2<int>(2, 2));
  EXPECT_FLOAT_EQ(skin()->get_float("root/menu", "scale"), 0.5f);
  // A value found on a child is returned without being stored on the node itself.
  EXPECT_EQ(StandardManagers::value(false, "root/menu", "position"), "(none)");
  EXPECT_EQ(StandardManagers::value(false, "root/menu", "scale"), "(none)");
  // The node's own property wins over its children's.
  StandardManagers::put(false, "root/menu", {{"position", "5; 6"}});
  EXPECT_EQ(skin()->get_position("root/menu"), math::Point2<int>(5, 6));
}

// Records every read that the holders report.
struct RecordingObserver : properties::PropertyAccessObserver {
  // The observer is global: the constructor installs it and the destructor removes it, so it must
  // not outlive the test.
  RecordingObserver() { properties::set_property_access_observer(this); }
  ~RecordingObserver() override { properties::set_property_access_observer(nullptr); }
  void on_access(const std::string& path, const std::string& name,
                 const properties::PropertyViewPtr& view) override {
    // Forwarding to the base lets the test's lookup at the end find the reported view.
    PropertyAccessObserver::on_access(path, name, view);
    seen.push_back(path + " " + name + " " + view->type);
  }
  Calls seen;
};

TEST_F(SkinTest, OnlyPositionAndColourStoresOfPairsAreReported) {
  RecordingObserver observer;
  skin()->get_position("root/main_menu");
  skin()->get_dimensions("root/main_menu");
  skin()->get_offset("root/main_menu");
  skin()->get_color("root/main_menu");
  skin()->get_float("root/main_menu/quit", "scale");
  // Among pair reads, only position and colour stores are reported; dimensions and offset are not.
  // Float reads are reported with type "float".
  EXPECT_EQ(observer.seen, (Calls{"root/main_menu position position", "root/main_menu color color",
                                  "root/main_menu/quit scale float"}));
  // Values found in the tree are read without the holder's typed reads.
  observer.seen.clear();
  skin()->get_position("root/main_menu");
  skin()->get_color("root/main_menu");
  EXPECT_TRUE(observer.seen.empty());
  // The silent second reads still leave the colour view recorded under its type.
  EXPECT_EQ(observer.lookup("root/main_menu", "color")->type, "color");
}

TEST_F(SkinTest, ImageFontsPreferTheirLanguageFolderAndRefuseBrokenDescriptors) {
  Lark::LarkAppBase app;
  // The relative font paths in the cases resolve against the temporary folder.
  testing_support::ScopedCurrentFolder in(dir_.path());
  // The language's copy draws the zero wider.
  std::string local = testing_support::TempDir::read(root() + "/fonts/digits.txt");
  // The language copy differs from the base descriptor only in the zero's width, 7 instead of 5.
  // That difference shows which file was loaded.
  local.replace(local.find("(5 4)"), 5, "(7 4)");
  dir_.write("data/xx/fonts/digits.txt", local);
  std::filesystem::copy_file(root() + "/fonts/digits.png", root() + "/xx/fonts/digits.png");
  struct Case {
    std::string path;
    int zero_width;  // 0: no font
    bool logged;
  };
  // The relative path picks the language folder's copy (width 7), while the absolute root path
  // loads the base file (width 5). An empty or missing path gives no font and no log, and a broken
  // descriptor gives no font but logs.
  const Case cases[] = {
      {"", 0, false},
      {"data/fonts/none.txt", 0, false},
      {"data/fonts/digits.txt", 7, false},
      {root() + "/fonts/digits.txt", 5, false},
      {"data/fonts/broken.txt", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing_support::LogCapture log;
    const boost::shared_ptr<Lark::ImageFont> font = load_image_font(c.path);
    EXPECT_EQ(!log.text().empty(), c.logged) << log.text();
    if (c.zero_width == 0) {
      EXPECT_FALSE(font);
      continue;
    }
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GlyphWidth(L'0'), c.zero_width);
    EXPECT_EQ(font->GlyphWidth(L'1'), 4);
  }
}

// An animation file of one quad textured with `texture`, written into the folder.
void write_animation(const std::string& path, const std::string& texture) {
  a3d::Animation animation;
  auto object = boost::make_shared<a3d::Object>();
  object->mesh.set_vertices({{0, 0, 0, 0, 0, 0}, {8, 0, 0, 1, 0, 0}, {0, 8, 0, 0, 1, 0}});
  object->mesh.set_indices({0, 1, 2});
  object->render_mode = a3d::Object::kDrawMesh;
  object->material.map1().set_name(texture);
  animation.add_object(object);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  io::OFStream out(path.c_str(), 18, io::Stream::kSavedDataMask);
  animation.write(out);
}

TEST_F(SkinTest, AnimationsAreCachedByPathAndRendersLoadAnewEachTime) {
  // The headless message box is global, so it is emptied before and after the test.
  platform::headless_message_box().clear();
  const std::string file = root() + "/anims/fx.a3d";
  const std::string missing = root() + "/anims/later.a3d";
  write_animation(file, "absent.png");

  const std::string shown = root() + "/anims/shown.a3d";
  write_animation(shown, "unseen.png");

  // The true flag loads without caching, so the next plain request loads a new object. Once that
  // object is cached, even a request with the flag returns it.
  const auto uncached = skin()->get_a3d_animation(file, true);
  ASSERT_TRUE(uncached);
  const auto animation = skin()->get_a3d_animation(file);
  EXPECT_NE(animation, uncached) << "the first was not cached";
  EXPECT_EQ(skin()->get_a3d_animation(file), animation);
  EXPECT_EQ(skin()->get_a3d_animation(file, true), animation) << "a cached one is returned";
  EXPECT_TRUE(platform::headless_message_box().requests().empty())
      << "the cached animations load silently";
  // A failure is cached too, until the cache is cleared.
  EXPECT_FALSE(skin()->get_a3d_animation(missing));
  write_animation(missing, "absent.png");
  EXPECT_FALSE(skin()->get_a3d_animation(missing));
  skin()->clear_animation_cache();
  EXPECT_TRUE(skin()->get_a3d_animation(missing));
  // Clearing the cache also drops the earlier animation, so the next request loads a new one.
  EXPECT_NE(skin()->get_a3d_animation(file), animation);

  StandardManagers::put(false, "root/effect", {{"path", "anims/%name%.a3d"}});
  const auto first = skin()->get_a3d_animation_render("root/effect", {{"%name%", "shown"}});
  const auto second = skin()->get_a3d_animation_render("root/effect", {{"%name%", "shown"}});
  ASSERT_TRUE(first->has_animation());
  ASSERT_TRUE(second->has_animation());
  // A render does not use the animation cache: each call reads the file again.
  EXPECT_NE(first->animation, second->animation) << "every render loads the file again";
  // Each of the two renders shows one message for its missing texture, while cached loads show
  // none.
  EXPECT_EQ(platform::headless_message_box().requests().size(), 2u)
      << "a render's missing texture is shown";
  // A node with no path value, or a path whose file is absent, gives a render without an
  // animation.
  EXPECT_FALSE(skin()->get_a3d_animation_render("root/no_effect")->has_animation());
  EXPECT_FALSE(
      skin()->get_a3d_animation_render("root/effect", {{"%name%", "gone"}})->has_animation());
  platform::headless_message_box().clear();
}

TEST_F(SkinTest, FrameDataByPathAndFromAGrid) {
  const std::string strip = root() + "/images/button.png";
  const std::string panel = root() + "/images/panel.png";
  const auto from_file = skin()->get_animation_data(strip);
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->frame_count(), 3) << "button_anim.dat";
  EXPECT_EQ(skin()->get_animation_data(strip), from_file);
  // The true flag gives frame data without caching it.
  EXPECT_NE(skin()->get_animation_data(root() + "/images/button.png", true), nullptr);

  const auto grid = skin()->get_animation_data(panel, true);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->frame_count(), 4) << "the loaded image's grid";
  // The uncached grid data is a new object each time, and the loaded image is not cached either,
  // as the call count below shows.
  EXPECT_NE(skin()->get_animation_data(panel, true), grid) << "nothing was cached";
  const auto cached = skin()->get_animation_data(panel);
  EXPECT_EQ(skin()->get_animation_data(panel), cached);
  const size_t asked = resources_.calls.size();
  skin()->get_image(panel);
  EXPECT_GT(resources_.calls.size(), asked) << "the image itself was not cached";
  EXPECT_FALSE(skin()->get_animation_data(root() + "/images/none.png"));

  // The maker: the file when there is one, else the given grid.
  EXPECT_EQ(skin()->make_animation_data(strip, {100, 30}, {3, 1})->frame_count(), 3);
  // panel.png has no frame file, so the given 3 by 1 grid is used. 100 / 3 = 33 with the remainder
  // dropped gives frames 33 wide, so the third frame's bounds run from 66 to 99.
  const auto made = skin()->make_animation_data(panel, {100, 30}, {3, 1});
  EXPECT_EQ(made->frame_count(), 3);
  EXPECT_EQ(made->frame_size(), std::make_pair(33, 30));
  EXPECT_EQ(made->frame(2), (AnimationFrame{0, 0, 66, 0, 99, 30}));
}

TEST_F(SkinTest, ParticleSettingsFromTheFileNamedByPsi) {
  // The "psi" value names the file after placeholders are substituted. The stored value keeps the
  // placeholder.
  dir_.write("data/particles/sparkle.psi", testing::psi_bytes(testing::sparkle_info()));
  dir_.write("data/particles/short.psi", "too short");
  StandardManagers::put(false, "root/fx", {{"psi", "particles/%name%.psi"}});
  ParticleSystemInfo info;
  ASSERT_TRUE(skin()->get_particle_info("root/fx", {{"%name%", "sparkle"}}, info));
  EXPECT_EQ(info.emission, 40);
  EXPECT_FLOAT_EQ(info.speed_max, 1.2f);
  EXPECT_FLOAT_EQ(info.color_start.green, 0.9f);
  EXPECT_EQ(StandardManagers::value(false, "root/fx", "psi"), "particles/%name%.psi");

  testing_support::LogCapture log;
  // A node with no "psi" value returns false, leaves info untouched and logs nothing.
  info.emission = 7;
  EXPECT_FALSE(skin()->get_particle_info("root/none", info)) << "no \"psi\" value";
  EXPECT_EQ(info.emission, 7);
  EXPECT_TRUE(log.text().empty()) << "nothing is looked for";
  // A file too short to hold the settings fails and logs its path; a missing file also fails.
  EXPECT_FALSE(skin()->get_particle_info("root/fx", {{"%name%", "short"}}, info));
  EXPECT_NE(log.text().find("particles/short.psi"), std::string::npos);
  EXPECT_FALSE(skin()->get_particle_info("root/fx", {{"%name%", "gone"}}, info));
}

TEST(SkinSettings, PathsAndVariants) {
  const std::pair<const char*, const char*> manifests[] = {
      {"xml/resource.xml", "xml/resource_xx.xml"},
      {"resource", "resource_xx"},
      {"a.b/resource", "a.b/resource_xx"},
  };
  // "_xx" goes before the extension, or at the end when there is none. A dot in a folder name is
  // not taken as an extension.
  for (const auto& [path, variant] : manifests)
    EXPECT_EQ(language_manifest_path(path, "xx"), variant);
  set_data_root("base");
  // A separator is appended only when the root does not already end in "/" or "\".
  EXPECT_EQ(data_root(), "base/");
  set_data_root("base\\");
  EXPECT_EQ(data_root(), "base\\");
  // The data root is global, so it is reset to the value the skin tests use.
  set_data_root("data/");
}

}  // namespace
}  // namespace vorna::tindra
