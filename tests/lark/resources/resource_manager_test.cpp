/*
 * Checks how ResourceManager reads a manifest into records for each kind of resource, loads and
 * releases groups of images, sounds and fonts, and reports errors. Each test writes files into a
 * temporary directory and reads a manifest through the fixture's Read helper. It then calls
 * LoadGroup, the on-demand getters or the incremental loader, and inspects the records, the loaded
 * objects and the calls FakeSounds recorded. Tests build a fresh manager whenever they need one,
 * because read errors, records and loaded groups persist in a manager. The last tests load one
 * folder both from disk and from a pak archive and compare the results, and check surface, purge
 * and palette flags through an app that records KeepInSurface calls.
 */
#include "lark/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/data/PakInterface.h"
#include "lark/data/PakWriter.h"
#include "lark/data/pak_fixture.h"
#include "lark/fonts/ImageFont.h"
#include "lark/fonts/SysFont.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/sound/SoundManager.h"
#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"

namespace {

using Lark::ResourceManager;
using Lark::ResourceManagerException;

// Records what the manager asks of the sounds; names containing "bad" fail to load.
class FakeSounds : public Lark::SoundManager {
 public:
  bool IsReady() override { return true; }
  // Always answers -1, so every sound id these tests see comes from the FreeSoundId and
  // LoadSoundInto pair that the resource manager calls.
  int LoadSound(const std::string&) override { return -1; }
  // A name containing "bad" fails without touching names, which produces the "Failed to load
  // sound" cases; any other name is stored under id, replacing one already there.
  bool LoadSoundInto(int id, const std::string& name) override {
    if (name.find("bad") != std::string::npos) return false;
    names[id] = name;
    return true;
  }
  // Erasing the name makes the id available to FreeSoundId again. The id is also appended to
  // unloaded, so tests can check which ids were released and in what order.
  void UnloadSound(int id) override {
    names.erase(id);
    unloaded.push_back(id);
  }
  float SoundLength(int) override { return 0; }
  void SetVolume(double) override {}
  // Only ids the manager actually sets get a key, so a sound entry without a volume attribute
  // leaves none; GroupLoadsCountAndRelease relies on this when it expects just {0, 0.5}.
  bool SetInstanceVolume(int id, double volume) override {
    volumes[id] = volume;
    return true;
  }
  bool SetInstancePan(int id, int pan) override {
    pans[id] = pan;
    return true;
  }
  Lark::SoundInstance* CreateInstance(int) override { return nullptr; }
  void UnloadAllSounds() override {}
  void ReleaseInstances() override {}
  double GetMasterVolume() override { return 1; }
  void SetMasterVolume(double) override {}
  void Update() override {}
  void Service() override {}
  void SetOwnerWindow(const void*, bool) override {}
  void StopAllSounds() override {}
  // Scans upward for the lowest id with no name, so with 0 and 1 taken it answers 2. It answers -1
  // once every id below limit is named, and at once when limit is 0.
  int FreeSoundId() override {
    for (int id = 0; id < limit; ++id)
      if (names.count(id) == 0) return id;
    return -1;
  }
  int SoundCount() override { return int(names.size()); }
  void GetChannelCounts(int& total, int& free, int& playing) override {
    total = free = playing = 0;
  }
  // std::map::operator[] inserts an empty name for an id not yet present, so asking about an
  // unknown id adds a key that SoundCount and FreeSoundId then count.
  const std::string& SoundFileName(int id) override { return names[id]; }

  // Exclusive upper bound for FreeSoundId; SoundFailures sets it to 0 to run out of ids.
  int limit = 512;
  std::map<int, std::string> names;
  std::map<int, double> volumes;
  std::map<int, int> pans;
  // Never cleared, so it accumulates across every load and unload within one test.
  std::vector<int> unloaded;
};

// Every pixel gets the same ARGB value, e.g. Png(6, 4, 0xFFFF0000) encodes 24 opaque red pixels.
// The sizes are multiplied as size_t before the vector is sized.
std::string Png(int width, int height, uint32_t argb) {
  const std::vector<uint32_t> pixels(size_t(width) * size_t(height), argb);
  return testing_support::PngFileArgb(width, height, pixels.data());
}

class ResourceManagerTest : public ::testing::Test {
 protected:
  // Default member initializers run before this body, so manager already holds &app by the time
  // the sound manager pointer is set on that same app.
  ResourceManagerTest() { app.mSoundManager = &sounds; }

  // Writes the manifest and reads it.
  bool Read(const std::string& body, const std::string& name = "resource.xml") {
    // The written path is kept in manifest so tests can build the " in File '...'" part of the
    // expected errors.
    manifest = dir.write(name, body);
    return manager->ReadManifest(manifest);
  }
  std::string Wrap(const std::string& groups) {
    return "<ResourceManifest>\n" + groups + "\n</ResourceManifest>\n";
  }
  std::string Path(const std::string& name) { return dir.file(name); }
  // at throws std::out_of_range for an unknown id, which fails the test. The static_cast treats
  // every image map entry as an ImageRes.
  ResourceManager::ImageRes* ImageRecord(const std::string& id) {
    return static_cast<ResourceManager::ImageRes*>(manager->mImageMap.at(id));
  }

