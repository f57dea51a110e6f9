#pragma once
// The resource manager: reads resource manifests ("xml/resource.xml" and any other handed to
// it), keeps one record per named image, sound and font, and loads, looks up and releases them
// by group. Every parse, load and lookup step is virtual so that a derived manager can replace
// it. Failures are recorded by Fail: the first error text wins until the next group load resets
// it; only the *OrThrow lookups throw.
//
// A manifest:
//   <ResourceManifest>
//     <Resources id="group">
//       <SetDefaults path="images" idprefix="IMAGE_"/>
//       <Image path="ball.png" alphaimage="ball_a.png" rows="2" cols="3" anim="loop"/>
//       <Sound path="click.ogg" volume="0.5" pan="-200"/>
//       <Font path="!sys:DejaVu Sans" size="12" bold/>
//     </Resources>
//   </ResourceManifest>
#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lark/graphics/Image.h"
#include "lark/graphics/SharedImage.h"

namespace Lark {

class Font;
class LarkAppBase;
class MemoryImage;
class XMLElement;
class XMLParser;

class ResourceManagerException : public std::exception {
 public:
  explicit ResourceManagerException(std::string what) : mWhat(std::move(what)) {}
  const char* what() const noexcept override { return mWhat.c_str(); }

  std::string mWhat;
};

// The integers of a comma-separated text (0 for a part without digits); an empty text gives 0.
void ReadIntVector(std::vector<int>& values, const std::wstring& text);

class ResourceManager {
 public:
  enum ResType { kImage = 0, kSound = 1, kFont = 2 };

  struct BaseRes {
    BaseRes() = default;
    BaseRes(const BaseRes&) = delete;
    BaseRes& operator=(const BaseRes&) = delete;
    virtual ~BaseRes() = default;
    // Releases the loaded object and keeps the record.
    virtual void DeleteResource() {}

    int mType = kImage;
    std::string mId;
    std::string mResGroup;
    std::string mPath;
    std::map<std::wstring, std::wstring> mXMLAttributes;
    bool mFromProgram = false;
  };

  struct ImageRes : BaseRes {
    ImageRes() {
      mType = kImage;
      mAnimInfo.mFrameDelay = 1;
      mAnimInfo.mFrameCount = 1;
    }
    void DeleteResource() override;

    SharedImageHandle mImage;
    std::string mAlphaImage;
    std::string mAlphaGridImage;
    std::string mVariant;
    bool mAutoFindAlpha = true;
    bool mPalletize = true;
    bool mA4R4G4B4 = false;
    bool mA8R8G8B8 = false;
    bool mDDSurface = false;
    bool mPurgeBits = false;
    bool mMinimizeSubdivisions = false;
    int mRows = 1;
    int mCols = 1;
    uint32_t mAlphaColor = 0xFFFFFF;
    AnimInfo mAnimInfo;
  };

  struct SoundRes : BaseRes {
    SoundRes() { mType = kSound; }
    void DeleteResource() override;

    int mSoundId = -1;
    double mVolume = -1.0;
    int mPanning = 0;
  };

  struct FontRes : BaseRes {
    FontRes() { mType = kFont; }
    void DeleteResource() override;

    Font* mFont = nullptr;
    MemoryImage* mImage = nullptr;  // the strip image of a font made from one
    std::string mImagePath;
    std::string mTags;
    bool mSysFont = false;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    bool mShadow = false;
    int mSize = 0;
  };

  using ResMap = std::map<std::string, BaseRes*>;
  using ResList = std::list<BaseRes*>;

  explicit ResourceManager(LarkAppBase* app);
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // Manifest reading.
  virtual bool ReadCommonAttributes(XMLElement& element, BaseRes* res, ResMap& map);
  virtual bool ReadSoundEntry(XMLElement& element);
  virtual bool ReadImageEntry(XMLElement& element);
  virtual bool ReadFontEntry(XMLElement& element);
  virtual bool ReadDefaults(XMLElement& element);
  virtual bool ReadGroup();
  // Releases the group's objects when its load count falls to 0.
  virtual void UnloadGroup(const std::string& group);
  // DeleteResource on every record of the map in the group (every record for "").
  virtual void ReleaseResources(ResMap& map, const std::string& group);
  virtual bool LoadImageEntry(ImageRes* res);
  virtual bool LoadFontEntry(FontRes* res);
  virtual bool LoadSoundEntry(SoundRes* res);
  virtual ~ResourceManager();
  // Loads the next record of the current group that is not loaded; false at the end of the
  // group or on an error.
  virtual bool LoadNextEntry();
  // Called after each record loaded; nothing here.
  virtual void ResourceLoadedHook(BaseRes* res);
  virtual void BeginGroupLoad(const std::string& group);
  virtual void SetGroupLoaded(const std::string& group);
  virtual bool LoadGroup(const std::string& group);
  virtual SharedImageHandle ImageOrThrow(const std::string& id);
  virtual int SoundOrThrow(const std::string& id);
  virtual Font* FontOrThrow(const std::string& id);

  bool ReadManifest(const std::string& path);
  bool ReadManifestBody();
  // Records the text as the error when none is recorded yet (with the manifest's line and file
  // while one is being read); always false.
  bool Fail(const std::string& text);
  std::string ErrorText() const { return mError; }
  bool HadError() const { return mHasFailed; }

  // Load on demand; empty or null when the id is unknown or cannot be loaded.
  SharedImageHandle GetImage(const std::string& id);
  Font* GetFont(const std::string& id);
  // Never load.
  SharedImageHandle ImageIfLoaded(const std::string& id);
  Font* FontIfLoaded(const std::string& id);

  // The records of the group that the program does not supply; all records for "".
  int GetNumResources(const std::string& group);
  int CountResourcesInMap(ResMap& map, const std::string& group);
  void DeleteMap(ResMap& map);
  bool LoadAlphaImage(ImageRes* res, MemoryImage* image);
  bool LoadAlphaGridImage(ImageRes* res, MemoryImage* image);

  ResMap mImageMap;
  ResMap mSoundMap;
  ResMap mFontMap;
  XMLParser* mXMLParser = nullptr;
  std::string mError;
  bool mHasFailed = false;
  LarkAppBase* mApp;
  std::string mCurResGroup;
  std::string mDefaultPath;
  std::string mDefaultIdPrefix;
  std::map<std::string, ResList> mResGroupMap;
  ResList* mCurResGroupList = nullptr;
  ResList::iterator mCurResGroupListItr;
  std::set<std::string> mLoadedGroups;
  std::map<std::string, int> mGroupLoadCounts;

 private:
  bool ReadElement(XMLElement& element);
  // A new record of the kind with its common attributes read; null (and nothing kept) on failure.
  template <class Res>
  Res* NewRecord(XMLElement& element, ResMap& map);
  // Records the not-found text and throws the first recorded error.
  [[noreturn]] void ThrowNotFound(const char* format, const std::string& id);
};

}  // namespace Lark
