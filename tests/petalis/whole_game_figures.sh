#!/usr/bin/env bash
# Figures of the whole program, for the notes (never a test): the program of a build started
# headless (SDL's dummy drivers, the software path, temporary XDG folders, its data set beside
# it) on a first start, left idle on the main menu's name entry (after the logos and the loading), then ended
# with SIGTERM. It prints the time until the program holds its single-instance lock (start-up
# begun), the peak resident memory, the CPU used per second while idle, and the exit status.
# The start-up to the first frame of the main menu is measured by the benchmark
# bench_game_start (BM_StartUpToMainMenu), which this script runs when it is built.
#
#   tests/petalis/whole_game_figures.sh [build folder, default build/release] [idle seconds]
#                                       [seconds before the idle ones: logos and loading]
#
# Measure a Release build: a sanitizer build's figures are several times higher.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
idle=${2:-10}
warm=${3:-15}
program=$build/petalis
[ -x "$program" ] || { echo "whole_game_figures: no program $program" >&2; exit 2; }
[ -f "$build/main.pak" ] || { echo "whole_game_figures: no $build/main.pak" >&2; exit 2; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$home XDG_RUNTIME_DIR=$home \
       XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
       TMPDIR=$home
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}

ticks=$(getconf CLK_TCK)
start=$(date +%s%N)
"$program" >"$home/out.txt" 2>"$home/err.txt" &
pid=$!
socket=$home/Petalis2Mutex.sock
for _ in $(seq 1 3000); do
  [ -S "$socket" ] && break
  sleep 0.01
done
locked=$(date +%s%N)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep "$warm"
before=$(cpu)
sleep "$idle"
after=$(cpu)
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
status=0
wait "$pid" || status=$?

printf 'start-up until the lock is held: %d ms\n' $(((locked - start) / 1000000))
printf 'peak resident memory: %d MB\n' $((peak / 1024))
awk -v t="$((after - before))" -v hz="$ticks" -v s="$idle" \
  'BEGIN { printf "CPU while idle on the first start'"'"'s name entry: %.1f%% of one core\n", 100 * t / hz / s }'
printf 'status after SIGTERM: %d\n' "$status"
[ -s "$home/err.txt" ] && { echo "standard error:"; cat "$home/err.txt"; }

bench=$build/bench/bench_game_start
if [ -x "$bench" ]; then
  "$bench" --benchmark_filter='StartUpTo' 2>/dev/null | grep -E '^BM_' || true
fi
