#!/usr/bin/env bash
# Sets up the machine, builds the release build and starts the game on its own data.
# Usage: scripts/play.sh [game arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF >/dev/null
cmake --build "$build" --target petalis_game
exec "$build/petalis" "$@"
