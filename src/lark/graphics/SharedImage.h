#pragma once
// Images that the application shares by file name and variant, handed out through counted
// handles, and handles on unshared images.

namespace Lark {

class MemoryImage;

// An entry of the application's shared-image table.
struct SharedImageRecord {
  MemoryImage* mImage = nullptr;  // owned by the table
  int mRefCount = 0;
};

// Either empty, on a shared record (holding one reference), or on an unshared image.
class SharedImageHandle {
 public:
  SharedImageHandle() = default;
  explicit SharedImageHandle(SharedImageRecord* record);
  // Adds a reference to the record; the copy never owns the unshared image.
  SharedImageHandle(const SharedImageHandle& other);
  ~SharedImageHandle();

  // Each assignment first releases what the handle held.
  SharedImageHandle& operator=(SharedImageRecord* record);
  // Takes the other's record only.
  SharedImageHandle& operator=(const SharedImageHandle& other);
  // Keeps the image as unshared image; the owns flag keeps its value.
  SharedImageHandle& operator=(MemoryImage* image);

  // Deletes an owned unshared image and drops the record's reference; when that was the last one,
  // the application is asked to clean up unreferenced shared images.
  void Release();
  // The unshared image when set, else the record's image.
  MemoryImage* GetImage() const;
  // The record's image, or null without a record.
  MemoryImage* GetMemoryImage() const;

  SharedImageRecord* mSharedImage = nullptr;
  MemoryImage* mUnsharedImage = nullptr;
  bool mOwnsUnshared = false;

 private:
  void Take(SharedImageRecord* record);
};

}  // namespace Lark
