#pragma once
// Reference-counted pointer of the core library.
//
// The counts live in a record of their own (a PtrRefs) rather than beside the object, so that a
// binary object stream can store the object once and the record once and a reader can rebuild
// the same sharing. Every strong holder also counts as a holder of the record: use_count and
// weak_count move together unless some code drops only the weak side (the stream's bridge to
// shared-ownership pointers does that to hand an object over to another owner for good).
//
// The counts are plain ints: a pointer and its copies belong to one thread at a time.
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorna {

// The two counts of a record, first in the record so that a stream can address use_count.
struct PtrRefsData {
  int use_count;   // strong holders of the object
  int weak_count;  // holders of the record (strong holders included)
};

class PtrRefs : public PtrRefsData {
 public:
  PtrRefs(int use, int weak) : PtrRefsData{use, weak} {}
  PtrRefs(const PtrRefs&) = delete;
  PtrRefs& operator=(const PtrRefs&) = delete;

  // Gives up the object.
  virtual void dispose() = 0;
  // Deletes this record.
  virtual void destroy() { delete this; }
  virtual ~PtrRefs() = default;

  void add_ref() {
    ++use_count;
    ++weak_count;
  }

  // Drops one strong holder: the object goes when use_count falls below 1, the record when
  // weak_count does. Nothing of this record may be touched after the call.
  void release() {
    if (--use_count < 1) dispose();
    if (--weak_count < 1) destroy();
  }
};

// Deletes an object of a complete type.
template <class T>
struct CheckedDeleter {
  void operator()(T* object) const {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): fails to compile for an incomplete type
    static_assert(sizeof(T) > 0, "deleting an object of incomplete type");
    delete object;
  }
};

template <class P, class D>
class PtrRefsImpl;

// The record of one object, deleting it as the type it was created with, so a pointer
// converted to a base class still destroys the whole object.
template <class T, class D>
class PtrRefsImpl<T*, D> final : public PtrRefs {
 public:
  PtrRefsImpl(int use, int weak, T* p) : PtrRefs(use, weak), object(p) {}

  void dispose() override {
    if (object) {
      T* doomed = object;
      object = nullptr;
      deleter(doomed);
    }
  }

  T* object;
  [[no_unique_address]] D deleter;
};

template <class T>
class Ptr {
 public:
  Ptr() = default;

  // Takes ownership of a new object with a record of its own (counts 1 and 1).
  template <class U>
  requires std::convertible_to<U*, T*>
  explicit Ptr(U* p) { reset(p); }

  Ptr(const Ptr& other) noexcept : object_(other.object_), refs_(other.refs_) {
    if (refs_) refs_->add_ref();
  }

  template <class U>
  requires std::convertible_to<U*, T*> Ptr(const Ptr<U>& other)
  noexcept  // NOLINT(google-explicit-constructor): upcasts are implicit
      : object_(other.object_), refs_(other.refs_) {
    if (refs_) refs_->add_ref();
  }

  Ptr(Ptr&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)),
        refs_(std::exchange(other.refs_, nullptr)) {}

  template <class U>
  requires std::convertible_to<U*, T*> Ptr(Ptr<U>&& other)
  noexcept  // NOLINT(google-explicit-constructor): upcasts are implicit
      : object_(std::exchange(other.object_, nullptr)),
        refs_(std::exchange(other.refs_, nullptr)) {}

  ~Ptr() { reset(); }

  // Copy and move assignment through a by-value parameter: the new holding is counted before
  // the old one is released, so assigning a pointer to itself or to a copy of itself is safe.
  Ptr& operator=(Ptr other) noexcept {
    swap(other);
    return *this;
  }

  void swap(Ptr& other) noexcept {
    std::swap(object_, other.object_);
    std::swap(refs_, other.refs_);
  }

  // Takes a new object with a new record (counts 1 and 1); nothing happens when the object is
  // the one already held. When the record cannot be allocated the object is deleted, the
  // exception passes on and the pointer keeps what it held.
  template <class U>
  requires std::convertible_to<U*, T*>
  void reset(U* p) {
    if (object_ == p) return;
    PtrRefs* made = nullptr;
    if (p) made = new_record(p);
    take(p, made);
  }

  // Takes an object with an existing record, adding this holder to its counts; without a record
  // the object gets a new one as above. Nothing happens when the object is the one already held.
  // A null object leaves the pointer empty.
  template <class U>
  requires std::convertible_to<U*, T*>
  void reset(U* p, PtrRefs* record) {
    if (object_ == p) return;
    if (p && !record) {
      reset(p);
      return;
    }
    if (p) record->add_ref();
    take(p, p ? record : nullptr);
  }

  void reset(std::nullptr_t) noexcept { reset(); }
  void reset(std::nullptr_t, PtrRefs*) noexcept { reset(); }

  // Releases the held object, if any, and leaves the pointer empty. The pointer is emptied
  // before the release, so the object's destructor finds it empty.
  void reset() noexcept { take(nullptr, nullptr); }

  bool points_to(const T* p) const { return object_ == p; }
  T* get() const { return object_; }
  // The count record, null exactly when the pointer is empty.
  PtrRefs* get_refs() const { return refs_; }

  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  template <class U>
  friend class Ptr;

  template <class U>
  static PtrRefs* new_record(U* p) {
    try {
      return new PtrRefsImpl<U*, CheckedDeleter<U>>(1, 1, p);
    } catch (...) {
      CheckedDeleter<U>()(p);
      throw;
    }
  }

  // Holds p with a record already counted for this holder, then releases the old holding.
  void take(T* p, PtrRefs* record) noexcept {
    PtrRefs* old = refs_;
    object_ = p;
    refs_ = record;
    if (old) old->release();
  }

  T* object_ = nullptr;
  PtrRefs* refs_ = nullptr;
};

template <class T>
void swap(Ptr<T>& a, Ptr<T>& b) noexcept {
  a.swap(b);
}

// A pointer of another type to the same object, sharing its record.
template <class To, class From>
Ptr<To> static_ptr_cast(const Ptr<From>& from) {
  Ptr<To> to;
  to.reset(static_cast<To*>(from.get()), from.get_refs());
  return to;
}

// As static_ptr_cast when the object is a To; an empty pointer otherwise.
template <class To, class From>
Ptr<To> dynamic_ptr_cast(const Ptr<From>& from) {
  Ptr<To> to;
  to.reset(dynamic_cast<To*>(from.get()), from.get_refs());
  return to;
}

}  // namespace vorna
