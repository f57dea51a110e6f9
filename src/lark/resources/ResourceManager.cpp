/*
 * Reads a resource manifest and loads, looks up and releases the images, sounds and fonts it
 * lists. ReadManifest walks the XML: a ResourceManifest holds Resources sections, which hold
 * Image, Sound, Font and SetDefaults elements. Each entry becomes a record stored both in its
 * kind's map by id and in its group's list. Groups are loaded entry by entry through
 * BeginGroupLoad and LoadNextEntry, or at once by LoadGroup; a per-group load count is counted
 * down by UnloadGroup before anything is released. Fail keeps only the first error, and the parser
 * exists only while a manifest is being read.
 */
#include "lark/resources/ResourceManager.h"

#include <cstdio>
#include <cwchar>
#include <mutex>

#include "lark/LarkAppBase.h"
#include "lark/data/XMLParser.h"
#include "lark/fonts/ImageFont.h"
#include "lark/fonts/SysFont.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "lark/sound/SoundManager.h"
#include "platform/Text.h"

namespace Lark {

namespace {

// Held while a record's common attributes are read.
std::mutex& ManifestLock() {
  // One lock for the process, made on first use; ReadCommonAttributes holds it while it fills a
  // record and adds it to the maps.
  static std::mutex lock;
  return lock;
}

std::string ResourceManagerNarrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

using Attributes = std::map<std::wstring, std::wstring>;

bool Has(const Attributes& attributes, const wchar_t* name) {
  return attributes.find(name) != attributes.end();
}

// The attribute's text, or empty when absent.
std::wstring Text(const Attributes& attributes, const wchar_t* name) {
  auto found = attributes.find(name);
  return found == attributes.end() ? std::wstring() : found->second;
}

// A leading integer, as atoi reads it (0 without digits, clamped to int).
int IntOf(const std::wstring& text) {
  const long value = std::wcstol(text.c_str(), nullptr, 10);
  // "99999999999" gives 2147483647, "-99999999999" gives -2147483647, "12px" gives 12 and "px"
  // gives 0.
  return value > 0x7FFFFFFFL ? 0x7FFFFFFF : value < -0x7FFFFFFFL ? -0x7FFFFFFF : int(value);
}

// The text without one trailing '\' or '/'.
std::string WithoutTrailingSeparator(std::string text) {
  // Only one separator goes: "images//" becomes "images/".
  if (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

// The part after the last separator, without the extension that follows the last '.'.
std::string BaseNameOf(const std::string& path) {
  // Both '\' and '/' separate, and the dot is looked for only in the last part:
  // "gfx.v2/ui/button.png" gives "button".
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// The format with one or two texts in place of its "%s" (an unused second text is ignored).
std::string ResourceManagerFormat(const char* format, const std::string& a,
                                  const std::string& b = "") {
  // The first call only measures. The string gets one more byte for the terminator snprintf
  // writes, and is then cut back to the measured length.
  const int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string text(size_t(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
  text.resize(size_t(length));
  return text;
}

SoundManager* SoundManagerOf(LarkAppBase* app) {
  return app != nullptr ? app->mSoundManager : nullptr;
}

}  // namespace

// Each value is read from after the previous comma, IntOf stopping at the next one: "10,20,,30"
// gives 10,20,0,30, "5," gives 5,0, and empty text gives a single 0.
void ReadIntVector(std::vector<int>& values, const std::wstring& text) {
  values.clear();
  size_t position = 0;
  for (;;) {
    values.push_back(IntOf(text.substr(position)));
    const size_t comma = text.find(L',', position);
    if (comma == std::wstring::npos) break;
    position = comma + 1;
  }
}

void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }

void ResourceManager::SoundRes::DeleteResource() {
  // The sound is unloaded only when it has an id and a sound manager exists; the id is reset
  // either way, which is how LoadNextEntry and SoundOrThrow see the entry as unloaded.
  if (mSoundId >= 0)
    if (SoundManager* sounds = SoundManagerOf(gAppBase)) sounds->UnloadSound(mSoundId);
  mSoundId = -1;
}

// The record owns both the font and the strip image it was made from; clearing the pointers lets a
// later load start fresh.
void ResourceManager::FontRes::DeleteResource() {
  delete mFont;
  mFont = nullptr;
  delete mImage;
  mImage = nullptr;
}

ResourceManager::ResourceManager(LarkAppBase* app) : mApp(app) {}

// Records are freed through the maps; the group lists hold the same pointers and own nothing.
ResourceManager::~ResourceManager() {
  DeleteMap(mImageMap);
  DeleteMap(mSoundMap);
  DeleteMap(mFontMap);
  delete mXMLParser;
}

void ResourceManager::DeleteMap(ResMap& map) {
  for (auto& entry : map) {
    entry.second->DeleteResource();
    delete entry.second;
  }
  map.clear();
}

// Only the first failure is kept until a group load resets mHasFailed, so later calls change
// nothing. It always returns false, so callers can return its result; the parser's line and file
// are added only while a manifest is open.
bool ResourceManager::Fail(const std::string& text) {
  if (mHasFailed) return false;
  mHasFailed = true;
  mError = text;
  if (mXMLParser != nullptr) {
    if (mXMLParser->LineNumber() > 0)
      mError += " on Line " + std::to_string(mXMLParser->LineNumber());
    if (!mXMLParser->FileName().empty()) mError += " in File '" + mXMLParser->FileName() + "'";
  }
  return false;
}

bool ResourceManager::ReadElement(XMLElement& element) { return mXMLParser->NextElement(&element); }

bool ResourceManager::ReadManifest(const std::string& path) {
  delete mXMLParser;
  mXMLParser = new XMLParser;
  // The failure is recorded but the steps below still run, so ReadManifestBody frees the parser
  // and the result is false.
  if (!mXMLParser->OpenFile(path)) Fail("Resource file not found: " + path);
  XMLElement element;
  // Any element before the first start tag is skipped; that start tag must be ResourceManifest.
  while (!mXMLParser->Failed()) {
    if (!ReadElement(element)) {
      if (mXMLParser->Failed()) Fail(ResourceManagerNarrow(mXMLParser->ErrorText()));
      break;
    }
    if (element.mKind == XMLElement::KIND_START) {
      if (element.mValue == L"ResourceManifest") return ReadManifestBody();
      break;
    }
  }
  Fail("Expecting ResourceManifest tag");
  // The body runs even after a failure so that the parser is deleted on every path; with
  // mHasFailed set it returns false.
  return ReadManifestBody();
}

bool ResourceManager::ReadManifestBody() {
  XMLElement element;
  // Only Resources start tags are accepted; end tags, including the closing ResourceManifest, are
  // passed over, and reading stops when the parser runs out.
  while (!mXMLParser->Failed() && ReadElement(element)) {
    if (element.mKind == XMLElement::KIND_START) {
      if (element.mValue != L"Resources") {
        Fail("Invalid Section '" + ResourceManagerNarrow(element.mValue) + "'");
        break;
      }
      mCurResGroup = ResourceManagerNarrow(Text(element.mAttributes, L"id"));
      // The group list is made before the id is checked, so an empty id still leaves a list under
      // the empty name.
      mCurResGroupList = &mResGroupMap[mCurResGroup];
      if (mCurResGroup.empty()) {
        Fail("No id specified.");
        break;
      }
      if (!ReadGroup()) break;
    } else if (element.mKind == XMLElement::KIND_TEXT) {
      Fail("Element Not Expected '" + ResourceManagerNarrow(element.mValue) + "'");
      break;
    }
  }
  if (mXMLParser->Failed()) Fail(ResourceManagerNarrow(mXMLParser->ErrorText()));
  // With the parser gone, a Fail during group loading adds no line or file.
  delete mXMLParser;
  mXMLParser = nullptr;
  return !mHasFailed;
}

bool ResourceManager::ReadGroup() {
  XMLElement element;
  for (;;) {
    // Running out before the section's end tag fails; a parser error is left for ReadManifestBody
    // to report.
    if (!ReadElement(element)) {
      if (!mXMLParser->Failed()) Fail("Unexpected element found.");
      return false;
    }
    switch (element.mKind) {
      case XMLElement::KIND_END: return true;
      case XMLElement::KIND_TEXT:
        return Fail("Element Not Expected '" + ResourceManagerNarrow(element.mValue) + "'");
      case XMLElement::KIND_START: break;
      // Any other kind of element is skipped.
      default: continue;
    }
    bool read = false;
    if (element.mValue == L"Image")
      read = ReadImageEntry(element);
    else if (element.mValue == L"Sound")
      read = ReadSoundEntry(element);
    else if (element.mValue == L"Font")
      read = ReadFontEntry(element);
    else if (element.mValue == L"SetDefaults")
      read = ReadDefaults(element);
    else
      return Fail("Invalid Section '" + ResourceManagerNarrow(element.mValue) + "'");
    // Each entry must be closed by the very next element; anything else, even another entry, fails
    // the section.
    if (!read || !ReadElement(element)) return false;
    if (element.mKind != XMLElement::KIND_END) return Fail("Unexpected element found.");
  }
}

bool ResourceManager::ReadDefaults(XMLElement& element) {
  // The path ends in exactly one '/': "images" and "images\" both give "images/". Both defaults
  // stay in effect for every later entry, across Resources sections, until another SetDefaults
  // replaces them.
  if (Has(element.mAttributes, L"path"))
    mDefaultPath =
        WithoutTrailingSeparator(ResourceManagerNarrow(Text(element.mAttributes, L"path"))) + "/";
  if (Has(element.mAttributes, L"idprefix"))
    mDefaultIdPrefix =
        WithoutTrailingSeparator(ResourceManagerNarrow(Text(element.mAttributes, L"idprefix")));
  return true;
}

bool ResourceManager::ReadCommonAttributes(XMLElement& element, BaseRes* res, ResMap& map) {
  std::lock_guard<std::mutex> lock(ManifestLock());
  const std::string path = ResourceManagerNarrow(Text(element.mAttributes, L"path"));
  if (path.empty()) return Fail("No path specified.");
  res->mXMLAttributes = element.mAttributes;
  res->mFromProgram = false;
  // A '!' path names no file and gets no default path; "!program" marks a resource the program
  // supplies, which loading skips.
  if (path[0] == '!') {
    res->mPath = path;
    res->mFromProgram = path == "!program";
  } else {
    res->mPath = mDefaultPath + path;
  }
  // With prefix "IMG_" and path "ui/button.png" and no id attribute, the id is "IMG_button".
  res->mId = mDefaultIdPrefix + (Has(element.mAttributes, L"id")
                                     ? ResourceManagerNarrow(Text(element.mAttributes, L"id"))
                                     : BaseNameOf(res->mPath));
  res->mResGroup = mCurResGroup;
  // A duplicate stays out of the map and group list, and NewRecord deletes it. A record past this
  // point belongs to the map even if its entry fails later.
  if (!map.emplace(res->mId, res).second) return Fail("Resource already defined.");
  if (mCurResGroupList != nullptr) mCurResGroupList->push_back(res);
  return true;
}

template <class Res>
Res* ResourceManager::NewRecord(XMLElement& element, ResMap& map) {
  auto* res = new Res;
  if (ReadCommonAttributes(element, res, map)) return res;
  delete res;
  return nullptr;
}

bool ResourceManager::ReadImageEntry(XMLElement& element) {
  auto* res = NewRecord<ImageRes>(element, mImageMap);
  if (res == nullptr) return false;
  const Attributes& a = element.mAttributes;
  // These flags depend on an attribute being present, whatever its value; nopal and noalpha turn
  // default behaviour off.
  res->mPalletize = !Has(a, L"nopal");
  res->mA4R4G4B4 = Has(a, L"a4r4g4b4");
  res->mA8R8G8B8 = Has(a, L"a8r8g8b8");
  res->mDDSurface = Has(a, L"ddsurface");
  res->mMinimizeSubdivisions = Has(a, L"minsubdivide");
  res->mAutoFindAlpha = !Has(a, L"noalpha");
  // nobits3d and nobits2d are chosen by the drawing mode when the manifest is read, not when the
  // image loads.
  const bool hardware = mApp != nullptr && mApp->IsHardwareDrawing();
  res->mPurgeBits =
      Has(a, L"nobits") || (hardware && Has(a, L"nobits3d")) || (!hardware && Has(a, L"nobits2d"));
  // Alpha image paths get the default path but no special handling of '!'.
  if (Has(a, L"alphaimage"))
    res->mAlphaImage = mDefaultPath + ResourceManagerNarrow(Text(a, L"alphaimage"));
  if (Has(a, L"alphacolor"))
    res->mAlphaColor = uint32_t(std::wcstoul(Text(a, L"alphacolor").c_str(), nullptr, 16));
  if (Has(a, L"variant")) res->mVariant = ResourceManagerNarrow(Text(a, L"variant"));
  if (Has(a, L"alphagrid"))
    res->mAlphaGridImage = mDefaultPath + ResourceManagerNarrow(Text(a, L"alphagrid"));
  if (Has(a, L"rows")) res->mRows = IntOf(Text(a, L"rows"));
  if (Has(a, L"cols")) res->mCols = IntOf(Text(a, L"cols"));
  // The grid divides the image into cells: at least one cell, and no more a side than an image
  // can have pixels.
  if (res->mRows < 1 || res->mCols < 1 || res->mRows > ImageLib::kMaxSide ||
      res->mCols > ImageLib::kMaxSide)
    return Fail("Invalid rows or cols.");

  AnimInfo& anim = res->mAnimInfo;
  if (Has(a, L"anim")) {
    std::wstring kind = Text(a, L"anim");
    // Only ASCII capitals are lowered, so "PingPong" matches.
    for (wchar_t& c : kind)
      if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    if (kind == L"none")
      anim.mKind = AnimInfo::kNone;
    else if (kind == L"once")
      anim.mKind = AnimInfo::kOnce;
    else if (kind == L"pingpong")
      anim.mKind = AnimInfo::kPingPong;
    else if (kind == L"loop")
      anim.mKind = AnimInfo::kLoop;
    else
      return Fail("Invalid animation type.");
  }
  if (anim.mKind != AnimInfo::kNone) {
    int beginDelay = 0, endDelay = 0;
    if (Has(a, L"framedelay")) anim.mFrameDelay = IntOf(Text(a, L"framedelay"));
    if (Has(a, L"begindelay")) beginDelay = IntOf(Text(a, L"begindelay"));
    if (Has(a, L"enddelay")) endDelay = IntOf(Text(a, L"enddelay"));
    if (Has(a, L"perframedelay")) ReadIntVector(anim.mPerFrameDelay, Text(a, L"perframedelay"));
    if (Has(a, L"framemap")) ReadIntVector(anim.mFrameMap, Text(a, L"framemap"));
    // Compute gets the larger of rows and cols, so a 1x8 and an 8x1 grid both pass 8.
    anim.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
  }
  return true;
}

bool ResourceManager::ReadSoundEntry(XMLElement& element) {
  auto* res = NewRecord<SoundRes>(element, mSoundMap);
  if (res == nullptr) return false;
  const Attributes& a = element.mAttributes;
  // LoadSoundEntry applies the volume only when it is not negative, and the pan only when it is
  // not 0.
  if (Has(a, L"volume")) res->mVolume = std::wcstod(Text(a, L"volume").c_str(), nullptr);
  if (Has(a, L"pan")) res->mPanning = IntOf(Text(a, L"pan"));
  return true;
}

bool ResourceManager::ReadFontEntry(XMLElement& element) {
  auto* res = NewRecord<FontRes>(element, mFontMap);
  if (res == nullptr) return false;
  const Attributes& a = element.mAttributes;
  if (Has(a, L"image")) res->mImagePath = ResourceManagerNarrow(Text(a, L"image"));
  if (Has(a, L"tags")) res->mTags = ResourceManagerNarrow(Text(a, L"tags"));
  // "!sys:Arial" leaves "Arial" in mPath and requires a size of at least 1. The id was made
  // earlier, so without an id attribute it keeps the "!sys:" prefix.
  if (res->mPath.compare(0, 5, "!sys:") == 0) {
    res->mPath.erase(0, 5);
    res->mSysFont = true;
    res->mSize = Has(a, L"size") ? IntOf(Text(a, L"size")) : 0;
    if (res->mSize < 1) return Fail("SysFont needs point size");
    res->mBold = Has(a, L"bold");
    res->mItalic = Has(a, L"italic");
    res->mUnderline = Has(a, L"underline");
    res->mShadow = Has(a, L"shadow");
  }
  return true;
}

// Clears the error, points the cursor at the group's first record and adds one to the group's load
// count; UnloadGroup must be called as many times before anything is released.
void ResourceManager::BeginGroupLoad(const std::string& group) {
  mError.clear();
  mHasFailed = false;
  mCurResGroup = group;
  mCurResGroupList = &mResGroupMap[group];
  mCurResGroupListItr = mCurResGroupList->begin();
  ++mGroupLoadCounts[group];
}

void ResourceManager::SetGroupLoaded(const std::string& group) { mLoadedGroups.insert(group); }

// Each call loads at most one entry and returns that load's result, passing over loaded and
// program-supplied entries. False means the list is done or a failure is recorded, which
// mHasFailed tells apart.
bool ResourceManager::LoadNextEntry() {
  if (mHasFailed || mCurResGroupList == nullptr) return false;
  while (mCurResGroupListItr != mCurResGroupList->end()) {
    BaseRes* res = *mCurResGroupListItr++;
    if (res->mFromProgram) continue;
    switch (res->mType) {
      case kImage: {
        auto* image = static_cast<ImageRes*>(res);
        if (image->mImage.GetImage() == nullptr) return LoadImageEntry(image);
        break;
      }
      case kSound: {
        auto* sound = static_cast<SoundRes*>(res);
        if (sound->mSoundId == -1) return LoadSoundEntry(sound);
        break;
      }
      case kFont: {
        auto* font = static_cast<FontRes*>(res);
        if (font->mFont == nullptr) return LoadFontEntry(font);
        break;
      }
      default: break;
    }
  }
  return false;
}

bool ResourceManager::LoadGroup(const std::string& group) {
  mError.clear();
  mHasFailed = false;
  BeginGroupLoad(group);
  // A group already loaded is counted again but not reread.
  if (mLoadedGroups.count(group) != 0) return true;
  // The loop stops at the end of the list or at the first failed entry; entries after a failure
  // stay unloaded.
  while (LoadNextEntry()) {
  }
  if (mHasFailed) return false;
  SetGroupLoaded(group);
  return true;
}

void ResourceManager::UnloadGroup(const std::string& group) {
  int& count = mGroupLoadCounts[group];
  // Loaded twice, the first unload takes 2 to 1 and keeps everything, and the second takes 1 to 0
  // and releases. A count of 0 releases at once and stays 0.
  if (count != 0 && --count != 0) return;
  ReleaseResources(mImageMap, group);
  ReleaseResources(mSoundMap, group);
  ReleaseResources(mFontMap, group);
  mLoadedGroups.erase(group);
}

// Records stay in the maps with only their resources dropped, so the group can be loaded again; an
// empty group name releases everything.
void ResourceManager::ReleaseResources(ResMap& map, const std::string& group) {
  for (auto& entry : map)
    if (group.empty() || entry.second->mResGroup == group) entry.second->DeleteResource();
}

// With an empty group every record counts, program-supplied ones too; with a named group those are
// left out.
int ResourceManager::CountResourcesInMap(ResMap& map, const std::string& group) {
  int count = 0;
  for (auto& entry : map)
    if (group.empty() || (entry.second->mResGroup == group && !entry.second->mFromProgram)) ++count;
  return count;
}

int ResourceManager::GetNumResources(const std::string& group) {
  return CountResourcesInMap(mImageMap, group) + CountResourcesInMap(mSoundMap, group) +
         CountResourcesInMap(mFontMap, group);
}

void ResourceManager::ResourceLoadedHook(BaseRes*) {}

bool ResourceManager::LoadImageEntry(ImageRes* res) {
  if (mApp == nullptr) return Fail(ResourceManagerFormat("Failed to load image: %s", res->mPath));
  bool created = false;
  // The alpha colour is set only around this acquisition and then put back to 0xFFFFFF, so later
  // loads see the default.
  ImageLib::gAlphaColor = res->mAlphaColor;
  SharedImageHandle handle = mApp->AcquireSharedImage(res->mPath, res->mVariant, &created);
  ImageLib::gAlphaColor = 0xFFFFFF;
  MemoryImage* image = handle.GetImage();
  if (image == nullptr) return Fail(ResourceManagerFormat("Failed to load image: %s", res->mPath));

  // Alpha images are applied only when this call created the image; an image that already existed
  // is used as it is.
  if (created) {
    if (!res->mAlphaImage.empty() && !LoadAlphaImage(res, image)) return false;
    if (!res->mAlphaGridImage.empty() && !LoadAlphaGridImage(res, image)) return false;
  }
  image->UpdateAlphaFlags();
  res->mImage = handle;
  image->mPurgeAfterUpload = res->mPurgeBits;
  // An opaque ddsurface image is kept in a surface and has its bits purged whatever nobits said; a
  // translucent one keeps the nobits setting.
  if (res->mDDSurface) {
    image->UpdateAlphaFlags();
    if (!image->mHasTranslucency) {
      mApp->KeepInSurface(image);
      image->mPurgeAfterUpload = true;
    }
  }
  if (res->mPalletize) image->Palettize();
  if (res->mA4R4G4B4) image->mTextureFlags |= 4;
  if (res->mA8R8G8B8) image->mTextureFlags |= 8;
  if (res->mMinimizeSubdivisions) image->mTextureFlags |= 1;
  if (res->mAnimInfo.mKind != AnimInfo::kNone)
    image->mAnimInfo = std::make_unique<AnimInfo>(res->mAnimInfo);
  image->mNumRows = res->mRows;
  image->mNumCols = res->mCols;
  if (image->mPurgeAfterUpload) image->PurgeBits();
  ResourceLoadedHook(res);
  return true;
}

bool ResourceManager::LoadAlphaImage(ImageRes* res, MemoryImage* image) {
  std::unique_ptr<ImageLib::Image> alpha = ImageLib::GetImage(res->mAlphaImage, true);
  if (alpha == nullptr)
    return Fail(ResourceManagerFormat("Failed to load image: %s", res->mAlphaImage));
  if (alpha->mWidth != image->GetWidth() || alpha->mHeight != image->GetHeight())
    return Fail(ResourceManagerFormat("AlphaImage size mismatch between %s and %s", res->mPath,
                                      res->mAlphaImage));
  uint32_t* bits = image->GetBits();
  const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
  // The low (blue) byte of each alpha pixel replaces only the top byte: 0xFF123456 with alpha
  // pixel 0xFF000080 becomes 0x80123456. Both arrays are indexed as width*height pixels in one
  // run.
  for (size_t i = 0; i < count; ++i)
    bits[i] = (bits[i] & 0x00FFFFFF) | (alpha->mBits[i] & 0xFF) << 24;
  image->MarkBitsChanged();
  return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* res, MemoryImage* image) {
  std::unique_ptr<ImageLib::Image> grid = ImageLib::GetImage(res->mAlphaGridImage, true);
  if (grid == nullptr)
    return Fail(ResourceManagerFormat("Failed to load image: %s", res->mAlphaGridImage));
  // One alpha cell covers every cell: a 256x128 image with 4 cols and 2 rows has 64x64 cells, so
  // the grid image must be 64x64. Division truncates, so pixels beyond the last whole cell keep
  // their alpha.
  const int cellWidth = image->GetWidth() / res->mCols;
  const int cellHeight = image->GetHeight() / res->mRows;
  if (grid->mWidth != cellWidth || grid->mHeight != cellHeight)
    return Fail(ResourceManagerFormat("GridAlphaImage size mismatch between %s and %s", res->mPath,
                                      res->mAlphaGridImage));
  uint32_t* bits = image->GetBits();
  const int width = image->GetWidth();
  for (int row = 0; row < res->mRows; ++row)
    for (int col = 0; col < res->mCols; ++col)
      for (int y = 0; y < cellHeight; ++y) {
        uint32_t* out = bits + size_t(row * cellHeight + y) * size_t(width) + col * cellWidth;
        const uint32_t* in = grid->Row(y);
        for (int x = 0; x < cellWidth; ++x) out[x] = (out[x] & 0x00FFFFFF) | (in[x] & 0xFF) << 24;
      }
  image->MarkBitsChanged();
  return true;
}

bool ResourceManager::LoadSoundEntry(SoundRes* res) {
  SoundManager* sounds = SoundManagerOf(mApp);
  const int id = sounds != nullptr ? sounds->FreeSoundId() : -1;
  // Without an application or sound manager the id stays -1, and this reports no free ids.
  if (id < 0) return Fail("Out of free sound ids");
  if (!sounds->LoadSoundInto(id, res->mPath))
    return Fail(ResourceManagerFormat("Failed to load sound: %s", res->mPath));
  if (res->mVolume >= 0) sounds->SetInstanceVolume(id, res->mVolume);
  if (res->mPanning != 0) sounds->SetInstancePan(id, res->mPanning);
  // The id is stored only after a successful load, so a failed load leaves the entry as it was.
  res->mSoundId = id;
  ResourceLoadedHook(res);
  return true;
}

bool ResourceManager::LoadFontEntry(FontRes* res) {
  Font* font = nullptr;
  ImageFont* imageFont = nullptr;
  // The font comes from one of four sources, tried in order: a system font, an image strip named
  // by image, a copy of another font ("!ref:<id>"), or else an image font read from the path.
  if (res->mSysFont) {
    font = new SysFont(mApp, res->mPath, res->mSize, 0, res->mBold, res->mItalic, res->mUnderline);
  } else if (!res->mImagePath.empty()) {
    MemoryImage* strip = mApp != nullptr ? mApp->GetImage(res->mImagePath, true) : nullptr;
    if (strip == nullptr)
      return Fail(ResourceManagerFormat("Failed to load image: %s", res->mImagePath));
    // The record owns the strip; one from an earlier load is deleted before the new one takes its
    // place.
    delete res->mImage;
    res->mImage = strip;
    font = imageFont = new ImageFont(strip, res->mPath);
  } else if (res->mPath.compare(0, 5, "!ref:") == 0) {
    const std::string id = res->mPath.substr(5);
    // The referenced font is only looked up, not loaded, so it must be loaded already, for
    // instance earlier in the group's order.
    Font* other = FontIfLoaded(id);
    if (other == nullptr) return Fail("Ref font not found: " + id);
    font = other->Duplicate();
  } else {
    font = imageFont = new ImageFont(mApp, res->mPath);
  }
  // Only image fonts are checked and tagged; system and copied fonts are used as they are.
  if (imageFont != nullptr) {
    if (!imageFont->mFontData->mInitialized) {
      // The strip stays in the record until DeleteResource.
      delete font;
      return Fail(ResourceManagerFormat("Failed to load font: %s", res->mPath));
    }
    if (!res->mTags.empty()) {
      // Tags split on commas and whitespace: "shadow, outline" adds "shadow" and "outline", and
      // Prepare runs once after all of them.
      static constexpr char kSeparators[] = ", \t\r\n";
      size_t start = res->mTags.find_first_not_of(kSeparators);
      while (start != std::string::npos) {
        const size_t end = res->mTags.find_first_of(kSeparators, start);
        imageFont->AddTag(res->mTags.substr(start, end - start));
        start = res->mTags.find_first_not_of(kSeparators, end);
      }
      imageFont->Prepare();
    }
  }
  res->mFont = font;
  ResourceLoadedHook(res);
  return true;
}

SharedImageHandle ResourceManager::GetImage(const std::string& id) {
  auto found = mImageMap.find(id);
  if (found == mImageMap.end()) return SharedImageHandle();
  auto* res = static_cast<ImageRes*>(found->second);
  // An unloaded entry is loaded on demand unless the program supplies it; a failed load records
  // the error and gives an empty handle.
  if (res->mImage.GetImage() != nullptr || (!res->mFromProgram && LoadImageEntry(res)))
    return res->mImage;
  return SharedImageHandle();
}

Font* ResourceManager::GetFont(const std::string& id) {
  auto found = mFontMap.find(id);
  if (found == mFontMap.end()) return nullptr;
  auto* res = static_cast<FontRes*>(found->second);
  if (res->mFont != nullptr || (!res->mFromProgram && LoadFontEntry(res))) return res->mFont;
  return nullptr;
}

// Never loads: an unknown or unloaded id gives an empty handle.
SharedImageHandle ResourceManager::ImageIfLoaded(const std::string& id) {
  auto found = mImageMap.find(id);
  if (found == mImageMap.end()) return SharedImageHandle();
  return static_cast<ImageRes*>(found->second)->mImage;
}

Font* ResourceManager::FontIfLoaded(const std::string& id) {
  auto found = mFontMap.find(id);
  return found == mFontMap.end() ? nullptr : static_cast<FontRes*>(found->second)->mFont;
}

// Because Fail keeps only the first message, the not-found text is recorded only when no failure
// is pending.
void ResourceManager::ThrowNotFound(const char* format, const std::string& id) {
  Fail(ResourceManagerFormat(format, id));
  throw ResourceManagerException(ErrorText());
}

// Only an already loaded image is returned; nothing is loaded here, and ThrowNotFound does not
// return.
SharedImageHandle ResourceManager::ImageOrThrow(const std::string& id) {
  auto found = mImageMap.find(id);
  if (found != mImageMap.end() && static_cast<ImageRes*>(found->second)->mImage.GetImage())
    return static_cast<ImageRes*>(found->second)->mImage;
  ThrowNotFound("Image resource not found: %s", id);
}

int ResourceManager::SoundOrThrow(const std::string& id) {
  auto found = mSoundMap.find(id);
  if (found != mSoundMap.end() && static_cast<SoundRes*>(found->second)->mSoundId != -1)
    return static_cast<SoundRes*>(found->second)->mSoundId;
  ThrowNotFound("Sound resource not found: %s", id);
}

Font* ResourceManager::FontOrThrow(const std::string& id) {
  auto found = mFontMap.find(id);
  if (found != mFontMap.end() && static_cast<FontRes*>(found->second)->mFont != nullptr)
    return static_cast<FontRes*>(found->second)->mFont;
  ThrowNotFound("Font resource not found: %s", id);
}

}  // namespace Lark
