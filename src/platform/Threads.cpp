#include "platform/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/SystemError.h"

namespace platform {

uint32_t current_thread_id() { return uint32_t(::gettid()); }

void sleep_ms(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool pin_current_thread(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) {
    set_last_error(EINVAL);
    return false;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  int rc = pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
  if (rc != 0) {
    set_last_error(rc);
    return false;
  }
  return true;
}

}  // namespace platform
