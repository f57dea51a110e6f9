#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, src/lark/.clang-tidy) over every source under src/, in parallel,
# with the compile commands of a configured build folder. Fails on any finding. Each file's result
# is kept under <build folder>/tidy-cache/ and reused until the file, a project header it
# includes, its compile command, a .clang-tidy file or clang-tidy itself changes
# (scripts/tidy-cached.py); delete that folder to check every file again.
# Compiler warnings are left to the build (-Werror); this adds the checks the configuration names.
# Usage: scripts/check-tidy.sh [build folder, default build/test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}

if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-tidy: no $build/compile_commands.json; configure the build first" >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
python3 "$root/scripts/tidy-cached.py" "$root" "$build" "$jobs" >"$log" 2>&1 || status=$?

# One line per finding: <file>:<line>:<column>: error: <message> [<check>,...]
mapfile -t findings < <(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*:[0-9]+:[0-9]+: (error|warning): ' |
                        sed "s#^$root/##" | sort -u)
if [ ${#findings[@]} -gt 0 ]; then
  echo "check-tidy: findings (fix them; a name the system's interfaces fix gets"
  echo "// NOLINT(<check>): <reason> on its line, or NOLINTNEXTLINE above it):"
  printf '  %s\n' "${findings[@]}"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "check-tidy: clang-tidy failed without findings" >&2
  exit 1
fi
grep -h '^tidy-cached: ' "$log" || true
echo "check-tidy: the sources under src/ pass .clang-tidy"
