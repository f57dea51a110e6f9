#!/usr/bin/env bash
# Figures of the whole program, for the notes (never a test): the program of a build started
# headless (SDL's dummy drivers, temporary XDG folders, its data set beside it) on a first start,
# once on the software path and once on the 3-D path (the player's "acceleration" option; on the
# dummy driver the 3-D path draws through Mesa's surfaceless EGL), left idle on the first start's
# name entry, and once more with a known player idle on the main menu itself, then ended with
# SIGTERM. Each run waits until the screen it measures is on top (the program names each screen
# that comes on top on its log channel "ScreenSystem", which the run raises in a program folder
# of its own) and for its arrival to end; the logos and the loading are never taken for idle. For
# each path it prints the time until the program holds its single-instance lock (start-up begun)
# and until the measured screen is on top, with the CPU used by then, the peak resident memory,
# the CPU used per second while idle (every thread of the process, Mesa's too), whether a GL
# library is mapped, and the exit status.
# Then the frame figure of a level: the data set's busiest levels (bench_dataset_level,
# BM_DataSetLevelFrame) on the software and the 3-D paths, each frame's p50 and p95 (real time)
# and the CPU per frame; and the benchmarks bench_game_start (BM_StartUpToMainMenu) and
# bench_game_screen (BM_GameScreenFrame, a made-up busy level), when they are built.
#
#   tests/petalis/whole_game_figures.sh [build folder, default build/release] [idle seconds]
#
# Measure a Release build: a sanitizer build's figures are several times higher. Everything runs
# on the cores FIGURES_CORES names (taskset's list, default 0,1; empty: any core). With
# FIGURES_DISPLAY set (an X display such as :93, e.g. an Xvfb of one's own) the program runs in a
# window there instead, on SDL's X11 driver, and the 3-D path presents into it; with
# FIGURES_POINTER=1 as well, the pointer rests in the middle of that display (over the centred
# window) while idle, where the main menu's star trail sparkles (xdotool moves it); without it
# the pointer rests in the display's corner, off the window. On a display the program plays in a
# window (the "full_screen" option off), so that the pointer can be off it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
idle=${2:-10}
cores=${FIGURES_CORES-0,1}
program=$build/petalis
[ -x "$program" ] || { echo "whole_game_figures: no program $program" >&2; exit 2; }
[ -f "$build/main.pak" ] || { echo "whole_game_figures: no $build/main.pak" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
ticks=$(getconf CLK_TCK)
on_cores=()
[ -n "$cores" ] && on_cores=(taskset -c "$cores")
# Longest wait for a screen (a sanitizer build on a loaded machine loads slowly).
limit=${FIGURES_SCREEN_LIMIT:-300}
# After the screen comes on top, its arrival plays for about a second.
settle=3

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

# A program folder of the run's own: a copy of the program (it finds its folder, and so its log
# settings, through its own path) and of its configuration, its data beside it, and log settings
# that raise the screen system's channel.
program_folder() {
  local folder=$1
  cp "$program" "$folder/petalis"
  cp -r "$build/config" "$folder/config"
  ln -s "$build/main.pak" "$folder/main.pak"
  printf '[!] +*\r\n[ScreenSystem] +*\r\n' >"$folder/petalis.log.ini"
}

# measure <name> <acceleration 0|1> [menu: a known player, idle on the main menu]
measure() {
  local name=$1 acceleration=$2 menu=${3:-} home where screen options
  home=$(mktemp -d)
  mkdir -p "$home/program"
  program_folder "$home/program"
  # The player's options, where a first start looks for them.
  mkdir -p "$home/data/Kestrova17/Petalis2/config"
  options="acceleration=\"$acceleration\""
  [ -n "${FIGURES_DISPLAY:-}" ] && options="$options full_screen=\"0\""
  printf '<root><options %s/></root>\n' "$options" \
    >"$home/data/Kestrova17/Petalis2/config/config_user.cfg.xml"
  where="the first start's name entry"
  screen=root/new_user
  if [ -n "$menu" ]; then
    seed_player "$home/data/Kestrova17/Petalis2/profiles"
    where="the main menu"
    screen=root/main_menu
  fi
  (
    if [ -n "${FIGURES_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER=x11 DISPLAY=$FIGURES_DISPLAY
      # Off the window until the idle time (then over it with FIGURES_POINTER).
      xdotool mousemove 0 0
    else
      export SDL_VIDEODRIVER=dummy
    fi
    export SDL_AUDIODRIVER=dummy HOME=$home XDG_RUNTIME_DIR=$home \
      XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
      TMPDIR=$home
    cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    start=$(date +%s%N)
    "${on_cores[@]}" "$home/program/petalis" >"$home/out.txt" 2>"$home/err.txt" &
    pid=$!
    for _ in $(seq 1 3000); do
      [ -S "$home/Petalis2Mutex.sock" ] && break
      sleep 0.01
    done
    locked=$(date +%s%N)
    on_top=""
    for _ in $(seq 1 $((limit * 20))); do
      if grep -q "on top: $screen\$" "$home/program/petalis.log" 2>/dev/null; then
        on_top=$(date +%s%N)
        on_top_cpu=$(cpu)
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -z "$on_top" ]; then
      kill -KILL "$pid" 2>/dev/null || true
      echo "$name path: $screen never came on top within ${limit} s" >&2
      sed 's/^/    /' "$home/err.txt" >&2
      exit 1
    fi
    sleep "$settle"
    if [ -n "${FIGURES_DISPLAY:-}" ] && [ -n "${FIGURES_POINTER:-}" ]; then
      xdotool mousemove 500 380 && sleep 0.2 && xdotool mousemove 512 384 && sleep 1
    fi
    before=$(cpu)
    sleep "$idle"
    after=$(cpu)
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    threads=$(awk '/Threads/ {print $2}' "/proc/$pid/status")
    gl=no
    grep -qE '/lib(GL|EGL|GLX|gallium|GLdispatch)[-.]|_dri\.so' "/proc/$pid/maps" && gl=yes
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    echo "$name path, idle on $where:"
    printf '  start-up until the lock is held: %d ms\n' $(((locked - start) / 1000000))
    awk -v ms=$(((on_top - start) / 1000000)) -v t="$on_top_cpu" -v hz="$ticks" -v w="$where" \
      'BEGIN { printf "  until %s is on top: %d ms, %d ms of CPU\n", w, ms, 1000 * t / hz }'
    printf '  peak resident memory up to idle on %s: %d MB\n' "$where" $((peak / 1024))
    awk -v t="$((after - before))" -v hz="$ticks" -v s="$idle" -v n="$threads" -v w="$where" \
      'BEGIN { printf "  CPU while idle on %s: %.1f%% of one core (%d threads)\n", w, 100 * t / hz / s, n }'
    printf '  a GL library mapped: %s\n' "$gl"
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

# The frame figure of a level: each line of BM_DataSetLevelFrame as the frame's p50 and p95 (real
# time, against the 5 ms budget) and the CPU the frame took.
frames=$build/bench/bench_dataset_level
if [ -x "$frames" ]; then
  scratch=$(mktemp -d)
  TMPDIR=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${on_cores[@]}" "$frames" \
    --benchmark_filter=DataSetLevelFrame --benchmark_format=json 2>/dev/null >"$scratch/frames.json" || true
  python3 - "$scratch/frames.json" <<'PY'
import json, sys
try:
    runs = json.load(open(sys.argv[1]))["benchmarks"]
except (OSError, ValueError, KeyError):
    runs = []
for run in runs:
    if "error_message" in run or "p50_ms" not in run:
        continue
    frames = run.get("iterations", 0)
    cpu = run["cpu_time"]
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
    print("level frame, %s: p50 %.2f ms, p95 %.2f ms, %.2f ms of CPU per frame (%d frames, peak %d MB)"
          % (run.get("label", run["name"]), run["p50_ms"], run["p95_ms"], cpu * unit, frames,
             run.get("peak_rss_mb", 0)))
PY
  rm -rf "$scratch"
fi

for bench in bench_game_start:StartUpTo bench_game_screen:GameScreenFrame; do
  program=$build/bench/${bench%%:*}
  [ -x "$program" ] || continue
  scratch=$(mktemp -d)
  TMPDIR=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${on_cores[@]}" "$program" \
    --benchmark_filter="${bench#*:}" 2>/dev/null | grep -E '^BM_' || true
  rm -rf "$scratch"
done
