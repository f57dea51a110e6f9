#pragma once
// Locks and threads: the stand-in for critical sections and the kernel's thread calls.
// Threads themselves are std::thread; flags shared between threads are std::atomic.
#include <cstdint>
#include <mutex>

namespace platform {

// A critical section: recursive, so a thread that holds it may take it again.
using RecursiveLock = std::recursive_mutex;
using ScopedLock = std::lock_guard<std::recursive_mutex>;

// The calling thread's system id.
uint32_t current_thread_id();
// Sleeps for at least the given number of milliseconds.
void sleep_ms(uint32_t milliseconds);
// Pins the calling thread to one processor; false when the system refuses.
bool pin_current_thread(int processor);

}  // namespace platform
