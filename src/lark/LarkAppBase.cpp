#include "lark/LarkAppBase.h"

#include <array>
#include <cstring>

#include "lark/graphics/MemoryImage.h"
#include "platform/MessageBox.h"

namespace Lark {

LarkAppBase* gAppBase = nullptr;

namespace {
constexpr std::array<uint8_t, 512> MakeSaturationTable() {
  std::array<uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i) table[size_t(i)] = uint8_t(i < 256 ? i : 255);
  return table;
}
constexpr std::array<uint8_t, 512> kSaturationTable = MakeSaturationTable();
}  // namespace

const uint8_t* LarkAppBase::DefaultSaturationTable() { return kSaturationTable.data(); }

LarkAppBase::LarkAppBase() {
  gAppBase = this;
  std::memcpy(mAdd8BitMaxTable, kSaturationTable.data(), sizeof mAdd8BitMaxTable);
}

LarkAppBase::~LarkAppBase() {
  for (auto& entry : mSharedImageMap) {
    delete entry.second.mImage;
    entry.second.mImage = nullptr;
  }
  if (gAppBase == this) gAppBase = nullptr;
}

void LarkAppBase::RegisterMemoryImage(MemoryImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  mMemoryImageSet.insert(image);
}

void LarkAppBase::UnregisterMemoryImage(MemoryImage* image) {
  {
    std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
    mMemoryImageSet.erase(image);
  }
  ReleaseImageTexture(image);
}

void LarkAppBase::ReleaseImageTexture(MemoryImage*) {
  // Textures exist only on the 3-D display path, which releases them through its display.
}

void LarkAppBase::SetCursor(int) {}

void LarkAppBase::CopyToClipboard(const std::string&) {}

std::string LarkAppBase::GetClipboardText() { return std::string(); }

bool LarkAppBase::UpdateAppStep(bool* updated) {
  if (updated) *updated = false;
  return false;
}

bool LarkAppBase::CloseDialog(int) { return false; }

void LarkAppBase::ReleaseImageLink(MemoryImage*) {
  // Link textures are counted by the image-link cache, which releases them here.
}

SharedImageHandle LarkAppBase::AcquireSharedImage(const std::string& path,
                                                  const std::string& variant, bool* created) {
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  auto [it, made] = mSharedImageMap.try_emplace(std::make_pair(path, variant));
  if (created != nullptr) *created = made;
  if (made) {
    if (!path.empty() && path[0] == '!')
      it->second.mImage = new MemoryImage(this);
    else
      it->second.mImage = GetImage(path, false);
  }
  return SharedImageHandle(&it->second);
}

MemoryImage* LarkAppBase::GetImage(const std::string&, bool) { return nullptr; }

void LarkAppBase::ErrorBox(const std::string& text) {
  platform::MessageBoxRequest request;
  request.caption = "FATAL ERROR";
  request.text = text;
  request.icon = platform::MessageIcon::stop;
  platform::show_message_box(request);
}

}  // namespace Lark