  // Members are built in declaration order, so app exists before manager's initializer takes its
  // address. They are destroyed in reverse, so manager goes before app and sounds.
  testing_support::TempDir dir;
  FakeSounds sounds;
  Lark::LarkAppBase app;
  std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>(&app);
  std::string manifest;
};

TEST_F(ResourceManagerTest, ManifestErrorsCarryLineAndFile) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;  // "@" stands for the manifest's path
  } cases[] = {
      {"not a manifest", "<Other>\n<Resources id=\"g\"/></Other>",
       "Expecting ResourceManifest tag on Line 1 in File '@'"},
      {"unknown section",
       "<ResourceManifest>\n<Resources id=\"g\"/>\n<Stuff/>\n</ResourceManifest>",
       "Invalid Section 'Stuff' on Line 3 in File '@'"},
      {"unknown entry", Wrap("<Resources id=\"g\">\n  <Music path=\"a.ogg\"/>\n</Resources>"),
       "Invalid Section 'Music' on Line 3 in File '@'"},
      {"text between groups", Wrap("words"), "Element Not Expected 'words' on Line 3 in File '@'"},
      {"text in a group", Wrap("<Resources id=\"g\">\n  hello\n</Resources>"),
       "Element Not Expected 'hello' on Line 4 in File '@'"},
      {"group without id", Wrap("<Resources>\n</Resources>"),
       "No id specified. on Line 2 in File '@'"},
      {"empty group id", Wrap("<Resources id=\"\"/>"), "No id specified. on Line 2 in File '@'"},
      {"entry with a child", Wrap("<Resources id=\"g\">\n<Image path=\"a.png\"><x/></Image>"),
       "Unexpected element found. on Line 3 in File '@'"},
      {"file ends inside a group",
       "<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"a.png\"/>\n",
       "Unexpected element found. on Line 4 in File '@'"},
      {"entry without path", Wrap("<Resources id=\"g\">\n<Image id=\"a\"/>\n</Resources>"),
       "No path specified. on Line 3 in File '@'"},
      {"entry with empty path", Wrap("<Resources id=\"g\">\n<Sound path=\"\"/>\n</Resources>"),
       "No path specified. on Line 3 in File '@'"},
      {"same id twice",
       Wrap("<Resources id=\"g\">\n<Image path=\"x/a.png\"/>\n<Image path=\"y/a.tga\"/>"),
       "Resource already defined. on Line 4 in File '@'"},
      {"bad animation", Wrap("<Resources id=\"g\">\n<Image path=\"a.png\" anim=\"bounce\"/>"),
       "Invalid animation type. on Line 3 in File '@'"},
      {"system font without size", Wrap("<Resources id=\"g\">\n<Font path=\"!sys:Serif\"/>"),
       "SysFont needs point size on Line 3 in File '@'"},
      {"system font of size 0",
       Wrap("<Resources id=\"g\">\n<Font path=\"!sys:Serif\" size=\"0\"/>"),
       "SysFont needs point size on Line 3 in File '@'"},
      {"no rows", Wrap("<Resources id=\"g\">\n<Image path=\"a.png\" rows=\"0\"/>"),
       "Invalid rows or cols. on Line 3 in File '@'"},
      {"negative cols", Wrap("<Resources id=\"g\">\n<Image path=\"a.png\" cols=\"-2\"/>"),
       "Invalid rows or cols. on Line 3 in File '@'"},
      {"more rows than an image has pixels",
       Wrap("<Resources id=\"g\">\n<Image path=\"a.png\" rows=\"2000000000\" anim=\"pingpong\"/>"),
       "Invalid rows or cols. on Line 3 in File '@'"},
  };
  for (const Case& c : cases) {
    // A fresh manager per case keeps the error text and records of the previous case from leaking
    // in.
    manager = std::make_unique<ResourceManager>(&app);
    EXPECT_FALSE(Read(c.body)) << c.name;
    std::string want = c.error;
    // Each expected message holds exactly one '@', so one replace is enough.
    want.replace(want.find('@'), 1, manifest);
    EXPECT_EQ(manager->ErrorText(), want) << c.name;
    EXPECT_TRUE(manager->HadError()) << c.name;
    // The parser is released on every failure path, not only when reading ends normally.
    EXPECT_EQ(manager->mXMLParser, nullptr) << c.name;
  }
}

TEST_F(ResourceManagerTest, MissingFileAndBrokenXml) {
  EXPECT_FALSE(manager->ReadManifest(Path("none.xml")));
  // A missing file reports the path alone, without the line and file suffix.
  EXPECT_EQ(manager->ErrorText(), "Resource file not found: " + Path("none.xml"));

  manager = std::make_unique<ResourceManager>(&app);
  EXPECT_FALSE(Read(Wrap("<Resources id=\"g\">\n<Image path=\"a.png\"/>\n</Resources =>")));
  EXPECT_NE(manager->ErrorText().find(" on Line 4 in File '" + manifest + "'"), std::string::npos)
      << manager->ErrorText();
  // Records read before the error stay.
  EXPECT_EQ(manager->GetNumResources("g"), 1);
}

