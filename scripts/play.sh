#!/usr/bin/env bash
# Sets up the machine, builds the release build and starts the game on its own data.
# Usage: scripts/play.sh [game arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
first_build=false
if [ ! -x "$build/petalis" ]; then
  first_build=true
  echo "play: building, a few minutes the first time" >&2
fi
# Configured once; the build itself configures again when a CMake file changed.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_TESTS=OFF \
    -DVORNA_BENCH=OFF >/dev/null
fi
if $first_build; then
  cmake --build "$build" --target petalis_game
else
  # An up-to-date build says nothing: neither ninja's look at the globbed source folders nor
  # that it found no work.
  cmake --build "$build" --target petalis_game |
    { grep -Ev '^(ninja: no work to do\.|\[[0-9]+/[0-9]+\] Re-checking globbed directories\.\.\.)$' ||
      true; }
fi
exec "$build/petalis" "$@"
