// The toolkit's resource manager: a group loaded one resource at a time with its counts, the
// error that ends a load, the player's local copy of a file, and the skin's view of the manager.
#include "vorna/tindra/ResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"

namespace vorna::tindra {
namespace {

// Builds the bytes of a 2x2 PNG filled with one ARGB colour, so a case can tell which file an
// image came from by its first pixel.
std::string png(uint32_t argb) {
  const std::vector<uint32_t> pixels(4, argb);
  return testing_support::PngFileArgb(2, 2, pixels.data());
}

// A data folder in a temporary working folder, so manifest paths start with "data/" as the
// game's do, and a manager over an application that has no window.
class ToolkitResources : public ::testing::Test {
 protected:
  // The working folder is changed in the body, once dir_ exists. The language "xx" makes data/xx/
  // the folder searched for local copies.
  ToolkitResources() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    set_language("xx");
  }
  // Runs before the members are destroyed, so the working folder leaves dir_ before TempDir
  // removes it. The language is reset for later cases.
  ~ToolkitResources() override {
    set_language("");
    std::filesystem::current_path(previous_);
  }

  // A manifest with one group "Main" of the given image files (ids IMAGE_0, IMAGE_1, ...) and
  // an empty group "Empty".
  void manifest(const std::vector<std::string>& files) {
    // ids follow the order of files, so files[0] becomes IMAGE_0.
    std::string text = "<ResourceManifest>\n<Resources id=\"Main\">\n";
    for (size_t i = 0; i < files.size(); ++i)
      text += "<Image path=\"" + files[i] + "\" id=\"IMAGE_" + std::to_string(i) + "\"/>\n";
    text += "</Resources>\n<Resources id=\"Empty\">\n</Resources>\n</ResourceManifest>\n";
    dir_.write("data/resource.xml", text);
    ASSERT_TRUE(manager_.ReadManifest("data/resource.xml")) << manager_.ErrorText();
  }
  uint32_t pixel(const std::string& id) {
    Lark::MemoryImage* image = manager_.ImageIfLoaded(id).GetImage();
    // Gives 0 when the image is not loaded, so no case image uses the colour 0.
    return image == nullptr ? 0 : image->GetBits()[0];
  }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
  Lark::LarkAppBase app_;
  // manager_ is declared after app_, so the application exists when the manager is built with its
  // address.
  ResourceManager manager_{&app_};
};

TEST_F(ToolkitResources, GroupLoadsOneResourceAtATimeAndCountsThem) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back("data/images/" + std::to_string(i) + ".png");
    dir_.write(files.back(), png(0xFF000000u + uint32_t(i)));
  }
  manifest(files);
  // total_count is known as soon as the load starts, before any resource is read.
  manager_.start_group_load("Main");
  EXPECT_EQ(manager_.total_count(), 4);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(manager_.load_next());
    EXPECT_EQ(manager_.loaded_count(), i);
  }
  // load_next returns true once for each resource it loads and false at the end, where the group
  // is recorded as loaded.
  EXPECT_FALSE(manager_.load_next()) << "the end of the group";
  EXPECT_EQ(manager_.loaded_count(), 4);
  EXPECT_EQ(manager_.mLoadedGroups.count("Main"), 1u);
  // The last image holds the last file's colour, which shows that files map to ids in order.
  EXPECT_EQ(pixel("IMAGE_3"), 0xFF000003u);
}

TEST_F(ToolkitResources, EmptyOrAlreadyLoadedGroupIsCompleteAtOnce) {
  dir_.write("data/images/a.png", png(0xFF102030u));
  manifest({"data/images/a.png"});
  // An empty group has nothing to load: the first load_next returns false, and both counts are
  // equal.
  manager_.start_group_load("Empty");
  EXPECT_FALSE(manager_.load_next());
  EXPECT_EQ(manager_.loaded_count(), manager_.total_count());

  ASSERT_TRUE(manager_.LoadGroup("Main"));
  // Starting a load of a group that LoadGroup already loaded leaves nothing to do. It reports the
  // group as complete, with loaded_count equal to its one resource.
  manager_.start_group_load("Main");
  EXPECT_FALSE(manager_.load_next()) << "nothing left to load";
  EXPECT_EQ(manager_.loaded_count(), 1) << "a loaded group counts as complete, not as stuck at 0";
}

