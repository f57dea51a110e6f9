#pragma once
// Locks and threads: the stand-in for critical sections and the kernel's thread calls.
// Threads themselves are std::thread; flags shared between threads are std::atomic.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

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

// Raises the calling thread's scheduling priority above normal (raised), or sets it back to
// normal. False, with the system's reason, when the system refuses: raising it needs a right
// that an ordinary user's session may not grant.
bool set_current_thread_priority_raised(bool raised, std::string* why = nullptr);
// Replaces what set_current_thread_priority_raised does (tests); empty restores the system's.
using ThreadPriorityChanger = std::function<bool(bool raised, std::string* why)>;
void set_thread_priority_changer(ThreadPriorityChanger changer);

}  // namespace platform
