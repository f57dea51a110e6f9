#!/usr/bin/env bash
# The play command over a small project of its own shape: a source tree whose build lists its
# sources by a glob that CMake checks again at every build (as the game's does), a target
# petalis_game that builds the program petalis, and a setup step that has nothing to install.
# The first start builds and runs the program; a start over the up-to-date build prints nothing
# but what the program prints, as the README says.
# Usage: play_check.sh <scratch folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch/scripts" "$scratch/src"
fail() { echo "play_check: $*" >&2; exit 1; }

cp "$here/../scripts/play.sh" "$scratch/scripts/play.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/scripts/setup.sh"
chmod +x "$scratch/scripts/setup.sh"
printf 'int main() { return 0; }\n' >"$scratch/src/main.c"
cat >"$scratch/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(play_check C)
option(VORNA_TESTS "" ON)
option(VORNA_BENCH "" ON)
file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.c)
add_executable(petalis ${sources})
add_custom_target(petalis_game DEPENDS petalis)
EOF

bash "$scratch/scripts/play.sh" >"$scratch/first.out" 2>&1 ||
  fail "the first start failed: $(cat "$scratch/first.out")"
[ -x "$scratch/build/release/petalis" ] || fail "the first start built no program"
bash "$scratch/scripts/play.sh" >"$scratch/again.out" 2>&1 ||
  fail "the second start failed: $(cat "$scratch/again.out")"
if [ -s "$scratch/again.out" ]; then
  fail "a start over an up-to-date build printed:
$(cat "$scratch/again.out")"
fi
echo "play_check: an up-to-date start prints nothing"
