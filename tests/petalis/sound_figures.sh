#!/usr/bin/env bash
# Figures of the game's sound, for the notes (never a test): a whole-game test of a build plays
# its level at the game's own pace (VORNA_CLOCK_SPEED=1) on SDL's output (VORNA_SOUND_OUTPUT=sdl)
# while SDL's disk audio driver records everything the mixer puts out, at the default volumes
# (sounds 100, music 50), and the recording is measured: the peak and the RMS in dBFS, the share
# of samples at full scale and the runs of three or more samples held there (flat tops), over
# the whole run and over its loudest second (the busiest chain reaction). The recording is
# 16-bit stereo at 44.1 kHz.
#
#   tests/petalis/sound_figures.sh [build folder, default build/test] [gtest filter] [keep.raw]
#
# The default filter plays a gathering level to its end (WholeGameLevelGather.*); a third
# argument keeps the recording there. The sanitizer build keeps the game's pace on an idle
# machine; a loaded one stretches the game's time against the recording's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
filter=${2:-WholeGameLevelGather.*}
program=$build/tests/test_petalis
[ -x "$program" ] || { echo "sound_figures: no program $program" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
recording=${3:-$work/out.raw}

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$recording
export VORNA_CLOCK_SPEED=1 VORNA_SOUND_OUTPUT=sdl
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TMPDIR=$work
status=0
"$program" --gtest_filter="$filter" >"$work/test.log" 2>&1 || status=$?
grep -E '^\[ *(OK|FAILED|PASSED) ' "$work/test.log" || true
[ -s "$recording" ] || { echo "sound_figures: nothing was recorded" >&2; exit 1; }

# NumPy comes with Debian's python3 (scripts/setup.sh installs python3-numpy).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" - "$recording" <<'PY'
import sys
import numpy as np

RATE = 44100
raw = np.fromfile(sys.argv[1], dtype="<i2")
raw = raw[: len(raw) // 2 * 2].reshape(-1, 2).astype(np.int32)
full = 32767


def db(x):
    return 20 * np.log10(max(x, 1e-9) / full)


def figures(frames):
    samples = frames.reshape(-1)
    at_full = np.abs(samples) >= full
    # Runs of three or more samples held at full scale, per side.
    runs = 0
    for side in (frames[:, 0], frames[:, 1]):
        clipped = np.abs(side) >= full
        edges = np.diff(np.concatenate(([0], clipped.astype(np.int8), [0])))
        starts, ends = np.where(edges == 1)[0], np.where(edges == -1)[0]
        runs += int(np.sum(ends - starts >= 3))
    rms = float(np.sqrt(np.mean(samples.astype(np.float64) ** 2)))
    return (f"peak {db(float(np.max(np.abs(samples)))):6.2f} dBFS, RMS {db(rms):6.2f} dBFS, "
            f"at full scale {100 * np.mean(at_full):6.3f}%, flat tops {runs}")


seconds = len(raw) / RATE
print(f"recorded {seconds:.1f} s")
print(f"whole run:      {figures(raw)}")
# The loudest second, in steps of 0.1 s: the busiest stretch of the run.
step, window = RATE // 10, RATE
power = np.mean(raw.astype(np.float64) ** 2, axis=1)
if len(raw) > window:
    sums = np.convolve(power, np.ones(window), mode="valid")[::step]
    start = int(np.argmax(sums)) * step
    print(f"loudest second: {figures(raw[start:start + window])} (at {start / RATE:.1f} s)")
    # The RMS of each 0.1 s inside that second.
    part = power[start:start + window]
    tenths = [db(float(np.sqrt(np.mean(part[i:i + step])))) for i in range(0, window, step)]
    print("  its tenths (dBFS RMS): " + " ".join(f"{t:.1f}" for t in tenths))
PY
exit "$status"
