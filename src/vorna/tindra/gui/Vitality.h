#pragma once
// Liveness of an object watched by others that do not own it. The watched object derives from
// VitalityInformer; a VitalityObserver made from it shares a small block {references, alive}
// with it. The block is made by the first observer, the object clears `alive` when it is
// destroyed, and the last of the object and its observers frees the block. Input delivery uses
// it to skip controls that an earlier handler destroyed during the same delivery.
// Main thread only: the count is a plain integer.
#include <cstdint>

namespace vorna {

// The block shared by an informer and its observers.
struct VitalityBlock {
  int32_t references = 0;
  bool alive = false;
};

class VitalityInformer {
 public:
  VitalityInformer() = default;
  // Drops the object's reference and marks it dead for the observers that remain.
  ~VitalityInformer();
  // A copy is a new object with no observers of its own.
  VitalityInformer(const VitalityInformer&) {}
  VitalityInformer& operator=(const VitalityInformer&) { return *this; }

 private:
  friend class VitalityObserver;
  VitalityBlock* block_ = nullptr;
};

class VitalityObserver {
 public:
  VitalityObserver() = default;
  explicit VitalityObserver(VitalityInformer& informer);
  VitalityObserver(const VitalityObserver& other);
  VitalityObserver& operator=(const VitalityObserver& other);
  ~VitalityObserver();

  // True while the watched object lives; false for an observer that watches nothing.
  bool is_alive() const { return block_ != nullptr && block_->alive; }

 private:
  void release();
  VitalityBlock* block_ = nullptr;
};

}  // namespace vorna
