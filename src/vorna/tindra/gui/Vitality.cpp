/*
 * Keeps a reference count on the block shared by an informer and its observers: the first observer
 * creates the block, each copy adds a reference, and whichever side drops the count below one
 * frees it.
 */
#include "vorna/tindra/gui/Vitality.h"

namespace vorna {

VitalityInformer::~VitalityInformer() {
  if (block_ == nullptr) return;
  block_->alive = false;
  if (--block_->references < 1) delete block_;
}

VitalityObserver::VitalityObserver(VitalityInformer& informer) {
  if (informer.block_ == nullptr) {
    // One reference for the object, one for this observer.
    informer.block_ = new VitalityBlock{2, true};
  } else {
    ++informer.block_->references;
  }
  block_ = informer.block_;
}

VitalityObserver::VitalityObserver(const VitalityObserver& other) : block_(other.block_) {
  if (block_ != nullptr) ++block_->references;
}

VitalityObserver& VitalityObserver::operator=(const VitalityObserver& other) {
  // Returning early on the same block matters: releasing first could free a block whose only
  // reference is this one, before it is taken again.
  if (block_ == other.block_) return *this;
  release();
  block_ = other.block_;
  if (block_ != nullptr) ++block_->references;
  return *this;
}

VitalityObserver::~VitalityObserver() { release(); }

void VitalityObserver::release() {
  if (block_ == nullptr) return;
  if (--block_->references < 1) delete block_;
  block_ = nullptr;
}

}  // namespace vorna
