#pragma once
// The replaceable source of raw memory blocks of the core library.
//
// Allocators form a stack: constructing one makes it the current allocator, destroying it
// makes the one before it current again (destroy them in the reverse order of construction).
// A default allocator over the standard operators new and delete is at the bottom and is
// current from the start. The current-allocator pointer is not locked: install and remove
// allocators on one thread.
#include <cstddef>

namespace vorna {

class Allocator {
 public:
  Allocator();
  virtual ~Allocator();
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // A block of at least size bytes from the current allocator. When the allocator answers
  // null, a vorna::Exception "Allocator: Memory allocation failed." is reported on the
  // "exception" channel and thrown. (The default allocator throws std::bad_alloc instead.)
  static void* allocate(size_t size);
  // Gives a block back to the current allocator.
  static void free(void* block);

  // The allocator below this one.
  Allocator* previous() const { return previous_; }

 protected:
  // A block, or null when none can be had. The default uses operator new.
  virtual void* allocate_block(size_t size);
  virtual void free_block(void* block);

 private:
  struct DefaultTag {};
  explicit Allocator(DefaultTag);
  static Allocator& current();

  Allocator* previous_ = nullptr;
};

}  // namespace vorna
