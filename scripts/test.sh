#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# checks the layout and runs clang-tidy, and runs the whole test suite (which also checks the
# layering and the platform seam). Usage: scripts/test.sh [extra ctest arguments]
# Each step prints its wall and CPU time at its end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# step <name> <command...>: runs one step and prints how long it took.
step() {
  local name=$1 TIMEFORMAT
  shift
  TIMEFORMAT="test.sh: $name took %0Rs (CPU %0Us user, %0Ss system)"
  time "$@"
}

step setup "$root/scripts/setup.sh"
step format "$root/scripts/check-format.sh"
build="$root/build/test"
step configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORNA_SANITIZE=ON -DVORNA_WERROR=ON -DVORNA_BENCH=ON >/dev/null
step tidy "$root/scripts/check-tidy.sh" "$build"
step build cmake --build "$build"
# Headless SDL and the sanitizers' settings for every test (see tests/CMakeLists.txt).
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=1024:allocator_may_return_null=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step suite ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
