/*
 * Reference-counted handles on shared image records, which can hold an unshared image instead;
 * Take and Release move one reference in and out of a record, and releasing the last one only
 * flags the application for cleanup.
 */
#include "lark/graphics/SharedImage.h"

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"

namespace Lark {

SharedImageHandle::SharedImageHandle(SharedImageRecord* record) { Take(record); }

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mUnsharedImage(other.mUnsharedImage) {
  // mOwnsUnshared stays false here, so the copy never deletes the image it shares.
  Take(other.mSharedImage);
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Take(SharedImageRecord* record) {
  mSharedImage = record;
  if (record != nullptr) ++record->mRefCount;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageRecord* record) {
  Release();
  Take(record);
  return *this;
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
  // Without this, Release could drop the record's last reference and flag cleanup before Take adds
  // it back.
  if (this == &other) return *this;
  SharedImageRecord* record = other.mSharedImage;
  Release();
  Take(record);
  return *this;
}

SharedImageHandle& SharedImageHandle::operator=(MemoryImage* image) {
  Release();
  // mOwnsUnshared is not reset: if it was true, the next Release deletes this image.
  mUnsharedImage = image;
  return *this;
}

void SharedImageHandle::Release() {
  if (mOwnsUnshared && mUnsharedImage != nullptr) delete mUnsharedImage;
  mUnsharedImage = nullptr;
  if (mSharedImage != nullptr) {
    if (--mSharedImage->mRefCount == 0 && gAppBase != nullptr) gAppBase->mCleanSharedImages = true;
    mSharedImage = nullptr;
  }
}

MemoryImage* SharedImageHandle::GetImage() const {
  if (mUnsharedImage != nullptr) return mUnsharedImage;
  return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

MemoryImage* SharedImageHandle::GetMemoryImage() const {
  return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

}  // namespace Lark