// A wrong root records the error, yet reading still continues into the following group, so that
// group's image is counted.
TEST_F(ResourceManagerTest, ReadingGoesOnAfterAWrongRootAndStopsAtTheFirstBadEntry) {
  EXPECT_FALSE(Read("<Other/>\n<Resources id=\"g\"><Image path=\"a.png\"/></Resources>"));
  EXPECT_EQ(manager->GetNumResources("g"), 1);

  // A duplicate id stops reading at the second "a.png", so "b.png" never gets a record and the
  // group holds one.
  manager = std::make_unique<ResourceManager>(&app);
  EXPECT_FALSE(
      Read(Wrap("<Resources id=\"g\"><Image path=\"a.png\"/><Image path=\"a.png\"/>"
                "<Image path=\"b.png\"/></Resources>")));
  EXPECT_EQ(manager->GetNumResources("g"), 1);
  EXPECT_EQ(manager->mImageMap.count("b"), 0u);
}

TEST_F(ResourceManagerTest, RecordsTakeDefaultsIdsAndAttributes) {
  // The defaults lose their trailing separator and paths are joined with "/", so "images\" and
  // "a.png" give "images/a.png", and the prefix "IMG_/" yields ids such as "IMG_a". An entry
  // without an id takes its file name without extension, e.g. "fonts/title.txt" becomes
  // "IMG_title".
  ASSERT_TRUE(Read(Wrap(R"(<!-- the first group -->
<Resources id="one">
  <SetDefaults path="images\" idprefix="IMG_/"/>
  <Image path="a.png"/>
  <Image id="B" path="sub/b.tga" nopal a4r4g4b4 minsubdivide alphaimage="b_a.png"
         alphagrid="grid.png" alphacolor="FF8000" variant="big" rows="2" cols="3"
         anim="LOOP" framedelay="5" begindelay="9" enddelay="0"/>
  <Image path="!program"/>
  <Image path="!blank" id="blank"/>
  <Sound path="click.ogg" volume="0.25" pan="-300"/>
  <Sound path="quiet.wav"/>
  <Font path="!sys:DejaVu Sans" size="12" bold underline shadow />
  <Font path="fonts/title.txt" image="strip.png" tags="a, b"/>
</Resources>
<Resources id="two">
  <SetDefaults path="" idprefix=""/>
  <Image path="c.png" anim="pingpong" perframedelay="1,2,3" framemap="0,2"/>
  <Sound id="a" path="a.ogg"/>
</Resources>)")));
  EXPECT_EQ(manager->ErrorText(), "");

  // An entry without optional attributes keeps these defaults: palettized, one row, no animation,
  // frame delay 1 and alpha colour 0xFFFFFF.
  const auto* a = ImageRecord("IMG_a");
  EXPECT_EQ(a->mPath, "images/a.png");
  EXPECT_EQ(a->mResGroup, "one");
  EXPECT_TRUE(a->mPalletize);
  EXPECT_EQ(a->mRows, 1);
  EXPECT_EQ(a->mAnimInfo.mKind, Lark::AnimInfo::kNone);
  EXPECT_EQ(a->mAnimInfo.mFrameDelay, 1);
  EXPECT_EQ(a->mAlphaColor, 0xFFFFFFu);

  const auto* b = ImageRecord("IMG_B");
  EXPECT_EQ(b->mPath, "images/sub/b.tga");
  EXPECT_FALSE(b->mPalletize);
  EXPECT_TRUE(b->mA4R4G4B4);
  EXPECT_FALSE(b->mA8R8G8B8);
  EXPECT_TRUE(b->mMinimizeSubdivisions);
  // alphaimage and alphagrid receive the default path just as the main path does.
  EXPECT_EQ(b->mAlphaImage, "images/b_a.png");
  EXPECT_EQ(b->mAlphaGridImage, "images/grid.png");
  EXPECT_EQ(b->mAlphaColor, 0xFF8000u);
  EXPECT_EQ(b->mVariant, "big");
  EXPECT_EQ(b->mRows, 2);
  EXPECT_EQ(b->mCols, 3);
  EXPECT_EQ(b->mAnimInfo.mKind, Lark::AnimInfo::kLoop);
  EXPECT_EQ(b->mAnimInfo.mFrameCount, 3);
  // With rows 2 and cols 3 the record expects 3 frames. The begin delay 9 lands on the first frame
  // and the frame delay 5 on the others; the end delay 0 adds nothing to the last.
  EXPECT_EQ(b->mAnimInfo.mPerFrameDelay, (std::vector<int>{9, 5, 5}));
  // The raw attributes are also kept as wide strings beside the parsed fields.
  EXPECT_EQ(b->mXMLAttributes.at(L"variant"), L"big");

  // The id prefix applies to "!program" while its path stays bare. "!blank" also keeps its bare
  // path but is not marked as coming from the program.
  EXPECT_TRUE(ImageRecord("IMG_!program")->mFromProgram);
  EXPECT_EQ(ImageRecord("IMG_!program")->mPath, "!program");
  EXPECT_FALSE(ImageRecord("IMG_blank")->mFromProgram);
  EXPECT_EQ(ImageRecord("IMG_blank")->mPath, "!blank");

  // Sound ids take the "IMG_" prefix too, since SetDefaults applies to every kind. mSoundId stays
  // -1 until the sound is loaded.
  const auto* click = static_cast<ResourceManager::SoundRes*>(manager->mSoundMap.at("IMG_click"));
  EXPECT_EQ(click->mVolume, 0.25);
  EXPECT_EQ(click->mPanning, -300);
  EXPECT_EQ(click->mSoundId, -1);
  const auto* quiet = static_cast<ResourceManager::SoundRes*>(manager->mSoundMap.at("IMG_quiet"));
  // Without attributes, volume reads -1 and pan 0.
  EXPECT_EQ(quiet->mVolume, -1.0);
  EXPECT_EQ(quiet->mPanning, 0);

  const auto* sys =
      static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("IMG_!sys:DejaVu Sans"));
  EXPECT_TRUE(sys->mSysFont);
  // "!sys:" is stripped from mPath, which leaves the face name, while the font's id keeps the
  // whole path.
  EXPECT_EQ(sys->mPath, "DejaVu Sans");
  EXPECT_EQ(sys->mSize, 12);
  EXPECT_TRUE(sys->mBold && sys->mUnderline && sys->mShadow && !sys->mItalic);
  const auto* title = static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("IMG_title"));
  EXPECT_EQ(title->mImagePath, "strip.png");  // without the default path
  EXPECT_EQ(title->mTags, "a, b");

  // Defaults carry into later groups; an empty path gives "/".
  const auto* c = ImageRecord("c");
  EXPECT_EQ(c->mPath, "/c.png");
  EXPECT_EQ(c->mAnimInfo.mKind, Lark::AnimInfo::kPingPong);
  EXPECT_EQ(c->mAnimInfo.mFrameMap, (std::vector<int>{0, 2}));
  EXPECT_EQ(manager->mSoundMap.count("a"), 1u);  // the same id in another kind

  // Group "one" has 8 entries and its count leaves out the program image, but 8 + 2 = 10 shows
  // that the count over all groups includes it.
  EXPECT_EQ(manager->GetNumResources("one"), 7);  // the program's image is not counted
  EXPECT_EQ(manager->GetNumResources("two"), 2);
  EXPECT_EQ(manager->GetNumResources(""), 10);  // every record
}

