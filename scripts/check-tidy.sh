#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, src/lark/.clang-tidy) over every source under src/, in parallel,
# with the compile commands of a configured build folder. Fails on any finding.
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
if run-clang-tidy -p "$build" -j "$jobs" -quiet -extra-arg=-w "$root/src/" >"$log" 2>&1; then
  echo "check-tidy: the sources under src/ pass .clang-tidy"
  exit 0
fi
echo "check-tidy: findings (fix them, or exempt a name the system's interfaces fix with"
echo "NOLINT(<check>): <reason> on its line):"
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A3 '^/.*: (error|warning): ' | grep -v '^clang-tidy' || cat "$log"
exit 1