TEST_F(ToolkitResources, MissingFileEndsTheLoadWithTheManagersError) {
  dir_.write("data/images/a.png", png(0xFF102030u));
  manifest({"data/images/a.png", "data/images/missing.png"});
  manager_.start_group_load("Main");
  ASSERT_TRUE(manager_.load_next());
  try {
    // The failure comes as a std::runtime_error thrown from load_next, not as a false return.
    manager_.load_next();
    FAIL() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Can't load resourcesFailed to load image: data/images/missing.png");
  }
  // The image loaded before the failure still counts.
  EXPECT_EQ(manager_.loaded_count(), 1);
  EXPECT_EQ(manager_.mLoadedGroups.count("Main"), 0u) << "a failed group is never complete";
}

TEST_F(ToolkitResources, LocalCopyOfAFileIsPreferred) {
  dir_.write("data/images/a.png", png(0xFF0000FFu));
  // The copy under data/xx/ has a different colour, so the pixel shows which file was read.
  dir_.write("data/xx/images/a.png", png(0xFFFF0000u));
  dir_.write("data/images/b.png", png(0xFF00FF00u));
  manifest({"data/images/a.png", "data/images/b.png"});
  ASSERT_TRUE(manager_.LoadGroup("Main")) << manager_.ErrorText();
  EXPECT_EQ(pixel("IMAGE_0"), 0xFFFF0000u) << "the local copy";
  EXPECT_EQ(pixel("IMAGE_1"), 0xFF00FF00u) << "no local copy: the file itself";
}

TEST(PatternMatches, NameWithoutExtensionFindsAnyExtension) {
  testing_support::TempDir dir;
  dir.write("sounds/click.ogg", "x");
  dir.write("sounds.v2/beep", "x");
  struct Case {
    std::string path;
    bool found;
  };
  // A name without an extension matches a file with any extension. A name with an extension must
  // match that extension exactly.
  const Case cases[] = {
      {dir.file("sounds/click"), true},
      {dir.file("sounds/click.ogg"), true},
      {dir.file("sounds/click.wav"), false},
      {dir.file("sounds/other"), false},
      // The dot of the folder is no extension of the name.
      {dir.file("sounds.v2/beep"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_matches(c.path), c.found) << c.path;
}

TEST_F(ToolkitResources, SkinSeesTheManagersResources) {
  dir_.write("data/images/a.png", png(0xFF102030u));
  dir_.write("data/loose.png", png(0xFF405060u));
  manifest({"data/images/a.png"});
  SkinResourceAdapter adapter(&manager_, &app_);
  // With false, GetImage only looks for an image that is already loaded; with true, it loads it.
  EXPECT_EQ(adapter.GetImage("IMAGE_0", false), nullptr) << "not loaded yet";
  Lark::Image* image = adapter.GetImage("IMAGE_0", true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(adapter.GetImage("IMAGE_0", false), image) << "the manager keeps it";
  EXPECT_EQ(adapter.GetImage("UNKNOWN", true), nullptr);
  EXPECT_EQ(adapter.GetFont("UNKNOWN", true), nullptr);

  // LoadImageFile reads a file outside the manifest directly and returns null for a missing file.
  const boost::shared_ptr<Lark::Image> loose = adapter.LoadImageFile("data/loose.png");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetWidth(), 2);
  EXPECT_EQ(adapter.LoadImageFile("data/none.png"), nullptr);

  EXPECT_FALSE(adapter.ReadManifest("data/none.xml"));
  EXPECT_FALSE(adapter.ErrorText().empty());
  EXPECT_TRUE(adapter.LoadGroup("Main"));
  // Unloading the group also drops its images from the manager.
  adapter.UnloadGroup("Main");
  EXPECT_EQ(adapter.GetImage("IMAGE_0", false), nullptr) << "unloaded with its group";
}

}  // namespace
}  // namespace vorna::tindra