// An empty text yields a single 0, a non-numeric piece reads as 0, a trailing comma adds a 0 and a
// leading space is accepted.
TEST(ReadIntVector, CommaSeparatedIntegers) {
  struct Case {
    const wchar_t* text;
    std::vector<int> want;
  } cases[] = {
      {L"1,2,3", {1, 2, 3}},
      {L"", {0}},
      {L"7", {7}},
      {L" 4,x,-5,", {4, 0, -5, 0}},
  };
  // Starting from {99} shows that each call replaces the contents instead of appending to them.
  std::vector<int> values{99};
  for (const Case& c : cases) {
    Lark::ReadIntVector(values, c.text);
    EXPECT_EQ(values, c.want);
  }
}

// ---- Loading

class LoadTest : public ResourceManagerTest {
 protected:
  // red, blue and alpha are 6×4, cell is 2×2 and small is 3×3. A 3×2 grid of cell fits a 6×4 image
  // exactly, while small matches none of these sizes.
  LoadTest() {
    dir.write("img/red.png", Png(6, 4, 0xFFFF0000));
    dir.write("img/blue.png", Png(6, 4, 0xFF0000FF));
    dir.write("img/alpha.png", Png(6, 4, 0xFF000040));
    dir.write("img/cell.png", Png(2, 2, 0xFF000080));
    dir.write("img/small.png", Png(3, 3, 0xFF000080));
  }
  // Entries land in group "g", whose default path is the image folder. Group "h" holds only
  // blue.png and gives a second group to load or leave alone.
  std::string Manifest(const std::string& entries) {
    return Wrap("<Resources id=\"g\">\n<SetDefaults path=\"" + dir.file("img") + "\"/>\n" +
                entries +
                "\n</Resources>\n<Resources id=\"h\">\n<Image path=\"blue.png\"/>\n</Resources>");
  }
};

