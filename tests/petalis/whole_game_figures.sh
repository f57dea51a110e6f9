#!/usr/bin/env bash
# Figures of the whole program, for the notes (never a test): the program of a build started
# headless (SDL's dummy drivers, temporary XDG folders, its data set beside it) on a first start,
# once on the software path and once on the 3-D path (the player's "acceleration" option; on the
# dummy driver the 3-D path draws through Mesa's surfaceless EGL), left idle on the main menu's
# name entry (after the logos and the loading), and once more with a known player idle on the
# main menu itself, then ended with SIGTERM. For each path it prints
# the time until the program holds its single-instance lock (start-up begun), the peak resident
# memory, the CPU used per second while idle (every thread of the process, Mesa's too), and the
# exit status.
# The start-up to the first frame of the main menu is measured by the benchmark
# bench_game_start (BM_StartUpToMainMenu), the game screen's frame p50/p95 by bench_game_screen
# (BM_GameScreenFrame, a made-up busy level) and by bench_dataset_level (BM_DataSetLevelFrame,
# the data set's busiest levels, on the software and the 3-D paths, with the peak memory in
# play); this script runs them when they are built.
#
#   tests/petalis/whole_game_figures.sh [build folder, default build/release] [idle seconds]
#                                       [seconds before the idle ones: logos and loading]
#                                       [the same with a known player, whose logos play longer]
#
# Measure a Release build: a sanitizer build's figures are several times higher. With
# FIGURES_DISPLAY set (an X display such as :93, e.g. an Xvfb of one's own) the program runs in a
# window there instead, on SDL's X11 driver, and the 3-D path presents into it; with
# FIGURES_POINTER=1 as well, the pointer rests in the middle of that display (over the centred
# window) while idle, where the main menu's star trail sparkles (xdotool moves it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
idle=${2:-10}
warm=${3:-15}
menu_warm=${4:-40}
program=$build/petalis
[ -x "$program" ] || { echo "whole_game_figures: no program $program" >&2; exit 2; }
[ -f "$build/main.pak" ] || { echo "whole_game_figures: no $build/main.pak" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
ticks=$(getconf CLK_TCK)

# A known player "Figures", logged in last, in the profiles folder: the program then starts on
# the main menu itself instead of its first start's name entry. The files as the program writes
# them: the stream's tag and version, then counts and length-prefixed texts.
seed_player() {
  python3 - "$1" <<'PY'
import os, struct, sys
profiles = sys.argv[1]
folder = os.path.join(profiles, "0")
os.makedirs(folder, exist_ok=True)
def text(t):
    b = t.encode()
    return struct.pack("<I", len(b)) + b
head = b"vorna::io::Stream" + struct.pack("<I", 2)
name = "Figures"
with open(os.path.join(profiles, "users.id"), "wb") as f:
    f.write(head + struct.pack("<II", 1, 1) + text(name) + text(folder) +
            text(os.path.join(folder, "user.dat")))
with open(os.path.join(profiles, "last_logged_user.dat"), "wb") as f:
    f.write(head + text(name))
with open(os.path.join(folder, "user.dat"), "wb") as f:
    f.write(head + struct.pack("<I", 0) + text(name) + text(folder) + bytes([1]) + bytes(8))
PY
}

# measure <name> <acceleration 0|1> [menu: a known player, idle on the main menu]
measure() {
  local name=$1 acceleration=$2 menu=${3:-} home where
  home=$(mktemp -d)
  # The player's option, where a first start looks for it.
  mkdir -p "$home/data/Kestrova17/Petalis2/config"
  printf '<root><options acceleration="%s"/></root>\n' "$acceleration" \
    >"$home/data/Kestrova17/Petalis2/config/config_user.cfg.xml"
  where="the first start's name entry"
  local wait=$warm
  if [ -n "$menu" ]; then
    wait=$menu_warm
    seed_player "$home/data/Kestrova17/Petalis2/profiles"
    where="the main menu"
  fi
  (
    if [ -n "${FIGURES_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER=x11 DISPLAY=$FIGURES_DISPLAY
    else
      export SDL_VIDEODRIVER=dummy
    fi
    export SDL_AUDIODRIVER=dummy HOME=$home XDG_RUNTIME_DIR=$home \
      XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
      TMPDIR=$home
    start=$(date +%s%N)
    "$program" >"$home/out.txt" 2>"$home/err.txt" &
    pid=$!
    for _ in $(seq 1 3000); do
      [ -S "$home/Petalis2Mutex.sock" ] && break
      sleep 0.01
    done
    locked=$(date +%s%N)
    cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    sleep "$wait"
    if [ -n "${FIGURES_DISPLAY:-}" ] && [ -n "${FIGURES_POINTER:-}" ]; then
      xdotool mousemove 500 380 && sleep 0.2 && xdotool mousemove 512 384 && sleep 1
    fi
    before=$(cpu)
    sleep "$idle"
    after=$(cpu)
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    threads=$(awk '/Threads/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    echo "$name path, idle on $where:"
    printf '  start-up until the lock is held: %d ms\n' $(((locked - start) / 1000000))
    printf '  peak resident memory up to idle on %s: %d MB\n' "$where" $((peak / 1024))
    awk -v t="$((after - before))" -v hz="$ticks" -v s="$idle" -v n="$threads" -v w="$where" \
      'BEGIN { printf "  CPU while idle on %s: %.1f%% of one core (%d threads)\n", w, 100 * t / hz / s, n }'
    printf '  status after SIGTERM: %d\n' "$status"
    if [ -s "$home/err.txt" ]; then
      echo "  standard error:"
      sed 's/^/    /' "$home/err.txt"
    fi
  )
  rm -rf "$home"
}

measure software 0
measure 3-D 1
measure software 0 menu
measure 3-D 1 menu

for bench in bench_game_start:StartUpTo bench_game_screen:GameScreenFrame \
  bench_dataset_level:DataSetLevelFrame; do
  program=$build/bench/${bench%%:*}
  [ -x "$program" ] || continue
  # The data-set benchmark works in a temporary folder of its own.
  scratch=$(mktemp -d)
  TMPDIR=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" \
    --benchmark_filter="${bench#*:}" 2>/dev/null | grep -E '^BM_' || true
  rm -rf "$scratch"
done
