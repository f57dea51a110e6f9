/*
 * Exercises the process-wide TextureCache. It covers keys made of folder and name with only the
 * last extension cut and case kept, use counts with the entry dropped at the last release, empty
 * names, the missing-texture modes, and a store that meets an entry a nested get made while
 * loading. The fixture gives each test a folder named after it and records every name it gets. On
 * teardown it releases each name until uses reports no entry, so tests never see each other's
 * entries.
 */
#include "vorna/tindra/a3d/TextureCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_loader_fixture.h"
#include "platform/MessageBox.h"
#include "support/vorna/LogCapture.h"

namespace {

using anim_test::FakeLoader;
using vorna::tindra::a3d::TextureCache;

// Every test works in a folder of its own, so the process-wide cache starts empty for it.
class TextureCacheTest : public testing::Test {
 protected:
  // Clears earlier message box requests so a test counts only its own.
  TextureCacheTest() { platform::headless_message_box().clear(); }
  ~TextureCacheTest() override {
    // uses answers -1 once the entry is gone, which ends the loop.
    for (const std::string& name : got_)
      while (TextureCache::uses(name, folder_) > 0) TextureCache::release(name, folder_);
  }
  boost::shared_ptr<Lark::Image> get(const std::string& name, FakeLoader& loader, int mode) {
    got_.push_back(name);
    return TextureCache::get(name, folder_, loader, mode);
  }

  const std::string folder_ =
      std::string("cache/") + testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
  std::vector<std::string> got_;
};

TEST_F(TextureCacheTest, KeysAreFolderAndNameWithoutExtensionCaseIncluded) {
  // Only these paths without extensions exist, so a load succeeds only when the cache asks for the
  // folder plus the cut name.
  FakeLoader loader({folder_ + "Bush", folder_ + "bush", folder_ + "leaf.big"});
  const auto upper = get("Bush.PNG", loader, 0);
  const auto lower = get("bush.png", loader, 0);
  ASSERT_TRUE(upper && lower);
  EXPECT_NE(upper, lower) << "two keys, two loads";
  const auto leaf = get("leaf.big.png", loader, 0);
  EXPECT_TRUE(leaf);
  EXPECT_EQ(loader.asked,
            (std::vector<std::string>{folder_ + "Bush", folder_ + "bush", folder_ + "leaf.big"}));
  EXPECT_EQ(TextureCache::uses("leaf.big.png", folder_), 1);
  EXPECT_EQ(TextureCache::uses("leaf.big.jpg", folder_), 1) << "only the last extension goes";
}

TEST_F(TextureCacheTest, UsesAreCountedAndTheLastReleaseDrops) {
  FakeLoader loader({folder_ + "tree"});
  const auto first = get("tree.png", loader, 0);
  EXPECT_EQ(get("tree.png", loader, 0), first);
  // tree and tree.png share one key.
  EXPECT_EQ(get("tree", loader, 0), first);
  EXPECT_EQ(loader.asked.size(), 1u) << "loaded once while in use";
  TextureCache::release("tree.png", folder_);
  TextureCache::release("tree.png", folder_);
  EXPECT_EQ(TextureCache::uses("tree", folder_), 1) << "three gets, two releases";
  TextureCache::release("tree.png", folder_);
  // -1 means the third release removed the entry.
  EXPECT_EQ(TextureCache::uses("tree", folder_), -1);
  EXPECT_NE(get("tree.png", loader, 0), nullptr);
  EXPECT_EQ(loader.asked.size(), 2u) << "loaded again after the last release";

  TextureCache::release("never.png", folder_);  // changes nothing
  EXPECT_EQ(TextureCache::uses("never", folder_), -1);
}

TEST_F(TextureCacheTest, EmptyNameTouchesNothing) {
  FakeLoader loader;
  EXPECT_EQ(get("", loader, 2), nullptr);
  EXPECT_TRUE(loader.asked.empty());
  EXPECT_EQ(TextureCache::uses("", folder_), -1);
}

TEST_F(TextureCacheTest, MissingTextureModes) {
  struct Case {
    int mode;
    bool logged;
    bool boxed;
    int uses_after_two;  // -1: nothing stored
    size_t loads_after_two;
  };
  // Mode 0 logs every miss and mode 1 shows an Error box for every miss. Mode 2 and any other
  // value, such as -5, store the miss, so the second get asks no loader and counts a second use.
  for (const Case& c : {Case{0, true, false, -1, 2}, Case{1, false, true, -1, 2},
                        Case{2, false, false, 2, 1}, Case{-5, false, false, 2, 1}}) {
    platform::headless_message_box().clear();
    testing_support::LogCapture log;
    FakeLoader loader;
    const std::string name = "tree" + std::to_string(c.mode) + ".png";
    const std::string line = "File :" + folder_ + "tree" + std::to_string(c.mode) + " not found!";
    EXPECT_EQ(get(name, loader, c.mode), nullptr);
    EXPECT_EQ(get(name, loader, c.mode), nullptr);
    EXPECT_EQ(TextureCache::uses(name, folder_), c.uses_after_two) << c.mode;
    EXPECT_EQ(loader.asked.size(), c.loads_after_two) << c.mode;

    const std::string text = log.text();
    if (c.logged) {
      const std::string expected = "[animationA3d] " + line + "\n";
      const size_t at = text.find(expected);
      ASSERT_NE(at, std::string::npos) << text;
      // Searching again past the first match proves that the second get was reported too.
      EXPECT_NE(text.find(expected, at + 1), std::string::npos) << "reported again";
    } else {
      EXPECT_EQ(text.find("not found"), std::string::npos) << c.mode << text;
    }
    const auto boxes = platform::headless_message_box().requests();
    if (c.boxed) {
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[0].caption, "Error");
      EXPECT_EQ(boxes[0].text, line);
      EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::ok);
      EXPECT_EQ(boxes[0].owner, nullptr);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.mode;
    }
  }
}

// A loader that, while it loads, lets another caller get and store the same texture.
class RacingLoader : public vorna::tindra::a3d::AnimationLoaderBase {
 public:
  explicit RacingLoader(const std::string& folder) : folder_(folder) {}
  boost::shared_ptr<Lark::Image> load_texture(const std::string&) override {
    // Only the first load races. The nested get uses its own loader, which stores its image under
    // the same key before this load returns.
    if (!inner_done_) {
      inner_done_ = true;
      FakeLoader other({folder_ + "race"});
      stored = TextureCache::get("race.png", folder_, other, 0);
    }
    return boost::make_shared<Lark::MemoryImage>();
  }
  boost::shared_ptr<Lark::Image> stored;

 private:
  std::string folder_;
  bool inner_done_ = false;
};

TEST_F(TextureCacheTest, AStoreThatFindsTheEntryAddsAUse) {
  RacingLoader loader(folder_);
  // get() is bypassed here, so the name is added by hand for the teardown's releases.
  got_.push_back("race.png");
  const auto image = TextureCache::get("race.png", folder_, loader, 0);
  // The outer store finds the nested entry and hands out that image, not the new one this loader
  // made.
  EXPECT_EQ(image, loader.stored) << "the stored image is handed out";
  EXPECT_EQ(TextureCache::uses("race", folder_), 2) << "both gets are counted";
  TextureCache::release("race.png", folder_);
  EXPECT_EQ(TextureCache::uses("race", folder_), 1) << "one release leaves the other's use";
}

}  // namespace