TEST_F(LoadTest, GroupLoadsCountAndRelease) {
  ASSERT_TRUE(Read(Manifest(R"(<Image path="red.png" rows="2" cols="3" anim="once" a8r8g8b8 />
<Sound path="one.ogg" volume="0.5" pan="20"/>
<Sound path="two.ogg"/>
<Font path="!sys:DejaVu Sans" size="10"/>)")));
  // The id of an entry without one is the path's file name, here the whole "!sys:" path.
  ASSERT_TRUE(manager->LoadGroup("g")) << manager->ErrorText();
  Lark::MemoryImage* red = manager->ImageOrThrow("red").GetImage();
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetWidth(), 6);
  EXPECT_EQ(red->mNumRows, 2);
  EXPECT_EQ(red->mNumCols, 3);
  ASSERT_NE(red->mAnimInfo, nullptr);
  EXPECT_EQ(red->mAnimInfo->mKind, Lark::AnimInfo::kOnce);
  EXPECT_NE(red->mTextureFlags & 8, 0u);
  // (5, 3) is the bottom-right pixel of the 6×4 image, so the whole image was decoded.
  EXPECT_EQ(uint32_t(red->get_pixel(5, 3).ToInt()), 0xFFFF0000u);

  // Sounds take ids from 0 with their volume and pan.
  EXPECT_EQ(manager->SoundOrThrow("one"), 0);
  EXPECT_EQ(manager->SoundOrThrow("two"), 1);
  // Only "one.ogg" has volume and pan attributes, so only id 0 receives those calls.
  EXPECT_EQ(sounds.volumes, (std::map<int, double>{{0, 0.5}}));
  EXPECT_EQ(sounds.pans, (std::map<int, int>{{0, 20}}));
  // The stored name is the default path joined with "/" to the entry's path.
  EXPECT_EQ(sounds.names[0], dir.file("img") + "/one.ogg");

  Lark::Font* font = manager->FontOrThrow("!sys:DejaVu Sans");
  ASSERT_NE(dynamic_cast<Lark::SysFont*>(font), nullptr);
  EXPECT_GT(font->TextWidth(L"Petals"), 0);

  // A second load only counts; two unloads release.
  EXPECT_TRUE(manager->LoadGroup("g"));
  manager->UnloadGroup("g");
  // After two loads, the first unload only lowers the count, so the image remains.
  EXPECT_NE(manager->ImageIfLoaded("red").GetImage(), nullptr);
  manager->UnloadGroup("g");
  EXPECT_EQ(manager->ImageIfLoaded("red").GetImage(), nullptr);
  EXPECT_EQ(manager->FontIfLoaded("!sys:DejaVu Sans"), nullptr);
  // Sounds are released in id order, and their names are erased.
  EXPECT_EQ(sounds.unloaded, (std::vector<int>{0, 1}));
  EXPECT_TRUE(sounds.names.empty());
  // The group leaves mLoadedGroups only once its count drops to zero.
  EXPECT_EQ(manager->mLoadedGroups.count("g"), 0u);
  // The records stay and load again.
  EXPECT_TRUE(manager->LoadGroup("g"));
  EXPECT_NE(manager->ImageIfLoaded("red").GetImage(), nullptr);
  EXPECT_EQ(manager->ImageIfLoaded("blue").GetImage(), nullptr);  // another group
}

TEST_F(LoadTest, IncrementalLoadingWalksTheGroup) {
  ASSERT_TRUE(Read(Manifest(R"(<Image path="red.png"/>
<Image path="!program" id="prog"/>
<Sound path="one.ogg"/>)")));
  // GetImage loads a single record on demand, even before its group is begun.
  EXPECT_NE(manager->GetImage("red").GetImage(), nullptr);  // on demand, before the group
  manager->BeginGroupLoad("g");
  // LoadNextEntry answers true after loading something. The image already loaded is skipped, and
  // the "!program" entry has nothing to load.
  EXPECT_TRUE(manager->LoadNextEntry());   // the sound; the loaded image is passed over
  EXPECT_FALSE(manager->LoadNextEntry());  // the end
  EXPECT_FALSE(manager->HadError());
  // The incremental path leaves marking the group as loaded to the caller.
  manager->SetGroupLoaded("g");
  EXPECT_EQ(manager->SoundOrThrow("one"), 0);
}

// The image load fails first and stops the group, so the bad sound is never reached.
TEST_F(LoadTest, FirstErrorWinsAndThrowingLookupsCarryIt) {
  ASSERT_TRUE(Read(Manifest(R"(<Image path="missing.png"/>
<Sound path="bad.ogg"/>
<Image path="!program" id="prog"/>)")));
  EXPECT_FALSE(manager->LoadGroup("g"));
  const std::string first = "Failed to load image: " + dir.file("img") + "/missing.png";
  EXPECT_EQ(manager->ErrorText(), first);
  EXPECT_EQ(manager->mLoadedGroups.count("g"), 0u);
  // The load stopped at the image: the sound was never tried.
  EXPECT_TRUE(sounds.names.empty());

  // While an error is pending, throwing lookups carry the stored error text rather than naming the
  // id.
  try {
    manager->SoundOrThrow("nothing");
    FAIL() << "no exception";
  } catch (const ResourceManagerException& e) {
    EXPECT_EQ(std::string(e.what()), first);
  }
  // A program image is never loaded from a file by the group, so the lookup throws and GetImage
  // returns null.
  EXPECT_THROW(manager->ImageOrThrow("prog"), ResourceManagerException);
  EXPECT_EQ(manager->GetImage("prog").GetImage(), nullptr);
  EXPECT_THROW(manager->FontOrThrow("x"), ResourceManagerException);

  // A new load resets the error; lookups of never-loaded ids name the id.
  EXPECT_TRUE(manager->LoadGroup("h"));
  try {
    manager->ImageOrThrow("nothing");
    FAIL() << "no exception";
  } catch (const ResourceManagerException& e) {
    EXPECT_EQ(std::string(e.what()), "Image resource not found: nothing");
  }
}

// FakeSounds refuses bad.ogg by name.
TEST_F(LoadTest, SoundFailures) {
  ASSERT_TRUE(Read(Manifest(R"(<Sound path="bad.ogg"/>)")));
  EXPECT_FALSE(manager->LoadGroup("g"));
  EXPECT_EQ(manager->ErrorText(), "Failed to load sound: " + dir.file("img") + "/bad.ogg");
  // With no free id the manager fails before calling LoadSoundInto. The group was never marked
  // loaded, so this second LoadGroup tries the entries again.
  sounds.limit = 0;
  EXPECT_FALSE(manager->LoadGroup("g"));
  EXPECT_EQ(manager->ErrorText(), "Out of free sound ids");
}

TEST_F(LoadTest, AlphaImageAndGridGiveTheAlphaChannel) {
  ASSERT_TRUE(Read(Manifest(R"(<Image path="red.png" alphaimage="alpha.png"/>
<Image id="grid" path="blue.png" alphagrid="cell.png" rows="2" cols="3"/>)")));
  ASSERT_TRUE(manager->LoadGroup("g")) << manager->ErrorText();
  Lark::MemoryImage* red = manager->ImageOrThrow("red").GetImage();
  // The alpha image's low byte 0x40 becomes red's alpha, turning 0xFFFF0000 into 0x40FF0000. That
  // partial alpha also sets mHasTranslucency.
  EXPECT_EQ(uint32_t(red->get_pixel(2, 2).ToInt()), 0x40FF0000u);
  EXPECT_TRUE(red->mHasTranslucency);
  Lark::MemoryImage* blue = manager->ImageOrThrow("grid").GetImage();
  // rows 2 and cols 3 split the 6×4 image into 2×2 cells, the size of cell.png. cell.png is
  // applied to each cell, so all 24 pixels get alpha 0x80 from its low byte.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(uint32_t(blue->get_pixel(x, y).ToInt()), 0x800000FFu);
}

// small.png is 3×3 against 6×4. As a grid it must match one 2×2 cell. With rows 1 and cols 3 a
// cell is 2×4, so the 2×2 cell.png mismatches too.
TEST_F(LoadTest, AlphaMismatchesFailAndLeaveTheRecordUnloaded) {
  struct Case {
    const char* entry;
    const char* error;
  } cases[] = {
      {R"(<Image path="red.png" alphaimage="small.png"/>)",
       "AlphaImage size mismatch between @/red.png and @/small.png"},
      {R"(<Image path="red.png" alphagrid="small.png" rows="2" cols="3"/>)",
       "GridAlphaImage size mismatch between @/red.png and @/small.png"},
      {R"(<Image path="red.png" alphagrid="cell.png" rows="1" cols="3"/>)",
       "GridAlphaImage size mismatch between @/red.png and @/cell.png"},
      {R"(<Image path="red.png" alphaimage="none.png"/>)", "Failed to load image: @/none.png"},
  };
  for (const Case& c : cases) {
    Lark::LarkAppBase caseApp;  // a fresh shared-image table
    manager = std::make_unique<ResourceManager>(&caseApp);
    ASSERT_TRUE(Read(Manifest(c.entry))) << c.entry;
    EXPECT_FALSE(manager->LoadGroup("g")) << c.entry;
    std::string want = c.error;
    // '@' stands for the image folder, and a message may hold two of them.
    for (size_t at; (at = want.find('@')) != std::string::npos;)
      want.replace(at, 1, dir.file("img"));
    EXPECT_EQ(manager->ErrorText(), want);
    // A failed alpha step leaves the record without an image, rather than with one lacking its
    // alpha.
    EXPECT_EQ(manager->ImageIfLoaded("red").GetImage(), nullptr) << c.entry;
    // The manager holds a pointer to caseApp, so it is destroyed before caseApp leaves scope at
    // the end of the iteration.
    manager.reset();
  }
}

TEST_F(LoadTest, FontsBySystemFaceReferenceAndStripImage) {
  dir.write("img/glyphs.png", Png(40, 10, 0xFFFFFFFF));
  dir.write("img/glyphs.txt", "4 8 a 4 b 4 c 4");
  // A 2000-character tag followed by a comma and whitespace checks that a long tag survives whole
  // and that space, tab, CR and LF around a tag do not become part of it.
  std::string tags(2000, 'x');
  tags += ", \t\r\nbold";
  ASSERT_TRUE(Read(Manifest(R"(<Font id="sys" path="!sys:DejaVu Sans" size="14" italic />
<Font id="copy" path="!ref:sys"/>
<Font id="nothing" path="!ref:missing"/>)")));
  // Group "h" loads only blue.png, so the fonts of "g" below are loaded on demand by GetFont.
  ASSERT_TRUE(manager->LoadGroup("h"));
  EXPECT_NE(manager->GetFont("sys"), nullptr);
  Lark::Font* copy = manager->GetFont("copy");
  ASSERT_NE(copy, nullptr);
  // "!ref:" builds a separate font object that measures text the same as the font it names.
  EXPECT_NE(copy, manager->FontIfLoaded("sys"));
  EXPECT_EQ(copy->TextWidth(L"abc"), manager->FontIfLoaded("sys")->TextWidth(L"abc"));
  EXPECT_EQ(manager->GetFont("nothing"), nullptr);
  // An unresolved reference gives null and records the referenced id in the error.
  EXPECT_EQ(manager->ErrorText(), "Ref font not found: missing");

  manager = std::make_unique<ResourceManager>(&app);
  // The strip image path is written in full, since font image paths do not receive the default
  // path.
  ASSERT_TRUE(Read(Manifest("<Font id=\"strip\" path=\"glyphs.txt\" image=\"" +
                            dir.file("img/glyphs.png") + "\" tags=\"" + tags + "\"/>")));
  Lark::Font* strip = manager->GetFont("strip");
  ASSERT_NE(strip, nullptr) << manager->ErrorText();
  auto* image = dynamic_cast<Lark::ImageFont*>(strip);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->HasTag(std::string(2000, 'x')));
  EXPECT_TRUE(image->HasTag("bold"));
  EXPECT_NE(static_cast<ResourceManager::FontRes*>(manager->mFontMap.at("strip"))->mImage, nullptr);

  manager = std::make_unique<ResourceManager>(&app);
  ASSERT_TRUE(Read(Manifest(R"(<Font path="nofile.txt"/>
<Font id="noimage" path="glyphs.txt" image="none.png"/>)")));
  // The font id again defaults to the file name, "nofile", and the failing load reports the full
  // path. "noimage" is never requested, so its missing image raises nothing.
  EXPECT_EQ(manager->GetFont("nofile"), nullptr);
  EXPECT_EQ(manager->ErrorText(), "Failed to load font: " + dir.file("img") + "/nofile.txt");
}

// UnloadGroup releases images loaded on demand even when the group itself was never loaded.
TEST_F(LoadTest, UnloadOfANeverBegunGroupReleasesWhatWasLoadedOnDemand) {
  ASSERT_TRUE(Read(Manifest(R"(<Image path="red.png"/>)")));
  EXPECT_NE(manager->GetImage("red").GetImage(), nullptr);
  manager->UnloadGroup("g");
  EXPECT_EQ(manager->ImageIfLoaded("red").GetImage(), nullptr);
}

// ---- One fixture folder from the disk and from the archive

struct Loaded {
  // Everything LoadFixture observed. The defaulted == lets the disk run and the archive run be
  // compared in one check.
  std::vector<uint32_t> pixels;
  int sound = -1;
  std::string error;
  bool operator==(const Loaded&) const = default;
};

// The manifest path is relative, so the current folder decides whether files come from disk or
// from an added archive. Pixels of the three images are appended row by row in the order BALL,
// LINKED, GLOW.
Loaded LoadFixture(Lark::LarkAppBase& app) {
  ResourceManager manager(&app);
  Loaded loaded;
  // On a read or load failure only the error text is returned, so a comparison shows it instead of
  // dereferencing a missing image.
  if (!manager.ReadManifest("xml/resource.xml") || !manager.LoadGroup("main")) {
    loaded.error = manager.ErrorText();
    return loaded;
  }
  for (const char* id : {"IMAGE_BALL", "IMAGE_LINKED", "IMAGE_GLOW"}) {
    Lark::MemoryImage* image = manager.ImageOrThrow(id).GetImage();
    for (int y = 0; y < image->GetHeight(); ++y)
      for (int x = 0; x < image->GetWidth(); ++x)
        loaded.pixels.push_back(uint32_t(image->get_pixel(x, y).ToInt()));
  }
  loaded.sound = manager.SoundOrThrow("SOUND_CLICK");
  return loaded;
}

TEST(ResourceFixture, LoadsTheSameFromDiskAndFromTheArchive) {
  testing_support::TempDir data;
  data.write("xml/resource.xml", R"(<?xml version="1.0"?>
<ResourceManifest>
  <Resources id="main">
    <SetDefaults path="images" idprefix="IMAGE_"/>
    <Image id="BALL" path="ball.png"/>
    <Image id="LINKED" path="icons/linked.png" nopal />
    <Image id="GLOW" path="glow.gif" alphacolor="00FF00"/>
    <SetDefaults path="sounds" idprefix="SOUND_"/>
    <Sound id="CLICK" path="click.ogg" volume="0.5"/>
  </Resources>
</ResourceManifest>
)");
  std::vector<uint32_t> ball(16);
  // ball[i] = 0xFF000000 | i × 0x0F0F0F, e.g. ball[5] = 0xFF4B4B4B.
  for (size_t i = 0; i < ball.size(); ++i) ball[i] = 0xFF000000 | uint32_t(i * 0x0F0F0F);
  data.write("images/ball.png", testing_support::PngFileArgb(4, 4, ball.data()));
  data.write("images/ball_.tga", testing_support::TgaFile(4, 4, ball.data()));
  data.write("images/atlas.tga", testing_support::TgaFile(4, 4, ball.data()));
  // The link selects a 2×2 rectangle at (1, 1) of atlas.tga, which holds the ball pixels, so its
  // first pixel is ball[1 × 4 + 1] = ball[5]. The texture path is relative to the link's folder
  // and uses a backslash.
  data.write("images/icons/linked.ilnk", "rect=1,1,2,2\r\ntexture=..\\atlas\r\n");
  testing_support::GifSpec glow;
  glow.width = 2, glow.height = 2, glow.palette = {0x000000, 0x0000FF}, glow.minCodeSize = 2;
  // Palette index 0 is black and 1 is blue, so the low byte gives alpha 0x00 and 0xFF over the
  // green alpha colour, as pixels 20 and 21 expect.
  glow.indices = {0, 1, 1, 0};
  data.write("images/glow_.gif", testing_support::GifFile(glow));
  data.write("sounds/click.ogg", "not decoded by the fake");

  Loaded fromDisk, fromArchive;
  {
    pak_fixture::ScopedCurrentFolder here(data.path());
    FakeSounds sounds;
    Lark::LarkAppBase app;
    app.mSoundManager = &sounds;
    fromDisk = LoadFixture(app);
    // The volume attribute reached id 0, the first free id.
    EXPECT_EQ(sounds.volumes[0], 0.5);
  }
  EXPECT_EQ(fromDisk.error, "");
  // 16 ball pixels, then 4 from the 2×2 link and 4 from the 2×2 glow.
  ASSERT_EQ(fromDisk.pixels.size(), 16u + 4u + 4u);
  // The alpha comes from the low byte of pixel 5, the same pixel that ball_.tga holds, so
  // 0xFF4B4B4B becomes 0x4B4B4B4B.
  EXPECT_EQ(fromDisk.pixels[5], (ball[5] & 0xFFFFFF) | (ball[5] & 0xFF) << 24);
  EXPECT_EQ(fromDisk.pixels[16], ball[5]);      // the link's first pixel, TGA keeps its alpha
  EXPECT_EQ(fromDisk.pixels[20], 0x0000FF00u);  // alpha image alone, alpha colour green
  EXPECT_EQ(fromDisk.pixels[21], 0xFF00FF00u);

  testing_support::TempDir packed;
  std::string error;
  ASSERT_TRUE(
      pak::PackFolder(data.path().string(), packed.file("main.pak"), pak::PackOptions(), &error))
      << error;
  {
    pak_fixture::ScopedCurrentFolder elsewhere(packed.path());  // the files are only packed
    PakInterface pak;
    // The archive stays registered for the whole block, so the relative manifest and image paths
    // resolve inside it.
    ASSERT_TRUE(pak.AddArchive("main.pak"));
    FakeSounds sounds;
    Lark::LarkAppBase app;
    app.mSoundManager = &sounds;
    fromArchive = LoadFixture(app);
  }
  // Both runs must agree on every pixel, on the sound id and on an empty error.
  EXPECT_EQ(fromArchive, fromDisk);
}

}  // namespace

namespace {

// Records which images the manager asks to keep in a display surface.
class SurfaceApp : public Lark::LarkAppBase {
 public:
  void KeepInSurface(Lark::MemoryImage* image) override { kept.push_back(image); }
  std::vector<Lark::MemoryImage*> kept;
};

TEST(ResourceImageFlags, SurfacePurgeAndPaletteFollowTheEntry) {
  testing_support::TempDir dir;
  dir.write("solid.png", Png(4, 4, 0xFF336699));
  dir.write("glass.png", Png(4, 4, 0x80336699));
  // 400 distinct colours with the index in the low bits, so this image cannot be palettized.
  dir.write("many.png", [] {
    std::vector<uint32_t> pixels(400);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | uint32_t(i);
    return testing_support::PngFileArgb(20, 20, pixels.data());
  }());
  dir.write("resource.xml", "<ResourceManifest><Resources id=\"g\"><SetDefaults path=\"" +
                                dir.path().string() + "\"/>" + R"(
<Image path="solid.png" ddsurface />
<Image path="glass.png" ddsurface nopal />
<Image path="many.png" nobits minsubdivide a4r4g4b4 />
<Image id="twod" path="solid.png" variant="2d" nobits2d nobits3d />
</Resources></ResourceManifest>)");
  SurfaceApp app;
  ResourceManager manager(&app);
  ASSERT_TRUE(manager.ReadManifest(dir.file("resource.xml"))) << manager.ErrorText();
  ASSERT_TRUE(manager.LoadGroup("g")) << manager.ErrorText();
  Lark::MemoryImage* solid = manager.ImageOrThrow("solid").GetImage();
  Lark::MemoryImage* glass = manager.ImageOrThrow("glass").GetImage();
  Lark::MemoryImage* many = manager.ImageOrThrow("many").GetImage();
  // Only an image without translucent pixels goes to a surface, and then gives up its pixels.
  EXPECT_EQ(app.kept, std::vector<Lark::MemoryImage*>{solid});
  // Only the image handed to KeepInSurface is purged after upload.
  EXPECT_TRUE(solid->mPurgeAfterUpload);
  EXPECT_FALSE(glass->mPurgeAfterUpload);
  // nopal keeps glass from being palettized, while solid has one colour.
  EXPECT_TRUE(solid->mPalettized);
  EXPECT_FALSE(glass->mPalettized);
  EXPECT_FALSE(many->mPalettized);  // 400 colours
  EXPECT_EQ(many->mBits, nullptr);  // purged, restored on demand
  // (19, 19) is index 19 × 20 + 19 = 399.
  EXPECT_EQ(uint32_t(many->get_pixel(19, 19).ToInt()), 0xFF000000u | 399);
  EXPECT_EQ(many->mTextureFlags & 5u, 5u);
  // One of the display-specific flags always applies.
  EXPECT_TRUE(static_cast<ResourceManager::ImageRes*>(manager.mImageMap.at("twod"))->mPurgeBits);
  // The same path and variant share one image.
  EXPECT_NE(manager.ImageOrThrow("twod").GetImage(), solid);
}

}  // namespace
