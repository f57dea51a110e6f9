/*
 * Allocators form a stack: each new one becomes current and remembers the one before it, with a
 * lazily built default at the bottom. allocate and free always go to the current allocator's
 * allocate_block and free_block.
 */
#include "vorna/Allocator.h"

#include <new>

#include "vorna/Exception.h"

namespace vorna {
namespace {

Allocator* g_current = nullptr;
Allocator* g_default = nullptr;

}  // namespace

// The default allocator: built on first use, destroyed at exit.
Allocator::Allocator(DefaultTag) { g_default = g_current = this; }

Allocator& Allocator::current() {
  static Allocator default_allocator{DefaultTag{}};
  return g_current ? *g_current : default_allocator;
}

Allocator::Allocator() {
  // Builds the default first, so a later allocator finds a non-null previous current to restore.
  current();
  previous_ = g_current;
  g_current = this;
}

Allocator::~Allocator() {
  if (this == g_default) {
    g_default = nullptr;
    if (g_current == this) g_current = nullptr;
    return;
  }
  // Restores the previous one, which assumes allocators are destroyed in reverse order of
  // construction.
  if (previous_) g_current = previous_;
}

void* Allocator::allocate(size_t size) {
  // A null block is turned into an Exception instead of being returned.
  if (void* block = current().allocate_block(size)) return block;
  raise(VORNA_SOURCE_POSITION_IN("vorna::Allocator::allocate"),
        Exception("Allocator: Memory allocation failed."));
}

void Allocator::free(void* block) { current().free_block(block); }

void* Allocator::allocate_block(size_t size) { return ::operator new(size); }

void Allocator::free_block(void* block) { ::operator delete(block); }

}  // namespace vorna
