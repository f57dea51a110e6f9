#include "lark/LarkAppBase.h"

#include <array>
#include <cstring>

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

}  // namespace Lark
