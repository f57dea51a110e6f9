#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# checks the layout and runs clang-tidy, and runs the whole test suite (which also checks the
# layering and the platform seam). Usage: scripts/test.sh [extra ctest arguments]
# Each step prints its wall and CPU time at its end. clang-tidy needs only the compile commands,
# so it runs beside the build (its findings print after the build); either failing fails the run
# before the suite starts.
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
# VORNA_UNITY=ON compiles the libraries and test programs in batches of sources: about half the
# build time from scratch, but a rebuild after editing one file compiles its whole batch. CI
# builds from scratch and sets it (.ci/run); a developer's tree stays without batches by default.
# VORNA_LINE_DEBUG_INFO=ON keeps only the debug information the sanitizers' reports use (-g1).
step configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORNA_SANITIZE=ON -DVORNA_WERROR=ON -DVORNA_BENCH=ON -DVORNA_UNITY="${VORNA_UNITY:-OFF}" \
  -DVORNA_LINE_DEBUG_INFO="${VORNA_LINE_DEBUG_INFO:-OFF}" >/dev/null
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
step tidy "$root/scripts/check-tidy.sh" "$build" >"$tidy_log" 2>&1 &
tidy_pid=$!
build_status=0
step build cmake --build "$build" || build_status=$?
# The build checks that no two sources of a target define the same file-local name, but a
# batch can still fail where one source's own names meet what another brings in through its
# headers and using-directives. Such a failure depends only on which sources share a batch: the
# build is then done again file by file, and only a failure there fails the run.
if [ "$build_status" -ne 0 ] && [ "${VORNA_UNITY:-OFF}" = ON ]; then
  echo "test.sh: the unity build failed (its errors are above); building file by file" >&2
  cmake "$build" -DVORNA_UNITY=OFF >/dev/null
  build_status=0
  step build-by-file cmake --build "$build" || build_status=$?
fi
tidy_status=0
wait "$tidy_pid" || tidy_status=$?
cat "$tidy_log"
if [ "$build_status" -ne 0 ] || [ "$tidy_status" -ne 0 ]; then
  echo "test.sh: the build or clang-tidy failed (build $build_status, tidy $tidy_status)" >&2
  exit 1
fi
# Headless SDL and the sanitizers' settings for every test (see tests/CMakeLists.txt).
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=1024:allocator_may_return_null=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The tests' temporary files (TempDir, the fuzz targets' files) go to a folder in memory when the
# machine has one: the saves they check flush each file to disk (fsync), which on a busy disk
# made the suite wait several times as long as it computed. The same code runs either way.
if [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=$(mktemp -d /dev/shm/petalis-test.XXXXXX 2>/dev/null); then
  trap 'rm -f "$tidy_log"; rm -rf "$tmp"' EXIT
  export TMPDIR=$tmp
fi
step suite ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
