/*
 * Thread helpers over Linux and SDL calls: the thread's id, sleeping, pinning to one processor and
 * a raised or normal priority. Priority changes go through a replaceable function kept behind its
 * own mutex, and SDL is used when none is set. A refused pinning is stored as the thread's last
 * error.
 */
#include "platform/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <SDL.h>

#include "platform/SystemError.h"

namespace platform {

uint32_t current_thread_id() { return uint32_t(::gettid()); }

void sleep_ms(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool pin_current_thread(int processor) {
  // CPU_SET is only valid for 0..CPU_SETSIZE-1, so any other number is refused as EINVAL.
  if (processor < 0 || processor >= CPU_SETSIZE) {
    set_last_error(EINVAL);
    return false;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  int rc = pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
  if (rc != 0) {
    // pthread_setaffinity_np returns its error number instead of setting errno, so rc itself is
    // stored.
    set_last_error(rc);
    return false;
  }
  return true;
}

namespace {
std::mutex& priority_changer_mutex() {
  static std::mutex mutex;
  return mutex;
}
ThreadPriorityChanger& priority_changer() {
  // Never destroyed, so a thread may still change its priority during exit.
  static auto* changer = new ThreadPriorityChanger;
  return *changer;
}
}  // namespace

bool set_current_thread_priority_raised(bool raised, std::string* why) {
  ThreadPriorityChanger changer;
  {
    std::lock_guard<std::mutex> lock(priority_changer_mutex());
    // The function is copied out under the lock and called after the lock is released, so a
    // changer may itself call set_thread_priority_changer without deadlock.
    changer = priority_changer();
  }
  if (changer) return changer(raised, why);
  // The kernel's nice value of this thread (-10 raised, 0 normal); where the session may not
  // lower it, the desktop's real-time service is asked.
  if (SDL_SetThreadPriority(raised ? SDL_THREAD_PRIORITY_HIGH : SDL_THREAD_PRIORITY_NORMAL) == 0)
    return true;
  if (why != nullptr) *why = SDL_GetError();
  return false;
}

void set_thread_priority_changer(ThreadPriorityChanger changer) {
  std::lock_guard<std::mutex> lock(priority_changer_mutex());
  priority_changer() = std::move(changer);
}

}  // namespace platform
